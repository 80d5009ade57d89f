// Script file globals over the file system.
#include "file/KSL_FileSystem.h"

#include "base/Logger.h"
#include "file/KS_FileSystem.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <string>

namespace ks::file {

using ks::base::Logger;

namespace {

const char kCompareString[] = "KSL_FileSystem::Compare_String";

}  // namespace

const char* KSL_FileSystem::File_GetDirectory(const char* path)
{
    if (!path)
        return nullptr;
    // A text of its own, not a scratch slot, so a long path comes back whole.
    thread_local std::string directory;
    KS_FileSystem::GetDirectory(directory, path);
    // The pointer is this thread's own string, so the same thread's next call overwrites it, while
    // calls from other threads leave it alone.
    return directory.c_str();
}

// A null path returns false before any file-system call; the same short-circuit guards Delete,
// Rename, Copy and MakeDir below.
bool KSL_FileSystem::File_IsFileExist(const char* path) { return path && KS_FileSystem::Exists(path); }

// Always false, for any path including null; no cache is looked at.
bool KSL_FileSystem::File_IsFileExistAtCache(const char*) { return false; }

bool KSL_FileSystem::File_IsDirExist(const char* path) { return path && KS_FileSystem::IsDirectory(path); }

uint32_t KSL_FileSystem::File_Size(const char* path)
{
    if (!path)
        return 0;
    const uint64_t size = KS_FileSystem::GetFileSize(path);
    // A 5 GiB file (5368709120 bytes) exceeds UINT32_MAX and comes back as 4294967295; any size
    // that fits is returned unchanged.
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool KSL_FileSystem::File_Delete(const char* path) { return path && KS_FileSystem::Delete(path); }

bool KSL_FileSystem::File_Rename(const char* from, const char* to)
{
    return from && to && KS_FileSystem::Move(from, to);
}

bool KSL_FileSystem::File_Copy(const char* from, const char* to)
{
    return from && to && KS_FileSystem::Copy(from, to);
}

bool KSL_FileSystem::File_MakeDir(const char* path) { return path && KS_FileSystem::MakeDirectoryPath(path); }

void KSL_FileSystem::File_Log(const char* text)
{
    if (text)
        Logger::Report(nullptr, "KSL_FileSystem::Log", "## LUA : %s", text);
}

const char* KSL_FileSystem::File_FindFirst_Ext(const char* folder, const char* extension)
{
    // The returned name is KS_FileSystem's found-name text, read only after FindFirstByExtension
    // succeeded; a null folder or extension returns null without searching.
    if (!folder || !extension || !KS_FileSystem::FindFirstByExtension(folder, extension))
        return nullptr;
    return KS_FileSystem::GetFoundName();
}

bool KSL_FileSystem::File_Compare_String(const char* a, const char* b)
{
    // Each null argument is logged on its own, so two nulls give two entries before the result is
    // false.
    if (!a)
        Logger::Report(nullptr, kCompareString, "## Compare_String a : NULL");
    if (!b)
        Logger::Report(nullptr, kCompareString, "## Compare_String b : NULL");
    return a && b && std::strcmp(a, b) == 0;
}

bool KSL_FileSystem::IS_WINDOWS() { return true; }

bool KSL_FileSystem::IS_ANDROID() { return false; }

bool KSL_FileSystem::IS_TOOL() { return false; }

// timeGetTime counts milliseconds in an unsigned 32-bit value; dividing before the cast keeps the
// result at most 4294967, well inside int32_t.
int32_t KSL_FileSystem::Get_SecondCount() { return static_cast<int32_t>(timeGetTime() / 1000); }

}  // namespace ks::file
