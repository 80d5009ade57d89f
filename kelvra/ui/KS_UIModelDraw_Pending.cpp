// Scene-tree operations the pointer uses, until the scene tree brings its own.
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Units.h"

namespace ks::ui {

// Walks up the ancestors from the direct parent and returns the nearest one that is a render
// target and whose model reports GetShow() == 1, or nullptr when no ancestor qualifies.
KS_UIModelDraw* KS_UIModelDraw::Find_Parent_RT()
{
    for (KS_UIModelDraw* up = m_Parent; up; up = up->m_Parent)
        if (up->Is_RT() && up->m_Model && up->m_Model->GetShow() == 1)
            return up;
    return nullptr;
}

void KS_UIModelDraw::Reset_Touch_State()
{
    // Only plain buttons are released here: checkboxes and multi-checks keep their selection, and
    // their gesture flags are left as they are. The event unit's m_UsedID goes back to 0 either
    // way.
    if (m_Model) {
        KS_UI_Unit_Button* button = m_Model->Get<KS_UI_Unit_Button>();
        if (button && !button->m_CheckBox && !button->m_MultiCheck) {
            button->m_Selected = false;
            m_GestureFlags = 0;
        }
        if (KS_UI_Unit_Event* event = m_Model->Get<KS_UI_Unit_Event>())
            event->m_UsedID = 0;
    }
    // The reset recurses through the whole subtree and skips null child slots.
    for (KS_UIModelDraw* child : m_Children)
        if (child)
            child->Reset_Touch_State();
}

bool KS_UIModelDraw::Get_Draw_Size_Rect(float box[4]) const
{
    if (!Get_Draw_Rect(box))
        return false;
    // Subtracting the world translation makes the box relative to the node's origin. For example,
    // a draw rect spanning x 110..150 with m[12] = 100 becomes 10..50.
    const float x = m_MeshDraw->m_WorldMatrix.m[12], y = m_MeshDraw->m_WorldMatrix.m[13];
    box[0] -= x;
    box[2] -= x;
    box[1] -= y;
    box[3] -= y;
    return true;
}

// Plays nothing and always reports false.
bool KS_UIModelDraw::Play_Sound(uint32_t) { return false; }

}  // namespace ks::ui
