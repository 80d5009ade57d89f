// The current-UI globals of the event code.
#include "ui/UICurrent.h"

#include <atomic>

#include "ui/KS_UIEvent.h"

namespace ks::ui {

namespace {

// Atomic, so these can be read from any thread; the RT list pointer is a plain one.
std::atomic<KI_UIScript*> g_Script{nullptr};
std::atomic<KS_UIEvent*> g_Main{nullptr};
std::atomic<KS_UIEvent*> g_Sub{nullptr};
std::atomic<KS_JsonRef*> g_StringTable{nullptr};
KS_UIRTList* g_RTList = nullptr;  // main thread only

}  // namespace

KS_UIRTList* Get_Default_RTList()
{
    static KS_UIRTList list;
    return &list;
}

// When no list is set, or after Set_Current_RTList(nullptr), the default list answers.
KS_UIRTList* Get_Current_RTList() { return g_RTList ? g_RTList : Get_Default_RTList(); }

void Set_Current_RTList(KS_UIRTList* list) { g_RTList = list; }

KI_UIScript* Get_Current_Script() { return g_Script.load(std::memory_order_acquire); }

void Set_Current_Script(KI_UIScript* script) { g_Script.store(script, std::memory_order_release); }

KS_UIEvent* Get_UIEvent()
{
    KS_UIEvent* sub = g_Sub.load(std::memory_order_acquire);
    // A sub table, while set, wins over the main one.
    return sub ? sub : Get_Main_UIEvent();
}

KS_UIEvent* Get_Main_UIEvent()
{
    KS_UIEvent* main = g_Main.load(std::memory_order_acquire);
    if (main)
        return main;
    // The main table is made on first use.
    KS_UIEvent* made = KS_UIEvent::Make();
    if (!made)
        return nullptr;
    // Two first users at once: one table wins, the other is destroyed unused.
    if (g_Main.compare_exchange_strong(main, made, std::memory_order_acq_rel))
        return made;
    made->Destroy();
    return main;
}

// Null clears it, so Get_UIEvent falls back to the main table.
void Get_SubEvent_UIEvent(KS_UIEvent* table) { g_Sub.store(table, std::memory_order_release); }

KS_UIEvent* Get_Sub_UIEvent() { return g_Sub.load(std::memory_order_acquire); }

void Del_UIEvent()
{
    // The pointer is cleared before the table is destroyed, so later callers see null and make a
    // new table.
    KS_UIEvent* main = g_Main.exchange(nullptr, std::memory_order_acq_rel);
    // The sub table is only forgotten here, not destroyed.
    g_Sub.store(nullptr, std::memory_order_release);
    if (main)
        main->Destroy();
}

void Forget_UIEvent(KS_UIEvent* table)
{
    if (!table)
        return;
    KS_UIEvent* expected = table;
    // Each pointer is cleared only when it still names this table; the table itself is not
    // destroyed.
    g_Sub.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    expected = table;
    g_Main.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

KS_JsonRef* Get_Current_StringTable() { return g_StringTable.load(std::memory_order_acquire); }

void Set_Current_StringTable(KS_JsonRef* table) { g_StringTable.store(table, std::memory_order_release); }

}  // namespace ks::ui
