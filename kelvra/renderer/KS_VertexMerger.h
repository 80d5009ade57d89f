// Growable vertex streams for triangles that share one texture and blend pair, drawn with one call.
#pragma once
#include "base/K_Object.h"

#include <cstdint>
#include <vector>

namespace ks::renderer {

class KS_Texture;

// The streams a merger fills; m_Flags says which exist.
struct KSS_VertexStreams {
    enum Flag : uint32_t {
        POSITIONS = 0x01,  // 3 floats a vertex
        NORMALS = 0x02,    // 3
        UVS = 0x04,        // 2
        EXTRA = 0x08,      // extraA and extraB, 3 each
        COLOURS = 0x10,    // 4
        COLOURS2 = 0x20,   // 4
        UVS2 = 0x40,       // 2
    };

    uint32_t m_Flags = 0;
    int32_t m_Capacity = 0;  // vertices every present stream holds
    int32_t m_Stride = 0;
    std::vector<float> m_Positions;
    std::vector<float> m_Normals;
    std::vector<float> m_Colours;
    std::vector<float> m_Colours2;
    std::vector<float> m_UVs;
    std::vector<float> m_UVs2;
    std::vector<float> m_ExtraA;
    std::vector<float> m_ExtraB;
};

// What the flush draws in place of the merger's triangles: one masked sprite.
struct KSS_MergerMask {
    KS_Texture* m_MaskTexture;
    float m_UVs[8];     // texture coordinates of the 4 corners
    float m_Rect[4];    // x0, y0, x1, y1
    float m_MaskUV[4];  // left, top, right, bottom of the mask
    float m_Colour[4];
};

class KS_VertexMerger : public ks::base::K_Object {
public:
    static constexpr int32_t kInitialCapacity = 1324;
    static constexpr int32_t kGrowth = 300;
    static constexpr int32_t kStride = 36;  // bytes of a position, coordinates and colour
    static constexpr int32_t kFlagGrey = 0x04;

    KS_VertexMerger();
    ~KS_VertexMerger() override;
    // The pool's reset: streams, indices and mask freed, texture null, blend 5/6.
    void Reset() override;

    // Positions, coordinates and colours, room for at least 1,324 vertices and indices; empty,
    // untextured, blend 5/6, no mask.
    void Init();
    // Appends one vertex (colour: 4 floats) to each stream there is, growing the streams to
    // 300 vertices past the count when they are full. Nothing without streams.
    void AddVertex(float x, float y, float z, float u, float v, const float* colour);
    // Every stream its flags name holds count vertices (old contents kept; blocks only grow);
    // streams not named are freed.
    void Resize(int32_t count);
    // Draws the vertices with `texture` (bound only when it is not unit 0's last bound, filter
    // linear) through KS_WinGL::GL_DrawTexturedArrays, or indexed when there are indices; then
    // empty and untextured. Nothing without vertices.
    void Draw(KS_Texture* texture);
    // The indexed draw (GL_DrawTexturedElements); nothing without vertices and indices.
    void DrawIndexed(KS_Texture* texture);

    const float* Positions() const;
    const float* UVs() const;
    const float* Colours() const;

    KS_Texture* m_Texture;  // of all its triangles; null = untextured
    int32_t m_BlendSrc;
    int32_t m_BlendDst;  // 12 in either: blending off
    float m_TexEnvValue; // non-zero: the interpolate texture environment with this amount
    int32_t m_Flags;     // kFlagGrey: drawn through the grey program
    float m_Priority;    // the flush draws larger first
    int32_t m_VertexCount;
    KSS_VertexStreams* m_Streams;
    int32_t m_IndexCount;
    int32_t m_IndexCapacity;
    std::vector<uint16_t> m_Indices;
    KSS_MergerMask* m_Mask;
};

}  // namespace ks::renderer
