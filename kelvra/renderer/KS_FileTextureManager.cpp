// File textures by path key and by the file a path reads, through the atlas manager's sprite names.
#include "renderer/KS_FileTextureManager.h"

#include "base/Logger.h"
#include "base/PathKey.h"
#include "file/KS_Pack.h"
#include "renderer/KS_AtlasManager.h"

#include <cstring>
#include <string>

namespace ks::renderer {

using ks::base::K_ObjectBase;
using ks::base::Logger;
using ks::base::MakePathKey;

namespace {

// MakePathKey gets the string's length without its terminator, so `path` must be non-null;
// GetTexture and FindTexture check for null before calling this.
int64_t KeyOf(const char* path) { return MakePathKey(path, static_cast<int32_t>(std::strlen(path))); }

}  // namespace

// A key is looked up first on its own, then through m_SpellingOf. An alias whose texture is gone
// is erased here, so each stale entry is met at most once.
KS_FileTexture* KS_FileTextureManager::Live(int64_t key, bool hold)
{
    if (K_ObjectBase* live = hold ? AddReference(key) : Find(key))
        return static_cast<KS_FileTexture*>(live);
    auto spelling = m_SpellingOf.find(key);
    if (spelling == m_SpellingOf.end())
        return nullptr;
    if (K_ObjectBase* live = hold ? AddReference(spelling->second) : Find(spelling->second))
        return static_cast<KS_FileTexture*>(live);
    m_SpellingOf.erase(spelling);
    return nullptr;
}

KS_FileTexture* KS_FileTextureManager::GetTexture(const char* name)
{
    // Null and empty names return null before any key is made or anything is registered.
    if (!name || !*name)
        return nullptr;
    int64_t key = KeyOf(name);
    if (KS_FileTexture* live = Live(key, true))
        return live;
    // A sprite name stands for the page image that holds the sprite.
    std::string path = name;
    KS_Atlas* page = nullptr;
    KS_AtlasManager* atlases = KS_AtlasManager::Get_AtlasManager();
    if (const char* image = atlases ? atlases->FindSpriteImage(name) : nullptr) {
        path = image;
        key = KeyOf(image);
        // From here the key is the page image's, so two sprites on one page share one texture.
        if (KS_FileTexture* live = Live(key, true))
            return live;
        page = atlases->FindPage(image);
    }
    // Another spelling of a file already loaded takes its texture.
    std::string file;
    const ks::file::KS_Pack* reader = ks::file::KS_Pack::GetInstance();
    // When Identify fails or no reader exists, spellings are not joined and m_FileOf gets no entry
    // for the new texture.
    const bool identified = reader && reader->Identify(path.c_str(), file);
    if (identified) {
        auto loaded = m_FileOf.find(file);
        if (loaded != m_FileOf.end()) {
            // AddReference fails only when the texture is no longer registered; its entry is
            // dropped and a new texture is made below.
            if (K_ObjectBase* live = AddReference(loaded->second)) {
                // The alias lets the next call with this spelling succeed in Live without going
                // through Identify.
                m_SpellingOf[key] = loaded->second;
                return static_cast<KS_FileTexture*>(live);
            }
            m_FileOf.erase(loaded);
        }
    }
    KS_FileTexture* texture = TakeFree<KS_FileTexture>();
    if (!texture)
        return nullptr;
    texture->m_ID = key;
    // The texture is created with filter 1, wrap 1, format 1 and no premultiply. On failure it
    // goes back to the pool with ID 0 and nothing is registered.
    if (!texture->Create(path.c_str(), 1, 1, 1, false)) {
        texture->m_ID = 0;
        Recycle(texture);
        return nullptr;
    }
    // The page stays null unless the name was a sprite.
    texture->m_Atlas = page;
    Register(texture);
    if (identified)
        m_FileOf[file] = key;
    return texture;
}

KS_FileTexture* KS_FileTextureManager::FindTexture(const char* name) { return name ? Live(KeyOf(name), false) : nullptr; }

void KS_FileTextureManager::Restore()
{
    Logger::Report(nullptr, "ks::renderer::KS_FileTextureManager::Restore", "KS_FileTextureManager  Restore");
    // Only the flag is set here; each texture rebuilds itself in its own Bind.
    for (auto& entry : m_Live)
        static_cast<KS_FileTexture*>(entry.second)->m_NeedsRecreate = true;
}

}  // namespace ks::renderer
