// GUI window: its maximise toggles and flags, and the window class's script globals.
#include "ui/KS_GUI_Window.h"

#include "ui/LoadDir.h"
#include "win32/Win32File.h"
#include "win32/WinUtil.h"

namespace ks::win32 {

KS_GUI_Window::KS_GUI_Window()
    : m_UI(nullptr),
      m_Maximized(0),
      m_SavedRect{0, 0, 0, 0},
      m_InputActive(true),
      m_TimerFrames(true),
      m_Resizable(false)
{
}

void KS_GUI_Window::GUI_Window_Max()
{
    const bool maximise = m_Maximized != 1;
    m_Maximized = maximise ? 1 : 0;
    if (m_hWnd)
        ShowWindow(m_hWnd, maximise ? SW_MAXIMIZE : SW_SHOWNORMAL);
}

bool KS_GUI_Window::GUI_Window_WorkMax()
{
    const bool maximise = m_Maximized != 1;
    if (maximise) {
        m_SavedRect = m_WindowRect;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &m_WindowRect, 0);
    } else {
        m_WindowRect = m_SavedRect;
    }
    if (m_hWnd) {
        const RECT target = m_WindowRect;
        SetWindowPos(m_hWnd, nullptr, target.left, target.top, target.right - target.left,
                     target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateRects();
    }
    m_Maximized = maximise ? 1 : 0;
    // The next frame step sees a changed client rectangle and lays the UI out again.
    m_ClientRect.bottom = 0;
    return maximise;
}

KS_GUI_Window* Find_Window(const char* title)
{
    return dynamic_cast<KS_GUI_Window*>(K_Windows::FindWindowByTitle(title));
}

const char* System_UserLanguage()
{
    return WinUtil_UserLanguage();
}

const char* System_UserCountry()
{
    return WinUtil_UserCountry();
}

const char* System_Get_WorkDir()
{
    Win32File* file = Get_WinUtil();
    return file ? file->Get_WorkDir() : "";
}

bool System_Set_WorkDir(const char* directory)
{
    Win32File* file = Get_WinUtil();
    return file && file->Set_WorkDir(directory);
}

void System_Load_Dir(const char* directory) { ks::ui::Set_Load_Dir(directory); }

void System_Load_Dir_Clear() { ks::ui::Set_Load_Dir(nullptr); }

}  // namespace ks::win32
