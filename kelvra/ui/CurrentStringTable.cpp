// The current string table.
#include "ui/CurrentStringTable.h"

#include <atomic>

namespace ks::ui {

namespace {

// Read by String units on the HTTP response thread while the main thread sets it.
std::atomic<KS_JsonRef*> s_Current{nullptr};

}  // namespace

KS_JsonRef* Get_Current_StringTable() { return s_Current.load(std::memory_order_acquire); }

void Set_Current_StringTable(KS_JsonRef* table) { s_Current.store(table, std::memory_order_release); }

}  // namespace ks::ui
