// Owner of what text rendering shares: the FreeType library, the fonts of "font.json", the
// font files their faces read, and the operations on every font at once.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "font/KS_Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <string>

namespace ks::font {

class KS_FontManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_FontManager> {
public:
    KS_FontManager();
    ~KS_FontManager() override;

    // Registers every font "font.json" declares; the argument is not used.
    bool LoadFontSettingJSON(const char* unused = nullptr);
    bool RegisterFont(int32_t fontID, const char* name, ks::file::KSS_Branch* faces);
    KS_Font* GetFont(int32_t fontID);
    void SetBatchDraw(bool on);
    // Whether some font is batching.
    bool IsBatchDraw() const;
    // Frees every font's batches, as batch drawing starts.
    void ClearBatches();
    // Draws every font's deferred batches under an identity modelview.
    void DrawBatches();
    void ClearFontTexture();

    FT_Library GetLibrary() const { return m_Library; }
    bool IsReady() const { return m_Ready; }

    // Font files by path key, each read once and shared by every face that opens it; the copy
    // goes with its last face. Acquire adds a face's reference to a file already read (null
    // when none is); Add enters a new file with one reference.
    uint8_t* AcquireFontFile(int64_t key, uint32_t& size);
    void AddFontFile(int64_t key, uint8_t* data, uint32_t size);
    void ReleaseFontFile(uint8_t* data);

    struct SharedFile {
        uint8_t* m_Data;
        uint32_t m_Size;
        int32_t m_Faces;
    };

    std::map<int32_t, KS_Font*> m_mapFontIDX;
    std::map<std::string, KS_Font*> m_FontsByName;
    bool m_Ready;
    FT_Library m_Library;
    std::map<int64_t, SharedFile> m_FontFiles;

private:
    void InitFreeType();
};

}  // namespace ks::font
