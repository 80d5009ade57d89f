// IME text editor: edit buffer with double-byte stepping, keyboard and clipboard editing, IME
// composition, and the write-back into the attached String unit.
#include "win32/KW32_IME.h"

#include <algorithm>
#include <cstring>

#include "file/KS_CharsetConvManager.h"

namespace ks::win32 {

namespace {

// The buffer's code page, used to turn clipboard text to and from UTF-16; the converter pool is
// reached separately through its CP949 charset id.
constexpr UINT kCodePage = 949;

// The default IMM table, in the order get context, release context, read composition string, place
// candidate window; SetIMEFunctions(nullptr) goes back to it.
const KSS_IMEFunctions kImm32 = {&ImmGetContext, &ImmReleaseContext, &ImmGetCompositionStringA,
                                 &ImmSetCandidateWindow};

// Any byte with its high bit set counts as the first of a two-byte character: 0xB0 is one, 0x41 is
// not.
bool IsLead(char byte) { return (static_cast<unsigned char>(byte) & 0x80) != 0; }

// Text between the two encodings through the converter pool, bounded by the 2,048-byte results
// of the unit's side. False when no converter can be had or the result does not fit.
bool Convert(int32_t from, int32_t to, const std::string& text, std::string& out)
{
    // Cleared first, so a failed conversion leaves out empty.
    out.clear();
    // An empty text converts to an empty one without asking the pool, so it succeeds even when no
    // converter exists.
    if (text.empty())
        return true;
    ks::file::KS_CharsetConvManager* manager = ks::file::KS_CharsetConvManager::GetInstance();
    ks::file::KS_CharsetConverter* converter = manager ? manager->GetConverter(from, to) : nullptr;
    if (!converter)
        return false;
    uint8_t buffer[KW32_IME::kConvertSize];
    const int32_t size = converter->ConvertString(buffer, KW32_IME::kConvertSize, text.data(),
                                                  static_cast<int32_t>(text.size()));
    // A non-empty text that yields zero bytes is treated as a failure, not as an empty result.
    if (size <= 0)
        return false;
    out.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    return true;
}

bool ToUTF8(const std::string& text, std::string& out)
{
    return Convert(ks::file::CHARSET_CP949, ks::file::CHARSET_UTF8, text, out);
}

bool ToCP949(const std::string& text, std::string& out)
{
    return Convert(ks::file::CHARSET_UTF8, ks::file::CHARSET_CP949, text, out);
}

// Characters in the first `bytes` bytes: a high-bit byte and its follower are one, "\n" none.
// A lead byte whose follower lies outside the range counts only when `countCutLead` is set.
int32_t CountChars(const std::string& text, int32_t bytes, bool countCutLead)
{
    // For "A", 0xB0 0xA1, "\n", "B" and bytes 5 the count is 3; with bytes 2 the lead byte at
    // offset 1 has its follower outside the range, so the count is 1, or 2 when countCutLead is
    // set.
    const int32_t end = std::min(bytes, static_cast<int32_t>(text.size()));
    int32_t count = 0;
    for (int32_t i = 0; i < end;) {
        if (IsLead(text[i])) {
            if (i + 1 < end || countCutLead)
                ++count;
            i += 2;
        } else {
            if (text[i] != '\n')
                ++count;
            ++i;
        }
    }
    return count;
}

}  // namespace

// Typing starts on (m_TypeOn 1), with no target or scene and the real IMM functions.
KW32_IME::KW32_IME()
    : m_CompLen(0),
      m_EchoLeft(0),
      m_Length(0),
      m_Caret(0),
      m_EndChars(0),
      m_AnchorChars(0),
      m_Active(0),
      m_MultiLine(0),
      m_Anchor(0),
      m_SelEnd(0),
      m_TypeOn(1),
      m_Composing(0),
      m_CandX(0),
      m_CandY(0),
      m_Password(0),
      m_Unit(nullptr),
      m_Node(nullptr),
      m_Scene(nullptr),
      m_Imm(kImm32)
{
    // Both byte buffers start zeroed, so they read as empty terminated strings.
    memset(m_CompText, 0, sizeof(m_CompText));
    memset(m_ResultText, 0, sizeof(m_ResultText));
}

KW32_IME::~KW32_IME() {}

void KW32_IME::SetIMEFunctions(const KSS_IMEFunctions* functions)
{
    // The table is copied, so the caller's struct need not outlive the call.
    m_Imm = functions ? *functions : kImm32;
}

void KW32_IME::SetCandidatePos(int32_t x, int32_t y)
{
    m_CandX = x;
    m_CandY = y;
}

// Reset(false) only clears the active flag and keeps text and positions; Reset(true) also empties
// the buffer and puts every position at 0.
void KW32_IME::Reset(bool active)
{
    m_Active = active ? 1 : 0;
    if (!active)
        return;
    m_Text.clear();
    m_Display.clear();
    m_Length = m_Caret = m_EndChars = m_AnchorChars = m_Anchor = m_SelEnd = 0;
}

void KW32_IME::SetTarget(ks::ui::KS_UI_Unit* unit, ks::ui::KS_UIModelDraw* node, int32_t code)
{
    // Re-selecting the field being edited with code 0 changes nothing, so no EDIT_END and
    // EDIT_START pair is queued for it.
    if (unit && node && unit == m_Unit && node == m_Node && code == 0)
        return;

    // The previous target is committed first: its text goes back as UTF-8, editing stops, and the
    // trigger carries the code page 949 buffer with the given code, or EDIT_END when the code is
    // 0.
    if (m_Unit && m_Scene) {
        std::string utf8;
        // A text that cannot be converted leaves the unit's text as it was.
        if (ToUTF8(m_Text, utf8))
            m_Scene->SetText(m_Unit, utf8);
        m_Scene->SetRenderString(m_Unit);
        m_Active = 0;
        m_MultiLine = 0;
        if (m_Node)
            m_Scene->PushGUITrigger(m_Node, m_Text, m_Scene->GetEventID(m_Node),
                                    code ? code : EDIT_END);
        m_Password = 0;
    }

    m_Unit = unit;
    m_Node = node;
    if (!unit)
        return;
    std::string text;
    // Only String units are edited, and only a text that comes back whole.
    if (!m_Scene || !m_Scene->IsStringUnit(unit) || !ToCP949(m_Scene->GetText(unit), text)) {
        m_Unit = nullptr;
        m_Node = nullptr;
        return;
    }
    m_Password = m_Scene->GetPassword(unit) ? 1 : 0;
    Reset(true);
    m_Text.swap(text);
    // A fresh edit puts the caret at the end of the text with no selection.
    m_Length = m_Caret = m_Anchor = m_SelEnd = static_cast<int32_t>(m_Text.size());
    m_MultiLine = m_Scene->GetMultiLine(unit) ? 1 : 0;
    BuildDisplay();
    UpdateCaretCounts();
    m_Scene->SetCaret(unit, m_EndChars, m_AnchorChars);
    m_Scene->PushGUITrigger(node, m_Text, node ? m_Scene->GetEventID(node) : 0, EDIT_START);
}

void KW32_IME::BuildDisplay()
{
    // While composing, the uncommitted composition is shown at the caret, which is clamped to the
    // text's length; m_Text itself never holds it.
    m_Display = m_Text;
    if (m_Composing && m_CompLen > 0)
        m_Display.insert(std::min(static_cast<size_t>(m_Caret), m_Display.size()), m_CompText,
                         static_cast<size_t>(m_CompLen));
}

void KW32_IME::UpdateTarget()
{
    // The unit receives m_Display, composition included, while the EDIT_CHANGE trigger carries
    // only the committed m_Text.
    if (!m_Unit || !m_Scene)
        return;
    BuildDisplay();
    std::string utf8;
    if (ToUTF8(m_Display, utf8))
        m_Scene->SetText(m_Unit, utf8);
    UpdateCaretCounts();
    m_Scene->SetCaret(m_Unit, m_EndChars, m_AnchorChars);
    m_Scene->SetRenderString(m_Unit);
    if (m_Node)
        m_Scene->PushGUITrigger(m_Node, m_Text, m_Scene->GetEventID(m_Node), EDIT_CHANGE);
}

void KW32_IME::PlaceCaret(int32_t caret, bool keepAnchor)
{
    // Refused while composing, since the composition sits at the caret and moving it would split
    // what is shown.
    if (!m_Unit || !m_Scene || m_Composing)
        return;
    // Byte offsets always fall on a character's first byte, never past the text.
    auto offsetOf = [this](int32_t index) {
        const int32_t length = static_cast<int32_t>(m_Text.size());
        int32_t position = 0;
        // The index counts characters as the unit does, newlines not counted: for "A", "\n", 0xB0
        // 0xA1, "B", index 2 gives byte offset 4 and index 1 gives 1, before the newline.
        for (int32_t counted = 0; position < length && counted < index;) {
            const uint8_t byte = static_cast<uint8_t>(m_Text[position]);
            if (byte == '\n') {
                ++position;
                continue;
            }
            position += (byte & 0x80) && position + 1 < length ? 2 : 1;
            ++counted;
        }
        return position;
    };
    m_Caret = m_SelEnd = offsetOf(caret);
    // keepAnchor moves only the selection end, which extends the selection from the old anchor.
    if (!keepAnchor)
        m_Anchor = m_Caret;
    BuildDisplay();
    UpdateCaretCounts();
    m_Scene->SetCaret(m_Unit, m_EndChars, m_AnchorChars);
}

void KW32_IME::UpdateCaretCounts()
{
    // While a composition shows, the end counts through it and the anchor stops before it.
    const bool shown = m_Composing && m_CompLen > 0;
    // With "AB" and the composition 0xB0 0xA1 at caret 2, the end counts 4 bytes and gives 3
    // characters, while the anchor counts 3 bytes, whose cut lead byte is not counted, and gives
    // 2.
    m_EndChars = CountChars(m_Display, m_SelEnd + (shown ? m_CompLen : 0), true);
    m_AnchorChars = CountChars(m_Display, m_Anchor + (shown ? 1 : 0), false);
}

void KW32_IME::EditNode(ks::ui::KS_UIModelDraw* node, bool on)
{
    int32_t x = 0, y = 0;
    // SetNodeEdit flags the node's String unit and reports where the candidate window goes.
    ks::ui::KS_UI_Unit* unit = m_Scene && node ? m_Scene->SetNodeEdit(node, on, &x, &y) : nullptr;
    if (!on || !unit) {
        SetTarget(nullptr, nullptr, 0);
        return;
    }
    SetTarget(unit, node, 0);
    // SetTarget refused the unit, for instance when its text does not convert, so nothing more is
    // done.
    if (m_Unit != unit)
        return;
    SetCandidatePos(x, y);
    // A running composition keeps its caret; otherwise re-selecting a field, which SetTarget
    // leaves untouched, still sends the caret to the end and refreshes the unit.
    if (m_Composing)
        return;
    m_Length = static_cast<int32_t>(m_Text.size());
    m_Caret = m_Anchor = m_SelEnd = m_Length;
    UpdateTarget();
}

int32_t KW32_IME::NextCharEnd(int32_t position) const
{
    const int32_t size = static_cast<int32_t>(m_Text.size());
    if (position >= size)
        return size;
    // A lead byte that is the last byte of the text steps by one, so the result never passes the
    // text's end.
    return IsLead(m_Text[position]) && position + 1 < size ? position + 2 : position + 1;
}

int32_t KW32_IME::PrevCharStart(int32_t position) const
{
    // Walked from the front: a trail byte of code page 949 may lie below 0x80 (0x81 0x41), so
    // the byte before the position alone does not tell where its character starts.
    int32_t start = 0;
    // For bytes 0x81 0x41 "B" and position 3 the walk stops at 2; for position 2 it stays at 0,
    // the start of the pair.
    while (start < position) {
        const int32_t next = NextCharEnd(start);
        if (next >= position)
            break;
        start = next;
    }
    return start;
}

bool KW32_IME::DeleteSelection()
{
    // Returning false lets DeleteChar fall through to deleting a single character.
    if (!HasSelection())
        return false;
    const int32_t size = static_cast<int32_t>(m_Text.size());
    // Both ends are clamped, since a position may still point past a text that has shrunk.
    const int32_t start = std::min(std::min(m_Anchor, m_SelEnd), size);
    const int32_t end = std::min(std::max(m_Anchor, m_SelEnd), size);
    m_Text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    m_Length = static_cast<int32_t>(m_Text.size());
    m_Caret = m_Anchor = m_SelEnd = start;
    return true;
}

bool KW32_IME::InsertBytes(const char* bytes, int32_t count, bool update)
{
    if (count <= 0)
        return false;
    const int32_t size = static_cast<int32_t>(m_Text.size());
    int32_t start = std::min(m_Caret, size), end = start;
    // A selection is replaced by the inserted bytes; without one they go in at the caret.
    if (HasSelection()) {
        start = std::min(std::min(m_Anchor, m_SelEnd), size);
        end = std::min(std::max(m_Anchor, m_SelEnd), size);
    }
    // The new text is built in a copy, so a failed conversion leaves the text and every position
    // unchanged.
    std::string text = m_Text.substr(0, static_cast<size_t>(start));
    text.append(bytes, static_cast<size_t>(count));
    text.append(m_Text, static_cast<size_t>(end), std::string::npos);
    // The unit takes at most 2,047 bytes of UTF-8: a text that would not fit is not made.
    std::string utf8;
    if (!ToUTF8(text, utf8))
        return false;
    m_Text.swap(text);
    m_Length = static_cast<int32_t>(m_Text.size());
    // The caret ends just after the inserted bytes, with no selection.
    m_Caret = m_Anchor = m_SelEnd = start + count;
    // OnComposition passes false because it calls UpdateTarget once itself after reading the new
    // composition.
    if (update)
        UpdateTarget();
    return true;
}

void KW32_IME::InsertChar(uint8_t byte)
{
    const char c = static_cast<char>(byte);
    InsertBytes(&c, 1, true);
}

void KW32_IME::MoveCaret(bool right, bool shift)
{
    // With Shift the anchor stays and the selection end moves one character; m_Caret follows the
    // lower end of the selection.
    if (shift) {
        if (right && m_SelEnd < m_Length)
            m_SelEnd = NextCharEnd(m_SelEnd);
        else if (!right && m_SelEnd > 0)
            m_SelEnd = PrevCharStart(m_SelEnd);
        m_Caret = std::min(m_Anchor, m_SelEnd);
    } else if (HasSelection() && !m_Composing) {
        // Without Shift, a selection collapses to its right or left end rather than stepping a
        // character.
        m_Caret = right ? std::max(m_Anchor, m_SelEnd) : std::min(m_Anchor, m_SelEnd);
        m_Anchor = m_SelEnd = m_Caret;
    } else {
        if (right && m_Caret < m_Length)
            m_Caret = NextCharEnd(m_Caret);
        else if (!right && m_Caret > 0)
            m_Caret = PrevCharStart(m_Caret);
        m_Anchor = m_SelEnd = m_Caret;
    }
    UpdateTarget();
}

void KW32_IME::DeleteChar(bool forward)
{
    if (DeleteSelection()) {
        UpdateTarget();
        return;
    }
    if (m_Text.empty())
        return;
    const int32_t size = static_cast<int32_t>(m_Text.size());
    if (forward) {
        // A forward delete removes the whole character at the caret, which stays where it is.
        if (m_Caret < size)
            m_Text.erase(static_cast<size_t>(m_Caret), static_cast<size_t>(NextCharEnd(m_Caret) - m_Caret));
    } else if (m_Caret > 0 && m_Caret <= size) {
        // The whole character before the caret goes, never half of one.
        const int32_t start = PrevCharStart(m_Caret);
        m_Text.erase(static_cast<size_t>(start), static_cast<size_t>(NextCharEnd(start) - start));
        m_Caret = start;
        m_Anchor = m_SelEnd = m_Caret;
    }
    m_Length = static_cast<int32_t>(m_Text.size());
    UpdateTarget();
}

bool OpenClipboardSoon(HWND window)
{
    // OpenClipboard fails while another window holds the clipboard, so it is retried 50 times, 10
    // ms apart, about half a second in all.
    constexpr int kTries = 50;
    for (int i = 0; i < kTries; ++i) {
        if (OpenClipboard(window))
            return true;
        Sleep(10);
    }
    return false;
}

void KW32_IME::CopyToClipboard(HWND window, const std::string& text)
{
    // Owned by the window: a clipboard emptied with no owner refuses SetClipboardData.
    if (!OpenClipboardSoon(window))
        return;
    EmptyClipboard();
    // An empty text still empties the clipboard.
    if (!text.empty()) {
        // As UTF-16, converted from the buffer's own code page; Windows offers the narrow form
        // to readers in their code page.
        const int units = MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(text.size()),
                                              nullptr, 0);
        // The first conversion measured the text in UTF-16 units; one more holds the terminator.
        HGLOBAL block = units > 0 ? GlobalAlloc(GMEM_MOVEABLE, (units + 1) * sizeof(wchar_t)) : nullptr;
        if (wchar_t* wide = block ? static_cast<wchar_t*>(GlobalLock(block)) : nullptr) {
            MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(text.size()), wide, units);
            wide[units] = L'\0';
            GlobalUnlock(block);
            // The clipboard owns the block from here on.
            if (!SetClipboardData(CF_UNICODETEXT, block))
                GlobalFree(block);
        } else if (block) {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

std::string KW32_IME::PasteFromClipboard(HWND window)
{
    std::string text;
    if (!OpenClipboardSoon(window))
        return text;
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    if (const wchar_t* wide = block ? static_cast<const wchar_t*>(GlobalLock(block)) : nullptr) {
        // The text ends at the first zero or at the end of the block, whichever comes first, so a
        // block without a terminator is not read past.
        const size_t limit = GlobalSize(block) / sizeof(wchar_t);
        const int units = static_cast<int>(std::find(wide, wide + limit, L'\0') - wide);
        // Characters with no form in the code page are converted as WideCharToMultiByte's default
        // character.
        const int bytes = units > 0 ? WideCharToMultiByte(kCodePage, 0, wide, units, nullptr, 0,
                                                          nullptr, nullptr)
                                    : 0;
        if (bytes > 0) {
            text.resize(static_cast<size_t>(bytes));
            WideCharToMultiByte(kCodePage, 0, wide, units, &text[0], bytes, nullptr, nullptr);
        }
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

void KW32_IME::PlaceCandidateWindow(HWND window)
{
    HIMC context = m_Imm.m_GetContext(window);
    if (!context)
        return;
    CANDIDATEFORM form = {};
    form.dwIndex = 0;
    // Candidates go at the position last given through SetCandidatePos, from EditNode's node
    // rectangle.
    form.dwStyle = CFS_CANDIDATEPOS;
    form.ptCurrentPos.x = m_CandX;
    form.ptCurrentPos.y = m_CandY;
    m_Imm.m_SetCandidateWindow(context, &form);
    m_Imm.m_ReleaseContext(window, context);
}

void KW32_IME::ClearComposition()
{
    memset(m_CompText, 0, sizeof(m_CompText));
    m_CompLen = 0;
}

bool KW32_IME::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returns false while no edit is active.
    if (!m_Active)
        return false;
    // Shift is read from the key state at the time the message is handled.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (message) {
    case WM_KEYDOWN:
        return OnKeyDown(wParam, shift);
    case WM_CHAR:
        return OnChar(window, wParam, lParam, shift);
    case WM_INPUTLANGCHANGE:
        return true;
    case WM_IME_STARTCOMPOSITION:
        // Password fields never compose: m_Composing stays 0, and their text comes only through
        // WM_CHAR.
        if (!m_Password) {
            m_Composing = 1;
            ClearComposition();
            // A selection is deleted before the composition starts, so the composed character
            // replaces it.
            if (HasSelection())
                DeleteChar(false);
            PlaceCandidateWindow(window);
        }
        return true;
    case WM_IME_ENDCOMPOSITION:
        if (!m_Password) {
            // The flag is cleared before UpdateTarget so the unit gets the text without the
            // composition.
            m_Composing = 0;
            UpdateTarget();
            ClearComposition();
        }
        return false;
    case WM_IME_COMPOSITION:
        if (!m_Password)
            OnComposition(window, lParam);
        return false;
    case WM_IME_NOTIFY:
        if (wParam == IMN_OPENCANDIDATE)
            PlaceCandidateWindow(window);
        return false;
    default:
        return false;
    }
}

bool KW32_IME::OnKeyDown(WPARAM key, bool shift)
{
    switch (key) {
    case VK_END:
        if (!m_Composing) {
            m_Length = static_cast<int32_t>(m_Text.size());
            // With Shift the anchor stays, so Home and End extend the selection to that end.
            m_Caret = m_SelEnd = m_Length;
            if (!shift)
                m_Anchor = m_Length;
            UpdateTarget();
        }
        return true;
    case VK_HOME:
        if (!m_Composing) {
            m_Caret = m_SelEnd = 0;
            if (!shift)
                m_Anchor = 0;
            UpdateTarget();
        }
        return true;
    case VK_LEFT:
    case VK_RIGHT:
        if (!m_Composing)
            MoveCaret(key == VK_RIGHT, shift);
        return true;
    case VK_INSERT:
        // While typing is off, OnChar drops every printable character.
        m_TypeOn = m_TypeOn ? 0 : 1;
        return true;
    case VK_DELETE:
        if (m_Caret < m_Length && !m_Composing)
            DeleteChar(true);
        return true;
    default:
        return false;
    }
}

bool KW32_IME::OnChar(HWND window, WPARAM code, LPARAM lParam, bool shift)
{
    switch (code) {
    case 1:  // Ctrl+A
        if (!m_Composing) {
            m_Anchor = 0;
            m_Caret = m_SelEnd = m_Length;
            UpdateTarget();
        }
        return true;
    case 3:   // Ctrl+C
    case 24:  // Ctrl+X copies too; nothing is cut
        if (!m_Password) {
            const int32_t size = static_cast<int32_t>(m_Text.size());
            const int32_t start = std::min(std::min(m_Anchor, m_SelEnd), size);
            const int32_t end = std::min(std::max(m_Anchor, m_SelEnd), size);
            // Without a selection the whole text is copied.
            CopyToClipboard(window, HasSelection() ? m_Text.substr(static_cast<size_t>(start),
                                                                   static_cast<size_t>(end - start))
                                                   : m_Text);
        }
        return true;
    case 8: {  // Backspace
        // The key repeat count: above 2 the message is declined, and 2 with no selection clears
        // the whole text in one step.
        const int32_t repeat = LOWORD(lParam);
        if (repeat > 2)
            return false;
        if (!HasSelection()) {
            // At the start of the text, or while composing, the backspace is left unhandled.
            if (m_Caret == 0 || m_Composing)
                return false;
            if (repeat == 2) {
                m_Text.clear();
                m_Length = m_Caret = m_Anchor = m_SelEnd = 0;
                UpdateTarget();
                return true;
            }
        }
        DeleteChar(false);
        return true;
    }
    case 9:  // Tab
        if (m_Unit) {
            // Single-line and password fields end the edit with EDIT_TAB or EDIT_SHIFT_TAB; a
            // multi-line field takes a tab, and Shift+Tab does nothing there.
            if (m_Password || !m_MultiLine)
                SetTarget(nullptr, nullptr, shift ? EDIT_SHIFT_TAB : EDIT_TAB);
            else if (!shift)
                InsertChar('\t');
        }
        return true;
    case 13:  // Enter
        // A single-line field ends the edit on Enter with EDIT_END.
        if (m_MultiLine)
            InsertChar('\n');
        else
            SetTarget(nullptr, nullptr, 0);
        return true;
    case 22: {  // Ctrl+V: the clipboard text in one step
        const std::string text = PasteFromClipboard(window);
        if (!text.empty())
            InsertBytes(text.data(), static_cast<int32_t>(text.size()), true);
        return true;
    }
    default:
        break;
    }
    // Control characters, and anything that is not one byte of narrow text.
    if (code < 30 || code > 0xFF)
        return true;
    // Toggled by the Insert key.
    if (!m_TypeOn)
        return true;
    if (m_Password) {
        // Only 7-bit characters go into a password.
        if (code <= 127)
            InsertChar(static_cast<uint8_t>(code));
        return true;
    }
    // OnComposition set m_EchoLeft to the committed result's byte count, so a 2-byte result drops
    // the next 2 WM_CHAR bytes.
    if (m_EchoLeft > 0) {
        // The committed IME result comes back byte by byte; it is in the text already.
        if (--m_EchoLeft == 0)
            memset(m_ResultText, 0, sizeof(m_ResultText));
        return true;
    }
    InsertChar(static_cast<uint8_t>(code));
    return true;
}

void KW32_IME::OnComposition(HWND window, LPARAM lParam)
{
    HIMC context = m_Imm.m_GetContext(window);
    // The committed result is read before the new composition, since one message may carry both.
    if (lParam & GCS_RESULTSTR) {
        // Read by count, within the buffer, one byte kept for the terminator.
        const LONG read = m_Imm.m_GetCompositionStringA(context, GCS_RESULTSTR, m_ResultText,
                                                        kCompSize - 1);
        // A negative read, an IMM error, counts as zero bytes.
        const int32_t count = std::max<int32_t>(0, std::min<int32_t>(read, kCompSize - 1));
        m_ResultText[count] = '\0';
        m_EchoLeft = count;
        // The committed composition is in the text now; a new one may come with it.
        ClearComposition();
        // The committed bytes go into the text at the caret, replacing any selection.
        if (count > 0)
            InsertBytes(m_ResultText, count, false);
    }
    if (lParam & GCS_COMPSTR) {
        const LONG read = m_Imm.m_GetCompositionStringA(context, GCS_COMPSTR, m_CompText,
                                                        kCompSize - 1);
        // The composition is only stored here; BuildDisplay shows it at the caret.
        m_CompLen = std::max<int32_t>(0, std::min<int32_t>(read, kCompSize - 1));
        m_CompText[m_CompLen] = '\0';
    }
    // Released only when a context was obtained.
    if (context)
        m_Imm.m_ReleaseContext(window, context);
    UpdateTarget();
}

void Window_IME_Edit(ks::ui::KS_UIModelDraw* node, bool on)
{
    // Does nothing while no editor instance exists.
    if (KW32_IME* ime = KW32_IME::GetInstance())
        ime->EditNode(node, on);
}

void Window_IME_Stop()
{
    // Commits any edit in progress and queues EDIT_END for its node.
    if (KW32_IME* ime = KW32_IME::GetInstance())
        ime->SetTarget(nullptr, nullptr, 0);
}

}  // namespace ks::win32
