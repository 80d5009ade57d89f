// Critical-section lock.
#include "base/K_Lock.h"

#include <windows.h>

namespace ks::base {

// The header keeps raw storage so that callers need not include windows.h, and this stops the
// build if the structure grows past it.
static_assert(sizeof(CRITICAL_SECTION) <= 48, "K_Lock storage too small");

K_Lock::K_Lock(uint32_t spinCount)
{
    // Cannot fail from Vista on.
    InitializeCriticalSectionAndSpinCount(reinterpret_cast<CRITICAL_SECTION*>(m_Section), spinCount);
}

K_Lock::~K_Lock() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_Section)); }

void K_Lock::Enter() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_Section)); }

void K_Lock::Leave() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_Section)); }

}  // namespace ks::base
