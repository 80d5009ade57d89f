// Where text meets the renderer's pipeline: page materials, the modelview, and one draw of a
// glyph page's triangles with the text program.
#pragma once
#include "math/KSS_Matrix4.h"

#include <cstdint>
#include <vector>

namespace ks::renderer {
struct KSS_MatrixStacks;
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

// The modelview in effect (column-major); the identity without a shader list.
void GetModelview(float out[16]);

// While it lives the modelview is an exact identity, whatever the stack held (also a singular
// matrix); the stack comes back as it was.
class IdentityModelview {
public:
    IdentityModelview();
    ~IdentityModelview();
    IdentityModelview(const IdentityModelview&) = delete;
    IdentityModelview& operator=(const IdentityModelview&) = delete;

private:
    ks::renderer::KSS_MatrixStacks* m_Stacks;
    uint8_t m_Mode;
    std::vector<ks::math::KSS_Matrix4> m_Saved;
};

// One draw call: the set's triangles with "DefaultText" and its page on texture unit 0.
void DrawGlyphSet(const KSS_FontVertexSet& set);

}  // namespace ks::font
