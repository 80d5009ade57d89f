/*
 * Implements the script-host test helpers: a binary whole-file read, a recursive delete that
 * ignores errors, the test executable's folder with forward slashes, the host's full-path form of
 * a file, and Eval. Eval runs a chunk under the script lock and returns tostring of its first
 * result or the first line of its error. Whatever happens, it leaves the Lua stack at the height
 * it found it.
 */
#include "HostTestUtil.h"

#include "file/KS_FileSystem.h"

#include <lauxlib.h>

#include <filesystem>
#include <fstream>

namespace host_test {

namespace fs = std::filesystem;

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void RemoveTree(const std::string& path)
{
    std::error_code ignored;
    // The error_code overload keeps a missing or locked path from throwing.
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
    // Saved so that both the success path and the error path restore the stack to this height.
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "eval") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        result = "error: " + std::string(text ? text : "?");
        // Keeps only the first line, dropping any traceback.
        result = result.substr(0, result.find('\n'));
    } else {
        // tostring is moved beneath the result and called on it, so nil comes back as "nil" and a
        // number as its text.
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
