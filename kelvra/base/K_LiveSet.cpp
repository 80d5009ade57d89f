// The live set of engine objects, under its own lock.
#include "base/K_LiveSet.h"

#include <unordered_map>

#include "base/K_Lock.h"

namespace ks::base {

namespace {

// One object's entry: the tag it was entered under and the serial of its current life.
struct Entry {
    const void* tag;
    uint32_t serial;
};

// One address holds at most one entry. lastSerial is a single counter shared by all objects, so a
// serial is never reused until the counter wraps.
struct LiveSet {
    K_Lock lock;
    std::unordered_map<const void*, Entry> entries;
    uint32_t lastSerial = 0;

    // The pointer points into the map, so it is valid only while the lock is held and the map is
    // not changed.
    const Entry* Find(const void* object) const
    {
        auto found = entries.find(object);
        return found != entries.end() ? &found->second : nullptr;
    }
};

// Never destroyed: objects of other threads, and static ones, may leave while the process exits.
LiveSet& Set()
{
    static LiveSet* const set = new LiveSet;
    return *set;
}

}  // namespace

uint32_t K_LiveSet::Enter(const void* object, const void* tag)
{
    LiveSet& set = Set();
    K_Lock::Scope hold(set.lock);
    // Serial 0 means "not in the set", so the wrap skips it: 0xFFFFFFFF + 1 becomes 0, which is
    // then set to 1.
    if (++set.lastSerial == 0)
        set.lastSerial = 1;
    // operator[] overwrites an existing entry, so a re-entered address gets a fresh serial and
    // stale handles stop matching.
    set.entries[object] = Entry{tag, set.lastSerial};
    return set.lastSerial;
}

void K_LiveSet::Leave(const void* object)
{
    LiveSet& set = Set();
    K_Lock::Scope hold(set.lock);
    set.entries.erase(object);
}

uint32_t K_LiveSet::Serial(const void* object)
{
    LiveSet& set = Set();
    K_Lock::Scope hold(set.lock);
    const Entry* entry = set.Find(object);
    return entry ? entry->serial : 0;
}

uint32_t K_LiveSet::SerialAs(const void* object, const void* tag)
{
    LiveSet& set = Set();
    K_Lock::Scope hold(set.lock);
    const Entry* entry = set.Find(object);
    // A null tag matches only entries that were entered with a null tag.
    return entry && entry->tag == tag ? entry->serial : 0;
}

bool K_LiveSet::Is(const void* object, uint32_t serial)
{
    LiveSet& set = Set();
    K_Lock::Scope hold(set.lock);
    const Entry* entry = set.Find(object);
    return serial != 0 && entry && entry->serial == serial;
}

bool K_LiveSet::Take(const void* object, const void* tag, uint32_t serial)
{
    LiveSet& set = Set();
    K_Lock::Scope hold(set.lock);
    auto found = set.entries.find(object);
    // The check and the erase happen under one lock, so when two callers take the same entry, only
    // one gets true.
    if (serial == 0 || found == set.entries.end() || found->second.tag != tag || found->second.serial != serial)
        return false;
    set.entries.erase(found);
    return true;
}

bool K_LiveSet::Run(const void* object, uint32_t serial, void (*action)(void* context), void* context)
{
    LiveSet& set = Set();
    K_Lock::Scope hold(set.lock);
    const Entry* entry = set.Find(object);
    if (serial == 0 || !entry || entry->serial != serial)
        return false;
    // The lock is recursive, so an action that calls back into the set on this thread does not
    // deadlock.
    action(context);
    return true;
}

}  // namespace ks::base
