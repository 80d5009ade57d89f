// One lazily made instance per class, in K_MemoryManager memory, destroyed at shutdown in
// creation order through the program-wide destroy list.
#pragma once
#include <atomic>
#include <cstddef>
#include <new>

#include "base/K_MemoryManager.h"

namespace ks::base {

typedef void (*SingletonDestroyFunc)();

// Appends to the program-wide destroy list (any thread).
void AddSingletonDestroy(SingletonDestroyFunc callback);
// Shutdown: runs the destroy list front to back (creation order), including callbacks that
// destroyers append meanwhile, then empties it.
void RunSingletonDestroyList();
size_t SingletonDestroyListSize();

// Call-once guard over the platform's one-time initialisation; `guard` is a zeroed word.
// Begin returns true when the caller must create (then Complete with the outcome), false when
// creation has already completed. A failing guard aborts the process.
bool BeginSingletonOnce(void** guard);
void CompleteSingletonOnce(void** guard, bool created);

template <class T>
class Singleton {
public:
    virtual ~Singleton() {}

    // The instance, made on first use from any thread. Null once shutdown has destroyed it
    // (the guard is spent then) or when memory ran out.
    static T* GetInstance()
    {
        if (T* instance = s_Instance.load(std::memory_order_acquire))
            return instance;
        if (!BeginSingletonOnce(&s_Once))
            return s_Instance.load(std::memory_order_acquire);
        K_MemoryManager* memory = K_MemoryManager::GetInstance();
        void* block = memory ? memory->Alloc(sizeof(T)) : nullptr;
        if (!block) {
            // A later call may try again.
            CompleteSingletonOnce(&s_Once, false);
            return nullptr;
        }
        T* instance = new (block) T();
        s_Instance.store(instance, std::memory_order_release);
        AddSingletonDestroy(&Singleton<T>::Destroy);
        CompleteSingletonOnce(&s_Once, true);
        return instance;
    }

    // The instance when one exists; never makes it.
    static T* PeekInstance() { return s_Instance.load(std::memory_order_acquire); }

private:
    static void Destroy()
    {
        // Cleared first, so that code reached from the destructor sees no half-destroyed object.
        T* instance = s_Instance.exchange(nullptr, std::memory_order_acq_rel);
        if (!instance)
            return;
        instance->~T();
        if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
            memory->Free(instance);
    }

    inline static std::atomic<T*> s_Instance{nullptr};
    inline static void* s_Once = nullptr;
};

}  // namespace ks::base
