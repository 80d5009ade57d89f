// The render view's defaults, its context and the current-view switch.
#include "renderer/KS_RenderView.h"

#include "base/K_MemoryManager.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"

#include <cstring>
#include <new>

namespace ks::renderer {

using ks::base::K_MemoryManager;

namespace {

void Pair(float* out, float a, float b)
{
    out[0] = a;
    out[1] = b;
}

}  // namespace

// Everything is zero except the 2D rotation, which starts as (0,0,0,1); Reset fills in the working
// defaults.
KS_RenderView::KS_RenderView()
    : m_Context(nullptr), m_Size{}, m_PixelSize{}, m_CreateSize{}, m_CreatePixelSize{},
      m_ScreenSize{}, m_OrthoSize{}, m_Scale(0), m_LogicalSize{}, m_Corners{}, m_ClearColour{},
      m_Grey(false), m_DrawCalls(0), m_Fov(0), m_Aspect(0), m_Near(0), m_Far(0),
      m_CameraPosition{}, m_CameraUp{}, m_CameraRight{}, m_CameraForward{}, m_BaseMatrix{},
      m_SavedMatrix{}, m_Viewport{}, m_ShaderParams(nullptr), m_Rotation2D{0, 0, 0, 1}, m_RotationDepth(0)
{
}

KS_RenderView::~KS_RenderView()
{
    KSS_RenderGlobals& globals = RenderGlobals();
    // Cleared so that GetCurrent and GetMainRenderView do not return a destroyed view.
    if (globals.m_CurrentView == this)
        globals.m_CurrentView = nullptr;
    if (globals.m_MainView == this)
        globals.m_MainView = nullptr;
    if (m_Context)
        m_Context->Release();
}

KS_RenderView* KS_RenderView::AllocMainRenderView()
{
    // Engine memory, zeroed and then constructed in place; the constructor is private, and this is
    // where it is used.
    void* block = K_MemoryManager::GetInstance()->Alloc(sizeof(KS_RenderView));
    if (!block)
        return nullptr;
    std::memset(block, 0, sizeof(KS_RenderView));
    KS_RenderView* view = new (block) KS_RenderView();
    // Each call replaces the main-view pointer and leaves any earlier view as it is.
    RenderGlobals().m_MainView = view;
    return view;
}

KS_RenderView* KS_RenderView::GetMainRenderView() { return RenderGlobals().m_MainView; }

KS_RenderView* KS_RenderView::GetCurrent() { return RenderGlobals().m_CurrentView; }

void KS_RenderView::Reset()
{
    // Every size pair starts at 800 x 480, and the corners below are those of an 800 x 480 logical
    // size: (0,0), (800,0), (0,480), (800,480).
    Pair(m_Size, 800, 480);
    Pair(m_PixelSize, 800, 480);
    Pair(m_CreateSize, 800, 480);
    Pair(m_CreatePixelSize, 800, 480);
    Pair(m_ScreenSize, 800, 480);
    Pair(m_OrthoSize, 800, 480);
    m_Scale = 1.0f;
    Pair(m_LogicalSize, 800, 480);
    Pair(m_Corners[0], 0, 0);
    Pair(m_Corners[1], 800, 0);
    Pair(m_Corners[2], 0, 480);
    Pair(m_Corners[3], 800, 480);
    std::memset(m_ClearColour, 0, sizeof(m_ClearColour));
    m_Grey = false;
    m_DrawCalls = 0;
    m_Fov = 45.0f;
    m_Aspect = 1.3f;
    m_Near = 1.0f;
    m_Far = 10000.0f;
    m_CameraPosition = {0, 0, 0};
    m_CameraUp = {0, 1, 0};
    m_CameraRight = {1, 0, 0};
    m_CameraForward = {0, 0, -1};
    m_BaseMatrix.Identity();
    m_SavedMatrix.Identity();
    // Viewport left and top are 0, right and bottom are 1.
    m_Viewport[0] = m_Viewport[1] = 0.0f;
    m_Viewport[2] = m_Viewport[3] = 1.0f;
    m_ForcedShader.clear();
    m_ShaderParams = nullptr;
    m_Rotation2D = {0, 0, 0, 1};
    // Released before nulling; a later CreateContext allocates a new record.
    if (m_Context) {
        m_Context->Release();
        m_Context = nullptr;
    }
    m_RotationStack.clear();
    m_RotationDepth = 0;
    // Resets the process-wide texture-environment type, not only this view's state.
    RenderGlobals().m_TexEnvType = 0;
}

bool KS_RenderView::CreateContext(int32_t width, int32_t height, int32_t pixelWidth,
                                  int32_t pixelHeight, HWND window, bool useClientDC)
{
    Pair(m_CreateSize, static_cast<float>(width), static_cast<float>(height));
    Pair(m_CreatePixelSize, static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    // The working sizes start equal to the creation sizes; e.g. a 1280 x 720 request gives m_Size
    // 1280 x 720.
    Pair(m_Size, m_CreateSize[0], m_CreateSize[1]);
    Pair(m_PixelSize, m_CreatePixelSize[0], m_CreatePixelSize[1]);
    if (!m_Context)
        m_Context = KS_WinGL::Alloc();
    // False both when no context record could be allocated and when Create on the window fails.
    return m_Context && m_Context->Create(window, useClientDC);
}

bool KS_RenderView::MakeCurrent()
{
    KSS_RenderGlobals& globals = RenderGlobals();
    globals.m_CurrentView = this;
    // Any viewport stack belongs to the previously current view, so it starts empty for this one.
    globals.m_ViewportStack.clear();
    globals.m_ViewportCount = 0;
    globals.m_ViewportOverflow = 0;
    // Build does nothing when the table already exists, so only the first MakeCurrent in the
    // process makes it.
    KS_RenderState::Build();
    return true;
}

void KS_RenderView::ResetModelview()
{
    m_BaseMatrix.Identity();
    // Back to (0,0,0,1), the same value the constructor uses.
    m_Rotation2D = {0, 0, 0, 1};
    LoadModelview();
}

void KS_RenderView::LoadModelview()
{
    KSystem* system = KSystem::GetInstance();
    // Without a KSystem instance nothing is loaded, and GL's modelview stays as it was.
    if (!system)
        return;
    system->SetMatrixMode(KSystem::MODELVIEW);
    system->LoadMatrix(m_BaseMatrix);
}

}  // namespace ks::renderer
