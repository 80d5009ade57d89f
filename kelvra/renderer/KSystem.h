// The renderer's hub in the shader pipeline: the shader list, the draw colours the programs read,
// the shader lock, the two matrix stacks and the cache of GL buffers behind every draw.
#pragma once
#include "base/Singleton.h"
#include "math/KSS_Matrix4.h"

#include <cstdint>

namespace ks::renderer {

class KShaderList;
class KShader_GL;
struct KSS_MatrixStacks;
struct KSS_VertexBufferCache;
struct KSS_VertexBufferSet;

class KSystem : public ks::base::Singleton<KSystem> {
public:
    // Made by GetInstance, which also sets the render mode to the shader pipeline.
    KSystem();
    // Destroys the shader list and the buffer cache (GL calls: the context should be current).
    ~KSystem() override;

    // A new shader list with the built-in programs (the old one destroyed) and a new empty
    // buffer cache; needs a current GL context. The result is whether "DefaultUI" was built.
    bool CreateShaderList();
    // Compiles the built-in programs again on the same list (a list is made when there is
    // none): after the context lost its objects.
    bool ReloadShaderList();
    KShaderList* GetShaderList() const { return m_ShaderList; }
    // The current program when it has its tables, else null: draws need one.
    KShader_GL* CurrentProgram() const;
    // Makes the named program current unless the shader lock is set (the draws' choice).
    void SelectProgram(const char* name);

    // Colour reset: colour = opaque white, the current program's "Color" slot pointed at it.
    void ResetColour();
    // colour = rgba and the current program's "Color" slot pointed at it.
    void SetColour(const float* rgba);
    // The draw colour in effect: what the current program's "Color" slot points at, opaque
    // white without one.
    void ReadColour(float* rgba) const;
    // colour2 = rgba and the current program's "Color2" slot pointed at it.
    void SetColour2(const float* rgba);
    // While set, draws and texture-environment changes keep the current program; clearing it
    // resets the colour.
    void SetShaderLock(bool locked);

    // The matrix stacks (see KSS_MatrixStacks), on the list the mode selects. After each change
    // the current program's "Projection" or "Modelview" slot points at that list's product.
    enum MatrixMode : uint8_t { MODELVIEW = 0, PROJECTION = 1 };
    void SetMatrixMode(uint8_t mode);
    void PushMatrix();
    void PopMatrix();
    void LoadMatrix(const ks::math::KSS_Matrix4& m);
    void MultMatrix(const ks::math::KSS_Matrix4& m);
    void LoadIdentity();
    // Projection: the stack reset and loaded with x' = (2x - l - r) / (r - l),
    // y' = (2y - b - t) / (t - b), z' = -2z / (f - n). (0, w, h, 0, ...) puts the origin top
    // left with y growing downwards.
    void SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
    // The modelview product: from the current program's "Modelview" slot when set, else from
    // the stacks; false (nothing written) without either.
    bool GetModelviewMatrix(ks::math::KSS_Matrix4* destination) const;

    // Blending on with the engine codes' GL factors; then a colour reset.
    void EnableBlend(int32_t src, int32_t dst);
    // Unless the shader lock is set, the type's program becomes current; for types 1 and 3
    // colour2 = (1 - value) grey with alpha 1, pointed at by the current program's "Color2".
    void ApplyTexEnv(float value, int32_t type);

    // The buffer set of count's size class, made or grown (to whole 256-vertex steps) as
    // needed; null without a cache.
    KSS_VertexBufferSet* EnsureVertexBuffer(int32_t count);
    // The index buffer of indexCount's size class, bound and filled.
    void UploadIndices(const uint16_t* indices, int32_t indexCount);
    // After the context lost its objects: every buffer deleted and marked lost; each set keeps
    // its capacity and is made again by its next draw.
    void InvalidateBuffers();
    void DestroyBufferCache();

    // The draws. Positions have 3 floats a vertex, colours 4, coordinates 2; indices 16 bits.
    // Each draws nothing without a current program; a missing colour array draws white, a
    // missing coordinate array zeros. Each uploads every uniform of the program first.
    // Triangle strip of 4 (coloured rectangles).
    void DrawColorStrip(const float* positions, const float* colours);
    // Indexed triangles, or triangles without indices.
    void DrawMesh(const float* positions, const float* colours, const float* uvs, const float* uvs2,
                  const uint16_t* indices, int32_t vertexCount, int32_t indexCount);
    // Triangles with a second colour per vertex (text outlines).
    void DrawTrianglesEx(const float* positions, const float* colours, const float* colours2,
                         const float* uvs, int32_t count);
    void DrawElements(const float* positions, const float* uvs, const float* colours, int32_t count,
                      const uint16_t* indices, int32_t indexCount, const float* uvs2);
    void DrawTriangles(const float* positions, const float* uvs, const float* colours, int32_t count,
                       const float* uvs2);
    // Triangles; then texturing off on units 1 and 0.
    void DrawTwoTextures(const float* positions, const float* uvs, const float* uvs2, int32_t count);
    // Triangle strip of 4 with two coordinate sets (masked sprites).
    void DrawStrip2(const float* positions, const float* uvs, const float* uvs2);
    // Grey set-up: colour2 = rgba (pointed at by "Color2"), texturing on. The arrays serve the
    // fixed-function pipeline only.
    void BeginInterpolate(const float* rgba, const float* positions, const float* uvs);
    // Texturing off on unit 1, then unit 0; unit 0 stays active.
    void EndTextures();

    float m_Colour[4];   // every program's "Color"
    float m_Colour2[4];  // every program's "Color2"
    bool m_ShaderLock;
    KShaderList* m_ShaderList;
    KSS_VertexBufferCache* m_BufferCache;

private:
    struct Streams {
        const float* m_Positions;
        const float* m_Colours;
        const float* m_Colours2;
        const float* m_UVs;
        const float* m_UVs2;
    };
    // The common draw: uniforms, streams, the primitive (indexed when indices are given), and
    // the attribute arrays switched off again.
    void Draw(const Streams& streams, uint32_t primitive, int32_t count, const uint16_t* indices,
              int32_t indexCount);
    KSS_MatrixStacks* Stacks() const;
    // Points the current program's matrix slot of `list` at its product.
    void PointMatrixSlot(uint8_t list);
    void DestroyShaderList();
};

}  // namespace ks::renderer
