// WinUtil_* functions: shell, process and system queries over narrow text,
// bound to scripts as they stand.
#pragma once
#include <cstdint>
#include <string>

struct HWND__;

namespace ks::win32 {

// Shell operations over narrow text in the user's code page.
// Shortcut link folder\link name to folder\exe name; true only when it was saved.
bool CreateShellLink(std::string folder, std::string exeName, std::string linkFolder,
                     std::string linkName, std::string description, std::string arguments);
// Web link folder\file name to `url` with the given icon; true only when it was saved.
bool CreateUrlShortcut(std::string url, std::string folder, std::string fileName,
                       std::string iconFile, int iconIndex);
// Removes a plain folder with everything in it, except names beginning with '.';
// never enters links or junctions, and refuses relative paths and protected folders.
bool RemoveDirectoryTree(std::string path);
// Only an absolute path, and no protected folder: the empty folder alone, never links.
bool RemoveEmptyDirectory(std::string path);
// Drive roots, the Windows folder and what is in it, the Program Files, Users and
// ProgramData folders, each profile and each of the user's known folders, and every
// folder holding one of them.
bool IsProtectedFolder(std::string path);
// Bytes free to the caller on the drive of `root`; 0 on failure.
uint64_t DiskFreeBytes(std::string root);

// Script forms of CreateShellLink, CreateUrlShortcut, RemoveDirectoryTree and RemoveEmptyDirectory;
// a null text counts as empty.
bool WinUtil_Create_Link(const char* folder, const char* exeName, const char* linkFolder,
                         const char* linkName, const char* description, const char* arguments);
bool WinUtil_Create_Url(const char* url, const char* folder, const char* fileName,
                        const char* iconFile, int32_t iconIndex);
bool WinUtil_Remove_Dir(const char* path);
bool WinUtil_Remove_Empty_Dir(const char* path);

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

// 64-bit Windows: always in a 64-bit build, WOW64 in a 32-bit one.
bool WinUtil_Is_Win64();
bool WinUtil_Windows_Version(int32_t major, int32_t minor);

// A copy of `text` with every backslash made a slash (or every slash a backslash); the
// argument is left alone. The result stays in a static of each function's own; null for null.
const char* WinUtil_BackSlash_To_Slash(const char* text);
const char* WinUtil_Slash_To_BackSlash(const char* text);

// Parts of the system default locale name ("en-US": "en", "US") and of the user's, the user
// language with its "zh" rule ("zh-cht" for HK, MO and TW, else "zh-chs"). Each stays in a
// static of its own, which keeps its previous text (empty at first) unless the name has
// exactly two parts.
const char* WinUtil_Language();
const char* WinUtil_Country();
const char* WinUtil_UserLanguage();
const char* WinUtil_UserCountry();

// Text of the user language's code page to UTF-8, and back, through the converter pool: the
// whole text, kept in a static of each function's own. Null for null, and when no converter
// can be had (the pool logs that).
const char* WinUtil_ConverterUTF8(const char* text);
const char* WinUtil_ConverterANSI(const char* text);

// Window calls as plain functions: on 32-bit Windows the user32 calls are __stdcall, which
// the script binding does not call.
HWND__* WinUtil_Get_Focus();
void WinUtil_Set_Focus(HWND__* window);
void WinUtil_ForegroundWindow(HWND__* window);
// Flashes caption and taskbar button until the window comes to the front; `stop` ends it.
void WinUtil_FlashWindow(HWND__* window, bool stop);
bool WinUtil_IsToggle_CapsLock();
// Makes the window a top-level one.
void WinUtil_Set_Parent(HWND__* window);
void WinUtil_Set_Child(HWND__* child, HWND__* parent);

// Flashes the process's console window (caption and taskbar button, until it is
// brought to the front); nothing when the process has no console.
void FlashConsoleWindow();

}  // namespace ks::win32
