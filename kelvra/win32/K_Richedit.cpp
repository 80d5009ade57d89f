// Rich edit control: creation with face, colours and zoom; text both ways; character and
// paragraph formats.
#include "win32/K_Richedit.h"

#include <richedit.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace ks::win32 {

namespace {

// Both records go to the control with cbSize set to sizeof, so their size is checked here at build
// time.
static_assert(sizeof(CHARFORMAT2A) == 84, "CHARFORMAT2A is 84 bytes on both targets");
static_assert(sizeof(PARAFORMAT2) == 188, "PARAFORMAT2 is 188 bytes on both targets");

constexpr float kDefaultDpi = 96.0f;
// Passed to GetDpiForMonitor as the DPI type; 0 asks for the effective DPI.
constexpr int kMdtEffectiveDpi = 0;

typedef HRESULT(WINAPI* GetDpiForMonitorFunc)(HMONITOR, int, UINT*, UINT*);

// Windows 8.1 and later; without it (or when it fails) the DPI is 96.
float MonitorDpi(HWND window)
{
    // Looked up once per process and the library is never freed; if either the load or the lookup
    // fails, the pointer stays null and every call returns 96.
    static const GetDpiForMonitorFunc getDpi = [] {
        HMODULE shcore = LoadLibraryA("shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFunc>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 0, y = 0;
    // Only the horizontal DPI is used, and a reported 0 counts as failure, so the result is never
    // zero.
    if (getDpi && SUCCEEDED(getDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                                   kMdtEffectiveDpi, &x, &y)) && x)
        return static_cast<float>(x);
    return kDefaultDpi;
}

// strncpy leaves `out` unterminated when `face` has kFaceChars or more characters, so `out` must
// hold kFaceChars + 1 bytes and the last is always set to the terminator; longer faces are cut.
void CopyFace(char* out, const char* face)
{
    strncpy(out, face, K_Richedit::kFaceChars);
    out[K_Richedit::kFaceChars] = '\0';
}

// Zeroed with cbSize set, so dwMask starts empty and EM_GETCHARFORMAT accepts the record.
CHARFORMAT2A ClearedCharFormat()
{
    CHARFORMAT2A format;
    memset(&format, 0, sizeof(format));
    format.cbSize = sizeof(format);
    return format;
}

// A format for all text, and the default that text set later takes: Wine's control keeps its
// default apart from SCF_ALL, so that a licence set after creation would otherwise come in the
// control's own font and colour.
void SetAllText(HWND hwnd, CHARFORMAT2A& format, WPARAM extraFlags)
{
    // Existing text first, then the default; `extraFlags` goes only with the SCF_ALL call.
    SendMessageA(hwnd, EM_SETCHARFORMAT, SCF_ALL | extraFlags, reinterpret_cast<LPARAM>(&format));
    SendMessageA(hwnd, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

// Fetches a character format (SCF_DEFAULT or SCF_SELECTION), lets `change` edit it and sets it
// on all text or on the selection. False without a control.
template <class Change>
bool EditCharFormat(HWND hwnd, WPARAM fetch, bool allText, Change change)
{
    if (!hwnd)
        return false;
    CHARFORMAT2A format = ClearedCharFormat();
    // The reply is not checked: if the fetch fails, `change` sees the cleared record.
    SendMessageA(hwnd, EM_GETCHARFORMAT, fetch, reinterpret_cast<LPARAM>(&format));
    // `change` sets dwMask, so only the fields it names are applied, whatever else the fetch
    // filled in.
    change(format);
    if (allText)
        SetAllText(hwnd, format, 0);
    else
        SendMessageA(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return true;
}

// The same for the selection's paragraph format, fetched first or starting cleared.
template <class Change>
bool EditParaFormat(HWND hwnd, bool fetch, Change change)
{
    if (!hwnd)
        return false;
    PARAFORMAT2 format;
    memset(&format, 0, sizeof(format));
    format.cbSize = sizeof(format);
    // Unfetched, the record is cleared apart from what `change` writes and names in dwMask.
    if (fetch)
        SendMessageA(hwnd, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    change(format);
    SendMessageA(hwnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    return true;
}

// A text just set is shown from its first line: Wine's control leaves the caret, and so the view,
// at its end.
void ShowFromStart(HWND hwnd)
{
    SendMessageA(hwnd, EM_SETSEL, 0, 0);
    SendMessageA(hwnd, WM_VSCROLL, SB_TOP, 0);
}

}  // namespace

// Zoom 100/100 shows text at its own size; the text buffer is allocated only when text is first
// read.
K_Richedit::K_Richedit()
    : m_TextColor(kDefaultTextColor),
      m_BackColor(kDefaultBackColor),
      m_BaseDpi(kDefaultDpi),
      m_CurrentDpi(kDefaultDpi),
      m_ZoomNum(100),
      m_ZoomDen(100),
      m_TextBuf(nullptr),
      m_TextLen(0),
      m_TextCap(0)
{
    m_Title = "K_Richedit";
    m_ClassName = "RichEdit20A";
    m_ExStyle = 0;
    m_Style = kDefaultStyle;
}

// The buffer goes back to the memory manager if one still exists; without it the pointer is only
// dropped.
K_Richedit::~K_Richedit()
{
    m_FaceName.clear();
    if (m_TextBuf) {
        if (ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance())
            memory->Free(m_TextBuf);
        m_TextBuf = nullptr;
    }
    m_TextLen = 0;
    m_TextCap = 0;
}

void K_Richedit::SetWindowInfo(const char* title, uint32_t style, uint32_t exStyle, int32_t x,
                               int32_t y, int32_t width, int32_t height, bool clientSize)
{
    m_Title = title ? title : "";
    m_ExStyle = exStyle;
    // A style of 0 falls back to kDefaultStyle, so no caller can create the control without a
    // style.
    m_Style = style ? style : kDefaultStyle;
    m_WindowRect = RECT{x, y, x + width, y + height};
    m_ClientSize = clientSize;
}

void K_Richedit::SetClassInfo(const char* className, int32_t menuID, int32_t iconID,
                              int32_t smallIconID)
{
    m_ClassName = className ? className : "RichEdit20A";
    m_MenuID = menuID;
    m_IconID = iconID;
    m_SmallIconID = smallIconID;
}

bool K_Richedit::Create(HWND parent, HINSTANCE instance)
{
    // A null parent or a second Create on a live control is refused.
    if (!parent || m_hWnd)
        return false;
    // The base DPI is fixed here; On_DPIChanged computes its zoom relative to it.
    m_BaseDpi = m_CurrentDpi = MonitorDpi(parent);
    if (!CreateHandle(parent, instance))
        return false;

    CHARFORMAT2A format = ClearedCharFormat();
    SendMessageA(m_hWnd, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    format.dwMask = CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_CHARSET | CFM_BACKCOLOR;
    format.yHeight = kDefaultHeight;
    // CFM_BOLD is in the mask, so clearing dwEffects turns bold off.
    format.dwEffects = 0;
    format.crTextColor = m_TextColor;
    format.bCharSet = DEFAULT_CHARSET;
    format.crBackColor = m_BackColor;
    // Only a face given to Init_RichEdit before Create reaches the control here; otherwise its own
    // face stays.
    if (!m_FaceName.empty()) {
        CopyFace(format.szFaceName, m_FaceName.c_str());
        format.dwMask |= CFM_FACE;
    }
    // SCF_ASSOCIATEFONT goes with the SCF_ALL call only.
    SetAllText(m_hWnd, format, SCF_ASSOCIATEFONT);
    SendMessageA(m_hWnd, EM_SETBKGNDCOLOR, 0, m_BackColor);
    // Applies whatever zoom was stored, including one set by On_DPIChanged before the control
    // existed.
    SendMessageA(m_hWnd, EM_SETZOOM, static_cast<WPARAM>(m_ZoomNum), m_ZoomDen);
    // The stored title becomes the control's first text.
    SendMessageA(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_Title.c_str()));
    return true;
}

void K_Richedit::Init_RichEdit(const char* face) { m_FaceName = face ? face : ""; }

void K_Richedit::Init_Color(int32_t r, int32_t g, int32_t b, int32_t backR, int32_t backG,
                            int32_t backB)
{
    // RGB casts each component to a byte, so 256 becomes 0; the colours reach the control only in
    // Create.
    m_TextColor = RGB(r, g, b);
    m_BackColor = RGB(backR, backG, backB);
}

bool K_Richedit::Set_Text(const char* text)
{
    // A null text sends the stored text again; the text is kept even without a control, so Create
    // later shows it.
    if (text)
        m_Title = text;
    if (!m_hWnd)
        return false;
    SendMessageA(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_Title.c_str()));
    ShowFromStart(m_hWnd);
    return true;
}

bool K_Richedit::Set_TextUTF8(const char* text)
{
    if (text)
        m_Title = text;
    if (!m_hWnd)
        return false;
    // ST_DEFAULT replaces all text and reads the bytes as UTF-8.
    SETTEXTEX how = {ST_DEFAULT, CP_UTF8};
    SendMessageA(m_hWnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                 reinterpret_cast<LPARAM>(m_Title.c_str()));
    ShowFromStart(m_hWnd);
    return true;
}

bool K_Richedit::ReserveText(LRESULT length)
{
    // Refuses an empty or failed length and any length whose 3 * (length + 1) would overflow; an
    // empty control therefore yields null from the getters.
    if (length <= 0 || length >= INT_MAX / 3)
        return false;
    // The length may count characters, not bytes: three bytes for each hold a double-byte text
    // or UTF-8 whole.
    const int32_t characters = static_cast<int32_t>(length);
    // Example: a length of 10 gives m_TextLen 11 and a 33-byte buffer.
    const int32_t bytes = 3 * (characters + 1);
    m_TextLen = characters + 1;
    // The buffer only grows; a larger one from an earlier call is reused.
    if (!m_TextBuf || bytes > m_TextCap) {
        ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
        if (!memory)
            return false;
        memory->Free(m_TextBuf);
        // Capacity is zeroed before allocating, so a failed allocation leaves no stale size
        // behind.
        m_TextCap = 0;
        m_TextBuf = memory->Alloc(static_cast<uint32_t>(bytes));
        if (!m_TextBuf)
            return false;
        m_TextCap = bytes;
    }
    // An empty string stays in the buffer if the control writes nothing.
    m_TextBuf[0] = 0;
    return true;
}

const char* K_Richedit::Get_Text()
{
    // The returned text lives in this object's buffer and is overwritten by the next Get_Text or
    // Get_TextUTF8.
    if (!m_hWnd || !ReserveText(SendMessageA(m_hWnd, WM_GETTEXTLENGTH, 0, 0)))
        return nullptr;
    // Told the buffer's whole size, never the length plus one.
    SendMessageA(m_hWnd, WM_GETTEXT, static_cast<WPARAM>(m_TextCap),
                 reinterpret_cast<LPARAM>(m_TextBuf));
    return reinterpret_cast<const char*>(m_TextBuf);
}

const char* K_Richedit::Get_TextUTF8()
{
    if (!m_hWnd)
        return nullptr;
    // GTL_USECRLF counts each line break as two characters, matching GT_USECRLF below, so the
    // buffer holds the expanded text.
    GETTEXTLENGTHEX lengthHow = {GTL_USECRLF, CP_UTF8};
    if (!ReserveText(SendMessageA(m_hWnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthHow), 0)))
        return nullptr;
    GETTEXTEX how = {};
    how.cb = static_cast<DWORD>(m_TextCap);
    how.flags = GT_USECRLF | GT_RAWTEXT;
    how.codepage = CP_UTF8;
    SendMessageA(m_hWnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how),
                 reinterpret_cast<LPARAM>(m_TextBuf));
    return reinterpret_cast<const char*>(m_TextBuf);
}

void K_Richedit::Set_ReadOnly(bool on)
{
    if (m_hWnd)
        SendMessageA(m_hWnd, EM_SETREADONLY, on ? 1 : 0, 0);
}

bool K_Richedit::On_DPIChanged(float dpi)
{
    // The same DPI changes nothing and reports success.
    if (dpi == m_CurrentDpi)
        return true;
    // Example: base 96, new 144 gives 150, a 150/100 zoom.
    const float zoom = dpi / m_BaseDpi * 100.0f;
    // A zero, negative, NaN or overflowing ratio stores 0.
    m_ZoomNum = zoom > 0.0f && zoom < static_cast<float>(INT_MAX) ? static_cast<int32_t>(zoom) : 0;
    // Without a control the zoom is only stored for Create, and m_CurrentDpi stays unchanged, so
    // the same DPI is applied again later.
    if (!m_hWnd)
        return false;
    SendMessageA(m_hWnd, EM_SETZOOM, static_cast<WPARAM>(m_ZoomNum), m_ZoomDen);
    m_CurrentDpi = dpi;
    return true;
}

bool K_Richedit::SetFontFace(const char* face)
{
    if (!face)
        return false;
    // The face goes to all text and to the default for text set later.
    return EditCharFormat(m_hWnd, SCF_DEFAULT, true, [face](CHARFORMAT2A& format) {
        format.dwMask = CFM_FACE;
        CopyFace(format.szFaceName, face);
    });
}

bool K_Richedit::ScaleFontSize(double factor, bool multiply)
{
    return EditCharFormat(m_hWnd, SCF_DEFAULT, true, [=](CHARFORMAT2A& format) {
        format.dwMask = CFM_SIZE;
        // Truncated each step, so repeated steps drift (200, 220, 242; 200, 181, 164).
        format.yHeight = static_cast<LONG>(multiply ? format.yHeight * factor : format.yHeight / factor);
    });
}

// Both steps use the same factor; decrementing divides, so a step up and a step down may not
// return the exact size.
bool K_Richedit::Increment_FontSize() { return ScaleFontSize(1.1, true); }

bool K_Richedit::Decrement_FontSize() { return ScaleFontSize(1.1, false); }

bool K_Richedit::ToggleEffect(DWORD effect)
{
    return EditCharFormat(m_hWnd, SCF_SELECTION, false, [effect](CHARFORMAT2A& format) {
        // Off only when the whole selection has it; a mixed selection gets it everywhere.
        const bool allOn = (format.dwMask & effect) && (format.dwEffects & effect);
        format.dwEffects = allOn ? 0 : effect;
        // Only this effect is named in the mask, so the selection's other effects stay as they
        // are.
        format.dwMask = effect;
    });
}

bool K_Richedit::SetFormat_Bold() { return ToggleEffect(CFE_BOLD); }

bool K_Richedit::SetFormat_Italic() { return ToggleEffect(CFE_ITALIC); }

bool K_Richedit::SetFormat_Underline() { return ToggleEffect(CFE_UNDERLINE); }

bool K_Richedit::Set_Alignment(uint16_t alignment)
{
    // Started cleared: alignment is the only field named and applied.
    return EditParaFormat(m_hWnd, false, [alignment](PARAFORMAT2& format) {
        format.dwMask = PFM_ALIGNMENT;
        format.wAlignment = alignment;
    });
}

bool K_Richedit::Increment_Indent(int32_t twips)
{
    return EditParaFormat(m_hWnd, true, [twips](PARAFORMAT2& format) {
        format.dwMask = PFM_STARTINDENT;
        const int64_t indent = static_cast<int64_t>(format.dxStartIndent) + twips;
        // Clamped to 0..INT_MAX; example: 100 plus -300 gives 0, not -200.
        format.dxStartIndent = static_cast<LONG>(std::min<int64_t>(std::max<int64_t>(indent, 0), INT_MAX));
    });
}

bool K_Richedit::ToggleNumbering(WORD numbering)
{
    return EditParaFormat(m_hWnd, true, [numbering](PARAFORMAT2& format) {
        // Off only when the selection's paragraphs share this numbering; otherwise it is set on
        // all of them.
        const bool on = (format.dwMask & PFM_NUMBERING) && format.wNumbering == numbering;
        format.wNumbering = on ? 0 : numbering;
        format.dwMask = PFM_NUMBERING;
    });
}

bool K_Richedit::Set_Bulleted() { return ToggleNumbering(1); }

bool K_Richedit::Set_Numbered() { return ToggleNumbering(7); }

K_Richedit* Make_RichEdit()
{
    // Loaded on the first call and kept until the process ends.
    static const HMODULE library = LoadLibraryA("Riched20.dll");
    (void)library;
    return K_Windows::New<K_Richedit>();
}

void Del_RichEdit(K_Richedit* edit) { K_Windows::Delete(edit); }

}  // namespace ks::win32
