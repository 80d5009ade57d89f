#include "HostTestUtil.h"

#include "file/KS_FileSystem.h"

#include <lauxlib.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace host_test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    static std::atomic<int> serial{0};
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    m_Path = std::string(temp) + "kelvra-host-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(serial++);
    for (char& c : m_Path) {
        if (c == '\\')
            c = '/';
    }
    fs::create_directories(m_Path);
}

ScratchFolder::~ScratchFolder()
{
    RemoveTree(m_Path);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = File(name);
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, bytes);
    return path;
}

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void RemoveTree(const std::string& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string ExeFolder()
{
    std::string folder;
    ks::file::GetProgramDirectory(folder);
    for (char& c : folder) {
        if (c == '\\')
            c = '/';
    }
    return folder;
}

std::string FullPath(const std::string& path)
{
    std::string full;
    ks::file::KS_FileSystem::GetFullPath(full, path);
    return full;
}

std::string Eval(ks::script::KS_Script* script, const std::string& chunk)
{
    ks::script::KS_Script::Scope hold(script);
    lua_State* L = script ? script->GetState() : nullptr;
    if (!L)
        return "error: no state";
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "eval") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        result = "error: " + std::string(text ? text : "?");
        result = result.substr(0, result.find('\n'));
    } else {
        lua_getglobal(L, "tostring");
        lua_insert(L, -2);
        lua_call(L, 1, 1);
        const char* text = lua_tostring(L, -1);
        result = text ? text : "?";
    }
    lua_settop(L, top);
    return result;
}

}  // namespace host_test
