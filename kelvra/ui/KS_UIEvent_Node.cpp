// Triggers that nodes raise from their UI Event units (scene build, selection, drags), with the
// Lua unit's gesture hook, and the GUI trigger (id 0) with its script hook.
#include <cmath>
#include <cstring>
#include <string>

#include "base/Logger.h"
#include "ui/EventTargets.h"
#include "ui/KI_UIScript.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"
#include "ui/UnitBox.h"

namespace ks::ui {

using ks::base::Logger;
using event_targets::UnitOf;

namespace {

// "Lua Type" of the hooks called here.
constexpr int32_t kGUIHook = 4;

// "Call Type" of the node events.
constexpr int32_t kCallOnLoad = 1;
// The two stepper types split a knob's box into steps along one axis, and each step has its own
// event id.
constexpr int32_t kCallHorizontalStepper = 3;
constexpr int32_t kCallVerticalStepper = 4;
constexpr int32_t kCallOnSelect = 5;
constexpr int32_t kCallPosition = 10;

// Gives the node's Lua unit only when its "Lua Type" is the one asked for; otherwise null.
KS_UI_Unit_Lua* LuaHook(KS_UIModelDraw* node, int32_t luaType)
{
    KS_UI_Unit_Lua* lua = UnitOf<KS_UI_Unit_Lua>(node);
    return lua && lua->m_LuaType == luaType ? lua : nullptr;
}

// Gives the node's Event unit only when its "Call Type" matches, so each node event answers only
// to the units set up for it.
KS_UI_Unit_Event* EventUnit(KS_UIModelDraw* node, int32_t callType)
{
    KS_UI_Unit_Event* event = UnitOf<KS_UI_Unit_Event>(node);
    return event && event->m_CallType == callType ? event : nullptr;
}

// The node's gesture hook: "Class Name"."Function1 Name"(first, node, a zeroed block).
void CallGestureHook(KS_UIModelDraw* node, KS_UIModelDraw* first)
{
    KS_UI_Unit_Lua::Call_Param(node, KS_UI_Unit_Lua::GESTURE, first);
}


// Copies the float's bits into an int through memcpy, so a position can travel in the trigger's
// int pair and come back unchanged.
int32_t BitsOf(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

}  // namespace

// Handles both ids of an on-load unit, start first, then end. Script events run at once and all
// other events are queued. The gesture hook runs even when neither id has an event.
void KS_UIEvent::Node_Event_Load(KS_UIModelDraw* node)
{
    const KS_UI_Unit_Event* unit = EventUnit(node, kCallOnLoad);
    if (!unit)
        return;
    for (int32_t id : {unit->m_CallID, unit->m_CallEndID}) {
        // An id of 0 means no event is set in that slot, so it is skipped without a lookup.
        const KSS_UI_Event* event = id != 0 ? Find_Event(id) : nullptr;
        if (!event)
            continue;
        if (event->m_Type == SCRIPT) {
            // A copy: the script may load this table again.
            const KSS_UI_Event script = *event;
            // The script gets this node as both the root and the node, with a value of 0.
            Process_Script(script, KSS_UI_Event_Stack(id, node, node, 0));
        } else {
            Push_Event(id, node, nullptr, KSS_UI_Event_Stack::kNoValue);
        }
    }
    CallGestureHook(node, node);
}

// Select events go to the scene root, not to the node, and the gesture hook gets that root as its
// first argument.
void KS_UIEvent::Node_Event_Select(KS_UIModelDraw* node)
{
    const KS_UI_Unit_Event* unit = EventUnit(node, kCallOnSelect);
    if (!unit)
        return;
    KS_UIModelDraw* root = node->Get_SceneRoot();
    for (int32_t id : {unit->m_CallID, unit->m_CallEndID})
        if (id != 0)
            Push_Event(id, root, nullptr, KSS_UI_Event_Stack::kNoValue);
    CallGestureHook(node, root);
}

// First keeps the knob inside its box, then raises the unit's events according to its call type.
void KS_UIEvent::Node_Event_Move(KS_UIModelDraw* node)
{
    KS_UI_Unit_Move* move = UnitOf<KS_UI_Unit_Move>(node);
    KS_UI_Unit_Event* unit = UnitOf<KS_UI_Unit_Event>(node);
    if (!move || !unit)
        return;

    // A box without width (horizontal knob), height (vertical) or both (free) clamps nothing.
    bool flat;
    // Conditions 1 and 3 move along x, and 2 and 4 along y. Any other condition moves freely, so
    // both extents must be zero before clamping is skipped.
    switch (move->m_Condition) {
    case 1:
    case 3:
        flat = move->m_Right == move->m_Left;
        break;
    case 2:
    case 4:
        flat = move->m_Bottom == move->m_Top;
        break;
    default:
        flat = move->m_Right == move->m_Left && move->m_Bottom == move->m_Top;
        break;
    }
    if (!flat) {
        // When clamping applies, both coordinates are clamped, whatever the knob's axis.
        move->m_PosX = ClampInto(move->m_PosX, move->m_Left, move->m_Right);
        move->m_PosY = ClampInto(move->m_PosY, move->m_Top, move->m_Bottom);
    }

    if (unit->m_CallID == 0)
        return;
    KS_UIModelDraw* root = node->Get_SceneRoot();
    switch (unit->m_CallType) {
    case kCallHorizontalStepper:
    case kCallVerticalStepper: {
        // Ids compare as unsigned numbers.
        const uint32_t first = static_cast<uint32_t>(unit->m_CallID);
        const uint32_t last = static_cast<uint32_t>(unit->m_CallEndID);
        // A range whose end is not above its start is a single event. It is pushed again on every
        // move, with no check against the step already used.
        if (first >= last) {
            unit->m_UsedID = unit->m_CallID;
            Push_Event(unit->m_CallID, root, nullptr, KSS_UI_Event_Stack::kNoValue);
            break;
        }
        const bool horizontal = unit->m_CallType == kCallHorizontalStepper;
        // Worked example: ids 100 to 104 give 5 steps. A box 200 wide gives 40 per step, and a
        // knob 130 in gives k = 3, so event 103 is raised.
        const int64_t steps = static_cast<int64_t>(last) - first + 1;
        const int64_t width =
            WholePart(horizontal ? move->m_Right - move->m_Left : move->m_Bottom - move->m_Top) / steps;
        const int64_t offset = WholePart(horizontal ? move->m_PosX - move->m_Left : move->m_PosY - move->m_Top);
        // A box narrower than its steps has no step width: the first step.
        int64_t k = width == 0 ? 0 : offset / width;
        // The knob can still fall outside the box, so k is held to 0 through steps - 1.
        if (k < 0)
            k = 0;
        if (k >= steps)
            k = steps - 1;
        const int32_t value = static_cast<int32_t>(first + static_cast<uint32_t>(k));
        // Only a change of step raises an event. An m_UsedID of 0 counts as no step yet, so the
        // first step always fires.
        if (unit->m_UsedID != 0 && unit->m_UsedID == value)
            break;
        unit->m_UsedID = value;
        Push_Event(value, root, nullptr, KSS_UI_Event_Stack::kNoValue);
        break;
    }
    case kCallPosition:
        // The position event fires on every move. It carries x and y as their raw float bits in
        // the two halves of the value.
        unit->m_UsedID = unit->m_CallID;
        Push_Event(unit->m_CallID, root, nullptr,
                   KSS_UI_Event_Stack::Pair(BitsOf(move->m_PosX), BitsOf(move->m_PosY)));
        break;
    default:
        break;
    }
}

// Picks step k of a stepper directly. The event is pushed to the node itself, not to the scene
// root, and then the knob is centred on that step.
void KS_UIEvent::Node_Event_Step(KS_UIModelDraw* node, int32_t k)
{
    KS_UI_Unit_Event* unit = UnitOf<KS_UI_Unit_Event>(node);
    if (k < 0 || !unit || (unit->m_CallType != kCallHorizontalStepper && unit->m_CallType != kCallVerticalStepper) ||
        unit->m_CallID == 0 || unit->m_CallEndID == 0)
        return;
    // Ids compare as unsigned numbers.
    const uint64_t first = static_cast<uint32_t>(unit->m_CallID);
    const uint64_t last = static_cast<uint32_t>(unit->m_CallEndID);
    const uint64_t step = first + static_cast<uint64_t>(k);
    const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(step));
    // A step past the end, or the step already in use, changes nothing, and the knob is not moved.
    if (step > last || unit->m_UsedID == value)
        return;
    unit->m_UsedID = value;
    Push_Event(value, node, nullptr, KSS_UI_Event_Stack::kNoValue);

    // The knob to the middle of the step.
    KS_UI_Unit_Move* move = UnitOf<KS_UI_Unit_Move>(node);
    // Only conditions 1 to 4 have an axis, so a free knob keeps its place.
    if (!move || move->m_Condition < 1 || move->m_Condition > 4)
        return;
    const bool horizontal = move->m_Condition == 1 || move->m_Condition == 3;
    const int64_t lo = WholePart(horizontal ? move->m_Left : move->m_Top);
    const int64_t hi = WholePart(horizontal ? move->m_Right : move->m_Bottom);
    // Worked example: a box from 0 to 200 with 5 steps gives a width of 40, and k = 2 puts the
    // knob at 0 + 80 + 20 = 100.
    const int64_t width = (hi - lo) / static_cast<int64_t>(last - first + 1);
    const float position = static_cast<float>(lo + k * width + width / 2);
    if (horizontal)
        move->m_PosX = position;
    else
        move->m_PosY = position;
}

// The Lua hook of type 4 gets the first say. The window callback runs when the node has no hook,
// when there is no script, or when the script sets slot 2 of the unit's params to 1.
void KS_UIEvent::Process_GUI(const KSS_UI_Event_Stack& trigger)
{
    if (!m_GUICallback)
        return;
    Logger::Report(nullptr, "ks::ui::KS_UIEvent::Process", "KS_UIEvent : GUI");
    KS_UIModelDraw* node = trigger.m_Node;
    KS_UI_Unit_Lua* lua = LuaHook(node, kGUIHook);
    KI_UIScript* script = Get_Current_Script();
    if (lua && script) {
        // Class, function and text are copied, so the script cannot change the strings while it
        // reads them.
        const std::string table = lua->m_ClassName;
        const std::string function = lua->m_Function1Name;
        // The trigger's own text comes first, and the GUI name is used only when that text is
        // empty.
        const std::string text = trigger.m_Text.empty() ? m_GUIName : trigger.m_Text;
        // The model and its units stay whole while the script runs, even if it gives the node
        // back; a unit it deletes is not read.
        KS_UIModel* model = node->m_Model;
        KS_UIModelManager* models = Get_UIModelManager();
        // A reference is taken only when the pool's live model under that id is this very model.
        // Held records whether the matching release is owed.
        const bool held = models && models->Find(model->m_ID) == model && models->AddReference(model->m_ID);
        int32_t pass = 0;
        {
            KI_UIScript::Scope hold(script);
            // The low and high halves of the trigger's value go into param slots 0 and 1 before
            // the call.
            lua->m_Param.Set_Int(0, trigger.Low());
            lua->m_Param.Set_Int(1, trigger.High());
            script->Call_Gui(table.c_str(), function.c_str(), node, &lua->m_Param, text.c_str());
            // The Lua unit is looked up again after the call, and slot 2 is read and then cleared.
            // A later call therefore passes the trigger on only if the script sets slot 2 again.
            if (KS_UI_Unit_Lua* after = model->Get<KS_UI_Unit_Lua>()) {
                pass = after->m_Param.Get_Int(2);
                after->m_Param.Set_Int(2, 0);
            }
        }
        if (held)
            models->Release(model);
        // The script passes the trigger on to the window by setting slot 2 to 1.
        if (pass != 1)
            return;
    }
    // The callback and the name are copied to locals before the call.
    if (KS_UIGuiCallback callback = m_GUICallback) {
        const std::string name = m_GUIName;
        callback(name.c_str(), 0, 0, trigger.Low(), trigger.High(), node, nullptr, trigger.m_Root);
    }
}

}  // namespace ks::ui
