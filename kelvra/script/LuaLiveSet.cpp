// The live set of script-made objects, under its own lock.
#include "script/LuaLiveSet.h"

#include "base/K_Lock.h"
#include "script/LuaUser.h"

#include <unordered_map>

namespace lua_tinker {

namespace {

struct Entry {
    const class_info* type;
    uint32_t serial;
};

struct LiveSet {
    ks::base::K_Lock lock;
    std::unordered_map<const void*, Entry> entries;
    uint32_t lastSerial = 0;
};

// Never destroyed: job threads may still leave the set while the process exits.
LiveSet& Set()
{
    static LiveSet* const set = new LiveSet;
    return *set;
}

}  // namespace

uint32_t live_enter(void* object, const class_info* type)
{
    LiveSet& set = Set();
    ks::base::K_Lock::Scope hold(set.lock);
    if (++set.lastSerial == 0)
        set.lastSerial = 1;
    set.entries[object] = Entry{type, set.lastSerial};
    type->made.store(true, std::memory_order_release);
    return set.lastSerial;
}

void live_leave(void* object)
{
    LiveSet& set = Set();
    ks::base::K_Lock::Scope hold(set.lock);
    set.entries.erase(object);
}

uint32_t live_serial(const void* object, const class_info* type)
{
    LiveSet& set = Set();
    ks::base::K_Lock::Scope hold(set.lock);
    auto found = set.entries.find(object);
    return found != set.entries.end() && found->second.type == type ? found->second.serial : 0;
}

bool live_is(const void* object, uint32_t serial)
{
    LiveSet& set = Set();
    ks::base::K_Lock::Scope hold(set.lock);
    auto found = set.entries.find(object);
    return found != set.entries.end() && found->second.serial == serial;
}

bool live_take(const void* object, const class_info* type, uint32_t serial)
{
    LiveSet& set = Set();
    ks::base::K_Lock::Scope hold(set.lock);
    auto found = set.entries.find(object);
    if (found == set.entries.end() || found->second.type != type || found->second.serial != serial)
        return false;
    set.entries.erase(found);
    return true;
}

bool live_run(const void* object, uint32_t serial, void (*action)(void* context), void* context)
{
    LiveSet& set = Set();
    ks::base::K_Lock::Scope hold(set.lock);
    auto found = set.entries.find(object);
    if (serial == 0 || found == set.entries.end() || found->second.serial != serial)
        return false;
    action(context);
    return true;
}

}  // namespace lua_tinker
