// Event tables: life, the event file, the trigger queue and its drain, and the nodes triggers
// may no longer name.
#include "ui/KS_UIEvent.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "base/K_ObjPool.h"
#include "base/Logger.h"
#include "base/ProcessBudget.h"
#include "file/KS_Json.h"
#include "ui/KS_UIEventManager.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/UICurrent.h"

namespace ks::ui {

using ks::base::K_Lock;
using ks::base::K_ObjPool;
using ks::base::Logger;
using ks::base::ProcessBudget;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

const char kDefaultFile[] = "event.kse";

// Every table alive, so that a node going back to the pool can leave all their queues.
struct TableList {
    K_Lock m_Lock;
    std::set<KS_UIEvent*> m_Tables;
};

TableList& Tables()
{
    // Never destroyed: tables may outlive the static destructors (the main table does).
    static TableList* tables = new TableList();
    return *tables;
}

// The triggers being carried out on this thread, innermost first: a push that their actions
// make names them as its causes.
struct Carrying {
    const KS_UIEvent* m_Table;
    std::shared_ptr<const KSS_UI_Event_Cause> m_Cause;
    Carrying* m_Outer;
};

thread_local Carrying* t_Carrying = nullptr;

std::atomic<uint64_t> g_ForgetVisits{0};

// The text a trigger carries is weighed in the process's budget while the trigger waits in a
// queue. A push refused for it logs one line for a run of refusals.
int64_t TextWeight(const KSS_UI_Event_Stack& trigger) { return static_cast<int64_t>(trigger.m_Text.size()); }

std::atomic<bool> g_TextRefusing{false};

bool TakeText(const KSS_UI_Event_Stack& trigger)
{
    const int64_t weight = TextWeight(trigger);
    if (weight == 0)
        return true;
    if (ProcessBudget::Take(weight)) {
        g_TextRefusing = false;
        return true;
    }
    if (!g_TextRefusing.exchange(true))
        ProcessBudget::Report("ks::ui::KS_UIEvent::Push_Event", "event text refused");
    return false;
}

int64_t TextsOf(const std::deque<KSS_UI_Event_Stack>& queue)
{
    int64_t weight = 0;
    for (const KSS_UI_Event_Stack& trigger : queue)
        weight += TextWeight(trigger);
    return weight;
}

std::shared_ptr<const KSS_UI_Event_Cause> CarriedOn(const KS_UIEvent* table)
{
    for (const Carrying* carrying = t_Carrying; carrying; carrying = carrying->m_Outer)
        if (carrying->m_Table == table)
            return carrying->m_Cause;
    return nullptr;
}

uint64_t NodesMade()
{
    KS_UIModelDrawManager* nodes = Get_UIModelDrawManager();
    return nodes ? nodes->m_Made.load() : 0;
}

uint64_t MadeOf(const KS_UIModelDraw* node) { return node ? node->m_Made : 0; }

// Whether a cause of the trigger carried it out already, or carried out its table event before
// a node the trigger names was made: such nodes tell no turns apart, as a scene whose load
// queues the event that loaded it makes a new one each turn.
bool ClosesCycle(const KSS_UI_Event_Stack& trigger)
{
    const KSS_UI_Event_Key key = KSS_UI_Event_Key::Of(trigger);
    const uint64_t made = trigger.m_EventID != 0 ? std::max(MadeOf(trigger.m_Root), MadeOf(trigger.m_Node)) : 0;
    for (const KSS_UI_Event_Cause* cause = trigger.m_Causes.get(); cause; cause = cause->m_Parent.get())
        if (cause->m_Key == key || (cause->m_Key.m_EventID == key.m_EventID && made > cause->m_Made))
            return true;
    return false;
}

}  // namespace

KS_UIEvent::KS_UIEvent()
    : m_CurrentScene(0),
      m_TimeMark(0),
      m_QueueCount(0),
      m_GUICallback(nullptr),
      m_SceneLoaded(nullptr),
      m_SceneChanged(nullptr),
      m_PressedNode(nullptr),
      m_LastPressedNode(nullptr),
      m_Draining(0),
      m_DestroyPending(false),
      m_Carried(0),
      m_Dropping(false),
      m_FromDrain(0),
      m_OutsideTail(0)
{
    TableList& tables = Tables();
    K_Lock::Scope hold(tables.m_Lock);
    tables.m_Tables.insert(this);
}

KS_UIEvent::~KS_UIEvent()
{
    Release();
    {
        TableList& tables = Tables();
        K_Lock::Scope hold(tables.m_Lock);
        tables.m_Tables.erase(this);
    }
    Forget_UIEvent(this);
}

void KS_UIEvent::Reset()
{
    Release();
    Forget_UIEvent(this);
}

KS_UIEvent* KS_UIEvent::Make() { return K_ObjPool::Construct<KS_UIEvent>(); }

void KS_UIEvent::Destroy()
{
    // The drain that runs on this table ends it (Process_Queue).
    if (m_Draining.load() > 0) {
        m_DestroyPending = true;
        return;
    }
    K_ObjPool::Destroy(this);
}

void KS_UIEvent::Release()
{
    {
        K_Lock::Scope hold(m_QueueLock);
        ProcessBudget::Give(TextsOf(m_Queue));
        m_Queue.clear();
        m_QueueCount = 0;
        m_FromDrain = 0;
        m_OutsideTail = 0;
    }
    m_SceneStack.clear();
    m_CurrentScene = 0;
    m_GUICallback = nullptr;
    m_GUIName.clear();
    m_SceneLoaded = nullptr;
    m_SceneChanged = nullptr;
    m_PressedNode = nullptr;
    m_LastPressedNode = nullptr;
}

bool KS_UIEvent::Load(const char* file)
{
    const char* path = file ? file : kDefaultFile;
    Logger::Report(nullptr, "ks::file::KS_Json::LoadFileNew", "KS_Json::LoadFileNew :  %s", path);
    KS_Json json;
    if (!json.LoadFileName(path))
        return false;
    m_EventMap.clear();
    KSS_Branch* events = json.FindBranch("UI Event", json.GetRoot());
    if (!events)
        return true;
    for (const ks::file::KSS_Member& member : events->m_list) {
        KSS_Branch* record = member.Child();
        if (!record || record->m_IsList)
            continue;
        KSS_UI_Event event;
        event.m_ID = json.Get_int("ID", record);
        event.m_Type = json.Get_int("Type", record);
        event.m_Start = json.Get_int("Start", record);
        event.m_End = json.Get_int("End", record);
        event.m_Param = json.Get_int("Param", record);
        event.m_Param2 = json.Get_int("Param2", record);
        event.m_Text = json.Get_char("Text", record);
        // A repeated id keeps the record read first.
        m_EventMap.emplace(event.m_ID, std::move(event));
    }
    return true;
}

bool KS_UIEvent::Save(const char* file)
{
    KS_Json json;
    json.Create();
    KSS_Branch* events = json.CreateBranch("UI Event", json.GetRoot());
    if (!events)
        return false;
    for (const auto& entry : m_EventMap) {
        const KSS_UI_Event& event = entry.second;
        KSS_Branch* record = json.CreateBranch(std::to_string(entry.first).c_str(), events);
        if (!record)
            return false;
        json.Set_int("ID", event.m_ID, record);
        json.Set_int("Type", event.m_Type, record);
        json.Set_int("Start", event.m_Start, record);
        json.Set_int("End", event.m_End, record);
        json.Set_int("Param", event.m_Param, record);
        json.Set_int("Param2", event.m_Param2, record);
        json.Set_char("Text", event.m_Text.c_str(), record);
    }
    return json.SaveFileName(file ? file : kDefaultFile);
}

KSS_UI_Event* KS_UIEvent::Find_Event(int32_t id)
{
    auto found = m_EventMap.find(id);
    return found == m_EventMap.end() ? nullptr : &found->second;
}

bool KS_UIEvent::Drop_Drain_Trigger(int32_t* id)
{
    if (m_FromDrain == 0)
        return false;
    // Behind the tail's start only triggers from outside; the newest a drain pushed is before.
    size_t at = m_Queue.size() - std::min(m_OutsideTail, m_Queue.size());
    while (at > 0 && !m_Queue[at - 1].m_FromDrain)
        --at;
    if (at == 0) {
        m_FromDrain = 0;  // the queue was emptied behind the count's back
        return false;
    }
    *id = m_Queue[at - 1].m_EventID;
    ProcessBudget::Give(TextWeight(m_Queue[at - 1]));
    m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(at - 1));
    --m_FromDrain;
    m_OutsideTail = m_Queue.size() - (at - 1);
    m_QueueCount.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

void KS_UIEvent::Push_Event(const KSS_UI_Event_Stack& trigger)
{
    if (!TakeText(trigger))
        return;
    std::shared_ptr<const KSS_UI_Event_Cause> causes = CarriedOn(this);
    const bool fromDrain = t_Carrying != nullptr;
    int32_t dropped = trigger.m_EventID;
    {
        K_Lock::Scope hold(m_QueueLock);
        const bool replaced = m_Queue.size() >= kQueueBound && !fromDrain && Drop_Drain_Trigger(&dropped);
        if (m_Queue.size() < kQueueBound) {
            // A queue that ran empty ends the run of drops before it.
            if (m_Queue.empty())
                m_Dropping = false;
            m_Queue.push_back(trigger);
            m_Queue.back().m_Causes = std::move(causes);
            m_Queue.back().m_FromDrain = fromDrain;
            m_FromDrain += fromDrain ? 1 : 0;
            m_OutsideTail = fromDrain ? 0 : m_OutsideTail + 1;
            m_QueueCount.fetch_add(1, std::memory_order_release);
            if (!replaced)
                return;
        } else {
            ProcessBudget::Give(TextWeight(trigger));
        }
        // One line for a run of drops: a table that keeps its queue full would log every push.
        if (m_Dropping)
            return;
        m_Dropping = true;
    }
    Logger::Report(nullptr, "ks::ui::KS_UIEvent::Push_Event",
                   "### KS_UIEvent Push_Event: queue full (%d), event %d dropped", static_cast<int32_t>(kQueueBound),
                   dropped);
}

void KS_UIEvent::Push_Event(int32_t id, KS_UIModelDraw* root, KS_UIModelDraw* node, int64_t value)
{
    Push_Event(KSS_UI_Event_Stack(id, root, node, value));
}

void KS_UIEvent::Push_GUI_Event(KS_UIEvent* table, KS_UIModelDraw* root, KS_UIModelDraw* node, int32_t a,
                                int32_t b)
{
    KS_UIEvent* target = table ? table : Get_UIEvent();
    if (target)
        target->Push_Event(0, root, node, KSS_UI_Event_Stack::Pair(a, b));
}

void KS_UIEvent::Push_GUI_Event(KS_UIEvent* table, const std::string& text, KS_UIModelDraw* node, int32_t a,
                                int32_t b)
{
    KS_UIEvent* target = table ? table : Get_UIEvent();
    if (!target)
        return;
    KSS_UI_Event_Stack trigger(0, nullptr, node, KSS_UI_Event_Stack::Pair(a, b));
    trigger.m_Text = text;
    target->Push_Event(trigger);
}

std::deque<KSS_UI_Event_Stack> KS_UIEvent::Copy_Queue()
{
    K_Lock::Scope hold(m_QueueLock);
    return m_Queue;
}

void KS_UIEvent::Process_Queue(bool eventsDisabled)
{
    // A pooled table given back by a script during its own drain stays whole until the drain
    // ends; the main table's Destroy waits for it the same way.
    KS_UIEventManager* pool = Get_UIEventManager();
    const bool held = pool && m_ID != 0 && pool->Find(m_ID) == this && pool->AddReference(m_ID);
    const bool outermost = m_Draining++ == 0;
    if (outermost) {
        m_Carried = 0;
        // What an earlier drain carried out holds nothing back in this one.
        K_Lock::Scope hold(m_QueueLock);
        for (KSS_UI_Event_Stack& queued : m_Queue)
            queued.m_Causes.reset();
    }
    KSS_UI_Event_Stack trigger;
    size_t waiting = 0;  // left queued when the budget ran out
    while (m_QueueCount.load(std::memory_order_acquire) != 0) {
        {
            K_Lock::Scope hold(m_QueueLock);
            if (m_Queue.empty()) {
                m_QueueCount = 0;
                break;
            }
            // A trigger that closes a cycle waits with everything behind it, so that no table
            // can keep the frame forever.
            if (ClosesCycle(m_Queue.front()))
                break;
            if (!eventsDisabled && m_Carried >= kDrainBudget) {
                waiting = m_Queue.size();
                break;
            }
            trigger = std::move(m_Queue.front());
            m_Queue.pop_front();
            ProcessBudget::Give(TextWeight(trigger));
            m_FromDrain -= trigger.m_FromDrain ? 1 : 0;
            m_OutsideTail = std::min(m_OutsideTail, m_Queue.size());
            m_QueueCount.fetch_sub(1, std::memory_order_acq_rel);
        }
        if (eventsDisabled)
            continue;
        ++m_Carried;
        auto cause = std::make_shared<KSS_UI_Event_Cause>();
        cause->m_Key = KSS_UI_Event_Key::Of(trigger);
        cause->m_Made = NodesMade();
        cause->m_Parent = std::move(trigger.m_Causes);
        Carrying carrying{this, std::move(cause), t_Carrying};
        t_Carrying = &carrying;
        const bool stop = Process(trigger);
        t_Carrying = carrying.m_Outer;
        if (stop)
            break;
    }
    // A nested drain that spent the budget leaves the line to the outermost one.
    if (waiting > 0 && outermost)
        Logger::Report(nullptr, "ks::ui::KS_UIEvent::Process_Queue",
                       "### KS_UIEvent Process_Queue: %d triggers carried out, %d wait for the next frame", m_Carried,
                       static_cast<int32_t>(waiting));
    if (--m_Draining == 0 && m_DestroyPending.exchange(false)) {
        K_ObjPool::Destroy(this);
        return;
    }
    if (held)
        pool->Release(this);
}

template <class Named>
void KS_UIEvent::Forget_If(Named named)
{
    {
        K_Lock::Scope hold(m_QueueLock);
        const size_t before = m_Queue.size();
        g_ForgetVisits.fetch_add(before, std::memory_order_relaxed);
        int64_t texts = 0;
        m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                     [&named, &texts](const KSS_UI_Event_Stack& trigger) {
                                         const bool gone = named(trigger.m_Root) || named(trigger.m_Node);
                                         texts += gone ? TextWeight(trigger) : 0;
                                         return gone;
                                     }),
                      m_Queue.end());
        ProcessBudget::Give(texts);
        m_QueueCount.fetch_sub(static_cast<int32_t>(before - m_Queue.size()), std::memory_order_acq_rel);
        if (before != m_Queue.size()) {
            m_FromDrain = static_cast<size_t>(std::count_if(m_Queue.begin(), m_Queue.end(),
                                                            [](const KSS_UI_Event_Stack& t) { return t.m_FromDrain; }));
            m_OutsideTail = 0;
        }
    }
    if (m_PressedNode && named(m_PressedNode))
        m_PressedNode = nullptr;
    if (m_LastPressedNode && named(m_LastPressedNode))
        m_LastPressedNode = nullptr;
}

void KS_UIEvent::Forget_Node(const KS_UIModelDraw* node)
{
    if (node)
        Forget_If([node](const KS_UIModelDraw* named) { return named == node; });
}

template <class Named>
void KS_UIEvent::Forget_If_All(Named named)
{
    TableList& tables = Tables();
    K_Lock::Scope hold(tables.m_Lock);
    for (KS_UIEvent* table : tables.m_Tables)
        table->Forget_If(named);
}

void KS_UIEvent::Forget_Node_All(const KS_UIModelDraw* node)
{
    if (node)
        Forget_If_All([node](const KS_UIModelDraw* named) { return named == node; });
}

void KS_UIEvent::Forget_Nodes_All(const std::unordered_set<const KS_UIModelDraw*>& nodes)
{
    if (!nodes.empty())
        Forget_If_All([&nodes](const KS_UIModelDraw* named) { return named && nodes.count(named) != 0; });
}

uint64_t KS_UIEvent::Forget_Visits() { return g_ForgetVisits.load(std::memory_order_relaxed); }

void KS_UIEvent::Set_GUI_Callback(KS_UIGuiCallback callback, const char* name)
{
    m_GUICallback = callback;
    m_GUIName = name ? name : "";
}

void KS_UIEvent::Set_Scene_Hooks(KS_UISceneLoadedHook loaded, KS_UISceneChangedHook changed)
{
    m_SceneLoaded = loaded;
    m_SceneChanged = changed;
}

}  // namespace ks::ui
