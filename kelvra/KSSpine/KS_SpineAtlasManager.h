// Runtime atlases shared by path key, from atlas text or converted from the engine's ".mad"
// descriptions.
#pragma once
#include <cstdint>
#include <map>
#include <utility>

#include "base/Singleton.h"

struct spAtlas;

class KS_SpineAtlasManager : public ks::base::Singleton<KS_SpineAtlasManager> {
public:
    // Disposes every atlas it holds.
    ~KS_SpineAtlasManager() override;

    // The atlas of the path with one more reference: made on first use, a ".mad" path by
    // conversion. An atlas that cannot be made is remembered as none for its path.
    spAtlas* Get(const char* path);
    // One reference back; the last disposes the atlas. Atlases it does not know are left alone.
    void Release(spAtlas* atlas);
    // A runtime atlas of the engine atlas's pages and sprites; null when it cannot be loaded.
    // The description is unloaded again only when this call loaded it.
    spAtlas* ConvertEngineAtlas(const char* path);

    std::map<int64_t, spAtlas*> m_Atlases;                     // path key -> atlas, or null
    std::map<spAtlas*, std::pair<int64_t, int32_t>> m_Counts;  // atlas -> (path key, references)
};
