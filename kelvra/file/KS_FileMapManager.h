// The open ".sft" containers, by the path key of their names. Off unless enabled.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"

#include <string>

namespace ks::file {

class KS_FileMap;

class KS_FileMapManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_FileMapManager> {
public:
    static constexpr int32_t kCap = 10;

    KS_FileMapManager();
    ~KS_FileMapManager() override;

    // The container that holds a path: the one named by its first folder, or
    // "pack" for a bare name; none while disabled, and none for "brc".
    KS_FileMap* Find(const std::string& path);
    // A map ready to Open, not yet entered in the live map.
    KS_FileMap* New();

    // Container name of a path, as Find picks it; empty for none.
    static std::string ContainerName(const std::string& path);

    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }

private:
    KS_FileMap* OpenFresh(const std::string& name);
    KS_FileMap* Compact(KS_FileMap* map, const std::string& name);

    bool m_Enabled;
};

}  // namespace ks::file
