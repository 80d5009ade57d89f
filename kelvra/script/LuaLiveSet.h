// Script-made objects in the engine's live set (base/K_LiveSet.h): engine objects that scripts
// made with a Make_* global and free with the matching Del_* are entered under the record of
// their type. Every object userdata carries the serial its object had in the set when it was
// pushed (0 for an object outside the set); a userdata whose entry is gone, or was replaced by
// a new object at the same address, is refused by the object readers.
#pragma once

#include <cstdint>

namespace lua_tinker {

struct class_info;

// Result type of a Make_* global: the object enters the live set and is pushed
// with its serial (a null object pushes nil and enters nothing).
// Parameter type of a Del_* global: the reader takes the object out of the set,
// so the function receives only an object that a Make_* of the same type made
// and nothing has freed; anything else raises the object reader's error and the
// function is not called. A Del_* takes it as its last (normally only) parameter.
template <class T>
struct made {
    T* object;
};

// Enters object as made with the given type; returns its new serial (never 0).
uint32_t live_enter(void* object, const class_info* type);
// Removes object, whatever its serial; for an object that ends by itself.
void live_leave(void* object);
// The serial of object, whoever entered it; 0 when it is not in the set.
uint32_t live_serial(const void* object);
// The serial of object when it is in the set as that type, else 0.
uint32_t live_serial(const void* object, const class_info* type);
// Whether object is in the set with this serial.
bool live_is(const void* object, uint32_t serial);
// Removes object when it is in the set with this type and serial; false otherwise.
bool live_take(const void* object, const class_info* type, uint32_t serial);
// Runs action(context) under the set's lock when object is in the set with this
// serial, so an object that ends by itself (leaving the set first) cannot go
// meanwhile; false, nothing run, otherwise. The action must not wait for another
// thread that enters or leaves the set.
bool live_run(const void* object, uint32_t serial, void (*action)(void* context), void* context);

}  // namespace lua_tinker
