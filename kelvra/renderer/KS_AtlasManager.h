// Atlas descriptions (".mad", several pages) and "pack_" companions (one page), their pages,
// and the sprite lookups of the whole engine.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "renderer/KS_Atlas.h"

#include <list>
#include <map>
#include <string>

namespace ks::file {
class KS_Json;
struct KSS_Branch;
}  // namespace ks::file

namespace ks::renderer {

class KS_AtlasManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_AtlasManager> {
public:
    typedef std::list<KS_Atlas*> PageList;

    static constexpr int32_t kMaxPages = 50;
    static constexpr int32_t kMaxSprites = 500;

    ~KS_AtlasManager() override;
    static KS_AtlasManager* Get_AtlasManager();

    // Loads a ".mad" description once: true when it is loaded now or was before. A failed
    // load leaves nothing behind, so a later call tries again.
    bool LoadAtlas(const char* path);
    // The description's pages, loading it first; null when it cannot be loaded.
    PageList* GetAtlas(const char* path);
    // Forgets the description that owns this page list: its sprites leave the lookups and
    // each page gives back the reference the description held. False for an unknown list.
    bool UnloadAtlas(PageList* pages);

    // The latest loaded sprite of that name (across all descriptions), or null.
    KSS_AtlasSprite* FindSprite(const char* name);
    // The page image of that sprite, or null.
    const char* FindSpriteImage(const char* name);
    // The loaded page whose image path is exactly this one, or null.
    KS_Atlas* FindPage(const char* imagePath);
    // The page described by the "pack_" companion of an image ("x/pack_a.png" ->
    // "x/pack_a.json"), one more reference; null for other images or a missing companion.
    KS_Atlas* LoadPackAtlas(const char* imagePath);
    // Drops one reference of a page; the last one also unlinks the page's file texture.
    void ReleaseAtlas(KS_Atlas* page);
    // Removes every sprite of that page image from the lookups; false when there was none.
    bool RemoveSpriteOfImage(const std::string& imagePath);

    std::map<std::string, PageList> m_Descriptions;
    std::map<std::string, KSS_AtlasSprite*> m_SpriteMap;
    std::map<std::string, std::string> m_SpriteImages;

private:
    void ReadSprites(ks::file::KS_Json& json, ks::file::KSS_Branch* list, KS_Atlas* page,
                     const std::string& image);
    bool ListedElsewhere(const KS_Atlas* page, const PageList* except) const;
};

}  // namespace ks::renderer
