// Script-made objects in K_MemoryManager memory: the Make_ and Del_ globals of KS_Json, and of
// any class scripts make and free the same way (K_Richedit's Del_RichEdit):
//
//   lua_tinker::bind_global(L, "Make_Json", &MakeInMemory<KS_Json>);
//   lua_tinker::bind_global(L, "Del_Json", &DestroyAndFree<KS_Json>);
//
// made<T> puts the new object in the binding layer's live set, and as the Del_ parameter
// accepts only a live object of that type that the Make_ made, taking it out of the set: nil,
// another object, one the engine owns or one already freed raise the object reader's error
// and nothing is freed.
#pragma once

#include "base/K_MemoryManager.h"
#include "script/LuaLiveSet.h"

#include <new>
#include <type_traits>

namespace ks::script {

// A new T in a K_MemoryManager block; nil for the script when memory runs out.
template <class T>
lua_tinker::made<T> MakeInMemory()
{
    ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(T)) : nullptr;
    return {block ? new (block) T() : nullptr};
}

// Runs the object's (virtual) destructor in place, then gives its block back.
template <class T>
void DestroyAndFree(lua_tinker::made<T> made)
{
    T* object = made.object;
    if (!object)
        return;
    void* block = object;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(object);
    object->~T();
    if (ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance())
        memory->Free(block);
}

}  // namespace ks::script
