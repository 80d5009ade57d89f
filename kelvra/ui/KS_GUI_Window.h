// The GUI window: an engine window that hosts one UI context. Here are its state and the script
// natives that scripts see as KSL_GUI_Window (33 methods, most of them on K_Windows, and the
// nine globals, two of them the IME editor's); the frame step, the message routing and the UI's
// start belong to the program's window.
#pragma once
#include <windows.h>

#include <cstdint>

#include "win32/KW32_IME.h"
#include "win32/K_Windows.h"

namespace ks::ui {
class KS_UIMain;
}  // namespace ks::ui

namespace ks::win32 {

class KS_GUI_Window : public K_Windows {
public:
    KS_GUI_Window();
    ~KS_GUI_Window() override = default;

    // Toggles between SW_MAXIMIZE and SW_SHOWNORMAL.
    void GUI_Window_Max();
    // Toggles between the desktop work area and the rectangle saved before; true when it
    // maximised. Either way the next frame step sees a changed client rectangle.
    bool GUI_Window_WorkMax();
    // Mouse and keyboard reach the UI, and frames drain its event queue.
    void GUI_Active_Win(bool on) { m_InputActive = on; }
    // WM_TIMER runs frames.
    void GUI_Active_Time(bool on) { m_TimerFrames = on; }
    // Edge sizing of the borderless window.
    void Resizable(bool on) { m_Resizable = on; }
    ks::ui::KS_UIMain* Get_UIMain() const { return m_UI; }

    int32_t GetMaximized() const { return m_Maximized; }
    const RECT& GetSavedRect() const { return m_SavedRect; }
    bool IsInputActive() const { return m_InputActive; }
    bool IsTimerFrames() const { return m_TimerFrames; }
    bool IsResizable() const { return m_Resizable; }

protected:
    ks::ui::KS_UIMain* m_UI;  // set by the UI's start
    int32_t m_Maximized;
    RECT m_SavedRect;  // the window rectangle before GUI_Window_WorkMax maximised it
    bool m_InputActive;
    bool m_TimerFrames;
    bool m_Resizable;
};

// Script globals of the window class (with Window_IME_Edit and Window_IME_Stop of KW32_IME.h).
// The first window of the window map whose title equals `title` byte for byte, when it is a GUI
// window; null otherwise.
KS_GUI_Window* Find_Window(const char* title);
// The user's language and region codes: the results of WinUtil_UserLanguage and
// WinUtil_UserCountry, whose buffers the next call of either rewrites.
const char* System_UserLanguage();
const char* System_UserCountry();
// The work folder of Win32File, and its change.
const char* System_Get_WorkDir();
bool System_Set_WorkDir(const char* directory);
// The UI's load directory (ui/LoadDir.h): set, and cleared with its in-use flag.
void System_Load_Dir(const char* directory);
void System_Load_Dir_Clear();

}  // namespace ks::win32
