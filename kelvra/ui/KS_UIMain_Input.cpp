// The UI context's pointer: window pixels to UI coordinates, the pointer state, the order in
// which the select node and the root are offered the pointer, and bring-to-front.
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"
#include "win32/KW32_IME.h"

namespace ks::ui {

// Only the 2D affine part of the matrix is used: elements 0, 1, 4, 5 and the translation in 12 and
// 13. For example, with m[12] = -100 and otherwise the identity, x = 150 becomes 50.
void KS_UIMain::ToUI(float x, float y, bool editMapped, float out[2]) const
{
    // The screen's scale is 1 on both axes in this system: client pixels are UI units.
    out[0] = x;
    out[1] = y;
    if (editMapped && m_EditCamera) {
        const float* m = m_EditMatrix.m;
        out[0] = x * m[0] + y * m[4] + m[12];
        out[1] = x * m[1] + y * m[5] + m[13];
    }
}

// The select node, or the render target holding it, gets the pointer first so that it works in
// that target's space. The root gets the pointer only when the first offer returned false.
template <class Traverse>
bool KS_UIMain::Offer(Traverse traverse)
{
    bool taken = false;
    if (m_SelectUI) {
        KS_UIModelDraw* target = m_SelectUI->Find_Parent_RT();
        taken = traverse(target ? target : m_SelectUI);
    }
    if (!taken && m_Root)
        taken = traverse(m_Root);
    return taken;
}

void KS_UIMain::Touch_Down(float x, float y)
{
    Make_Current();
    float position[2];
    ToUI(x, y, true, position);
    // Cleared so that, after the traversal, the table's pressed node holds only what this press
    // set.
    KS_UIEvent* table = Get_UIEvent();
    if (table)
        table->m_PressedNode = nullptr;
    m_TouchPoint[0] = position[0];
    m_TouchPoint[1] = position[1];
    auto press = [this](KS_UIModelDraw* node) { return node->Touch_Down(m_TouchPoint, nullptr, false); };
    if (m_TouchState == 0) {
        // A press while the last one was never released: a miss leaves the edited field.
        if (!Offer(press))
            if (ks::win32::KW32_IME* editor = ks::win32::KW32_IME::GetInstance())
                editor->SetTarget(nullptr, nullptr, 0);
    } else {
        m_TouchState = 0;
        Offer(press);
    }
    KS_UIModelDraw* pressed = table ? table->m_PressedNode : nullptr;
    // This runs only when the pressed node differs from the last one. A node whose Select unit is
    // a top control is moved to the end of its parent's children.
    if (pressed && pressed != table->m_LastPressedNode) {
        table->m_LastPressedNode = pressed;
        const KS_UI_Unit_Select* select = pressed->m_Model ? pressed->m_Model->Get<KS_UI_Unit_Select>() : nullptr;
        if (select && select->Is_Top_Control() && pressed->m_Parent)
            pressed->m_Parent->Last_Child(pressed);
    }
    Clear_Current();
}

bool KS_UIMain::Touch_Move(float x, float y)
{
    // Outside edit-camera mode, the window handles released moves through Touch_Over. In
    // edit-camera mode, a released move hovers the root here using the edit-mapped point.
    if (!m_EditCamera && m_TouchState == -1)
        return false;
    float position[2];
    ToUI(x, y, true, position);
    Make_Current();
    if (m_TouchState == 0) {
        m_TouchPoint[0] = position[0];
        m_TouchPoint[1] = position[1];
        Offer([this](KS_UIModelDraw* node) { return node->Touch_Drag(m_TouchPoint, nullptr, false); });
    } else if (m_Root) {
        m_Root->Touch_Over(position, nullptr);
    }
    Clear_Current();
    return true;
}

void KS_UIMain::Touch_Up(float x, float y)
{
    Make_Current();
    float position[2];
    ToUI(x, y, true, position);
    if (m_TouchState == 0) {
        m_TouchPoint[0] = position[0];
        m_TouchPoint[1] = position[1];
        // The state becomes released before the offer, so the handlers already see -1.
        m_TouchState = -1;
        Offer([this](KS_UIModelDraw* node) { return node->Touch_Up(m_TouchPoint, nullptr, false); });
    }
    Clear_Current();
}

void KS_UIMain::Touch_DoubleClick(float x, float y)
{
    // Double click and hover use raw client pixels, without the edit mapping that press, drag and
    // release get.
    if (m_TouchState != -1 || !m_Root)
        return;
    float position[2];
    ToUI(x, y, false, position);
    Make_Current();
    m_Root->Touch_DoubleClick(position, nullptr, false);
    Clear_Current();
}

void KS_UIMain::Touch_Over(float x, float y)
{
    // While the button is pressed there is no hovered node.
    if (m_TouchState != -1 || !m_Root) {
        m_HoveredNode = nullptr;
        return;
    }
    // The pass's own copy: a swallowing node rewrites it, never touchPoint.
    float position[2];
    ToUI(x, y, false, position);
    Make_Current();
    m_HoveredNode = m_Root->Touch_Over(position, nullptr);
    Clear_Current();
}

void KS_UIMain::Reset_Touch(bool all)
{
    m_TouchState = -1;
    m_TouchPoint[0] = m_TouchPoint[1] = 0.0f;
    if (all && m_Root)
        m_Root->Reset_Touch_State();
}

void KS_UIMain::Set_SelectUI(KS_UIModelDraw* node)
{
    m_SelectUI = node;
    // A null node or disabled events still change the selection, but no select event is queued.
    // Get_Main_UIEvent is called before the active table is looked up.
    if (!node || m_EventsDisabled)
        return;
    Get_Main_UIEvent();
    if (KS_UIEvent* active = Get_UIEvent())
        active->Node_Event_Select(node);
}

}  // namespace ks::ui
