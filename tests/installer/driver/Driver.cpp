// Drives the running installer for the whole-program tests, as a user and an onlooker would: one
// command a run, results on standard output (UTF-8), exit code 0 on success.
//   driver window <ms>                 waits until the installer window is shown; prints its rectangle
//   driver gone <ms>                   waits until no installer window is left
//   driver press <buttons.tsv> <path> <dx> <dy>
//                                      the mouse as a person moves it (SendInput, through the system's
//                                      input queue): to the centre of the button whose scene path ends
//                                      in <path> (the scene generator's table), press, move by dx, dy
//                                      in steps, release
//   driver press-at <x> <y> <dx> <dy>  the same from the window's client point x, y
//   driver close <buttons.tsv> <path> <ms>
//                                      a click on the button as press gives it, then the time from
//                                      the release until the installer window is gone (destroyed, or
//                                      hidden with its thread answering again: the hide done) and
//                                      until its process has ended: "gone <ms> ended <ms>"; 1 when
//                                      either takes longer than <ms>
//   driver close-class <class> <ms>    the same for the window of that class, closed by WM_CLOSE
//   driver state                       the installer window's rectangle and whether it is minimised
//   driver dialog <ms>                 waits until a dialog box is shown; prints its title
//   driver wheel <x> <y> <notches>    the pointer to the window's client point x, y, then the wheel
//                                      turned by that many notches (positive: down)
//   driver keys <vk>...                key presses as a person types them (SendInput), virtual-key
//                                      codes in decimal
//   driver restore                     restores a minimised installer window
//   driver pixels <file.png> <l> <t> <r> <b>
//                                      the brightest value of each channel in the picture's rectangle
//   driver same <a.png> <b.png> <l> <t> <r> <b>
//                                      the pixels of the rectangle that differ between two pictures
//                                      (a channel off by more than 8)
//   driver licence-top                 the first line the installer's licence control shows
//   driver shot <file.png>             the window's pixels as they are on the screen, as a PNG
//                                      (the whole-program tests' window screenshots)
//   driver reg <root\key>              the key's values in the 32-bit view, "name<TAB>type<TAB>value"
//                                      lines (root HKLM, HKCU or HKCR; "@" names the default value)
//   driver link <file.lnk>             the shortcut's target, arguments, folder and description
//   driver close-launcher <ms>         closes every launcher window and waits until they are gone
#include <windows.h>
#include <objbase.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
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

bool LeftButton(DWORD flag, DWORD settleMs = 150)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flag;
    const bool sent = SendInput(1, &input, sizeof(input)) == 1;
    Sleep(settleMs);
    return sent;
}

// Press at the client point, a move by dx, dy in ten steps, release: what a person's hand does.
int PressCommand(int x, int y, int dx, int dy)
{
    HWND window = ShownInstaller();
    if (!window) {
        fprintf(stderr, "driver: no installer window shown\n");
        return 1;
    }
    POINT at = {x, y};
    ClientToScreen(window, &at);
    if (!kelvra_test::MovePointer(at.x, at.y) || !LeftButton(MOUSEEVENTF_LEFTDOWN)) {
        fprintf(stderr, "driver: the pointer did not reach %ld %ld\n", at.x, at.y);
        return 1;
    }
    const int steps = dx || dy ? 10 : 0;
    for (int i = 1; i <= steps; ++i)
        if (!kelvra_test::MovePointer(at.x + dx * i / steps, at.y + dy * i / steps)) {
            LeftButton(MOUSEEVENTF_LEFTUP);
            fprintf(stderr, "driver: the pointer did not follow\n");
            return 1;
        }
    LeftButton(MOUSEEVENTF_LEFTUP);
    printf("press %ld %ld by %d %d\n", at.x, at.y, dx, dy);
    return 0;
}

int WheelCommand(int x, int y, int notches)
{
    HWND window = ShownInstaller();
    POINT at = {x, y};
    if (!window || !ClientToScreen(window, &at) || !kelvra_test::MovePointer(at.x, at.y))
        return 1;
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA * notches);
    const bool sent = SendInput(1, &input, sizeof(input)) == 1;
    Sleep(300);
    return sent ? 0 : 1;
}

int PressButtonCommand(const char* table, const char* path, int dx, int dy)
{
    int x = 0, y = 0;
    if (!ButtonCentre(table, path, x, y)) {
        fprintf(stderr, "driver: no button %s in %s\n", path, table);
        return 2;
    }
    return PressCommand(x, y, dx, dy);
}

double NowMs()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Runs `close` on `window`, then times, from its return, the window's going and its process's
// end. A hidden window counts as gone once its thread answers: the hide may still be taking it off
// the screen until then.
template <class Close>
int TimeClose(HWND window, DWORD ms, Close close)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process) {
        fprintf(stderr, "driver: the window's process cannot be opened\n");
        return 1;
    }
    if (!close()) {
        CloseHandle(process);
        return 1;
    }
    const double start = NowMs();
    double gone = -1;
    while (NowMs() - start < ms) {
        DWORD_PTR answer = 0;
        if (!IsWindow(window) ||
            (!IsWindowVisible(window) &&
             SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 10, &answer))) {
            gone = NowMs() - start;
            break;
        }
        Sleep(1);
    }
    const double left = ms - (NowMs() - start);
    const bool ended = WaitForSingleObject(process, left > 0 ? static_cast<DWORD>(left) : 0) == WAIT_OBJECT_0;
    const double end = NowMs() - start;
    CloseHandle(process);
    printf("gone %.1f ended %.1f\n", gone, ended ? end : -1.0);
    return gone >= 0 && ended ? 0 : 1;
}

int CloseCommand(const char* table, const char* path, DWORD ms)
{
    int x = 0, y = 0;
    HWND window = ShownInstaller();
    if (!ButtonCentre(table, path, x, y) || !window) {
        fprintf(stderr, "driver: no button %s in %s, or no installer window shown\n", path, table);
        return 2;
    }
    return TimeClose(window, ms, [&] {
        POINT at = {x, y};
        ClientToScreen(window, &at);
        return kelvra_test::MovePointer(at.x, at.y) && LeftButton(MOUSEEVENTF_LEFTDOWN) && LeftButton(MOUSEEVENTF_LEFTUP, 0);
    });
}

int CloseClassCommand(const char* className, DWORD ms)
{
    HWND window = FindWindowW(Wide(className).c_str(), nullptr);
    if (!window || !IsWindowVisible(window))
        return 2;
    return TimeClose(window, ms, [&] { return PostMessageW(window, WM_CLOSE, 0, 0) != FALSE; });
}

int StateCommand()
{
    HWND window = FindWindowW(kInstallerClass, nullptr);
    if (!window)
        return 1;
    RECT r;
    GetWindowRect(window, &r);
    printf("window %ld %ld %ld %ld iconic %d visible %d\n", r.left, r.top, r.right, r.bottom,
           IsIconic(window) ? 1 : 0, IsWindowVisible(window) ? 1 : 0);
    return 0;
}

int DialogCommand(DWORD ms)
{
    if (!WaitUntil(ms, [] {
            HWND dialog = FindWindowW(L"#32770", nullptr);
            return dialog && IsWindowVisible(dialog);
        }))
        return 1;
    wchar_t title[256] = {};
    GetWindowTextW(FindWindowW(L"#32770", nullptr), title, 256);
    printf("dialog %s\n", Utf8(title).c_str());
    return 0;
}

int KeysCommand(int count, char** keys)
{
    for (int i = 0; i < count; ++i) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = static_cast<WORD>(atoi(keys[i]));
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        if (SendInput(2, input, sizeof(INPUT)) != 2)
            return 1;
        Sleep(300);
    }
    return 0;
}

int RestoreCommand()
{
    HWND window = FindWindowW(kInstallerClass, nullptr);
    return window && ShowWindowAsync(window, SW_RESTORE) ? 0 : 1;
}

int PixelsCommand(const char* file, int left, int top, int right, int bottom)
{
    kelvra_test::Shot shot;
    if (!kelvra_test::LoadPng(Wide(file), shot) || left < 0 || top < 0 || right > shot.width ||
        bottom > shot.height || left >= right || top >= bottom)
        return 1;
    int most[3] = {0, 0, 0};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c)
                most[c] = std::max<int>(most[c], shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4 + c]);
    printf("max %d %d %d\n", most[0], most[1], most[2]);
    return 0;
}

int SameCommand(const char* first, const char* second, int left, int top, int right, int bottom)
{
    kelvra_test::Shot a, b;
    if (!kelvra_test::LoadPng(Wide(first), a) || !kelvra_test::LoadPng(Wide(second), b) || a.width != b.width ||
        a.height != b.height || left < 0 || top < 0 || right > a.width || bottom > a.height || left >= right ||
        top >= bottom)
        return 1;
    int differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.rgba[at + c] - b.rgba[at + c]) > 8) {
                    ++differing;
                    break;
                }
        }
    printf("differ %d\n", differing);
    return 0;
}

int LicenceTopCommand()
{
    HWND window = ShownInstaller();
    HWND edit = window ? FindWindowExW(window, nullptr, L"RichEdit20A", nullptr) : nullptr;
    if (!edit || !IsWindowVisible(edit))
        return 1;
    printf("line %ld\n", static_cast<long>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)));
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
    else if (command == "press" && argc == 6)
        result = PressButtonCommand(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]));
    else if (command == "press-at" && argc == 6)
        result = PressCommand(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    else if (command == "close" && argc == 5)
        result = CloseCommand(argv[2], argv[3], strtoul(argv[4], nullptr, 10));
    else if (command == "close-class" && argc == 4)
        result = CloseClassCommand(argv[2], strtoul(argv[3], nullptr, 10));
    else if (command == "state" && argc == 2)
        result = StateCommand();
    else if (command == "dialog" && argc == 3)
        result = DialogCommand(strtoul(argv[2], nullptr, 10));
    else if (command == "wheel" && argc == 5)
        result = WheelCommand(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    else if (command == "keys" && argc >= 3)
        result = KeysCommand(argc - 2, argv + 2);
    else if (command == "restore" && argc == 2)
        result = RestoreCommand();
    else if (command == "pixels" && argc == 7)
        result = PixelsCommand(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    else if (command == "same" && argc == 8)
        result = SameCommand(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7]));
    else if (command == "licence-top" && argc == 2)
        result = LicenceTopCommand();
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
