// Path conversion through the scratch ring of the memory manager.
#include "file/PathConversion.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "file/UserLocale.h"

namespace ks::win32 {

namespace {

using ks::base::K_MemoryManager;

// A zeroed run of the ring for `bytes` bytes; an empty one-slot run when `bytes` exceeds what one
// run may hold (then `bytes` is set to 0 so that nothing is converted into it).
uint8_t* ReserveCleared(uint32_t& bytes, const char* function, const char* step)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    if (!memory)
        return nullptr;
    uint8_t* run = memory->ReserveScratch(bytes);
    if (!run) {
        ks::base::Logger::Report(nullptr, function, "# %s() Failed. The text needs %u bytes.", step,
                                 bytes);
        bytes = 0;
        run = memory->ReserveScratch(4);
        if (run)
            memset(run, 0, 4);
        return run;
    }
    memset(run, 0, std::max<uint32_t>(bytes, 4));
    return run;
}

// Whole slots of a run of `bytes`.
uint32_t RunBytes(uint32_t bytes)
{
    const uint32_t slot = K_MemoryManager::kScratchSlot;
    return bytes == 0 ? slot : ((bytes - 1) / slot + 1) * slot;
}

}  // namespace

wchar_t* ToWidePath(std::string path)
{
    uint32_t bytes = path.empty() ? 4 : static_cast<uint32_t>(3 * path.size());
    uint8_t* run = ReserveCleared(bytes, "ks::win32::ToWidePath", "ToWidePath");
    if (!run)
        return nullptr;
    if (bytes > 0) {
        // The run is whole slots; a UTF-16 form never has more units than the path has bytes + 1.
        const int units = static_cast<int>(RunBytes(bytes) / sizeof(wchar_t));
        MultiByteToWideChar(CodePageForUserLanguage(), 0, path.c_str(), -1,
                            reinterpret_cast<wchar_t*>(run), units);
    }
    return reinterpret_cast<wchar_t*>(run);
}

char* ToNarrow(const wchar_t* text)
{
    if (!text)
        return nullptr;
    const UINT codePage = CodePageForUserLanguage();
    const int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    uint32_t bytes = static_cast<uint32_t>(3 * std::max(needed, 0));
    uint8_t* run = ReserveCleared(bytes, "ks::win32::ToNarrow", "ToNarrow");
    if (!run)
        return nullptr;
    if (bytes > 0 && needed > 0)
        WideCharToMultiByte(codePage, 0, text, -1, reinterpret_cast<char*>(run), needed, nullptr, nullptr);
    return reinterpret_cast<char*>(run);
}

void BackSlashToSlash(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

void SlashToBackSlash(std::string& path) { std::replace(path.begin(), path.end(), '/', '\\'); }

bool RelativePath(std::string base, std::string& path)
{
    if (path.compare(0, base.size(), base) == 0) {
        if (path.size() == base.size()) {
            path.clear();
            return true;
        }
        if (path[base.size()] == '/') {
            path.erase(0, base.size() + 1);
            return true;
        }
    }
    size_t baseSlash = base.find('/');
    size_t pathSlash = path.find('/');
    if (baseSlash == std::string::npos || pathSlash == std::string::npos)
        return false;

    // Grow the common part one folder at a time.
    size_t common = std::string::npos;
    while (baseSlash != std::string::npos && baseSlash == pathSlash &&
           base.compare(0, baseSlash, path, 0, pathSlash) == 0) {
        common = baseSlash;
        baseSlash = base.find('/', baseSlash + 1);
        pathSlash = path.find('/', pathSlash + 1);
    }
    if (common == std::string::npos)
        return false;

    std::string steps;
    const size_t below = static_cast<size_t>(std::count(base.begin() + static_cast<std::ptrdiff_t>(common), base.end(), '/'));
    for (size_t i = 0; i < below; ++i)
        steps += "../";
    path.replace(0, common + 1, steps);
    return true;
}

}  // namespace ks::win32
