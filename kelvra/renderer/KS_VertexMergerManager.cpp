// Merger pool, the priority heap and the flush of a frame's batches.
#include "renderer/KS_VertexMergerManager.h"

#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_Texture.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"

#include <cmath>
#include <utility>

namespace ks::renderer {

namespace {

// Threshold for DrawMerger: an m_TexEnvValue whose magnitude is at most this counts as zero and
// gets the default texture environment. The value is the single-precision machine epsilon.
const float kEpsilon = 1.1920929e-7f;

}  // namespace

// New can return null when memory runs out, so m_DefaultMerger may stay null. Collect checks for
// that before pushing it.
KS_VertexMergerManager::KS_VertexMergerManager() : m_DefaultMerger(nullptr) { m_DefaultMerger = New(); }

KS_VertexMerger* KS_VertexMergerManager::New()
{
    // Null here means no merger could be had. Nothing has been registered yet, so there is nothing
    // to undo.
    KS_VertexMerger* merger = TakeFree<KS_VertexMerger>();
    if (!merger)
        return nullptr;
    merger->m_ID = 0;
    // The merger is its own release context, with the pooled deleter as its release function. Both
    // are set before Init and registration.
    merger->m_ReleaseContext = merger;
    merger->m_ReleaseFunc = ks::base::DeletePooledObject;
    // Init runs before Register, so a registered merger always has its streams.
    merger->Init();
    // When registration fails, the merger goes back to the free stack and the caller sees null,
    // just as when memory runs out.
    if (!Register(merger)) {
        Recycle(merger);
        return nullptr;
    }
    return merger;
}

void KS_VertexMergerManager::PushHeap(KS_VertexMerger* merger)
{
    if (merger->m_Texture)
        merger->m_Name = merger->m_Texture->m_Name;
    m_Heap.push_back(merger);
    // Sift-up: the child rises only while its parent's priority is strictly lower. Example: heap
    // [5, 3], push 6: index 2, parent 0, 5 < 6, swap, giving [6, 3, 5]. Pushing 5 instead stops at
    // once, so an equal priority stays below the earlier merger.
    for (size_t child = m_Heap.size() - 1; child > 0;) {
        const size_t parent = (child - 1) / 2;
        if (!(m_Heap[parent]->m_Priority < m_Heap[child]->m_Priority))
            break;
        std::swap(m_Heap[parent], m_Heap[child]);
        child = parent;
    }
}

KS_VertexMerger* KS_VertexMergerManager::PopHeap()
{
    if (m_Heap.empty())
        return nullptr;
    KS_VertexMerger* top = m_Heap.front();
    // The last element moves to the root, then sifts down. With one element this is a
    // self-assignment, and the pop leaves size 0, so the loop stops at once.
    m_Heap.front() = m_Heap.back();
    m_Heap.pop_back();
    const size_t size = m_Heap.size();
    for (size_t at = 0;;) {
        size_t largest = at;
        const size_t left = at * 2 + 1, right = left + 1;
        // The comparisons are strict, so on equal children the left one is taken.
        if (left < size && m_Heap[largest]->m_Priority < m_Heap[left]->m_Priority)
            largest = left;
        if (right < size && m_Heap[largest]->m_Priority < m_Heap[right]->m_Priority)
            largest = right;
        if (largest == at)
            break;
        std::swap(m_Heap[at], m_Heap[largest]);
        at = largest;
    }
    return top;
}

void KS_VertexMergerManager::Collect()
{
    // The heap is rebuilt from scratch on every Collect.
    m_Heap.clear();
    if (m_DefaultMerger && m_DefaultMerger->m_VertexCount > 0)
        PushHeap(m_DefaultMerger);
    // Plain-list mergers enter even when they have no vertices.
    for (KS_VertexMerger* merger : m_MergerList)
        PushHeap(merger);
    // From the first positive priority on, each merger keeps its own until one is not positive;
    // the mergers after that step down by 0.01 so that they stay in list order.
    float running = 1.0f;
    for (KS_VertexMerger* merger : m_OrderedList) {
        // Example: priorities [3, 2, -1, 7] with running starting at 1 become 3, 2, -1, then
        // -1.01. The first non-positive merger keeps its own value; only the ones after it step
        // down.
        running = running > 0.0f ? merger->m_Priority : running - 0.01f;
        merger->m_Priority = running;
    }
    // Priorities are re-assigned for every ordered merger, but only those with vertices are
    // pushed.
    for (KS_VertexMerger* merger : m_OrderedList)
        if (merger->m_VertexCount > 0)
            PushHeap(merger);
    // Maps iterate in ascending key order. That fixes only the push order; the heap does not keep
    // equal priorities in push order.
    for (auto& entry : m_MergerMapA)
        if (entry.second->m_VertexCount > 0)
            PushHeap(entry.second);
    for (auto& entry : m_MergerMapB)
        if (entry.second->m_VertexCount > 0)
            PushHeap(entry.second);
}

void KS_VertexMergerManager::DrawMerger(KS_VertexMerger& merger)
{
    KS_Texture* texture = merger.m_Texture;
    // Untextured path: a fixed blend of 5/6 and the "NoTexture" program. The merger's blend pair,
    // texture environment, mask and grey flag are all ignored.
    if (!texture) {
        KS_WinGL::GL_SetBlend(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
        KSystem* system = KSystem::GetInstance();
        if (!system)
            return;
        system->SelectProgram("NoTexture");
        GL().ActiveTexture(GL_TEXTURE0);
        GL().BindTexture(GL_TEXTURE_2D, 0);
        // Unit 0 now holds texture 0. Clearing the record makes the next GL_BindTexture bind again
        // instead of skipping.
        RenderGlobals().m_LastBound[0] = nullptr;
        GL().Disable(GL_TEXTURE_2D);
        system->DrawTriangles(merger.Positions(), merger.UVs(), merger.Colours(), merger.m_VertexCount, nullptr);
        if (KS_RenderView* view = RenderGlobals().m_CurrentView)
            ++view->m_DrawCalls;
        return;
    }
    // BLEND_OFF in either code turns blending off; the other code is not used.
    if (merger.m_BlendSrc == BLEND_OFF || merger.m_BlendDst == BLEND_OFF)
        KS_WinGL::GL_BlendOff();
    else
        KS_WinGL::GL_SetBlend(merger.m_BlendSrc, merger.m_BlendDst);
    // The magnitude is compared, so a negative amount such as -0.5 also selects interpolation.
    if (std::fabs(merger.m_TexEnvValue) > kEpsilon)
        KS_WinGL::GL_SetTexEnv(TEXENV_INTERPOLATE, merger.m_TexEnvValue);
    else
        KS_WinGL::GL_SetTexEnv(TEXENV_DEFAULT, 0.0f);
    // A mask takes precedence over the grey flag. The mask's rectangle is drawn and the vertex
    // streams are not used.
    if (const KSS_MergerMask* mask = merger.m_Mask) {
        KS_WinGL::GL_DrawMaskedRect(texture, mask->m_UVs, mask->m_Rect, mask->m_MaskTexture, mask->m_MaskUV,
                                    mask->m_Colour);
    } else if (merger.m_Flags & KS_VertexMerger::kFlagGrey) {
        KS_WinGL::GL_BindTexture(texture);
        KS_WinGL::GL_DrawGrayMerger(texture, merger.Positions(), merger.UVs(), merger.m_VertexCount, 1.0f);
    } else {
        KS_WinGL::GL_BindTexture(texture);
        KS_WinGL::GL_DrawTexturedArrays(texture, merger.Positions(), merger.UVs(), merger.Colours(),
                                        merger.m_VertexCount);
    }
}

void KS_VertexMergerManager::Flush()
{
    // Each popped merger has its count zeroed, so the default merger starts the next frame empty.
    Collect();
    while (KS_VertexMerger* merger = PopHeap()) {
        DrawMerger(*merger);
        merger->m_VertexCount = 0;
    }
    // Restores blending after the last merger's blend pair.
    KS_WinGL::GL_SetBlend(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    // The heap is empty by now, so it keeps no pointer to a released merger.
    ReleaseAll();
    KS_WinGL::GL_SetTexEnv(TEXENV_DEFAULT, 0.0f);
    RenderGlobals().m_LastBound[0] = nullptr;
    GL().BindTexture(GL_TEXTURE_2D, 0);
}

void KS_VertexMergerManager::ReleaseAll()
{
    // The default merger is in none of these collections, so it survives from frame to frame.
    for (auto& entry : m_MergerMapB)
        Release(entry.second);
    m_MergerMapB.clear();
    for (KS_VertexMerger* merger : m_MergerList)
        Release(merger);
    m_MergerList.clear();
    for (KS_VertexMerger* merger : m_OrderedList)
        Release(merger);
    m_OrderedList.clear();
    for (auto& entry : m_MergerMapA)
        Release(entry.second);
    m_MergerMapA.clear();
}

}  // namespace ks::renderer
