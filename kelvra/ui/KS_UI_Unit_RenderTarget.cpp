// Render-target unit: its texture, the interval test, the target bracket and the block.
#include "ui/KS_UI_Unit_RenderTarget.h"

#include "base/Logger.h"
#include "file/KS_Json.h"
#include "font/KS_FontManager.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderTexture.h"
#include "renderer/KS_RenderTextureManager.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_VertexMergerManager.h"
#include "renderer/KS_WinGL.h"
#include "renderer/TextureAccess.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/SceneBudget.h"

namespace ks::ui {

using ks::base::Logger;
using ks::renderer::KS_RenderView;

namespace {

KS_RenderView* View() { return ks::renderer::RenderGlobals().m_CurrentView; }

}  // namespace

KS_UI_Unit_RenderTarget::~KS_UI_Unit_RenderTarget() { Del_Texture(); }

bool KS_UI_Unit_RenderTarget::Init(int32_t w, int32_t h)
{
    if (m_Target && w == static_cast<int32_t>(m_SizeW) && h == static_cast<int32_t>(m_SizeH))
        return true;
    Del_Texture();
    m_SizeW = static_cast<float>(w);
    m_SizeH = static_cast<float>(h);
    if (ks::renderer::KS_RenderTextureManager* pool = ks::renderer::KS_RenderTextureManager::GetInstance())
        m_Target = pool->New(w, h);
    return m_Target != nullptr;
}

void KS_UI_Unit_RenderTarget::Del_Texture()
{
    if (!m_Target)
        return;
    // Once shutdown has destroyed the pool, the texture went with it.
    if (ks::renderer::KS_RenderTextureManager::PeekInstance()) {
        // Unbound first: GL must not keep drawing from a texture that goes back to its pool.
        m_Target->Unbind();
        ks::renderer::KS_Texture* texture = m_Target;
        ks::renderer::ReleaseTexture(texture);
    }
    m_Target = nullptr;
}

bool KS_UI_Unit_RenderTarget::IsUpdate()
{
    if (!m_Target) {
        Logger::Report(nullptr, "ks::ui::KS_UI_Unit_RenderTarget::IsUpdate",
                       "### KS_UI_Unit_RenderTarget.IsUpdate() : m_Target NULL");
        return false;
    }
    if (m_Interval == 0)
        return true;
    if (m_IntervalCount < m_Interval) {
        ++m_IntervalCount;
        return false;
    }
    m_IntervalCount = 0;
    return true;
}

bool KS_UI_Unit_RenderTarget::BeginTarget()
{
    if (!IsUpdate() || !m_Target->BindTarget())
        return false;
    KS_RenderView* view = View();
    if (view) {
        ks::renderer::KSS_GLTable& gl = ks::renderer::GL();
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(view->m_ClearColour[0], view->m_ClearColour[1], view->m_ClearColour[2],
                      view->m_ClearColour[3]);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ks::renderer::KS_WinGL::GL_SetViewport(0.0f, 0.0f, m_SizeW, m_SizeH);
    if (view) {
        view->LoadModelview();
        view->ResetModelview();
    }
    return true;
}

void KS_UI_Unit_RenderTarget::EndTarget()
{
    if (!m_Target)
        return;
    // Batches collected while the target was bound belong in it, not on the screen.
    KS_UIMesh_MergerManager* meshes = KS_UIMesh_MergerManager::PeekInstance();
    if (meshes && meshes->GetUsedCount() > 0)
        meshes->Flush();
    // Fonts draw their batches only with batching off; an outer subtree's batching goes on after.
    ks::font::KS_FontManager* fonts = ks::font::KS_FontManager::PeekInstance();
    if (fonts && fonts->IsBatchDraw()) {
        fonts->SetBatchDraw(false);
        fonts->DrawBatches();
        fonts->SetBatchDraw(true);
    }
    if (ks::renderer::KS_VertexMergerManager* mergers = ks::renderer::KS_VertexMergerManager::PeekInstance())
        mergers->Flush();
    ks::renderer::KS_RenderTexture::UnbindTarget();
}

void KS_UI_Unit_RenderTarget::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, kUnitBlockNames[kKind]);
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Float("Size W", m_SizeW);
    block.Float("Size H", m_SizeH);
    block.Int("Interval", m_Interval);
}

void KS_UI_Unit_RenderTarget::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    const float w = json->Get_float("Size W");
    const float h = json->Get_float("Size H");
    m_Interval = static_cast<uint16_t>(json->Get_int("Interval"));
    // The target is weighed with the tree being built (with a unit of its own when none is):
    // with no room for it, or a side below 1, the unit keeps the sizes and no target. Sizes
    // that weigh within the budget are whole numbers of pixels well inside an int32_t.
    const SceneBudget budget;
    const int64_t pixels = SceneBudget::Pixels(w, h);
    if (pixels > 0 && SceneBudget::Take(pixels, "ks::ui::KS_UI_Unit_RenderTarget::Load")) {
        Init(static_cast<int32_t>(w), static_cast<int32_t>(h));
    } else {
        Del_Texture();
        m_SizeW = w;
        m_SizeH = h;
    }
    m_IntervalCount = 0;
}

void KS_UI_Unit_RenderTarget::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_RenderTarget* d = dynamic_cast<KS_UI_Unit_RenderTarget*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    if (m_Target) {
        // Cleared sizes make Init replace whatever the destination held: it gets a target of its
        // own.
        d->m_SizeW = 0.0f;
        d->m_SizeH = 0.0f;
        d->Init(static_cast<int32_t>(m_SizeW), static_cast<int32_t>(m_SizeH));
    } else {
        // A target this unit was refused is not made by its copy either.
        d->Del_Texture();
        d->m_SizeW = m_SizeW;
        d->m_SizeH = m_SizeH;
    }
    d->m_Interval = m_Interval;
    d->m_IntervalCount = m_IntervalCount;
}

}  // namespace ks::ui
