// Scene nodes that do not draw their subtree straight onto the screen: render targets (drawn
// into their texture before the tree), viewports (children through the node's screen box) and
// WT nodes (subtree composited in software into a writable texture's pixels).
#include "ui/KS_UIModelDraw.h"

#include <algorithm>
#include <string>

#include "base/Logger.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_FileTexture.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_RenderTexture.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KS_WritableTexture.h"
#include "renderer/KSystem.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"

namespace ks::ui {

using ks::base::Logger;
using ks::math::KSS_Matrix4;
using ks::renderer::KS_RenderView;
using ks::renderer::KS_Texture;
using ks::renderer::KS_WinGL;
using ks::renderer::KSystem;

namespace {

KSS_Matrix4 Translation(float x, float y)
{
    KSS_Matrix4 matrix;
    matrix.Identity();
    matrix.m[12] = x;
    matrix.m[13] = y;
    return matrix;
}

// Sets a width x height projection with depth range -10000 to 10000.
void Ortho(float width, float height)
{
    if (KSystem* system = KSystem::GetInstance())
        system->SetOrtho(0.0f, width, height, 0.0f, -10000.0f, 10000.0f);
}

// What a render-target pass changes on the view, put back after it.
struct SavedView {
    // Built before a render-target pass changes the view. Restore writes the values back, the
    // logical size and viewport through KS_WinGL calls, and then rebuilds the projection from the
    // saved ortho size. With a null view, both do nothing.
    explicit SavedView(KS_RenderView* view) : m_View(view)
    {
        if (!view)
            return;
        std::copy(view->m_LogicalSize, view->m_LogicalSize + 2, m_Logical);
        std::copy(view->m_Size, view->m_Size + 2, m_Size);
        std::copy(view->m_OrthoSize, view->m_OrthoSize + 2, m_Ortho);
        std::copy(view->m_Viewport, view->m_Viewport + 4, m_Viewport);
        std::copy(view->m_ClearColour, view->m_ClearColour + 4, m_Clear);
    }
    void Restore() const
    {
        if (!m_View)
            return;
        KS_WinGL::GL_SetLogicalSize({m_Logical[0], m_Logical[1]});
        std::copy(m_Size, m_Size + 2, m_View->m_Size);
        std::copy(m_Ortho, m_Ortho + 2, m_View->m_OrthoSize);
        std::copy(m_Clear, m_Clear + 4, m_View->m_ClearColour);
        KS_WinGL::GL_SetViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        Ortho(m_Ortho[0], m_Ortho[1]);
    }

    KS_RenderView* m_View;
    float m_Logical[2] = {}, m_Size[2] = {}, m_Ortho[2] = {}, m_Viewport[4] = {}, m_Clear[4] = {};
};

// A coordinate as a whole number, kept where the conversion is defined (NaN counts as low).
int32_t Whole(float value)
{
    // Truncates toward zero and caps at ±1e7. Examples: 3.7 gives 3, -2.5 gives -2, 1e9 gives
    // 10000000, and NaN gives -10000000 because the comparison fails.
    const float limit = 1.0e7f;
    return value > -limit ? static_cast<int32_t>(std::min(value, limit)) : static_cast<int32_t>(-limit);
}

// Pixels a node composites from: RGBA rows of m_Stride pixels with the picture (m_Width x
// m_Height) in their top-left corner; texture coordinate 1 lies m_UScale, m_VScale pixels in.
struct SourcePixels {
    const uint8_t* m_Pixels = nullptr;
    int32_t m_Stride = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    float m_UScale = 0.0f;
    float m_VScale = 0.0f;

    const uint8_t* At(float u, float v) const
    {
        // Coordinates on or past the picture's edge take its last pixel.
        const int32_t x = std::clamp(Whole(u * m_UScale), 0, m_Width - 1);
        // Example: v = 0.5 with m_VScale 256 picks row 128, provided the picture has more than 128
        // rows.
        const int32_t y = std::clamp(Whole(v * m_VScale), 0, m_Height - 1);
        return m_Pixels + (static_cast<size_t>(y) * static_cast<size_t>(m_Stride) + static_cast<size_t>(x)) * 4u;
    }
};

// The node's own WT pixels, else the file pixels of the Tex frame whose texture it shows.
SourcePixels Source_Of(KS_UIModel* model, KS_Texture* shown)
{
    SourcePixels source;
    if (const KS_UI_Unit_WT* wt = model->Get<KS_UI_Unit_WT>()) {
        if (const uint8_t* pixels = wt->Get_Pixels()) {
            const ks::renderer::KS_WritableTexture* texture = wt->m_Texture;
            // A writable texture's rows are exactly its width long, so stride, width and both
            // scales come straight from its size.
            source = {pixels, texture->m_Width, texture->m_Width, texture->m_Height,
                      static_cast<float>(texture->m_Width), static_cast<float>(texture->m_Height)};
        }
        return source;
    }
    KS_UI_Unit_Tex* tex = model->Get<KS_UI_Unit_Tex>();
    // The kind check comes before the cast below, and the selected frame must be in range and
    // non-null. Otherwise an empty source is returned, which makes Composite fill with the flat
    // tint.
    if (!tex || !shown || shown->m_Kind != KS_Texture::KIND_FILE || tex->m_Select < 0 ||
        tex->m_Select >= tex->FrameCount() || !tex->m_Frames[static_cast<size_t>(tex->m_Select)])
        return source;
    // The texture's own pixels, decoded once while it lives (a sprite's are its atlas page's).
    const ks::renderer::KS_FileTexture::KSS_Pixels& pixels = static_cast<ks::renderer::KS_FileTexture*>(shown)->Pixels();
    if (!pixels.m_Data)
        return source;
    // U scales by the row stride and V by m_Rows rather than by the picture size. At still clamps
    // to m_Width and m_Height.
    source = {pixels.m_Data,
              static_cast<int32_t>(pixels.m_Stride),
              static_cast<int32_t>(pixels.m_Width),
              static_cast<int32_t>(pixels.m_Height),
              static_cast<float>(pixels.m_Stride),
              static_cast<float>(pixels.m_Rows)};
    return source;
}

uint8_t Channel(float value)
{
    // Truncated and kept in a byte: colour-table tints may exceed 1.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// The mesh's box from its first to its last vertex under the matrix, in buffer pixels (the
// buffer's centre is the origin), blended into the buffer where it overlaps it.
void Composite(const KS_UIMesh& mesh, const KSS_Matrix4& matrix, const float tint[4], const SourcePixels& source,
               uint8_t* buffer, int32_t width, int32_t height)
{
    // Callers must pass a mesh with at least one vertex, as Render_WT checks; only the first and
    // last vertex are used.
    const uint32_t last = mesh.m_VCount - 1u;
    const float* m = matrix.m;
    auto place = [&](uint32_t v, float out[2]) {
        const float* p = mesh.m_Pos + v * 3u;
        // width / 2 is integer division, so a 101-pixel buffer puts the origin at x = 50.
        out[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12] + static_cast<float>(width / 2);
        out[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13] + static_cast<float>(height / 2);
    };
    float first[2], end[2];
    place(0, first);
    place(last, end);
    const int32_t x0 = Whole(first[0]), y0 = Whole(first[1]);
    const int32_t x1 = Whole(end[0]), y1 = Whole(end[1]);
    // A box that is zero wide or high is skipped, which also keeps tx and ty from dividing by
    // zero.
    if (x0 == x1 || y0 == y1)
        return;
    const float* uv0 = mesh.m_UV;
    const float* uv1 = mesh.m_UV ? mesh.m_UV + last * 2u : nullptr;
    // The box may be mirrored (x1 < x0). Only the loop range is ordered and clipped to the buffer,
    // while tx and ty still run from the first vertex, so the picture flips with the box.
    const int32_t left = std::max(std::min(x0, x1), 0), right = std::min(std::max(x0, x1), width);
    const int32_t top = std::max(std::min(y0, y1), 0), bottom = std::min(std::max(y0, y1), height);
    for (int32_t y = top; y < bottom; ++y) {
        // Sampling is at pixel centres: for y0 = 10 and y1 = 14, rows 10 to 13 get ty = 0.125,
        // 0.375, 0.625 and 0.875.
        const float ty = (static_cast<float>(y - y0) + 0.5f) / static_cast<float>(y1 - y0);
        for (int32_t x = left; x < right; ++x) {
            uint8_t* d = buffer + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
            if (source.m_Pixels && uv0) {
                const float tx = (static_cast<float>(x - x0) + 0.5f) / static_cast<float>(x1 - x0);
                const uint8_t* s = source.At(uv0[0] + (uv1[0] - uv0[0]) * tx, uv0[1] + (uv1[1] - uv0[1]) * ty);
                // The blend weight is the source alpha times the tint alpha. Colour is source
                // times weight times tint, plus the old colour times (1 - weight), and the
                // destination alpha keeps the larger value.
                const float a = static_cast<float>(s[3]) / 255.0f * tint[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = Channel(static_cast<float>(s[c]) * a * tint[c] + static_cast<float>(d[c]) * (1.0f - a));
                d[3] = std::max(d[3], s[3]);
            } else if (!source.m_Pixels) {
                const float a = tint[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = Channel(static_cast<float>(d[c]) * (1.0f - a) + tint[c] * a * 255.0f);
                d[3] = std::max(d[3], Channel(a * 255.0f));
            }
        }
    }
}

}  // namespace

void KS_UIModelDraw::Render_RT(uint32_t elapsedLow, uint32_t elapsedHigh)
{
    static const char kFunction[] = "ks::ui::KS_UIModelDraw::Render_RT";
    KS_UIMesh* mesh = m_MeshDraw ? m_MeshDraw->GetMesh() : nullptr;
    if (!mesh) {
        Logger::Report(nullptr, kFunction, "### KS_UIModelDraw::Render_RT : m_Mesh");
        return;
    }
    if (!m_Model) {
        Logger::Report(nullptr, kFunction, "### KS_UIModelDraw::Render_RT : m_Model");
        return;
    }
    // Show values of 0 and of 2 or more are logged and skipped. A target that does not need
    // updating is skipped silently.
    if (m_Model->GetShow() >= 2) {
        Logger::Report(nullptr, kFunction, "### KS_UIModelDraw::Render_RT : IsHide");
        return;
    }
    if (m_Model->GetShow() == 0) {
        Logger::Report(nullptr, kFunction, "### KS_UIModelDraw::Render_RT : IsShow");
        return;
    }
    KS_UI_Unit_RenderTarget* target = m_Model->Get<KS_UI_Unit_RenderTarget>();
    if (!target) {
        Logger::Report(nullptr, kFunction, "### KS_UIModelDraw::Render_RT : RT");
        return;
    }
    if (!target->IsUpdate())
        return;

    KS_RenderView* view = ks::renderer::RenderGlobals().m_CurrentView;
    // Saved before the logical size changes, so each exit after this point can put the view back.
    const SavedView saved(view);
    const float w = mesh->m_Size[0], h = mesh->m_Size[1];
    KS_WinGL::GL_SetLogicalSize({w, h});
    if (!target->m_Target->BindTarget()) {
        saved.Restore();
        return;
    }
    float tint[4];
    Get_Tint(tint);
    if (view)
        std::copy(tint, tint + 4, view->m_ClearColour);
    KS_WinGL::GL_BeginFrame();
    KS_WinGL::GL_Begin2D();
    // The viewport uses the target's pixel size, while the logical size and projection use the
    // mesh size.
    KS_WinGL::GL_SetViewport(0.0f, 0.0f, target->m_SizeW, target->m_SizeH);
    if (view) {
        view->m_Size[0] = view->m_OrthoSize[0] = w;
        view->m_Size[1] = view->m_OrthoSize[1] = h;
    }
    Ortho(w, h);

    if (ks::renderer::KS_RenderState* states = ks::renderer::KS_RenderState::Get())
        states->ApplyRenderState(0);
    if (view)
        view->LoadModelview();
    // The hook sits between two modelview reloads, so any modelview change it makes does not reach
    // the children.
    if (m_RenderHook)
        m_RenderHook(elapsedLow, elapsedHigh);
    if (view)
        view->LoadModelview();
    KS_WinGL::GL_SetShader("DefaultUI");

    // The children are laid out with their origin at the texture's centre.
    Push_Matrix(Translation(w / 2.0f, h / 2.0f));
    Update_Child(elapsedLow, elapsedHigh);
    // The centring level is popped before Render_Child, so drawing relies on the world matrices
    // the children captured during the update.
    Pop_Matrices(1);
    Render_Child();

    target->EndTarget();
    saved.Restore();
    target->m_Drawn = true;
}

bool KS_UIModelDraw::Begin_Viewport()
{
    // m_Model must be non-null here, as it is dereferenced without a check. On false nothing is
    // pushed, so End_Viewport must follow only a true return.
    KS_UI_Unit_Viewport* viewport = m_Model->Get<KS_UI_Unit_Viewport>();
    KS_UIMesh* mesh = m_MeshDraw ? m_MeshDraw->GetMesh() : nullptr;
    float box[4];
    if (!viewport || !mesh || !m_MeshDraw->GetBounds(box))
        return false;
    KSS_Matrix4 current;
    current.Identity();
    if (KSystem* system = KSystem::GetInstance())
        system->GetModelviewMatrix(&current);
    // Inside another viewport the modelview holds that viewport's frame: the screen box is
    // placed by the matrix the outermost one placed itself by.
    KS_UIModelDrawManager* nodes = Get_UIModelDrawManager();
    const KS_UIModelDrawManager::KSS_Clip* outer = nodes ? nodes->Top_Clip() : nullptr;
    // screen is the matrix of the outermost viewport when one is already on the clip stack,
    // otherwise the current modelview.
    const KSS_Matrix4 screen = outer ? outer->m_Screen : current;
    const float* m = screen.m;
    const float* size = mesh->m_Size;
    const float x = (m[0] * box[0] + m[4] * box[1] + m[12]) * viewport->m_ScaleX;
    const float y = (m[1] * box[0] + m[5] * box[1] + m[13]) * viewport->m_ScaleY;
    // The size goes through the matrix without its translation, so w and h are scaled extents
    // rather than positions.
    const float w = (m[0] * size[0] + m[4] * size[1] + m[8] * size[2]) * viewport->m_ScaleX;
    const float h = (m[1] * size[0] + m[5] * size[1] + m[9] * size[2]) * viewport->m_ScaleY;
    const KS_RenderView* view = ks::renderer::RenderGlobals().m_CurrentView;
    const float screenH = view ? view->m_PixelSize[1] : 0.0f;

    if (nodes)
        nodes->Push_Clip(box, screen);
    // Flips y for a bottom-up viewport. Example: screen height 720, y = 100, h = 200 gives 420.
    viewport->Set(x, screenH - y - h, w, h, size[0], size[1]);
    KSS_Matrix4 inverse = current;
    inverse.Invert();
    // Three levels are pushed here, matched by the Pop_Matrices(3) in End_Viewport. The last one
    // puts the children's origin at half the mesh size, as Render_RT does.
    Push_Matrix(inverse);
    KSS_Matrix4 world = m_MeshDraw->m_WorldMatrix;
    world.Invert();
    Push_Matrix(world);
    Push_Matrix(Translation(size[0] / 2.0f, size[1] / 2.0f));
    return true;
}

void KS_UIModelDraw::End_Viewport()
{
    // Without a viewport unit, the KS_WinGL viewport is restored instead.
    if (KS_UI_Unit_Viewport* viewport = m_Model ? m_Model->Get<KS_UI_Unit_Viewport>() : nullptr)
        viewport->Restore();
    else
        KS_WinGL::GL_RestoreViewport();
    if (KS_UIModelDrawManager* nodes = Get_UIModelDrawManager())
        nodes->Pop_Clip();
    Pop_Matrices(3);
}

bool KS_UIModelDraw::Render_WT(KS_Texture* texture, const KSS_Matrix4& matrix)
{
    uint8_t* buffer = KS_UI_Unit_WT::Whole_Pixels(texture);
    KS_UIMesh* mesh = m_MeshDraw ? m_MeshDraw->GetMesh() : nullptr;
    // A hidden node (show 2 or more) is skipped entirely. With show 0 the node is still laid out
    // and its children still run, but it composites nothing itself.
    if (!buffer || !mesh || !m_Model || m_Model->GetShow() >= 2)
        return false;
    float tint[4];
    Get_Tint(tint);
    const SourcePixels source = Source_Of(m_Model, Select_Texture(tint));

    // Push_Layout runs even though drawing is done in software, so the world matrix and draw rect
    // are refreshed and the matrix stack is balanced by Pop_Layout below.
    const bool moved = Push_Layout();
    KSS_Matrix4 compositing;
    if (moved)
        compositing = m_MoveMatrix;
    else
        compositing.Identity();
    // Built by Multiply in the order: move offset (or identity), local matrix, alignment, then the
    // matrix passed in by the parent.
    compositing.Multiply(m_MeshDraw->m_LocalMatrix);
    compositing.Multiply(m_AlignMatrix);
    compositing.Multiply(matrix);

    if (m_Model->GetShow() != 0 && mesh->m_Pos && mesh->m_VCount > 0) {
        const auto* writable = static_cast<const ks::renderer::KS_WritableTexture*>(texture);
        Composite(*mesh, compositing, tint, source, buffer, writable->m_Width, writable->m_Height);
    }
    // Draw kind 2 composites only this node, not its subtree.
    if (m_DrawKind != 2) {
        KSS_Matrix4 children;
        Get_TouchPad_Offset(&children);
        // Children get the touch-pad offset combined with this node's compositing matrix.
        children.Multiply(compositing);
        Render_WT_Child(texture, children);
    }
    Pop_Layout(moved);
    return true;
}

bool KS_UIModelDraw::Render_WT_Child(KS_Texture* texture, const KSS_Matrix4& matrix)
{
    if (!texture || !m_Model)
        return false;
    const KS_UI_Unit_Choice* choice = m_Model->Get<KS_UI_Unit_Choice>();
    // A non-zero choice with any children hands off to Render_WT_Choice instead of rendering every
    // child.
    if (choice && choice->Get_Choice() != 0 && !m_Children.empty())
        return Render_WT_Choice(texture, matrix);
    // By index, the length read again after each child.
    for (size_t i = 0; i < m_Children.size() && m_Model; ++i)
        if (KS_UIModelDraw* child = m_Children[i]) {
            child->Render_WT(texture, matrix);
            // The node's draw rect is widened by each child right after that child is composited.
            Widen_Draw_Rect(child);
        }
    return true;
}

bool KS_UIModelDraw::Render_WT_Choice(KS_Texture* texture, const KSS_Matrix4& matrix)
{
    if (!texture)
        return false;
    // Only the children Visit_Chosen hands over are rendered, each followed by the same draw-rect
    // widening as in Render_WT_Child.
    Visit_Chosen([&](KS_UIModelDraw* child) {
        child->Render_WT(texture, matrix);
        Widen_Draw_Rect(child);
    });
    return true;
}

}  // namespace ks::ui
