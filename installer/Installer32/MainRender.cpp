// Render start-up on the installer window: packs, the main render view with its GL context, the
// shader programs, the font list and the colour table.
#include "Install.h"
#include "Program.h"

#include "base/FrameTimer.h"
#include "base/Logger.h"
#include "file/KS_Pack.h"
#include "font/KS_FontManager.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KSystem.h"
#include "ui/KS_UIColor.h"
#include "win32/Win32File.h"

namespace ks::win32 {

using ks::base::Logger;

bool Init_Main_Render()
{
    static const char kFunction[] = "Init_Main_Render";
    Install* window = Install::GetInstance();
    if (!window)
        return false;

    if (ks::file::KS_Pack* pack = ks::file::KS_Pack::GetInstance())
        pack->Init();
    ks::base::FrameTimer::SetTimeScale(1.0f);
    ks::base::FrameTimer::Tick();

    ks::renderer::KS_RenderView* view = ks::renderer::KS_RenderView::AllocMainRenderView();
    if (!view)
        return false;
    view->Reset();
    const RECT& client = window->Get_ClientRect();
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    // Without a GL context nothing is ever drawn, not even the close button.
    if (!view->CreateContext(width, height, width, height, window->GetHwnd(), true)) {
        Logger::Report(nullptr, kFunction, "### GL context not created : %d x %d", width, height);
        return false;
    }

    ks::renderer::KSystem* system = ks::renderer::KSystem::GetInstance();
    if (!system)
        return false;
    ks::renderer::RenderGlobals().m_RenderMode = ks::renderer::KSS_RenderGlobals::kRenderModeShader;
    system->CreateShaderList();
    if (!view->MakeCurrent())
        return false;
    view->m_ClearColour[0] = 0.0f;
    view->m_ClearColour[1] = 0.0f;
    view->m_ClearColour[2] = 0.0f;
    view->m_ClearColour[3] = 1.0f;

    if (Win32File* file = Get_WinUtil())
        file->Restore_Dir();

    ks::font::KS_FontManager* fonts = ks::font::KS_FontManager::GetInstance();
    if (!fonts || !fonts->LoadFontSettingJSON())
        Logger::Report(nullptr, kFunction, "#### ! KSD_FontManager Load false : font.json");
    if (ks::ui::KS_UIColor* colours = ks::ui::KS_UIColor::GetInstance())
        colours->Load(nullptr);
    // The texture-quality value and the render-target lists come with the image upload sizes and
    // the UI's render targets, which set and empty them here.
    return true;
}

}  // namespace ks::win32
