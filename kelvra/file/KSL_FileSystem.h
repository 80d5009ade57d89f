// The file functions that scripts call as globals: plain functions over KS_FileSystem and the
// path helpers, usable from C++ as well. A null text is refused with the empty result.
#pragma once
#include <cstdint>

namespace ks::file {

class KSL_FileSystem {
public:
    // The text before the last '/' or '\', whole; empty without a separator, null for null.
    // Valid until the calling thread's next call.
    static const char* File_GetDirectory(const char* path);
    // On disk (file or folder) or in a file map.
    static bool File_IsFileExist(const char* path);
    static bool File_IsFileExistAtCache(const char* path);
    // The directory bit, also on a read-only or hidden folder.
    static bool File_IsDirExist(const char* path);
    // The size in bytes; 4 GiB or more gives 4294967295; 0 when the file cannot be opened.
    static uint32_t File_Size(const char* path);
    static bool File_Delete(const char* path);
    // Fails when the target exists.
    static bool File_Rename(const char* from, const char* to);
    // Replaces an existing target.
    static bool File_Copy(const char* from, const char* to);
    // The folder and its missing parents; true at once inside a file map.
    static bool File_MakeDir(const char* path);
    // Logs the text as an argument, never as a format.
    static void File_Log(const char* text);
    // The bare name of the first match of folder + "/*." + extension, in one text shared by
    // every caller; null when nothing matches.
    static const char* File_FindFirst_Ext(const char* folder, const char* extension);
    // Byte for byte; a null text is logged and gives false.
    static bool File_Compare_String(const char* a, const char* b);

    static bool IS_WINDOWS();
    // IS_IOS as well.
    static bool IS_ANDROID();
    // The tool-build flag: never set in this program.
    static bool IS_TOOL();
    // Whole seconds since the system started, wrapping with timeGetTime.
    static int32_t Get_SecondCount();
};

}  // namespace ks::file
