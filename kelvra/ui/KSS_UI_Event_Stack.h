// One queued trigger of an event table: an event id and the nodes it concerns.
#pragma once
#include <cstdint>
#include <string>

#include "ui/KS_UI_Lua_Param.h"

namespace ks::ui {

class KS_UIModelDraw;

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
    // The drain that had already carried out this event when the trigger was pushed (0: none);
    // that drain ends before it.
    uint32_t m_Repeat = 0;
};

}  // namespace ks::ui
