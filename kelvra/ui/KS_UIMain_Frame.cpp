// The UI context's GL context and frames: start-up presents, resize, update, draw, swap, and the
// timer-driven and host-driven frames.
#include "ui/KS_UIMain.h"

#include <windows.h>

#include <GL/glew.h>

#include <new>

#include "base/FrameTimer.h"
#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "font/KS_FontManager.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KS_FileTextureManager.h"
#include "renderer/KS_RenderTextureManager.h"
#include "renderer/KS_WritableTexManager.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_Screen.h"
#include "renderer/KS_VertexMergerManager.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"
#include "ui/KS_UIModelDraw.h"

namespace ks::ui {

using ks::base::Logger;
using ks::renderer::GL;
using ks::renderer::KS_RenderView;
using ks::renderer::KS_WinGL;
using ks::renderer::KSystem;

namespace {

// The current render view from the render globals; every helper below does nothing when it is
// null.
KS_RenderView* View() { return ks::renderer::RenderGlobals().m_CurrentView; }

// Logs the Win32 last-error code under the WinGL SwapBuffers name; the caller goes on with the
// frame.
void LogSwapFailure()
{
    Logger::Report(nullptr, "ks::renderer::KS_WinGL::GL_SwapBuffers", "# Failed to SwapBuffers : %d",
                   static_cast<int>(GetLastError()));
}

// The root's update and render start from an identity modelview, not from whatever the camera or
// the view left. Without a KSystem instance nothing is loaded.
void LoadIdentityModelview()
{
    if (KSystem* system = KSystem::GetInstance()) {
        system->SetMatrixMode(KSystem::MODELVIEW);
        system->LoadIdentity();
    }
}

void ResetViewModelview()
{
    if (KS_RenderView* view = View())
        view->ResetModelview();
}

void FlushVertexMergers()
{
    if (ks::renderer::KS_VertexMergerManager* mergers = ks::renderer::KS_VertexMergerManager::GetInstance())
        mergers->Flush();
}

void ApplyRenderState(int32_t index)
{
    if (ks::renderer::KS_RenderState* states = ks::renderer::KS_RenderState::Get())
        states->ApplyRenderState(index);
}

// The view's orthoSize and the projection over (0, 0)-(w, h): the origin top left, y downwards.
void SetScreenOrtho(float w, float h)
{
    // With no view, neither the ortho size nor the projection changes. The depth range of -10000
    // to 10000 leaves room for the tree's z values on both sides of zero.
    KS_RenderView* view = View();
    if (!view)
        return;
    view->m_OrthoSize[0] = w;
    view->m_OrthoSize[1] = h;
    if (KSystem* system = KSystem::GetInstance())
        system->SetOrtho(0.0f, w, h, 0.0f, -10000.0f, 10000.0f);
}

// Marks a frame of one context as running; a second frame inside it (a hook calling Idle or
// Render) is refused.
class FrameGuard {
public:
    // m_Entered is read before the flag is set, so a nested guard sees true and records that it
    // did not enter. Only the outer guard clears the flag when it is destroyed, so a refused
    // nested Idle or Render never ends the outer frame early. Every return path of Idle and Render
    // clears the flag through the destructor.
    explicit FrameGuard(bool& inFrame) : m_InFrame(inFrame), m_Entered(!inFrame) { m_InFrame = true; }
    ~FrameGuard()
    {
        if (m_Entered)
            m_InFrame = false;
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    bool Entered() const { return m_Entered; }

private:
    bool& m_InFrame;
    bool m_Entered;
};

}  // namespace

// Release_GL runs first, so a second Init_GL replaces the old context and screen instead of
// leaking them.
bool KS_UIMain::Init_GL(void* window, int32_t width, int32_t height, bool clientDC)
{
    Release_GL();
    m_Context = KS_WinGL::Alloc();
    if (!m_Context)
        return false;
    // Whatever context was current is detached before Create; a failure here is only logged.
    if (!GL().wglMakeCurrent(nullptr, nullptr))
        Logger::Report(nullptr, "ks::renderer::KS_WinGL::GL_wglMakeCurrent", "# Failed to wglMakeCurrent : %d",
                       static_cast<int>(GetLastError()));
    // Shared before the context is first made current: Wine shares only with such a context.
    KS_RenderView* main = KS_RenderView::GetMainRenderView();
    // There is nothing to share when the main render view or its context is missing.
    const bool created =
        m_Context->Create(static_cast<HWND>(window), clientDC, main && main->m_Context ? main->m_Context : nullptr);
    // The screen and the start-up present go ahead even when Create failed; only the return value
    // reports the failure.
    Init_Screen(width, height);
    // Render presents through this device context only when it is set, and otherwise falls back to
    // KS_WinGL::GL_SwapBuffers.
    m_DeviceContext = m_Context->m_DeviceContext;
    Present();
    return created;
}

void KS_UIMain::Init_Screen(int32_t width, int32_t height)
{
    // The screen comes from K_MemoryManager with placement new, which is why Release_GL destroys
    // it explicitly and frees it to the same manager. When allocation fails, m_Screen stays null,
    // and Idle and Resize_Screen then return false.
    if (!m_Screen) {
        ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
        void* block = memory ? memory->Alloc(sizeof(ks::renderer::KS_Screen)) : nullptr;
        if (!block)
            return;
        m_Screen = new (block) ks::renderer::KS_Screen();
    }
    // Only the window size is set here; Resize_Screen sets the logical size and the scale.
    m_Screen->m_WindowSize = {static_cast<float>(width), static_cast<float>(height)};
}

// With nothing held, this only nulls the fields, which lets Init_GL call it on every use.
void KS_UIMain::Release_GL()
{
    if (m_Context)
        m_Context->Release();
    m_Context = nullptr;
    m_DeviceContext = nullptr;
    if (m_Screen) {
        m_Screen->~KS_Screen();
        if (ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance())
            memory->Free(m_Screen);
    }
    m_Screen = nullptr;
}

void KS_UIMain::Make_GL_Current()
{
    if (m_Context)
        m_Context->GL_wglMakeCurrent();
}

// Without its own device context, this presents on the main render view's context, or on a null DC
// when that is missing too (the failure is then logged).
void KS_UIMain::Present()
{
    HDC dc = static_cast<HDC>(m_DeviceContext);
    if (!dc) {
        KS_RenderView* main = KS_RenderView::GetMainRenderView();
        dc = main && main->m_Context ? main->m_Context->m_DeviceContext : nullptr;
    }
    if (!GL().SwapBuffers(dc))
        LogSwapFailure();
}

// After Resize_Screen, logical and window size are equal. For example, at 1280x720 the view's
// size, ortho size and pixel size all become 1280x720.
void KS_UIMain::Refresh_View_Size()
{
    KS_RenderView* view = View();
    if (!view || !m_Screen)
        return;
    const ks::math::KSS_Vector2& logical = m_Screen->m_LogicalSize;
    view->m_Size[0] = view->m_OrthoSize[0] = logical.x;
    view->m_Size[1] = view->m_OrthoSize[1] = logical.y;
    view->m_PixelSize[0] = m_Screen->m_WindowSize.x;
    view->m_PixelSize[1] = m_Screen->m_WindowSize.y;
    KS_WinGL::GL_SetLogicalSize(logical);
}

bool KS_UIMain::Resize_Screen(int32_t width, int32_t height)
{
    if (!m_Screen)
        return false;
    m_Screen->m_WindowSize = {static_cast<float>(width), static_cast<float>(height)};
    m_Screen->m_LogicalSize = m_Screen->m_WindowSize;
    m_Screen->m_Scale = {1.0f, 1.0f};
    Refresh_View_Size();
    // The root gets the screen's scale, which is always 1 by 1 after the lines above.
    if (m_Root)
        m_Root->Set_Viewport_Scale(m_Screen->m_Scale.x, m_Screen->m_Scale.y);
    return true;
}

// The modelview is reset before and after the pushed update, so the tree's matrix work does not
// leak into the frame's later steps. elapsed is split into its low and high 32 bits: for example,
// 0x100000010 gives 16 and 1. The render targets are updated even without a root.
void KS_UIMain::Update_Tree(uint64_t elapsed)
{
    if (m_Root) {
        ResetViewModelview();
        KS_WinGL::GL_PushMatrix();
        LoadIdentityModelview();
        m_Root->Update(static_cast<uint32_t>(elapsed), static_cast<uint32_t>(elapsed >> 32));
        KS_WinGL::GL_PopMatrix();
        ResetViewModelview();
    }
    KS_UIModelDraw::Render_RT_All(static_cast<uint32_t>(elapsed), static_cast<uint32_t>(elapsed >> 32));
}

// The view keeps the clear colour. GL_BeginFrame runs with or without a view, but the buffers are
// cleared only with one.
void KS_UIMain::Begin_Frame()
{
    KS_RenderView* view = View();
    if (view)
        for (int i = 0; i < 4; ++i)
            view->m_ClearColour[i] = m_ClearColour[i];
    KS_WinGL::GL_BeginFrame();
    if (!view)
        return;
    // All channels are unmasked first, because a colour mask left by earlier drawing would stop
    // Clear from reaching those channels.
    GL().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL().ClearColor(view->m_ClearColour[0], view->m_ClearColour[1], view->m_ClearColour[2], view->m_ClearColour[3]);
    GL().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The current-UI globals set here are cleared by Swap, or by Render's Clear_Current, so Update
// must be followed by one of them. It always returns true.
bool KS_UIMain::Update(uint64_t elapsed)
{
    Make_Current();
    Update_Tree(elapsed);
    Begin_Frame();
    return true;
}

void KS_UIMain::Draw_Tree(float width, float height)
{
    KS_WinGL::GL_PushMatrix();
    // The camera is centred on half the size: 800x600 gives (400, 300), with m_CameraPos and
    // m_CameraZoom applied.
    KS_WinGL::GL_SetCamera2D({m_CameraPos[0], m_CameraPos[1]}, {width / 2.0f, height / 2.0f}, m_CameraZoom);
    // In edit-camera mode, the modelview after the camera is captured. Its inverse is what ToUI
    // applies to client pixels, so the pointer hits what is drawn under the moved camera. When the
    // capture fails, the previous edit matrix stays.
    if (m_EditCamera) {
        KS_RenderView* view = View();
        KSystem* system = KSystem::GetInstance();
        ks::math::KSS_Matrix4 captured;
        if (system && system->GetModelviewMatrix(&captured)) {
            if (view)
                view->m_SavedMatrix = captured;
            m_EditMatrix = captured;
            m_EditMatrix.Invert();
        }
    }
    KS_WinGL::GL_SetShader("DefaultUI");
    if (m_Root) {
        KS_WinGL::GL_PushMatrix();
        LoadIdentityModelview();
        m_Root->Render();
        KS_WinGL::GL_PopMatrix();
    }
    KS_WinGL::GL_PopMatrix();
}

// The view's modelview is reset and loaded before the camera push, so Draw_Tree starts from the
// view's own transform.
void KS_UIMain::Draw(float width, float height)
{
    if (KS_RenderView* view = View()) {
        view->ResetModelview();
        view->LoadModelview();
    }
    Draw_Tree(width, height);
}

// Batches are flushed before the present so that they appear in this frame. The DC is this
// context's own, else the view's. Without a view there is no present, but Clear_Current still
// runs.
void KS_UIMain::Swap()
{
    FlushVertexMergers();
    if (KS_RenderView* view = View()) {
        HDC dc = m_Context ? m_Context->m_DeviceContext : nullptr;
        if (!dc && view->m_Context)
            dc = view->m_Context->m_DeviceContext;
        if (!GL().SwapBuffers(dc))
            LogSwapFailure();
        view->ResetModelview();
        view->LoadModelview();
    }
    Clear_Current();
}

void KS_UIMain::FrameStateHook(uint64_t) {}

// PeekInstance does not create a font manager, so glyph pages are freed only when one exists and
// this context has GL. While paused, Idle ticks the timer and returns true without drawing.
void KS_UIMain::Pause()
{
    m_Paused = true;
    if (m_Context)
        if (ks::font::KS_FontManager* fonts = ks::font::KS_FontManager::PeekInstance())
            fonts->ClearFontTexture();
}

// Each manager is restored only if it already exists; frames resume after the restores.
void KS_UIMain::Resume()
{
    if (ks::renderer::KS_RenderTextureManager* targets = ks::renderer::KS_RenderTextureManager::PeekInstance())
        targets->Restore();
    if (ks::renderer::KS_FileTextureManager* files = ks::renderer::KS_FileTextureManager::PeekInstance())
        files->Restore();
    if (ks::renderer::KS_WritableTexManager* writables = ks::renderer::KS_WritableTexManager::PeekInstance())
        writables->Restore();
    m_Paused = false;
}

void KS_UIMain::Begin_Draw_States()
{
    ApplyRenderState(2);
    if (View()) {
        FlushVertexMergers();
        if (KSystem* system = KSystem::GetInstance())
            system->EnableBlend(5, 6);
        GL().FrontFace(GL_CW);
        GL().CullFace(GL_BACK);
    }
}

void KS_UIMain::Begin_Screen_2D(float width, float height)
{
    ApplyRenderState(0);
    SetScreenOrtho(width, height);
    KS_WinGL::GL_Begin2D();
}

// Order matters: events are processed before the update so that queued triggers change this
// frame's tree. The timer ticks even while paused. The hook sits between the draw states and the
// 2D projection.
bool KS_UIMain::Idle()
{
    if (!m_Screen)
        return false;
    FrameGuard guard(m_InFrame);
    if (!guard.Entered())
        return false;
    Refresh_View_Size();
    ks::base::FrameTimer::Tick();
    if (m_Paused)
        return true;
    Make_GL_Current();
    // Elapsed is the delta times the time scale, truncated: a delta of 16 at scale 0.5 gives 8.
    const uint64_t elapsed = static_cast<uint64_t>(static_cast<float>(ks::base::FrameTimer::GetDelta()) *
                                                   ks::base::FrameTimer::GetTimeScale());
    Process_Event();
    Update(elapsed);
    Begin_Draw_States();
    FrameStateHook(elapsed);
    // The logical size drives both the projection and the camera centre.
    const float w = m_Screen->m_LogicalSize.x, h = m_Screen->m_LogicalSize.y;
    Begin_Screen_2D(w, h);
    Draw(w, h);
    Swap();
    return true;
}

// Unlike Idle, there is no event processing, no Begin_Draw_States and no hook, and the caller's
// width and height replace the screen's size.
bool KS_UIMain::Render(uint64_t elapsed, int32_t width, int32_t height)
{
    if (!m_Event || !m_Root)
        return false;
    FrameGuard guard(m_InFrame);
    if (!guard.Entered())
        return false;
    Make_Current();
    Update_Tree(elapsed);
    ApplyRenderState(0);
    Begin_Frame();
    KS_RenderView* view = View();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SetScreenOrtho(w, h);
    KS_WinGL::GL_Begin2D();
    Draw_Tree(w, h);
    // With its own DC but no view, nothing is presented this frame.
    if (m_DeviceContext && view) {
        // What the mergers collected is drawn before the present, not dropped by the next frame.
        FlushVertexMergers();
        Present();
    } else if (!m_DeviceContext) {
        KS_WinGL::GL_SwapBuffers();
    }
    Clear_Current();
    return true;
}

}  // namespace ks::ui
