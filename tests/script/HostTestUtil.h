// Helpers of the script-host tests: whole-file reads, and evaluation of Lua text
// inside a context under its script lock. Script files go in a ks::test::TempFolder.
#pragma once

#include "support/TempFolder.h"
#include "script/KS_Script.h"

#include <string>

namespace host_test {

using ScratchFolder = ks::test::TempFolder;

bool ReadFile(const std::string& path, std::string& out);
void RemoveTree(const std::string& path);
// The folder of the running test executable, with '/'.
std::string ExeFolder();
// The absolute path the host gives a script file as its chunk name.
std::string FullPath(const std::string& path);

// Runs chunk in the context under its lock: tostring of its first result, or
// "error: " and the first line of the error.
std::string Eval(ks::script::KS_Script* script, const std::string& chunk);

}  // namespace host_test
