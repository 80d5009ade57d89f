// One queued trigger of an event table: an event id and the nodes it concerns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/KS_UI_Lua_Param.h"

namespace ks::ui {

class KS_UIModelDraw;
struct KSS_UI_Event_Stack;

// What makes two triggers the same: the event id (0 for every GUI trigger), the nodes and the
// value it hands on. A walk through children pushes one event for a new root at each level.
struct KSS_UI_Event_Key {
    int32_t m_EventID = 0;
    const KS_UIModelDraw* m_Root = nullptr;
    const KS_UIModelDraw* m_Node = nullptr;
    int64_t m_Value = 0;

    static KSS_UI_Event_Key Of(const KSS_UI_Event_Stack& trigger);
    bool operator==(const KSS_UI_Event_Key& other) const
    {
        return m_EventID == other.m_EventID && m_Root == other.m_Root && m_Node == other.m_Node &&
               m_Value == other.m_Value;
    }
};

// A trigger's chain of causes: the trigger whose action pushed it, then the one that pushed
// that, and so on back to a trigger pushed from outside the drain.
struct KSS_UI_Event_Cause {
    KSS_UI_Event_Key m_Key;
    uint64_t m_Made = 0;  // the node pool's count of nodes handed out when it began
    std::shared_ptr<const KSS_UI_Event_Cause> m_Parent;
};

struct KSS_UI_Event_Stack {
    static constexpr int64_t kNoValue = -1;

    KSS_UI_Event_Stack() { m_Value.m_Int64 = kNoValue; }
    KSS_UI_Event_Stack(int32_t id, KS_UIModelDraw* root, KS_UIModelDraw* node, int64_t value)
        : m_EventID(id), m_Root(root), m_Node(node)
    {
        m_Value.m_Int64 = value;
    }

    // The value from two 32-bit halves (two ints, or two floats' bits).
    static int64_t Pair(int32_t low, int32_t high)
    {
        KSU_64BYTE value;
        value.m_Int[0] = low;
        value.m_Int[1] = high;
        return value.m_Int64;
    }
    int32_t Low() const { return m_Value.m_Int[0]; }
    int32_t High() const { return m_Value.m_Int[1]; }

    int32_t m_EventID = 0;              // 0: a GUI trigger
    KS_UIModelDraw* m_Root = nullptr;   // where the action looks for its targets
    KS_UIModelDraw* m_Node = nullptr;   // the node that raised the trigger
    KSU_64BYTE m_Value;                 // -1 (all bits): no value
    // A text the trigger owns (empty: none): the edit text of a GUI trigger, the file name an
    // event hands to the child scene it opens.
    std::string m_Text;
    // The triggers whose actions pushed it, set by the push (null: pushed from outside a
    // drain's actions). One whose causes already carried it out ends that drain.
    std::shared_ptr<const KSS_UI_Event_Cause> m_Causes;
    // Pushed while a drain carried out triggers on this thread (set by the push): such
    // triggers give up their place in a full queue to those from outside, the user's input.
    bool m_FromDrain = false;
};

inline KSS_UI_Event_Key KSS_UI_Event_Key::Of(const KSS_UI_Event_Stack& trigger)
{
    KSS_UI_Event_Key key;
    key.m_EventID = trigger.m_EventID;
    key.m_Root = trigger.m_Root;
    key.m_Node = trigger.m_Node;
    key.m_Value = trigger.m_Value.m_Int64;
    return key;
}

}  // namespace ks::ui
