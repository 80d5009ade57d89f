// Finding, opening and compacting ".sft" containers.
#include "file/KS_FileMapManager.h"

#include "base/PathKey.h"
#include "file/KS_FileMap.h"
#include "file/KS_FileSystem.h"

#include <vector>

namespace ks::file {

KS_FileMapManager::KS_FileMapManager() : K_ObjPool(kCap), m_Enabled(false) {}

KS_FileMapManager::~KS_FileMapManager() = default;

std::string KS_FileMapManager::ContainerName(const std::string& path)
{
    const size_t cut = path.find_first_of("/\\");
    if (cut == std::string::npos)
        return "pack";
    std::string name = path.substr(0, cut < 256 ? cut : 256);
    return name == "brc" ? std::string() : name;
}

KS_FileMap* KS_FileMapManager::New()
{
    KS_FileMap* map = static_cast<KS_FileMap*>(PopFree());
    if (!map)
        map = Construct<KS_FileMap>();
    return map;
}

KS_FileMap* KS_FileMapManager::Find(const std::string& path)
{
    if (!m_Enabled)
        return nullptr;
    const std::string name = ContainerName(path);
    if (name.empty())
        return nullptr;
    const int64_t key = ks::base::MakePathKey(name.data(), static_cast<int32_t>(name.size()));
    if (ks::base::K_ObjectBase* live = K_ObjPool::Find(key))
        return static_cast<KS_FileMap*>(live);

    KS_FileMap* map = New();
    if (!map)
        return nullptr;
    switch (map->Open(name)) {
    case KS_FileMap::OPEN_OK:
        break;
    case KS_FileMap::OPEN_COMPACT:
        map = Compact(map, name);
        break;
    default:
        Recycle(map);
        map = nullptr;
    }
    if (map && !RegisterWithKey(key, map)) {
        Recycle(map);
        map = nullptr;
    }
    return map;
}

KS_FileMap* KS_FileMapManager::OpenFresh(const std::string& name)
{
    KS_FileMap* map = New();
    if (map && map->Open(name) == KS_FileMap::OPEN_FAILED) {
        Recycle(map);
        map = nullptr;
    }
    return map;
}

// Copies the live entries into name + "_Back" and puts the copy in the
// container's place. The container is only replaced once the copy is whole;
// otherwise the uncompacted map is kept.
KS_FileMap* KS_FileMapManager::Compact(KS_FileMap* map, const std::string& name)
{
    const std::string file = name + ".sft";
    const std::string back = name + "_Back";
    const std::string old = name + "_Old.sft";
    KS_FileSystem::Delete(back + ".sft");  // a stale copy would carry old entries
    KS_FileMap* copy = New();
    bool whole = copy && copy->Open(back) != KS_FileMap::OPEN_FAILED;
    for (const auto& item : map->GetDirectory()) {
        if (!whole)
            break;
        const uint8_t* view = map->MapBlock(item.second);
        whole = view && copy->Write(view, item.second.m_StoredSize, item.first);
        KS_FileMap::UnmapBlock(view);
    }
    if (copy)
        Recycle(copy);  // closes the copy's file
    if (!whole) {
        KS_FileSystem::Delete(back + ".sft");
        return map;
    }
    Recycle(map);

    // Set the old file aside first, so that a failed move loses nothing.
    KS_FileSystem::Delete(old);
    if (!KS_FileSystem::Move(file, old))
        return OpenFresh(name);
    if (!KS_FileSystem::Move(back + ".sft", file)) {
        KS_FileSystem::Move(old, file);
        return OpenFresh(name);
    }
    KS_FileSystem::Delete(old);
    return OpenFresh(name);
}

}  // namespace ks::file
