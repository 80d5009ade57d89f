// GL vertex and index buffers kept by size class: draws of similar sizes reuse one set and only
// re-specify its contents.
#pragma once
#include <cstdint>
#include <vector>

namespace ks::renderer {

// The six vertex streams, each in a buffer of its own.
enum KS_Stream : int32_t {
    STREAM_POSITION = 0,
    STREAM_NORMAL = 1,
    STREAM_COLOUR = 2,
    STREAM_COLOUR2 = 3,
    STREAM_TEX1 = 4,
    STREAM_TEX2 = 5,
    kStreamCount = 6,
};

struct KSS_VertexBufferSet {
    bool m_Separate;     // one buffer per stream (every set the cache makes)
    int32_t m_Capacity;  // vertices the default arrays hold
    uint32_t m_Buffers[kStreamCount];
    // What a draw sends for a stream its caller gave no array for.
    std::vector<float> m_DefaultColours;  // 1.0, four per vertex
    std::vector<float> m_DefaultNormals;  // zeros, three per vertex
    std::vector<float> m_DefaultCoords;   // zeros, two per vertex
    bool m_Lost;  // the GL buffers are gone: made again before the next upload
};

struct KSS_IndexBuffer {
    uint32_t m_Buffer;  // 0 until first used
    int32_t m_Count;
    bool m_Lost;
};

struct KSS_VertexBufferCache {
    static constexpr int32_t kSlots = 20;
    static constexpr int32_t kSlotSize = 256;

    // min(count / 256, 19): counts 0..255 share slot 0, every count from 4,864 on slot 19.
    static int32_t SlotOf(int32_t count)
    {
        const int32_t slot = count / kSlotSize;
        return slot < 0 ? 0 : slot < kSlots ? slot : kSlots - 1;
    }

    KSS_VertexBufferSet* m_Sets[kSlots] = {};
    KSS_IndexBuffer m_Indices[kSlots] = {};
};

}  // namespace ks::renderer
