// Forgetting a node that goes back to the node pool.
#include "ui/NodeRelease.h"

#include <unordered_set>

#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UI_Unit_KSS.h"
#include "ui/KS_UI_Unit_ListBoard.h"
#include "ui/KS_UI_Unit_Node.h"

namespace ks::ui {

namespace {

struct Batch {
    int m_Depth = 0;
    std::unordered_set<const KS_UIModelDraw*> m_Released;
};

thread_local Batch t_Batch;

}  // namespace

void Node_Released(const KS_UIModelDraw* node)
{
    // Queued triggers naming it, and the event tables' pressed nodes.
    if (t_Batch.m_Depth > 0)
        t_Batch.m_Released.insert(node);
    else
        KS_UIEvent::Forget_Node_All(node);
    // The units that record nodes they do not own.
    KS_UI_Unit_KSS::Forget_All(node);
    KS_UI_Unit_ListBoard::Forget_All(node);
    KS_UI_Unit_Node::Forget_All(node);
    // The select, hovered and root nodes of the UI contexts.
    KS_UIMain::Forget_Node_All(node);
}

NodeReleaseBatch::NodeReleaseBatch() { ++t_Batch.m_Depth; }

NodeReleaseBatch::~NodeReleaseBatch()
{
    if (--t_Batch.m_Depth > 0)
        return;
    std::unordered_set<const KS_UIModelDraw*> released;
    released.swap(t_Batch.m_Released);
    KS_UIEvent::Forget_Nodes_All(released);
}

}  // namespace ks::ui
