// Text batches and their merge into one set of arrays per glyph page.
#include "font/KS_FontVertexMerger.h"

#include "font/KS_Font.h"

#include <chrono>

namespace ks::font {

namespace {

// Milliseconds since the steady clock's epoch, used by Now when no clock has been set. The steady
// clock never goes back, so ages measured with it never turn negative.
uint64_t SteadyMilliseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Appends every element of from after the existing contents of to.
template <class T>
void AppendAll(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// Reserves room in every array for the given vertex count, scaled by the floats each vertex takes.
// For example, 60 vertices reserve 180 position floats, 120 texture floats and 240 floats in each
// colour array. A negative count reserves nothing.
void KSS_FontVertexSet::Reserve(int32_t vertices)
{
    const size_t n = vertices > 0 ? static_cast<size_t>(vertices) : 0;
    m_Positions.reserve(n * 3);
    m_TexCoords.reserve(n * 2);
    m_Colours.reserve(n * 4);
    m_Colours2.reserve(n * 4);
}

void KSS_FontVertexSet::Append(const KSS_FontVertexSet& other)
{
    // A set that Merge makes by default has no material, so it takes the material of the first set
    // appended to it.
    if (!m_Material)
        m_Material = other.m_Material;
    AppendAll(m_Positions, other.m_Positions);
    AppendAll(m_TexCoords, other.m_TexCoords);
    AppendAll(m_Colours, other.m_Colours);
    AppendAll(m_Colours2, other.m_Colours2);
    // The count grows by the same number of vertices as the arrays do, so each array still holds
    // m_VertexCount entries after the append.
    m_VertexCount += other.m_VertexCount;
}

void KSS_TextBatch::Reserve(int32_t vertices)
{
    // The count is kept so that sets AddGlyph makes later reserve the same amount; sets that
    // already exist get it now.
    m_Reserve = vertices;
    for (auto& entry : m_VertexSets)
        entry.second.Reserve(vertices);
}

void KSS_TextBatch::AddGlyph(ks::renderer::KS_Material* material, const KSS_GlyphQuad& quad, const float box[4],
                             const float colour[4], const float colour2[4])
{
    // The glyph goes into the set for its material (one set per glyph page), and the set is made
    // and reserved on first use.
    auto found = m_VertexSets.find(material);
    if (found == m_VertexSets.end()) {
        found = m_VertexSets.emplace(material, KSS_FontVertexSet()).first;
        found->second.m_Material = material;
        found->second.Reserve(m_Reserve);
    }
    KSS_FontVertexSet& set = found->second;
    // Corner order of the two triangles, and the texture box corner of each.
    static const int kCorner[6] = {0, 1, 2, 2, 1, 3};
    for (int corner : kCorner) {
        set.m_Positions.insert(set.m_Positions.end(), {quad.m_X[corner], quad.m_Y[corner], 0.0f});
        // Bit 0 of the corner picks the u edge (box[2] when set, else box[0]) and bit 1 picks the
        // v edge (box[3] when set, else box[1]). Corner 3 gets (box[2], box[3]) and corner 0 gets
        // (box[0], box[1]).
        set.m_TexCoords.push_back(corner & 1 ? box[2] : box[0]);
        set.m_TexCoords.push_back(corner & 2 ? box[3] : box[1]);
        set.m_Colours.insert(set.m_Colours.end(), colour, colour + 4);
        set.m_Colours2.insert(set.m_Colours2.end(), colour2, colour2 + 4);
    }
    set.m_VertexCount += 6;
}

void KSS_TextBatch::Translate(float dx, float dy)
{
    // An empty batch or a zero offset returns at once, which also leaves m_FirstX and m_FirstY as
    // they were.
    if (m_VertexSets.empty() || (dx == 0.0f && dy == 0.0f))
        return;
    for (auto& entry : m_VertexSets) {
        std::vector<float>& positions = entry.second.m_Positions;
        // Steps one vertex (three floats) at a time and changes only x and y, so z stays 0.
        for (size_t i = 0; i + 1 < positions.size(); i += 3) {
            positions[i] += dx;
            positions[i + 1] += dy;
        }
    }
    m_FirstX += dx;
    m_FirstY += dy;
}

void KSS_TextBatch::SetColours(const float colour[4], const float colour2[4], bool setColour, bool setColour2)
{
    if (!(setColour || setColour2) || m_VertexSets.empty())
        return;
    for (auto& entry : m_VertexSets) {
        KSS_FontVertexSet& set = entry.second;
        // Walks m_Colours four floats at a time and writes m_Colours2 at the same index, which
        // relies on both arrays having the same length, as AddGlyph and Append keep them.
        for (size_t i = 0; i + 3 < set.m_Colours.size(); i += 4)
            for (size_t c = 0; c < 4; ++c) {
                if (setColour)
                    set.m_Colours[i + c] = colour[c];
                if (setColour2)
                    set.m_Colours2[i + c] = colour2[c];
            }
    }
}

void KSS_TextBatch::SetAlpha(float alpha, float alpha2, bool setAlpha, bool setAlpha2)
{
    if (!(setAlpha || setAlpha2) || m_VertexSets.empty())
        return;
    for (auto& entry : m_VertexSets) {
        KSS_FontVertexSet& set = entry.second;
        // Index 3 of each four-float colour is its alpha, so i visits 3, 7, 11 and so on; the
        // colour channels keep their values.
        for (size_t i = 3; i < set.m_Colours.size(); i += 4) {
            if (setAlpha)
                set.m_Colours[i] = alpha;
            if (setAlpha2)
                set.m_Colours2[i] = alpha2;
        }
    }
}

void KSS_TextBatch::Empty()
{
    m_Reserve = 0;
    m_VertexSets.clear();
    m_FirstX = 0.0f;
    m_FirstY = 0.0f;
    m_HasFirst = false;
    m_Layouts = 0;
}

KS_FontVertexMerger::KS_FontVertexMerger() {}

KS_FontVertexMerger::~KS_FontVertexMerger() { ClearBatches(); }

void KS_FontVertexMerger::Reset()
{
    // All batches are dropped before the base reset, so a merger taken back from the pool starts
    // with none.
    ClearBatches();
    K_Object::Reset();
}

KSS_TextBatch* KS_FontVertexMerger::GetBatch(const std::string& text, bool* wasListed)
{
    // The map creates the batch on first use. std::map keeps element addresses stable across later
    // inserts, so this pointer and the ones in m_DrawList stay valid until the batch is erased.
    KSS_TextBatch& batch = m_Batches[text];
    if (wasListed)
        *wasListed = batch.m_Listed;
    // m_Listed stops a batch from going on the draw list twice in one cycle.
    if (!batch.m_Listed) {
        batch.m_Listed = true;
        m_DrawList.push_back(&batch);
    }
    // Every request, listed or not, refreshes the time that FreeIdleBatches compares against.
    batch.m_LastRequest = Now();
    return &batch;
}

void KS_FontVertexMerger::ClearBatches()
{
    // The draw list is cleared before the map because it points into m_Batches.
    m_DrawList.clear();
    m_Batches.clear();
}

void KS_FontVertexMerger::Merge(KSS_TextBatch& merged)
{
    merged.Empty();
    bool first = true;
    // The first listed batch is copied whole, including its first position and layout count. Each
    // later batch adds only its non-empty sets, per material, to the matching set of merged, which
    // is made when missing.
    for (KSS_TextBatch* batch : m_DrawList) {
        // Cleared before the copy, so merged itself never reads as listed, and the next GetBatch
        // lists this batch again.
        batch->m_Listed = false;
        if (first) {
            merged = *batch;
            first = false;
            continue;
        }
        for (auto& entry : batch->m_VertexSets)
            if (entry.second.m_VertexCount > 0)
                merged.m_VertexSets[entry.first].Append(entry.second);
    }
    m_DrawList.clear();
}

void KS_FontVertexMerger::FreeIdleBatches(uint64_t before)
{
    // Uses the iterator that erase returns so the walk goes on. Listed batches stay whatever their
    // age, which keeps every m_DrawList pointer valid.
    for (auto it = m_Batches.begin(); it != m_Batches.end();) {
        if (!it->second.m_Listed && it->second.m_LastRequest < before)
            it = m_Batches.erase(it);
        else
            ++it;
    }
}

// A clock set through SetClock replaces the steady clock, and setting a null one brings the steady
// clock back.
uint64_t KS_FontVertexMerger::Now() { return s_Clock ? s_Clock() : SteadyMilliseconds(); }

void KS_FontVertexMerger::SetClock(ClockFunc clock) { s_Clock = clock; }

}  // namespace ks::font
