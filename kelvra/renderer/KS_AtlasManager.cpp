// Loading ".mad" descriptions and "pack_" companions into shared pages; sprite lookups.
#include "renderer/KS_AtlasManager.h"

#include "base/Logger.h"
#include "base/PathKey.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "file/KS_Json.h"
#include "file/KS_Pack.h"
#include "renderer/KS_FileTextureManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ks::renderer {

using ks::base::Logger;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// Function name used in every log line LoadAtlas writes.
const char kLoadAtlas[] = "ks::renderer::KS_AtlasManager::LoadAtlas";

// The same path always yields the same pool key, so every description that names one page image
// shares one page, and a "pack_" companion path finds the page it made before.
int64_t KeyOf(const std::string& path)
{
    return ks::base::MakePathKey(path.c_str(), static_cast<int32_t>(path.size()));
}

// A page side as a divisor: a missing, zero or negative size counts as 1.
float Divisor(float side) { return side > 0.0f ? side : 1.0f; }

// Returns whether the reader opened the file; an open but empty file gives true with `text` left
// empty, which LoadAtlas then rejects as too short. The pooled reader goes back to the manager on
// both the success and the failure path.
bool ReadWholeFile(const char* path, std::string& text)
{
    ks::file::KS_FileReaderManager* readers = ks::file::KS_FileReaderManager::GetInstance();
    ks::file::KS_FileReader* reader = readers ? readers->New() : nullptr;
    if (!reader)
        return false;
    const bool read = reader->Create(path);
    if (read && reader->GetSize() > 0)
        text.assign(reinterpret_cast<const char*>(reader->GetBuffer()), reader->GetSize());
    readers->Release(reader);
    return read;
}

}  // namespace

KS_AtlasManager::~KS_AtlasManager()
{
    // The pool frees the pages after this body; the lookups point into them.
    m_SpriteMap.clear();
    m_SpriteImages.clear();
    m_Descriptions.clear();
}

KS_AtlasManager* KS_AtlasManager::Get_AtlasManager() { return GetInstance(); }

bool KS_AtlasManager::LoadAtlas(const char* path)
{
    if (!path)
        return false;
    // Descriptions are keyed by the exact path string, so a path already loaded returns true at
    // once without reading the file again.
    if (m_Descriptions.count(path))
        return true;
    std::string text;
    if (!ReadWholeFile(path, text)) {
        Logger::Report(nullptr, kLoadAtlas, "Failed to open mad [%s]", path);
        return false;
    }
    // A text of two bytes or fewer is rejected before parsing.
    if (text.size() <= 2) {
        Logger::Report(nullptr, kLoadAtlas, "Invalid Header [%s]", path);
        return false;
    }
    // The text parser keeps the keys that pages carry inside the "ATLASES" list.
    KS_Json json;
    json.ParseText(text.c_str());
    // A text that starts with "MAD" is accepted without a version value; any other text needs a
    // "MAD" key whose value reads as greater than zero.
    const bool versionless = text.compare(0, 3, "MAD") == 0;
    KSS_Branch* atlases = json.FindBranch("ATLASES");
    if ((!versionless && !(json.GetValue_double("MAD") > 0.0)) || !atlases) {
        Logger::Report(nullptr, kLoadAtlas, "Failed to find atlas chunk [%s]", path);
        return false;
    }
    // A negative WIDTH or HEIGHT is clamped to 0, and ReadSprites' divisor then counts it as 1.
    // Every page of the description gets this one size.
    const float width = static_cast<float>(std::max(0.0, KS_Json::ReadDouble(json.Get_char("WIDTH"))));
    const float height = static_cast<float>(std::max(0.0, KS_Json::ReadDouble(json.Get_char("HEIGHT"))));
    std::string directory, fileName, stem;
    ks::file::KS_Pack::GetDirectoryOf(directory, path);
    ks::file::KS_Pack::GetFileNameOf(fileName, path);
    // When stripping the extension leaves nothing, the whole file name is used as the stem for the
    // derived image names.
    ks::file::KS_Pack::StripExtension(stem, fileName.c_str());
    if (stem.empty())
        stem = fileName;
    // An optional list of page images keyed by page number. Without it the name is derived: with
    // directory "ui", stem "menu" and page 3 the image is "ui/menu_3.png".
    KSS_Branch* images = json.FindBranch("ATLASES_PNG");

    // The entry is made here, before any page is read, so from this point the description counts
    // as loaded and the function returns true even when the loop adds no page.
    PageList& pages = m_Descriptions[path];
    // Pages are looked up as "0", "1", "2"… in order, and the first missing number ends the list;
    // no more than kMaxPages (50) are read.
    for (int32_t n = 0; n < kMaxPages; ++n) {
        const std::string number = std::to_string(n);
        KSS_Branch* sprites = json.FindBranch(number.c_str(), atlases);
        if (!sprites)
            break;
        std::string image;
        if (images)
            image = json.Get_char(number.c_str(), images);
        else
            image = (directory.empty() ? "" : directory + "/") + stem + "_" + number + ".png";

        // A page shared with another description counts once more and has its sprites read again.
        const int64_t key = KeyOf(image);
        KS_Atlas* page = static_cast<KS_Atlas*>(AddReference(key));
        if (!page) {
            // When the pool gives no free page the loop stops; the pages read so far stay listed
            // under the description.
            page = TakeFree<KS_Atlas>();
            if (!page)
                break;
            page->m_Name = image;
            page->m_ID = key;
            page->m_Width = width;
            page->m_Height = height;
            Register(page);
        }
        // Runs for a reused page too, so sprites of the same name take this description's
        // rectangles and point the lookups at this image.
        ReadSprites(json, sprites, page, image);
        // One entry for each reference taken, so UnloadAtlas gives back exactly what this load
        // took.
        pages.push_back(page);
        // A page image loaded before its description: linked now and uploaded again on its next bind.
        KS_FileTextureManager* files = KS_FileTextureManager::GetInstance();
        if (KS_FileTexture* texture = files ? files->FindTexture(image.c_str()) : nullptr) {
            texture->m_Atlas = page;
            texture->m_NeedsRecreate = true;
            // Dropping the GL texture now and setting m_NeedsRecreate makes KS_FileTexture::Bind
            // create it again from the file on the next bind.
            texture->DeleteTexture();
        }
    }
    return true;
}

// Sprite elements are keyed by their zero-padded position ("00000", "00001", …) and read in order
// until the first missing position or kMaxSprites (500). An element with no NAME is skipped
// without ending the list.
void KS_AtlasManager::ReadSprites(KS_Json& json, KSS_Branch* list, KS_Atlas* page, const std::string& image)
{
    const float width = Divisor(page->m_Width);
    const float height = Divisor(page->m_Height);
    for (int32_t i = 0; i < kMaxSprites; ++i) {
        char position[16];
        std::snprintf(position, sizeof(position), "%05d", static_cast<int>(i));
        if (!json.IsExist(position, list))
            break;
        KSS_Branch* element = json.FindBranch(position, list);
        if (!element || !json.IsExist("NAME", element))
            continue;
        const std::string name = json.Get_char("NAME", element);
        KSS_AtlasSprite* sprite = page->AddSprite(name);
        if (!sprite)
            continue;
        sprite->m_Left = json.Get_int("LEFT", element);
        sprite->m_Top = json.Get_int("TOP", element);
        sprite->m_Right = json.Get_int("RIGHT", element);
        sprite->m_Bottom = json.Get_int("BOTTOM", element);
        // Texture coordinates are pixels over page size: LEFT 64 on a 256-wide page gives 0.25. A
        // page without a size divides by 1, leaving the coordinates equal to the pixels.
        sprite->m_TexLeft = sprite->m_Left / width;
        sprite->m_TexTop = sprite->m_Top / height;
        sprite->m_TexRight = sprite->m_Right / width;
        sprite->m_TexBottom = sprite->m_Bottom / height;
        // Sprites of a ".mad" description are never rotated.
        sprite->m_Rotated = false;
        sprite->m_SrcX = json.Get_int("SRC_SX", element);
        sprite->m_SrcY = json.Get_int("SRC_SY", element);
        sprite->m_SrcWidth = json.Get_int("SRC_WIDTH", element);
        sprite->m_SrcHeight = json.Get_int("SRC_HEIGHT", element);
        // The eight CONVEX values are read from keys "0" to "7". Without them the defaults repeat
        // the size: a sprite from (10, 0) to (42, 16) gets {0, 32, 0, 16, 0, 32, 0, 16}.
        if (KSS_Branch* convex = json.FindBranch("CONVEX", element)) {
            for (int c = 0; c < 8; ++c)
                sprite->m_Convex[c] = json.Get_int(std::to_string(c).c_str(), convex);
        } else {
            const int32_t w = sprite->m_Right - sprite->m_Left;
            const int32_t h = sprite->m_Bottom - sprite->m_Top;
            const int32_t defaults[8] = {0, w, 0, h, 0, w, 0, h};
            std::copy(defaults, defaults + 8, sprite->m_Convex);
        }
        // A later load of the same sprite name replaces the earlier lookups, whichever description
        // it came from.
        m_SpriteMap[name] = sprite;
        m_SpriteImages[name] = image;
    }
}

KS_AtlasManager::PageList* KS_AtlasManager::GetAtlas(const char* path)
{
    // LoadAtlas rejects a null path, so a null path gives null here.
    if (!LoadAtlas(path))
        return nullptr;
    auto found = m_Descriptions.find(path);
    return found == m_Descriptions.end() ? nullptr : &found->second;
}

// Scans every description's page list except `except`, so its cost grows with the number of loaded
// pages.
bool KS_AtlasManager::ListedElsewhere(const KS_Atlas* page, const PageList* except) const
{
    for (const auto& description : m_Descriptions)
        if (&description.second != except &&
            std::find(description.second.begin(), description.second.end(), page) != description.second.end())
            return true;
    return false;
}

bool KS_AtlasManager::UnloadAtlas(PageList* pages)
{
    auto description = m_Descriptions.begin();
    // The map is keyed by path, so the owning description is found by comparing the address of its
    // page list.
    while (description != m_Descriptions.end() && &description->second != pages)
        ++description;
    if (description == m_Descriptions.end())
        return false;
    while (!pages->empty()) {
        KS_Atlas* page = pages->front();
        // A page that another loaded description still lists keeps its sprites findable.
        if (!ListedElsewhere(page, pages))
            RemoveSpriteOfImage(page->m_Name);
        // Released before the pop, while the list entry still holds the pointer.
        ReleaseAtlas(page);
        pages->pop_front();
    }
    // Erasing the entry destroys the list itself, so the caller's `pages` pointer no longer refers
    // to anything after this.
    m_Descriptions.erase(description);
    return true;
}

bool KS_AtlasManager::RemoveSpriteOfImage(const std::string& imagePath)
{
    bool removed = false;
    for (auto it = m_SpriteImages.begin(); it != m_SpriteImages.end();) {
        if (it->second != imagePath) {
            ++it;
            continue;
        }
        m_SpriteMap.erase(it->first);
        // erase returns the next element, which keeps the walk valid while both maps lose the
        // entry.
        it = m_SpriteImages.erase(it);
        removed = true;
    }
    return removed;
}

void KS_AtlasManager::ReleaseAtlas(KS_Atlas* page)
{
    if (!page)
        return;
    // A reference count of 1 means this release drops the last reference; the file texture is
    // unlinked only if it still points at this page and not at a newer one.
    if (page->m_RefCount == 1) {
        KS_FileTextureManager* files = KS_FileTextureManager::GetInstance();
        KS_FileTexture* texture = files ? files->FindTexture(page->m_Name.c_str()) : nullptr;
        if (texture && texture->m_Atlas == page)
            texture->m_Atlas = nullptr;
    }
    Release(page);
}

KSS_AtlasSprite* KS_AtlasManager::FindSprite(const char* name)
{
    // A null name is treated as not found.
    auto found = name ? m_SpriteMap.find(name) : m_SpriteMap.end();
    return found == m_SpriteMap.end() ? nullptr : found->second;
}

const char* KS_AtlasManager::FindSpriteImage(const char* name)
{
    auto found = name ? m_SpriteImages.find(name) : m_SpriteImages.end();
    return found == m_SpriteImages.end() ? nullptr : found->second.c_str();
}

KS_Atlas* KS_AtlasManager::FindPage(const char* imagePath)
{
    if (!imagePath)
        return nullptr;
    // Compares names rather than keys, over every live page. "pack_" pages are named by their
    // ".json" path, so an image path never finds them here.
    for (auto& entry : m_Live)
        if (entry.second->m_Name == imagePath)
            return static_cast<KS_Atlas*>(entry.second);
    return nullptr;
}

KS_Atlas* KS_AtlasManager::LoadPackAtlas(const char* imagePath)
{
    // The image path needs "pack_" somewhere in it, and its last ".png" is swapped for ".json".
    if (!imagePath || !*imagePath || !std::strstr(imagePath, "pack_"))
        return nullptr;
    std::string jsonPath = imagePath;
    const size_t extension = jsonPath.rfind(".png");
    if (extension == std::string::npos)
        return nullptr;
    jsonPath.replace(extension, 4, ".json");
    const int64_t key = KeyOf(jsonPath);
    // A companion loaded before returns its existing page with one more reference, without reading
    // the file again.
    if (KS_Atlas* page = static_cast<KS_Atlas*>(AddReference(key)))
        return page;
    KS_Json json;
    // A missing or unreadable companion returns before any page is taken from the pool.
    if (!json.LoadFile(jsonPath.c_str()))
        return nullptr;
    KS_Atlas* page = TakeFree<KS_Atlas>();
    if (!page)
        return nullptr;
    page->m_Name = jsonPath;
    page->m_ID = key;
    KSS_Branch* meta = json.FindBranch("meta");
    KSS_Branch* size = meta ? json.FindBranch("size", meta) : nullptr;
    // The page size comes from meta.size; when it is missing the size is 0, and coordinates are
    // divided by 1.
    page->m_Width = size ? json.Get_float("w", size) : 0.0f;
    page->m_Height = size ? json.Get_float("h", size) : 0.0f;
    const float width = Divisor(page->m_Width);
    const float height = Divisor(page->m_Height);

    if (KSS_Branch* frames = json.FindBranch("frames")) {
        // Each member of "frames" that has an object is one sprite named by the member's key; its
        // rectangle is read from "frame", or from the member itself when that is missing.
        for (const ks::file::KSS_Member& member : frames->m_list) {
            KSS_Branch* child = member.Child();
            if (!child)
                continue;
            KSS_AtlasSprite* sprite = page->AddSprite(std::string(member.m_Key));
            if (!sprite)
                continue;
            KSS_Branch* frame = json.FindBranch("frame", child);
            if (!frame)
                frame = child;
            const int32_t x = json.Get_int("x", frame);
            const int32_t y = json.Get_int("y", frame);
            const int32_t w = json.Get_int("w", frame);
            const int32_t h = json.Get_int("h", frame);
            sprite->m_Left = x;
            sprite->m_Top = y;
            sprite->m_Right = x + w;
            sprite->m_Bottom = y + h;
            sprite->m_Rotated = json.Get_bool("rotated", child);
            KSS_Branch* source = json.FindBranch("sourceSize", child);
            sprite->m_SrcWidth = source ? json.Get_int("w", source) : 0;
            sprite->m_SrcHeight = source ? json.Get_int("h", source) : 0;
            // Only the source size is read from the companion; the source offset is always zero.
            sprite->m_SrcX = 0;
            sprite->m_SrcY = 0;
            // A rotated sprite lies turned on the page: its width runs down the page.
            const int32_t right = sprite->m_Rotated ? sprite->m_Left + (sprite->m_Bottom - sprite->m_Top) : sprite->m_Right;
            // Example: frame x 10, y 20, w 30, h 40, rotated. The rectangle stays 10..40 by
            // 20..60, but the coordinates span 10..50 by 20..50, which is 40 wide and 30 tall on
            // the page.
            const int32_t bottom = sprite->m_Rotated ? sprite->m_Top + (sprite->m_Right - sprite->m_Left) : sprite->m_Bottom;
            sprite->m_TexLeft = sprite->m_Left / width;
            sprite->m_TexTop = sprite->m_Top / height;
            sprite->m_TexRight = right / width;
            sprite->m_TexBottom = bottom / height;
        }
    }
    // Registered only after every sprite is filled in. These sprites never enter m_SpriteMap; they
    // are reached only through the returned page.
    Register(page);
    return page;
}

}  // namespace ks::renderer
