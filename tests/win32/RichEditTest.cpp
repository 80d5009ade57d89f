// Rich edit control: defaults, creation with the installer's licence settings read back from
// the control, text both ways, font, effect and paragraph steps, zoom, and its background on
// screen.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "win32/K_Richedit.h"

namespace w = ks::win32;
using kelvra_test::MakeWindow;
using kelvra_test::PumpPending;
using kelvra_test::TestWindow;
using kelvra_test::WindowPtr;

namespace {

using RichPtr = WindowPtr<w::K_Richedit>;

// The licence text mixes ASCII lines and a UTF-8 multibyte line joined by "\r\n", so one round
// trip checks both the conversion and that CRLF pairs survive; sizeof(kLicence) counts its closing
// zero.
const char kLicence[] =
    "END USER LICENSE AGREEMENT\r\n"
    "\xEC\x9D\xB4\xEC\x9A\xA9 \xEC\x95\xBD\xEA\xB4\x80\r\n"  // Korean: terms of use
    "Please read the following terms carefully.";

// Each test gets a fresh popup parent, and the helpers read formats straight from the control by
// message, beside what K_Richedit's own getters report.
class RichEditTest : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp stops the test before its body runs, so no body works with a
    // missing parent.
    void SetUp() override
    {
        m_Parent = MakeWindow("Licence page", {20, 20, 680, 640}, WS_POPUP);
        ASSERT_NE(m_Parent->GetHwnd(), nullptr);
        // Shown without activation: Wine then leaves the window unmanaged, and hiding a managed
        // window without a window manager waits two seconds for one.
        ShowWindow(m_Parent->GetHwnd(), SW_SHOWNA);
    }

    // A control made as the licence page makes it: "MS Gothic", white on RGB(8, 12, 12).
    RichPtr MakeLicenceEdit(const char* title = "")
    {
        RichPtr edit(w::Make_RichEdit());
        // The face is given before Create, and the read-back test finds it on the empty control,
        // on the default format and on text set later.
        edit->Init_RichEdit("MS Gothic");
        edit->Init(title, 0, 0, 30, 120, 600, 380, true);
        // The first three numbers are the text colour and the last three the background, as the
        // read-back test expects white crTextColor and RGB(8, 12, 12) crBackColor.
        edit->Init_Color(255, 255, 255, 8, 12, 12);
        // EXPECT instead of ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a failed Create still returns the edit, and later checks on its handle then fail.
        EXPECT_TRUE(edit->Create(m_Parent->GetHwnd(), GetModuleHandleA(nullptr)));
        return edit;
    }

    CHARFORMAT2A CharFormat(const w::K_Richedit& edit, WPARAM which)
    {
        // cbSize must hold the structure's size or the control rejects it; zeroing first means any
        // field the control does not fill reads as 0.
        CHARFORMAT2A format = {};
        format.cbSize = sizeof(format);
        // which is SCF_SELECTION for the format of the current selection or SCF_DEFAULT for the
        // format new text takes.
        SendMessageA(edit.GetHwnd(), EM_GETCHARFORMAT, which, reinterpret_cast<LPARAM>(&format));
        return format;
    }

    PARAFORMAT2 ParaFormat(const w::K_Richedit& edit)
    {
        PARAFORMAT2 format = {};
        format.cbSize = sizeof(format);
        // The paragraph read is the one holding the selection, so callers place the caret or
        // selection first.
        SendMessageA(edit.GetHwnd(), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
        return format;
    }

    // As a fixture member it is destroyed after every RichPtr local of a test body, so each
    // control is released while its parent window still exists.
    WindowPtr<TestWindow> m_Parent;
};

TEST_F(RichEditTest, MadeWithItsDefaultsAndTheLibraryLoaded)
{
    RichPtr edit(w::Make_RichEdit());
    ASSERT_NE(edit, nullptr);
    // GetModuleHandleA finds only modules already loaded, so this shows that making the wrapper
    // loaded the library.
    EXPECT_NE(GetModuleHandleA("riched20.dll"), nullptr);
    EXPECT_EQ(edit->GetTitle(), "K_Richedit");
    EXPECT_EQ(edit->Get_ClassName(), "RichEdit20A");
    EXPECT_EQ(edit->GetStyle(), 0x56201004u);
    EXPECT_EQ(edit->GetStyleEX(), 0u);
    // 100/100 at 96 DPI on both counts means no scaling yet.
    EXPECT_EQ(edit->GetZoomNum(), 100);
    EXPECT_EQ(edit->GetZoomDen(), 100);
    EXPECT_EQ(edit->GetBaseDpi(), 96.0f);
    EXPECT_EQ(edit->GetCurrentDpi(), 96.0f);
    EXPECT_EQ(edit->GetTextColor(), 0xFFFFFFu);
    EXPECT_EQ(edit->GetBackColor(), 0x010101u);
    EXPECT_TRUE(edit->GetFaceName().empty());
    // No text buffer exists until text is read.
    EXPECT_EQ(edit->GetTextCap(), 0);

    // Init: a style of 0 restores the default; a class of null restores "RichEdit20A".
    edit->Init("T", WS_CHILD, WS_EX_CLIENTEDGE, 1, 2, 30, 40, false);
    EXPECT_EQ(edit->GetStyle(), static_cast<uint32_t>(WS_CHILD));
    edit->Init("T", 0, WS_EX_CLIENTEDGE, 1, 2, 30, 40, false);
    EXPECT_EQ(edit->GetStyle(), 0x56201004u);
    EXPECT_EQ(edit->GetStyleEX(), static_cast<uint32_t>(WS_EX_CLIENTEDGE));
    // 31 is 1 + 30, the first and third numbers passed to Init above.
    EXPECT_EQ(edit->Get_Window_Right(), 31);
    EXPECT_FALSE(edit->IsClientSize());
    edit->SetClassInfo("Other", 1, 0, 0);
    EXPECT_EQ(edit->Get_ClassName(), "Other");
    EXPECT_EQ(edit->GetIconID(), 0);  // no default icon here
    edit->SetClassInfo(nullptr, 0, 0, 0);
    EXPECT_EQ(edit->Get_ClassName(), "RichEdit20A");

    // Deleting null must be harmless.
    w::Del_RichEdit(nullptr);
}

TEST_F(RichEditTest, EveryOperationFailsBeforeCreate)
{
    RichPtr edit(w::Make_RichEdit());
    // Each call sits beside its name so one loop checks them all and a failure message says which
    // one returned true.
    const struct {
        const char* name;
        std::function<bool()> call;
    } cases[] = {
        {"Set_Text", [&] { return edit->Set_Text("x"); }},
        {"Set_TextUTF8", [&] { return edit->Set_TextUTF8("x"); }},
        {"Get_Text", [&] { return edit->Get_Text() != nullptr; }},
        {"Get_TextUTF8", [&] { return edit->Get_TextUTF8() != nullptr; }},
        {"On_DPIChanged", [&] { return edit->On_DPIChanged(120.0f); }},
        {"SetFontFace", [&] { return edit->SetFontFace("Arial"); }},
        {"Increment_FontSize", [&] { return edit->Increment_FontSize(); }},
        {"Decrement_FontSize", [&] { return edit->Decrement_FontSize(); }},
        {"SetFormat_Bold", [&] { return edit->SetFormat_Bold(); }},
        {"SetFormat_Italic", [&] { return edit->SetFormat_Italic(); }},
        {"SetFormat_Underline", [&] { return edit->SetFormat_Underline(); }},
        {"Set_Alignment", [&] { return edit->Set_Alignment(PFA_CENTER); }},
        {"Increment_Indent", [&] { return edit->Increment_Indent(100); }},
        {"Set_Bulleted", [&] { return edit->Set_Bulleted(); }},
        {"Set_Numbered", [&] { return edit->Set_Numbered(); }},
        {"Send_Message", [&] { return edit->Send_Message(WM_NULL, 0, 0); }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.call()) << c.name;
    // These two return nothing to check without a window; GetShow afterwards shows that showing
    // did not take.
    edit->Set_ReadOnly(true);
    edit->SetShow(true);
    EXPECT_FALSE(edit->GetShow());
    // The texts were kept as the title; the DPI step kept its numerator.
    EXPECT_EQ(edit->GetTitle(), "x");
    // The zoom numerator still moved, 120 / 96 = 1.25 → 125, while the current DPI stayed at 96.
    EXPECT_EQ(edit->GetZoomNum(), 125);
    EXPECT_EQ(edit->GetCurrentDpi(), 96.0f);
    // The failed reads allocated no buffer.
    EXPECT_EQ(edit->GetTextCap(), 0);

    // No parent, no control.
    EXPECT_FALSE(edit->Create(nullptr, GetModuleHandleA(nullptr)));
    // A refused Create leaves no handle behind.
    EXPECT_EQ(edit->GetHwnd(), nullptr);
}

TEST_F(RichEditTest, LicenceSettingsReadBackFromTheControl)
{
    RichPtr edit = MakeLicenceEdit();
    const HWND hwnd = edit->GetHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetParent(hwnd), m_Parent->GetHwnd());
    EXPECT_EQ(w::K_Windows::FindWindowByHandle(hwnd), nullptr);  // a system-class window
    char className[32] = {};
    GetClassNameA(hwnd, className, sizeof(className));
    EXPECT_STREQ(className, "RichEdit20A");
    // The control drops WS_VSCROLL while its text needs no scroll bar.
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(hwnd, GWL_STYLE)) | WS_VSCROLL, 0x56201004u);
    EXPECT_EQ(edit->GetStyle(), 0x56201004u);
    RECT client;
    ::GetClientRect(hwnd, &client);
    // The wrapper's client rectangle must match the one the system reports for the created window.
    EXPECT_TRUE(EqualRect(&client, &edit->Get_ClientRect()));
    // Wine reports 96 DPI on every monitor.
    EXPECT_EQ(edit->GetBaseDpi(), 96.0f);

    // An empty title shows an empty text; nothing is allocated to say so.
    EXPECT_EQ(edit->Get_Text(), nullptr);
    EXPECT_EQ(edit->Get_TextUTF8(), nullptr);
    EXPECT_EQ(edit->GetTextCap(), 0);

    // The empty control's format, its default, and the format of a text set afterwards.
    const struct {
        const char* name;
        const char* text;
        WPARAM which;
    } formats[] = {
        {"empty control", nullptr, SCF_SELECTION},
        {"default", nullptr, SCF_DEFAULT},
        {"licence set after creation", kLicence, SCF_SELECTION},
    };
    for (const auto& f : formats) {
        if (f.text)
            edit->Set_TextUTF8(f.text);
        // Selecting from 0 to -1 covers the whole text, so the SCF_SELECTION rows report the
        // format of all of it.
        SendMessageA(hwnd, EM_SETSEL, 0, -1);
        const CHARFORMAT2A format = CharFormat(*edit, f.which);
        // 200 twips is 10 points at 20 twips per point.
        EXPECT_EQ(format.yHeight, 200) << f.name;
        EXPECT_EQ(format.crTextColor, RGB(255, 255, 255)) << f.name;
        EXPECT_EQ(format.crBackColor, RGB(8, 12, 12)) << f.name;
        EXPECT_STREQ(format.szFaceName, "MS Gothic") << f.name;
        EXPECT_EQ(format.bCharSet, DEFAULT_CHARSET) << f.name;
        // CFE_AUTOCOLOR or CFE_AUTOBACKCOLOR would let system colours replace the set ones; bold
        // must be off as well.
        EXPECT_FALSE(format.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR)) << f.name;
    }
    // Emptied so the typed-character checks below start from no text.
    edit->Set_Text("");

    WPARAM num = 0;
    LPARAM den = 0;
    SendMessageA(hwnd, EM_GETZOOM, reinterpret_cast<WPARAM>(&num), reinterpret_cast<LPARAM>(&den));
    // 100/100 is no zoom: the control may report it as 0/0.
    EXPECT_TRUE((num == 100 && den == 100) || (num == 0 && den == 0)) << num << "/" << den;

    // Typed text is kept until the control is read-only.
    SendMessageA(hwnd, WM_CHAR, 'a', 1);
    EXPECT_STREQ(edit->Get_Text(), "a");
    edit->Set_ReadOnly(true);
    SendMessageA(hwnd, WM_CHAR, 'b', 1);
    EXPECT_STREQ(edit->Get_Text(), "a");
    // Clearing read-only lets typing resume: "c" is appended to the kept "a".
    edit->Set_ReadOnly(false);
    SendMessageA(hwnd, WM_CHAR, 'c', 1);
    EXPECT_STREQ(edit->Get_Text(), "ac");

    // A title given at Init is what a fresh control shows.
    RichPtr titled = MakeLicenceEdit("Fresh title");
    EXPECT_STREQ(titled->Get_Text(), "Fresh title");
}

TEST_F(RichEditTest, BackgroundColourIsOnScreen)
{
    RichPtr edit = MakeLicenceEdit();
    // Both windows are painted and pending messages handled before the pixel is read.
    UpdateWindow(m_Parent->GetHwnd());
    UpdateWindow(edit->GetHwnd());
    PumpPending();
    HDC dc = GetDC(edit->GetHwnd());
    // With no text set, this point in client coordinates can only show the background.
    const COLORREF pixel = GetPixel(dc, 300, 300);
    ReleaseDC(edit->GetHwnd(), dc);
    EXPECT_EQ(pixel, RGB(8, 12, 12));
}

TEST_F(RichEditTest, TextBothWaysWithCrLf)
{
    RichPtr edit = MakeLicenceEdit();
    EXPECT_TRUE(edit->Set_TextUTF8(kLicence));
    // The title holds the UTF-8 text as given.
    EXPECT_EQ(edit->GetTitle(), kLicence);
    const char* back = edit->Get_TextUTF8();
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, kLicence);
    // sizeof includes the terminator, so the buffer holds the whole text plus its zero.
    EXPECT_GE(edit->GetTextCap(), static_cast<int32_t>(sizeof(kLicence)));

    // A longer text grows the buffer; a shorter one reuses it.
    std::string longer;
    // Forty copies make the text many times longer than the licence, forcing a larger buffer.
    for (int i = 0; i < 40; ++i)
        longer += std::string(kLicence) + "\r\n";
    longer += "end";
    EXPECT_TRUE(edit->Set_TextUTF8(longer.c_str()));
    EXPECT_EQ(std::string(edit->Get_TextUTF8()), longer);
    const int32_t cap = edit->GetTextCap();
    EXPECT_TRUE(edit->Set_TextUTF8("short\r\nlines"));
    EXPECT_STREQ(edit->Get_TextUTF8(), "short\r\nlines");
    // An unchanged capacity shows the shorter text reused the grown buffer.
    EXPECT_EQ(edit->GetTextCap(), cap);

    // Plain text; null re-sends the current title.
    EXPECT_TRUE(edit->Set_Text("plain text"));
    EXPECT_STREQ(edit->Get_Text(), "plain text");
    // WM_SETTEXT changes the control without going through K_Richedit, so its title is still
    // "plain text".
    SendMessageA(edit->GetHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed"));
    // Null re-sends that stored title and overwrites "changed".
    EXPECT_TRUE(edit->Set_Text(nullptr));
    EXPECT_STREQ(edit->Get_Text(), "plain text");
    EXPECT_TRUE(edit->Set_TextUTF8(nullptr));
    EXPECT_STREQ(edit->Get_TextUTF8(), "plain text");
}

TEST_F(RichEditTest, FontSizeStepsDriftByTruncation)
{
    // The expected heights are the previous one times 1.1, or divided by 1.1 and truncated: 200 /
    // 1.1 = 181.8 → 181, then 181 / 1.1 = 164.5 → 164, so each step starts from the last truncated
    // value.
    const struct {
        const char* name;
        bool up;
        std::vector<LONG> heights;
    } cases[] = {
        {"up", true, {220, 242}},
        {"down", false, {181, 164}},
    };
    for (const auto& c : cases) {
        // A fresh control per direction so both start from 200.
        RichPtr edit = MakeLicenceEdit();
        ASSERT_EQ(CharFormat(*edit, SCF_DEFAULT).yHeight, 200) << c.name;
        for (LONG expected : c.heights) {
            EXPECT_TRUE(c.up ? edit->Increment_FontSize() : edit->Decrement_FontSize());
            EXPECT_EQ(CharFormat(*edit, SCF_DEFAULT).yHeight, expected) << c.name;
        }
    }
}

TEST_F(RichEditTest, FaceOfAllTextAtMost31Characters)
{
    RichPtr edit = MakeLicenceEdit();
    // A null face is refused and changes nothing.
    EXPECT_FALSE(edit->SetFontFace(nullptr));
    EXPECT_TRUE(edit->SetFontFace("Arial"));
    EXPECT_STREQ(CharFormat(*edit, SCF_DEFAULT).szFaceName, "Arial");
    // szFaceName holds 32 characters including its zero, so 40 'F's come back as the first 31.
    const std::string longFace(40, 'F');
    EXPECT_TRUE(edit->SetFontFace(longFace.c_str()));
    EXPECT_EQ(std::string(CharFormat(*edit, SCF_DEFAULT).szFaceName), longFace.substr(0, 31));
}

TEST_F(RichEditTest, EffectsToggleOnTheSelection)
{
    const struct {
        const char* name;
        // A pointer to member lets one loop run all three toggles.
        bool (w::K_Richedit::*toggle)();
        DWORD effect;
    } cases[] = {
        {"bold", &w::K_Richedit::SetFormat_Bold, CFE_BOLD},
        {"italic", &w::K_Richedit::SetFormat_Italic, CFE_ITALIC},
        {"underline", &w::K_Richedit::SetFormat_Underline, CFE_UNDERLINE},
    };
    for (const auto& c : cases) {
        RichPtr edit = MakeLicenceEdit();
        const HWND hwnd = edit->GetHwnd();
        edit->Set_Text("abcdef");
        // "abc" has the effect already: the selection is mixed.
        SendMessageA(hwnd, EM_SETSEL, 0, 3);
        CHARFORMAT2A part = {};
        part.cbSize = sizeof(part);
        part.dwMask = c.effect;
        part.dwEffects = c.effect;
        SendMessageA(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&part));
        SendMessageA(hwnd, EM_SETSEL, 0, 6);
        // A clear dwMask bit means the selection is mixed for that effect.
        EXPECT_FALSE(CharFormat(*edit, SCF_SELECTION).dwMask & c.effect) << c.name << ": mixed";

        // Toggling a mixed selection turns the effect on everywhere; the second toggle, on a
        // uniform selection, turns it off everywhere.
        EXPECT_TRUE(((*edit).*c.toggle)());
        CHARFORMAT2A all = CharFormat(*edit, SCF_SELECTION);
        EXPECT_TRUE((all.dwMask & c.effect) && (all.dwEffects & c.effect)) << c.name << ": all on";
        EXPECT_TRUE(((*edit).*c.toggle)());
        all = CharFormat(*edit, SCF_SELECTION);
        EXPECT_TRUE((all.dwMask & c.effect) && !(all.dwEffects & c.effect)) << c.name << ": all off";
    }
}

TEST_F(RichEditTest, ParagraphAlignmentIndentAndNumbering)
{
    RichPtr edit = MakeLicenceEdit();
    edit->Set_Text("one paragraph");
    // A caret inside the single paragraph is enough for the paragraph steps to apply to it.
    SendMessageA(edit->GetHwnd(), EM_SETSEL, 0, 0);

    // Ends on PFA_LEFT, so the indent steps run on a left-aligned paragraph.
    const WORD alignments[] = {PFA_RIGHT, PFA_CENTER, PFA_LEFT};
    for (WORD alignment : alignments) {
        EXPECT_TRUE(edit->Set_Alignment(alignment));
        EXPECT_EQ(ParaFormat(*edit).wAlignment, alignment);
    }

    const struct {
        int32_t step;
        LONG expected;
    } indents[] = {{300, 300}, {150, 450}, {-10000, 0}, {-5, 0}, {20, 20}};
    for (const auto& row : indents) {
        EXPECT_TRUE(edit->Increment_Indent(row.step));
        EXPECT_EQ(ParaFormat(*edit).dxStartIndent, row.expected) << row.step;
    }

    const struct {
        const char* name;
        bool (w::K_Richedit::*toggle)();
        WORD expected;
    } numbering[] = {
        {"bullets on", &w::K_Richedit::Set_Bulleted, 1},
        {"bullets off", &w::K_Richedit::Set_Bulleted, 0},
        {"numbers on", &w::K_Richedit::Set_Numbered, 7},
        {"bullets over numbers", &w::K_Richedit::Set_Bulleted, 1},
        {"numbers over bullets", &w::K_Richedit::Set_Numbered, 7},
        {"numbers off", &w::K_Richedit::Set_Numbered, 0},
    };
    for (const auto& row : numbering) {
        EXPECT_TRUE(((*edit).*row.toggle)());
        EXPECT_EQ(ParaFormat(*edit).wNumbering, row.expected) << row.name;
    }
}

TEST_F(RichEditTest, ZoomFollowsTheDpi)
{
    RichPtr edit = MakeLicenceEdit();
    auto zoom = [&] {
        WPARAM num = 0;
        LPARAM den = 0;
        SendMessageA(edit->GetHwnd(), EM_GETZOOM, reinterpret_cast<WPARAM>(&num),
                     reinterpret_cast<LPARAM>(&den));
        return std::to_string(num) + "/" + std::to_string(den);
    };
    // 144 / 96 = 1.5, sent as 150/100.
    EXPECT_TRUE(edit->On_DPIChanged(144.0f));
    EXPECT_EQ(edit->GetZoomNum(), 150);
    EXPECT_EQ(edit->GetCurrentDpi(), 144.0f);
    EXPECT_EQ(zoom(), "150/100");
    // The current DPI again: nothing is sent.
    SendMessageA(edit->GetHwnd(), EM_SETZOOM, 3, 2);
    EXPECT_TRUE(edit->On_DPIChanged(144.0f));
    EXPECT_EQ(zoom(), "3/2");
    // 120 / 96 = 1.25, sent as 125/100 and replacing the hand-set 3/2.
    EXPECT_TRUE(edit->On_DPIChanged(120.0f));
    EXPECT_EQ(zoom(), "125/100");
}

TEST_F(RichEditTest, DeleteDestroysTheControl)
{
    RichPtr edit = MakeLicenceEdit();
    const HWND hwnd = edit->GetHwnd();
    edit->Set_TextUTF8(kLicence);
    ASSERT_NE(edit->Get_TextUTF8(), nullptr);
    // release hands the object to Del_RichEdit so RichPtr does not delete it a second time.
    w::Del_RichEdit(edit.release());
    EXPECT_FALSE(IsWindow(hwnd));
}

// Saves what the Xvfb screen shows of the licence-style control as a BMP when
// KELVRA_SCREENSHOT names a file (run by hand, to look at the control).
TEST_F(RichEditTest, LicenceScreenshot)
{
    const char* path = getenv("KELVRA_SCREENSHOT");
    // An unset or empty variable skips the test.
    if (!path || !*path)
        GTEST_SKIP() << "KELVRA_SCREENSHOT not set";
    RichPtr edit = MakeLicenceEdit();
    edit->Set_TextUTF8(kLicence);
    // Read-only so the control is captured as a licence page shows it.
    edit->Set_ReadOnly(true);
    UpdateWindow(edit->GetHwnd());
    PumpPending();

    RECT rect;
    ::GetWindowRect(m_Parent->GetHwnd(), &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A positive height gives bottom-up rows, the order a BMP file stores, so the bits are written
    // as they are.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GdiFlush makes sure the BitBlt has finished before the section's bits are read.
    GdiFlush();
    // Each 24-bit row is padded to a multiple of 4 bytes, e.g. width 5 → 15 bytes → 16.
    const DWORD stride = ((width * 3) + 3) & ~3u;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // At 24 bits there is no colour table, so the pixels follow the two headers directly.
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + stride * height;
    FILE* out = fopen(path, "wb");
    ASSERT_NE(out, nullptr) << path;
    fwrite(&file, sizeof(file), 1, out);
    fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out);
    fwrite(bits, stride, height, out);
    fclose(out);
    // The old object is selected back before the bitmap is deleted, since a bitmap still selected
    // into a DC cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Run by the win32_korean CTest entry, in a process whose ANSI code page is 949: the text
// length message may count characters, and a double-byte text must still come back whole.
TEST(KoreanLocale, GetTextKeepsADoubleByteTextWhole)
{
    // Under any other ANSI code page no text becomes double-byte, so the check would prove
    // nothing.
    if (GetACP() != 949)
        GTEST_SKIP() << "ANSI code page " << GetACP() << ": the win32_korean entry runs this row";
    auto parent = MakeWindow("Korean", {20, 20, 420, 320}, WS_POPUP);
    RichPtr edit(w::Make_RichEdit());
    // A style of 0 gives the default style, as the defaults test shows.
    edit->Init("", 0, 0, 0, 0, 400, 300, true);
    ASSERT_TRUE(edit->Create(parent->GetHwnd(), GetModuleHandleA(nullptr)));
    const std::string utf8 =
        "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 abc \xED\x95\x9C\xEA\xB8\x80";  // 가나다 abc 한글
    const std::string expected = kelvra_test::CP949(utf8);
    // Per the comment above, the text is 5 double-byte syllables and 5 ASCII characters: 5 × 2 + 5
    // = 15 bytes, against 10 characters.
    ASSERT_EQ(expected.size(), 15u);
    ASSERT_TRUE(edit->Set_TextUTF8(utf8.c_str()));
    const LRESULT length = SendMessageA(edit->GetHwnd(), WM_GETTEXTLENGTH, 0, 0);
    // The reported length goes into the test's XML output, showing whether 10 or 15 came back.
    RecordProperty("WM_GETTEXTLENGTH", static_cast<int>(length));
    const char* text = edit->Get_Text();
    ASSERT_NE(text, nullptr);
    // All 15 bytes must come back even when the length message reports 10.
    EXPECT_EQ(std::string(text), expected) << "length message said " << length;
    EXPECT_STREQ(edit->Get_TextUTF8(), utf8.c_str());
}

}  // namespace
