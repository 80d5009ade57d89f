// A font's laid-out texts as glyph triangles: one batch per text, split by glyph page, and the
// list of batches to draw next.
#pragma once
#include "base/K_Object.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ks::renderer {
class KS_Material;
}

namespace ks::font {

struct KSS_GlyphQuad;

// The triangles of one glyph page: four arrays of m_VertexCount entries each.
struct KSS_FontVertexSet {
    ks::renderer::KS_Material* m_Material = nullptr;
    int32_t m_VertexCount = 0;
    std::vector<float> m_Positions;  // x, y, z (0)
    std::vector<float> m_TexCoords;  // u, v
    std::vector<float> m_Colours;    // text colour
    std::vector<float> m_Colours2;   // outline colour, or all 0

    void Reserve(int32_t vertices);
    void Append(const KSS_FontVertexSet& other);
};

struct KSS_TextBatch {
    int32_t m_Reserve = 0;
    std::map<ks::renderer::KS_Material*, KSS_FontVertexSet> m_VertexSets;
    float m_FirstX = 0.0f;  // first corner of the first glyph quad
    float m_FirstY = 0.0f;
    bool m_HasFirst = false;
    // Layouts the batch holds: more than one only when a text was requested again at another
    // place in the same draw cycle (or in batch mode); such a batch is never moved as one.
    int32_t m_Layouts = 0;
    bool m_Listed = false;         // in the draw list
    uint64_t m_LastRequest = 0;    // the merger's clock at the last request

    void Reserve(int32_t vertices);
    // Six vertices: top-left, top-right, bottom-left, bottom-left, top-right, bottom-right.
    void AddGlyph(ks::renderer::KS_Material* material, const KSS_GlyphQuad& quad, const float box[4],
                  const float colour[4], const float colour2[4]);
    void Translate(float dx, float dy);
    void SetColours(const float colour[4], const float colour2[4], bool setColour, bool setColour2);
    void SetAlpha(float alpha, float alpha2, bool setAlpha, bool setAlpha2);
    // Reserve 0, no vertex sets, no first position, no layouts.
    void Empty();
};

class KS_FontVertexMerger : public ks::base::K_Object {
public:
    typedef uint64_t (*ClockFunc)();

    KS_FontVertexMerger();
    ~KS_FontVertexMerger() override;
    // A cached merger must not hand its batches to the next font.
    void Reset() override;

    // The text's batch (made empty when missing), put on the draw list unless it is on it;
    // `wasListed` tells whether it already was.
    KSS_TextBatch* GetBatch(const std::string& text, bool* wasListed = nullptr);
    void ClearBatches();
    // All draw-list batches in one, per material; the draw list is emptied.
    void Merge(KSS_TextBatch& merged);
    // Frees the batches not requested since `before` (none on the draw list).
    void FreeIdleBatches(uint64_t before);

    // Milliseconds of a steady clock, for idle freeing; tests may set their own.
    static uint64_t Now();
    static void SetClock(ClockFunc clock);

    std::map<std::string, KSS_TextBatch> m_Batches;
    std::vector<KSS_TextBatch*> m_DrawList;

private:
    inline static ClockFunc s_Clock = nullptr;
};

}  // namespace ks::font
