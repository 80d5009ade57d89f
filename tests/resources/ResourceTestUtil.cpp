/*
 * Reads the installer's files for the resource tests: EmbeddedBytes and LoadEmbeddedJson first
 * make sure the embedded files are registered, DiskBytes reads the copy listed in kResourcePaths,
 * and Value, IntValue and FloatValue read one leaf of a parsed branch. The byte readers answer
 * "<missing>" instead of failing, so a test can compare the text directly.
 */
#include "ResourceTestUtil.h"

#include "EmbeddedFiles.h"
#include "ResourcePaths.h"
#include "file/KS_FileBuffer.h"
#include "file/KS_FileBufferManager.h"
#include "file/KS_Pack.h"

#include <fstream>
#include <iterator>

using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

void RegisterOnce()
{
    // A function-local static is initialised once, even under concurrent first calls, so later
    // calls skip RegisterEmbeddedFiles.
    static const bool registered = (RegisterEmbeddedFiles(), true);
    (void)registered;
}

}  // namespace

std::vector<std::string> StringKeys()
{
    std::vector<std::string> keys;
    // Single digits get a leading zero: 7 gives Launcher_Install_07, 23 gives Launcher_Install_23.
    for (int i = 1; i <= 49; ++i)
        keys.push_back((i < 10 ? "Launcher_Install_0" : "Launcher_Install_") + std::to_string(i));
    keys.push_back("_LICENSE");
    return keys;
}

std::string EmbeddedBytes(const std::string& path)
{
    RegisterOnce();
    ks::file::KS_FileBufferManager* pool = ks::file::KS_FileBufferManager::GetInstance();
    ks::file::KS_FileBuffer* buffer = pool->New();
    std::string bytes = "<missing>";
    if (ks::file::KS_Pack::GetInstance()->LoadFile(buffer, path.c_str()))
        bytes.assign(reinterpret_cast<const char*>(buffer->m_Data), buffer->bufSize);
    pool->Release(buffer);
    return bytes;
}

std::string DiskBytes(const std::string& name)
{
    for (const ResourcePath& file : kResourcePaths) {
        if (name != file.name)
            continue;
        std::ifstream in(file.path, std::ios::binary);
        if (in)
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return "<missing>";
}

bool LoadEmbeddedJson(KS_Json& json, const std::string& name)
{
    RegisterOnce();
    return json.LoadFileName(name.c_str());
}

std::string Value(const KS_Json& json, const char* name, KSS_Branch* branch)
{
    // A member that is itself a branch counts as missing, so the text returned is only ever a
    // leaf's.
    if (!branch || !json.IsExist(name, branch) || json.FindBranch(name, branch))
        return "<missing>";
    return json.FindValue(name, branch);
}

int IntValue(const KS_Json& json, const char* name, KSS_Branch* branch)
{
    return KS_Json::ReadInt32(Value(json, name, branch).c_str());
}

float FloatValue(const KS_Json& json, const char* name, KSS_Branch* branch)
{
    return static_cast<float>(KS_Json::ReadDouble(Value(json, name, branch).c_str()));
}
