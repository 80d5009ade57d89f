// Stand-in until the utility object lands: the shell operations of this branch.
#pragma once
#include <cstdint>
#include <string>

namespace ks::win32 {

wchar_t* ToWidePath(std::string path);
char* ToNarrow(const wchar_t* text);

class Win32File {
public:
    // Shell operations over narrow text in the user's code page.
    static bool CreateShellLink(std::string folder, std::string exeName, std::string linkFolder,
                                std::string linkName, std::string description, std::string arguments);
    static bool CreateUrlShortcut(std::string url, std::string folder, std::string fileName,
                                  std::string iconFile, int iconIndex);
    static bool RemoveDirectoryTree(std::string path);
    static bool IsProtectedFolder(std::string path);
    static uint64_t DiskFreeBytes(std::string root);
};

}  // namespace ks::win32
