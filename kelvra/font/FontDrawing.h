// Where text meets the renderer's pipeline: page materials, the modelview, and one draw of a
// glyph page's triangles with the text program.
#pragma once
namespace ks::renderer {
class KS_Material;
class KS_Texture;
class KS_WritableTexture;
}  // namespace ks::renderer

namespace ks::font {

struct KSS_FontVertexSet;

// A pooled material for a glyph page: blend source alpha, one minus source alpha.
ks::renderer::KS_Material* NewPageMaterial(ks::renderer::KS_WritableTexture* page);
void ReleasePageMaterial(ks::renderer::KS_Material* material);
ks::renderer::KS_Texture* PageOf(const ks::renderer::KS_Material* material);

// The modelview in effect (column-major).
void GetModelview(float out[16]);
// Pushes a modelview level whose effect cancels `modelview`: an identity in all.
void PushInverseModelview(const float modelview[16]);
void PopModelview();

// One draw call: the set's triangles with "DefaultText" and its page on texture unit 0.
void DrawGlyphSet(const KSS_FontVertexSet& set);

}  // namespace ks::font
