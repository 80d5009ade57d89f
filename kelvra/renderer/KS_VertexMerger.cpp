// Vertex streams that grow as triangles are added, and their draw.
#include "renderer/KS_VertexMerger.h"

#include "renderer/KS_RenderState.h"
#include "renderer/KS_WinGL.h"

#include <new>

namespace ks::renderer {

namespace {

// A present stream holds at least `count` vertices, keeping what it held.
void Grow(std::vector<float>& stream, int32_t count, int32_t components)
{
    const size_t needed = static_cast<size_t>(count) * components;
    // Only grows; a larger stream keeps its size and contents.
    if (stream.size() < needed)
        stream.resize(needed);
}

// Swapping with an empty vector releases the storage, which clear() would keep.
void Free(std::vector<float>& stream) { std::vector<float>().swap(stream); }

}  // namespace

// Blend codes 5 and 6 are SRC_ALPHA and ONE_MINUS_SRC_ALPHA; the same pair is restored by Reset
// and Init.
KS_VertexMerger::KS_VertexMerger()
    : m_Texture(nullptr), m_BlendSrc(BLEND_SRC_ALPHA), m_BlendDst(BLEND_ONE_MINUS_SRC_ALPHA), m_TexEnvValue(0),
      m_Flags(0), m_Priority(0), m_VertexCount(0), m_Streams(nullptr), m_IndexCount(0), m_IndexCapacity(0),
      m_Mask(nullptr)
{
}

KS_VertexMerger::~KS_VertexMerger()
{
    delete m_Streams;
    delete m_Mask;
}

void KS_VertexMerger::Reset()
{
    delete m_Streams;
    m_Streams = nullptr;
    // The same swap as Free, so the index storage is released, not just emptied.
    std::vector<uint16_t>().swap(m_Indices);
    m_IndexCapacity = 0;
    m_IndexCount = 0;
    m_VertexCount = 0;
    delete m_Mask;
    m_Mask = nullptr;
    m_Texture = nullptr;
    m_BlendSrc = BLEND_SRC_ALPHA;
    m_BlendDst = BLEND_ONE_MINUS_SRC_ALPHA;
    // The base reset runs last, once this merger's own buffers are gone.
    K_Object::Reset();
}

void KS_VertexMerger::Init()
{
    // With nothrow, a failed allocation leaves m_Streams null, and AddVertex and Resize then do
    // nothing.
    if (!m_Streams)
        m_Streams = new (std::nothrow) KSS_VertexStreams;
    if (m_Streams) {
        m_Streams->m_Flags = KSS_VertexStreams::POSITIONS | KSS_VertexStreams::UVS | KSS_VertexStreams::COLOURS;
        m_Streams->m_Stride = kStride;
        // A capacity of 1024 vertices or less is set to kInitialCapacity; a larger one is kept
        // with its buffers.
        if (m_Streams->m_Capacity <= 1024)
            Resize(kInitialCapacity);
    }
    // Index storage follows the same 1024 rule, and the vector is only ever enlarged here.
    if (m_IndexCapacity <= 1024) {
        m_IndexCapacity = kInitialCapacity;
        if (m_Indices.size() < static_cast<size_t>(m_IndexCapacity))
            m_Indices.resize(static_cast<size_t>(m_IndexCapacity));
    }
    m_Texture = nullptr;
    m_BlendSrc = BLEND_SRC_ALPHA;
    m_BlendDst = BLEND_ONE_MINUS_SRC_ALPHA;
    m_TexEnvValue = 0;
    m_Flags = 0;
    m_Priority = 0;
    m_VertexCount = 0;
    m_IndexCount = 0;
    // Init also drops any mask and every per-batch setting, so the merger starts an empty batch
    // with default blending.
    delete m_Mask;
    m_Mask = nullptr;
}

void KS_VertexMerger::AddVertex(float x, float y, float z, float u, float v, const float* colour)
{
    if (!m_Streams)
        return;
    // When the streams are full, capacity becomes the current count plus kGrowth vertices.
    if (m_VertexCount >= m_Streams->m_Capacity)
        Resize(m_VertexCount + kGrowth);
    KSS_VertexStreams& s = *m_Streams;
    const size_t n = static_cast<size_t>(m_VertexCount);
    // Vertex n uses floats 3n to 3n+2; e.g. the fifth vertex (n = 4) writes positions 12 to 14.
    if (s.m_Flags & KSS_VertexStreams::POSITIONS) {
        float* p = &s.m_Positions[n * 3];
        p[0] = x;
        p[1] = y;
        p[2] = z;
    }
    if (s.m_Flags & KSS_VertexStreams::UVS) {
        s.m_UVs[n * 2] = u;
        s.m_UVs[n * 2 + 1] = v;
    }
    // colour must point to four floats whenever the colour stream is on.
    if (s.m_Flags & KSS_VertexStreams::COLOURS)
        for (int i = 0; i < 4; ++i)
            s.m_Colours[n * 4 + i] = colour[i];
    ++m_VertexCount;
}

void KS_VertexMerger::Resize(int32_t count)
{
    if (!m_Streams)
        return;
    KSS_VertexStreams& s = *m_Streams;
    s.m_Capacity = count;
    // Capacity is recorded first; with no streams, no stride or a count of zero or less, no
    // storage changes.
    if (s.m_Flags == 0 || count <= 0 || s.m_Stride == 0)
        return;
    // Floats per vertex: 3 for positions, normals and each extra stream, 2 for each UV set, 4 for
    // each colour set.
    struct Stream {
        uint32_t m_Flag;
        std::vector<float>* m_Data;
        int32_t m_Components;
    } streams[] = {
        {KSS_VertexStreams::POSITIONS, &s.m_Positions, 3}, {KSS_VertexStreams::NORMALS, &s.m_Normals, 3},
        {KSS_VertexStreams::UVS, &s.m_UVs, 2},             {KSS_VertexStreams::EXTRA, &s.m_ExtraA, 3},
        {KSS_VertexStreams::EXTRA, &s.m_ExtraB, 3},        {KSS_VertexStreams::COLOURS, &s.m_Colours, 4},
        {KSS_VertexStreams::COLOURS2, &s.m_Colours2, 4},   {KSS_VertexStreams::UVS2, &s.m_UVs2, 2},
    };
    // Enabled streams grow to count vertices and disabled ones are freed, so switching a stream
    // off returns its memory; the one EXTRA flag governs both ExtraA and ExtraB.
    for (const Stream& stream : streams) {
        if (s.m_Flags & stream.m_Flag)
            Grow(*stream.m_Data, count, stream.m_Components);
        else
            Free(*stream.m_Data);
    }
}

const float* KS_VertexMerger::Positions() const
{
    // Null when the stream is off, so the draw gets no pointer for it.
    return m_Streams && (m_Streams->m_Flags & KSS_VertexStreams::POSITIONS) ? m_Streams->m_Positions.data() : nullptr;
}

const float* KS_VertexMerger::UVs() const
{
    return m_Streams && (m_Streams->m_Flags & KSS_VertexStreams::UVS) ? m_Streams->m_UVs.data() : nullptr;
}

const float* KS_VertexMerger::Colours() const
{
    return m_Streams && (m_Streams->m_Flags & KSS_VertexStreams::COLOURS) ? m_Streams->m_Colours.data() : nullptr;
}

void KS_VertexMerger::Draw(KS_Texture* texture)
{
    if (m_VertexCount == 0)
        return;
    // Any recorded index turns the batch into an indexed draw.
    if (m_IndexCount > 0) {
        DrawIndexed(texture);
        return;
    }
    KS_WinGL::GL_BindTexture(texture);
    KS_WinGL::GL_DrawTexturedArrays(texture, Positions(), UVs(), Colours(), m_VertexCount);
    // The vertex count goes back to 0 after drawing, so the next batch starts at vertex 0 in the
    // same storage.
    m_VertexCount = 0;
    m_Texture = nullptr;
}

void KS_VertexMerger::DrawIndexed(KS_Texture* texture)
{
    // Both counts must be non-zero; otherwise nothing is drawn and nothing is reset.
    if (m_VertexCount == 0 || m_IndexCount == 0)
        return;
    KS_WinGL::GL_BindTexture(texture);
    KS_WinGL::GL_DrawTexturedElements(texture, Positions(), UVs(), Colours(), m_VertexCount, m_Indices.data(),
                                      m_IndexCount);
    m_VertexCount = 0;
    // Both counts go back to zero, and the storage is kept for the next batch.
    m_IndexCount = 0;
    m_Texture = nullptr;
}

}  // namespace ks::renderer
