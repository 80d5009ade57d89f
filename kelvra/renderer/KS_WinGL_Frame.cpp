// The frame and 2D-state operations on the current render view, and the render-state changes
// through the scratch record.
#include "renderer/KS_WinGL.h"

#include "base/Logger.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_VertexMergerManager.h"
#include "renderer/KShaderList.h"
#include "renderer/KShader_GL.h"
#include "renderer/KSystem.h"

#include <cmath>

namespace ks::renderer {

using ks::base::Logger;
using ks::math::KSS_Matrix4;
using ks::math::KSS_Vector2;
using ks::math::KSS_Vector3;

namespace {

const float kEpsilon = 1.1920929e-7f;

KS_RenderView* View() { return RenderGlobals().m_CurrentView; }

}  // namespace

// MoveToScratch must succeed before the scratch record is edited. When blending is already on with
// the same source and destination pair, the method returns before any call, so repeated calls do
// no GL work. Otherwise the record is updated first and then KSystem enables blending with the
// pair.
void KS_WinGL::GL_SetBlend(int32_t src, int32_t dst)
{
    KS_RenderState* states = KS_RenderState::Get();
    if (!states || !states->MoveToScratch())
        return;
    KSS_RenderStateRecord& scratch = states->Scratch();
    if (scratch.m_Blend && scratch.m_BlendSrc == src && scratch.m_BlendDst == dst)
        return;
    scratch.m_Blend = true;
    scratch.m_BlendSrc = src;
    scratch.m_BlendDst = dst;
    if (KSystem* system = KSystem::GetInstance())
        system->EnableBlend(src, dst);
}

// This returns at once when the record already says blending is off. Otherwise it puts the pair
// back to source alpha / one minus source alpha, the pair GL_Begin2D uses, and disables GL_BLEND
// through the GL table rather than through KSystem. Because m_Blend is then false, a later
// GL_SetBlend with that same pair still reaches EnableBlend.
void KS_WinGL::GL_BlendOff()
{
    KS_RenderState* states = KS_RenderState::Get();
    if (!states || !states->MoveToScratch())
        return;
    KSS_RenderStateRecord& scratch = states->Scratch();
    if (!scratch.m_Blend)
        return;
    scratch.m_Blend = false;
    scratch.m_BlendSrc = BLEND_SRC_ALPHA;
    scratch.m_BlendDst = BLEND_ONE_MINUS_SRC_ALPHA;
    GL().Disable(GL_BLEND);
}

// Both the type and the value must match to skip the call; the value only has to fall within
// kEpsilon. For example, a stored 0.5 and a new value between 0.5 and 0.5 + kEpsilon count as
// unchanged. The type is also mirrored into the render globals before KSystem applies the value.
void KS_WinGL::GL_SetTexEnv(int32_t type, float value)
{
    KS_RenderState* states = KS_RenderState::Get();
    if (!states || !states->MoveToScratch())
        return;
    KSS_RenderStateRecord& scratch = states->Scratch();
    if (scratch.m_TexEnvType == type && std::fabs(scratch.m_TexEnvValue - value) <= kEpsilon)
        return;
    scratch.m_TexEnvType = type;
    scratch.m_TexEnvValue = value;
    // The render globals keep their own copy of the type, apart from the scratch record.
    RenderGlobals().m_TexEnvType = type;
    if (KSystem* system = KSystem::GetInstance())
        system->ApplyTexEnv(value, type);
}

// This needs both a current view and KSystem; without either, nothing at all is reset for the
// frame.
void KS_WinGL::GL_BeginFrame()
{
    KS_RenderView* view = View();
    KSystem* system = KSystem::GetInstance();
    if (!view || !system)
        return;
    if (system->m_ShaderList)
        system->m_ShaderList->ForgetCurrent();
    KSS_GLTable& gl = GL();
    // The pixel size is truncated for GL, but m_Viewport keeps the float. A 1280.7 pixel width
    // gives a GL viewport 1280 wide and a stored right edge of 1280.7.
    const float width = view->m_PixelSize[0], height = view->m_PixelSize[1];
    gl.Viewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // m_Viewport holds left, top, right and bottom edges, the same form GL_SetViewport and the
    // viewport stack use.
    view->m_Viewport[0] = view->m_Viewport[1] = 0.0f;
    view->m_Viewport[2] = width;
    view->m_Viewport[3] = height;
    // glClear writes colour only through channels the colour mask allows, so the mask is opened
    // before the clear.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const float* clear = view->m_ClearColour;
    gl.ClearColor(clear[0], clear[1], clear[2], clear[3]);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Disable(GL_STENCIL_TEST);
    // "points" sizes its points in the vertex stage, which desktop GL honours only with this
    // switch; it is state of each context, and every context's frame passes here.
    gl.Enable(GL_VERTEX_PROGRAM_POINT_SIZE);
    // Counter-clockwise faces are front faces and back faces are culled. GL_Begin2D turns culling
    // off again for 2D drawing.
    gl.Enable(GL_CULL_FACE);
    gl.FrontFace(GL_CCW);
    gl.CullFace(GL_BACK);
    view->ResetModelview();
    // Clearing the bound-texture memory makes the first bind of the frame reach GL instead of
    // being skipped as already bound.
    ForgetLastBoundTextures();
    if (KS_VertexMergerManager* mergers = KS_VertexMergerManager::GetInstance())
        mergers->ReleaseAll();
}

// This sets up flat drawing: an identity modelview, no culling, no depth test or depth writes, and
// alpha blending.
void KS_WinGL::GL_Begin2D()
{
    KS_RenderView* view = View();
    KSystem* system = KSystem::GetInstance();
    if (!view || !system)
        return;
    view->ResetModelview();
    system->SetMatrixMode(KSystem::MODELVIEW);
    system->LoadIdentity();
    KSS_GLTable& gl = GL();
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    view->LoadModelview();
    // This calls KSystem directly, so the scratch record kept by GL_SetBlend is not updated here.
    system->EnableBlend(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
}

void KS_WinGL::GL_SwapBuffers()
{
    KS_RenderView* view = View();
    if (!view)
        return;
    // Merged vertices are flushed before the swap, so geometry still waiting in the mergers is
    // drawn into the frame being shown.
    if (KS_VertexMergerManager* mergers = KS_VertexMergerManager::GetInstance())
        mergers->Flush();
    // A view without a context passes a null device context. A failed swap is only logged, with
    // the Windows error code, and the modelview is reset either way.
    const HDC dc = view->m_Context ? view->m_Context->m_DeviceContext : nullptr;
    if (!GL().SwapBuffers(dc))
        Logger::Report(nullptr, "ks::renderer::KS_WinGL::GL_SwapBuffers", "# Failed to SwapBuffers : %d",
                       static_cast<int>(GetLastError()));
    view->ResetModelview();
    view->LoadModelview();
}

void KS_WinGL::GL_SetLogicalSize(const KSS_Vector2& size)
{
    KS_RenderView* view = View();
    if (!view)
        return;
    view->m_LogicalSize[0] = size.x;
    view->m_LogicalSize[1] = size.y;
    // The corners go top-left, top-right, bottom-left, bottom-right. For example, 800 x 600 gives
    // (0,0), (800,0), (0,600), (800,600).
    const float corners[4][2] = {{0, 0}, {size.x, 0}, {0, size.y}, {size.x, size.y}};
    for (int i = 0; i < 4; ++i) {
        view->m_Corners[i][0] = corners[i][0];
        view->m_Corners[i][1] = corners[i][1];
    }
}

void KS_WinGL::GL_SetViewport(float left, float top, float right, float bottom)
{
    KS_RenderView* view = View();
    if (!view)
        return;
    // The width and height are truncated. With left 10.5 and right 100.9 the width is 90, so the
    // stored right edge becomes 100.5.
    const int32_t width = static_cast<int32_t>(right - left);
    const int32_t height = static_cast<int32_t>(bottom - top);
    // The arguments are top-down edges, but GL counts y from the bottom. When top is above 1, y is
    // the pixel height minus bottom: a height of 720 with top 100 and bottom 400 gives y 320 and
    // height 300. A top of 1 or less is passed through as y unchanged.
    const int32_t y = top > 1.0f ? static_cast<int32_t>(view->m_PixelSize[1]) - static_cast<int32_t>(bottom)
                                 : static_cast<int32_t>(top);
    GL().Viewport(static_cast<GLint>(left), y, width, height);
    view->m_Viewport[0] = left;
    view->m_Viewport[1] = top;
    view->m_Viewport[2] = left + static_cast<float>(width);
    view->m_Viewport[3] = top + static_cast<float>(height);
}

// Each record holds the current viewport edges and the ortho size.
void KS_WinGL::GL_PushViewport()
{
    KS_RenderView* view = View();
    if (!view)
        return;
    KSS_RenderGlobals& globals = RenderGlobals();
    // The stack holds at most kViewportRecords entries. A push beyond that stores nothing and only
    // counts itself in m_ViewportOverflow, so that its matching restore can be skipped.
    if (static_cast<int32_t>(globals.m_ViewportStack.size()) >= KSS_RenderGlobals::kViewportRecords) {
        ++globals.m_ViewportOverflow;
        return;
    }
    const float* v = view->m_Viewport;
    globals.m_ViewportStack.push_back({v[0], v[1], v[2], v[3], view->m_OrthoSize[0], view->m_OrthoSize[1]});
    ++globals.m_ViewportCount;
}

void KS_WinGL::GL_RestoreViewport()
{
    KS_RenderView* view = View();
    KSS_RenderGlobals& globals = RenderGlobals();
    if (!view)
        return;
    // A push that found the stack full saved nothing: its restore leaves the others' records.
    if (globals.m_ViewportOverflow > 0) {
        --globals.m_ViewportOverflow;
        return;
    }
    if (globals.m_ViewportStack.empty())
        return;
    const KSS_ViewportRecord record = globals.m_ViewportStack.back();
    // GL_SetViewport applies the record to GL but stores truncated edges. The exact saved edges
    // are therefore written back afterwards, so a saved right edge of 100.9 does not come back as
    // 100.5.
    GL_SetViewport(record.m_Left, record.m_Top, record.m_Right, record.m_Bottom);
    view->m_Viewport[0] = record.m_Left;
    view->m_Viewport[1] = record.m_Top;
    view->m_Viewport[2] = record.m_Right;
    view->m_Viewport[3] = record.m_Bottom;
    view->m_OrthoSize[0] = record.m_OrthoWidth;
    view->m_OrthoSize[1] = record.m_OrthoHeight;
    if (KSystem* system = KSystem::GetInstance())
        system->SetOrtho(0, record.m_OrthoWidth, record.m_OrthoHeight, 0, -10000, 10000);
    // The record is popped only after it has been applied, so a stack that was empty leaves the
    // view untouched.
    globals.m_ViewportStack.pop_back();
    --globals.m_ViewportCount;
}

// The view's 2D rotation and a depth count are saved next to the modelview push, so GL_PopMatrix
// can restore both together. Without a view, only the matrix is pushed.
void KS_WinGL::GL_PushMatrix()
{
    KSystem* system = KSystem::GetInstance();
    if (!system)
        return;
    system->SetMatrixMode(KSystem::MODELVIEW);
    if (KS_RenderView* view = View()) {
        view->m_RotationStack.push_back(view->m_Rotation2D);
        ++view->m_RotationDepth;
    }
    system->PushMatrix();
}

void KS_WinGL::GL_PopMatrix()
{
    KSystem* system = KSystem::GetInstance();
    if (!system)
        return;
    system->SetMatrixMode(KSystem::MODELVIEW);
    KS_RenderView* view = View();
    // The rotation is restored only when a saved one exists. The KSystem pop still runs even when
    // none does.
    if (view && view->m_RotationDepth > 0 && !view->m_RotationStack.empty()) {
        view->m_Rotation2D = view->m_RotationStack.back();
        view->m_RotationStack.pop_back();
        --view->m_RotationDepth;
    }
    system->PopMatrix();
}

void KS_WinGL::GL_Translate(const KSS_Vector3& offset)
{
    KSystem* system = KSystem::GetInstance();
    if (!system)
        return;
    system->SetMatrixMode(KSystem::MODELVIEW);
    // The offset goes into elements 12 to 14, the translation column of a column-major 4x4 matrix.
    KSS_Matrix4 translation;
    translation.Identity();
    translation.m[12] = offset.x;
    translation.m[13] = offset.y;
    translation.m[14] = offset.z;
    system->MultMatrix(translation);
    // After every multiply the view's base matrix is refreshed from the modelview.
    if (KS_RenderView* view = View())
        system->GetModelviewMatrix(&view->m_BaseMatrix);
}

// The steps are: reset, translate to the pivot, scale, translate back, then translate by minus the
// position. A point p therefore lands at pivot + scale x (p − pivot − position).
void KS_WinGL::GL_SetCamera2D(const KSS_Vector2& position, const KSS_Vector2& pivot, float scale)
{
    KSystem* system = KSystem::GetInstance();
    if (!system)
        return;
    KS_RenderView* view = View();
    if (view)
        view->ResetModelview();
    GL_Translate({pivot.x, pivot.y, 0});
    system->SetMatrixMode(KSystem::MODELVIEW);
    KSS_Matrix4 zoom;
    zoom.Identity();
    zoom.m[0] = zoom.m[5] = zoom.m[10] = scale;
    system->MultMatrix(zoom);
    if (view)
        system->GetModelviewMatrix(&view->m_BaseMatrix);
    GL_Translate({-pivot.x, -pivot.y, 0});
    GL_Translate({-position.x, -position.y, 0});

    KSS_RenderGlobals& globals = RenderGlobals();
    globals.m_Camera2D = {pivot.x, pivot.y, position.x, position.y, scale};
    if (!view)
        return;
    const float width = view->m_OrthoSize[0], height = view->m_OrthoSize[1];
    // The visible rectangle is that mapping inverted at the ortho edges. With an 800 x 600 ortho,
    // pivot (400,300), position (0,0) and scale 2, it is (200,150) to (600,450).
    globals.m_VisibleRect[0] = (0.0f - pivot.x) / scale + pivot.x + position.x;
    globals.m_VisibleRect[1] = (0.0f - pivot.y) / scale + pivot.y + position.y;
    globals.m_VisibleRect[2] = (width - pivot.x) / scale + pivot.x + position.x;
    globals.m_VisibleRect[3] = (height - pivot.y) / scale + pivot.y + position.y;
}

// A view's forced shader overrides the requested name and receives the view's stored parameters.
// Otherwise the parameters are dropped first, so ApplyShaderParams leaves later programs alone.
void KS_WinGL::GL_SetShader(const char* name)
{
    KSystem* system = KSystem::GetInstance();
    KShaderList* list = system ? system->m_ShaderList : nullptr;
    if (!list)
        return;
    KS_RenderView* view = View();
    if (view && !view->m_ForcedShader.empty()) {
        list->UseShader(view->m_ForcedShader.c_str());
        ApplyShaderParams();
        return;
    }
    if (view)
        view->m_ShaderParams = nullptr;
    list->UseShader(name);
}

// Each parameter is written into the current program's uniform slot, using the type the slot
// declares. Slot 0 and indices from kUniformSlots upward are skipped. Slots of any other type are
// left unchanged.
void KS_WinGL::ApplyShaderParams()
{
    KS_RenderView* view = View();
    KSystem* system = KSystem::GetInstance();
    KShader_GL* program = system ? system->CurrentProgram() : nullptr;
    if (!view || !view->m_ShaderParams || !program)
        return;
    for (auto& entry : *view->m_ShaderParams) {
        if (entry.first < 1 || entry.first >= kUniformSlots)
            continue;
        KSS_Uniform& slot = program->Uniform(entry.first);
        switch (slot.m_Type) {
        case UNIFORM_VEC4:
            slot.m_Value.m_Pointer = entry.second.m_Vector;
            break;
        case UNIFORM_INT:
            slot.m_Value.m_Int = entry.second.m_Int;
            break;
        case UNIFORM_FLOAT:
            slot.m_Value.m_Float = entry.second.m_Float;
            break;
        default:
            break;
        }
    }
}

// The field of view is a full vertical angle in degrees. Multiplying by π/360 gives half the angle
// in radians, and e is its tangent.
void KS_WinGL::SetFrustum(float fov, float aspect, float nearZ, float farZ)
{
    KSystem* system = KSystem::GetInstance();
    if (!system)
        return;
    if (KS_RenderView* view = View()) {
        view->m_Fov = fov;
        view->m_Aspect = aspect;
        view->m_Near = nearZ;
        view->m_Far = farZ;
    }
    system->SetMatrixMode(KSystem::PROJECTION);
    system->LoadIdentity();
    const float e = std::tan(fov * 3.14159265358979f / 360.0f);
    // For example, fov 90 gives e = 1, so m[5] = 1 and, with aspect 16/9, m[0] = 0.5625. Near 1
    // and far 100 give m[10] = −101/99 ≈ −1.02 and m[14] = −200/99 ≈ −2.02.
    KSS_Matrix4 frustum = {};
    frustum.m[0] = 1.0f / (e * aspect);
    frustum.m[5] = 1.0f / e;
    frustum.m[10] = -(farZ + nearZ) / (farZ - nearZ);
    frustum.m[11] = -1.0f;
    frustum.m[14] = -2.0f * farZ * nearZ / (farZ - nearZ);
    system->LoadMatrix(frustum);
}

}  // namespace ks::renderer
