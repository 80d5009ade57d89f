// The tooltip a window may own: a common-controls tooltip window with one tool over the owner's
// client area, its colours and the text it shows.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

namespace ks::win32 {

class K_GDI_ToolTip {
public:
    static constexpr COLORREF kDefaultBackColor = 0x0A0A0A;
    static constexpr COLORREF kDefaultTextColor = 0xFAFAFA;
    static constexpr int kMaxTipWidth = 350;
    static constexpr int kAutoPopMs = 30000;

    K_GDI_ToolTip();
    // Destroys the tooltip window.
    virtual ~K_GDI_ToolTip();
    K_GDI_ToolTip(const K_GDI_ToolTip&) = delete;
    K_GDI_ToolTip& operator=(const K_GDI_ToolTip&) = delete;

    // Creates the tooltip window over `owner` with one inactive tool of empty text. False, and
    // no window, when the window cannot be made.
    bool Create(HWND owner, HINSTANCE instance, COLORREF textColor, COLORREF backColor);
    // The tool's text becomes a copy of `text`; the tooltip is activated.
    void Show(const char* text);
    void Hide();
    // Hands the tool record to the tooltip again, so that it shows the current text.
    void Refresh();

    HWND GetHwnd() const { return m_hWnd; }
    bool IsShown() const { return m_Shown; }
    const TTTOOLINFOA& GetToolInfo() const { return m_ToolInfo; }
    COLORREF GetBackColor() const { return m_BackColor; }
    COLORREF GetTextColor() const { return m_TextColor; }

private:
    HWND m_hWnd;
    TTTOOLINFOA m_ToolInfo;
    bool m_Shown;
    COLORREF m_BackColor;
    COLORREF m_TextColor;
    std::string m_Text;  // what m_ToolInfo.lpszText points into once a text was shown
};

}  // namespace ks::win32
