// The installer window with its UI running: the program's own embedded project started in this
// process as the program starts it (first frame shown by its script, hook order, elapsed time,
// input off, a frame without a GL context), a start whose main script stops early, the colours
// that the scripts give texts as the screen shows them, and frames that present only when the
// page's picture changes (hover, text, page, progress, caret, resize, expose, child windows shown
// or hidden, a GL context made again), each new picture the one a whole redraw gives.
#include <windows.h>

#include <gtest/gtest.h>
#include <lauxlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <lua.hpp>
#include <string>
#include <vector>

#include "EmbeddedFiles.h"
#include "Install.h"
#include "InstallerTestSupport.h"
#include "Program.h"
#include "base/K_MemoryManager.h"
#include "file/KS_FileSystem.h"
#include "file/KS_UserData.h"
#include "math/KSS_Matrix4.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KS_RenderView.h"
#include "script/KS_Script.h"
#include "script/KS_ScriptManager.h"
#include "support/LogCapture.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/ModelFunctions.h"
#include "win32/KW32_IME.h"
#include "win32/Win32File.h"
#include "../win32/TestSupport.h"
#include "shot/WindowShot.h"

namespace w = ks::win32;
using ks::renderer::KS_RenderView;

namespace {

// An installer window that records its frame hooks.
class Probe : public w::Install {
public:
    bool BeginFrame() override
    {
        m_Hooks.push_back("begin");
        return true;
    }
    void OnPreDraw(uint64_t elapsed, ks::math::KSS_Vector2* screen) override
    {
        m_Hooks.push_back("predraw");
        m_Elapsed.push_back(elapsed);
        m_Screen[0] = screen->x;
        m_Screen[1] = screen->y;
    }
    void OnDraw(uint64_t elapsed, int32_t width, int32_t height) override
    {
        m_Hooks.push_back("draw");
        m_Elapsed.push_back(elapsed);
        m_DrawSize[0] = width;
        m_DrawSize[1] = height;
    }
    void OnRectChanged() override { m_Hooks.push_back("rect"); }
    void UpdateChildren() override { m_Hooks.push_back("children"); }

    std::vector<std::string> m_Hooks;
    std::vector<uint64_t> m_Elapsed;
    float m_Screen[2] = {};
    int32_t m_DrawSize[2] = {};
};

// The engine as the program starts it: embedded files, the script loader; the main render view
// is freed again at the end.
class InstallerStart : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterEmbeddedFiles();
        ks::script::Install_UIScriptLoader();
        // The program's module, as its start gives it to the scripts.
        w::Get_WinUtil()->SetInstance(GetModuleHandleW(nullptr));
    }
    void SetUp() override { ks::file::SetEmbeddedFilesEnabled(true); }
    void TearDown() override
    {
        w::K_Windows::DeleteAllWindows();
        if (KS_RenderView* view = KS_RenderView::GetMainRenderView()) {
            view->~KS_RenderView();
            ks::base::K_MemoryManager::GetInstance()->Free(view);
        }
        ks::file::SetEmbeddedFilesEnabled(false);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // A Probe from the project at path, the program's installer window (found by its title).
    Probe* MakeProbe(const std::string& path)
    {
        Probe* window = w::K_Windows::New<Probe>();
        if (window && !window->CreateFromProject(path.c_str())) {
            w::K_Windows::Delete(window);
            return nullptr;
        }
        return window;
    }
};

TEST_F(InstallerStart, FirstFrameShowsTheWindowAndFramesRunTheirHooksInOrder)
{
    const std::string project = std::string(w::Get_WinUtil()->Get_BackupDir()) + "/" + w::Install::kProjectFile;
    Probe* window = MakeProbe(project);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(w::Install::GetInstance(), window) << "found by its title";
    ASSERT_TRUE(w::Init_Main_Render());
    ASSERT_FALSE(IsWindowVisible(window->GetHwnd()));
    window->m_Hooks.clear();

    ks::ui::KS_UserData* data = ks::ui::KS_UserData::GetInstance();
    ASSERT_NE(data, nullptr);
    data->SetTemp_Int("IsUninstall", -1);
    // A second instance: the script shows the page that says so.
    ASSERT_TRUE(window->Start(w::START_INSTALL, true));
    EXPECT_EQ(data->GetTemp_Int("IsUninstall"), 0) << "the start values come first";
    EXPECT_EQ(data->GetTemp_Int("Overlap EXE"), 1);
    // One frame ran inside the start, while the window was hidden; its script showed the window.
    EXPECT_EQ(window->m_Hooks, (std::vector<std::string>{"begin", "predraw", "draw", "children"}));
    EXPECT_TRUE(IsWindowVisible(window->GetHwnd()));
    EXPECT_TRUE(window->GetShow());
    ks::ui::KS_UIMain* ui = window->Get_UIMain();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->Get_RootUI(), nullptr);
    EXPECT_EQ(window->m_Screen[0], 660.0f);
    EXPECT_EQ(window->m_Screen[1], 620.0f);
    EXPECT_EQ(window->m_DrawSize[0], 660);
    EXPECT_EQ(window->m_DrawSize[1], 620);

    // Frames of the timer: the UI update always gets 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window->OnMessage(WM_TIMER, 1, 0));
    for (const uint64_t elapsed : window->m_Elapsed)
        EXPECT_EQ(elapsed, 0u);

    // Input off: frames run but leave the queue; input on drains it.
    ks::ui::KS_UIEvent* table = ui->Get_Event();
    ASSERT_NE(table, nullptr);
    window->GUI_Active_Win(false);
    window->OnFocus(true);
    ASSERT_EQ(table->Copy_Queue().size(), 1u);
    window->m_Hooks.clear();
    EXPECT_TRUE(window->Frame());
    EXPECT_EQ(window->m_Hooks, (std::vector<std::string>{"begin", "predraw", "draw", "children"}));
    EXPECT_EQ(table->Copy_Queue().size(), 1u) << "not drained while input is off";
    window->GUI_Active_Win(true);
    EXPECT_TRUE(window->Frame());
    EXPECT_TRUE(table->Copy_Queue().empty());

    // A resize: WM_SIZE runs the frame that sees it, the rectangle's hook after the draw.
    window->m_Hooks.clear();
    SetWindowPos(window->GetHwnd(), nullptr, 0, 0, 700, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_GE(window->m_Hooks.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(window->m_Hooks.begin(), window->m_Hooks.begin() + 5),
              (std::vector<std::string>{"begin", "predraw", "draw", "rect", "children"}));
    RECT client = {};
    GetClientRect(window->GetHwnd(), &client);
    EXPECT_EQ(window->m_DrawSize[0], client.right) << "the frame draws at the new client size";
    EXPECT_EQ(window->m_DrawSize[1], client.bottom);

    // Without the UI's GL context the frame ends quietly: no draw hooks, the rest still runs.
    ui->Release_GL();
    window->m_Hooks.clear();
    EXPECT_TRUE(window->Frame());
    EXPECT_EQ(window->m_Hooks, (std::vector<std::string>{"begin", "children"}));
    EXPECT_FALSE(window->IsInFrame());
}

// Page 1 of a fresh install: the licence in a read-only rich edit over the licence node.
TEST_F(InstallerStart, FirstPageHoldsTheLicenceInAReadOnlyRichEdit)
{
    const std::string project = std::string(w::Get_WinUtil()->Get_BackupDir()) + "/" + w::Install::kProjectFile;
    Probe* window = MakeProbe(project);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(w::Init_Main_Render());
    kstest::LogCapture log;
    ASSERT_TRUE(window->Start(w::START_INSTALL, false));
    for (int i = 0; i < 3; ++i)
        window->Frame();
    const HWND edit = GetWindow(window->GetHwnd(), GW_CHILD);
    ASSERT_NE(edit, nullptr) << "no child window\n" << log.Take();
    wchar_t className[64] = {};
    GetClassNameW(edit, className, 64);
    EXPECT_TRUE(IsWindowVisible(edit)) << className;
    EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY, 0) << className;
    EXPECT_GT(GetWindowTextLengthW(edit), 1000) << className;
    // Over the licence node, in client pixels.
    RECT box = {};
    GetWindowRect(edit, &box);
    MapWindowPoints(nullptr, window->GetHwnd(), reinterpret_cast<POINT*>(&box), 2);
    ks::ui::KS_UIModelDraw* node = ks::ui::Model_Find_Child(window->Get_UIMain()->Get_RootUI(), 2015);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(box.left, node->Get_Draw_Rect_Left());
    EXPECT_EQ(box.top, node->Get_Draw_Rect_Top());
    EXPECT_EQ(box.right, node->Get_Draw_Rect_Right());
    EXPECT_EQ(box.bottom, node->Get_Draw_Rect_Bottom());
}

// The program ends when its main script did not run to its end: no hidden window keeps the mutex.
TEST_F(InstallerStart, MainScriptThatStopsEarlyIsNotUp)
{
    kelvra_test::ScratchDir folder(L"installer_start");
    const struct {
        const char* name;
        const char* script;
        bool up;
    } cases[] = {
        {"whole", "main_install = {}\n", true},
        {"error", "main_install = {}\nerror('stopped')\nmain_install.late = 1\n", false},
        {"syntax", "main_install = {\n", false},
    };
    for (const auto& c : cases) {
        const std::wstring lua = folder / (std::wstring(c.name, c.name + strlen(c.name)) + L".lua");
        kelvra_test::WriteFile(lua, c.script);
        // The scene and events are the program's own (embedded); the script is the row's.
        const std::string project =
            std::string("{\n\t\"View Size W\":320,\n\t\"View Size H\":240,\n\t\"Event File\":\"main_install.kse\",\n"
                        "\t\"Scene File\":\"main_install.kss\",\n\t\"Lua File\":\"") +
            c.name + ".lua\",\n\t\"Windows Class Name\":\"KelvraStartWindow\",\n\t\"Windows Name\":\"" +
            w::Install::kTitle + "\"\n}";
        const std::wstring path = folder / (std::wstring(c.name, c.name + strlen(c.name)) + L".kpj");
        kelvra_test::WriteFile(path, project);

        Probe* window = MakeProbe(kelvra_test::Narrow(path));
        ASSERT_NE(window, nullptr) << c.name;
        ASSERT_EQ(w::Install::GetInstance(), window) << c.name;
        ASSERT_TRUE(w::Init_Main_Render()) << c.name;
        EXPECT_EQ(window->Start(w::START_INSTALL, false), c.up) << c.name;
        ASSERT_NE(window->Get_UIMain(), nullptr) << c.name;
        EXPECT_NE(window->Get_UIMain()->Get_RootUI(), nullptr) << c.name << ": the scene loaded";
        EXPECT_FALSE(IsWindowVisible(window->GetHwnd())) << c.name;
        TearDown();
        SetUp();
    }
}

// The texts that the scripts colour, on the screen: the folder page's free space and folder in
// white while the drive has room and in red once it has too little (209 MB here), and the
// start-up box's label dimmed while the box is clear. Runs alone: it reads the screen.
TEST_F(InstallerStart, ColouredTextsShowTheirColoursOnTheScreen)
{
    const std::string project = std::string(w::Get_WinUtil()->Get_BackupDir()) + "/" + w::Install::kProjectFile;
    Probe* window = MakeProbe(project);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(w::Init_Main_Render());
    ASSERT_TRUE(window->Start(w::START_INSTALL, false));
    for (int i = 0; i < 3; ++i)
        window->Frame();  // page 1 with its licence control, as the user first sees it
    auto* script = static_cast<ks::script::KS_Script*>(window->Get_UIMain()->Get_Script());
    ASSERT_NE(script, nullptr);
    auto run = [&](const std::string& code) {
        ks::script::KS_Script::Scope hold(script);
        lua_State* L = script->GetState();
        if (luaL_dostring(L, code.c_str()) == 0)
            return std::string();
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    };
    // The folder page without asking the version service; the free space is the row's.
    ASSERT_EQ(run("main_install.Send_Post = function() end\n"
                  "WinUtil_DiskFreeSpace_MB = function() return free_mb end\n"
                  "free_mb = 1000\n"
                  "main_install:OnAgree()"),
              "");

    enum Look { kWhite, kDimmed, kRed };
    const struct {
        const char* name;
        const char* lua;  // run before the frame
        int left, top, width, height;
        Look look;
    } cases[] = {
        {"room: free space", "", 300, 174, 320, 28, kWhite},
        {"room: folder", "", 52, 250, 440, 36, kWhite},
        {"room: start-up label", "", 68, 304, 552, 24, kWhite},
        {"box cleared: start-up label", "main_install:AutoRunUnCheck()", 68, 304, 552, 24, kDimmed},
        {"box ticked again: start-up label", "main_install:AutoRunCheck()", 68, 304, 552, 24, kWhite},
        {"209 MB: free space", "free_mb = 209 main_install:Calculation_FreeSize()", 300, 174, 320, 28, kRed},
        {"209 MB: folder", "", 52, 250, 440, 36, kRed},
        {"room again: free space", "free_mb = 1000 main_install:Calculation_FreeSize()", 300, 174, 320, 28, kWhite},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.lua), "") << c.name;
        window->Frame();
        Sleep(100);
        kelvra_test::Shot shot;
        ASSERT_TRUE(kelvra_test::CaptureWindow(window->GetHwnd(), false, shot)) << c.name;
        ASSERT_GE(shot.width, c.left + c.width) << c.name;
        ASSERT_GE(shot.height, c.top + c.height) << c.name;
        // The brightest value of each channel: the text's own colour, where its glyphs are solid.
        int most[3] = {0, 0, 0};
        for (int y = c.top; y < c.top + c.height; ++y)
            for (int x = c.left; x < c.left + c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    most[k] = std::max<int>(most[k], shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4 + k]);
        const std::string seen = c.name + std::string(": ") + std::to_string(most[0]) + " " +
                                 std::to_string(most[1]) + " " + std::to_string(most[2]);
        switch (c.look) {
        case kWhite:
            EXPECT_TRUE(most[0] >= 200 && most[1] >= 200 && most[2] >= 200) << seen;
            break;
        case kDimmed:
            EXPECT_TRUE(*std::max_element(most, most + 3) <= 140 && *std::min_element(most, most + 3) >= 60) << seen;
            break;
        case kRed:
            EXPECT_TRUE(most[0] >= 200 && most[1] <= 120 && most[2] <= 150) << seen;
            break;
        }
    }
}

// What the window presents: its client area read from the back buffer just before each swap
// that reaches GL, and the draws that reach it.
struct Presented {
    static ks::renderer::KSS_GLTable& Next()
    {
        static ks::renderer::KSS_GLTable next = ks::renderer::RealGL();
        return next;
    }
    static HWND& Window()
    {
        static HWND window = nullptr;
        return window;
    }
    static std::vector<std::vector<uint8_t>>& Pictures()
    {
        static std::vector<std::vector<uint8_t>> pictures;
        return pictures;
    }
    static int& Draws()
    {
        static int draws = 0;
        return draws;
    }
    static BOOL Swap(HDC dc)
    {
        RECT client = {};
        GetClientRect(Window(), &client);
        std::vector<uint8_t> picture(static_cast<size_t>(client.right) * client.bottom * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, client.right, client.bottom, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        Pictures().push_back(std::move(picture));
        return Next().SwapBuffers(dc);
    }
    static void DrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        ++Draws();
        Next().DrawArrays(mode, first, count);
    }
    static void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        ++Draws();
        Next().DrawElements(mode, count, type, indices);
    }
};

class InstallerFrames : public InstallerStart {
protected:
    void SetUp() override
    {
        InstallerStart::SetUp();
        m_Saved = ks::renderer::GL();
        Presented::Next() = m_Saved;
        Presented::Pictures().clear();
        ks::renderer::GL().SwapBuffers = &Presented::Swap;
        ks::renderer::GL().DrawArrays = &Presented::DrawArrays;
        ks::renderer::GL().DrawElements = &Presented::DrawElements;
    }
    void TearDown() override
    {
        ks::renderer::GL() = m_Saved;
        InstallerStart::TearDown();
    }
    // The installer started as the program starts it, on page 1.
    Probe* StartInstaller()
    {
        const std::string project = std::string(w::Get_WinUtil()->Get_BackupDir()) + "/" + w::Install::kProjectFile;
        Probe* window = MakeProbe(project);
        if (!window || !w::Init_Main_Render() || !window->Start(w::START_INSTALL, false))
            return nullptr;
        Presented::Window() = window->GetHwnd();
        // Focus settled first: its arrival runs the page's focus hook.
        SetFocus(window->GetHwnd());
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        return window;
    }
    static void Lua(w::Install* window, const char* code)
    {
        auto* script = static_cast<ks::script::KS_Script*>(window->Get_UIMain()->Get_Script());
        ASSERT_EQ(luaL_dostring(script->GetState(), code), 0) << code;
    }
    static size_t Count() { return Presented::Pictures().size(); }
    static int Tick(w::Install* window, int frames = 1)
    {
        const size_t before = Count();
        for (int i = 0; i < frames; ++i)
            window->OnMessage(WM_TIMER, 1, 0);
        return static_cast<int>(Count() - before);
    }

    ks::renderer::KSS_GLTable m_Saved;
};

TEST_F(InstallerFrames, AnUnchangedPageDrawsNothingAfterItsFirstFrame)
{
    Probe* window = StartInstaller();
    ASSERT_NE(window, nullptr);
    // The start's frame was drawn while the window was hidden; shown by that frame's script, the
    // window's next frame presented (while the start's messages were handled).
    const std::vector<uint8_t> shown = Presented::Pictures().back();
    Presented::Draws() = 0;
    EXPECT_EQ(Tick(window, 20), 0);
    EXPECT_EQ(Presented::Draws(), 0) << "no draw reaches GL";
    window->OnMessage(WM_PAINT, 0, 0);
    EXPECT_TRUE(Presented::Pictures().back() == shown) << "what the window shows is its page";
}

TEST_F(InstallerFrames, EveryChangePresentsTheWholeRedrawsPicture)
{
    Probe* window = StartInstaller();
    ASSERT_NE(window, nullptr);
    Tick(window);
    ASSERT_EQ(Tick(window), 0);
    const HWND hwnd = window->GetHwnd();
    const LPARAM agree = MAKELPARAM(450, 586), away = MAKELPARAM(10, 300);
    const struct {
        const char* name;
        std::function<void()> change;
        int presents;   // by the change and the timer frame after it
        bool differs;   // the picture is not the one before
    } cases[] = {
        {"a timer frame", [] {}, 0, false},
        {"hover over Agree", [&] { window->OnMessage(WM_MOUSEMOVE, 0, agree); }, 1, true},
        {"hover moved within Agree", [&] { window->OnMessage(WM_MOUSEMOVE, 0, MAKELPARAM(452, 587)); }, 0, false},
        {"pointer away", [&] { window->OnMessage(WM_MOUSEMOVE, 0, away); }, 1, true},
        {"expose", [&] {
             InvalidateRect(hwnd, nullptr, FALSE);
             UpdateWindow(hwnd);
         }, 1, false},
        // The window paints no background of its own: the erase is left to the frame.
        {"expose with erase", [&] {
             InvalidateRect(hwnd, nullptr, TRUE);
             UpdateWindow(hwnd);
         }, 1, false},
        {"page 2", [&] { Lua(window, "main_install:Set_Page(2)"); }, 1, true},
        {"text set", [&] { Lua(window, "Model_Set_Text(main_install.UI_Main:Get_RootUI(), 2018, 'Start me')"); }, 1,
         true},
        {"same text set again",
         [&] { Lua(window, "Model_Set_Text(main_install.UI_Main:Get_RootUI(), 2018, 'Start me')"); }, 0, false},
        {"progress page",
         [&] {
             Lua(window, "main_install:Set_Page(3) main_install.PROGRESS_BAR_Max = 10 "
                         "main_install.PROGRESS_BAR_Pos = 1 main_install.PROGRESS_BAR_Update = true");
         },
         1, true},
        {"progress step",
         [&] { Lua(window, "main_install.PROGRESS_BAR_Pos = 6 main_install.PROGRESS_BAR_Update = true"); }, 1, true},
        {"progress woken with nothing new", [&] { PostMessageA(hwnd, WM_USER, 0, 0); }, 0, false},
        // A child control shown or hidden over the page: Wine makes the GL surface anew.
        {"child window shown",
         [&] {
             CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 600, 500, 20, 20, hwnd, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
         },
         1, false},
        {"child window hidden", [&] { ShowWindow(FindWindowExA(hwnd, nullptr, "STATIC", nullptr), SW_HIDE); }, 1,
         false},
        {"resize",
         [&] { SetWindowPos(hwnd, nullptr, 0, 0, 700, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }, 1, true},
        // Release and make again: the new context's first present shows its start-up clear.
        {"GL context lost and made again",
         [&] {
             ks::ui::KS_UIMain* ui = window->Get_UIMain();
             ui->Release_GL();
             window->Frame();
             RECT client = {};
             GetClientRect(hwnd, &client);
             ui->Init_GL(hwnd, client.right, client.bottom, true);
         },
         2, false},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> before = Presented::Pictures().back();
        const size_t count = Count();
        c.change();
        // Posted messages (the wake-up) reach the window as the loop would hand them over.
        MSG message;
        while (PeekMessageA(&message, hwnd, WM_USER, WM_USER, PM_REMOVE))
            DispatchMessageA(&message);
        Tick(window);
        EXPECT_EQ(static_cast<int>(Count() - count), c.presents) << c.name;
        const std::vector<uint8_t> seen = Presented::Pictures().back();
        if (c.presents > 0) {
            EXPECT_EQ(seen != before, c.differs) << c.name;
        }
        // The whole page drawn again, as an expose asks.
        window->OnMessage(WM_PAINT, 0, 0);
        ASSERT_EQ(static_cast<int>(Count() - count), c.presents + 1) << c.name;
        EXPECT_TRUE(Presented::Pictures().back() == seen) << c.name << ": the picture presented is not stale";
        EXPECT_EQ(Tick(window, 3), 0) << c.name << ": settled";
    }
}

// The caret of a field being edited blinks by the clock: each blink presents, nothing between.
TEST_F(InstallerFrames, CaretBlinkPresentsEachBlinkOnly)
{
    Probe* window = StartInstaller();
    ASSERT_NE(window, nullptr);
    Lua(window, "main_install:Set_Page(2)");
    Tick(window, 2);
    ASSERT_EQ(Tick(window), 0);
    ks::ui::KS_UIModelDraw* path = ks::ui::Model_Find_Child(window->Get_UIMain()->Get_RootUI(), 2012);
    ASSERT_NE(path, nullptr);
    w::Window_IME_Edit(path, true);
    const size_t first = Count();
    int frames = 0, flips = 0;
    DWORD phase = GetTickCount() / 500;
    const ULONGLONG end = GetTickCount64() + 1600;
    while (GetTickCount64() < end) {
        Tick(window);
        ++frames;
        if (GetTickCount() / 500 != phase) {
            phase = GetTickCount() / 500;
            ++flips;
        }
        Sleep(30);
    }
    w::Window_IME_Stop();
    const std::vector<std::vector<uint8_t>>& pictures = Presented::Pictures();
    const int presents = static_cast<int>(pictures.size() - first);
    ASSERT_GE(flips, 3);
    // The frame that started editing, then one a blink (a blink may fall between the frame's
    // clock reading and the test's).
    EXPECT_GE(presents, flips) << frames << " frames";
    EXPECT_LE(presents, flips + 2) << frames << " frames";
    for (size_t i = first + 1; i < pictures.size(); ++i)
        EXPECT_TRUE(pictures[i] != pictures[i - 1]) << "present " << i - first << " shows what was shown";
    // Caret on, caret off: two pictures take turns.
    for (size_t i = first + 3; i < pictures.size(); ++i)
        EXPECT_TRUE(pictures[i] == pictures[i - 2]) << "present " << i - first;
}

}  // namespace
