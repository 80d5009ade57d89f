// The one door through which the engine reads a file: packs, then the file system.
#pragma once
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <string>

// windows.h maps these names to their A/W forms; the members keep the plain names.
#undef DeleteFile
#undef MoveFile
#undef ReplaceFile

namespace ks::file {

class KS_FileBuffer;
class KS_TempFile;

class KS_Pack : public ks::base::Singleton<KS_Pack> {
public:
    KS_Pack();
    ~KS_Pack() override;

    // Makes the program's folder current and prepares the pack layer. Always true.
    bool Init();
    // A folder redirect and the language sub-folder (with its own trailing separator)
    // may move a path; with neither set a path resolves to itself.
    void ResolvePath(const std::string& path, std::string& resolved) const;

    // The whole file into the buffer, which then owns a K_MemoryManager block; what the
    // buffer held before is freed. On failure the buffer is left as it was.
    bool LoadFile(KS_FileBuffer* buffer, const char* path);
    // A text naming the file LoadFile would read for the path (a pack entry, an embedded file,
    // a file on disk), the same for every spelling of that file; false when none would be read.
    bool Identify(const char* path, std::string& identity) const;
    // size bytes from offset, from disk only.
    bool LoadFilePartial(KS_FileBuffer* buffer, uint32_t offset, uint32_t size, const char* path);
    bool DeleteFile(const char* path);
    bool MoveFile(const char* from, const char* to);
    // As MoveFile, but a file at `to` is replaced in the same step (KS_FileSystem::Replace).
    bool ReplaceFile(const char* from, const char* to);
    // The open temp file is renamed over `to`, replacing a file there; it stays open.
    bool ReplaceFile(KS_TempFile& from, const char* to);

    static void GetDirectoryOf(std::string& out, const char* path);
    static void GetFileNameOf(std::string& out, const char* path);
    // Text before the last '.' of the whole path; empty when there is no '.'.
    static void StripExtension(std::string& out, const char* path);

    std::map<std::string, std::string> m_DirRedirects;
    std::string m_LangFolder;
};

}  // namespace ks::file
