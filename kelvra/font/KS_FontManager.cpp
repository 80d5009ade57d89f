// The font manager: FreeType start-up, "font.json", font registration and lookups, shared font
// files, and the operations on every font.
#include "font/KS_FontManager.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "file/KS_Json.h"
#include "font/FontDrawing.h"
#include "font/KS_FontVertexMerger.h"

#include <cstring>

namespace ks::font {

using ks::base::Logger;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// The name is relative and fixed; LoadFontSettingJSON ignores its argument and always reads this
// file.
const char kSettingFile[] = "font.json";

}  // namespace

KS_FontManager::KS_FontManager() : m_Ready(false), m_Library(nullptr) { InitFreeType(); }

void KS_FontManager::InitFreeType()
{
    // On failure m_Library is reset to null and m_Ready stays false, so the destructor skips
    // FT_Done_FreeType and both LoadFontSettingJSON and RegisterFont refuse to work.
    if (FT_Init_FreeType(&m_Library) != 0) {
        Logger::Report(nullptr, "ks::font::KS_FontManager::InitFreeType", "# Failed to init FreeType");
        m_Library = nullptr;
        return;
    }
    m_Ready = true;
}

KS_FontManager::~KS_FontManager()
{
    // The fonts close their faces and give their files back here, while the library they
    // belong to still exists; the pool base would destroy them only after it.
    m_mapFontIDX.clear();
    m_FontsByName.clear();
    DeleteAll();
    FlushFreeList();
    // Any shared file still listed after the fonts are destroyed is freed here, whatever its face
    // count.
    for (auto& entry : m_FontFiles)
        ks::base::K_MemoryManager::GetInstance()->Free(entry.second.m_Data);
    m_FontFiles.clear();
    // The library goes last, after every face opened from it has been closed.
    if (m_Library)
        FT_Done_FreeType(m_Library);
    m_Library = nullptr;
    m_Ready = false;
}

bool KS_FontManager::LoadFontSettingJSON(const char*)
{
    static const char kFunction[] = "ks::font::KS_FontManager::LoadFontSettingJSON";
    if (!m_Ready) {
        Logger::Report(nullptr, kFunction, "# LoadFontSettingJSON() Failed. FT_Library is not Initialized.");
        return false;
    }
    KS_Json json;
    KSS_Branch* fonts = nullptr;
    // A file that parses but yields no current branch is reported as the same load failure.
    if (json.LoadFile(kSettingFile) && json.GetCurrentBranch())
        fonts = json.FindBranch("fonts", json.GetRoot());
    if (!fonts) {
        Logger::Report(nullptr, kFunction, "# LoadFontSettingJSON() Failed. KS_Json.LoadFile(%s) return false.",
                       kSettingFile);
        return false;
    }
    // "fonts" must be a JSON array; an object there fails the whole load.
    if (!fonts->m_IsList) {
        Logger::Report(nullptr, kFunction, "# LoadFontSettingJSON() Failed. \"%s\" is invalid data.", kSettingFile);
        return false;
    }
    for (const ks::file::KSS_Member& member : fonts->m_list) {
        KSS_Branch* font = member.Child();
        // Entries that are not objects are skipped silently rather than failing the load.
        if (!font || font->m_IsList)
            continue;
        const int32_t id = json.Get_int("fontID", font);
        const char* name = json.FindValue("fontName", font);
        // A missing name, or one whose text is "null", aborts the load; fonts registered before
        // this entry stay registered.
        if (!name || std::strcmp(name, "null") == 0) {
            Logger::Report(nullptr, kFunction,
                           "# LoadFontSettingJSON() Failed. \"%s\" is invalid data. (fontID:%d, fontName is NULL)",
                           kSettingFile, id);
            return false;
        }
        // faces is passed on as found, possibly null, and KS_Font::Create decides what that means.
        KSS_Branch* faces = json.FindBranch("faces", font);
        if (!RegisterFont(id, name, faces)) {
            Logger::Report(nullptr, kFunction, "# RegisterFont() Failed. [idx:%d, name:%s, filename:%s]", id, name,
                           kSettingFile);
            return false;
        }
    }
    return true;
}

bool KS_FontManager::RegisterFont(int32_t fontID, const char* name, KSS_Branch* faces)
{
    static const char kFunction[] = "ks::font::KS_FontManager::RegisterFont";
    if (!name) {
        Logger::Report(nullptr, kFunction, "# RegisterFont() Failed. [name: NULL]");
        return false;
    }
    if (!*name) {
        Logger::Report(nullptr, kFunction, "# RegisterFont() Failed. name is Empty string.");
        return false;
    }
    // Only names are checked for duplicates. A repeated fontID passes, and the assignment to
    // m_mapFontIDX below replaces the earlier font under that ID.
    auto named = m_FontsByName.find(name);
    if (named != m_FontsByName.end() && named->second) {
        Logger::Report(nullptr, kFunction, "# RegisterFont() Failed. The FONT(%s) already exists.", name);
        return false;
    }
    if (!m_Ready) {
        Logger::Report(nullptr, kFunction, "# RegisterFont() Failed. FT_Library is not Initialized.");
        return false;
    }
    // The font is allocated from the pool base. If Create fails, the font is entered in neither
    // map.
    KS_Font* font = NewObject<KS_Font>();
    if (!font) {
        Logger::Report(nullptr, kFunction, "# KS_Font *newFont = KSD_Font_New; Failed.");
        return false;
    }
    if (!font->Create(fontID, faces, name)) {
        Logger::Report(nullptr, kFunction, "# KS_Font->Create() Failed.");
        return false;
    }
    m_mapFontIDX[fontID] = font;
    m_FontsByName[name] = font;
    return true;
}

KS_Font* KS_FontManager::GetFont(int32_t fontID)
{
    auto found = m_mapFontIDX.find(fontID);
    if (found == m_mapFontIDX.end())
        return nullptr;
    // A null entry is logged but still returned as null, so callers test the result the same way
    // in both cases.
    if (!found->second)
        Logger::Report(nullptr, "ks::font::KS_FontManager::GetFont", "# m_mapFontIDX has key(%d). But font is NULL.",
                       fontID);
    return found->second;
}

void KS_FontManager::SetBatchDraw(bool on)
{
    for (auto& entry : m_mapFontIDX)
        if (entry.second)
            entry.second->m_BatchDraw = on;
}

bool KS_FontManager::IsBatchDraw() const
{
    // Example: with fonts 1 and 2, where only font 2 is batching, the loop returns true on font 2.
    for (const auto& entry : m_mapFontIDX)
        if (entry.second && entry.second->m_BatchDraw)
            return true;
    return false;
}

void KS_FontManager::ClearBatches()
{
    for (auto& entry : m_mapFontIDX)
        if (entry.second && entry.second->m_VertexMerger)
            entry.second->m_VertexMerger->ClearBatches();
}

void KS_FontManager::DrawBatches()
{
    // Quads laid out in batch mode already carry the modelview of their layout time.
    IdentityModelview identity;
    // The IdentityModelview object lives through the whole loop, so each font's DrawText runs
    // under it.
    for (auto& entry : m_mapFontIDX)
        if (entry.second)
            entry.second->DrawText();
}

void KS_FontManager::ClearFontTexture()
{
    Logger::Report(nullptr, "ks::font::KS_FontManager::ClearFontTexture", "# ClearFontTexture");
    for (auto& entry : m_mapFontIDX)
        if (entry.second)
            entry.second->ClearFontTexture();
}

uint8_t* KS_FontManager::AcquireFontFile(int64_t key, uint32_t& size)
{
    auto found = m_FontFiles.find(key);
    if (found == m_FontFiles.end())
        return nullptr;
    // Each successful acquire adds one to the count and must be balanced by one ReleaseFontFile.
    ++found->second.m_Faces;
    size = found->second.m_Size;
    return found->second.m_Data;
}

void KS_FontManager::AddFontFile(int64_t key, uint8_t* data, uint32_t size)
{
    // An entry already stored under this key is replaced and its count reset to one, without
    // freeing its old data.
    m_FontFiles[key] = SharedFile{data, size, 1};
}

void KS_FontManager::ReleaseFontFile(uint8_t* data)
{
    // Faces hold only the data pointer, so the search is a linear scan by pointer. A pointer that
    // is not found is ignored.
    for (auto it = m_FontFiles.begin(); it != m_FontFiles.end(); ++it) {
        if (it->second.m_Data != data)
            continue;
        // Example: a file shared by two faces has a count of 2. The first release leaves it at 1,
        // and the second frees the copy and erases the entry. The return right after the erase
        // keeps the invalidated iterator from being used.
        if (--it->second.m_Faces <= 0) {
            ks::base::K_MemoryManager::GetInstance()->Free(data);
            m_FontFiles.erase(it);
        }
        return;
    }
}

}  // namespace ks::font
