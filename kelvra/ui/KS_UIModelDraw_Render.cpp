// The render pass of a node: the Lua hook, render targets, tint, texture and mask selection,
// culling, text, merged batches and the chosen children.
#include "ui/KS_UIModelDraw.h"

#include <windows.h>

#include <algorithm>

#include "base/Logger.h"
#include "effect/KS_Emitter.h"
#include "font/KS_Font.h"
#include "font/KS_FontManager.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderTexture.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KS_WritableTexture.h"
#include "ui/ChosenChildren.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"
#include "win32/KW32_IME.h"

namespace ks::ui {

using ks::base::Logger;
using ks::font::KS_FontManager;
using ks::renderer::KS_Texture;
using ks::renderer::KS_WinGL;

namespace {

// The tint used when neither a button colour nor a Color unit supplies one. It is also the tint
// for drawing a render target's texture.
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Below this alpha a node's own mesh is not drawn (its children are).
const float kMinAlpha = 0.0001f;

// The colour-table entry of a non-zero id.
bool TableColour(int32_t id, float out[4])
{
    // Id 0 never reaches the table. The call fails when there is no table or when Get_Data finds
    // no entry, and `out` is then left untouched.
    KS_UIColor* table = id != 0 ? Get_UIColor() : nullptr;
    const ks::math::KSS_Vector4* rgba = table ? table->Get_Data(static_cast<uint32_t>(id)) : nullptr;
    if (!rgba)
        return false;
    out[0] = rgba->x;
    out[1] = rgba->y;
    out[2] = rgba->z;
    out[3] = rgba->w;
    return true;
}

// The frame a button shows: Pressed while pressed, Over (when set) while hovered, else Base.
int32_t WantedFrame(const KS_UI_Unit_Button& button)
{
    // An m_Over of 0 counts as unset, so a hovered button without an Over frame shows Base.
    if (button.m_Selected)
        return button.m_Pressed;
    if (button.m_Hover && button.m_Over != 0)
        return button.m_Over;
    return button.m_Base;
}

}  // namespace

// The tint comes from the first source that supplies one: the button's colour-table entry (only
// with m_UseColor), then the Color unit, then white. Unlike WantedFrame, hover picks m_OverColor
// even when it is 0. TableColour then fails, and the Color unit or white is used instead.
void KS_UIModelDraw::Get_Tint(float out[4]) const
{
    const KS_UI_Unit_Button* button = m_Model->Get<KS_UI_Unit_Button>();
    if (button && button->m_UseColor) {
        const int32_t id = button->m_Selected ? button->m_PressedColor
                           : button->m_Hover  ? button->m_OverColor
                                              : button->m_BaseColor;
        if (TableColour(id, out))
            return;
    }
    if (const KS_UI_Unit_Color* color = m_Model->Get<KS_UI_Unit_Color>()) {
        out[0] = color->m_R;
        out[1] = color->m_G;
        out[2] = color->m_B;
        out[3] = color->m_A;
        return;
    }
    std::copy(kWhite, kWhite + 4, out);
}

KS_Texture* KS_UIModelDraw::Select_Texture(const float tint[4])
{
    // A WT unit overrides the Tex unit. State 0 sets m_DrawKind 3, which keeps the node's own mesh
    // from being drawn while its children still render. State 1 sets 1, which makes Render stop
    // before drawing anything. Any other state keeps the previous m_DrawKind.
    if (KS_UI_Unit_WT* wt = m_Model->Get<KS_UI_Unit_WT>()) {
        if (wt->m_State == 0)
            m_DrawKind = 3;
        else if (wt->m_State == 1)
            m_DrawKind = 1;
        return wt->m_Texture;
    }
    KS_UI_Unit_Tex* tex = m_Model->Get<KS_UI_Unit_Tex>();
    if (!tex)
        return nullptr;
    if (const KS_UI_Unit_Button* button = m_Model->Get<KS_UI_Unit_Button>()) {
        const int32_t wanted = WantedFrame(*button);
        // The other state's frame gets its batch opened first, so that the batches keep their
        // order whichever state the button is in.
        tex->Select(wanted != button->m_Base ? button->m_Base : button->m_Pressed);
        KS_UIMesh_MergerManager* merger = Get_UIMesh_MergerManager();
        // The extra batch is opened only while a merge is running and the node has a mesh. It is
        // sized zero, so no vertices are added for the other frame.
        if (merger && merger->IsMerging() && m_MeshDraw->GetMesh()) {
            // The frame's texture as it stands: loading it here would make an "Option" unit load
            // and free it again every frame.
            const int32_t ahead = tex->Get_Select();
            // An out-of-range selection or a null frame yields a null texture, which is still
            // passed to FindBatch.
            KS_Texture* texture =
                ahead >= 0 && ahead < tex->FrameCount() && tex->m_Frames[static_cast<size_t>(ahead)]
                    ? tex->m_Frames[static_cast<size_t>(ahead)]->m_Texture
                    : nullptr;
            merger->Grow(merger->FindBatch(texture, nullptr, nullptr, tint), 0, 0);
        }
        // The wanted frame is selected last, so Get_Texture and the UV rectangle below describe
        // the frame actually shown.
        tex->Select(wanted);
    }
    KS_Texture* texture = tex->Get_Texture();
    // The UV rectangle is updated only for a valid, non-null selected frame. Otherwise the mesh
    // keeps whatever rectangle it had.
    if (tex->m_Select >= 0 && tex->m_Select < tex->FrameCount())
        if (const KSS_TexFrame* frame = tex->m_Frames[static_cast<size_t>(tex->m_Select)])
            m_MeshDraw->SetTextureRect(frame->m_UV);
    return texture;
}

KS_Texture* KS_UIModelDraw::Select_Mask()
{
    const KS_UI_Unit_Mask* mask = m_Model->Get<KS_UI_Unit_Mask>();
    // Besides returning the mask texture, this rewrites the mesh's mask UVs. It writes
    // (GridX+1)×(GridY+1) vertices of two floats each, spread linearly across the frame's UV
    // rectangle. With GridX 2, r[0] 0 and r[2] 1, the three columns get u = 0, 0.5 and 1.
    const KSS_TexFrame* frame = mask ? mask->SelectedFrame() : nullptr;
    if (!frame)
        return nullptr;
    KS_UIMesh* mesh = m_MeshDraw->GetMesh();
    if (mesh && mesh->m_MaskUV && mesh->m_GridX > 0 && mesh->m_GridY > 0) {
        const float* r = frame->m_UV;
        for (uint32_t row = 0; row <= mesh->m_GridY; ++row)
            for (uint32_t column = 0; column <= mesh->m_GridX; ++column) {
                float* uv = mesh->m_MaskUV + (column + row * (mesh->m_GridX + 1u)) * 2;
                uv[0] = r[0] + (r[2] - r[0]) * static_cast<float>(column) / mesh->m_GridX;
                uv[1] = r[1] + (r[3] - r[1]) * static_cast<float>(row) / mesh->m_GridY;
            }
    }
    return frame->m_Texture;
}

bool KS_UIModelDraw::Is_On_Screen() const
{
    float box[4];
    // A node without bounds counts as off screen. The overlap tests are inclusive, so a box that
    // only touches an edge is still drawn.
    if (!m_MeshDraw->GetBounds(box))
        return false;
    const ks::renderer::KS_RenderView* view = ks::renderer::RenderGlobals().m_CurrentView;
    // Inside a viewport the orthographic size is the viewport node's own: its screen box, the
    // clip rectangle, stands for the screen there.
    KS_UIModelDrawManager* nodes = Get_UIModelDrawManager();
    if (const KS_UIModelDrawManager::KSS_Clip* top = nodes ? nodes->Top_Clip() : nullptr) {
        const float* clip = top->m_Box;
        return box[2] >= clip[0] && box[0] <= clip[2] && box[3] >= clip[1] && box[1] <= clip[3];
    }
    // With no current view every node counts as on screen.
    return !view || (box[2] >= 0.0f && box[0] <= view->m_OrthoSize[0] && box[3] >= 0.0f &&
                     box[1] <= view->m_OrthoSize[1]);
}

int32_t KS_UIModelDraw::Render()
{
    // Render always returns 0. The Lua DRAW hook returning true, or a show value of 2 or more,
    // skips this node together with its whole subtree.
    if (!m_MeshDraw || !m_Model)
        return 0;
    if (KS_UI_Unit_Lua::Call_Param(this, KS_UI_Unit_Lua::DRAW, m_Parent))
        return 0;
    const int32_t show = m_Model->GetShow();
    if (show >= 2)
        return 0;
    if (KS_UI_Unit_RenderTarget* target = m_Model->Get<KS_UI_Unit_RenderTarget>()) {
        // m_Drawn is consumed here. If it was not set since the previous render, the render is
        // still done, but it is logged.
        if (target->m_Drawn)
            target->m_Drawn = false;
        else
            Logger::Report(nullptr, "ks::ui::KS_UIModelDraw::Render", "#### KS_UI_Unit_RenderTarget m_RT_Update : false");
        // A render target shown as 1 draws only its target texture, in white, and does not render
        // its children in this call. Show 0 renders only the children.
        if (show == 0) {
            Render_Child();
        } else {
            // LoadWorldMatrix is paired with GL_PopMatrix right after the draw. The same pairing
            // is used in the non-viewport path below.
            m_MeshDraw->LoadWorldMatrix();
            m_MeshDraw->Draw(target->m_Target, Select_Mask(), kWhite);
            KS_WinGL::GL_PopMatrix();
        }
        return 0;
    }

    float tint[4];
    Get_Tint(tint);
    KS_Texture* texture = Select_Texture(tint);
    KS_Texture* mask = Select_Mask();
    // This check runs after Select_Texture and Select_Mask, so their side effects (the frame
    // switch, batch opening and mask UVs) happen even for a node that stops here. Kind 1 skips the
    // children as well.
    if (m_DrawKind != 0 && m_DrawKind != 2 && m_DrawKind != 3)
        return 0;
    // The node's own drawing needs alpha of at least 0.0001, show exactly 1 and a kind other than
    // 3. Is_On_Screen is evaluated only when those already hold.
    const bool drawable = tint[3] >= kMinAlpha && show == 1 && m_DrawKind != 3 && Is_On_Screen();

    // When Begin_Viewport succeeds the node's own mesh is not drawn. Its children are still
    // rendered, and End_Viewport runs after them and after the batches.
    const bool viewport = Begin_Viewport();
    if (!viewport) {
        Stretch_FullScreen();
        m_MeshDraw->LoadWorldMatrix();
        if (drawable) {
            // Only one of these is drawn, in this order of preference: text (needs a loaded font
            // for m_FontID), then Spine, then the plain mesh with its texture and mask. The
            // emitter is drawn after whichever was chosen.
            KS_UI_Unit_String* text = m_Model->Get<KS_UI_Unit_String>();
            KS_FontManager* fonts = text ? KS_FontManager::GetInstance() : nullptr;
            if (text && fonts && fonts->GetFont(text->m_FontID))
                Render_Text(tint);
            else if (KS_UI_Unit_2DSpine* spine = m_Model->Get<KS_UI_Unit_2DSpine>())
                Render_Spine(*spine);
            else
                m_MeshDraw->Draw(texture, mask, tint);
            // The emitter's draw sets its blend pair and puts the earlier blending back.
            if (KS_UI_Unit_UIEffect* effect = m_Model->Get<KS_UI_Unit_UIEffect>())
                if (effect->m_Emitter)
                    effect->m_Emitter->Draw();
        }
        KS_WinGL::GL_PopMatrix();
        Restore_FullScreen();
    }

    const bool textMerged = m_Model->Get_Text_Merged();
    KS_FontManager* fonts = textMerged ? KS_FontManager::GetInstance() : nullptr;
    // Clearing happens only when batch mode was off before this node turned it on.
    if (fonts) {
        // Batches would keep every frame's quads; a merged node inside another keeps what the
        // outer one has collected so far.
        if (!fonts->IsBatchDraw())
            fonts->ClearBatches();
        fonts->SetBatchDraw(true);
    }
    KS_UIMesh_MergerManager* merger = m_Model->Get_Vertex_Merged() ? Get_UIMesh_MergerManager() : nullptr;
    // Only the outermost vertex-merged node switches merging on and flushes. A nested merged node
    // finds IsMerging() already true and adds to the outer node's batches.
    const bool mergedHere = merger && !merger->IsMerging();
    if (mergedHere)
        merger->SetMerging(true);

    // Kind 2 draws the node but skips its children.
    if (m_DrawKind != 2)
        Render_Child();

    // The mesh merger is flushed before the text batches are drawn, so merged text comes after
    // merged meshes in draw order.
    if (mergedHere) {
        merger->SetMerging(false);
        merger->Flush();
    }
    if (fonts) {
        fonts->SetBatchDraw(false);
        fonts->DrawBatches();
    }
    if (viewport)
        End_Viewport();
    return 0;
}

void KS_UIModelDraw::Render_Spine(KS_UI_Unit_2DSpine& spine)
{
    // Merged, the mesh merger places the skeleton's vertices by the node's world matrix.
    KS_UIMesh_MergerManager* merger = Get_UIMesh_MergerManager();
    const bool merging = merger && merger->IsMerging();
    // m_NodeMatrix points at this node's matrix only for the duration of spine.Render(). It is
    // reset to nullptr afterwards, so later merged vertices are not placed by it.
    if (merging)
        merger->m_NodeMatrix = &m_MeshDraw->m_WorldMatrix;
    spine.Render();
    if (merging)
        merger->m_NodeMatrix = nullptr;
}

void KS_UIModelDraw::Render_Child()
{
    const KS_UI_Unit_Choice* choice = m_Model ? m_Model->Get<KS_UI_Unit_Choice>() : nullptr;
    // A Choice of 0 behaves as if there were no Choice unit. Positions handed to the callback are
    // 1-based, and any outside 1..size are ignored.
    if (choice && choice->Get_Choice() != 0) {
        // The list is read again before every child: a hook may have changed it.
        ForChosen(choice->Get_Choice(), choice->Get_EndChoice(), static_cast<int32_t>(m_Children.size()),
                  [this](int32_t n) {
                      if (n >= 1 && n <= static_cast<int32_t>(m_Children.size()))
                          m_Children[static_cast<size_t>(n - 1)]->Render();
                  });
        return;
    }
    // The loop indexes and re-reads the size on each step rather than holding an iterator across
    // the children's Render calls.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->Render();
}

bool KS_UIModelDraw::Render_Text(const float tint[4])
{
    KS_UI_Unit_String* text = m_Model->Get<KS_UI_Unit_String>();
    KS_FontManager* fonts = KS_FontManager::GetInstance();
    ks::font::KS_Font* font = text && fonts ? fonts->GetFont(text->m_FontID) : nullptr;
    KS_UIMesh* mesh = m_MeshDraw->GetMesh();
    // Returns false when the font or mesh is missing. Render only calls this after finding the
    // font.
    if (!font || !mesh)
        return false;
    float corners[4][3];
    mesh->Get_Corners(corners);
    // Corner 0 supplies the left and top of the text box, and corner 3 the right and bottom. The
    // layout width is their horizontal distance.
    const float left = corners[0][0], top = corners[0][1], right = corners[3][0], bottom = corners[3][1];
    text->Layout(tint, right - left, left, top, right, bottom);

    Fit_Text_Height(*text);

    ks::win32::KW32_IME* ime = ks::win32::KW32_IME::PeekInstance();
    const bool editing = text->m_WinEdit && ime && ime->GetNode() == this && ime->GetUnit() == text;
    // The caret blinks with a one-second period. It is hidden for tick values 0–499 of each second
    // and shown for 500–999.
    const bool caretShown = editing && (GetTickCount() / 500) % 2 == 1;
    // While editing, each line is rendered partially, and the scroll it returns is stored back.
    // The next line and the next frame start from that scroll.
    for (const ks::font::KSS_FontRenderOption& option : text->m_LineOptions) {
        if (editing)
            text->m_EditScroll = font->RenderTextPartial(right - left, option, text->m_CaretPositions, true,
                                                         text->m_EditCaret, text->m_EditScroll);
        else
            font->RenderText(option);
    }
    font->DrawText();
    // The texture unit and shader are reset before the edit marks and any later UI draws.
    KS_WinGL::GL_BindTextureUnit(0, nullptr);
    KS_WinGL::GL_SetShader("DefaultUI");

    if (editing && !text->m_LineOptions.empty())
        Render_Edit_Marks(*text, left, top, right, bottom, tint, caretShown);
    return true;
}

void KS_UIModelDraw::Fit_Text_Height(KS_UI_Unit_String& text)
{
    KS_UIMesh* mesh = m_MeshDraw->GetMesh();
    const int32_t lines = static_cast<int32_t>(text.m_LineOptions.size());
    // For example, with gaps 4 and 4, text size 20, three lines and m_YStep 24, the required
    // height is 4 + 20 + 4 + 2×24 = 76. With no lines, one step is subtracted.
    const float required = m_Model->Get_Align_Gap_Y() + text.m_TextSize + m_Model->Get_Align_Gap_W() +
                           static_cast<float>(lines - 1) * static_cast<float>(text.m_YStep);
    // The comparison is exact, so any float difference from the current height triggers a resize.
    if (required == mesh->m_Size[1])
        return;
    const float ownBase = mesh->m_BaseSize[1];
    // With parent adjustment the parent grows instead of this mesh. Its height becomes its base
    // plus whatever the text needs beyond this node's base, and never less than its base. With own
    // base 60, required 76 and parent base 200, the parent becomes 216. The text-changed flag is
    // set here even when there is no parent mesh.
    if (text.m_ParentAdjustmentV) {
        KS_UIMesh* parentMesh = m_Parent && m_Parent->m_MeshDraw ? m_Parent->m_MeshDraw->GetMesh() : nullptr;
        if (parentMesh) {
            const float height = parentMesh->m_BaseSize[1] + std::max(0.0f, required - ownBase);
            parentMesh->SetSize(parentMesh->m_Size[0], height, parentMesh->m_Size[2]);
        }
        text.Set_isTextChanged(true);
        return;
    }
    // The own height never drops below the base size. The text-changed flag is set only when the
    // text needs more than the base.
    mesh->SetSize(mesh->m_Size[0], std::max(required, ownBase), mesh->m_Size[2]);
    if (required > ownBase)
        text.Set_isTextChanged(true);
}

void KS_UIModelDraw::Render_Edit_Marks(const KS_UI_Unit_String& text, float left, float top, float right,
                                       float bottom, const float tint[4], bool caretShown)
{
    // Pen x of a caret position (in characters) on the edited line, scrolled.
    auto penX = [&](int32_t chars) {
        // Caret position n sits at the end of character n, positions[n-1], clamped to the last
        // entry. With positions {8, 16, 24}, 5 characters give 24. Position 0 or an empty list
        // gives the left edge.
        const std::vector<float>& positions = text.m_CaretPositions;
        float x = 0.0f;
        if (chars > 0 && !positions.empty())
            x = positions[static_cast<size_t>(std::min<int32_t>(chars, static_cast<int32_t>(positions.size())) - 1)];
        return left + x - text.m_EditScroll;
    };
    const float centre = (top + bottom) * 0.5f;
    // The mark box is 1.4 text sizes tall, centred on the mesh. With m_HorizontalAlign 16 it is
    // clipped to the mesh's top and bottom.
    float boxTop = centre - 0.7f * text.m_TextSize, boxBottom = centre + 0.7f * text.m_TextSize;
    if (text.m_HorizontalAlign == 16) {
        boxTop = std::max(boxTop, top);
        boxBottom = std::min(boxBottom, bottom);
    }
    // The selection is drawn only when anchor and caret differ. Its ends are ordered and clipped
    // to left..right, and it uses the tint at alpha 0.3.
    if (text.m_EditAnchor != text.m_EditCaret) {
        const float a = penX(text.m_EditAnchor), b = penX(text.m_EditCaret);
        const float colour[4] = {tint[0], tint[1], tint[2], 0.3f};
        m_MeshDraw->DrawRect(std::max(std::min(a, b), left), boxTop, std::min(std::max(a, b), right), boxBottom,
                             colour);
    }
    if (caretShown) {
        const float x = penX(text.m_EditCaret);
        // The caret is a 2-unit-wide bar at the scrolled pen x and is not clipped horizontally.
        m_MeshDraw->DrawRect(x, boxTop, x + 2.0f, boxBottom, tint);
    }
}

}  // namespace ks::ui
