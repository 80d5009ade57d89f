// Root of every pooled engine object: id, name, release hook and reference count. Every object
// is in the live set (K_LiveSet) from construction to destruction, with a new serial each time
// its pool takes it back, so that a handle kept from an earlier life is told apart.
#pragma once
#include <cstdint>
#include <string>

namespace ks::base {

class K_ObjectBase;

// A pool's destroy hook for an object it cannot cache; the context is normally the object.
typedef bool (*K_ReleaseFunc)(void* context);

// Default release function of objects built in K_MemoryManager memory: destroys the object
// in place and gives its memory back. Null is ignored. Returns true.
bool DeletePooledObject(void* context);

class K_ObjectBase {
public:
    K_ObjectBase();
    // A copy is an object of its own, with a life of its own in the live set.
    K_ObjectBase(const K_ObjectBase& other);
    K_ObjectBase& operator=(const K_ObjectBase& other) = default;
    virtual ~K_ObjectBase();
    // Run by a pool when the last reference goes; the object is then cached for reuse.
    virtual void Reset();

    int64_t m_ID;  // key in the owning pool; 0 while not registered
    std::string m_Name;
    void* m_ReleaseContext;
    K_ReleaseFunc m_ReleaseFunc;
    int32_t m_RefCount;
};

}  // namespace ks::base
