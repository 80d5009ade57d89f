// The GUI window built from a project: its class, title, size and icons, the name map and the
// UI-event callback, the UI's start (project, work folder, timer), the focus trigger, and the
// installer window from the program's own project.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "EmbeddedFiles.h"
#include "Install.h"
#include "InstallerTestSupport.h"
#include "file/KS_FileSystem.h"
#include "file/KS_UserData.h"
#include "support/ImageEncoders.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/SceneText.h"
#include "ui/KS_Project.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIMainManager.h"
#include "ui/LoadDir.h"
#include "ui/UICurrent.h"
#include "win32/Win32File.h"
#include "../win32/TestSupport.h"
#include "../win32/WindowTestSupport.h"

namespace w = ks::win32;
using kelvra_test::ScratchDir;
using kelvra_test::WindowPtr;

namespace {

// Builds project text with fixed event and scene file names. Icons default to 0, which
// ClassTitleSizeAndIconsComeFromTheProject shows ends in icon 102.
std::string Project(int width, int height, const char* className, const char* name, int icon = 0, int smallIcon = 0)
{
    return "{\n\t\"View Size W\":" + std::to_string(width) + ",\n\t\"View Size H\":" + std::to_string(height) +
           ",\n\t\"Event File\":\"test.kse\",\n\t\"Scene File\":\"test.kss\",\n\t\"Windows Class Name\":\"" +
           className + "\",\n\t\"Windows Name\":\"" + name + "\",\n\t\"Windows Icon\":" + std::to_string(icon) +
           ",\n\t\"Windows Icon small\":" + std::to_string(smallIcon) + "\n}";
}

// A GUI window that records what the UI-event callback hands it.
class Recorder : public w::KS_GUI_Window {
public:
    // Records every argument unchanged and reports the event as handled.
    bool OnUIEvent(int32_t a, int32_t b, int32_t c, int32_t d, ks::ui::KS_UIModelDraw* node, void* data,
                   ks::ui::KS_UIModelDraw* root) override
    {
        m_Events.push_back({a, b, c, d, node, data, root});
        return true;
    }
    struct Event {
        int32_t a, b, c, d;
        ks::ui::KS_UIModelDraw* node;
        void* data;
        ks::ui::KS_UIModelDraw* root;
    };
    std::vector<Event> m_Events;
};

// Returns the window even when CreateFromProject fails, so the caller can still inspect it. The
// WindowPtr owns it either way.
template <class T = w::KS_GUI_Window>
WindowPtr<T> FromProject(const std::string& path, bool* created = nullptr)
{
    WindowPtr<T> window(w::K_Windows::New<T>());
    const bool made = window->CreateFromProject(path.c_str());
    if (created)
        *created = made;
    return window;
}

class GuiWindow : public ::testing::Test {
protected:
    GuiWindow() : m_Folder(L"gui_window") {}
    // Deletes every window and the UI event table, then drains the thread's message queue, so
    // messages posted during one test never reach the next test's windows.
    void TearDown() override
    {
        w::K_Windows::DeleteAllWindows();
        ks::ui::Del_UIEvent();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Writes into the scratch folder and returns the full narrow path that CreateFromProject
    // takes.
    std::string Write(const wchar_t* name, const std::string& content)
    {
        kelvra_test::WriteFile(m_Folder / name, content);
        return kelvra_test::Narrow(m_Folder / name);
    }
    std::string Folder() const { return m_Folder.Narrow(); }

    ScratchDir m_Folder;
};

TEST_F(GuiWindow, ClassTitleSizeAndIconsComeFromTheProject)
{
    const struct {
        const char* name;
        int width, height;
        int icon, smallIcon;
        int wantIcon, wantSmallIcon;
    } cases[] = {
        {"no icons: the program's icon", 320, 240, 0, 0, 102, 102},
        {"icons of its own", 200, 150, 5, 6, 5, 6},
    };
    for (const auto& c : cases) {
        const std::string path = Write(L"window.kpj", Project(c.width, c.height, "KelvraProjectWindow", "Project Window",
                                                             c.icon, c.smallIcon));
        bool created = false;
        auto window = FromProject(path, &created);
        ASSERT_TRUE(created) << c.name;
        ASSERT_NE(window->GetHwnd(), nullptr) << c.name;
        char className[64] = {};
        GetClassNameA(window->GetHwnd(), className, sizeof(className));
        EXPECT_STREQ(className, "KelvraProjectWindow") << c.name;
        char title[64] = {};
        GetWindowTextA(window->GetHwnd(), title, sizeof(title));
        EXPECT_STREQ(title, "Project Window") << c.name;
        EXPECT_EQ(window->GetWindowName(), "Project Window") << c.name;
        RECT client = {};
        GetClientRect(window->GetHwnd(), &client);
        EXPECT_EQ(client.right, c.width) << c.name;
        EXPECT_EQ(client.bottom, c.height) << c.name;
        // The window's style may carry more bits, but it must include every bit of kWindowStyle.
        EXPECT_EQ(window->GetStyle() & w::KS_GUI_Window::kWindowStyle, w::KS_GUI_Window::kWindowStyle) << c.name;
        // The window is created hidden, and the UI is not started until InitUI.
        EXPECT_FALSE(IsWindowVisible(window->GetHwnd())) << c.name;
        EXPECT_FALSE(window->GetShow()) << c.name;
        EXPECT_TRUE(window->IsGUI()) << c.name;
        EXPECT_EQ(window->GetTimerInterval(), w::KS_GUI_Window::kFrameInterval) << c.name;
        EXPECT_EQ(window->GetIconID(), c.wantIcon) << c.name;
        EXPECT_EQ(window->GetSmallIconID(), c.wantSmallIcon) << c.name;
        EXPECT_EQ(window->Get_UIMain(), nullptr) << c.name << ": no UI before InitUI";
        EXPECT_EQ(w::K_Windows::FindWindowByHandle(window->GetHwnd()), window.get()) << c.name;
        EXPECT_EQ(w::KS_GUI_Window::FindByName("Project Window"), window.get()) << c.name;
    }
    // Each iteration's window is destroyed at the end of its loop body, and its name entry must go
    // with it.
    EXPECT_EQ(w::KS_GUI_Window::FindByName("Project Window"), nullptr) << "the entries left with their windows";
}

TEST_F(GuiWindow, NoWindowWithoutALoadableProject)
{
    const std::string missing = Folder() + "\\missing.kpj";
    const std::string broken = Write(L"broken.kpj", "");
    const size_t windows = w::K_Windows::WindowMapSize();
    // The three paths cover null, a missing file and an empty file. The window map must not grow
    // for any of them.
    for (const char* path : {static_cast<const char*>(nullptr), missing.c_str(), broken.c_str()}) {
        WindowPtr<w::KS_GUI_Window> window(w::K_Windows::New<w::KS_GUI_Window>());
        EXPECT_FALSE(window->CreateFromProject(path)) << (path ? path : "null");
        EXPECT_EQ(window->GetHwnd(), nullptr) << (path ? path : "null");
        EXPECT_EQ(w::K_Windows::WindowMapSize(), windows) << (path ? path : "null");
        if (path) {
            EXPECT_FALSE(window->InitUI()) << path << ": no project, no UI";
            EXPECT_EQ(window->Get_UIMain(), nullptr) << path;
        }
    }
}

TEST_F(GuiWindow, NameMapEntryGoesOnlyWithTheWindowItNames)
{
    const std::string path = Write(L"named.kpj", Project(100, 80, "KelvraNamedWindow", "Named"));
    bool created = false;
    // Two windows are made from one project and so share a name. The map keeps the later one.
    auto first = FromProject<Recorder>(path, &created);
    ASSERT_TRUE(created);
    auto second = FromProject<Recorder>(path, &created);
    ASSERT_TRUE(created);
    EXPECT_EQ(w::KS_GUI_Window::FindByName("Named"), second.get()) << "the later window takes the name";

    // These pointers are only compared. The test checks that dispatch passes them through
    // unchanged.
    ks::ui::KS_UIModelDraw* node = reinterpret_cast<ks::ui::KS_UIModelDraw*>(0x10);
    ks::ui::KS_UIModelDraw* root = reinterpret_cast<ks::ui::KS_UIModelDraw*>(0x20);
    int data = 0;
    EXPECT_TRUE(w::KS_GUI_Window::DispatchUIEvent("Named", 1, 2, 3, 4, node, &data, root));
    ASSERT_EQ(second->m_Events.size(), 1u);
    const Recorder::Event& got = second->m_Events[0];
    EXPECT_EQ(std::vector<int>({got.a, got.b, got.c, got.d}), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(got.node, node);
    EXPECT_EQ(got.data, &data);
    EXPECT_EQ(got.root, root);
    EXPECT_TRUE(first->m_Events.empty());
    // An unknown name and a null name still return true, yet no window records anything.
    EXPECT_TRUE(w::KS_GUI_Window::DispatchUIEvent("Nobody", 1, 2, 3, 4, nullptr, nullptr, nullptr));
    EXPECT_TRUE(w::KS_GUI_Window::DispatchUIEvent(nullptr, 1, 2, 3, 4, nullptr, nullptr, nullptr));
    EXPECT_EQ(second->m_Events.size(), 1u);

    // Destroying the first window must not remove the entry, which now points at the second.
    first.reset();
    EXPECT_EQ(w::KS_GUI_Window::FindByName("Named"), second.get()) << "the first window leaves the second's entry";
    second.reset();
    EXPECT_EQ(w::KS_GUI_Window::FindByName("Named"), nullptr);
}

TEST_F(GuiWindow, InitUiLoadsTheProjectFromItsFolderAndStartsTheTimer)
{
    const std::string path = Write(L"ui.kpj", Project(160, 120, "KelvraUIWindow", "UI Window"));
    w::Win32File* file = w::Get_WinUtil();
    ASSERT_NE(file, nullptr);
    const std::string work = Folder() + "\\work";
    // A known work folder lets the test check that InitUI restores it after loading the project
    // from the project's own folder.
    ASSERT_TRUE(file->Set_WorkDir(work.c_str()));

    bool created = false;
    auto window = FromProject(path, &created);
    ASSERT_TRUE(created);
    ASSERT_TRUE(window->InitUI());
    ks::ui::KS_UIMain* ui = window->Get_UIMain();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->m_Project, nullptr);
    EXPECT_EQ(ui->m_Project->GetViewSize_W(), 160);
    EXPECT_EQ(ui->m_Project->GetScene_Filename().value_or(""), "test.kss");
    EXPECT_NE(window->GetTimerID(), 0u);
    EXPECT_STREQ(file->Get_WorkDir(), work.c_str()) << "the work folder is put back";
    EXPECT_FALSE(ks::ui::Is_Load_Dir()) << "the load folder is cleared";

    // A second InitUI fails and keeps the first UI.
    EXPECT_FALSE(window->InitUI()) << "a second start";
    EXPECT_EQ(window->Get_UIMain(), ui);

    ks::ui::KS_UIMainManager* pool = ks::ui::Get_UIMainManager();
    // The pool is keyed by the UI's address. Destroying the window must give the UI back to the
    // pool.
    ASSERT_EQ(pool->Find(reinterpret_cast<int64_t>(ui)), ui);
    window.reset();
    EXPECT_EQ(pool->Find(reinterpret_cast<int64_t>(ui)), nullptr) << "the UI went back to its pool";
}

// A project in a sub-folder: its scene's frames name their files with the folder, so that after
// the start (which clears the load folder) a frame loaded only when shown still loads, and a
// copy of a node keeps its frames.
TEST_F(GuiWindow, FramesOfAProjectInASubFolderStillLoadAfterTheStart)
{
    ASSERT_TRUE(CreateDirectoryW((m_Folder / L"sub").c_str(), nullptr));
    const std::vector<uint8_t> png = kstest::EncodeRgbaPng(4, 4, std::vector<uint8_t>(4 * 4 * 4, 200));
    Write(L"sub\\pic.png", std::string(png.begin(), png.end()));
    // Option 1 marks the frame the test expects to stay unloaded until shown. Option 0 marks the
    // frame expected loaded at start. Both frames name the same 4x4 PNG in the sub-folder.
    auto frames = [](int option) {
        return "\"Texture\": {\"Type\": 1, \"Count\": 1, \"Option\": " + std::to_string(option) +
               ", \"Select\": 0, \"MAD File\": \"\", \"0 Name\": \"pic.png\", \"0 left\": 0, \"0 top\": 0, "
               "\"0 right\": 1, \"0 bottom\": 1}, ";
    };
    Write(L"sub\\test.kss", scenetest::Scene(scenetest::NodeShape{
        "root", 160, 120, 1, "", {scenetest::NodeShape{"lazy", 10, 10, 1, frames(1)},
                                  scenetest::NodeShape{"loaded", 10, 10, 1, frames(0)}}}));
    const std::string path = Write(L"sub\\ui.kpj", Project(160, 120, "KelvraSubFolderWindow", "Sub Folder"));
    bool created = false;
    auto window = FromProject(path, &created);
    ASSERT_TRUE(created);
    ASSERT_TRUE(window->InitUI());
    ASSERT_FALSE(ks::ui::Is_Load_Dir());
    ks::ui::KS_UIModelDraw* root = window->Get_UIMain()->Get_RootUI();
    ASSERT_NE(root, nullptr);
    // Textures are created in the UI's GL context, so it is made current before any frame loads.
    window->Get_UIMain()->Make_GL_Current();

    ks::ui::KS_UIModelDraw* lazy = root->FindByName("lazy");
    ASSERT_NE(lazy, nullptr);
    auto* shown = lazy->m_Model->Get<ks::ui::KS_UI_Unit_Tex>();
    ASSERT_EQ(shown->FrameCount(), 1);
    EXPECT_EQ(shown->m_Frames[0]->m_Texture, nullptr) << "not loaded before it is shown";
    // This load happens after the load folder was cleared, so it only finds the file if the
    // frame's name carries the folder.
    EXPECT_NE(shown->Get_Texture(), nullptr);

    ks::ui::KS_UIModelDraw* loaded = root->FindByName("loaded");
    ASSERT_NE(loaded, nullptr);
    // The copy's results are read into locals first, because the copy must go back to the pool
    // before any ASSERT could return early.
    ks::ui::KS_UIModelDraw* copy = loaded->Copy(true);
    ASSERT_NE(copy, nullptr);
    const ks::ui::KS_UI_Unit_Tex* copied = copy->m_Model->Get<ks::ui::KS_UI_Unit_Tex>();
    const int32_t copiedFrames = copied->FrameCount();
    const bool textured = copiedFrames == 1 && copied->m_Frames[0]->m_Texture;
    // Given back before anything is asserted: a node left in the pool outlives the window.
    ks::ui::Get_UIModelDrawManager()->Del(copy);
    EXPECT_EQ(copiedFrames, 1);
    EXPECT_TRUE(textured);
}

TEST_F(GuiWindow, InitUiFailsWhenTheProjectIsGone)
{
    const std::string path = Write(L"gone.kpj", Project(160, 120, "KelvraGoneWindow", "Gone Window"));
    bool created = false;
    auto window = FromProject(path, &created);
    ASSERT_TRUE(created);
    // The project is removed between creation and InitUI. No UI and no timer may be left behind.
    DeleteFileA(path.c_str());
    EXPECT_FALSE(window->InitUI());
    EXPECT_EQ(window->Get_UIMain(), nullptr);
    EXPECT_EQ(window->GetTimerID(), 0u);
}

TEST_F(GuiWindow, FocusPushesAGuiTriggerWithTheGainedFlag)
{
    const std::string path = Write(L"focus.kpj", Project(160, 120, "KelvraFocusWindow", "Focus Window"));
    bool created = false;
    auto window = FromProject(path, &created);
    ASSERT_TRUE(created);

    // Without a UI nothing is pushed.
    window->OnFocus(true);
    ks::ui::KS_UIEvent* table = ks::ui::Get_UIEvent();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->Copy_Queue().empty());

    ASSERT_TRUE(window->InitUI());
    // The UI's own table is the current one while it is current.
    table = window->Get_UIMain()->Get_Event();
    ASSERT_NE(table, nullptr);
    // WM_KILLFOCUS is not reported as handled, but it pushes the "lost" trigger. OnFocus(true)
    // then pushes "gained", so the queue holds two entries in that order.
    EXPECT_FALSE(window->OnMessage(WM_KILLFOCUS, 0, 0));
    window->OnFocus(true);
    const std::deque<ks::ui::KSS_UI_Event_Stack> queue = table->Copy_Queue();
    ASSERT_EQ(queue.size(), 2u);
    for (size_t i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(queue[i].m_EventID, 0) << i;
        EXPECT_EQ(queue[i].m_Root, window->Get_UIMain()->m_Root) << i;
        EXPECT_EQ(queue[i].m_Node, nullptr) << i;
        EXPECT_EQ(queue[i].Low(), 1) << i;
        EXPECT_EQ(queue[i].High(), i == 0 ? 0 : 1) << i << ": lost, then gained";
    }
}

// An installer window that counts its frames.
class CountingInstall : public w::Install {
public:
    // Counts frames instead of drawing, so the test can see that WM_USER woke exactly one frame.
    bool BeginFrame() override
    {
        ++m_Frames;
        return true;
    }
    int m_Frames = 0;
};

// With a UI, WM_USER wakes the window for a frame; only lParam 1 closes the running launcher first.
TEST_F(GuiWindow, WmUserClosesTheLauncherOnlyWithLParamOne)
{
    const std::string path = Write(L"user.kpj", Project(160, 120, "KelvraUserWindow", "User Window"));
    bool created = false;
    auto window = FromProject<CountingInstall>(path, &created);
    ASSERT_TRUE(created);
    ASSERT_TRUE(window->InitUI());

    const std::wstring log = m_Folder / L"launcher.log";
    // The variable is set only around CreateProcessW so the child inherits it while this process
    // does not keep it. Waiting for "ready" ensures the launcher can receive messages.
    SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", log.c_str());
    std::wstring line = L"\"" + kelvra_test::StandInLauncher() + L"\"";
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", nullptr);
    ASSERT_TRUE(kelvra_test::WaitFor([&] { return kelvra_test::HasLine(log, "ready"); }));

    const struct {
        WPARAM wParam;
        LPARAM lParam;
        bool closes;
    } cases[] = {{0, 0, false}, {1, 0, false}, {2, 2, false}, {1, 1, true}};
    for (const auto& c : cases) {
        window->m_Frames = 0;
        EXPECT_FALSE(window->DefaultMessage(WM_USER, c.wParam, c.lParam)) << c.wParam << "," << c.lParam;
        EXPECT_EQ(window->m_Frames, 1) << c.wParam << "," << c.lParam;
        EXPECT_EQ(kelvra_test::HasLine(log, "message 2 0 0"), c.closes) << c.wParam << "," << c.lParam;
    }
    // The launcher must exit within 10 s of being closed. TerminateProcess still ends it if it did
    // not, so the handles can be closed.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0) << "the launcher ended";
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The installer window from the program's own project, embedded in this test as in the program:
// made hidden, without a UI.
TEST_F(GuiWindow, InstallerWindowFromTheEmbeddedProject)
{
    ASSERT_EQ(w::Install::PeekInstance(), nullptr);
    // The embedded project is registered under the name Install loads. Embedded files are enabled
    // only around GetInstance, which builds the window.
    ks::file::RegisterEmbeddedFile(w::Install::kProjectFile, IDR_MAIN_INSTALL_KPJ);
    ks::file::SetEmbeddedFilesEnabled(true);
    w::Install* window = w::Install::GetInstance();
    ks::file::SetEmbeddedFilesEnabled(false);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetHwnd(), nullptr);
    // GetInstance returns the same window on later calls instead of making another.
    EXPECT_EQ(w::Install::GetInstance(), window) << "made once";

    wchar_t className[64] = {};
    GetClassNameW(window->GetHwnd(), className, 64);
    EXPECT_STREQ(className, L"DORVA_LAUNCHER_INSTALL");
    char title[64] = {};
    GetWindowTextA(window->GetHwnd(), title, sizeof(title));
    EXPECT_STREQ(title, w::Install::kTitle);
    RECT client = {};
    GetClientRect(window->GetHwnd(), &client);
    EXPECT_EQ(client.right, 660);
    EXPECT_EQ(client.bottom, 620);
    EXPECT_FALSE(IsWindowVisible(window->GetHwnd()));
    EXPECT_EQ(w::KS_GUI_Window::FindByName(w::Install::kTitle), window);

    // Deleting the window through K_Windows must also clear the instance that PeekInstance
    // reports.
    w::K_Windows::Delete(window);
    EXPECT_EQ(w::Install::PeekInstance(), nullptr);
}

}  // namespace
