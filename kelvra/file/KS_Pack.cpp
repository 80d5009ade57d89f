// Path resolution and the read order: pack archives, then embedded files and disk.
#include "file/KS_Pack.h"

#include "base/Logger.h"
#include "file/KS_FileBuffer.h"
#include "file/KS_FileSystem.h"
#include "file/KS_PackSystem.h"
#include "file/KS_TempFile.h"

namespace ks::file {

using ks::base::Logger;

namespace {

// The pack archives' turn: registered packs answer for the paths under their prefixes.
bool ReadFromPacks(uint8_t*& data, uint32_t& size, const std::string& path)
{
    KS_PackSystem* packs = KS_PackSystem::GetInstance();
    return packs && packs->LoadFile(data, size, path.c_str());
}

// folder + "/" (only when there is a folder) + tail
std::string JoinFolder(const std::string& folder, const std::string& tail)
{
    // For example ("data", "en/a.txt") gives "data/en/a.txt" and ("", "a.txt") gives "a.txt", so a
    // path with no folder gets no leading separator.
    return folder.empty() ? tail : folder + "/" + tail;
}

}  // namespace

KS_Pack::KS_Pack() = default;

KS_Pack::~KS_Pack()
{
    m_DirRedirects.clear();
    m_LangFolder.clear();
}

bool KS_Pack::Init()
{
    std::string folder;
    GetProgramDirectory(folder);
    // Relative paths of the program's files are relative to its folder, wherever it was started.
    KS_FileSystem::SetWorkingDirectory(folder);
    // The pack layer is optional: with no pack system instance the file system alone serves reads,
    // and Init still returns true.
    if (KS_PackSystem* packs = KS_PackSystem::GetInstance())
        packs->Init();
    return true;
}

void KS_Pack::ResolvePath(const std::string& path, std::string& resolved) const
{
    resolved = path;
    // No existence checks are made when nothing could move the path.
    if (m_DirRedirects.empty() && m_LangFolder.empty())
        return;
    std::string folder, name;
    KS_FileSystem::GetDirectory(folder, path);
    KS_FileSystem::GetFileName(name, path);

    // The redirect key must equal the folder exactly as GetDirectory reports it; the file name
    // part is kept unchanged.
    const auto redirect = m_DirRedirects.find(folder);
    const bool redirected = redirect != m_DirRedirects.end();
    if (redirected)
        folder = redirect->second;

    if (!m_LangFolder.empty()) {
        // Trace, if GetDirectory gives "ui": with "ui" redirected to "ui_hd" and language folder
        // "en/", "ui/logo.png" tries "ui_hd/en/logo.png", then "ui_hd/logo.png", and keeps
        // "ui/logo.png" when neither exists.
        const std::string candidate = JoinFolder(folder, m_LangFolder + name);
        if (KS_FileSystem::Exists(candidate)) {
            resolved = candidate;
            return;
        }
    }
    // Only a moved folder or a language folder makes the rebuilt path worth trying.
    if (!redirected && m_LangFolder.empty())
        return;
    const std::string candidate = JoinFolder(folder, name);
    // Only an existing candidate is taken, so a path that names no file yet, such as a move
    // target, keeps its given spelling.
    if (KS_FileSystem::Exists(candidate))
        resolved = candidate;
}

bool KS_Pack::LoadFile(KS_FileBuffer* buffer, const char* path)
{
    static const char* const kFunction = "ks::file::KS_Pack::LoadFile";
    if (!buffer || !path)
        return false;
    std::string resolved;
    ResolvePath(path, resolved);

    uint8_t* data = nullptr;
    uint32_t size = 0;
    // Packs first: the file system is tried only when no pack yields the entry, which includes a
    // path under a prefix whose pack lacks it.
    if (!ReadFromPacks(data, size, resolved) && !KS_FileSystem::ReadFile(data, size, resolved)) {
        Logger::Report(nullptr, kFunction, "#   Read From File Failed. (%s)", resolved.c_str());
        return false;
    }
    Logger::Report(nullptr, kFunction, "# Read From Success! - %s", resolved.c_str());
    buffer->Assign(data, size);
    return true;
}

bool KS_Pack::Identify(const char* path, std::string& identity) const
{
    if (!path)
        return false;
    std::string resolved;
    ResolvePath(path, resolved);
    // LoadFile's order: the packs, then the file system.
    KS_PackSystem* packs = KS_PackSystem::GetInstance();
    if (packs && packs->Identify(resolved.c_str(), identity))
        return true;
    return KS_FileSystem::Identify(resolved, identity);
}

bool KS_Pack::LoadFilePartial(KS_FileBuffer* buffer, uint32_t offset, uint32_t size,
                              const char* path)
{
    if (!buffer || !path)
        return false;
    std::string resolved;
    ResolvePath(path, resolved);
    uint8_t* data = nullptr;
    // Pack entries are never consulted here; the pack system reads its header and directory
    // through this method, so a pack file's own path is resolved too.
    if (!KS_FileSystem::ReadFilePartial(data, offset, size, resolved)) {
        Logger::Report(nullptr, "ks::file::KS_Pack::LoadFilePartial",
                       "#   Read Partial From File Failed. (%s)", resolved.c_str());
        return false;
    }
    buffer->Assign(data, size);
    return true;
}

bool KS_Pack::DeleteFile(const char* path)
{
    if (!path)
        return false;
    std::string resolved;
    ResolvePath(path, resolved);
    // Deletion touches the file system only; an entry inside a pack cannot be removed this way.
    return KS_FileSystem::Delete(resolved);
}

bool KS_Pack::MoveFile(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    std::string resolvedFrom, resolvedTo;
    ResolvePath(from, resolvedFrom);
    // Each end is resolved on its own; a destination that does not exist yet stays as given,
    // because ResolvePath takes only existing candidates.
    ResolvePath(to, resolvedTo);
    return KS_FileSystem::Move(resolvedFrom, resolvedTo);
}

bool KS_Pack::ReplaceFile(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    std::string resolvedFrom, resolvedTo;
    ResolvePath(from, resolvedFrom);
    ResolvePath(to, resolvedTo);
    return KS_FileSystem::Replace(resolvedFrom, resolvedTo);
}

bool KS_Pack::ReplaceFile(KS_TempFile& from, const char* to)
{
    if (!to)
        return false;
    std::string resolvedTo;
    ResolvePath(to, resolvedTo);
    // Only the destination is resolved; the temp file keeps its own path.
    return from.ReplaceTarget(resolvedTo);
}

void KS_Pack::GetDirectoryOf(std::string& out, const char* path)
{
    // A null path is read as an empty one rather than refused.
    KS_FileSystem::GetDirectory(out, path ? path : "");
}

void KS_Pack::GetFileNameOf(std::string& out, const char* path)
{
    KS_FileSystem::GetFileName(out, path ? path : "");
}

void KS_Pack::StripExtension(std::string& out, const char* path)
{
    const std::string text = path ? path : "";
    const size_t dot = text.rfind('.');
    // For example "dir/x.png" gives "dir/x" and "x.tar.gz" gives "x.tar".
    out = dot == std::string::npos ? std::string() : text.substr(0, dot);
}

}  // namespace ks::file

