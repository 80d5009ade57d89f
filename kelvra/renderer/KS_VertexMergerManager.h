// The pool of vertex mergers, and the per-frame batches drawn highest priority first.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "renderer/KS_VertexMerger.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ks::renderer {

class KS_VertexMergerManager : public ks::base::K_ObjPool,
                               public ks::base::Singleton<KS_VertexMergerManager> {
public:
    // Makes the default merger.
    KS_VertexMergerManager();

    // A merger from the free stack or a new one, Init run, registered with one reference.
    // Its owner gives it back with Release. Null when memory runs out.
    KS_VertexMerger* New();
    // Fills the heap, each textured merger taking its texture's name: the default merger and
    // the ordered list's mergers with vertices (the ordered list's priorities re-assigned in
    // list order first), every merger of the plain list, then map A's and map B's mergers with
    // vertices in key order.
    void Collect();
    // Collect, then draws every merger highest priority first (ties in heap order) with its
    // blend pair and texture environment, and empties it; then blending 5/6, the per-frame
    // mergers released (ReleaseAll), texture environment 0 and unit 0 unbound.
    void Flush();
    // Gives one reference of every merger of the collections back and empties them; the
    // default merger stays.
    void ReleaseAll();
    // Takes the highest-priority merger off the heap; null when it is empty.
    KS_VertexMerger* PopHeap();

    std::vector<KS_VertexMerger*> m_Heap;  // binary max-heap by m_Priority
    KS_VertexMerger* m_DefaultMerger;
    // The per-frame collections. Nothing in the engine fills them; whoever does hands them one
    // reference of each merger, which ReleaseAll gives back.
    std::map<int64_t, KS_VertexMerger*> m_MergerMapA;
    std::map<int64_t, KS_VertexMerger*> m_MergerMapB;
    std::vector<KS_VertexMerger*> m_MergerList;
    std::vector<KS_VertexMerger*> m_OrderedList;  // priorities assigned in list order by Collect

private:
    void PushHeap(KS_VertexMerger* merger);
    void DrawMerger(KS_VertexMerger& merger);
};

}  // namespace ks::renderer
