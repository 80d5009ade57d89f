// Tooltip of an engine window: one subclassing tool over the owner's client area.
#include "win32/K_GDI_ToolTip.h"

#include <cstring>

namespace ks::win32 {

namespace {

char s_EmptyText[1] = {0};

// The tooltip class lives in comctl32, which registers it once its controls are initialised.
void InitTooltipClass()
{
    static const bool done = [] {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)done;
}

}  // namespace

K_GDI_ToolTip::K_GDI_ToolTip()
    : m_hWnd(nullptr), m_Shown(false), m_BackColor(kDefaultBackColor), m_TextColor(kDefaultTextColor)
{
    memset(&m_ToolInfo, 0, sizeof(m_ToolInfo));
    // The program declares no common-controls 6 dependency: version 5 takes only records up to
    // lParam, whatever the headers' full size is.
    m_ToolInfo.cbSize = TTTOOLINFOA_V2_SIZE;
    m_ToolInfo.uFlags = TTF_SUBCLASS;
    m_ToolInfo.lpszText = s_EmptyText;
}

K_GDI_ToolTip::~K_GDI_ToolTip()
{
    if (m_hWnd) {
        DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

bool K_GDI_ToolTip::Create(HWND owner, HINSTANCE instance, COLORREF textColor, COLORREF backColor)
{
    InitTooltipClass();
    m_hWnd = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance,
                             nullptr);
    if (!m_hWnd)
        return false;
    m_ToolInfo.hwnd = owner;
    m_ToolInfo.uId = 0;
    GetClientRect(owner, &m_ToolInfo.rect);
    m_ToolInfo.hinst = instance;
    m_ToolInfo.lpszText = s_EmptyText;
    m_ToolInfo.lParam = 0;
    m_BackColor = backColor;
    m_TextColor = textColor;
    SendMessageA(m_hWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
    SendMessageA(m_hWnd, TTM_SETTIPBKCOLOR, m_BackColor, 0);
    SendMessageA(m_hWnd, TTM_SETTIPTEXTCOLOR, m_TextColor, 0);
    SendMessageA(m_hWnd, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    SendMessageA(m_hWnd, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(kAutoPopMs, 0));
    SendMessageA(m_hWnd, TTM_ACTIVATE, FALSE, 0);
    m_Shown = false;
    return true;
}

void K_GDI_ToolTip::Show(const char* text)
{
    if (!m_hWnd || !text)
        return;
    m_Text = text;
    m_ToolInfo.lpszText = &m_Text[0];
    m_Shown = true;
    SendMessageA(m_hWnd, TTM_ACTIVATE, TRUE, 0);
}

void K_GDI_ToolTip::Hide()
{
    if (!m_hWnd)
        return;
    m_Shown = false;
    SendMessageA(m_hWnd, TTM_ACTIVATE, FALSE, 0);
}

void K_GDI_ToolTip::Refresh()
{
    if (m_hWnd)
        SendMessageA(m_hWnd, TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
}

}  // namespace ks::win32
