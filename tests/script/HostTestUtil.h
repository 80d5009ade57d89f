// Helpers of the script-host tests: a scratch folder for script files, whole-file
// reads, and evaluation of Lua text inside a context under its script lock.
#pragma once

#include "script/KS_Script.h"

#include <string>

namespace host_test {

// A folder under the system temp folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Path with '/' separators.
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes bytes under name (sub-folders made) and returns the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_Path;
};

bool ReadFile(const std::string& path, std::string& out);
bool WriteFile(const std::string& path, const std::string& bytes);
void RemoveTree(const std::string& path);
// The folder of the running test executable, with '/'.
std::string ExeFolder();
// The absolute path the host gives a script file as its chunk name.
std::string FullPath(const std::string& path);

// Runs chunk in the context under its lock: tostring of its first result, or
// "error: " and the first line of the error.
std::string Eval(ks::script::KS_Script* script, const std::string& chunk);

}  // namespace host_test
