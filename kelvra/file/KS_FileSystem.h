// Disk operations under the pack front, and the table of files embedded as resources.
#pragma once
#include "base/Singleton.h"

#include <cstdint>
#include <string>

namespace ks::file {

// Paths are narrow text in the user's code page, with '/' or '\'. Nothing here logs:
// failures are the result (false, 0, null data) and the pack front reports them.
class KS_FileSystem : public ks::base::Singleton<KS_FileSystem> {
public:
    static bool Exists(const std::string& path);
    static bool Delete(const std::string& path);
    // Fails when the target exists: nothing is replaced.
    static bool Move(const std::string& from, const std::string& to);
    // Moves onto the target in one step, replacing a file there; on failure both stay as they
    // were (the old file is never deleted first).
    static bool Replace(const std::string& from, const std::string& to);
    // Replaces an existing target.
    static bool Copy(const std::string& from, const std::string& to);
    // One file on disk under both names, whatever the texts (a short name, a hard link): the
    // volume serial and file index of the two opened files match. False when either cannot
    // be opened.
    static bool IsSameFile(const std::string& first, const std::string& second);
    // CRC-32 as zlib computes it; 0 when the path is null or the file is missing,
    // empty or unreadable.
    static uint32_t GetFileCRC(const char* path);
    // The real size, also past 4 GiB; 0 when the file cannot be opened.
    static uint64_t GetFileSize(const char* path);

    // The whole file in a new K_MemoryManager block that the caller frees.
    // Embedded files answer first when embedded reading is on, last otherwise.
    static bool ReadFile(uint8_t*& data, uint32_t& size, const std::string& path);
    // A text naming the file ReadFile would read for the path, the same for every spelling of
    // that file: the embedded file by name, the file on disk by its path as the file system
    // resolves it, or the container entry. False when ReadFile would find nothing.
    static bool Identify(const std::string& path, std::string& identity);
    // size bytes from offset, disk only.
    static bool ReadFilePartial(uint8_t*& data, uint32_t offset, uint32_t size,
                                const std::string& path);

    // The directory bit, whatever other attributes the folder carries.
    static bool IsDirectory(const std::string& path);
    // The read-only bit of a file or folder there.
    static bool IsReadOnly(const std::string& path);
    // One level; an existing folder counts as made.
    static bool MakeDirectory(const std::string& path);
    // With every missing parent, outermost first.
    static bool MakeDirectories(const std::string& path);
    static bool MakeDirectoryPath(const std::string& path);
    // The process's current directory.
    static bool SetWorkingDirectory(const std::string& path);
    // The absolute form of path against the current directory, with '\' separators, at
    // whatever length it needs; false, out = path, when the system cannot make one.
    static bool GetFullPath(std::string& out, const std::string& path);

    static void GetDirectory(std::string& out, const std::string& path);
    static void GetFileName(std::string& out, const std::string& path);
    static void GetExtension(std::string& out, const std::string& path);

    // The name goes to the found-name text that GetFoundName returns.
    static bool FindFirstByExtension(const std::string& folder, const std::string& extension);
    static const char* GetFoundName();
};

// Embedded files: name (case-sensitive, without folder) -> resource id; the
// resource type is the extension.
void RegisterEmbeddedFile(const std::string& name, uint16_t id);
// On: ReadFile tries embedded files before the disk.
void SetEmbeddedFilesEnabled(bool enabled);
bool LoadResourceFile(uint8_t*& data, uint32_t& size, const std::string& path);

// Every occurrence, left to right, never rescanning replaced text.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
// The program's folder without a trailing separator.
void GetProgramDirectory(std::string& out);

}  // namespace ks::file
