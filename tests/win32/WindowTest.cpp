// Window base and window map: defaults, class and creation, the shared window procedure, the
// per-message pass and the tooltip that follows its text.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "win32/K_GDI_ToolTip.h"
#include "win32/K_Windows.h"

namespace w = ks::win32;
using kelvra_test::LoggedMessage;
using kelvra_test::MakeWindow;
using kelvra_test::TestWindow;
using kelvra_test::WindowPtr;

namespace {

// Each test in this fixture gets a window map that is emptied after the test body, so a window
// left there by one test cannot be found by the next.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // TearDown runs after the test body has returned, so windows held by a WindowPtr are
        // already deleted; only windows released into the map are still alive here.
        w::K_Windows::DeleteAllWindows();
        ASSERT_EQ(w::K_Windows::WindowMapSize(), 0u);
    }
};

// True when any logged message has this id; an empty log gives false.
bool Has(const std::vector<LoggedMessage>& log, UINT message)
{
    return std::any_of(log.begin(), log.end(),
                       [message](const LoggedMessage& m) { return m.message == message; });
}

// A window made by New but never created has no handle and carries the base defaults read back
// below.
TEST_F(WindowTest, DefaultsBeforeCreation)
{
    WindowPtr<w::K_Windows> window(w::K_Windows::New<w::K_Windows>());
    EXPECT_EQ(window->GetHwnd(), nullptr);
    EXPECT_EQ(window->GetStyle(), 0x40800000u);
    EXPECT_EQ(window->GetStyleEX(), 0u);
    EXPECT_EQ(window->GetTitle(), "Child Window");
    EXPECT_EQ(window->Get_ClassName(), "KCHILDWIN");
    const RECT rect = window->Get_WindowRect();
    EXPECT_TRUE(rect.left == 0 && rect.top == 0 && rect.right == 100 && rect.bottom == 100);
    EXPECT_TRUE(IsRectEmpty(&window->Get_ClientRect()));
    EXPECT_TRUE(window->IsClientSize());
    EXPECT_FALSE(window->GetShow());
    EXPECT_FALSE(window->IsQuit());
    EXPECT_FALSE(window->IsGUI());
    EXPECT_EQ(window->GetAlpha(), 255);
    EXPECT_EQ(window->GetToolTip(), nullptr);
    // The base Update returns true, and the base OnMessage returns false, so a message is reported
    // as unhandled.
    EXPECT_TRUE(window->Update());
    EXPECT_FALSE(window->OnMessage(WM_PAINT, 0, 0));
}

// Each icon slot is checked on its own: a zero id becomes the default 102 and a nonzero id is
// kept. A null class name leaves the earlier name in place, and the menu id 3 always passes
// through.
TEST_F(WindowTest, ClassInfoReplacesIconZeroByTheDefault)
{
    const struct {
        const char* name;
        const char* className;
        int32_t icon, smallIcon;
        const char* expectClass;
        int32_t expectIcon, expectSmall;
    } cases[] = {
        {"zeros", "A", 0, 0, "A", 102, 102},
        {"given ids", "B", 7, 9, "B", 7, 9},
        {"null class keeps the name", nullptr, 0, 5, "KCHILDWIN", 102, 5},
    };
    for (const auto& c : cases) {
        WindowPtr<w::K_Windows> window(w::K_Windows::New<w::K_Windows>());
        window->SetClassInfo(c.className, 3, c.icon, c.smallIcon);
        EXPECT_EQ(window->Get_ClassName(), c.expectClass) << c.name;
        EXPECT_EQ(window->GetMenuID(), 3) << c.name;
        EXPECT_EQ(window->GetIconID(), c.expectIcon) << c.name;
        EXPECT_EQ(window->GetSmallIconID(), c.expectSmall) << c.name;
    }
    EXPECT_EQ(w::K_Windows::GetDefaultIconID(), 102);
}

// Icon 102 must load from the executable first; otherwise the comparisons with the class icon
// would prove nothing.
TEST_F(WindowTest, CreateRegistersTheSharedClassWithIcon102)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HICON icon102 = LoadIconA(instance, MAKEINTRESOURCEA(102));
    ASSERT_NE(icon102, nullptr) << "the test exe carries icon group 102";

    auto window = MakeWindow("Icon", {20, 20, 120, 90}, WS_POPUP, true, "KelvraIconWindow");
    ASSERT_NE(window->GetHwnd(), nullptr);
    // GetClassInfoExA needs cbSize set before the call, so the brace initializer fills the first
    // member only.
    WNDCLASSEXA wc = {sizeof(wc)};
    ASSERT_TRUE(GetClassInfoExA(instance, "KelvraIconWindow", &wc));
    EXPECT_EQ(wc.style, 0x2Bu);
    EXPECT_EQ(wc.lpfnWndProc, &w::K_Windows::WindowProc);
    EXPECT_EQ(wc.hbrBackground, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(wc.hIcon, icon102);
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(window->GetHwnd(), GCLP_HICON)), icon102);
    // Only the presence of a small icon is checked, not which handle it is.
    EXPECT_NE(GetClassLongPtrA(window->GetHwnd(), GCLP_HICONSM), 0);

    // A second window of the class reuses the registration.
    auto second = MakeWindow("Icon 2", {20, 20, 120, 90}, WS_POPUP, true, "KelvraIconWindow");
    // A second Create with the same class name must succeed, so registering a class that already
    // exists does not make Create fail.
    EXPECT_NE(second->GetHwnd(), nullptr);
}

// With the client-size flag, the cached client rectangle must match GetClientRect. Without the
// flag, it is the whole outer size at the origin, so both frame extras come out zero.
TEST_F(WindowTest, CreateCachesRectanglesByTheClientSizeFlag)
{
    const uint32_t framed = WS_POPUP | WS_CAPTION | WS_THICKFRAME;
    const struct {
        const char* name;
        uint32_t style;
        bool clientSize;
    } cases[] = {
        {"framed, client size", framed, true},
        {"framed, window size", framed, false},
        {"plain popup", WS_POPUP, true},
    };
    for (const auto& c : cases) {
        auto window = MakeWindow("Rects", {30, 40, 330, 240}, c.style, c.clientSize);
        ASSERT_NE(window->GetHwnd(), nullptr) << c.name;
        RECT real = {}, client = {};
        ::GetWindowRect(window->GetHwnd(), &real);
        ::GetClientRect(window->GetHwnd(), &client);
        EXPECT_TRUE(EqualRect(&real, &window->Get_WindowRect())) << c.name;
        // Example: with the flag off and a 300x200 outer window, the expected client rectangle is
        // {0, 0, 300, 200}.
        const RECT expected = c.clientSize ? client
                                           : RECT{0, 0, real.right - real.left, real.bottom - real.top};
        EXPECT_TRUE(EqualRect(&expected, &window->Get_ClientRect())) << c.name;
        // The frame extra is the outer width minus the cached client width. For the plain popup,
        // which has no frame, it is zero in both modes.
        EXPECT_EQ(window->GetFrameExtraWidth(), (real.right - real.left) - expected.right) << c.name;
        EXPECT_EQ(window->GetFrameExtraHeight(), (real.bottom - real.top) - expected.bottom) << c.name;
        // Nothing changed since: no change reported.
        EXPECT_FALSE(window->UpdateRects()) << c.name;
    }
}

// Create refuses a window that already has a handle and keeps the first handle.
TEST_F(WindowTest, CreateFailsTwiceAndForAChildWithoutParent)
{
    auto window = MakeWindow();
    ASSERT_NE(window->GetHwnd(), nullptr);
    const HWND first = window->GetHwnd();
    EXPECT_FALSE(window->Create(nullptr, GetModuleHandleA(nullptr)));
    EXPECT_EQ(window->GetHwnd(), first);

    // The base's own style is WS_CHILD: without a parent Windows refuses it, and so does Create.
    WindowPtr<w::K_Windows> child(w::K_Windows::New<w::K_Windows>());
    // Only the class is set here, so the base's own window info from the defaults is used.
    child->SetClassInfo("KelvraTestWindow", 0, 0, 0);
    EXPECT_FALSE(child->Create(nullptr, GetModuleHandleA(nullptr)));
    EXPECT_EQ(child->GetHwnd(), nullptr);
    // Without a handle the window cannot enter the map.
    EXPECT_FALSE(child->EnterWindowMap());
    // With a parent it is made.
    EXPECT_TRUE(child->Create(first, GetModuleHandleA(nullptr)));
    EXPECT_EQ(GetParent(child->GetHwnd()), first);
}

// Both cases grow a bordered popup and check which change UpdateRects reports.
TEST_F(WindowTest, UpdateRectsReportsAClientChangeOnce)
{
    const struct {
        const char* name;
        bool clientSize;
    } cases[] = {{"client size", true}, {"window size", false}};
    for (const auto& c : cases) {
        auto window = MakeWindow("Grow", {0, 0, 200, 100}, WS_POPUP | WS_BORDER, c.clientSize);
        // The window is moved to (5, 6) and resized to 260x130, so the outer right edge is 5 + 260
        // = 265.
        SetWindowPos(window->GetHwnd(), nullptr, 5, 6, 260, 130, SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(window->UpdateRects()) << c.name;
        EXPECT_EQ(window->Get_WindowRect().left, 5) << c.name;
        EXPECT_EQ(window->Get_WindowRect().right, 265) << c.name;
        // With the client-size flag, a one-pixel border on each side leaves 258x128. In
        // window-size mode the client rectangle is the full 260x130.
        const int32_t border = c.clientSize ? 2 : 0;
        EXPECT_EQ(window->Get_ClientRect().right, 260 - border) << c.name;
        EXPECT_EQ(window->Get_ClientRect().bottom, 130 - border) << c.name;
        // The rectangles were refreshed by the previous call, so a second call sees no change.
        EXPECT_FALSE(window->UpdateRects()) << c.name;
        // A move alone leaves the client rectangle: no change.
        SetWindowPos(window->GetHwnd(), nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The cached window rectangle still follows the move, as the next line shows, but the
        // return value reports only a change of the client rectangle.
        EXPECT_FALSE(window->UpdateRects()) << c.name;
        EXPECT_EQ(window->Get_WindowRect().left, 50) << c.name;
    }
}

// Title lookup compares exact bytes, so a different case, a prefix or a trailing space all miss,
// and a null title finds nothing. Between two equal titles, the window with the lower handle value
// wins.
TEST_F(WindowTest, FindWindowByTitleTakesTheSmallestHandleAndExactBytes)
{
    auto a = MakeWindow("Same Title");
    auto b = MakeWindow("Same Title");
    auto c = MakeWindow("Other");
    // All three windows must be in the map before lookup, because MakeWindow only creates them.
    ASSERT_TRUE(a->EnterWindowMap() && b->EnterWindowMap() && c->EnterWindowMap());
    EXPECT_EQ(w::K_Windows::WindowMapSize(), 3u);
    // The cast gives both branches the base pointer type that FindWindowByTitle returns.
    w::K_Windows* smaller = a->GetHwnd() < b->GetHwnd() ? static_cast<w::K_Windows*>(a.get()) : b.get();

    const struct {
        const char* title;
        w::K_Windows* expected;
    } cases[] = {
        {"Same Title", smaller}, {"Other", c.get()},  {"same title", nullptr},
        {"Same", nullptr},       {"Same Title ", nullptr}, {nullptr, nullptr},
    };
    for (const auto& row : cases)
        EXPECT_EQ(w::K_Windows::FindWindowByTitle(row.title), row.expected)
            << (row.title ? row.title : "(null)");
    EXPECT_EQ(w::K_Windows::FindWindowByHandle(c->GetHwnd()), c.get());
    EXPECT_EQ(w::K_Windows::FindWindowByHandle(nullptr), nullptr);

    // A destroyed window leaves the map.
    c.reset();
    EXPECT_EQ(w::K_Windows::FindWindowByTitle("Other"), nullptr);
    EXPECT_EQ(w::K_Windows::WindowMapSize(), 2u);
}

// An unmapped window never reaches OnMessage, even with a handler that would claim the message, so
// DefWindowProcA still sets the text.
TEST_F(WindowTest, WindowProcEntersOnMessageOnlyForMappedWindows)
{
    // WM_SETTEXT reaching DefWindowProcA changes the window text; a handled one does not.
    const struct {
        const char* name;
        bool mapped;
        bool handled;
        bool textChanges;
    } cases[] = {
        {"unmapped", false, true, true},
        {"mapped, not handled", true, false, true},
        {"mapped, handled", true, true, false},
    };
    for (const auto& c : cases) {
        // The log is declared before the window, so it is destroyed after it and stays valid for
        // any message sent while the window is deleted.
        std::vector<LoggedMessage> log;
        auto window = MakeWindow("Before");
        window->m_Log = &log;
        // The handler captures the case row by reference; the row outlives the window within each
        // iteration.
        window->m_Handler = [&](UINT message, WPARAM, LPARAM) {
            return message == WM_SETTEXT && c.handled;
        };
        if (c.mapped)
            window->EnterWindowMap();
        const LRESULT result = SendMessageA(window->GetHwnd(), WM_SETTEXT, 0,
                                            reinterpret_cast<LPARAM>("After"));
        char text[32] = {};
        GetWindowTextA(window->GetHwnd(), text, sizeof(text));
        EXPECT_STREQ(text, c.textChanges ? "After" : "Before") << c.name;
        EXPECT_EQ(Has(log, WM_SETTEXT), c.mapped) << c.name;
        // Only a handled message in a mapped window is checked for a zero result.
        if (c.handled && c.mapped) {
            EXPECT_EQ(result, 0) << c.name;
        }
    }
}

// The windows are released from their owners, so the map owns them and the pass, or the fixture's
// TearDown, deletes them.
TEST_F(WindowTest, PerMessagePassUpdatesAllAndDeletesOneQuitWindowInHandleOrder)
{
    std::vector<HWND> updates;
    std::vector<TestWindow*> windows;
    for (int i = 0; i < 3; ++i) {
        TestWindow* window = MakeWindow("Pass").release();
        window->m_UpdateLog = &updates;
        ASSERT_TRUE(window->EnterWindowMap());
        windows.push_back(window);
    }
    // The windows are sorted by handle value, because the pass visits the map in that order.
    std::sort(windows.begin(), windows.end(),
              [](TestWindow* a, TestWindow* b) { return a->GetHwnd() < b->GetHwnd(); });
    const HWND low = windows[0]->GetHwnd(), mid = windows[1]->GetHwnd(), high = windows[2]->GetHwnd();

    w::K_Windows::DeleteQuitWindows();
    EXPECT_EQ(updates, (std::vector<HWND>{low, mid, high}));

    // Two quit windows: the smaller handle goes first, the other only in a later pass.
    windows[2]->SetExit();
    windows[0]->SetExit();
    updates.clear();
    w::K_Windows::DeleteQuitWindows();
    // Every window is updated, including both quit windows, and then only the lowest quit handle
    // is destroyed.
    EXPECT_EQ(updates, (std::vector<HWND>{low, mid, high}));
    EXPECT_EQ(w::K_Windows::FindWindowByHandle(low), nullptr);
    EXPECT_FALSE(IsWindow(low));
    EXPECT_NE(w::K_Windows::FindWindowByHandle(high), nullptr);
    EXPECT_TRUE(IsWindow(high));

    updates.clear();
    w::K_Windows::DeleteQuitWindows();
    // The high window is still updated in this pass before it is deleted, which leaves only mid in
    // the map.
    EXPECT_EQ(updates, (std::vector<HWND>{mid, high}));
    EXPECT_EQ(w::K_Windows::FindWindowByHandle(high), nullptr);
    EXPECT_FALSE(IsWindow(high));
    EXPECT_EQ(w::K_Windows::WindowMapSize(), 1u);

    // Nothing left to delete: a pass only updates.
    updates.clear();
    w::K_Windows::DeleteQuitWindows();
    EXPECT_EQ(updates, (std::vector<HWND>{mid}));
    EXPECT_TRUE(IsWindow(mid));
}

// The window is in the map with a log attached, so WM_NULL reaches OnMessage while the window is
// alive.
TEST_F(WindowTest, NoMessageReachesAWindowOnceItsDestructionBegan)
{
    std::vector<LoggedMessage> log;
    TestWindow* window = MakeWindow("Doomed").release();
    window->m_Log = &log;
    ASSERT_TRUE(window->EnterWindowMap());
    SendMessageA(window->GetHwnd(), WM_NULL, 0, 0);
    ASSERT_TRUE(Has(log, WM_NULL));
    const HWND hwnd = window->GetHwnd();

    window->SetExit();
    log.clear();
    // The pass destroys the window that has exit set; the messages sent during destruction must
    // not reach OnMessage.
    w::K_Windows::DeleteQuitWindows();
    EXPECT_FALSE(IsWindow(hwnd));
    // DestroyWindow sent WM_DESTROY and WM_NCDESTROY: both went to DefWindowProcA.
    EXPECT_TRUE(log.empty()) << log.size() << " messages, the first " << log.front().message;
}

// Without a handle, SetShow is ignored, GetShow stays false and Send_Message returns false.
TEST_F(WindowTest, ShowSendAndShutdownNeedAHandle)
{
    WindowPtr<TestWindow> none(w::K_Windows::New<TestWindow>());
    none->SetShow(true);
    EXPECT_FALSE(none->GetShow());
    EXPECT_FALSE(none->Send_Message(WM_NULL, 0, 0));

    std::vector<LoggedMessage> log;
    auto window = MakeWindow("Shown");
    window->m_Log = &log;
    window->EnterWindowMap();
    window->SetShow(true);
    EXPECT_TRUE(window->GetShow());
    EXPECT_TRUE(IsWindowVisible(window->GetHwnd()));
    // The message arrives through the map into OnMessage with wParam 7 and lParam 9 unchanged.
    EXPECT_TRUE(window->Send_Message(WM_USER + 5, 7, 9));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(log.back().wParam, 7u);
    EXPECT_EQ(log.back().lParam, 9);
    window->SetShow(false);
    EXPECT_FALSE(window->GetShow());
    EXPECT_FALSE(IsWindowVisible(window->GetHwnd()));

    // Shutdown deletes what the map holds.
    const HWND hwnd = window.release()->GetHwnd();
    w::K_Windows::DeleteAllWindows();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(w::K_Windows::WindowMapSize(), 0u);
}

// This helper reads the text of tool id 0 on the tooltip's owner window into a zero-filled
// 256-byte buffer. If nothing is written, it returns an empty string.
std::string ToolText(const w::K_GDI_ToolTip& tip)
{
    char text[256] = {};
    TTTOOLINFOA info = {};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = tip.GetToolInfo().hwnd;
    info.uId = 0;
    info.lpszText = text;
    SendMessageA(tip.GetHwnd(), TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
    return text;
}

// The window is 300x200 at (40, 40) and is in the map, so the mouse moves sent below pass through
// the shared procedure.
TEST_F(WindowTest, AShownTooltipFollowsItsTextOnMouseMove)
{
    auto window = MakeWindow("Tips", {40, 40, 340, 240});
    window->EnterWindowMap();
    window->Make_ToolTip(GetModuleHandleA(nullptr), 250, 250, 250, 10, 10, 10);
    w::K_GDI_ToolTip* tip = window->GetToolTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->GetHwnd(), nullptr);
    // Make_ToolTip registers exactly one tool, and that tool starts with empty text.
    EXPECT_EQ(SendMessageA(tip->GetHwnd(), TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(ToolText(*tip), "");

    // Show_ToolTip marks the tip as shown, but the tool's text changes only when the next
    // WM_MOUSEMOVE reaches the window.
    window->Show_ToolTip("first tip");
    EXPECT_TRUE(tip->IsShown());
    SendMessageA(window->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(ToolText(*tip), "first tip");

    // A new text reaches the tool with the next mouse move.
    window->Show_ToolTip("second tip");
    EXPECT_EQ(ToolText(*tip), "first tip");
    SendMessageA(window->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    EXPECT_EQ(ToolText(*tip), "second tip");

    // Hidden: mouse moves leave the tool alone.
    window->Hide_ToolTip();
    EXPECT_FALSE(tip->IsShown());
    SendMessageA(window->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(7, 7));
    EXPECT_EQ(ToolText(*tip), "second tip");

    // The tooltip window goes with its owner.
    const HWND tipWindow = tip->GetHwnd();
    // Deleting the owner window also destroys the tooltip window.
    window.reset();
    EXPECT_FALSE(IsWindow(tipWindow));
}

}  // namespace
