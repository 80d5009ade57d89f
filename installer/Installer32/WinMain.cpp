// Program entry: the start mode, one instance, the relaunched uninstaller, the engine, the hidden
// installer window and its renderer, the installer's start, the message loop and shutdown.
#include <windows.h>

#include "Install.h"
#include "Program.h"
#include "win32/Win32File.h"

using namespace ks::win32;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    // The copy in the Templates folder carries on; this process ends before any window exists.
    const KSS_StartDecision start = DecideStart(commandLine);
    if (start.m_Relaunched)
        return 0;
    CloseLauncher();

    StartEngine(instance);
    Install* window = Install::GetInstance();
    if (!window)
        return 0;
    if (window->GetHwnd())
        window->SetShow(false);
    if (Win32File* file = Get_WinUtil()) {
        file->SetHwnd(window->GetHwnd());
        file->SetInstance(instance);
    }
    if (!Init_Main_Render() || !window->Start(start.m_Mode, start.m_OtherInstance))
        return 0;

    const int32_t exitCode = RunMessageLoop(window);
    Shutdown(exitCode);
    return exitCode;
}
