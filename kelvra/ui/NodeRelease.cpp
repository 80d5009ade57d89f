// Forgetting a node that goes back to the node pool.
#include "ui/NodeRelease.h"

#include "ui/KS_UIEvent.h"
#include "ui/KS_UI_Unit_KSS.h"
#include "ui/KS_UI_Unit_ListBoard.h"
#include "ui/KS_UI_Unit_Node.h"

namespace ks::ui {

void Node_Released(const KS_UIModelDraw* node)
{
    // Queued triggers naming it, and the event tables' pressed nodes.
    KS_UIEvent::Forget_Node_All(node);
    // The units that record nodes they do not own.
    KS_UI_Unit_KSS::Forget_All(node);
    KS_UI_Unit_ListBoard::Forget_All(node);
    KS_UI_Unit_Node::Forget_All(node);
}

}  // namespace ks::ui
