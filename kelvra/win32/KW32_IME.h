// The IME text editor: turns a String unit of the scene into an editable field. It keeps its own
// edit buffer (code page 949), caret and selection, takes keyboard, clipboard and IME messages
// before the window does, writes the text and two caret positions back into the unit after every
// change, and reports the start, each change and the end of an edit as GUI triggers.
#pragma once
#include <windows.h>
#include <imm.h>

#include <cstdint>
#include <string>

#include "base/Singleton.h"
#include "win32/KI_IMEScene.h"

namespace ks::win32 {

// The imm32 calls the editor makes; tests stand in for an IME that Wine does not run.
struct KSS_IMEFunctions {
    HIMC(WINAPI* m_GetContext)(HWND);
    BOOL(WINAPI* m_ReleaseContext)(HWND, HIMC);
    LONG(WINAPI* m_GetCompositionStringA)(HIMC, DWORD, LPVOID, DWORD);
    BOOL(WINAPI* m_SetCandidateWindow)(HIMC, LPCANDIDATEFORM);
};

class KW32_IME : public ks::base::Singleton<KW32_IME> {
public:
    static constexpr int32_t kCompSize = 256;      // composition and result buffers
    static constexpr int32_t kConvertSize = 2048;  // conversions to and from the unit's UTF-8

    // Edit codes of the GUI triggers.
    enum EditCode : int32_t {
        EDIT_END = 1,      // Enter or detach
        EDIT_START = 2,
        EDIT_CHANGE = 3,
        EDIT_TAB = 4,
        EDIT_SHIFT_TAB = 5,
    };

    KW32_IME();
    ~KW32_IME() override;
    KW32_IME(const KW32_IME&) = delete;
    KW32_IME& operator=(const KW32_IME&) = delete;

    // The scene the editor attaches to (null: none; nothing attaches then).
    void SetScene(KI_IMEScene* scene) { m_Scene = scene; }
    // Null restores imm32's own functions.
    void SetIMEFunctions(const KSS_IMEFunctions* functions);

    // Offered every message of the window first; true when the editor consumed it. Nothing is
    // consumed while no field is edited.
    bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Attaches to a String unit and its node, or with no unit detaches. The unit edited before
    // gets its text back and ends with `code` (0 means EDIT_END).
    void SetTarget(ks::ui::KS_UI_Unit* unit, ks::ui::KS_UIModelDraw* node, int32_t code);
    // Pushes the edit state to the attached unit and reports the change.
    void UpdateTarget();
    // Window_IME_Edit: with `on` and a node that has a String unit, edits it with the caret at
    // the end of its text and the candidate window at the node's lower left; otherwise detaches.
    void EditNode(ks::ui::KS_UIModelDraw* node, bool on);

    void SetCandidatePos(int32_t x, int32_t y);
    // A pointer on the edited field: the caret (and selection end) at character `caret`,
    // counted over the edit text where a two-byte character is one and a line feed none; a
    // character past the end is the end. The anchor goes there too unless kept. The unit's
    // caret fields follow. Nothing while composing or detached.
    void PlaceCaret(int32_t caret, bool keepAnchor);

    const std::string& GetText() const { return m_Text; }
    const std::string& GetDisplay() const { return m_Display; }
    int32_t GetLength() const { return m_Length; }
    int32_t GetCaret() const { return m_Caret; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetSelEnd() const { return m_SelEnd; }
    int32_t GetEndChars() const { return m_EndChars; }
    int32_t GetAnchorChars() const { return m_AnchorChars; }
    int32_t GetEchoLeft() const { return m_EchoLeft; }
    std::string GetCompText() const { return std::string(m_CompText, static_cast<size_t>(m_CompLen)); }
    int32_t GetCandX() const { return m_CandX; }
    int32_t GetCandY() const { return m_CandY; }
    bool IsActive() const { return m_Active != 0; }
    bool IsMultiLine() const { return m_MultiLine != 0; }
    bool IsTypeOn() const { return m_TypeOn != 0; }
    bool IsComposing() const { return m_Composing != 0; }
    bool IsPassword() const { return m_Password != 0; }
    ks::ui::KS_UI_Unit* GetUnit() const { return m_Unit; }
    ks::ui::KS_UIModelDraw* GetNode() const { return m_Node; }

private:
    bool OnKeyDown(WPARAM key, bool shift);
    bool OnChar(HWND window, WPARAM code, LPARAM lParam, bool shift);
    void OnComposition(HWND window, LPARAM lParam);
    void Reset(bool active);
    void InsertChar(uint8_t byte);
    // Replaces the selection with `count` bytes at the caret; refused (false, nothing changed)
    // when the text would no longer fit the unit.
    bool InsertBytes(const char* bytes, int32_t count, bool update);
    void MoveCaret(bool right, bool shift);
    void DeleteChar(bool forward);
    bool DeleteSelection();
    void CopyToClipboard(HWND window, const std::string& text);
    std::string PasteFromClipboard(HWND window);
    void UpdateCaretCounts();
    void BuildDisplay();
    void PlaceCandidateWindow(HWND window);
    void ClearComposition();
    bool HasSelection() const { return m_Anchor != m_SelEnd; }
    // Start of the character that holds the byte before `position`, and the end of the one at
    // `position` (a high-bit byte leads a two-byte character; positions stay within the text).
    int32_t PrevCharStart(int32_t position) const;
    int32_t NextCharEnd(int32_t position) const;

    std::string m_Text;  // code page 949
    char m_CompText[kCompSize];
    int32_t m_CompLen;
    char m_ResultText[kCompSize];
    int32_t m_EchoLeft;  // bytes of the last result still expected back as WM_CHAR
    std::string m_Display;  // m_Text with the composition at the caret while composing
    int32_t m_Length;
    int32_t m_Caret;
    int32_t m_EndChars;
    int32_t m_AnchorChars;
    uint8_t m_Active;
    uint8_t m_MultiLine;
    int32_t m_Anchor;
    int32_t m_SelEnd;  // no selection when equal to m_Anchor
    uint8_t m_TypeOn;  // typed characters are inserted; Insert toggles it
    uint8_t m_Composing;
    int32_t m_CandX;
    int32_t m_CandY;
    uint8_t m_Password;
    ks::ui::KS_UI_Unit* m_Unit;
    ks::ui::KS_UIModelDraw* m_Node;
    KI_IMEScene* m_Scene;
    KSS_IMEFunctions m_Imm;
};

// Script globals: attach the editor to a node's String unit (or detach it), and detach it.
void Window_IME_Edit(ks::ui::KS_UIModelDraw* node, bool on);
void Window_IME_Stop();

// OpenClipboard, tried again for up to half a second: other programs (a clipboard viewer,
// Wine's clipboard manager) hold the clipboard for moments at a time.
bool OpenClipboardSoon(HWND window);

}  // namespace ks::win32
