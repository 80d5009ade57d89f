// The window's script natives on test windows entered in the window map: styles, moves and
// sizes, maximise toggles, messages from other threads, tooltips, and the globals.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "file/UserLocale.h"
#include "ui/KS_GUI_Window.h"
#include "ui/LoadDir.h"
#include "win32/K_GDI_ToolTip.h"
#include "win32/Win32File.h"

namespace w = ks::win32;
using kelvra_test::LoggedMessage;
using kelvra_test::MakeWindow;
using kelvra_test::PumpUntil;
using kelvra_test::TestWindow;
using kelvra_test::WindowPtr;

namespace {

constexpr uint32_t kInstallerStyle = 0x86830000;  // the GUI window's own style

class WindowNativesTest : public ::testing::Test {
protected:
    // Deleting every window after each test keeps one test's windows out of the window map and out
    // of the title lookups of the next test.
    void TearDown() override { w::K_Windows::DeleteAllWindows(); }
};

// Formats a rectangle as left,top,right,bottom, so a mismatch shows up as readable text such as
// "-3,5,297,205".
std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// A fresh GUI window starts with input active, timer frames on, no resizing, no maximize and no
// main UI. Each setter below then flips only its own flag.
TEST_F(WindowNativesTest, GuiWindowStartsActiveWithTimerFramesAndNoUI)
{
    WindowPtr<w::KS_GUI_Window> window(w::K_Windows::New<w::KS_GUI_Window>());
    EXPECT_TRUE(window->IsInputActive());
    EXPECT_TRUE(window->IsTimerFrames());
    EXPECT_FALSE(window->IsResizable());
    EXPECT_EQ(window->GetMaximized(), 0);
    EXPECT_EQ(window->Get_UIMain(), nullptr);
    window->GUI_Active_Win(false);
    window->GUI_Active_Time(false);
    window->Resizable(true);
    EXPECT_FALSE(window->IsInputActive());
    EXPECT_FALSE(window->IsTimerFrames());
    EXPECT_TRUE(window->IsResizable());
}

TEST_F(WindowNativesTest, StyleBitsAreAddedUnlessAllSetAndRemovedOnlyWhenAllSet)
{
    enum Op { SET, DEL, SET_EX, DEL_EX };
    const struct {
        const char* name;
        Op op;
        uint32_t bits;
        // The added and removed bits apply to the style read just before the call, so each case
        // holds whatever extra bits window creation put in.
        uint32_t expectAdded, expectRemoved;  // relative to the start style
    } cases[] = {
        {"set: one of two missing", SET, WS_BORDER | WS_DLGFRAME, WS_DLGFRAME, 0},
        {"set: all there", SET, WS_BORDER, 0, 0},
        {"del: only one of two set", DEL, WS_BORDER | WS_DLGFRAME, 0, 0},
        {"del: all set", DEL, WS_BORDER, 0, WS_BORDER},
        {"set ex: both missing", SET_EX, WS_EX_TOOLWINDOW | WS_EX_ACCEPTFILES,
         WS_EX_TOOLWINDOW | WS_EX_ACCEPTFILES, 0},
        {"del ex: one of two set", DEL_EX, WS_EX_ACCEPTFILES | WS_EX_CLIENTEDGE, 0, 0},
        {"del ex: all set", DEL_EX, WS_EX_ACCEPTFILES, 0, WS_EX_ACCEPTFILES},
    };
    for (const auto& c : cases) {
        // Every case gets a new window, so the style changes of one case cannot leak into the
        // next.
        auto window = MakeWindow("Styles", {0, 0, 100, 80}, WS_POPUP | WS_BORDER);
        const bool ex = c.op == SET_EX || c.op == DEL_EX;
        const int index = ex ? GWL_EXSTYLE : GWL_STYLE;
        // WS_EX_ACCEPTFILES is put in place so that "all set" holds for it and "one of two set"
        // holds with WS_EX_CLIENTEDGE.
        if (c.op == DEL_EX)
            SetWindowLongA(window->GetHwnd(), GWL_EXSTYLE, WS_EX_ACCEPTFILES);
        const uint32_t start = static_cast<uint32_t>(GetWindowLongA(window->GetHwnd(), index));
        switch (c.op) {
        case SET: window->SetStyle(c.bits); break;
        case DEL: window->DelStyle(c.bits); break;
        case SET_EX: window->SetStyleEx(c.bits); break;
        case DEL_EX: window->DelStyleEx(c.bits); break;
        }
        // Example: "set: one of two missing" starts from the popup style with WS_BORDER and
        // expects WS_DLGFRAME to be added while nothing is removed, because WS_BORDER was already
        // present.
        const uint32_t expected = (start | c.expectAdded) & ~c.expectRemoved;
        EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(window->GetHwnd(), index)), expected) << c.name;
        // The cache holds what was read and written.
        EXPECT_EQ(ex ? window->GetStyleEX() : window->GetStyle(), expected) << c.name;
    }

    // The current style is read first: a change made behind the window's back shows in the cache.
    auto window = MakeWindow("Styles", {0, 0, 100, 80}, WS_POPUP | WS_BORDER);
    // WS_GROUP is added through the raw API, not the window object. SetStyle(WS_BORDER) adds
    // nothing because WS_BORDER is already set, so only a fresh read can bring the cache to
    // outside.
    const uint32_t outside = static_cast<uint32_t>(GetWindowLongA(window->GetHwnd(), GWL_STYLE)) | WS_GROUP;
    SetWindowLongA(window->GetHwnd(), GWL_STYLE, static_cast<LONG>(outside));
    window->SetStyle(WS_BORDER);
    EXPECT_EQ(window->GetStyle(), outside);

    // Without a handle nothing happens.
    WindowPtr<TestWindow> none(w::K_Windows::New<TestWindow>());
    // This window never got a handle, so none of these calls reaches a window and both cached
    // styles keep their starting values.
    none->SetStyle(WS_VISIBLE);
    none->DelStyle(WS_CHILD);
    none->SetStyleEx(WS_EX_TOPMOST);
    EXPECT_EQ(none->GetStyle(), w::K_Windows::kDefaultStyle);
    EXPECT_EQ(none->GetStyleEX(), 0u);
}

TEST_F(WindowNativesTest, CentreAndSidesTruncateTowardZero)
{
    // The centre is (left + right) / 2 with C++ division, which truncates toward zero. For x -3
    // and width 3 that is (-3 + 0) / 2 = -1, where flooring would give -2. For y -6 and height 3
    // it is -9 / 2 = -4.
    const struct {
        int32_t x, y, width, height;
        int32_t centreX, centreY;
    } cases[] = {
        {-3, 0, 3, 5, -1, 2},   // -3 / 2
        {-4, -6, 3, 3, -2, -4}, // -5 / 2, -9 / 2
        {10, 20, 5, 7, 12, 23},
    };
    for (const auto& c : cases) {
        WindowPtr<TestWindow> window(w::K_Windows::New<TestWindow>());
        // Without a handle, Resize only stores the rectangle, and the getters read it back from
        // there.
        window->Resize(c.x, c.y, c.width, c.height);
        EXPECT_EQ(window->Get_Center_X(), c.centreX) << c.x;
        EXPECT_EQ(window->Get_Center_Y(), c.centreY) << c.y;
        EXPECT_EQ(window->Get_Window_Left(), c.x);
        EXPECT_EQ(window->Get_Window_Top(), c.y);
        EXPECT_EQ(window->Get_Window_Right(), c.x + c.width);
        EXPECT_EQ(window->Get_Window_Bottom(), c.y + c.height);
    }
}

TEST_F(WindowNativesTest, ResizeSetPositionAndSetSize)
{
    auto window = MakeWindow<w::KS_GUI_Window>("Moves", {10, 10, 110, 110}, kInstallerStyle);
    const HWND hwnd = window->GetHwnd();
    RECT real;

    // Resize takes a width and a height, not right and bottom. So (-3, 5, 300, 200) gives right
    // 297 and bottom 205, and the centre X is (-3 + 297) / 2 = 147.
    window->Resize(-3, 5, 300, 200);
    ::GetWindowRect(hwnd, &real);
    EXPECT_EQ(RectText(real), "-3,5,297,205");
    EXPECT_EQ(RectText(window->Get_WindowRect()), "-3,5,297,205");
    EXPECT_EQ(window->Get_Center_X(), 147);

    // SetPosition moves only the corner, and the 300 by 200 size is kept, so right and bottom
    // become 340 and 250.
    window->SetPosition(40, 50);
    ::GetWindowRect(hwnd, &real);
    EXPECT_EQ(RectText(real), "40,50,340,250");
    EXPECT_EQ(RectText(window->Get_WindowRect()), "40,50,340,250");

    // With the client-size flag the client area becomes the size asked for; the corner stays.
    window->SetSize(660, 620);
    RECT client;
    ::GetClientRect(hwnd, &client);
    EXPECT_EQ(RectText(client), "0,0,660,620");
    EXPECT_EQ(RectText(window->Get_ClientRect()), "0,0,660,620");
    ::GetWindowRect(hwnd, &real);
    EXPECT_EQ(real.left, 40);
    EXPECT_EQ(real.top, 50);
    // The outer width minus the 660 client width is the frame the window adds. GetFrameExtraWidth
    // must report exactly that difference.
    EXPECT_EQ(window->GetFrameExtraWidth(), (real.right - real.left) - 660);

    // Without it the size is the window's, and the cached client area is that size.
    auto plain = MakeWindow("Plain size", {0, 0, 100, 100}, kInstallerStyle, false);
    // This window is made without the client-size flag, so the 300 by 200 applies to the outer
    // rectangle. The cached client area then takes the same size.
    plain->SetSize(300, 200);
    ::GetWindowRect(plain->GetHwnd(), &real);
    EXPECT_EQ(real.right - real.left, 300);
    EXPECT_EQ(real.bottom - real.top, 200);
    EXPECT_EQ(RectText(plain->Get_ClientRect()), "0,0,300,200");

    // No handle: only the rectangle moves.
    WindowPtr<TestWindow> none(w::K_Windows::New<TestWindow>());
    none->SetPosition(7, 8);
    // The default rectangle is 0,0,100,100, so moving it to (7, 8) keeps 100 by 100 and gives
    // 7,8,107,108.
    EXPECT_EQ(RectText(none->Get_WindowRect()), "7,8,107,108");
    none->SetSize(50, 60);  // client-size flag, cached client still empty
    // The frame is the outer size minus the empty cached client area: 100 - 0 = 100 wide and 100
    // tall. Added to 50 by 60, that gives 150 by 160, so right is 157 and bottom is 168.
    EXPECT_EQ(RectText(none->Get_WindowRect()), "7,8,157,168");
}

TEST_F(WindowNativesTest, WorkMaxTwiceRestoresTheExactRectangle)
{
    auto window = MakeWindow<w::KS_GUI_Window>("Work", {50, 60, 450, 360}, kInstallerStyle);
    // The window is sized first, so the saved rectangle differs from both the creation rectangle
    // and the work area.
    window->SetSize(300, 250);
    const RECT before = window->Get_WindowRect();
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));

    // The first call returns true, records the current rectangle as the saved one and fills the
    // work area.
    EXPECT_TRUE(window->GUI_Window_WorkMax());
    EXPECT_EQ(window->GetMaximized(), 1);
    EXPECT_EQ(RectText(window->GetSavedRect()), RectText(before));
    RECT real;
    ::GetWindowRect(window->GetHwnd(), &real);
    EXPECT_EQ(RectText(real), RectText(work));
    EXPECT_EQ(RectText(window->Get_WindowRect()), RectText(work));
    // The cached client rectangle is zeroed, so UpdateRects finds a difference on the next frame
    // and returns true.
    EXPECT_EQ(window->Get_ClientRect().bottom, 0);  // the next frame sees a change
    EXPECT_TRUE(window->UpdateRects());

    // The second call returns false, clears the flag and puts back the saved rectangle exactly.
    EXPECT_FALSE(window->GUI_Window_WorkMax());
    EXPECT_EQ(window->GetMaximized(), 0);
    ::GetWindowRect(window->GetHwnd(), &real);
    EXPECT_EQ(RectText(real), RectText(before));
    EXPECT_EQ(RectText(window->Get_WindowRect()), RectText(before));
    EXPECT_EQ(window->Get_ClientRect().bottom, 0);

    // Without a handle the rectangles and the flag still toggle.
    WindowPtr<w::KS_GUI_Window> none(w::K_Windows::New<w::KS_GUI_Window>());
    // Without a handle the same toggle only swaps the cached rectangles. Restoring brings back the
    // default 0,0,100,100.
    EXPECT_TRUE(none->GUI_Window_WorkMax());
    EXPECT_EQ(RectText(none->Get_WindowRect()), RectText(work));
    EXPECT_FALSE(none->GUI_Window_WorkMax());
    EXPECT_EQ(RectText(none->Get_WindowRect()), "0,0,100,100");
}

TEST_F(WindowNativesTest, ShowStates)
{
    auto window = MakeWindow<w::KS_GUI_Window>("States", {30, 30, 330, 230}, kInstallerStyle);
    const HWND hwnd = window->GetHwnd();
    // The window is shown first, so IsZoomed and IsIconic report the state of a visible window.
    window->SetShow(true);

    window->GUI_Window_Max();
    EXPECT_EQ(window->GetMaximized(), 1);
    EXPECT_TRUE(IsZoomed(hwnd));
    // GUI_Window_Max is a toggle: a second call restores the window and sets the flag back to 0.
    window->GUI_Window_Max();
    EXPECT_EQ(window->GetMaximized(), 0);
    EXPECT_FALSE(IsZoomed(hwnd));

    window->GUI_Window_Min();
    EXPECT_TRUE(IsIconic(hwnd));
    window->GUI_Window_Normal();
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));

    // SetShow needs a handle: nothing changes without one.
    WindowPtr<w::KS_GUI_Window> none(w::K_Windows::New<w::KS_GUI_Window>());
    none->SetShow(true);
    EXPECT_FALSE(none->GetShow());
}

TEST_F(WindowNativesTest, TitleClickSendsACaptionPress)
{
    std::vector<LoggedMessage> log;
    auto window = MakeWindow("Drag");
    // Every message the window receives is appended to log, so the last entry is what the title
    // click sent.
    window->m_Log = &log;
    // Handled here: Windows' own move loop is not entered without a pressed button.
    window->m_Handler = [](UINT message, WPARAM, LPARAM) { return message == WM_NCLBUTTONDOWN; };
    window->EnterWindowMap();
    window->GUI_Title_Click();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, static_cast<UINT>(WM_NCLBUTTONDOWN));
    EXPECT_EQ(log.back().wParam, static_cast<WPARAM>(HTCAPTION));
    // The caption press carries an lParam of zero, so no click point is passed with it.
    EXPECT_EQ(log.back().lParam, 0);
}

TEST_F(WindowNativesTest, OtherThreadsShowAndPostWithoutWaitingOnTheWindowThread)
{
    std::vector<LoggedMessage> log;
    auto window = MakeWindow("Threads");
    window->m_Log = &log;
    window->EnterWindowMap();
    const HWND hwnd = window->GetHwnd();

    // The window's thread does not pump while the other thread works: a synchronous show
    // would wait for it.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        window->SetShow(true);
        window->Post_Message(WM_USER, 3, 4);
        SetEvent(done);
    });
    // This thread does not pump during the wait. If SetShow or Post_Message waited on the window
    // thread, the five seconds would run out.
    const DWORD waited = WaitForSingleObject(done, 5000);
    // Had it waited, it is released now, so that the test ends either way.
    PumpUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; });
    worker.join();
    CloseHandle(done);
    // The assertion comes after join. Returning earlier would destroy a joinable std::thread, and
    // its destructor calls std::terminate.
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_TRUE(window->GetShow());

    // The show and the post were not waited for, so their effects appear only once this thread
    // pumps messages.
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }));
    EXPECT_TRUE(PumpUntil([&] {
        for (const auto& m : log)
            if (m.message == WM_USER && m.wParam == 3 && m.lParam == 4)
                return true;
        return false;
    }));

    // No handle: nothing is posted.
    WindowPtr<TestWindow> none(w::K_Windows::New<TestWindow>());
    none->Post_Message(WM_USER, 0, 0);
}

TEST_F(WindowNativesTest, TooltipMadeOnceShownAndHidden)
{
    auto window = MakeWindow("Tip", {20, 20, 220, 120});
    window->EnterWindowMap();
    WindowPtr<TestWindow> none(w::K_Windows::New<TestWindow>());
    // A window without a handle gets no tooltip. Show_ToolTip is then called to run the path where
    // no tooltip exists.
    none->Make_ToolTip(GetModuleHandleA(nullptr), 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(none->GetToolTip(), nullptr);
    none->Show_ToolTip("no tip");

    // The text colour comes first (200,201,202), then the background (8,9,10), as the RGB checks
    // below confirm.
    window->Make_ToolTip(GetModuleHandleA(nullptr), 200, 201, 202, 8, 9, 10);
    w::K_GDI_ToolTip* tip = window->GetToolTip();
    ASSERT_NE(tip, nullptr);
    const HWND tipWindow = tip->GetHwnd();
    ASSERT_NE(tipWindow, nullptr);
    char className[64] = {};
    GetClassNameA(tipWindow, className, sizeof(className));
    EXPECT_STREQ(className, "tooltips_class32");
    EXPECT_TRUE(GetWindowLongA(tipWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The window that owns the tip is the test window, so the tip is destroyed with it.
    EXPECT_EQ(GetWindow(tipWindow, GW_OWNER), window->GetHwnd());
    EXPECT_EQ(SendMessageA(tipWindow, TTM_GETTIPBKCOLOR, 0, 0), static_cast<LRESULT>(RGB(8, 9, 10)));
    EXPECT_EQ(SendMessageA(tipWindow, TTM_GETTIPTEXTCOLOR, 0, 0), static_cast<LRESULT>(RGB(200, 201, 202)));
    EXPECT_EQ(SendMessageA(tipWindow, TTM_GETMAXTIPWIDTH, 0, 0), 350);
    EXPECT_EQ(SendMessageA(tipWindow, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
    // One subclassing tool over the client area, id 0.
    TTTOOLINFOA info = {};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = window->GetHwnd();
    info.uId = 0;
    ASSERT_TRUE(SendMessageA(tipWindow, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_TRUE(info.uFlags & TTF_SUBCLASS);
    // The tool rectangle equals the client area, which is 200 by 100, the size the window was made
    // with.
    EXPECT_EQ(RectText(info.rect), "0,0,200,100");
    EXPECT_FALSE(tip->IsShown());

    // A second call changes nothing.
    window->Make_ToolTip(GetModuleHandleA(nullptr), 1, 1, 1, 2, 2, 2);
    EXPECT_EQ(window->GetToolTip(), tip);
    EXPECT_EQ(tip->GetHwnd(), tipWindow);
    EXPECT_EQ(SendMessageA(tipWindow, TTM_GETTIPBKCOLOR, 0, 0), static_cast<LRESULT>(RGB(8, 9, 10)));

    // A null text leaves the tip hidden.
    window->Show_ToolTip(nullptr);
    EXPECT_FALSE(tip->IsShown());
    window->Show_ToolTip("Install folder");
    EXPECT_TRUE(tip->IsShown());
    window->Hide_ToolTip();
    EXPECT_FALSE(tip->IsShown());
}

TEST_F(WindowNativesTest, ExitDeletesTheWindowInTheNextPass)
{
    auto window = MakeWindow<w::KS_GUI_Window>("DORVA Launcher Install", {0, 0, 100, 100}, kInstallerStyle);
    ASSERT_TRUE(window->EnterWindowMap());
    const HWND hwnd = window->GetHwnd();
    // release hands the window over to the window list. From then on, DeleteQuitWindows is what
    // deletes it, not WindowPtr.
    w::KS_GUI_Window* raw = window.release();
    EXPECT_EQ(w::Find_Window("DORVA Launcher Install"), raw);
    // SetExit only marks the window; the window is destroyed in the later DeleteQuitWindows pass.
    raw->SetExit();
    EXPECT_TRUE(raw->IsQuit());
    w::K_Windows::DeleteQuitWindows();
    // The native window is gone, and the title lookup no longer finds the object.
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(w::Find_Window("DORVA Launcher Install"), nullptr);
}

TEST_F(WindowNativesTest, FindWindowMatchesGuiWindowsByExactTitle)
{
    auto gui = MakeWindow<w::KS_GUI_Window>("DORVA Launcher Install", {0, 0, 100, 100}, kInstallerStyle);
    auto plain = MakeWindow("Plain Window");
    gui->EnterWindowMap();
    plain->EnterWindowMap();
    const struct {
        const char* title;
        w::KS_GUI_Window* expected;
    } cases[] = {
        {"DORVA Launcher Install", gui.get()},
        {"dorva launcher install", nullptr},
        {"DORVA Launcher", nullptr},
        {"Plain Window", nullptr},  // not a GUI window
        {nullptr, nullptr},
    };
    // The lookup needs the whole title in the same letter case and considers GUI windows only. A
    // null title matches nothing.
    for (const auto& c : cases)
        EXPECT_EQ(w::Find_Window(c.title), c.expected) << (c.title ? c.title : "(null)");
}

TEST(WindowGlobals, LocaleCodesComeFromTheUserLocale)
{
    std::string language, country;
    ASSERT_TRUE(w::UserLanguageCode(language));
    ASSERT_TRUE(w::UserCountryCode(country));
    const char* first = w::System_UserLanguage();
    // Both getters give the same codes as the locale helpers, each from a buffer of its own.
    EXPECT_EQ(language, first);
    EXPECT_EQ(country, w::System_UserCountry());
    // One buffer each, rewritten by every call.
    EXPECT_EQ(w::System_UserLanguage(), first);
    EXPECT_NE(static_cast<const void*>(w::System_UserCountry()), static_cast<const void*>(first));
}

TEST(WindowGlobals, WorkDirThroughWin32File)
{
    kelvra_test::ScratchDir dir(L"workdir");
    // The current work folder is copied to a string first, so it can be set back at the end.
    const std::string saved = w::System_Get_WorkDir();
    const std::string target = dir.Narrow() + "\\made";
    // The "made" folder does not exist yet. Setting it creates the folder, as the Exists check
    // confirms.
    EXPECT_TRUE(w::System_Set_WorkDir(target.c_str()));
    EXPECT_EQ(std::string(w::System_Get_WorkDir()), target);
    EXPECT_TRUE(kelvra_test::Exists(target));
    // Two characters are refused as too short, and the previous work folder stays in place.
    EXPECT_FALSE(w::System_Set_WorkDir("ab"));  // too short
    EXPECT_EQ(std::string(w::System_Get_WorkDir()), target);
    // The saved folder is set back before ScratchDir's destructor wipes the scratch folder.
    EXPECT_TRUE(w::System_Set_WorkDir(saved.c_str()));
}

TEST(WindowGlobals, LoadDirGetsItsSlashAndClears)
{
    const struct {
        const char* name;
        const char* set;
        // A '/' is appended unless the text already ends in '/' or '\'. Empty text stays empty but
        // still counts as in use, and null clears the folder and marks it unused.
        const char* expected;
        bool inUse;
    } cases[] = {
        {"plain", "scene/main", "scene/main/", true},
        {"slash kept", "scene/main/", "scene/main/", true},
        {"backslash kept", "C:\\ui\\", "C:\\ui\\", true},
        {"empty stays empty", "", "", true},
        {"null clears", nullptr, "", false},
    };
    for (const auto& c : cases) {
        // Every case first sets a different non-empty folder, so the clearing and empty cases
        // start from a real value.
        w::System_Load_Dir("something/else");
        w::System_Load_Dir(c.set);
        EXPECT_STREQ(ks::ui::Get_Load_Dir(), c.expected) << c.name;
        EXPECT_EQ(ks::ui::Is_Load_Dir(), c.inUse) << c.name;
    }
    w::System_Load_Dir("x");
    // Clearing leaves the same state as setting null: an empty folder that is not in use.
    w::System_Load_Dir_Clear();
    EXPECT_STREQ(ks::ui::Get_Load_Dir(), "");
    EXPECT_FALSE(ks::ui::Is_Load_Dir());
}

}  // namespace
