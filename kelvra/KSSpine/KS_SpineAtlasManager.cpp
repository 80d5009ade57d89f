// Runtime atlas cache and the conversion of engine atlases.
#include "KSSpine/KS_SpineAtlasManager.h"

#include <cstring>
#include <string>

#include "KSSpine/SpineInternal.h"
#include "base/PathKey.h"
#include "file/KS_Pack.h"
#include "renderer/KS_Atlas.h"
#include "renderer/KS_AtlasManager.h"

using ks::renderer::KS_Atlas;
using ks::renderer::KS_AtlasManager;
using ks::renderer::KSS_AtlasSprite;

namespace {

// Four values of a sprite's convex list in a hook block.
int* FourOf(const int32_t* values)
{
    // If spNewArray returns null, the loop guard copies nothing and the null block goes back to
    // the caller as the splits or pads.
    int* block = spNewArray<int>(4);
    for (int i = 0; block && i < 4; ++i)
        block[i] = values[i];
    return block;
}

// Copies the sprite's pixel rectangle, texture coordinates and source offset into a new region,
// with the original size set equal to the rectangle's size.
spAtlasRegion* RegionOf(const KSS_AtlasSprite& sprite, spAtlasPage* page)
{
    spAtlasRegion* region = spNew<spAtlasRegion>();
    if (!region)
        return nullptr;
    std::string bare, stem;
    ks::file::KS_Pack::GetFileNameOf(bare, sprite.m_Name.c_str());
    ks::file::KS_Pack::StripExtension(stem, bare.c_str());
    region->page = page;
    // The region takes the stem that KS_Pack derives from the sprite name, or the bare file name
    // when that stem is empty.
    region->name = spCopyString(stem.empty() ? bare.c_str() : stem.c_str());
    region->x = sprite.m_Left;
    region->y = sprite.m_Top;
    region->width = sprite.m_Right - sprite.m_Left;
    region->height = sprite.m_Bottom - sprite.m_Top;
    region->u = sprite.m_TexLeft;
    region->v = sprite.m_TexTop;
    region->u2 = sprite.m_TexRight;
    region->v2 = sprite.m_TexBottom;
    region->offsetX = sprite.m_SrcX;
    region->offsetY = sprite.m_SrcY;
    region->originalWidth = region->width;
    region->originalHeight = region->height;
    region->index = -1;
    region->rotate = sprite.m_Rotated ? 90 : 0;
    const int32_t* c = sprite.m_Convex;
    // Splits and pads are set only when convex entry 0, 2, 4 or 6 is non-zero; entries 0 to 3
    // become splits and 4 to 7 become pads.
    if (c[0] || c[2] || c[4] || c[6]) {
        region->splits = FourOf(c);
        region->pads = FourOf(c + 4);
    }
    return region;
}

}  // namespace

// Disposes every cached atlas, whatever count it still has.
KS_SpineAtlasManager::~KS_SpineAtlasManager()
{
    for (auto& entry : m_Atlases)
        spAtlas_dispose(entry.second);
    m_Atlases.clear();
    m_Counts.clear();
}

spAtlas* KS_SpineAtlasManager::Get(const char* path)
{
    if (!path)
        return nullptr;
    // Atlases are cached by a 64-bit key of the path; a hit raises that atlas's count and returns
    // it without reading anything.
    const int64_t key = ks::base::MakePathKey(path, static_cast<int32_t>(std::strlen(path)));
    auto known = m_Atlases.find(key);
    if (known != m_Atlases.end()) {
        // A null entry records a failed load: it is returned again with no retry and no count.
        if (known->second)
            ++m_Counts[known->second].second;
        return known->second;
    }
    spAtlas* atlas = nullptr;
    // A path containing ".mad" anywhere is treated as an engine atlas; any other path is read as a
    // spine text atlas whose pages resolve against the path's folder, so "a/b/x.atlas" gives "a/b"
    // and a path with no slash gives "".
    if (std::strstr(path, ".mad")) {
        atlas = ConvertEngineAtlas(path);
    } else {
        const std::string text = path;
        const size_t slash = text.find_last_of("/\\");
        const std::string directory = slash == std::string::npos ? std::string() : text.substr(0, slash);
        int length = 0;
        char* data = _spUtil_readFile(path, &length);
        if (data)
            atlas = spAtlas_create(data, length, directory.c_str(), nullptr);
        _spFree(data);
    }
    // The entry is stored even when null, so a failing path is not tried again; a new atlas starts
    // at count 1 and keeps its key for Release.
    m_Atlases[key] = atlas;
    if (atlas)
        m_Counts[atlas] = std::make_pair(key, 1);
    return atlas;
}

// Each Get needs one matching Release; at zero the atlas leaves both maps and is disposed, and a
// null or unknown atlas is ignored.
void KS_SpineAtlasManager::Release(spAtlas* atlas)
{
    auto found = atlas ? m_Counts.find(atlas) : m_Counts.end();
    if (found == m_Counts.end())
        return;
    if (--found->second.second > 0)
        return;
    m_Atlases.erase(found->second.first);
    m_Counts.erase(found);
    spAtlas_dispose(atlas);
}

// Makes one spine page per engine atlas, linked in list order through tail pointers, and turns
// every sprite into a region in a single list that runs across all pages.
spAtlas* KS_SpineAtlasManager::ConvertEngineAtlas(const char* path)
{
    KS_AtlasManager* engine = KS_AtlasManager::GetInstance();
    if (!engine || !path)
        return nullptr;
    // Texture units may hold the description already: it stays loaded for them.
    const bool loadedBefore = engine->m_Descriptions.count(path) != 0;
    KS_AtlasManager::PageList* list = engine->GetAtlas(path);
    if (!list)
        return nullptr;
    spAtlas* atlas = spNew<spAtlas>();
    spAtlasPage** pageTail = atlas ? &atlas->pages : nullptr;
    spAtlasRegion** regionTail = atlas ? &atlas->regions : nullptr;
    for (KS_Atlas* engineAtlas : *list) {
        if (!atlas)
            break;
        std::string fileName;
        ks::file::KS_Pack::GetFileNameOf(fileName, engineAtlas->m_Name.c_str());
        spAtlasPage* page = spAtlasPage_create(atlas, fileName.c_str());
        // A page that cannot be made ends the whole conversion, and the pages already linked are
        // returned.
        if (!page)
            break;
        *pageTail = page;
        pageTail = &page->next;
        page->format = SP_ATLAS_RGBA8888;
        page->minFilter = page->magFilter = SP_ATLAS_LINEAR;
        page->uWrap = page->vWrap = SP_ATLAS_CLAMPTOEDGE;
        page->width = static_cast<int>(engineAtlas->m_Width);
        page->height = static_cast<int>(engineAtlas->m_Height);
        // The texture is made from the engine atlas's full name, while the page carries only the
        // bare file name.
        _spAtlasPage_createTexture(page, engineAtlas->m_Name.c_str());
        for (const auto& sprite : engineAtlas->m_Sprites) {
            spAtlasRegion* region = RegionOf(*sprite.second, page);
            // A failed region skips only the rest of this page's sprites; the next page still
            // converts.
            if (!region)
                break;
            *regionTail = region;
            regionTail = &region->next;
        }
    }
    // The description is unloaded only when this call loaded it, so one already held by texture
    // units stays.
    if (!loadedBefore)
        engine->UnloadAtlas(list);
    return atlas;
}
