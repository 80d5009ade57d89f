// Viewport unit: the bracket of a viewport set for the node's children, and its block.
#include "ui/KS_UI_Unit_Viewport.h"

#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"
#include "ui/KSS_JsonBlock.h"

namespace ks::ui {

using ks::renderer::KS_RenderView;

void KS_UI_Unit_Viewport::Set(float x, float y, float w, float h, float cw, float ch)
{
    ks::renderer::KS_WinGL::GL_PushViewport();
    const int32_t left = static_cast<int32_t>(x), bottom = static_cast<int32_t>(y);
    const int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
    ks::renderer::GL().Viewport(left, bottom, width, height);
    KS_RenderView* view = ks::renderer::RenderGlobals().m_CurrentView;
    if (!view)
        return;
    // The view keeps viewports with y from the top: so the record a nested Set pushes comes
    // back where it was.
    const float pixelH = view->m_PixelSize[1];
    view->m_Viewport[0] = x;
    view->m_Viewport[1] = pixelH - y - h;
    view->m_Viewport[2] = x + w;
    view->m_Viewport[3] = pixelH - y;
    view->m_OrthoSize[0] = cw;
    view->m_OrthoSize[1] = ch;
    if (ks::renderer::KSystem* system = ks::renderer::KSystem::GetInstance())
        system->SetOrtho(0.0f, cw, ch, 0.0f, -10000.0f, 10000.0f);
}

void KS_UI_Unit_Viewport::Restore() { ks::renderer::KS_WinGL::GL_RestoreViewport(); }

void KS_UI_Unit_Viewport::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, kUnitBlockNames[kKind]);
    if (block.IsOpen())
        SaveHead(block);
}

void KS_UI_Unit_Viewport::Load(ks::file::KS_Json* json)
{
    if (json)
        LoadHead(json);
}

void KS_UI_Unit_Viewport::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Viewport* d = dynamic_cast<KS_UI_Unit_Viewport*>(destination);
    if (d && d != this)
        d->m_Count = m_Count;
}

}  // namespace ks::ui
