// The live set: engine objects by address, each with a serial that is new for every life of the
// object. A handle that keeps an object's address and serial can ask whether that object is
// still there: freed memory, or a new object at the same address, no longer answers to the
// serial. Engine objects (the pooled objects, the units) enter as they are made and leave as
// they end or go back to their pool; the script layer enters the objects scripts make itself,
// under a tag of its own. One lock guards the set, so any thread may enter or leave it.
#pragma once
#include <cstdint>

namespace ks::base {

class K_LiveSet {
public:
    // Enters object under tag with a new serial (never 0), replacing its entry if it has one.
    static uint32_t Enter(const void* object, const void* tag = nullptr);
    // Removes object's entry, if any.
    static void Leave(const void* object);
    // The serial of object, 0 when it is not in the set.
    static uint32_t Serial(const void* object);
    // The serial of object when its entry has this tag, else 0.
    static uint32_t SerialAs(const void* object, const void* tag);
    // Whether object is in the set with this serial.
    static bool Is(const void* object, uint32_t serial);
    // Removes object when its entry has this tag and serial; false otherwise.
    static bool Take(const void* object, const void* tag, uint32_t serial);
    // Runs action(context) under the set's lock when object is in the set with this serial, so
    // that an object ending on another thread (leaving the set first) cannot go meanwhile;
    // false, nothing run, otherwise. The action must not wait for another thread that enters or
    // leaves the set.
    static bool Run(const void* object, uint32_t serial, void (*action)(void* context), void* context);
};

}  // namespace ks::base
