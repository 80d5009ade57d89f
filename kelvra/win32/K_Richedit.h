// A rich edit control (version 2, "RichEdit20A") as a child window over an engine window: plain
// and UTF-8 text, face, size and effects, paragraph format, and zoom by monitor DPI. The control
// is a system-class window, never in the window map.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "win32/K_Windows.h"

namespace ks::win32 {

class K_Richedit : public K_Windows {
public:
    static constexpr uint32_t kDefaultStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS |
                                              WS_CLIPCHILDREN | WS_VSCROLL | ES_WANTRETURN |
                                              ES_MULTILINE;
    static constexpr COLORREF kDefaultTextColor = 0xFFFFFF;
    static constexpr COLORREF kDefaultBackColor = 0x010101;
    static constexpr int32_t kDefaultHeight = 200;  // twips: 10 points
    static constexpr int32_t kFaceChars = 31;

    K_Richedit();
    ~K_Richedit() override;

    // A style of 0 restores the default style.
    void SetWindowInfo(const char* title, uint32_t style, uint32_t exStyle, int32_t x, int32_t y,
                       int32_t width, int32_t height, bool clientSize) override;
    // A null class name means "RichEdit20A"; the icon ids are kept as given.
    void SetClassInfo(const char* className, int32_t menuID, int32_t iconID,
                      int32_t smallIconID) override;
    // Creates the control under `parent` with the face, colours and zoom, showing the title.
    // False without a parent, when it exists already or cannot be created.
    bool Create(HWND parent, HINSTANCE instance) override;

    // Script methods. Those that talk to the control return false (or nil, or do nothing)
    // before Create.
    void Init_RichEdit(const char* face);
    void Init(const char* title, uint32_t style, uint32_t exStyle, int32_t x, int32_t y,
              int32_t width, int32_t height, bool clientSize)
    {
        SetWindowInfo(title, style, exStyle, x, y, width, height, clientSize);
    }
    void Init_Color(int32_t r, int32_t g, int32_t b, int32_t backR, int32_t backG, int32_t backB);
    // A given text becomes the title; the title is sent (null re-sends the current one).
    bool Set_Text(const char* text);
    bool Set_TextUTF8(const char* text);
    // The text in the control's buffer (valid until the next call), or null when empty.
    const char* Get_Text();
    // The whole text as UTF-8 with CR LF line ends, or null when empty.
    const char* Get_TextUTF8();
    void Set_ReadOnly(bool on);
    bool On_DPIChanged(float dpi);
    bool SetFontFace(const char* face);
    bool Increment_FontSize();
    bool Decrement_FontSize();
    bool SetFormat_Bold();
    bool SetFormat_Italic();
    bool SetFormat_Underline();
    bool Set_Alignment(uint16_t alignment);
    bool Increment_Indent(int32_t twips);
    bool Set_Bulleted();
    bool Set_Numbered();

    const std::string& GetFaceName() const { return m_FaceName; }
    COLORREF GetTextColor() const { return m_TextColor; }
    COLORREF GetBackColor() const { return m_BackColor; }
    float GetBaseDpi() const { return m_BaseDpi; }
    float GetCurrentDpi() const { return m_CurrentDpi; }
    int32_t GetZoomNum() const { return m_ZoomNum; }
    int32_t GetZoomDen() const { return m_ZoomDen; }
    int32_t GetTextCap() const { return m_TextCap; }

private:
    // The text buffer made ready for a text of `length` (as the control counts it); false for
    // an empty text or when memory runs out.
    bool ReserveText(LRESULT length);
    bool ScaleFontSize(double factor, bool multiply);
    bool ToggleEffect(DWORD effect);
    bool ToggleNumbering(WORD numbering);

    std::string m_FaceName;
    COLORREF m_TextColor;
    COLORREF m_BackColor;
    float m_BaseDpi;
    float m_CurrentDpi;
    int32_t m_ZoomNum;
    int32_t m_ZoomDen;
    uint8_t* m_TextBuf;  // K_MemoryManager
    int32_t m_TextLen;   // characters asked for plus one
    int32_t m_TextCap;   // bytes of m_TextBuf
};

// A new control with the defaults; the first call loads "Riched20.dll" for the rest of the run.
// Null when memory runs out.
K_Richedit* Make_RichEdit();
// Destroys the control and frees its memory; null is ignored.
void Del_RichEdit(K_Richedit* edit);

}  // namespace ks::win32
