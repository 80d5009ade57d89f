// Scene nodes: alignment in the parent, the transform pushes, the world matrix, screen boxes and
// the text fit.
#include "ui/KS_UIModelDraw.h"

#include <cmath>
#include <cstring>

#include "font/KS_Font.h"
#include "font/KS_FontManager.h"
#include "renderer/KSystem.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UI_Units.h"

namespace ks::ui {

using ks::math::KSS_Matrix4;
using ks::renderer::KS_RenderView;
using ks::renderer::KS_WinGL;
using ks::renderer::KSystem;

namespace {

// The render view's logical size; 0 x 0 without a view.
void ScreenSize(float& width, float& height)
{
    const KS_RenderView* view = KS_RenderView::GetCurrent();
    width = view ? view->m_LogicalSize[0] : 0.0f;
    height = view ? view->m_LogicalSize[1] : 0.0f;
}

KSS_Matrix4 Identity()
{
    KSS_Matrix4 identity;
    identity.Identity();
    return identity;
}

// The matrix is reset first, so anything it held is lost; elements 12 and 13 carry x and y the
// same way Composite reads them, as the translation column of the 4x4 array.
void Translation(KSS_Matrix4& matrix, float x, float y)
{
    matrix.Identity();
    matrix.m[12] = x;
    matrix.m[13] = y;
}

KS_UIMesh* MeshOf(const KS_UIModelDraw* node)
{
    // A null node, or a node without a model, gives no mesh rather than failing.
    return node && node->m_Model ? node->m_Model->GetMesh() : nullptr;
}

// x and y of the first and last vertex: the mesh's own left-top and right-bottom edges.
void Edges(const KS_UIMesh* mesh, float& x0, float& y0, float& xN, float& yN)
{
    x0 = y0 = xN = yN = 0.0f;
    if (!mesh || !mesh->m_Pos || mesh->m_VCount == 0)
        return;
    // Each vertex takes three floats, so with 4 vertices the last one starts at offset 9; the
    // zero-count check above keeps m_VCount - 1 from wrapping.
    const float* last = mesh->m_Pos + (mesh->m_VCount - 1u) * 3u;
    x0 = mesh->m_Pos[0];
    y0 = mesh->m_Pos[1];
    xN = last[0];
    yN = last[1];
}

// The anchor along one axis of the parent's span [lo, hi]: 1 its centre, 2 its far end, 3 the
// middle between two gaps (units, or fractions of the span), with the mesh's size along the axis
// set to what the gaps leave; any other value its near end.
float Anchor(int32_t mode, float lo, float hi, float gapLo, float gapHi, bool fractions, KS_UIMesh* mesh, int axis)
{
    // Example for mode 3 on lo = -50, hi = 50 with gaps 10 and 30 in units (or 0.1 and 0.3 as
    // fractions): span 100, the mesh gets size 60 on this axis, and the anchor is (-50 + 10 + 50 -
    // 30) / 2 = -10.
    switch (mode) {
    case 1: return (lo + hi) / 2.0f;
    case 2: return hi;
    case 3: {
        const float span = hi - lo;
        if (fractions) {
            gapLo *= span;
            gapHi *= span;
        }
        if (mesh) {
            float size[3] = {mesh->m_Size[0], mesh->m_Size[1], mesh->m_Size[2]};
            size[axis] = span - (gapLo + gapHi);
            mesh->SetSize(size);
        }
        return (lo + gapLo + hi - gapHi) / 2.0f;
    }
    default: return lo;
    }
}

// The node's own point put on the anchor, from its first and last vertex: 1 the middle, 2 the
// last, any other value the first.
float Pivot(int32_t mode, float first, float last)
{
    // For a mesh from x = -30 to x = 30, mode 0 gives -30, mode 1 gives 0 and mode 2 gives 30.
    return mode == 1 ? (first + last) / 2.0f : mode == 2 ? last : first;
}

}  // namespace

void KS_UIModelDraw::Push_Matrix(const KSS_Matrix4& matrix)
{
    // The GL push happens even without a KSystem, so each call adds exactly one level that
    // Pop_Matrices must remove.
    KS_WinGL::GL_PushMatrix();
    if (KSystem* system = KSystem::GetInstance())
        system->LoadMatrix(matrix);
}

void KS_UIModelDraw::Pop_Matrices(int count)
{
    for (int i = 0; i < count; ++i)
        KS_WinGL::GL_PopMatrix();
}

bool KS_UIModelDraw::Push_Layout()
{
    // Order matters: alignment, then the model's own transform, then the optional move, and only
    // then the capture, so the stored world matrix includes all of them.
    Update_Align();
    Push_Transform();
    const bool moved = Push_Move_Offset();
    Capture_World();
    return moved;
}

void KS_UIModelDraw::Pop_Layout(bool moved)
{
    // Pops the alignment and transform levels, plus the move level when Push_Layout reported one.
    // The full-screen size and pivot set during Update_Align are then put back.
    Pop_Matrices(moved ? 3 : 2);
    if (m_Model)
        Restore_FullScreen();
}

void KS_UIModelDraw::Update_Align()
{
    KS_UIModel* model = m_Model;
    KS_UIMesh* mesh = MeshOf(this);
    float screenW = 0.0f;
    float screenH = 0.0f;
    ScreenSize(screenW, screenH);
    // Reset so a non-full-screen node whose model is missing still ends up with a pure
    // translation.
    m_AlignMatrix.Identity();
    if (model && model->IsFullScreen()) {
        // The node ignores every ancestor: the inverse of what they pushed.
        if (KSystem* system = KSystem::GetInstance()) {
            KSS_Matrix4 current;
            // If the modelview cannot be read, the identity is pushed and the ancestors'
            // transforms stay in effect.
            if (system->GetModelviewMatrix(&current)) {
                m_AlignMatrix = current;
                m_AlignMatrix.Invert();
            }
        }
        Stretch_FullScreen();
        Push_Matrix(m_AlignMatrix);
        return;
    }
    // With no parent, or a full-screen parent, the span is the screen from 0 to its size.
    // Otherwise it is the parent mesh centred on the origin, e.g. a 200 x 100 parent gives L =
    // -100, R = 100, T = -50, B = 50.
    float L = 0.0f, R = screenW, T = 0.0f, B = screenH;
    const KS_UIMesh* parentMesh = MeshOf(m_Parent);
    if (m_Parent && !(m_Parent->m_Model && m_Parent->m_Model->IsFullScreen())) {
        const float w = parentMesh ? parentMesh->m_Size[0] : 0.0f;
        const float h = parentMesh ? parentMesh->m_Size[1] : 0.0f;
        L = -w / 2.0f;
        R = w / 2.0f;
        T = -h / 2.0f;
        B = h / 2.0f;
    }
    float ax = L;
    float ay = T;
    if (model) {
        // The gaps are read as left, top, right, bottom: x uses indices 0 and 2, y uses 1 and 3.
        const bool fractions = model->m_AlignGapType != 0;
        ax = Anchor(model->m_HorizontalParent, L, R, model->m_AlignGap[0], model->m_AlignGap[2], fractions, mesh, 0);
        ay = Anchor(model->m_VerticalParent, T, B, model->m_AlignGap[1], model->m_AlignGap[3], fractions, mesh, 1);
        float x0, y0, xN, yN;
        // Edges runs after both Anchor calls, so it reads the mesh as any mode-3 SetSize left it.
        Edges(mesh, x0, y0, xN, yN);
        // Subtracting the pivot puts the chosen mesh point on the anchor. With anchor 0 and a
        // first vertex at x = -30, ax becomes 30, which moves the left edge to 0.
        ax -= Pivot(model->m_Horizontal, x0, xN);
        ay -= Pivot(model->m_Vertical, y0, yN);
    }
    Translation(m_AlignMatrix, ax, ay);
    Push_Matrix(m_AlignMatrix);
}

void KS_UIModelDraw::Stretch_FullScreen()
{
    KS_UIMesh* mesh = MeshOf(this);
    if (!mesh || !m_Model->IsFullScreen())
        return;
    float screenW = 0.0f;
    float screenH = 0.0f;
    ScreenSize(screenW, screenH);
    // The size and pivot are saved into the node's fields before being overwritten.
    // Restore_FullScreen reads them back, so every stretch needs its restore before the next
    // stretch, or the stretched values would be saved instead.
    std::memcpy(m_SavedMeshSize, mesh->m_Size, sizeof(m_SavedMeshSize));
    std::memcpy(m_SavedMeshPivot, mesh->m_Pivot, sizeof(m_SavedMeshPivot));
    mesh->SetSize(screenW, screenH, mesh->m_Size[2]);
    // A pivot at minus half the screen lines the stretched mesh up with the screen's 0..width,
    // 0..height area.
    mesh->SetPivot(-screenW / 2.0f, -screenH / 2.0f, 0.0f);
}

void KS_UIModelDraw::Restore_FullScreen()
{
    KS_UIMesh* mesh = MeshOf(this);
    if (!mesh || !m_Model->IsFullScreen())
        return;
    // Puts the values back in the reverse of the order Stretch_FullScreen set them.
    mesh->SetPivot(m_SavedMeshPivot);
    mesh->SetSize(m_SavedMeshSize);
}

void KS_UIModelDraw::Push_Transform()
{
    if (m_MeshDraw && m_Model)
        m_MeshDraw->Transform(m_Model->m_Pos, m_Model->m_Scale, m_Model->m_Rotate);
    else
        Push_Matrix(Identity());
}

bool KS_UIModelDraw::Push_Move_Offset()
{
    const KS_UI_Unit_Move* move = m_Model ? m_Model->Get<KS_UI_Unit_Move>() : nullptr;
    if (!move)
        return false;
    // The unit's offset is kept in m_MoveMatrix, which Render_WT later reuses when it builds the
    // compositing matrix.
    Translation(m_MoveMatrix, move->m_PosX, move->m_PosY);
    Push_Matrix(m_MoveMatrix);
    return true;
}

void KS_UIModelDraw::Capture_World()
{
    if (!m_MeshDraw)
        return;
    if (KSystem* system = KSystem::GetInstance())
        system->GetModelviewMatrix(&m_MeshDraw->m_WorldMatrix);
    if (m_Model && m_Model->Is_Draw_Rect())
        m_Model->Update_Draw_Rect(m_MeshDraw->m_WorldMatrix);
}

void KS_UIModelDraw::Get_TouchPad_Offset(KSS_Matrix4* matrix) const
{
    if (!matrix)
        return;
    const KS_UI_Unit_TouchPad* pad = m_Model ? m_Model->Get<KS_UI_Unit_TouchPad>() : nullptr;
    // Without a touch-pad unit the result is the identity.
    Translation(*matrix, pad ? pad->m_PosX : 0.0f, pad ? pad->m_PosY : 0.0f);
}

bool KS_UIModelDraw::Get_Draw_Rect(float box[4]) const
{
    // Returns false and leaves box unwritten when there is no model or mesh draw.
    if (!m_Model || !m_MeshDraw)
        return false;
    KS_UIMeshDraw::Corner_Box(m_MeshDraw->GetMesh(), m_MeshDraw->m_WorldMatrix, true, box);
    return true;
}

bool KS_UIModelDraw::Get_Draw_Size_Rect(float box[4]) const
{
    if (!m_Model || !m_MeshDraw)
        return false;
    KS_UIMeshDraw::Corner_Box(m_MeshDraw->GetMesh(), m_MeshDraw->m_WorldMatrix, false, box);
    return true;
}

int32_t KS_UIModelDraw::Draw_Rect_Side(int side) const
{
    float box[4];
    // Box index 0 is left, 1 top, 2 right, 3 bottom. The float is truncated toward zero, and a
    // node with no rect also yields 0.
    return Get_Draw_Rect(box) ? static_cast<int32_t>(box[side]) : 0;
}

int32_t KS_UIModelDraw::Get_Draw_Rect_Left() const { return Draw_Rect_Side(0); }

int32_t KS_UIModelDraw::Get_Draw_Rect_Top() const { return Draw_Rect_Side(1); }

int32_t KS_UIModelDraw::Get_Draw_Rect_Right() const { return Draw_Rect_Side(2); }

int32_t KS_UIModelDraw::Get_Draw_Rect_Bottom() const { return Draw_Rect_Side(3); }

bool KS_UIModelDraw::Is_Inside_Model(const float* point, const float* origin) const
{
    if (!m_Model || !point)
        return false;
    float x0, y0, xN, yN;
    Edges(m_Model->GetMesh(), x0, y0, xN, yN);
    const float ox = origin ? origin[0] : 0.0f;
    const float oy = origin ? origin[1] : 0.0f;
    // The comparisons are strict, so a point on an edge is outside, and the first vertex must be
    // the top-left one. Example: edges -50..50, origin (100, 0), point (120, 10) is inside.
    return point[0] > ox + x0 && point[0] < ox + xN && point[1] > oy + y0 && point[1] < oy + yN;
}

bool KS_UIModelDraw::Fit_Text()
{
    KS_UI_Unit_String* text = m_Model ? m_Model->Get<KS_UI_Unit_String>() : nullptr;
    // Runs only for string units that ask to adjust the parent horizontally.
    if (!text || !text->m_ParentAdjustmentH)
        return false;
    ks::font::KS_FontManager* fonts = ks::font::KS_FontManager::GetInstance();
    ks::font::KS_Font* font = fonts ? fonts->GetFont(text->m_FontID) : nullptr;
    KS_UIMesh* own = MeshOf(this);
    KS_UIMesh* parentMesh = MeshOf(m_Parent);
    if (!font || !own || !parentMesh)
        return false;
    const std::string shown = text->Get_DisplayText();
    // t is the measured width of the text as it is displayed.
    const float t = font->MeasureText(shown.c_str(), text->m_Option | 4u, text->m_TextSize, 1.0f,
                                      text->m_ExtraSpacing).first;
    const KS_UIModel* parent = m_Parent->m_Model;
    const float w = m_Model->m_AlignGap[0] + m_Model->m_AlignGap[2];
    // A is the parent width the text needs: the text plus this node's own left and right gaps.
    const float A = t + w;
    const float v = parentMesh->m_BaseSize[0];
    // The widest the parent may become: its own parent's width (or the screen's) less its gaps.
    float m = 0.0f;
    float screenH = 0.0f;
    ScreenSize(m, screenH);
    const KS_UIModelDraw* grand = m_Parent->m_Parent;
    if (grand && !(grand->m_Model && grand->m_Model->IsFullScreen()))
        m = MeshOf(grand) ? MeshOf(grand)->m_Size[0] : 0.0f;
    const float gaps = parent->m_AlignGap[0] + parent->m_AlignGap[2];
    // Fractional gaps scale the limit. Example: m = 300 with gaps 0.1 + 0.1 leaves 240.
    m -= parent->m_AlignGapType != 0 ? gaps * m : gaps;

    auto width = [](KS_UIMesh* mesh, float x) { mesh->SetSize(x, mesh->m_Size[1], mesh->m_Size[2]); };
    // Three cases: if the parent's base width is enough, the parent goes back to it. If not, the
    // parent grows to A, but only when A is within the limit. Otherwise the parent is clamped to
    // the limit. Example: t = 80, gaps 10, v = 60, m = 200 gives a parent of 90 and a text width
    // of 80.
    if (v >= A) {
        width(parentMesh, v);
        width(own, v - w);
    } else if (m >= A) {
        // The text is already this wide, so false is returned and no re-layout is requested.
        if (t == own->m_Size[0])
            return false;
        width(parentMesh, A);
        width(own, t);
        m_Parent->m_ReUpdate = true;
    } else {
        if (own->m_Size[0] + w == m)
            return false;
        width(parentMesh, m);
        m_Parent->m_ReUpdate = true;
        width(own, m - w);
    }
    // Every path that resizes returns true and marks the text changed. Only the two growth cases
    // flag the parent for another update.
    text->Set_isTextChanged(true);
    return true;
}

}  // namespace ks::ui
