// The GUI window's frame guards and message routing, edge sizing, and the installer window's
// messages, centring and opaque end, on a window made without a project; the message loop's
// ends and exit codes; closing the launcher.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Install.h"
#include "InstallerTestSupport.h"
#include "Program.h"
#include "../win32/WindowTestSupport.h"

namespace w = ks::win32;
using kelvra_test::MakeWindow;
using kelvra_test::WindowPtr;

namespace {

// An installer window that counts its frames and hooks and swallows WM_NCLBUTTONDOWN (Windows
// would run its modal sizing loop on it).
class Probe : public w::Install {
public:
    // Each frame is counted before the test switches run. With m_ExitInFrame the quit flag is set
    // inside the frame. With m_Reenter a nested Frame() is tried and its result recorded as 1 or
    // 0. The messages in m_SentInside are sent synchronously, so they arrive while this frame is
    // still running. WM_USER gets wParam 0 and every other message gets 1.
    bool BeginFrame() override
    {
        ++m_Frames;
        if (m_ExitInFrame)
            SetExit();
        if (m_Reenter)
            m_InnerFrame = Frame() ? 1 : 0;
        // As a modal loop run inside a frame (a message box, Windows' sizing) would dispatch them.
        for (const UINT message : m_SentInside)
            SendMessageA(m_hWnd, message, message == WM_USER ? 0 : 1, 0);
        // Returning true lets the frame go ahead, so the count in m_Frames matches the frames the
        // tests expect.
        return true;
    }
    void OnRectChanged() override { ++m_RectChanges; }
    // Key downs are recorded as the positive key code and key ups as its negative, so one vector
    // keeps both order and direction. For example, key 65 pressed and released gives {65, -65}.
    bool OnKeyDown(WPARAM key) override
    {
        m_Keys.push_back(static_cast<int>(key));
        return true;
    }
    bool OnKeyUp(WPARAM key) override
    {
        m_Keys.push_back(-static_cast<int>(key));
        return true;
    }
    // The sizing test expects each border press to arrive here as WM_NCLBUTTONDOWN with its hit
    // code in wParam. It is recorded and reported as handled, so no modal sizing loop starts.
    bool DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCLBUTTONDOWN) {
            m_SizingHits.push_back(static_cast<int>(wParam));
            return true;
        }
        // The quit flag is set, but the base handling still runs, so the loop test sees the exit
        // code of this very message.
        if (message == WM_USER && m_ExitOnUser)
            SetExit();
        return w::Install::DefaultMessage(message, wParam, lParam);
    }
    // This writes the GUI flag directly, so the guards in Frame can be tested without a project.
    void SetGUI(bool on) { m_GUI = on; }
    // This sets the visibility flag without showing the window. Timer frames depend on this flag.
    void SetVisibleFlag(bool on) { m_Visible = on; }

    // Tests reset this count before each case and compare it afterwards.
    int m_Frames = 0;
    int m_RectChanges = 0;
    bool m_Reenter = false;
    // A value of -1 means no nested Frame() was tried. 1 or 0 is that nested call's result.
    int m_InnerFrame = -1;
    std::vector<UINT> m_SentInside;
    bool m_ExitOnUser = false;
    bool m_ExitInFrame = false;
    std::vector<int> m_Keys;
    std::vector<int> m_SizingHits;
};

// The probe is made with the GUI window style and registered in the window map. It also gets the
// focus, and its pending messages are pumped. After that the frame count is zeroed, so every test
// starts from a quiet window with zero frames.
WindowPtr<Probe> MakeProbe(const char* title = "Probe", RECT rect = {20, 20, 220, 170})
{
    auto window = MakeWindow<Probe>(title, rect, w::KS_GUI_Window::kWindowStyle, true, "KelvraInstallProbe");
    window->SetGUI(true);
    window->EnterWindowMap();
    // Focus first, so that later presses bring no WM_SETFOCUS frames of their own.
    SetFocus(window->GetHwnd());
    kelvra_test::PumpPending();
    // The focus and the creation messages may have run frames. Zeroing the count here keeps them
    // out of each test's numbers.
    window->m_Frames = 0;
    return window;
}

// Packs client coordinates the way mouse messages do. Casting to WORD keeps a negative x such as
// -3 as its low 16 bits, so a signed read gives -3 back.
LPARAM Point(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class InstallWindow : public ::testing::Test {
protected:
    // All windows are deleted first. The queue is then drained, so a WM_QUIT or a message left for
    // a destroyed window cannot end or disturb the next test's loop.
    void TearDown() override
    {
        w::K_Windows::DeleteAllWindows();
        // WM_QUIT and messages to windows gone.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

// The border zone includes offset b on each side. At x = b or x = w - b a point is still border,
// and at b + 1 or w - b - 1 it is client. For each point the test checks that the zone, the cursor
// a move sets and the press routing all agree.
TEST_F(InstallWindow, SizingZonesWithTheirCursorsAndHitCodes)
{
    auto window = MakeProbe();
    window->Resizable(true);
    const RECT& client = window->Get_ClientRect();
    const int w = client.right - client.left, h = client.bottom - client.top, b = w::KS_GUI_Window::kBorder;
    const HCURSOR nwse = LoadCursor(nullptr, IDC_SIZENWSE), nesw = LoadCursor(nullptr, IDC_SIZENESW);
    const HCURSOR we = LoadCursor(nullptr, IDC_SIZEWE), ns = LoadCursor(nullptr, IDC_SIZENS);
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    const struct {
        const char* name;
        int x, y;
        int hit;
        HCURSOR cursor;
    } cases[] = {
        {"top-left corner", 0, 0, HTTOPLEFT, nwse},
        {"top-left at b", b, b, HTTOPLEFT, nwse},
        {"top-right at w - b", w - b, b, HTTOPRIGHT, nesw},
        {"bottom-right", w - 1, h - 1, HTBOTTOMRIGHT, nwse},
        {"bottom-left at h - b", b, h - b, HTBOTTOMLEFT, nesw},
        {"left", 0, h / 2, HTLEFT, we},
        {"left of the client area", -3, h / 2, HTLEFT, we},
        {"right at w - b", w - b, h / 2, HTRIGHT, we},
        {"top", w / 2, b, HTTOP, ns},
        {"bottom", w / 2, h - b, HTBOTTOM, ns},
        {"inside by one", b + 1, b + 1, HTCLIENT, arrow},
        {"inside at w - b - 1", w - b - 1, h - b - 1, HTCLIENT, arrow},
    };
    for (const auto& c : cases) {
        HCURSOR cursor = nullptr;
        EXPECT_EQ(window->GetSizingZone(c.x, c.y, &cursor), c.hit) << c.name;
        EXPECT_EQ(cursor, c.cursor) << c.name;

        // The cursor is cleared first, so GetCursor afterwards shows what this move set and not a
        // leftover from the previous case.
        SetCursor(nullptr);
        // A move is never reported as handled, even when it changes the cursor.
        EXPECT_FALSE(window->OnMessage(WM_MOUSEMOVE, 0, Point(c.x, c.y))) << c.name;
        EXPECT_EQ(GetCursor(), c.cursor) << c.name;

        window->m_SizingHits.clear();
        // The frame count is taken before the press. A client press adds exactly one frame through
        // the hooks, and a border press adds none.
        const int frames = window->m_Frames;
        const bool handled = window->OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(c.x, c.y));
        if (c.hit == HTCLIENT) {
            EXPECT_FALSE(handled) << c.name;
            EXPECT_TRUE(window->m_SizingHits.empty()) << c.name;
            EXPECT_EQ(window->m_Frames, frames + 1) << c.name << ": the press reaches the hooks";
        } else {
            EXPECT_TRUE(handled) << c.name;
            EXPECT_EQ(window->m_SizingHits, std::vector<int>{c.hit}) << c.name;
            EXPECT_EQ(window->m_Frames, frames) << c.name << ": no press below the sizing";
        }
    }
}

// Without Resizable(true), point (0,0) is plain client area. The move sets no cursor and the press
// is not handled. The count of 2 is one frame from the move and one from the press, since
// MakeProbe zeroed it.
TEST_F(InstallWindow, WithoutResizingCornersArePresses)
{
    auto window = MakeProbe();
    SetCursor(nullptr);
    EXPECT_FALSE(window->OnMessage(WM_MOUSEMOVE, 0, Point(0, 0)));
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_FALSE(window->OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(0, 0)));
    EXPECT_TRUE(window->m_SizingHits.empty());
    EXPECT_EQ(window->m_Frames, 2);
}

// The return value of OnMessage is the same with input on or off. With input off, only WM_SETFOCUS
// still runs a frame. The double click and focus loss hook nothing either way, and the wheel is
// reported as handled without a frame.
TEST_F(InstallWindow, MessageResultsAndHooksWithInputOnAndOff)
{
    const struct {
        const char* name;
        UINT message;
        bool result;       // the same either way
        bool hookWhenOn;   // a frame from a pointer hook, or a key hook
        bool hookWhenOff;
    } cases[] = {
        {"key down", WM_KEYDOWN, false, true, false},
        {"key up", WM_KEYUP, false, true, false},
        {"move", WM_MOUSEMOVE, false, true, false},
        {"left down", WM_LBUTTONDOWN, false, true, false},
        {"left up", WM_LBUTTONUP, true, true, false},
        {"double click", WM_LBUTTONDBLCLK, false, false, false},
        {"right down", WM_RBUTTONDOWN, true, true, false},
        {"right up", WM_RBUTTONUP, true, true, false},
        {"wheel is swallowed", WM_MOUSEWHEEL, true, false, false},
        {"focus gained: a frame", WM_SETFOCUS, true, true, true},
        {"focus lost", WM_KILLFOCUS, false, false, false},
    };
    auto window = MakeProbe();
    for (const bool active : {true, false}) {
        window->GUI_Active_Win(active);
        for (const auto& c : cases) {
            const std::string label = std::string(c.name) + (active ? " (input on)" : " (input off)");
            window->m_Frames = 0;
            window->m_Keys.clear();
            // wParam 65 is what the key hooks record, as 65 for the down and -65 for the up. The
            // same wParam is harmless for the other messages.
            EXPECT_EQ(window->OnMessage(c.message, 65, Point(30, 30)), c.result) << label;
            // A message counts as hooked if it ran a frame through a pointer hook or reached a key
            // hook.
            const bool hooked = window->m_Frames > 0 || !window->m_Keys.empty();
            EXPECT_EQ(hooked, active ? c.hookWhenOn : c.hookWhenOff) << label;
            if (c.message == WM_KEYDOWN && active) {
                EXPECT_EQ(window->m_Keys, std::vector<int>{65});
            }
            if (c.message == WM_KEYUP && active) {
                EXPECT_EQ(window->m_Keys, std::vector<int>{-65});
            }
        }
    }
}

// WM_TIMER is always reported as handled. It runs a frame only when the visible flag and timer
// frames are both on. Input activity does not matter, as the last row shows one frame with input
// off.
TEST_F(InstallWindow, TimerFramesOnlyWhileShownAndOn)
{
    const struct {
        bool visible, timerFrames, inputActive;
        int frames;
    } cases[] = {
        {false, true, true, 0}, {true, true, true, 1}, {true, false, true, 0}, {true, true, false, 1},
    };
    auto window = MakeProbe();
    for (const auto& c : cases) {
        window->SetVisibleFlag(c.visible);
        window->GUI_Active_Time(c.timerFrames);
        window->GUI_Active_Win(c.inputActive);
        window->m_Frames = 0;
        EXPECT_TRUE(window->OnMessage(WM_TIMER, 1, 0));
        EXPECT_EQ(window->m_Frames, c.frames) << c.visible << c.timerFrames << c.inputActive;
    }
}

// The nested Frame() inside BeginFrame is refused, and the outer one returns true with one frame
// counted. After it the in-frame flag is clear. Frame is then refused without the GUI flag and
// after SetExit, and the count stays at 1.
TEST_F(InstallWindow, FrameStepGuards)
{
    auto window = MakeProbe();
    window->m_Reenter = true;
    EXPECT_TRUE(window->Frame());
    EXPECT_EQ(window->m_InnerFrame, 0) << "a frame inside a frame is refused";
    EXPECT_EQ(window->m_Frames, 1);
    EXPECT_FALSE(window->IsInFrame());
    window->m_Reenter = false;

    window->SetGUI(false);
    EXPECT_FALSE(window->Frame());
    window->SetGUI(true);
    window->SetExit();
    EXPECT_FALSE(window->Frame());
    EXPECT_EQ(window->m_Frames, 1);
}

// Timer, paint, size, moving, mouse, exit-size-move and WM_USER all normally run a frame. Sent
// during a frame, none of them runs one, so the count stays at 1. The timer afterwards shows the
// guard was cleared when the frame ended.
TEST_F(InstallWindow, MessagesDispatchedInsideAFrameRunNoFrame)
{
    auto window = MakeProbe();
    window->SetVisibleFlag(true);
    window->m_SentInside = {WM_TIMER, WM_PAINT, WM_SIZE, WM_MOVING, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
                            WM_RBUTTONDOWN, WM_EXITSIZEMOVE, WM_USER};
    EXPECT_TRUE(window->Frame());
    EXPECT_EQ(window->m_Frames, 1);
    EXPECT_FALSE(window->IsInFrame());
    window->m_SentInside.clear();
    EXPECT_TRUE(window->OnMessage(WM_TIMER, 1, 0));
    EXPECT_EQ(window->m_Frames, 2) << "frames run again once the frame ended";
}

TEST_F(InstallWindow, RectChangeHookAfterAResize)
{
    auto window = MakeProbe();
    // One frame runs first, so the count reset next is measured from a settled window.
    window->Frame();
    window->m_RectChanges = 0;
    EXPECT_TRUE(window->Frame());
    EXPECT_EQ(window->m_RectChanges, 0);
    // WM_SIZE runs the frame that sees the change.
    SetWindowPos(window->GetHwnd(), nullptr, 0, 0, 260, 190, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(window->m_RectChanges, 1);
    EXPECT_TRUE(window->Frame());
    EXPECT_EQ(window->m_RectChanges, 1);
}

// The calls are qualified, so they reach the base DefaultMessage directly and skip Probe's
// override. This means neither the WM_NCLBUTTONDOWN capture nor the exit on WM_USER applies here.
// None of the rows may set the quit flag.
TEST_F(InstallWindow, DefaultMessageRows)
{
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool result;
        bool frame;
    } cases[] = {
        {"size", WM_SIZE, 0, 0, false, true},
        {"paint", WM_PAINT, 0, 0, false, true},
        {"moving", WM_MOVING, 0, 0, false, true},
        {"focus", WM_SETFOCUS, 0, 0, true, true},
        {"wheel", WM_MOUSEWHEEL, 0, 0, true, false},
        {"horizontal wheel", WM_MOUSEHWHEEL, 0, 0, true, false},
        {"capture changed", WM_CAPTURECHANGED, 0, 0, false, true},
        {"exit size move", WM_EXITSIZEMOVE, 0, 0, false, true},
        {"WM_USER without a UI", WM_USER, 1, 1, false, false},
        {"other", WM_APP, 0, 0, false, false},
    };
    auto window = MakeProbe();
    for (const auto& c : cases) {
        window->m_Frames = 0;
        EXPECT_EQ(window->w::Install::DefaultMessage(c.message, c.wParam, c.lParam), c.result) << c.name;
        EXPECT_EQ(window->m_Frames, c.frame ? 1 : 0) << c.name;
        EXPECT_FALSE(window->IsQuit()) << c.name;
    }

    // Only WM_DESTROY sets the quit flag. It also posts WM_QUIT with exit code 0 to this thread's
    // queue, which the peek below takes.
    EXPECT_FALSE(window->w::Install::DefaultMessage(WM_DESTROY, 0, 0));
    EXPECT_TRUE(window->IsQuit());
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

// The left edge is (cx - width) / 2 with C++ truncation toward zero. For width cx - 101 it is 101
// / 2 = 50. For width cx + 301 it is -301 / 2 = -150, not -151. The size is unchanged, and the
// real window agrees with the cached rect.
TEST_F(InstallWindow, CentredOnTheScreenWithTruncation)
{
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"installer size", 660, 620},
        {"odd remainder", cx - 101, cy - 51},
        {"wider and taller than the screen", cx + 301, cy + 3},
    };
    for (const auto& c : cases) {
        auto window = MakeProbe("Centred", {5, 7, 5 + c.width, 7 + c.height});
        const RECT before = window->Get_WindowRect();
        // The width and height are read back from the window rect rather than taken from the case,
        // so any adjustment at creation does not break the expected values.
        const int width = before.right - before.left, height = before.bottom - before.top;
        window->CenterOnScreen();
        const RECT& after = window->Get_WindowRect();
        EXPECT_EQ(after.left, (cx - width) / 2) << c.name;
        EXPECT_EQ(after.top, (cy - height) / 2) << c.name;
        EXPECT_EQ(after.right - after.left, width) << c.name;
        EXPECT_EQ(after.bottom - after.top, height) << c.name;
        RECT real = {};
        GetWindowRect(window->GetHwnd(), &real);
        EXPECT_EQ(real.left, after.left) << c.name;
    }
}

// Whether or not WS_EX_LAYERED was set before, MakeOpaque leaves it cleared both in the real
// window and in the cached extended style, and the alpha reads 0.
TEST_F(InstallWindow, EndsOpaqueWithoutTheLayeredStyle)
{
    for (const bool layeredBefore : {false, true}) {
        auto window = MakeProbe();
        if (layeredBefore)
            window->SetStyleEx(WS_EX_LAYERED);
        window->MakeOpaque();
        const DWORD ex = static_cast<DWORD>(GetWindowLongA(window->GetHwnd(), GWL_EXSTYLE));
        EXPECT_EQ(ex & WS_EX_LAYERED, 0u) << layeredBefore;
        EXPECT_EQ(window->GetStyleEX(), ex) << layeredBefore;
        EXPECT_EQ(window->GetAlpha(), 0) << layeredBefore;
    }
}

// The loop's exit code is the wParam of the message during which the quit flag was set (0 for a
// timer's); the window is gone afterwards.
TEST_F(InstallWindow, LoopEndsAfterTheQuittingMessage)
{
    {
        auto window = MakeProbe();
        const HWND hwnd = window->GetHwnd();
        PostMessageA(hwnd, WM_APP, 5, 0);
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        PostThreadMessageA(GetCurrentThreadId(), WM_APP, 9, 0);
        // release() hands the window to the loop. The WM_APP before WM_CLOSE is handled, and
        // WM_CLOSE ends the loop with 0. The thread message posted after it stays queued, which
        // the peek below shows with its wParam of 9.
        EXPECT_EQ(w::RunMessageLoop(window.release()), 0) << "WM_CLOSE destroys the window; nothing after it is taken";
        EXPECT_EQ(w::K_Windows::FindWindowByHandle(hwnd), nullptr);
        MSG left;
        EXPECT_TRUE(PeekMessageA(&left, nullptr, WM_APP, WM_APP, PM_REMOVE));
        EXPECT_EQ(left.wParam, 9u);
    }
    {
        auto window = MakeProbe();
        window->m_ExitOnUser = true;
        PostMessageA(window->GetHwnd(), WM_APP, 5, 0);
        PostMessageA(window->GetHwnd(), WM_USER, 1, 1);
        // The exit code 1 is the wParam of the WM_USER during which the override called SetExit.
        // The WM_APP before it did not end the loop.
        EXPECT_EQ(w::RunMessageLoop(window.release()), 1) << "SetExit inside WM_USER (1, 1)";
    }
    {
        auto window = MakeProbe();
        window->SetVisibleFlag(true);
        window->m_ExitInFrame = true;
        PostMessageA(window->GetHwnd(), WM_TIMER, 7, 0);
        // The visible flag makes the timer run a frame, and SetExit is called inside that frame.
        // The loop returns 0, not the timer id 7.
        EXPECT_EQ(w::RunMessageLoop(window.release()), 0) << "SetExit inside a timer frame: the timer id is no exit code";
    }
    {
        auto window = MakeProbe();
        PostQuitMessage(3);
        EXPECT_EQ(w::RunMessageLoop(window.release()), 3) << "WM_QUIT";
        // The window map is empty after the loop, so the loop removed the window it was given.
        EXPECT_EQ(w::K_Windows::WindowMapSize(), 0u);
    }
}

TEST_F(InstallWindow, LoopEndsOnSetExitFromAThreadAndItsWakeUp)
{
    auto window = MakeProbe();
    Probe* probe = window.get();
    const HWND hwnd = probe->GetHwnd();
    // The other thread's SendMessageA blocks until this thread's loop pumps messages. SetExit
    // therefore comes while the loop waits. The posted WM_USER then wakes GetMessageA, and its
    // wParam of 0 becomes the exit code.
    std::thread other([probe, hwnd] {
        // Returns once the loop waits in GetMessageA.
        SendMessageA(hwnd, WM_NULL, 0, 0);
        probe->SetExit();
        probe->Post_Message(WM_USER, 0, 0);
    });
    EXPECT_EQ(w::RunMessageLoop(window.release()), 0);
    // The join comes after the loop, because the thread's SendMessageA can only return once the
    // loop is running.
    other.join();
    EXPECT_EQ(w::K_Windows::FindWindowByHandle(hwnd), nullptr);
}

TEST(CloseLauncher, RunningLauncherGetsWmDestroyAndAHungOneCostsTheTimeOut)
{
    kelvra_test::ScratchDir folder(L"close_launcher");
    const std::wstring log = folder / L"standin.log";
    SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", log.c_str());
    for (const bool hung : {false, true}) {
        // The log is deleted each round, so the "ready" line from the previous run cannot satisfy
        // the wait.
        DeleteFileW(log.c_str());
        std::wstring line = L"\"" + kelvra_test::StandInLauncher() + L"\"" + (hung ? L" --hung=20000" : L"");
        STARTUPINFOW startup = {sizeof(startup)};
        PROCESS_INFORMATION process = {};
        // The command line is passed as &line[0] because CreateProcessW may write into that
        // buffer.
        ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
        ASSERT_TRUE(kelvra_test::WaitFor([&] { return kelvra_test::HasLine(log, "ready"); }));

        const ULONGLONG start = GetTickCount64();
        w::CloseLauncher();
        const ULONGLONG spent = GetTickCount64() - start;
        if (hung) {
            EXPECT_LE(spent, w::kLauncherCloseTimeoutMs + 1000u);
            TerminateProcess(process.hProcess, 0);
        } else {
            EXPECT_TRUE(kelvra_test::HasLine(log, "message 2 0 0")) << kelvra_test::ReadShared(log);
            EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
        }
        // Both cases wait for the process to end before closing its handles. The hung one was
        // terminated just above.
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", nullptr);
    const ULONGLONG start = GetTickCount64();
    w::CloseLauncher();
    EXPECT_LT(GetTickCount64() - start, 1000u) << "no launcher: nothing to wait for";
}

}  // namespace
