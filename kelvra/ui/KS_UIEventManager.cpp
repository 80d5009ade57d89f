// The event table pool.
#include "ui/KS_UIEventManager.h"

#include <cstring>

#include "base/PathKey.h"

namespace ks::ui {

namespace {

// A null file name becomes the default, so Load and LoadRef load, and LoadRef keys, the same file
// for null.
const char* FileOrDefault(const char* file) { return file ? file : "event.kse"; }

}  // namespace

KS_UIEventManager::KS_UIEventManager() : K_ObjPool(kDefaultCap) {}

KS_UIEvent* KS_UIEventManager::LoadTable(const char* file)
{
    // When TakeFree gives nothing, null goes straight back to Load or LoadRef, and neither of them
    // registers anything.
    KS_UIEvent* table = TakeFree<KS_UIEvent>();
    if (!table)
        return nullptr;
    // The id is reset before loading, so a reused table does not keep its former id.
    table->m_ID = 0;
    // A reused table still holds its former file's events; an unreadable file must give none.
    table->m_EventMap.clear();
    table->Create_Mutex();
    table->Load(file);
    return table;
}

KS_UIEvent* KS_UIEventManager::Load(const char* file)
{
    KS_UIEvent* table = LoadTable(FileOrDefault(file));
    // A table that cannot be registered goes back to the pool, so it is not left taken with no
    // owner.
    if (table && !Register(table)) {
        Recycle(table);
        return nullptr;
    }
    return table;
}

KS_UIEvent* KS_UIEventManager::LoadRef(const char* file)
{
    const char* name = FileOrDefault(file);
    // The key comes from the resolved name and its byte length, so null and the default name share
    // one key.
    const int64_t key = ks::base::MakePathKey(name, static_cast<int32_t>(std::strlen(name)));
    // A table already live under this key gets one more reference and is returned without reading
    // the file again.
    if (ks::base::K_ObjectBase* live = AddReference(key))
        return static_cast<KS_UIEvent*>(live);
    KS_UIEvent* table = LoadTable(name);
    if (table && !RegisterWithKey(key, table)) {
        Recycle(table);
        return nullptr;
    }
    return table;
}

KS_UIEventManager* Get_UIEventManager() { return KS_UIEventManager::GetInstance(); }

}  // namespace ks::ui
