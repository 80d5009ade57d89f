// WinUtil_* functions: shell, process and system queries over narrow text,
// bound to scripts as they stand.
#pragma once
#include <cstdint>

namespace ks::win32 {

// Script forms of Win32File::CreateShellLink, CreateUrlShortcut and RemoveDirectoryTree;
// a null text counts as empty.
bool WinUtil_Create_Link(const char* folder, const char* exeName, const char* linkFolder,
                         const char* linkName, const char* description, const char* arguments);
bool WinUtil_Create_Url(const char* url, const char* folder, const char* fileName,
                        const char* iconFile, int32_t iconIndex);
bool WinUtil_Remove_Dir(const char* path);

// Free bytes of the drive of `path` (its first three characters), in millions of bytes.
int32_t WinUtil_DiskFreeSpace_MB(const char* path);

// Known folders; each result stays in a static of its own and keeps its previous
// text when the shell cannot answer.
const char* WinUtil_DesktopDirectory();
const char* WinUtil_ProgramsDirectory();
const char* WinUtil_TempDirectory();  // the Templates folder
const char* WinUtil_StartupDirectory();

void WinUtil_Execute(const char* file, const char* parameters);
void WinUtil_ExecuteEx(const char* file, const char* parameters, bool plain);
bool WinUtil_IsExecute(const char* exeName);
bool WinUtil_Active_Process(const char* path);

bool WinUtil_Is_Link(const char* folder, const char* name);
bool WinUtil_Delete_Link(const char* folder, const char* name);

bool WinUtil_Is_Win64();
bool WinUtil_Windows_Version(int32_t major, int32_t minor);

}  // namespace ks::win32
