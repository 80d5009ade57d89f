// The Model_* node functions.
#include "ui/ModelFunctions.h"

#include <string>

#include "renderer/KS_Texture.h"
#include "renderer/TextureAccess.h"

#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Units.h"

namespace ks::ui {

namespace {

KS_UIModelDraw* FindPlain(KS_UIModelDraw* node, uint32_t id) { return node ? node->FindByEvent(id, false) : nullptr; }

// Differs from FindPlain only in passing true to FindByEvent; a null node gives null in both.
KS_UIModelDraw* FindBounded(KS_UIModelDraw* node, uint32_t id)
{
    return node ? node->FindByEvent(id, true) : nullptr;
}

// Id 0 names the node itself.
KS_UIModelDraw* FindBoundedOrSelf(KS_UIModelDraw* node, uint32_t id)
{
    return id == 0 ? node : FindBounded(node, id);
}

template <class T>
T* UnitOf(const KS_UIModelDraw* node)
{
    // Null when the node, its model or that unit slot is missing.
    return node && node->m_Model ? node->m_Model->Get<T>() : nullptr;
}

KS_UIMesh* MeshOf(const KS_UIModelDraw* node)
{
    return node && node->m_MeshDraw ? node->m_MeshDraw->GetMesh() : nullptr;
}

// The Texture unit's frame at `frame`, or null when there is none (past the count, empty slot).
KSS_TexFrame* FrameOf(KS_UI_Unit_Tex* tex, uint32_t frame)
{
    // FrameCount is the smaller of Count and the list, so with 3 frames and Count 2, frame 2 gives
    // null. A null slot within range is returned as null too.
    if (frame >= static_cast<uint32_t>(tex->FrameCount()))
        return nullptr;
    return tex->m_Frames[frame];
}

}  // namespace

void Model_Set_Show(KS_UIModelDraw* node, uint32_t id, bool show)
{
    if (node)
        node->Set_Show(id, show);
}

bool Model_Set_CheckBox(KS_UIModelDraw* node, uint32_t id, bool check)
{
    KS_UIModelDraw* target = FindPlain(node, id);
    // The parent's Child_CheckBox does the checking, so a node without a parent is refused.
    if (!target || !target->m_Parent)
        return false;
    target->m_Parent->Child_CheckBox(target, check);
    return true;
}

bool Model_Set_Check(KS_UIModelDraw* node, uint32_t id, bool check)
{
    KS_UIModelDraw* target = FindPlain(node, id);
    if (!target)
        return false;
    KS_UI_Unit_Button* button = UnitOf<KS_UI_Unit_Button>(target);
    // True whenever the node is found; the flag changes only on a button that is a check box.
    if (button && button->m_CheckBox)
        button->m_Selected = check;
    return true;
}

bool Model_Get_Check(KS_UIModelDraw* node, uint32_t id)
{
    const KS_UI_Unit_Button* button = UnitOf<KS_UI_Unit_Button>(FindPlain(node, id));
    return button && button->m_CheckBox && button->m_Selected;
}

bool Model_Choice(KS_UIModelDraw* node, uint32_t id, uint32_t choice)
{
    KS_UI_Unit_Choice* unit = UnitOf<KS_UI_Unit_Choice>(FindPlain(node, id));
    if (!unit)
        return false;
    // The unsigned index is cast to int32_t for the unit.
    unit->Set_Choice(static_cast<int32_t>(choice));
    return true;
}

bool Model_Choice_Range(KS_UIModelDraw* node, uint32_t id, uint32_t choice, uint32_t choiceEnd)
{
    KS_UI_Unit_Choice* unit = UnitOf<KS_UI_Unit_Choice>(FindPlain(node, id));
    if (!unit)
        return false;
    unit->Set_Choice(static_cast<int32_t>(choice));
    unit->Set_EndChoice(static_cast<int32_t>(choiceEnd));
    return true;
}

KS_UIModelDraw* Model_Find_Child(KS_UIModelDraw* node, uint32_t id) { return FindPlain(node, id); }

KS_UIModel* Model_Find_Child_Model(KS_UIModelDraw* node, uint32_t id)
{
    KS_UIModelDraw* target = FindPlain(node, id);
    return target ? target->m_Model : nullptr;
}

void Model_Set_Text(KS_UIModelDraw* node, uint32_t id, const char* text)
{
    KS_UI_Unit_String* unit = UnitOf<KS_UI_Unit_String>(FindBounded(node, id));
    if (!unit)
        return;
    // Setting the text alone does not rebuild the drawn layout; SetRenderString does.
    unit->Set_strText(text);
    unit->SetRenderString();
}

const char* Model_Get_Text(KS_UIModelDraw* node, uint32_t id)
{
    const KS_UI_Unit_String* unit = UnitOf<KS_UI_Unit_String>(FindBounded(node, id));
    if (!unit)
        return nullptr;
    // A copy: another thread may replace the unit's text while the caller reads it.
    thread_local std::string s_Text;
    // The pointer stays valid until this thread's next Model_Get_Text call.
    s_Text = unit->Get_strText();
    return s_Text.c_str();
}

bool Model_Change_Texture(KS_UIModelDraw* node, uint32_t id, uint32_t frame)
{
    // False when the frame is missing, so Select only ever gets an index below FrameCount.
    KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(FindBoundedOrSelf(node, id));
    if (!tex || !FrameOf(tex, frame))
        return false;
    tex->Select(static_cast<int32_t>(frame));
    return true;
}

bool Model_Change_TextureFile(KS_UIModelDraw* node, uint32_t id, uint32_t frame, const char* file)
{
    KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(FindBoundedOrSelf(node, id));
    KSS_TexFrame* target = tex ? FrameOf(tex, frame) : nullptr;
    if (!target)
        return false;
    const char* name = file ? file : "";
    // The same name returns true without reloading, even when that frame holds no texture.
    if (target->m_Name == name)
        return true;
    // The old reference goes back before the rename. On a failed load the frame keeps the new name
    // with no texture and the call returns false.
    target->ReleaseTexture();
    target->m_Name = name;
    if (!ks::renderer::LoadTextureAndAtlas(name, target->m_Texture))
        return false;
    const ks::renderer::KS_Texture* texture = target->m_Texture;
    target->m_ImageW = texture->m_ImageSize[0];
    target->m_ImageH = texture->m_ImageSize[1];
    target->m_TexW = texture->m_TextureSize[0];
    target->m_TexH = texture->m_TextureSize[1];
    target->m_UV[0] = 0.0f;
    target->m_UV[1] = 0.0f;
    // The UVs cover the image's share of the texture: a 300x200 image in 512x256 gives right
    // 0.5859 and bottom 0.78125.
    target->m_UV[2] = target->m_ImageW / target->m_TexW;
    target->m_UV[3] = target->m_ImageH / target->m_TexH;
    return true;
}

uint32_t Model_Get_Texture_ID(KS_UIModelDraw* node)
{
    const KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(node);
    // Select is returned as stored, even past the frames; 0 when the node has no Texture unit.
    return tex ? static_cast<uint32_t>(tex->m_Select) : 0;
}

bool Model_Del_Child(KS_UIModelDraw* node)
{
    if (!node)
        return false;
    // The unit's item list is emptied before the children are deleted.
    if (KS_UI_Unit_Node* items = UnitOf<KS_UI_Unit_Node>(node))
        items->Remove_All();
    node->Delete_AllChild();
    return true;
}

KS_UI_Unit_Node* Model_Get_Unit_Node(KS_UIModelDraw* node, uint32_t id)
{
    // The node's own unit wins; id is searched only when the node has none.
    if (KS_UI_Unit_Node* own = UnitOf<KS_UI_Unit_Node>(node))
        return own;
    return UnitOf<KS_UI_Unit_Node>(FindBounded(node, id));
}

void Model_Add_NodeItem(KS_UIModelDraw* node, KS_UIModelDraw* item)
{
    KS_UI_Unit_Node* items = UnitOf<KS_UI_Unit_Node>(node);
    if (!items)
        return;
    // A node is never below itself, and never twice in a child list.
    if (item && (items->HasItem(item) || node->IsSelfOrAncestor(item)))
        return;
    // An item that would sit too deep is refused, and not recorded.
    if (item && !node->Add_Child(item))
        return;
    // A null item skips both checks and Add_Child and is recorded as it is.
    items->Add_Item(item);
}

void Model_Init_TouchPad(KS_UIModelDraw* node)
{
    if (KS_UI_Unit_TouchPad* pad = UnitOf<KS_UI_Unit_TouchPad>(node)) {
        // The offset goes back to 0 with no clamping.
        pad->m_PosX = 0.0f;
        pad->m_PosY = 0.0f;
    }
}

void Model_Move_TouchPad(KS_UIModelDraw* node, float dx, float dy)
{
    KS_UI_Unit_TouchPad* pad = UnitOf<KS_UI_Unit_TouchPad>(node);
    if (!pad)
        return;
    pad->m_PosX += dx;
    pad->m_PosY += dy;
    // The offset is summed first, then the node's Clamp_TouchPad runs on the result.
    node->Clamp_TouchPad();
}

void Model_Set_Color(KS_UIModelDraw* node, uint32_t id, float r, float g, float b, float a)
{
    KS_UIModelDraw* target = FindBounded(node, id);
    if (!target)
        return;
    // A node may have both units, and each one present is updated.
    if (KS_UI_Unit_Color* color = UnitOf<KS_UI_Unit_Color>(target))
        color->Set_Color(r, g, b, a);
    // The text's layout carries the colour.
    if (KS_UI_Unit_String* text = UnitOf<KS_UI_Unit_String>(target))
        text->SetRenderString();
}

namespace {

// The bar below the root and both meshes, its own and its parent's; false when one is missing.
bool FindBar(KS_UIModelDraw* node, uint32_t id, KS_UIMesh*& bar, KS_UIMesh*& parent)
{
    KS_UIModelDraw* target = FindBounded(node, id);
    // The width is measured against the parent's mesh, so a node without a parent is refused.
    if (!target || !target->m_Parent)
        return false;
    bar = MeshOf(target);
    parent = MeshOf(target->m_Parent);
    return bar && parent;
}

}  // namespace

void Model_ProgressBar(KS_UIModelDraw* node, uint32_t id, int32_t current, int32_t maximum)
{
    KS_UIMesh* bar;
    KS_UIMesh* parent;
    if (!FindBar(node, id, bar, parent))
        return;
    const float full = parent->m_Size[0];
    // With parent width 200, current 30 and maximum 120, the width is 50. A maximum of 0 or less
    // gives the full width.
    const float width = maximum > 0 ? static_cast<float>(current) / static_cast<float>(maximum) * full : full;
    bar->SetSize(width, bar->m_Size[1], bar->m_Size[2]);
}

void Model_ProgressBar2(KS_UIModelDraw* node, uint32_t id, int32_t current, int32_t maximum, int32_t minimum)
{
    KS_UIMesh* bar;
    KS_UIMesh* parent;
    if (!FindBar(node, id, bar, parent))
        return;
    const float full = parent->m_Size[0];
    // A zero maximum or parent width empties the bar, which also avoids dividing by zero below.
    if (maximum <= 0 || full <= 0.0f) {
        bar->SetSize(0.0f, bar->m_Size[1], bar->m_Size[2]);
        return;
    }
    // least is the minimum width as a share of the full width. With full 200, minimum 20, current
    // 5 and maximum 100: least is 0.1 and done is 0.05, so the width is held at 20.
    const float least = static_cast<float>(minimum) / full;
    const float done = static_cast<float>(current) / static_cast<float>(maximum);
    bar->SetSize(full * (least > done ? least : done), bar->m_Size[1], bar->m_Size[2]);
    // Held at its minimum width, a nine-slice bar shows the progress by fading.
    if (bar->IsNineSlice() && bar->m_Color) {
        // In that example alpha is 0.05 / 0.1 = 0.5; above the minimum it is 1.
        const float alpha = least > done ? done / least : 1.0f;
        for (uint32_t v = 0; v < bar->m_VCount; ++v) {
            // Four floats (RGBA) per vertex: each vertex becomes white with the computed alpha.
            bar->m_Color[v * 4] = bar->m_Color[v * 4 + 1] = bar->m_Color[v * 4 + 2] = 1.0f;
            bar->m_Color[v * 4 + 3] = alpha;
        }
    }
}

}  // namespace ks::ui
