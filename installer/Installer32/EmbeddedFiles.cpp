/*
 * Pairs each embedded file name with its resource id from EmbeddedFiles.h, registers every pair
 * with the file system, and then turns embedded reading on.
 */
#include "EmbeddedFiles.h"

#include "file/KS_FileSystem.h"

#include <cstdint>

void RegisterEmbeddedFiles()
{
    // The names are what the program asks the file system for; each id is a 16-bit resource id
    // defined in EmbeddedFiles.h.
    static const struct {
        const char* name;
        uint16_t id;
    } kFiles[] = {
        {"main_install.kpj", IDR_MAIN_INSTALL_KPJ},
        {"main_install.kse", IDR_MAIN_INSTALL_KSE},
        {"main_install.kss", IDR_MAIN_INSTALL_KSS},
        {"main_ui.mad", IDR_MAIN_UI_MAD},
        {"main_ui_0.png", IDR_MAIN_UI_0_PNG},
        {"color.json", IDR_COLOR_JSON},
        {"font.json", IDR_FONT_JSON},
        {"string.json", IDR_STRING_JSON},
        {"NotoSansCJKkr-Bold.otf", IDR_NOTO_SANS_CJK_KR_BOLD_OTF},
        {"main_install.lua", IDR_MAIN_INSTALL_LUA},
        {"download.lua", IDR_DOWNLOAD_LUA},
        {"request_post.lua", IDR_REQUEST_POST_LUA},
        {"registry_windows.lua", IDR_REGISTRY_WINDOWS_LUA},
        {"type_url.lua", IDR_TYPE_URL_LUA},
    };
    for (const auto& file : kFiles)
        ks::file::RegisterEmbeddedFile(file.name, file.id);
    ks::file::SetEmbeddedFilesEnabled(true);
}
