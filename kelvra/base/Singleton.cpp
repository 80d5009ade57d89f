// Call-once guard of singletons and the program-wide destroy list.
#include "base/Singleton.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "base/K_Lock.h"

namespace ks::base {

namespace {

static_assert(sizeof(INIT_ONCE) == sizeof(void*), "guard word must hold an INIT_ONCE");

// Two singletons made at once on two threads append together, hence the lock.
K_Lock& ListLock()
{
    static K_Lock lock;
    return lock;
}

std::vector<SingletonDestroyFunc>& DestroyList()
{
    static std::vector<SingletonDestroyFunc> list;
    return list;
}

}  // namespace

void AddSingletonDestroy(SingletonDestroyFunc callback)
{
    K_Lock::Scope hold(ListLock());
    DestroyList().push_back(callback);
}

void RunSingletonDestroyList()
{
    // Callbacks run outside the lock: a destructor may make (and so append) another singleton.
    for (size_t i = 0;; ++i) {
        SingletonDestroyFunc callback;
        {
            K_Lock::Scope hold(ListLock());
            if (i >= DestroyList().size()) {
                DestroyList().clear();
                return;
            }
            callback = DestroyList()[i];
        }
        callback();
    }
}

size_t SingletonDestroyListSize()
{
    K_Lock::Scope hold(ListLock());
    return DestroyList().size();
}

bool BeginSingletonOnce(void** guard)
{
    BOOL pending = FALSE;
    if (!InitOnceBeginInitialize(reinterpret_cast<INIT_ONCE*>(guard), 0, &pending, nullptr))
        std::abort();
    return pending != FALSE;
}

void CompleteSingletonOnce(void** guard, bool created)
{
    if (!InitOnceComplete(reinterpret_cast<INIT_ONCE*>(guard), created ? 0 : INIT_ONCE_INIT_FAILED,
                          nullptr))
        std::abort();
}

}  // namespace ks::base
