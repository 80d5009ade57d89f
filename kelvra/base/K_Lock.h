// A recursive lock (a Windows critical section) that callers can hold without windows.h.
#pragma once
#include <cstdint>

namespace ks::base {

class K_Lock {
public:
    // spinCount: how long a waiter spins before it sleeps; 0 sleeps at once.
    explicit K_Lock(uint32_t spinCount = 0);
    ~K_Lock();
    K_Lock(const K_Lock&) = delete;
    K_Lock& operator=(const K_Lock&) = delete;

    void Enter();
    void Leave();

    // Holds a lock for one scope; a null lock is not taken.
    class Scope {
    public:
        explicit Scope(K_Lock* lock) : m_Lock(lock) { if (m_Lock) m_Lock->Enter(); }
        explicit Scope(K_Lock& lock) : Scope(&lock) {}
        ~Scope() { if (m_Lock) m_Lock->Leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        K_Lock* m_Lock;
    };

private:
    // Room for a CRITICAL_SECTION (24 bytes on 32-bit, 40 on 64-bit).
    alignas(void*) unsigned char m_Section[48];
};

}  // namespace ks::base
