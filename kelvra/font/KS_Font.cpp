// Fonts: faces from "font.json", character keys, the glyph cache with shelf packing into glyph
// pages, page materials, and drawing the requested text batches.
#include "font/KS_Font.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "base/PathKey.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "file/KS_Json.h"
#include "font/FontDrawing.h"
#include "font/KS_FontManager.h"
#include "font/KS_FontVertexMerger.h"
#include "font/KS_FontVtxMergerManager.h"
#include "renderer/KS_WritableTexManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace ks::font {

using ks::base::K_MemoryManager;
using ks::base::Logger;
using ks::file::KSS_Branch;
using ks::renderer::KS_WritableTexManager;
using ks::renderer::KS_WritableTexture;

namespace {

// The float machine epsilon; the font-wide metrics count as unset while their magnitude is at most
// this.
const float kEpsilon = 1.1920929e-7f;

// Only members whose child is an object, not a list, describe a face; any other member of the
// faces branch is skipped.
bool IsObject(const ks::file::KSS_Member& member) { return member.Child() && !member.Child()->m_IsList; }

}  // namespace

// The page cursor starts at (1, 1), so one texel of border is kept above and left of the first
// glyph.
KS_Font::KS_Font()
    : m_FontID(0), m_XPpem(0), m_YPpem(0), m_LineHeight(0.0f), m_Ascender(0.0f), m_Height(0.0f), m_Created(false),
      m_BatchDraw(false), m_CurrentPage(nullptr), m_PenX(1), m_PenY(1), m_ShelfHeight(0), m_VertexMerger(nullptr),
      m_TexelBuffer(nullptr), m_TexelCapacity(0), m_BlurBuffer(nullptr), m_BlurCapacity(0), m_LastIdleSweep(0)
{
}

KS_Font::~KS_Font()
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    if (m_TexelBuffer)
        memory->Free(m_TexelBuffer);
    if (m_BlurBuffer)
        memory->Free(m_BlurBuffer);
    m_TexelBuffer = m_BlurBuffer = nullptr;
    m_TexelCapacity = m_BlurCapacity = 0;
    ReleaseFaces();
    if (m_VertexMerger)
        if (KS_FontVtxMergerManager* mergers = KS_FontVtxMergerManager::GetInstance())
            mergers->Release(m_VertexMerger);
    m_VertexMerger = nullptr;
    m_mapCharInfo.clear();
    m_LayoutCache.clear();
    m_Materials.clear();
}

// A face is closed before its file goes: FreeType reads the file for the face's lifetime.
void KS_Font::ReleaseFaces()
{
    // Each face is closed before its file buffer goes back to the manager.
    KS_FontManager* manager = KS_FontManager::GetInstance();
    for (KSS_FontFace* face : m_Faces) {
        if (face->m_Face)
            FT_Done_Face(face->m_Face);
        if (face->m_FontBuf && manager)
            manager->ReleaseFontFile(face->m_FontBuf);
        // Records are raw K_MemoryManager blocks filled by memset in Create, so they are freed
        // without any destructor call.
        K_MemoryManager::GetInstance()->Free(face);
    }
    m_Faces.clear();
}

bool KS_Font::Create(int32_t fontID, KSS_Branch* faces, const char* name)
{
    static const char kFunction[] = "ks::font::KS_Font::Create";
    // Cleared first, so a Create that fails at any check below leaves FTSetCharSizeList refusing
    // to run.
    m_Created = false;
    if (!name || !*name) {
        Logger::Report(nullptr, kFunction, "# Create() Failed. [fontName: Empty]");
        return false;
    }
    if (!faces) {
        Logger::Report(nullptr, kFunction, "# Create() Failed. [jsonFaces: NULL]");
        return false;
    }
    KS_FontManager* manager = KS_FontManager::GetInstance();
    if (!manager || !manager->IsReady()) {
        Logger::Report(nullptr, kFunction, "# Create() Failed. FT_Library is not Initialized.");
        return false;
    }
    m_FontID = fontID;
    m_Name = name;
    // At least one object entry is required; entries that fail later are skipped one by one, so
    // Create can succeed with fewer faces than entries, even none.
    if (std::none_of(faces->m_list.begin(), faces->m_list.end(), IsObject)) {
        Logger::Report(nullptr, kFunction, "# json.GotoFirstBranch() return false.");
        return false;
    }

    ks::file::KS_Json json;  // lookups on the given branches only
    for (const ks::file::KSS_Member& member : faces->m_list) {
        if (!IsObject(member))
            continue;
        KSS_Branch* entry = member.Child();
        const char* file = json.FindValue("fontFile", entry);
        if (!file) {
            Logger::Report(nullptr, kFunction, "# Font filename is NULL!");
            continue;
        }
        const int32_t faceIdx = json.Get_int("faceIdx", entry);
        const int32_t size = json.Get_int("size", entry);
        const int32_t dpi = json.Get_int("dpi", entry);
        const int32_t bold = json.Get_int("bold", entry);
        const int32_t outline = json.Get_int("outline", entry);
        const int32_t blur = json.Get_int("blur", entry);

        // Faces of one file share one copy of it.
        const int64_t fileKey = ks::base::MakePathKey(file, static_cast<int32_t>(std::strlen(file)));
        uint32_t fileSize = 0;
        // Null when the manager holds no copy under this key; the file is then read once below and
        // registered with AddFontFile.
        uint8_t* fontBuf = manager->AcquireFontFile(fileKey, fileSize);
        if (!fontBuf) {
            ks::file::KS_FileReaderManager* readers = ks::file::KS_FileReaderManager::GetInstance();
            ks::file::KS_FileReader* reader = readers ? readers->New() : nullptr;
            if (!reader) {
                Logger::Report(nullptr, kFunction, "# KS_FileReader *reader = KSD_FileReader_New; Failed.");
                continue;
            }
            if (!reader->Create(file)) {
                Logger::Report(nullptr, kFunction, "# KS_FileReader->Create() Failed. [filename:%s]", file);
                readers->Release(reader);
                continue;
            }
            fileSize = reader->GetSize();
            // An empty file gives no buffer, and the entry is skipped just as for a failed
            // allocation.
            fontBuf = fileSize ? K_MemoryManager::GetInstance()->Alloc(fileSize) : nullptr;
            if (!fontBuf) {
                Logger::Report(nullptr, kFunction, "# LPBYTE fontBuf = K_Alloc(%d) Failed. [filename:%s]",
                               static_cast<int>(fileSize), file);
                readers->Release(reader);
                continue;
            }
            // The bytes are copied out because the reader is released on the next line.
            std::memcpy(fontBuf, reader->GetBuffer(), fileSize);
            readers->Release(reader);
            manager->AddFontFile(fileKey, fontBuf, fileSize);
        }

        FT_Face face = nullptr;
        // faceIdx picks the face inside the file; on failure the buffer goes back through
        // ReleaseFontFile, as on every failure after it was obtained.
        const FT_Error error = FT_New_Memory_Face(manager->GetLibrary(), fontBuf, static_cast<FT_Long>(fileSize),
                                                  faceIdx, &face);
        if (error != 0) {
            Logger::Report(nullptr, kFunction, "# FT_New_Memory_Face() Failed. [result: %d, fontName: %s]",
                           static_cast<int>(error), name);
            manager->ReleaseFontFile(fontBuf);
            continue;
        }
        KSS_FontFace* record = reinterpret_cast<KSS_FontFace*>(K_MemoryManager::GetInstance()->Alloc(sizeof(KSS_FontFace)));
        if (!record) {
            FT_Done_Face(face);
            manager->ReleaseFontFile(fontBuf);
            continue;
        }
        std::memset(record, 0, sizeof(KSS_FontFace));
        record->m_Face = face;
        record->m_FontBuf = fontBuf;
        record->m_FaceIdx = faceIdx;
        record->m_SizeW = size;
        // Width and height both take the single "size" value, so the character size is the same on
        // both axes.
        record->m_SizeH = size;
        record->m_Dpi = dpi;
        record->m_Bold = bold;
        record->m_Outline = outline;
        record->m_Blur = blur;
        m_Faces.push_back(record);
    }

    // Set before the metrics pass, which refuses to run otherwise; with no faces loaded that pass
    // succeeds with every metric left at zero.
    m_Created = true;
    if (!FTSetCharSizeList())
        return false;
    // The result is not checked: GetCharInfo allocates again while m_CurrentPage is null.
    AllocNewFontTexture();
    return true;
}

bool KS_Font::FTSetCharSizeList()
{
    static const char kFunction[] = "ks::font::KS_Font::FTSetCharSizeList";
    if (!m_Created) {
        Logger::Report(nullptr, kFunction, "# FTSetCharSize() Failed. The font is not created.");
        return false;
    }
    m_XPpem = m_YPpem = 0;
    m_LineHeight = m_Ascender = m_Height = 0.0f;
    for (KSS_FontFace* record : m_Faces) {
        FT_Face face = record->m_Face;
        // Sizes are points in 26.6 fixed point, hence the factor 64: size 16 becomes 1024, at
        // m_Dpi dots per inch on both axes.
        const FT_Error error = FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(record->m_SizeW) * 64,
                                                static_cast<FT_F26Dot6>(record->m_SizeH) * 64,
                                                static_cast<FT_UInt>(record->m_Dpi), static_cast<FT_UInt>(record->m_Dpi));
        if (error != 0) {
            Logger::Report(nullptr, kFunction,
                           "# FT_Set_Char_Size() Failed. [result: %ld, filename: $s, sizeW: %d, sizeH: %d, dpi: %d]",
                           static_cast<long>(error), record->m_SizeW, record->m_SizeH, record->m_Dpi);
            return false;
        }
        const FT_Size_Metrics& metrics = face->size->metrics;
        record->m_XPpem = metrics.x_ppem;
        record->m_YPpem = metrics.y_ppem;
        // Pixels per em over units per em scales the largest vertical advance to pixels: y_ppem
        // 16, units_per_EM 2048 and max_advance_height 2400 give 18.75, rounded up to 19; zero
        // units per em gives 0.
        record->m_LineHeight =
            face->units_per_EM
                ? std::ceil(static_cast<float>(metrics.y_ppem) / static_cast<float>(face->units_per_EM) *
                            static_cast<float>(face->max_advance_height))
                : 0.0f;
        // Ascender and descender are 26.6 pixel values and the descender is negative, so 896 and
        // -256 give an ascender of 14 and a height of 14 + 4 = 18.
        record->m_Ascender = std::floor(static_cast<float>(metrics.ascender) / 64.0f);
        record->m_Height = std::floor(record->m_Ascender - static_cast<float>(metrics.descender) / 64.0f);

        // The first face with a nonzero value sets each font-wide metric; later faces only fill
        // metrics that are still unset.
        if (m_XPpem == 0)
            m_XPpem = record->m_XPpem;
        if (m_YPpem == 0)
            m_YPpem = record->m_YPpem;
        if (std::fabs(m_LineHeight) <= kEpsilon)
            m_LineHeight = record->m_LineHeight;
        if (std::fabs(m_Ascender) <= kEpsilon)
            m_Ascender = record->m_Ascender;
        if (std::fabs(m_Height) <= kEpsilon)
            m_Height = record->m_Height;
    }
    return true;
}

// Returns the bytes to step over: 1 for ASCII, 2 or 3 for a complete sequence, the bytes taken for
// a cut one (key left without a character), or -1 for a lead byte that starts no one- to
// three-byte sequence.
int32_t KS_Font::MakeKey(KSS_GlyphKey& key, const char* text, int32_t length, int32_t bold, int32_t outline,
                         int32_t blur)
{
    static const char kFunction[] = "ks::font::KS_Font::MakeKey";
    key = KSS_GlyphKey();
    key.m_Bold = static_cast<int8_t>(bold);
    key.m_Outline = static_cast<int8_t>(outline);
    key.m_Blur = static_cast<int8_t>(blur);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    // The first byte is read before length is looked at, so callers must pass at least one byte.
    const uint8_t lead = bytes[0];
    if (lead < 0x80) {
        key.m_Char = lead;
        return 1;
    }
    // 0xC3 leads two bytes and 0xE4 three; a four-byte lead such as 0xF0 or a stray continuation
    // byte gives -1, so only characters up to U+FFFF get a key.
    const int32_t count = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : -1;
    if (count < 0) {
        Logger::Report(nullptr, kFunction, "KSD_UTF8_CharBytes(ch) == -1. %x", static_cast<int>(static_cast<int8_t>(lead)));
        return -1;
    }
    // A sequence cut by the end of the text or by a byte that does not continue it is no
    // character; the bytes that belong to it are skipped together.
    int32_t taken = 1;
    // Stops at length or at the first byte that is not 10xxxxxx: "E4 B8" with length 2 ends with
    // taken 2, and both bytes are skipped.
    while (taken < count && taken < length && (bytes[taken] & 0xC0) == 0x80)
        ++taken;
    if (taken < count) {
        Logger::Report(nullptr, kFunction, "converter->ConvertString() failed. %s, charCnt:%d",
                       std::string(text, static_cast<size_t>(taken)).c_str(), count);
        return taken;
    }
    // The lead's payload bits go highest: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, and E4 B8 AD gives
    // 0x4E2D.
    key.m_Char = count == 2 ? (lead & 0x1F) << 6 | (bytes[1] & 0x3F)
                            : (lead & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F);
    return count;
}

KSS_CharInfo* KS_Font::GetCharInfo(const KSS_GlyphKey& key)
{
    static const char kFunction[] = "ks::font::KS_Font::GetCharInfo";
    // A key seen before returns its record, also one kept for a glyph without a bitmap; the logs
    // flag a missing page or one with no GL name but do not refuse it.
    auto cached = m_mapCharInfo.find(key);
    if (cached != m_mapCharInfo.end()) {
        if (!cached->second.m_pWTex)
            Logger::Report(nullptr, kFunction, "m_mapCharInfo[rKey].m_pWTex == NULL");
        else if (cached->second.m_pWTex->m_GLName == 0)
            Logger::Report(nullptr, kFunction, "m_mapCharInfo[rKey].m_pWTex->GetTextureID() == 0");
        return &cached->second;
    }
    if (!m_CurrentPage)
        AllocNewFontTexture();
    // The record is inserted before loading and is erased again below only for an oversized image.
    KSS_CharInfo& record = m_mapCharInfo[key];
    record = KSS_CharInfo{};
    if (m_Faces.empty())
        return nullptr;

    // The first face that has the character; else the missing-glyph image of the first face.
    KSS_FontFace* chosen = nullptr;
    FT_UInt index = 0;
    for (KSS_FontFace* face : m_Faces) {
        const FT_UInt found = FT_Get_Char_Index(face->m_Face, static_cast<FT_ULong>(key.m_Char));
        // Index 0 is FreeType's missing-glyph slot, so it counts as not found, as does an index
        // past the face's glyph count.
        if (found != 0 && static_cast<FT_Long>(found) < face->m_Face->num_glyphs) {
            chosen = face;
            index = found;
            break;
        }
    }
    int8_t boldLevel = 0, outlineLevel = 0, blurLevel = 0;
    // Effect levels are the face's levels times the key's, so a key level of 0 switches an effect
    // off; when no face has the character all three stay 0 and glyph 0 of the first face is used.
    if (chosen) {
        boldLevel = static_cast<int8_t>(chosen->m_Bold * key.m_Bold);
        outlineLevel = static_cast<int8_t>(chosen->m_Outline * key.m_Outline);
        blurLevel = static_cast<int8_t>(chosen->m_Blur * key.m_Blur);
    } else {
        chosen = m_Faces.front();
    }

    KSS_GlyphImage image;
    FT_Error error = LoadGlyphImage(*chosen, index, boldLevel, key.m_Outline, outlineLevel, image);
    if (error != 0) {
        // Never from what the glyph slot held before: the missing-glyph image, else nothing.
        Logger::Report(nullptr, kFunction, "# FT_Load_Glyph() Failed. [result: %d, char: %d, glyphIndex: %u]",
                       static_cast<int>(error), key.m_Char, static_cast<unsigned>(index));
        // The failed image is dropped and glyph 0 of the same face tried once; if that fails too
        // the image stays empty and the record gets no bitmap.
        image.Release();
        if (index != 0) {
            index = 0;
            error = LoadGlyphImage(*chosen, index, boldLevel, key.m_Outline, outlineLevel, image);
        }
        if (error != 0)
            image.Release();
    }

    // A margin of blurLevel texels is added on every side: a 10 x 12 bitmap with level 2 takes 14
    // x 16.
    const uint32_t margin = key.m_Blur > 0 && blurLevel > 0 ? static_cast<uint32_t>(blurLevel) : 0;
    const uint32_t width = image.m_Bitmap.width + 2 * margin;
    const uint32_t height = image.m_Bitmap.rows + 2 * margin;

    // An image that no page can hold is refused before the cursor moves, so that it leaves
    // the shelf as it was for the glyphs after it.
    if (width > kPageSize - 2 || height > kPageSize - 1) {
        Logger::Report(nullptr, kFunction, "TOO LARGE TEXTURE TO RENDER!!");
        // Erased so that no empty record stays in the map; the same key is loaded again on every
        // request.
        m_mapCharInfo.erase(key);
        return nullptr;
    }
    // Shelf packing at the page cursor.
    const uint32_t newShelf = std::max(m_ShelfHeight, height + 1);
    m_ShelfHeight = newShelf;
    // Too wide for the rest of the row: a new row starts below the shelf, and if that row cannot
    // hold the shelf a new page starts; the new shelf is this glyph's height plus one.
    if (m_PenX + width >= kPageSize) {
        m_PenY += newShelf;
        m_PenX = 1;
        if (m_PenY + newShelf >= kPageSize)
            AllocNewFontTexture();
        m_ShelfHeight = height + 1;
    } else if (m_PenY + newShelf >= kPageSize) {
        // The glyph fits across, but the shelf it grows would pass the bottom of the page, so a
        // new page starts.
        AllocNewFontTexture();
        m_ShelfHeight = height + 1;
    }

    record.m_Ch = key.m_Char;
    record.m_Width = width;
    record.m_Height = height;
    record.m_Outline = outlineLevel;
    record.m_OffsetX = static_cast<float>(image.m_Left) - static_cast<float>(margin);
    record.m_HoriBearingY = image.m_HoriBearingY;
    record.m_HoriAdvance = image.m_HoriAdvance;
    const float page = static_cast<float>(kPageSize);
    // Coordinates are page fractions of the glyph's box at the cursor: pen x 1 and width 14 give u
    // from 1 / kPageSize to 15 / kPageSize.
    record.m_UMin = static_cast<float>(m_PenX) / page;
    record.m_VMin = static_cast<float>(m_PenY) / page;
    record.m_UMax = static_cast<float>(m_PenX + width) / page;
    record.m_VMax = static_cast<float>(m_PenY + height) / page;
    // Null when the last page allocation failed.
    record.m_pWTex = m_CurrentPage;

    // Only an image with pixels is written and moves the cursor, by its width plus one texel of
    // gap; a blank glyph keeps its advance but takes no room.
    if (image.m_Bitmap.buffer) {
        WriteGlyph(key, *chosen, index, boldLevel, blurLevel, margin, image, width, height);
        m_PenX += width + 1;
    }
    return &record;
}

KS_WritableTexture* KS_Font::AllocNewFontTexture()
{
    static const char kFunction[] = "ks::font::KS_Font::AllocNewFontTexture";
    m_PenX = 1;
    m_PenY = 1;
    m_ShelfHeight = 0;
    // No glyph may go to the page it replaces, which is full.
    m_CurrentPage = nullptr;
    KS_WritableTexManager* textures = KS_WritableTexManager::GetInstance();
    KS_WritableTexture* page = textures ? textures->New(m_Name.c_str()) : nullptr;
    if (!page) {
        Logger::Report(nullptr, kFunction, "# pTex is Null.");
        return nullptr;
    }
    // Created zero-filled, without a copy in memory.
    if (!page->Create(static_cast<int32_t>(kPageSize), static_cast<int32_t>(kPageSize), 0, true) ||
        page->m_GLName == 0) {
        Logger::Report(nullptr, kFunction, "# pTex->Create Failed.");
        page->DeleteTexture();
        textures->Release(page);
        return nullptr;
    }
    // m_Pages holds every page this font created, full ones included, until ClearFontTexture
    // releases them.
    m_Pages.push_back(page);
    m_CurrentPage = page;
    return page;
}

// Reuses the buffer when it already holds count words; otherwise frees it without copying and
// allocates exactly count words. Zero count or more than 32 bits of bytes leaves it null, capacity
// 0, result false.
bool KS_Font::GrowBuffer(uint32_t*& buffer, uint32_t& capacity, uint32_t count)
{
    if (buffer && capacity >= count)
        return true;
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    if (buffer)
        memory->Free(buffer);
    capacity = 0;
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(uint32_t);
    buffer = bytes && bytes <= 0xFFFFFFFFu ? reinterpret_cast<uint32_t*>(memory->Alloc(static_cast<uint32_t>(bytes)))
                                           : nullptr;
    if (!buffer)
        return false;
    capacity = count;
    return true;
}

// One material per page; a failed NewPageMaterial is not cached, so the next call for that page
// tries again.
ks::renderer::KS_Material* KS_Font::GetMaterial(KS_WritableTexture* page)
{
    if (!page)
        return nullptr;
    auto found = m_Materials.find(page);
    if (found != m_Materials.end())
        return found->second;
    ks::renderer::KS_Material* material = NewPageMaterial(page);
    if (material)
        m_Materials[page] = material;
    return material;
}

KS_FontVertexMerger* KS_Font::GetVertexMerger()
{
    if (!m_VertexMerger) {
        KS_FontVtxMergerManager* mergers = KS_FontVtxMergerManager::GetInstance();
        m_VertexMerger = mergers ? mergers->New() : nullptr;
        if (!m_VertexMerger)
            Logger::Report(nullptr, "ks::font::KS_Font::GetVertexMerger", "# KSD_FontVertexMerger_New Failed!!");
    }
    return m_VertexMerger;
}

void KS_Font::ClearFontTexture()
{
    // Cleared first, so no glyph goes to a page about to be deleted; the next GetCharInfo
    // allocates a fresh page.
    m_CurrentPage = nullptr;
    if (KS_WritableTexManager* textures = KS_WritableTexManager::GetInstance())
        for (KS_WritableTexture* page : m_Pages) {
            page->DeleteTexture();
            textures->Release(page);
        }
    m_Pages.clear();
    // Materials and batches refer to the deleted pages, and cached glyph records and layouts to
    // their coordinates, so all of them go too.
    for (auto& entry : m_Materials)
        ReleasePageMaterial(entry.second);
    m_Materials.clear();
    if (KS_FontVertexMerger* merger = GetVertexMerger())
        merger->ClearBatches();
    m_mapCharInfo.clear();
    m_LayoutCache.clear();
}

bool KS_Font::DrawText()
{
    if (!m_VertexMerger)
        return false;
    // In batch mode the queued text stays queued, nothing is drawn and the idle sweep is skipped.
    if (m_BatchDraw)
        return true;
    KSS_TextBatch merged;
    // Merge combines the queued batches into merged's vertex sets; empty sets and sets whose
    // material has no page are not drawn.
    m_VertexMerger->Merge(merged);
    for (auto& entry : merged.m_VertexSets)
        if (entry.second.m_VertexCount > 0 && PageOf(entry.second.m_Material))
            DrawGlyphSet(entry.second);
    FreeIdleLayouts(KS_FontVertexMerger::Now());
    return true;
}

// At most once a second: texts not asked for in a while give their batch and layout back, so
// that a text that changes every frame (a counter) does not grow the caches for ever.
void KS_Font::FreeIdleLayouts(uint64_t now)
{
    // The second test keeps now - kIdleMilliseconds below from wrapping under zero.
    if (now - m_LastIdleSweep < 1000 || now < kIdleMilliseconds)
        return;
    m_LastIdleSweep = now;
    const uint64_t before = now - kIdleMilliseconds;
    if (m_VertexMerger)
        m_VertexMerger->FreeIdleBatches(before);
    for (auto it = m_LayoutCache.begin(); it != m_LayoutCache.end();) {
        // erase returns the next entry, so the iterator advances only when nothing was erased.
        if (it->second.m_LastUse < before)
            it = m_LayoutCache.erase(it);
        else
            ++it;
    }
}

}  // namespace ks::font
