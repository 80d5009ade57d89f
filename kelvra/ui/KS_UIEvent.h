// The event table of a UI context: the events of one ".kse" file by id, the queue of triggers
// that anything in the UI fills from any thread, the scene stack, and the hooks through which
// events reach the host window and the scene code. Once per frame the UI context drains the
// queue on the main thread and the table carries out each trigger.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_set>

#include "base/K_Lock.h"
#include "base/K_Object.h"
#include "ui/KSS_UI_Event.h"
#include "ui/KSS_UI_Event_Stack.h"

namespace ks::ui {

class KS_UIModelDraw;

// The host window's callback: window name, four values, the trigger's node, a pointer (always
// null here) and the trigger's root. The result is not used.
typedef bool (*KS_UIGuiCallback)(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, KS_UIModelDraw* node,
                                 void* data, KS_UIModelDraw* root);
// The scene hooks: a scene was loaded (the host takes its root over), the scene changed.
typedef void (*KS_UISceneLoadedHook)(KS_UIModelDraw* root);
typedef void (*KS_UISceneChangedHook)();

class KS_UIEvent : public ks::base::K_Object {
public:
    // Event types with an action of their own here (the others do nothing).
    enum Type : int32_t {
        SCENE = 1,
        SHOW = 2,
        HIDE = 3,
        DELETE_NODE = 4,
        SET_VALUE = 5,
        TO_FRONT = 6,
        STEP_BACK = 7,
        OPEN_CHILD_SCENE = 8,
        CLOSE_CHILD_SCENE = 9,
        SAVE_SCENE = 10,
        LOAD_CHILD_SCENE = 11,
        COLOR_ID = 12,
        SAVE_WT = 13,
        QUEUE = 14,
        OVERRIDE = 15,
        MOVE = 16,
        CHILD_EVENTS = 17,
        SELECT = 18,
        COPY_VALUE = 19,
        QUEUE_SELECTED = 20,
        STOP = 22,
        SCENE_BACK = 23,
        TEX_FRAME = 24,
        COPY_FILE = 25,
        DELETE_FILE = 26,
        FILE_EXISTS = 27,
        TIME_MARK = 28,
        FILL_LIST = 30,
        TOUCH_PAD_FIELD = 31,
        GUI = 32,
        MOVABLE_CHILDREN = 33,
        SCRIPT = 34,
        TIMELINE = 35,
    };
    // The scene that scene-back falls back to.
    static constexpr int32_t kDefaultScene = 100;
    // What one drain carries out at most (the rest waits, in order, for the next drains) and
    // what the queue holds at most (a push past it is dropped), so that a table whose events
    // multiply their triggers neither holds a frame for seconds nor grows without end. The
    // installer's drains carry a handful; a walk down a chain of 1,000 nodes carries 1,001.
    static constexpr int32_t kDrainBudget = 4096;
    static constexpr size_t kQueueBound = 65536;

    KS_UIEvent();
    // Release, then the table leaves the process's lists.
    ~KS_UIEvent() override;
    // The pool's reset: Release, and the table stops being the sub table.
    void Reset() override;

    // A table in K_MemoryManager memory, not pooled (the main table); null when memory runs out.
    static KS_UIEvent* Make();
    // Destroys a table made by Make and gives its memory back; while the table drains, once the
    // drain ends.
    void Destroy();

    // The queue lock lives as long as the table; kept for the script API.
    void Create_Mutex() {}
    // Empties the queue (under its lock) and the scene stack; the current scene id 0; no GUI
    // callback, name, hooks or pressed nodes. The events stay until the next Load.
    void Release();
    // The event file; a null name means "event.kse", no extension is added. Load: a file that
    // cannot be read or parsed leaves the table as it was (false). Save: false when nothing
    // was written.
    bool Load(const char* file);
    bool Save(const char* file);

    // The event of that id, or null.
    KSS_UI_Event* Find_Event(int32_t id);
    size_t Get_EventCount() const { return m_EventMap.size(); }

    // Appends the trigger to the queue; any thread. A full queue drops it: the first drop logs a
    // line, the next ones only once the queue has run empty since. A trigger from outside a
    // drain (input, a script) finding the queue full takes the place of the newest trigger
    // that a drain pushed, which is dropped instead: a table whose events multiply their
    // triggers never shuts the user's input out.
    void Push_Event(const KSS_UI_Event_Stack& trigger);
    void Push_Event(int32_t id, KS_UIModelDraw* root, KS_UIModelDraw* node, int64_t value);
    // A GUI trigger {0, root, node, value a (low) / b (high)} on `table`, or on the current
    // table when it is null. The text form carries an owned copy of the text and no root.
    static void Push_GUI_Event(KS_UIEvent* table, KS_UIModelDraw* root, KS_UIModelDraw* node, int32_t a,
                               int32_t b);
    static void Push_GUI_Event(KS_UIEvent* table, const std::string& text, KS_UIModelDraw* node, int32_t a,
                               int32_t b);
    // Pushes minus takes; read without the lock as a hint.
    int32_t Get_QueueCount() const { return m_QueueCount.load(std::memory_order_acquire); }
    // Under the lock: the queued triggers, front first.
    std::deque<KSS_UI_Event_Stack> Copy_Queue();

    // The drain (main thread): takes the triggers in order, those pushed meanwhile included,
    // and carries each out; with eventsDisabled each is dropped instead. A trigger whose event
    // stops the frame (type 22) leaves the rest for the next drain, and so does one whose own
    // chain of causes in this drain already carried out the same trigger (or its table event,
    // before a node it names was made): a cycle of events takes one turn per drain. Past
    // kDrainBudget triggers (drains nested in it count too) the rest waits, with a log line.
    void Process_Queue(bool eventsDisabled);
    // Carries out one trigger; true asks the drain to stop.
    bool Process(const KSS_UI_Event_Stack& trigger);
    // Type 1: switch scene. Type 16: move nodes.
    void Process_Scene(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Move(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);

    // Node events, raised by the scene build, selection, drags and event actions.
    // "Call Type" 1: the node's events run (script calls at once) or are queued; then a Lua unit
    // of "Lua Type" 2 is called.
    void Node_Event_Load(KS_UIModelDraw* node);
    // "Call Type" 5: the node's events are queued for its scene root; then the Lua unit.
    void Node_Event_Select(KS_UIModelDraw* node);
    // A Move unit's position is clamped into its box; steppers (3, 4) queue the step the
    // position falls in when it changed, "Call Type" 10 queues the position.
    void Node_Event_Move(KS_UIModelDraw* node);
    // A stepper ("Call Type" 3, 4) set to step k: its used id becomes "Call ID" + k and is queued
    // for the node, unless it already is or lies past "Call End ID"; a Move unit's knob goes to
    // the middle of the step.
    void Node_Event_Step(KS_UIModelDraw* node, int32_t k);

    // No trigger outlives its nodes: a node going back to the pool leaves every table's queue
    // (as root or node) and stops being a pressed node. Forget_Node_All does it on every table;
    // Forget_Nodes_All does it for a whole released tree in one pass over each queue.
    void Forget_Node(const KS_UIModelDraw* node);
    static void Forget_Node_All(const KS_UIModelDraw* node);
    static void Forget_Nodes_All(const std::unordered_set<const KS_UIModelDraw*>& nodes);
    // Queued triggers looked at by the passes above, over the process's life.
    static uint64_t Forget_Visits();

    // The host's wiring (the UI context copies its own in when it becomes current).
    void Set_GUI_Callback(KS_UIGuiCallback callback, const char* name);
    void Set_Scene_Hooks(KS_UISceneLoadedHook loaded, KS_UISceneChangedHook changed);

    std::map<int32_t, KSS_UI_Event> m_EventMap;
    std::deque<KSS_UI_Event_Stack> m_Queue;  // guarded by m_QueueLock
    std::deque<int32_t> m_SceneStack;         // the top is the front
    int32_t m_CurrentScene;
    uint64_t m_TimeMark;  // milliseconds
    std::atomic<int32_t> m_QueueCount;
    ks::base::K_Lock m_QueueLock;
    KS_UIGuiCallback m_GUICallback;
    std::string m_GUIName;
    KS_UISceneLoadedHook m_SceneLoaded;
    KS_UISceneChangedHook m_SceneChanged;
    // The node that owns the current drag, and the one that owned the drag before (the press
    // walks write them, the UI context reads them).
    KS_UIModelDraw* m_PressedNode;
    KS_UIModelDraw* m_LastPressedNode;

private:
    // Drops the queued triggers that name a node the test holds, and the pressed nodes it holds.
    template <class Named>
    void Forget_If(Named named);
    // Forget_If on every table.
    template <class Named>
    static void Forget_If_All(Named named);
    // The GUI trigger (id 0): the node's Lua hook of "Lua Type" 4 may consume it, else the
    // GUI callback gets it.
    void Process_GUI(const KSS_UI_Event_Stack& trigger);
    void Process_Show(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger, int32_t show);
    void Process_Delete(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Order(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Open_Child(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Close_Child(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Save_Scene(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Load_Child(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Range(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Queue_Ids(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Override(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Child_Events(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Select(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Queue_Selected(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Scene_Back();
    void Process_TouchPad_Field(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_GUI_Call(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Child_Move_Set(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Script(const KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    // Values, texture frames, files and lists.
    void Process_Set_Value(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Save_WT(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Copy_Value(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Tex_Frame(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Copy_File(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Delete_File(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_File_Exists(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);
    void Process_Time_Mark();
    void Process_Fill_List(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger);

    // Depth of drains running on this table, and a Destroy that waits for them.
    std::atomic<int32_t> m_Draining;
    std::atomic<bool> m_DestroyPending;
    // Triggers the outermost drain running has carried out (main thread).
    int32_t m_Carried;
    // A push was dropped and the queue has not run empty since (guarded by m_QueueLock).
    bool m_Dropping;
    // Under m_QueueLock: the queued triggers a drain pushed, and at most as many triggers at the
    // back as are not such (so that a run of pushes from outside a drain finds the one it
    // replaces without reading the queue again each time).
    size_t m_FromDrain;
    size_t m_OutsideTail;
    // Makes room for a push from outside a drain: the newest trigger a drain pushed leaves the
    // queue, its event id in `id`; false when there is none.
    bool Drop_Drain_Trigger(int32_t* id);
};

}  // namespace ks::ui
