// Carrying out one trigger: the dispatch by event type and the actions on scenes, nodes, the
// queue and scripts, with the target, override and walk rules they share.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Logger.h"
#include "ui/EventTargets.h"
#include "ui/KI_UIScript.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/SceneBudget.h"
#include "ui/UICurrent.h"

namespace ks::ui {

using ks::base::Logger;
using namespace event_targets;

namespace {

const char kProcess[] = "ks::ui::KS_UIEvent::Process";

// Undoes the bit packing of move positions. Here it is used only to log the trigger's value as two
// floats.
float FloatOfBits(int32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The trigger again under another event id: same root, node, value and text.
KSS_UI_Event_Stack Requeued(const KSS_UI_Event_Stack& trigger, int32_t id)
{
    KSS_UI_Event_Stack copy = trigger;
    copy.m_EventID = id;
    return copy;
}

// With no draw pool there is nothing to release the node into, and the node is left as it is.
void ReleaseNode(KS_UIModelDraw* node)
{
    if (KS_UIModelDrawManager* pool = Get_UIModelDrawManager())
        pool->Release(node);
}

}  // namespace

// Collects the nodes under root whose event id lies in [first, last], compared as unsigned, with
// one node for each id, in ascending id order.
std::vector<KS_UIModelDraw*> event_targets::NodesInRange(KS_UIModelDraw* root, int32_t first, int32_t last)
{
    // In FindByEvent's order: of nodes sharing an id the first found stands.
    std::vector<std::pair<uint32_t, KS_UIModelDraw*>> found;
    if (root)
        root->Search_By_Event(false, [&](KS_UIModelDraw* node) {
            const uint32_t id = node->Get_EventID();
            // Under the unsigned compare a negative bound becomes a large number, so a negative
            // last takes in every id from first upward.
            if (id >= static_cast<uint32_t>(first) && id <= static_cast<uint32_t>(last))
                found.emplace_back(id, node);
            return false;
        });
    // The stable sort keeps search order among equal ids, so the loop below keeps the first node
    // found for each id. Worked example: found a(5), b(3), c(5) gives b, a.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<KS_UIModelDraw*> nodes;
    for (size_t i = 0; i < found.size(); ++i)
        if (i == 0 || found[i].first != found[i - 1].first)
            nodes.push_back(found[i].second);
    return nodes;
}

// Runs one trigger and returns true only for a STOP event. Every other case, including failures,
// returns false.
bool KS_UIEvent::Process(const KSS_UI_Event_Stack& trigger)
{
    // Event id 0 is reserved for the GUI trigger and never looked up in the table.
    if (trigger.m_EventID == 0) {
        Process_GUI(trigger);
        return false;
    }
    Logger::Report(nullptr, kProcess, "KS_UIEvent Process: %d", trigger.m_EventID);
    KSS_UI_Event* event = Find_Event(trigger.m_EventID);
    if (!event) {
        Logger::Report(nullptr, kProcess, "### KS_UIEvent Process: tEvent NULL %d", trigger.m_EventID);
        return false;
    }
    switch (event->m_Type) {
    case SCENE:
        Process_Scene(*event, trigger);
        break;
    case SHOW:
        // Show and hide share one action and pass SetShow 1 or 2.
        Process_Show(*event, trigger, 1);
        break;
    case HIDE:
        Process_Show(*event, trigger, 2);
        break;
    case DELETE_NODE:
        Process_Delete(*event, trigger);
        break;
    case TO_FRONT:
    case STEP_BACK:
        Process_Order(*event, trigger);
        break;
    case OPEN_CHILD_SCENE:
        Process_Open_Child(*event, trigger);
        break;
    case CLOSE_CHILD_SCENE:
        Process_Close_Child(*event, trigger);
        break;
    case SAVE_SCENE:
        Process_Save_Scene(*event, trigger);
        break;
    case LOAD_CHILD_SCENE:
        Process_Load_Child(*event, trigger);
        break;
    case COLOR_ID:
    case TIMELINE:
        Process_Range(*event, trigger);
        break;
    case QUEUE:
        Process_Queue_Ids(*event, trigger);
        break;
    case OVERRIDE:
        Process_Override(*event, trigger);
        break;
    case MOVE:
        Process_Move(*event, trigger);
        break;
    case CHILD_EVENTS:
        Process_Child_Events(*event, trigger);
        break;
    case SELECT:
        Process_Select(*event, trigger);
        break;
    case QUEUE_SELECTED:
        Process_Queue_Selected(*event, trigger);
        break;
    case STOP:
        return true;
    case SCENE_BACK:
        Process_Scene_Back();
        break;
    case TOUCH_PAD_FIELD:
        Process_TouchPad_Field(*event, trigger);
        break;
    case GUI:
        Process_GUI_Call(*event, trigger);
        break;
    case MOVABLE_CHILDREN:
        Process_Child_Move_Set(*event, trigger);
        break;
    case SCRIPT:
        Process_Script(*event, trigger);
        break;
    case SET_VALUE:
        Process_Set_Value(*event, trigger);
        break;
    case SAVE_WT:
        Process_Save_WT(*event, trigger);
        break;
    case COPY_VALUE:
        Process_Copy_Value(*event, trigger);
        break;
    case TEX_FRAME:
        Process_Tex_Frame(*event, trigger);
        break;
    case COPY_FILE:
        Process_Copy_File(*event, trigger);
        break;
    case DELETE_FILE:
        Process_Delete_File(*event, trigger);
        break;
    case FILE_EXISTS:
        Process_File_Exists(*event, trigger);
        break;
    case TIME_MARK:
        Process_Time_Mark();
        break;
    case FILL_LIST:
        Process_Fill_List(*event, trigger);
        break;
    default:
        // 21 and 29 have no action.
        break;
    }
    return false;
}

// Needs the scene-loaded callback. The trigger's id is made current and put at the front of the
// scene stack before loading, so it is on the stack even when the load fails.
void KS_UIEvent::Process_Scene(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    static const char kScene[] = "ks::ui::KS_UIEvent::Process_Scene";
    Logger::Report(nullptr, kScene, "Process_Scene");
    if (!m_SceneLoaded) {
        Logger::Report(nullptr, kScene, "##############   Process_Scene   error");
        return;
    }
    // Copies: the scene build may run scripts that load this table again.
    const std::string file = event.m_Text;
    const int32_t ids[] = {event.m_Start, event.m_End};
    m_CurrentScene = trigger.m_EventID;
    m_SceneStack.push_front(trigger.m_EventID);
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    KS_UIModelDraw* scene = pool ? pool->New() : nullptr;
    if (scene && scene->Load_File(file.c_str())) {
        m_SceneLoaded(scene);
        // Only a non-negative trigger value is handed on. Its two halves go into the nodes whose
        // event ids are m_Start and m_End, and an id of 0 or less is skipped.
        if (trigger.m_Value.m_Int64 >= 0) {
            for (int32_t id : ids) {
                KS_UIModelDraw* node = id > 0 ? scene->FindByEvent(static_cast<uint32_t>(id), false) : nullptr;
                if (node) {
                    node->m_Value1 = trigger.Low();
                    node->m_Value2 = trigger.High();
                }
            }
        }
    } else if (scene) {
        // A scene that fails to load goes back to the pool. The scene-changed callback below runs
        // all the same.
        pool->Release(scene);
    }
    if (m_SceneChanged)
        m_SceneChanged();
}

void KS_UIEvent::Process_Show(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger, int32_t show)
{
    KS_UIModelDraw* node = TargetNode(event, trigger);
    if (node && node->m_Model)
        node->m_Model->SetShow(show);
}

void KS_UIEvent::Process_Delete(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* root = trigger.m_Root;
    if (!root)
        return;
    // Delete looks only under the trigger's root, for the event's single target id.
    KS_UIModelDraw* node = FindUnder(root, SingleTarget(event));
    // A root without parent is its owner's (the UI context's) to delete.
    if (!node || (node == root && !root->m_Parent))
        return;
    node->Remove_Parent();
    ReleaseNode(node);
}

// TO_FRONT moves the node to the end of its parent's children with Last_Child, and STEP_BACK calls
// Up_Child. A target id of 0 means the trigger's own node.
void KS_UIEvent::Process_Order(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    const bool toFront = event.m_Type == TO_FRONT;
    if (!toFront && !trigger.m_Root)
        return;
    const int32_t id = SingleTarget(event);
    KS_UIModelDraw* node = id == 0 ? trigger.m_Node : FindUnder(trigger.m_Root, id);
    KS_UIModelDraw* parent = node ? node->m_Parent : nullptr;
    // A node without a parent has no sibling order to change, so nothing happens.
    if (!parent)
        return;
    if (toFront)
        parent->Last_Child(node);
    else
        parent->Up_Child(node);
}

void KS_UIEvent::Process_Open_Child(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* target = TargetNode(event, trigger);
    if (!target)
        return;
    const std::string file = event.m_Text;
    const int32_t end = event.m_End;
    // The sub-scene insert is tried first, and Add_Scene only when it gives nothing.
    KS_UIModelDraw* child = target->Insert_SubScene(file.c_str());
    if (!child)
        child = target->Add_Scene(file.c_str());
    if (!child)
        return;
    // The file to show comes with the trigger's value.
    if (trigger.m_Value.m_Int64 == KSS_UI_Event_Stack::kNoValue || trigger.m_Text.empty())
        return;
    // The frame goes to the node with id m_End inside the new child, or to the child itself when
    // m_End is 0 or less. If that id is not found, no frame is added.
    KS_UIModelDraw* shown = end > 0 ? child->FindByEvent(static_cast<uint32_t>(end), false) : child;
    if (shown)
        shown->Add_Frame(trigger.m_Text.c_str());
}

void KS_UIEvent::Process_Close_Child(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* target = TargetNode(event, trigger);
    // When Remove_SubScene succeeds, nothing more is done.
    if (!target || target->Remove_SubScene(event.m_Param))
        return;
    // Refused: the last child goes instead.
    std::vector<KS_UIModelDraw*>& children = target->m_Children;
    // The child count is first set to match the vector, so it agrees with the list the last child
    // is taken from.
    target->m_ChildCount = static_cast<uint32_t>(children.size());
    if (children.empty() || !children.back())
        return;
    KS_UIModelDraw* last = children.back();
    target->Remove_Child(last);
    // A sub-scene the KSS unit loaded: the unit no longer holds it.
    if (KS_UI_Unit_KSS* kss = target->m_Model ? target->m_Model->Get<KS_UI_Unit_KSS>() : nullptr)
        kss->Forget(last);
    ReleaseNode(last);
}

void KS_UIEvent::Process_Save_Scene(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* target = TargetNode(event, trigger);
    if (!target)
        return;
    // A loaded child scene is written all the same when it is the one asked for.
    const bool noSave = target->m_NoSave;
    // The no-save flag is cleared only for this write and then restored, so later saves of the
    // parent still leave this scene out.
    target->m_NoSave = false;
    target->Save_File(event.m_Text.c_str());
    target->m_NoSave = noSave;
}

void KS_UIEvent::Process_Load_Child(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* target = TargetNode(event, trigger);
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    if (!target || !pool)
        return;
    const std::string file = event.m_Text;
    KS_UIModelDraw* scene = pool->New();
    if (!scene)
        return;
    {
        // Built into the target's tree, from what that tree has left.
        const SceneBudget budget(target);
        if (!scene->Load_File(file.c_str())) {
            pool->Release(scene);
            return;
        }
    }
    // Part of the target's scene now, and left out when that scene is written.
    scene->m_IsSceneRoot = false;
    scene->m_NoSave = true;
    // If the target refuses the child, the loaded scene goes back to the pool and no scene change
    // is reported.
    if (!target->Add_Child(scene)) {
        pool->Release(scene);
        return;
    }
    if (m_SceneChanged)
        m_SceneChanged();
}

void KS_UIEvent::Process_Range(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* root = trigger.m_Root;
    if (!root)
        return;
    const bool colour = event.m_Type == COLOR_ID;
    const int32_t param = event.m_Param;
    // Every node in the event's id range gets the same param, as a colour id or as a timeline
    // control.
    WalkNodes(root, RangeTarget(event), false, [&](KS_UIModelDraw* node) {
        if (colour)
            node->Set_ColorID(param);
        else
            node->Control_Timeline(param);
    });
}

void KS_UIEvent::Process_Queue_Ids(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    if (!trigger.m_Root)
        return;
    // Re-queues up to four ids in the order start, end, param, param2. Each copy keeps the
    // trigger's root, node, value and text, and ids of 0 are skipped.
    for (int32_t id : {event.m_Start, event.m_End, event.m_Param, event.m_Param2})
        if (id != 0)
            Push_Event(Requeued(trigger, id));
}

void KS_UIEvent::Process_Override(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    if (!trigger.m_Root)
        return;
    // The override range given out is m_Param to m_Param2, and the events that receive it are
    // chosen by m_Start and m_End.
    const int32_t start = event.m_Param;
    const int32_t end = event.m_Param2;
    auto give = [&](KSS_UI_Event& target) {
        target.m_OverrideStart = start;
        target.m_OverrideEnd = end;
    };
    Walk(
        {event.m_Start, event.m_End}, true,
        [&](int32_t first, int32_t last) {
            // The event map is ordered by id, so lower_bound starts at the first id at or above
            // first, and the loop stops after last.
            for (auto at = m_EventMap.lower_bound(first); at != m_EventMap.end() && at->first <= last; ++at)
                give(at->second);
        },
        [&](int32_t id) {
            // A single id with no event in the table is passed over.
            if (KSS_UI_Event* target = Find_Event(id))
                give(*target);
        });
}

void KS_UIEvent::Process_Move(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    static const char kMove[] = "ks::ui::KS_UIEvent::Process_Move";
    Logger::Report(nullptr, kMove, "Process Move KSS_UI_Event : %d, %d, %d, %d, %d, %0.2f, %0.2f", event.m_Type,
                   event.m_Start, event.m_End, event.m_Param, event.m_Param2,
                   static_cast<double>(event.m_OverrideStart), static_cast<double>(event.m_OverrideEnd));
    Logger::Report(nullptr, kMove, "Process Move KSS_UI_Event_Stack : %d, %0.2f, %0.2f", trigger.m_EventID,
                   static_cast<double>(FloatOfBits(trigger.Low())), static_cast<double>(FloatOfBits(trigger.High())));
    // The two target ids come from the event's range, which may be overridden. The position comes
    // from m_Param and m_Param2 as whole numbers.
    const IdRange range = RangeTarget(event);
    if (!trigger.m_Root)
        return;
    const float x = static_cast<float>(event.m_Param);
    const float y = static_cast<float>(event.m_Param2);
    for (int32_t id : {range.m_Start, range.m_End}) {
        KS_UIModelDraw* node = id > 0 ? FindUnder(trigger.m_Root, id) : nullptr;
        if (!node || !node->m_Model)
            continue;
        KS_UIModel* model = node->m_Model;
        KS_UI_Unit_Move* move = model->Get<KS_UI_Unit_Move>();
        KS_UI_Unit_TouchPad* pad = model->Get<KS_UI_Unit_TouchPad>();
        // The Move unit and the TouchPad unit both take the position. The model is placed directly
        // only when it has neither, with z set to 0.
        if (move) {
            move->m_PosX = x;
            move->m_PosY = y;
        }
        if (pad) {
            pad->m_PosX = x;
            pad->m_PosY = y;
        }
        if (!move && !pad)
            model->Set_Position(x, y, 0.0f);
    }
}

void KS_UIEvent::Process_Child_Events(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    if (!trigger.m_Root || event.m_Start <= 0)
        return;
    int32_t id = event.m_Start;
    // An override replaces the target id for this one run and is cleared at once, so the next run
    // uses m_Start again.
    if (event.HasOverride()) {
        id = event.m_OverrideStart;
        event.ClearOverride();
    }
    KS_UIModelDraw* target = FindUnder(trigger.m_Root, id);
    if (!target)
        return;
    const int32_t ids[] = {event.m_End, event.m_Param, event.m_Param2};
    int64_t position = 0;
    // The loop runs over a copy of the children, so changes the pushed events make to the list do
    // not disturb it. Worked example: children [a, null, b] give a position 0 and b position 2.
    for (KS_UIModelDraw* child : std::vector<KS_UIModelDraw*>(target->m_Children)) {
        if (child) {
            // The child's position is split into its two 32-bit halves and stored in m_Value1 and
            // m_Value2.
            KSU_64BYTE number;
            number.m_Int64 = position;
            child->m_Value1 = number.m_Int[0];
            child->m_Value2 = number.m_Int[1];
            for (int32_t childEvent : ids)
                if (childEvent > 0)
                    Push_Event(childEvent, child, nullptr, position);
        }
        ++position;  // empty entries count too
    }
}

void KS_UIEvent::Process_Select(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    if (!trigger.m_Root)
        return;
    // Copies: select hooks run scripts, which may load this table again.
    const int32_t ids[] = {event.m_Start, event.m_End, event.m_Param, event.m_Param2};
    // Each node found runs the same select path as a direct selection, with events sent to its
    // scene root and its gesture hook called.
    for (int32_t id : ids)
        if (id > 0)
            if (KS_UIModelDraw* node = FindUnder(trigger.m_Root, id))
                Node_Event_Select(node);
}

void KS_UIEvent::Process_Queue_Selected(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    const int32_t selector = event.m_Start;
    // Only selectors 10, 11, 20 and 21 pass, and the re-queued id must be positive.
    const bool known = selector == 10 || selector == 11 || selector == 20 || selector == 21;
    if (known && event.m_Param > 0)
        Push_Event(Requeued(trigger, event.m_Param));
}

void KS_UIEvent::Process_Scene_Back()
{
    int32_t next = kDefaultScene;
    // Going back needs the current scene at the front of the stack. Any other state clears the
    // stack and goes to the default scene.
    if (!m_SceneStack.empty() && m_SceneStack.front() != 0 && m_SceneStack.front() == m_CurrentScene) {
        // Both the current scene and the one before it are popped. When that earlier event is a
        // scene, Process_Scene puts it back at the front. Worked example: [7, 4, 1] with current 7
        // leaves [1], and queues 4.
        m_SceneStack.pop_front();
        if (!m_SceneStack.empty()) {
            if (m_SceneStack.front() != 0)
                next = m_SceneStack.front();
            m_SceneStack.pop_front();
        }
    } else {
        m_SceneStack.clear();
    }
    // The next scene is queued on the current table when there is one, else on this one.
    KS_UIEvent* current = Get_UIEvent();
    (current ? current : this)->Push_Event(next, nullptr, nullptr, KSS_UI_Event_Stack::kNoValue);
}

void KS_UIEvent::Process_TouchPad_Field(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    // The node is looked for under the trigger's root first, then under the trigger's node.
    KS_UIModelDraw* node = FindUnder(trigger.m_Root, event.m_Start);
    if (!node)
        node = FindUnder(trigger.m_Node, event.m_Start);
    KS_UI_Unit_TouchPad* pad = node && node->m_Model ? node->m_Model->Get<KS_UI_Unit_TouchPad>() : nullptr;
    if (!pad)
        return;
    // A trigger whose high half is non-negative gives its low half as the value. Otherwise the
    // event's m_Param is used.
    const int32_t value = trigger.High() >= 0 ? trigger.Low() : event.m_Param;
    const float v = static_cast<float>(value);
    // m_End chooses the field. Left, top and their limits take the value negated. Worked example:
    // m_End 2 with value 50 sets m_Left to -50.
    switch (event.m_End) {
    case 1:
        pad->m_Condition = value;
        break;
    case 2:
        pad->m_Left = -v;
        break;
    case 3:
        pad->m_Right = v;
        break;
    case 4:
        pad->m_Top = -v;
        break;
    case 5:
        pad->m_Bottom = v;
        break;
    case 6:
        pad->m_LimitLeft = -v;
        break;
    case 7:
        pad->m_LimitRight = v;
        break;
    case 8:
        pad->m_LimitTop = -v;
        break;
    case 9:
        pad->m_LimitBottom = v;
        break;
    default:
        break;
    }
}

void KS_UIEvent::Process_GUI_Call(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    if (!m_GUICallback)
        return;
    const std::string name = m_GUIName;
    // The event's four numbers are passed through as they stand, with the trigger's node and root.
    m_GUICallback(name.c_str(), event.m_Start, event.m_End, event.m_Param, event.m_Param2, trigger.m_Node, nullptr,
                  trigger.m_Root);
}

void KS_UIEvent::Process_Child_Move_Set(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* node = FindUnder(trigger.m_Root, event.m_Start);
    if (!node)
        node = FindUnder(trigger.m_Node, event.m_Start);
    if (!node) {
        Logger::Report(nullptr, "ks::ui::KS_UIEvent::Process_Child_Move_Set", "### Process_Child_Move_Set  error : %d",
                       event.m_Start);
        return;
    }
    // The node's child move use is set from m_Param. A Move unit on the node found by m_End under
    // it is then switched by m_Param2 being non-zero.
    node->Child_Move_Use(event.m_Param);
    KS_UIModelDraw* other = event.m_End > 0 ? FindUnder(node, event.m_End) : nullptr;
    KS_UI_Unit_Move* move = other && other->m_Model ? other->m_Model->Get<KS_UI_Unit_Move>() : nullptr;
    if (move)
        move->m_Used = event.m_Param2 != 0;
}

void KS_UIEvent::Process_Script(const KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KI_UIScript* script = Get_Current_Script();
    if (!script)
        return;
    // Text must read "table:function" and is split at the first colon, so "Menu:Open" calls Open
    // in Menu. Text without a colon does nothing.
    const size_t colon = event.m_Text.find(':');
    if (colon == std::string::npos)
        return;
    const std::string table = event.m_Text.substr(0, colon);
    const std::string function = event.m_Text.substr(colon + 1);
    // The root goes first when there is one, else the node. The event's start and end come after.
    script->Call_Event(table.c_str(), function.c_str(), trigger.m_Root ? trigger.m_Root : trigger.m_Node,
                       trigger.m_Node, event.m_Start, event.m_End);
}

}  // namespace ks::ui
