// The pieces of the program's life that WinMain runs in order: the start mode, the one-instance
// mutex, the relaunched uninstaller, closing a running launcher, the engine's start, the render
// start-up, the message loop and shutdown.
#pragma once
#include <windows.h>

#include <cstdint>

namespace ks::win32 {

class K_Windows;

// The uninstall entry of the installed launcher (under "...\CurrentVersion\Uninstall\").
constexpr char kAppName[] = "DORVA Launcher";
// Held by a running installer, initially owned and never closed.
constexpr char kInstanceMutex[] = "VAVADAdozarod_Installer";
// The window class of the running launcher, which every start closes.
constexpr wchar_t kLauncherClass[] = L"DORVA_LAUNCHER_MAIN";
// The uninstaller's file name in the launcher folder and in the Templates folder.
constexpr char kUninstallerName[] = "VAVADAdozarodUninstaller.exe";
// How long a running launcher may take to handle WM_DESTROY before the installer goes on.
constexpr UINT kLauncherCloseTimeoutMs = 5000;
// How long shutdown waits for the engine's threads to end.
constexpr int32_t kThreadEndTimeoutMs = 5000;

enum StartMode : int32_t {
    START_INSTALL = 0,
    START_UNINSTALL = 1,
    START_RELOCATED = 2,  // the uninstaller copy in the Templates folder, started with "/k"
};

// The uninstall entry `appName` opens with full access (the 32-bit view the scripts write).
bool IsInstalled(const char* appName = kAppName);
// "/u" uninstalls, "/k" runs as the relocated uninstaller, each compared whole; anything else
// (null included) uninstalls when the entry is installed and installs otherwise.
int32_t GetStartMode(const char* commandLine, const char* appName = kAppName);

// What the first steps of the start decided.
struct KSS_StartDecision {
    int32_t m_Mode;
    bool m_OtherInstance;  // the named mutex existed (never for the relocated uninstaller)
    bool m_Relaunched;     // the uninstaller copy runs: this process ends here
};
typedef bool (*RelaunchFunc)(const char* appName);
// The start mode, then the named mutex, made initially owned and kept to process exit; in
// uninstall mode with no other instance, `relaunch`.
KSS_StartDecision DecideStart(const char* commandLine, const char* appName = kAppName,
                              const char* mutexName = kInstanceMutex, RelaunchFunc relaunch = nullptr);
// Copies the launcher folder's uninstaller into the Templates folder and starts the copy with
// "/k"; true only once the copy runs (DecideStart's default relaunch). The entry is deleted (false) when it names no launcher
// folder or that folder has no uninstaller; a copy or start that fails keeps it (false).
bool RelaunchUninstaller(const char* appName = kAppName);
// Sends WM_DESTROY to the running launcher's window, if there is one; a hung launcher costs at
// most kLauncherCloseTimeoutMs.
void CloseLauncher();

// Start-up steps 5 to 10: default icon, embedded files, frame clock, memory keep share, the
// logger (output off, the program's folder), COM and Win32File.
void StartEngine(HINSTANCE instance);
// The renderer on the installer window: packs, the main render view and its GL context, the
// shader programs, the font list and the colour table. False stops the program.
bool Init_Main_Render();

// GetMessageA loop until `window` quits: after each message the window map's per-message pass
// runs, and the window is not touched again once it is deleted. The wParam of the last message
// retrieved.
int32_t RunMessageLoop(K_Windows* window);
// Stops the HTTP client and every engine thread, then tears the engine down in order. When a
// thread does not end in time the process ends with `exitCode`, freeing nothing under it.
void Shutdown(int32_t exitCode);

}  // namespace ks::win32
