// Drives the running installer for the whole-program tests, as a user and an onlooker would: one
// command a run, results on standard output (UTF-8), exit code 0 on success.
//   driver window <ms>                 waits until the installer window is shown; prints its rectangle
//   driver gone <ms>                   waits until no installer window is left
//   driver click <buttons.tsv> <path>  posts a press and release at the centre of the button whose
//                                      scene path ends in <path> (the scene generator's table)
//   driver shot <file.png>             the window's pixels as they are on the screen, as a PNG
//                                      (the whole-program tests' window screenshots)
//   driver reg <root\key>              the key's values in the 32-bit view, "name<TAB>type<TAB>value"
//                                      lines (root HKLM, HKCU or HKCR; "@" names the default value)
//   driver link <file.lnk>             the shortcut's target, arguments, folder and description
//   driver close-launcher <ms>         closes every launcher window and waits until they are gone
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "WindowShot.h"

namespace {

const wchar_t kInstallerClass[] = L"DORVA_LAUNCHER_INSTALL";
const wchar_t kLauncherClass[] = L"DORVA_LAUNCHER_MAIN";

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

bool WaitUntil(DWORD ms, bool (*done)())
{
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        if (done())
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(50);
    }
}

HWND ShownInstaller()
{
    HWND window = FindWindowW(kInstallerClass, nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

int WindowCommand(DWORD ms)
{
    if (!WaitUntil(ms, [] { return ShownInstaller() != nullptr; }))
        return 1;
    RECT r;
    GetWindowRect(ShownInstaller(), &r);
    printf("window %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
}

int GoneCommand(DWORD ms)
{
    return WaitUntil(ms, [] { return FindWindowW(kInstallerClass, nullptr) == nullptr; }) ? 0 : 1;
}

// The centre of the first button whose path ends in `path`, from the scene generator's table.
bool ButtonCentre(const char* table, const std::string& path, int& x, int& y)
{
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        int event = 0, eventOff = 0;
        double left = 0, top = 0, right = 0, bottom = 0;
        std::getline(fields, name, '\t');
        fields >> event >> eventOff >> left >> top >> right >> bottom;
        if (name.size() >= path.size() && name.compare(name.size() - path.size(), path.size(), path) == 0 &&
            (name.size() == path.size() || name[name.size() - path.size() - 1] == '/')) {
            x = static_cast<int>((left + right) / 2);
            y = static_cast<int>((top + bottom) / 2);
            return true;
        }
    }
    return false;
}

int ClickCommand(const char* table, const char* path)
{
    int x = 0, y = 0;
    if (!ButtonCentre(table, path, x, y)) {
        fprintf(stderr, "driver: no button %s in %s\n", path, table);
        return 2;
    }
    HWND window = ShownInstaller();
    if (!window) {
        fprintf(stderr, "driver: no installer window shown\n");
        return 1;
    }
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    Sleep(60);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Sleep(60);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    Sleep(60);
    printf("click %s %d %d\n", path, x, y);
    return 0;
}

int ShotCommand(const char* file)
{
    kelvra_test::Shot shot;
    HWND window = ShownInstaller();
    return window && kelvra_test::CaptureWindow(window, true, shot) && kelvra_test::SavePng(Wide(file), shot) ? 0 : 1;
}

int RegCommand(const std::string& path)
{
    const size_t slash = path.find('\\');
    const std::string root = path.substr(0, slash);
    const HKEY hive = root == "HKLM" ? HKEY_LOCAL_MACHINE : root == "HKCU" ? HKEY_CURRENT_USER
                    : root == "HKCR" ? HKEY_CLASSES_ROOT : nullptr;
    if (!hive || slash == std::string::npos)
        return 2;
    HKEY key;
    if (RegOpenKeyExW(hive, Wide(path.substr(slash + 1)).c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return 1;
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD nameSize = 512, type = 0;
        BYTE data[8192] = {};
        DWORD dataSize = sizeof(data) - sizeof(wchar_t);
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        const std::string shown = nameSize ? Utf8(name) : "@";
        if (type == REG_SZ || type == REG_EXPAND_SZ)
            printf("%s\tREG_SZ\t%s\n", shown.c_str(), Utf8(reinterpret_cast<const wchar_t*>(data)).c_str());
        else if (type == REG_DWORD)
            printf("%s\tREG_DWORD\t%lu\n", shown.c_str(), *reinterpret_cast<const DWORD*>(data));
        else
            printf("%s\ttype %lu\t%lu bytes\n", shown.c_str(), type, dataSize);
    }
    RegCloseKey(key);
    return 0;
}

int LinkCommand(const char* file)
{
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return 1;
    IPersistFile* persist = nullptr;
    int result = 1;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(Wide(file).c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH * 2] = {};
            link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
            printf("target\t%s\n", Utf8(text).c_str());
            text[0] = 0;
            link->GetArguments(text, MAX_PATH * 2);
            printf("arguments\t%s\n", Utf8(text).c_str());
            text[0] = 0;
            link->GetWorkingDirectory(text, MAX_PATH * 2);
            printf("folder\t%s\n", Utf8(text).c_str());
            text[0] = 0;
            link->GetDescription(text, MAX_PATH * 2);
            printf("description\t%s\n", Utf8(text).c_str());
            result = 0;
        }
        persist->Release();
    }
    link->Release();
    return result;
}

int CloseLauncherCommand(DWORD ms)
{
    for (HWND w = FindWindowW(kLauncherClass, nullptr); w; w = FindWindowExW(nullptr, w, kLauncherClass, nullptr))
        PostMessageW(w, WM_CLOSE, 0, 0);
    return WaitUntil(ms, [] { return FindWindowW(kLauncherClass, nullptr) == nullptr; }) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    int result = 2;
    if (command == "window" && argc == 3)
        result = WindowCommand(strtoul(argv[2], nullptr, 10));
    else if (command == "gone" && argc == 3)
        result = GoneCommand(strtoul(argv[2], nullptr, 10));
    else if (command == "click" && argc == 4)
        result = ClickCommand(argv[2], argv[3]);
    else if (command == "shot" && argc == 3)
        result = ShotCommand(argv[2]);
    else if (command == "reg" && argc == 3)
        result = RegCommand(argv[2]);
    else if (command == "link" && argc == 3)
        result = LinkCommand(argv[2]);
    else if (command == "close-launcher" && argc == 3)
        result = CloseLauncherCommand(strtoul(argv[2], nullptr, 10));
    else
        fprintf(stderr, "driver: unknown command (see the source's top comment)\n");
    fflush(stdout);
    return result;
}
