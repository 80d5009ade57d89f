// Render start-up on an installer window made without a project (found by its title).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Install.h"
#include "Program.h"
#include "base/K_MemoryManager.h"
#include "renderer/KShaderList.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KSystem.h"
#include "support/LogCapture.h"
#include "win32/Win32File.h"
#include "../win32/WindowTestSupport.h"

namespace w = ks::win32;
using ks::renderer::KS_RenderView;

namespace {

// The font list in the program's folder: absent it is logged and the start goes on; an empty
// list loads quietly.
struct FontListCase {
    const char* content;  // null: no "font.json"
    bool logged;
};

class MainRender : public ::testing::TestWithParam<FontListCase> {};

TEST_P(MainRender, ViewContextProgramsAndTheFontList)
{
    // The helper makes the window with the installer's title, so Install::GetInstance finds this
    // window; the view size checked below comes from this window's client rectangle.
    auto window = kelvra_test::MakeWindow<w::Install>(w::Install::kTitle, {0, 0, 660, 620},
                                                       w::KS_GUI_Window::kWindowStyle, true, "KelvraMainRender");
    ASSERT_TRUE(window->EnterWindowMap());
    ASSERT_EQ(w::Install::GetInstance(), window.get()) << "found by its title";
    w::Win32File* file = w::Get_WinUtil();
    ASSERT_NE(file, nullptr);
    // The work folder is moved elsewhere before the start. The check at 69 shows that
    // Init_Main_Render sets the work folder back to the backup folder.
    file->Set_WorkDir("C:/windows/temp");

    // The font list goes in the backup folder, which is the program's folder, and not in the
    // temporary work folder set just above.
    const std::string fontList = std::string(file->Get_BackupDir()) + "/font.json";
    if (GetParam().content) {
        FILE* out = fopen(fontList.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fputs(GetParam().content, out);
        fclose(out);
    }
    // The capture covers only Init_Main_Render, so the text searched at 70 is that call's log and
    // nothing else.
    kstest::LogCapture log;
    const bool started = w::Init_Main_Render();
    const std::string lines = log.Take();
    // The file is removed before the start is asserted, so a failed start does not leave it behind
    // for the next parameter.
    remove(fontList.c_str());
    ASSERT_TRUE(started);

    KS_RenderView* view = KS_RenderView::GetMainRenderView();
    ASSERT_NE(view, nullptr);
    const RECT& client = window->Get_ClientRect();
    // The main view takes the installer window's client width and height, as floats.
    EXPECT_EQ(view->m_Size[0], static_cast<float>(client.right - client.left));
    EXPECT_EQ(view->m_Size[1], static_cast<float>(client.bottom - client.top));
    EXPECT_EQ(KS_RenderView::GetCurrent(), view);
    const float black[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->m_ClearColour[i], black[i]);
    ks::renderer::KShaderList* shaders = ks::renderer::KSystem::GetInstance()->GetShaderList();
    ASSERT_NE(shaders, nullptr);
    EXPECT_NE(shaders->Find("DefaultUI"), nullptr);
    EXPECT_STREQ(file->Get_WorkDir(), file->Get_BackupDir()) << "the work folder is the program's again";
    EXPECT_EQ(lines.find("[Init_Main_Render] #### ! KSD_FontManager Load false : font.json") != std::string::npos,
              GetParam().logged)
        << lines;

    // The view is torn down in two steps, its destructor and then Free on the memory manager,
    // before the window goes. PeekInstance then shows that no installer instance is left for the
    // next test.
    view->~KS_RenderView();
    ks::base::K_MemoryManager::GetInstance()->Free(view);
    window.reset();
    EXPECT_EQ(w::Install::PeekInstance(), nullptr);
}

// The first case writes no file and must log the failed font load. The second writes an empty
// fonts array and must not log it.
INSTANTIATE_TEST_SUITE_P(FontList, MainRender,
                         ::testing::Values(FontListCase{nullptr, true}, FontListCase{"{\"fonts\":[]}", false}));

TEST(MainRenderStart, NoInstallerWindowStopsTheStart)
{
    ASSERT_EQ(w::Install::PeekInstance(), nullptr);
    // No installer window is registered here, so the start fails and leaves no instance behind.
    EXPECT_FALSE(w::Init_Main_Render()) << "the project cannot make a window here";
    EXPECT_EQ(w::Install::PeekInstance(), nullptr);
}

}  // namespace
