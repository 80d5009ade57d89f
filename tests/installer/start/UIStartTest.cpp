// The installer window with its UI running: the program's own embedded project started in this
// process as the program starts it (first frame shown by its script, hook order, elapsed time,
// input off, a frame without a GL context), a start whose main script stops early, and the colours
// that the scripts give texts as the screen shows them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
#include "renderer/KS_RenderView.h"
#include "script/KS_Script.h"
#include "script/KS_ScriptManager.h"
#include "support/LogCapture.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/ModelFunctions.h"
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

}  // namespace
