// Pointer input on the scene tree: the press, release, drag, hover and double-click traversals
// and the gestures of the input units they drive.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"
#include "ui/UnitBox.h"
#include "win32/KW32_IME.h"

namespace ks::ui {

using ks::math::KSS_Matrix4;
using ks::win32::KW32_IME;

namespace {

// "Call Type" of the gestures handled here.
constexpr int32_t kCallPress = 6;
constexpr int32_t kCallRelease = 7;
constexpr int32_t kCallPressRelease = 8;
constexpr int32_t kCallHover = 9;
constexpr int32_t kCallDoubleClick = 11;

// "horizontalAlign" values that move the edit text's origin.
constexpr int32_t kAlignCentre = 32;
constexpr int32_t kAlignRight = 64;

// Where the hover of a swallowing node sends the point: beyond every node.
constexpr float kNowhere = -1000000.0f;

template <class T>
T* UnitOf(const KS_UIModelDraw* node)
{
    // Without a model there is no unit.
    return node->m_Model ? node->m_Model->Get<T>() : nullptr;
}

KS_UI_Unit_Event* EventOfType(const KS_UIModelDraw* node, int32_t callType)
{
    KS_UI_Unit_Event* event = UnitOf<KS_UI_Unit_Event>(node);
    // Returns the event unit only when its call type matches; otherwise nullptr.
    return event && event->m_CallType == callType ? event : nullptr;
}

void Transform(const KSS_Matrix4& m, const float in[2], float out[2])
{
    // Only the x/y affine part is applied, with translation in m[12] and m[13] and z taken as 0.
    // Both inputs are read first, so `in` and `out` may be the same array.
    const float x = in[0], y = in[1];
    out[0] = x * m.m[0] + y * m.m[4] + m.m[12];
    out[1] = x * m.m[1] + y * m.m[5] + m.m[13];
}

void TransformLinear(const KSS_Matrix4& m, float v[2])
{
    // The same mapping without translation, for pointer differences, which a translation must not
    // shift.
    const float x = v[0], y = v[1];
    v[0] = x * m.m[0] + y * m.m[4];
    v[1] = x * m.m[1] + y * m.m[5];
}

// The snapped position: drag - |trunc(drag - origin) mod trunc(step)| for a step of at least 1.
float Snap(float drag, float origin, float step)
{
    // A step below 1 gives a whole part of 0 and leaves the position unsnapped. With step 10 and
    // origin 0, drags of 3 and 12 snap to 0 and 10.
    const int64_t whole = WholePart(step);
    if (whole <= 0)
        return drag;
    const int64_t offset = WholePart(drag - origin) % whole;
    return drag - static_cast<float>(offset < 0 ? -offset : offset);
}

// The mesh's first and last vertex, or false without them.
bool MeshSpan(const KS_UIModelDraw* node, float first[2], float last[2])
{
    const KS_UIMesh* mesh = node->m_MeshDraw ? node->m_MeshDraw->GetMesh() : nullptr;
    // Positions are stored three floats per vertex, so the last vertex starts at (VCount-1)×3. The
    // first and last vertex serve as opposite corners for hit tests.
    if (!mesh || !mesh->m_Pos || mesh->m_VCount == 0)
        return false;
    const float* p = mesh->m_Pos;
    const uint32_t n = mesh->m_VCount - 1u;
    first[0] = p[0];
    first[1] = p[1];
    last[0] = p[n * 3];
    last[1] = p[n * 3 + 1];
    return true;
}

}  // namespace

// ---- The local frame -----------------------------------------------------------------------

void KS_UIModelDraw::Local_Point(const float point[2], const KSS_Matrix4* matrix, float local[2]) const
{
    float p[2] = {point[0], point[1]};
    // The point is first taken into the frame given by `matrix`, then through the inverse of this
    // node's world matrix. Without a mesh draw the inverse stays identity.
    if (matrix)
        Transform(*matrix, p, p);
    KSS_Matrix4 inverse;
    inverse.Identity();
    if (m_MeshDraw) {
        inverse.Assign(m_MeshDraw->m_WorldMatrix);
        inverse.Invert();
    }
    Transform(inverse, p, local);
}

void KS_UIModelDraw::Local_Delta(const float point[2], const KSS_Matrix4* matrix, float delta[2]) const
{
    // The delta is measured from the pointer position recorded when the press or drag began or
    // last moved. A screen move of (10, 0) under a world scale of 2 gives a local delta of (5, 0).
    delta[0] = point[0] - m_LastPointer[0];
    delta[1] = point[1] - m_LastPointer[1];
    if (matrix)
        TransformLinear(*matrix, delta);
    if (m_MeshDraw) {
        KSS_Matrix4 inverse;
        inverse.Assign(m_MeshDraw->m_WorldMatrix);
        inverse.Invert();
        TransformLinear(inverse, delta);
    }
}

bool KS_UIModelDraw::Inside_Mesh(const float local[2]) const
{
    float first[2], last[2];
    if (!MeshSpan(this, first, last))
        return false;
    // Sorting the two corners keeps mirrored meshes working. The comparisons are strict, so a
    // point exactly on the border is outside.
    const float x0 = std::min(first[0], last[0]), x1 = std::max(first[0], last[0]);
    const float y0 = std::min(first[1], last[1]), y1 = std::max(first[1], last[1]);
    return x0 < local[0] && local[0] < x1 && y0 < local[1] && local[1] < y1;
}

bool KS_UIModelDraw::Inside_Pad(const float local[2]) const
{
    const KS_UI_Unit_TouchPad* pad = UnitOf<KS_UI_Unit_TouchPad>(this);
    if (!pad)
        return false;
    float box[4] = {pad->m_Left, pad->m_Top, pad->m_Right, pad->m_Bottom};
    // A pad with no box of its own uses the node's draw rect relative to its origin. Unlike
    // Inside_Mesh, these edges count as inside.
    if (pad->Is_Empty() && !Get_Draw_Size_Rect(box))
        return false;
    return box[0] <= local[0] && local[0] <= box[2] && box[1] <= local[1] && local[1] <= box[3];
}

void KS_UIModelDraw::Queue(int32_t id, int64_t value)
{
    // Id 0 means no event and is never pushed.
    if (id == 0)
        return;
    if (KS_UIEvent* table = Get_UIEvent())
        table->Push_Event(id, Get_SceneRoot(), this, value);
}

// ---- The walk --------------------------------------------------------------------------------

// The children that take part, last first: all without a Choice (or with "Child Choice" 0);
// c <= e: children min(e, n) down to min(c, n); e < c: child c, then child e. Children are taken
// by position and the list is read again before each one: a hook may add or remove nodes.
template <class Visit>
bool KS_UIModelDraw::Visit_Children(Visit visit)
{
    // A missing Choice unit reads as c = e = 0, so every child is offered.
    const KS_UI_Unit_Choice* choice = UnitOf<KS_UI_Unit_Choice>(this);
    const int64_t c = choice ? choice->Get_Choice() : 0;
    const int64_t e = choice ? choice->Get_EndChoice() : 0;
    auto at = [this](int64_t position) -> KS_UIModelDraw* {
        return position >= 1 && position <= static_cast<int64_t>(m_Children.size()) ? m_Children[position - 1]
                                                                                     : nullptr;
    };
    bool taken = false;
    auto offer = [&](int64_t position) {
        if (KS_UIModelDraw* child = at(position))
            taken = visit(child) || taken;
    };
    const int64_t n = static_cast<int64_t>(m_Children.size());
    if (c == 0) {
        for (int64_t p = n; p >= 1; --p)
            offer(p);
    } else if (c <= e) {
        // Positions below 1 hold no child.
        for (int64_t p = std::min(e, n); p >= std::max<int64_t>(std::min(c, n), 1); --p)
            offer(p);
    } else {
        offer(c);
        if (e != 0)
            offer(e);
    }
    return taken;
}

// Steps shared by the five traversals before the children: false when the node takes no input;
// otherwise `matrix` becomes the one the children get (`own` holds it when the node made it).
bool KS_UIModelDraw::Enter_Touch(const float point[2], const KSS_Matrix4*& matrix, KSS_Matrix4& own)
{
    // Returning false means neither this node nor its children see the pointer. Returning true
    // with `matrix` unchanged passes the incoming frame through.
    if (!m_Model)
        return false;
    const int32_t show = m_Model->GetShow();
    const bool rt = Is_RT();
    if (show >= 2 && !rt)
        return false;
    if (rt) {
        // A render target not shown as 1 still lets its children test the point, in the incoming
        // frame.
        if (show != 1)
            return true;
        float local[2];
        // The target's own hit test ignores the incoming matrix.
        Local_Point(point, nullptr, local);
        if (!Inside_Mesh(local))
            return false;
        // The children are drawn into the target's texture, whose origin is its top-left corner.
        own.Identity();
        if (m_MeshDraw) {
            own.Assign(m_MeshDraw->m_WorldMatrix);
            own.Invert();
        }
        if (const KS_UIMesh* mesh = m_MeshDraw ? m_MeshDraw->GetMesh() : nullptr) {
            // The half-size shift moves the origin from the mesh centre to its corner. On a
            // 200×100 target, a point at the centre maps to (100, 50).
            own.m[12] += mesh->m_Size[0] / 2.0f;
            own.m[13] += mesh->m_Size[1] / 2.0f;
        }
        matrix = &own;
        return true;
    }
    if (UnitOf<KS_UI_Unit_Viewport>(this)) {
        float local[2];
        // A viewport passes input to its subtree only for points inside its mesh.
        Local_Point(point, matrix, local);
        return Inside_Mesh(local);
    }
    return true;
}

bool KS_UIModelDraw::Touch_Down(const float point[2], const KSS_Matrix4* matrix, bool consumed)
{
    // `given` keeps the parent's frame for this node's own tests, since Enter_Touch may swap
    // `matrix` for the render-target frame that only the children use.
    const KSS_Matrix4* given = matrix;
    KSS_Matrix4 own;
    if (!Enter_Touch(point, matrix, own))
        return false;
    // Children are offered the press last position first. The first that takes it stops this
    // node's own handling, while its remaining siblings are still offered it.
    if (Visit_Children([&](KS_UIModelDraw* child) { return child->Touch_Down(point, matrix, false); }))
        return true;
    float local[2];
    Local_Point(point, given, local);
    // Inside a touch pad the press starts a pad drag. Otherwise it may start a Move-unit drag.
    if (UnitOf<KS_UI_Unit_TouchPad>(this) && Inside_Pad(local)) {
        m_GestureFlags |= kDragged;
        m_LastPointer[0] = point[0];
        m_LastPointer[1] = point[1];
    } else {
        Press_Move(point, given);
    }
    if (Press_Button(point, given))
        return true;
    // `consumed` only decides the result and is never passed down. Children always get false.
    return Touch_Edit_Caret(point, given, false) || consumed;
}

bool KS_UIModelDraw::Touch_Up(const float point[2], const KSS_Matrix4* matrix, bool consumed)
{
    // A release ends every drag it meets, on hidden nodes too.
    m_GestureFlags &= ~kDragged;
    const KSS_Matrix4* given = matrix;
    KSS_Matrix4 own;
    if (!Enter_Touch(point, matrix, own))
        return false;
    if (Visit_Children([&](KS_UIModelDraw* child) { return child->Touch_Up(point, matrix, false); }))
        return true;
    if (Release_Button(point, given))
        return true;
    return Touch_Edit_Caret(point, given, true) || consumed;
}

bool KS_UIModelDraw::Touch_Drag(const float point[2], const KSS_Matrix4* matrix, bool consumed)
{
    const KSS_Matrix4* given = matrix;
    KSS_Matrix4 own;
    if (!Enter_Touch(point, matrix, own))
        return false;
    // Children do not stop this node's own drag: the pad drag runs first, and the Move drag only
    // when there was no pad drag.
    const bool childTook =
        Visit_Children([&](KS_UIModelDraw* child) { return child->Touch_Drag(point, matrix, false); });
    if (!Drag_TouchPad(point, given))
        Drag_Move(point, given);
    // A pressed button holds the drag, so the edit field does not move its caret. Otherwise the
    // caret is placed keeping the anchor, which extends the selection.
    if (childTook || consumed || (m_GestureFlags & kPressed))
        return true;
    return Touch_Edit_Caret(point, given, true);
}

bool KS_UIModelDraw::Touch_DoubleClick(const float point[2], const KSS_Matrix4* matrix, bool consumed)
{
    const KSS_Matrix4* given = matrix;
    KSS_Matrix4 own;
    if (!Enter_Touch(point, matrix, own))
        return false;
    if (Visit_Children([&](KS_UIModelDraw* child) { return child->Touch_DoubleClick(point, matrix, false); }))
        return true;
    // A double-click event takes precedence over selecting the edit field's text.
    return DoubleClick_Event(point, given) || DoubleClick_Edit(point, given) || consumed;
}

KS_UIModelDraw* KS_UIModelDraw::Touch_Over(float point[2], const KSS_Matrix4* matrix)
{
    const KSS_Matrix4* given = matrix;
    KSS_Matrix4 own;
    if (!Enter_Touch(point, matrix, own))
        return nullptr;
    KS_UIModelDraw* hovered = nullptr;
    // Every child updates its hover state, because the lambda never stops the walk. Only the first
    // hit in visiting order (last position first) is kept. `point` is shared, so a blocker that
    // moves it to kNowhere hides the pointer from the siblings visited after it and from this
    // node.
    Visit_Children([&](KS_UIModelDraw* child) {
        KS_UIModelDraw* found = child->Touch_Over(point, matrix);
        if (!hovered)
            hovered = found;
        return false;
    });
    // A hidden node passes on its children's result without updating its own hover.
    if (!m_Model || !m_Model->IsShow())
        return hovered;
    // This node's hover state is updated even when a child was hit, but the child is returned.
    KS_UIModelDraw* self = Over_Button(point, given);
    return hovered ? hovered : self;
}

// ---- Buttons and Event-unit gestures --------------------------------------------------------

bool KS_UIModelDraw::Press_Button(const float point[2], const KSS_Matrix4* matrix)
{
    float local[2];
    Local_Point(point, matrix, local);
    if (KS_UI_Unit_Button* button = UnitOf<KS_UI_Unit_Button>(this)) {
        if (!button->Is_Inside(local[0], local[1]))
            return false;
        m_GestureFlags |= kPressed;
        // The pressed flag is set on any press inside the button, including the plain-button case
        // below that returns false.
        const int64_t value = KSS_UI_Event_Stack::Pair(m_Value1, m_Value2);
        // A multi-check toggles and queues Event when it turns on and EventOff when it turns off.
        if (button->m_CheckBox && button->m_MultiCheck) {
            button->m_Selected = !button->m_Selected;
            Queue(button->m_Selected ? button->m_Event : button->m_EventOff, value);
        } else if (button->m_CheckBox && !button->m_DoubleCheck) {
            button->m_Selected = !button->m_Selected;
            if (m_Parent)
                m_Parent->Child_CheckBox(this, button->m_Selected);
        } else if (button->m_CheckBox) {
            // A double-check checkbox is selected by a press and reported to the parent. A press
            // while it is already selected keeps it selected and queues EventOff.
            if (!button->m_Selected) {
                button->m_Selected = true;
                if (m_Parent)
                    m_Parent->Child_CheckBox(this, true);
            } else {
                Queue(button->m_EventOff, value);
            }
        } else {
            // A plain button with neither event id lets the press fall through to the edit field,
            // although it stays selected and pressed.
            button->m_Selected = true;
            Queue(button->m_Event, value);
            if (button->m_Event == 0 && button->m_EventOff == 0)
                return false;
        }
        Play_Sound(0);
        return true;
    }
    KS_UI_Unit_Event* event = UnitOf<KS_UI_Unit_Event>(this);
    if (!event || (event->m_CallType != kCallPress && event->m_CallType != kCallPressRelease) || !Inside_Mesh(local))
        return false;
    Queue(event->m_CallID, KSS_UI_Event_Stack::kNoValue);
    // Call type 6 queues both ids on the press. Type 8 queues CallID here and CallEndID on
    // release.
    if (event->m_CallType == kCallPress)
        Queue(event->m_CallEndID, KSS_UI_Event_Stack::kNoValue);
    KS_UI_Unit_Lua::Call_Param(this, KS_UI_Unit_Lua::GESTURE, Get_SceneRoot());
    return true;
}

bool KS_UIModelDraw::Release_Button(const float point[2], const KSS_Matrix4* matrix)
{
    float local[2];
    Local_Point(point, matrix, local);
    // The pressed branch clears the flag first, so every later release goes to the event and Move
    // paths below.
    if (m_GestureFlags & kPressed) {
        m_GestureFlags &= ~kPressed;
        KS_UI_Unit_Button* button = UnitOf<KS_UI_Unit_Button>(this);
        if (!button)
            return false;
        const int64_t value = KSS_UI_Event_Stack::Pair(m_Value1, m_Value2);
        if (!button->Is_Inside(local[0], local[1])) {
            // A release outside the button deselects plain buttons. Checkboxes keep their state.
            if (!button->m_CheckBox)
                button->m_Selected = false;
            return false;
        }
        if (button->m_CheckBox) {
            // A multi-check already queued its event on the press.
            if (button->m_MultiCheck)
                return true;
            // A checkbox queues Event when selected after the press, EventOff when a single
            // checkbox was unselected, and nothing for an unselected double-check.
            if (button->m_Selected)
                Queue(button->m_Event, value);
            else if (!button->m_DoubleCheck)
                Queue(button->m_EventOff, value);
            return true;
        }
        // A plain button no longer selected, for example after Reset_Touch_State, takes the
        // release without queuing anything.
        if (!button->m_Selected)
            return true;
        button->m_Selected = false;
        Queue(button->m_EventOff, value);
        return button->m_EventOff != 0 || button->m_Event != 0;
    }
    KS_UI_Unit_Event* event = UnitOf<KS_UI_Unit_Event>(this);
    if (event && (event->m_CallType == kCallRelease || event->m_CallType == kCallPressRelease) &&
        Inside_Mesh(local)) {
        // Type 7 queues both ids on release. Type 8 queues only CallEndID, its CallID having gone
        // out on the press.
        if (event->m_CallType == kCallRelease)
            Queue(event->m_CallID, KSS_UI_Event_Stack::kNoValue);
        Queue(event->m_CallEndID, KSS_UI_Event_Stack::kNoValue);
        KS_UI_Unit_Lua::Call_Param(this, KS_UI_Unit_Lua::GESTURE, Get_SceneRoot());
        return true;
    }
    if (KS_UI_Unit_Move* move = UnitOf<KS_UI_Unit_Move>(this)) {
        // InitType 1 snaps the Move unit back to its initial position on release.
        if (move->m_InitType == 1) {
            move->m_PosX = move->m_DragX = move->m_InitX;
            move->m_PosY = move->m_DragY = move->m_InitY;
        }
        // On a stepped axis the accumulated drag is set to the snapped position, so the next drag
        // continues from the snapped value.
        if (move->m_StepX > 0.0f)
            move->m_DragX = move->m_PosX;
        if (move->m_StepY > 0.0f)
            move->m_DragY = move->m_PosY;
    }
    return false;
}

KS_UIModelDraw* KS_UIModelDraw::Over_Button(float point[2], const KSS_Matrix4* matrix)
{
    // While pressed the node reports no hover and leaves the button's hover flag as it was.
    if (m_GestureFlags & kPressed)
        return nullptr;
    float local[2];
    Local_Point(point, matrix, local);
    const bool inMesh = Inside_Mesh(local);
    bool inButton = false;
    if (KS_UI_Unit_Button* button = UnitOf<KS_UI_Unit_Button>(this)) {
        inButton = button->Is_Inside(local[0], local[1]);
        button->m_Hover = inButton;
    }
    if (KS_UI_Unit_Event* event = EventOfType(this, kCallHover)) {
        // A hover event with both ids 0 acts as a blocker. The node itself still counts as
        // hovered, since inMesh was computed before the point moved.
        if (event->m_CallID == 0 && event->m_CallEndID == 0) {
            // Nothing drawn below this node, nor its ancestors, sees the pointer.
            if (inMesh)
                point[0] = point[1] = kNowhere;
        } else if (inMesh || inButton) {
            // m_UsedID marks the pointer as inside. CallID is queued once on entry and CallEndID
            // once on leaving.
            if (event->m_UsedID == 0) {
                Queue(event->m_CallID, KSS_UI_Event_Stack::kNoValue);
                event->m_UsedID = 1;
            }
        } else {
            if (event->m_UsedID == 1) {
                Queue(event->m_CallEndID, KSS_UI_Event_Stack::kNoValue);
                event->m_UsedID = 0;
            }
            return nullptr;
        }
    }
    return inButton || inMesh ? this : nullptr;
}

bool KS_UIModelDraw::DoubleClick_Event(const float point[2], const KSS_Matrix4* matrix)
{
    // Both ids are queued together, then the Lua gesture hook runs.
    KS_UI_Unit_Event* event = EventOfType(this, kCallDoubleClick);
    float local[2];
    Local_Point(point, matrix, local);
    if (!event || !Inside_Mesh(local))
        return false;
    Queue(event->m_CallID, KSS_UI_Event_Stack::kNoValue);
    Queue(event->m_CallEndID, KSS_UI_Event_Stack::kNoValue);
    KS_UI_Unit_Lua::Call_Param(this, KS_UI_Unit_Lua::GESTURE, Get_SceneRoot());
    return true;
}

// ---- Edit fields -----------------------------------------------------------------------------

namespace {

// The node's String unit when it is an edited field and the editor is not composing.
KS_UI_Unit_String* EditField(const KS_UIModelDraw* node, KW32_IME*& editor)
{
    KS_UI_Unit_String* text = UnitOf<KS_UI_Unit_String>(node);
    editor = KW32_IME::GetInstance();
    // Returns null while the editor is composing, so a click cannot move the caret
    // mid-composition. `editor` is set in every case.
    if (!text || !text->Get_WinEdit() || !editor || editor->IsComposing())
        return nullptr;
    return text;
}

}  // namespace

bool KS_UIModelDraw::Touch_Edit_Caret(const float point[2], const KSS_Matrix4* matrix, bool keepAnchor)
{
    KW32_IME* editor = nullptr;
    KS_UI_Unit_String* text = EditField(this, editor);
    float local[2];
    Local_Point(point, matrix, local);
    float first[2], last[2];
    if (!text || !Inside_Mesh(local) || !MeshSpan(this, first, last))
        return false;
    // Clicking a different field makes it the editor's target before the caret is placed.
    if (editor->GetUnit() != text)
        editor->SetTarget(text, this, 0);
    float box[4] = {};
    // If Get_Draw_Rect fails, the zeroed box puts the candidate window at (0, 0). Otherwise it
    // goes at the field's left and bottom.
    Get_Draw_Rect(box);
    editor->SetCandidatePos(static_cast<int32_t>(box[0]), static_cast<int32_t>(box[3]));

    const std::vector<float>& positions = text->m_CaretPositions;
    const float lastPosition = positions.empty() ? 0.0f : positions.back();
    const float meshWidth = std::fabs(last[0] - first[0]);
    float offset = text->m_EditScroll;
    // The offset turns a local x into an x in caret-position space. It follows the scroll for
    // other alignments, and for right alignment it is the text overhang past the mesh width.
    if (text->Get_horizontalAlign() == kAlignCentre)
        offset = (lastPosition + text->m_EditScroll - meshWidth) / 2.0f;
    else if (text->Get_horizontalAlign() == kAlignRight)
        offset = lastPosition - meshWidth;
    const float x = local[0] - first[0] + offset;
    // The search finds the first caret position greater than x, and the caret goes one before it,
    // or to the last index when none is greater. With positions {8, 16, 24}: x 10 gives 0, x 30
    // gives 2, and x 3 gives 0.
    const auto greater = std::upper_bound(positions.begin(), positions.end(), x,
                                          [](float value, float position) { return position > value; });
    int32_t caret = static_cast<int32_t>(greater - positions.begin());
    if (greater == positions.end())
        caret = positions.empty() ? 0 : caret - 1;
    else if (caret > 0)
        --caret;
    // Touch_Down passes false here, so the anchor follows the caret. Touch_Up and Touch_Drag pass
    // true, which extends the selection.
    editor->PlaceCaret(caret, keepAnchor);
    return true;
}

bool KS_UIModelDraw::DoubleClick_Edit(const float point[2], const KSS_Matrix4* matrix)
{
    KW32_IME* editor = nullptr;
    KS_UI_Unit_String* text = EditField(this, editor);
    float local[2];
    Local_Point(point, matrix, local);
    if (!text || !Inside_Mesh(local))
        return false;
    if (editor->GetUnit() != text)
        editor->SetTarget(text, this, 0);
    // Past the end is the end; the anchor goes to the start.
    editor->PlaceCaret(0, false);
    editor->PlaceCaret(INT32_MAX, true);
    // UpdateTarget runs after both placements so the editor picks up the full selection.
    editor->UpdateTarget();
    return true;
}

// ---- Drags -----------------------------------------------------------------------------------

void KS_UIModelDraw::Press_Move(const float point[2], const KSS_Matrix4* matrix)
{
    KS_UIEvent* table = Get_UIEvent();
    KS_UI_Unit_Move* move = UnitOf<KS_UI_Unit_Move>(this);
    // Once a move-controlling node is recorded in m_PressedNode, no other Move unit starts a drag.
    // Only Select units with Is_Move_Control claim that slot.
    if (!table || table->m_PressedNode || !move || !move->m_Used)
        return;
    float local[2];
    Local_Point(point, matrix, local);
    if (!Inside_Mesh(local))
        return;
    m_GestureFlags |= kDragged;
    const KS_UI_Unit_Select* select = UnitOf<KS_UI_Unit_Select>(this);
    if (select && select->Is_Move_Control())
        table->m_PressedNode = this;
    m_LastPointer[0] = point[0];
    m_LastPointer[1] = point[1];
}

void KS_UIModelDraw::Drag_Move(const float point[2], const KSS_Matrix4* matrix)
{
    KS_UI_Unit_Move* move = UnitOf<KS_UI_Unit_Move>(this);
    if (!(m_GestureFlags & kDragged) || !move || !move->m_Used)
        return;
    float delta[2];
    Local_Delta(point, matrix, delta);
    bool clamp;
    // Conditions 1 and 3 move only x, 2 and 4 only y, and any other value moves both.
    switch (move->m_Condition) {
    case 1:
    case 3:
        move->m_DragX += delta[0];
        clamp = move->m_Right - move->m_Left != 0.0f;
        break;
    case 2:
    case 4:
        move->m_DragY += delta[1];
        clamp = move->m_Bottom - move->m_Top != 0.0f;
        break;
    default:
        move->m_DragX += delta[0];
        move->m_DragY += delta[1];
        clamp = move->m_Right - move->m_Left != 0.0f || move->m_Bottom - move->m_Top != 0.0f;
        break;
    }
    // Once clamping applies, both drag values are clamped to their ranges, not only the axis that
    // moved.
    if (clamp) {
        move->m_DragX = ClampInto(move->m_DragX, move->m_Left, move->m_Right);
        move->m_DragY = ClampInto(move->m_DragY, move->m_Top, move->m_Bottom);
    }
    m_LastPointer[0] = point[0];
    m_LastPointer[1] = point[1];
    // The drag keeps the unsnapped sum so small moves accumulate, while the position is snapped.
    // With step 10, drags of 3, 6 and 12 give positions 0, 0 and 10.
    move->m_PosX = Snap(move->m_DragX, move->m_Left, move->m_StepX);
    move->m_PosY = Snap(move->m_DragY, move->m_Top, move->m_StepY);
    if (KS_UIEvent* table = Get_UIEvent())
        table->Node_Event_Move(this);
}

bool KS_UIModelDraw::Drag_TouchPad(const float point[2], const KSS_Matrix4* matrix)
{
    KS_UI_Unit_TouchPad* pad = UnitOf<KS_UI_Unit_TouchPad>(this);
    if (!(m_GestureFlags & kDragged) || !pad)
        return false;
    float delta[2];
    Local_Delta(point, matrix, delta);
    // Condition 1 moves only x, 2 only y, and anything else both.
    if (pad->m_Condition != 2)
        pad->m_PosX += delta[0];
    if (pad->m_Condition != 1)
        pad->m_PosY += delta[1];
    m_LastPointer[0] = point[0];
    m_LastPointer[1] = point[1];
    Clamp_TouchPad();
    float local[2];
    Local_Point(point, matrix, local);
    // Leaving the pad area ends the drag after this step has been applied.
    if (!Inside_Pad(local))
        m_GestureFlags &= ~kDragged;
    if (KS_UIEvent* table = Get_UIEvent())
        table->Node_Event_Select(this);
    // Returning true keeps Touch_Drag from also running the Move drag.
    return true;
}

void KS_UIModelDraw::Clamp_TouchPad()
{
    KS_UI_Unit_TouchPad* pad = UnitOf<KS_UI_Unit_TouchPad>(this);
    if (!pad)
        return;
    // A positive limit range on either axis makes the explicit limits win, and both axes are
    // clamped to them.
    if (pad->m_LimitRight - pad->m_LimitLeft > 0.0f || pad->m_LimitBottom - pad->m_LimitTop > 0.0f) {
        pad->m_PosX = ClampInto(pad->m_PosX, pad->m_LimitLeft, pad->m_LimitRight);
        pad->m_PosY = ClampInto(pad->m_PosY, pad->m_LimitTop, pad->m_LimitBottom);
        return;
    }
    // Without limits, the first child is taken as the content scrolled inside the pad's mesh span.
    // With no such child, no model or no draw rect, the pad resets to 0, 0.
    KS_UIModelDraw* content = m_Children.empty() ? nullptr : m_Children.front();
    float first[2] = {}, last[2] = {};
    float box[4] = {};
    // If the span is missing, first and last stay zero and the pad counts as 0 wide and high.
    MeshSpan(this, first, last);
    if (!content || !content->m_Model || !content->Get_Draw_Rect(box)) {
        pad->m_PosX = pad->m_PosY = 0.0f;
        return;
    }
    const float w = std::fabs(last[0] - first[0]), h = std::fabs(last[1] - first[1]);
    const float wc = box[2] - box[0], hc = box[3] - box[1];
    float minX, minY;
    bool fits;
    switch (pad->m_Condition) {
    case 1:
        fits = w > wc;
        minX = w - wc;
        minY = -hc;
        break;
    case 2:
        fits = h > hc;
        minX = -wc;
        minY = h - hc;
        break;
    default:
        fits = w > wc && h > hc;
        minY = hc >= h ? h - hc : -hc;
        minX = wc < w ? -wc : w - wc;
        break;
    }
    // Content smaller than the pad, on the axes the condition cares about, is pinned at 0, 0.
    if (fits) {
        pad->m_PosX = pad->m_PosY = 0.0f;
        return;
    }
    // Otherwise each position is kept within [min, 0]. With condition 1, a pad 200 wide and
    // content 500 wide give minX −300: a position of −350 becomes −300 and 20 becomes 0.
    pad->m_PosX = pad->m_PosX < minX ? minX : std::min(pad->m_PosX, 0.0f);
    pad->m_PosY = pad->m_PosY < minY ? minY : std::min(pad->m_PosY, 0.0f);
}

}  // namespace ks::ui
