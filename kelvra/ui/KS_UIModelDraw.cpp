// Scene nodes: life in the node pool, the child list and the finders the node functions use.
#include "ui/KS_UIModelDraw.h"

#include <algorithm>
#include <cstring>

#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIMeshDrawManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/NodeRelease.h"

namespace ks::ui {

KS_UIModelDraw::KS_UIModelDraw() : m_Model(nullptr), m_MeshDraw(nullptr), m_Parent(nullptr), m_ChildCount(0)
{
    Init();
}

KS_UIModelDraw::~KS_UIModelDraw() { Release(); }

void KS_UIModelDraw::Reset()
{
    Node_Released(this);
    if (KS_UIModelDrawManager* pool = Get_UIModelDrawManager())
        pool->Forget(this);
    Release();
}

void KS_UIModelDraw::Init()
{
    m_Model = nullptr;
    m_MeshDraw = nullptr;
    m_AlignMatrix.Identity();
    std::memset(m_SavedMeshSize, 0, sizeof(m_SavedMeshSize));
    std::memset(m_SavedMeshPivot, 0, sizeof(m_SavedMeshPivot));
    m_IsSceneRoot = false;
    m_NoSave = false;
    m_IsSubScene = false;
    m_Parent = nullptr;
    m_Children.clear();
    m_ChildCount = 0;
    m_MoveMatrix.Identity();
    m_GestureFlags = 0;
    m_LastPointer[0] = m_LastPointer[1] = 0.0f;
    m_DrawKind = 0;
    m_Value1 = -1;
    m_Value2 = -1;
    m_RenderHook = nullptr;
    m_ReUpdate = false;
}

bool KS_UIModelDraw::Create(KS_UIModel* model)
{
    if (!model || !model->GetMesh())
        return false;
    m_Model = model;
    m_Name = model->m_Name;
    KS_UIMeshDrawManager* draws = Get_UIMeshDrawManager();
    if (m_MeshDraw && draws)
        draws->Release(m_MeshDraw);
    m_MeshDraw = draws ? draws->New() : nullptr;
    if (m_MeshDraw)
        m_MeshDraw->Create(model->GetMesh());
    return true;
}

void KS_UIModelDraw::Release()
{
    Remove_Parent();
    // The pools are null once shutdown has destroyed them (and the objects with them).
    if (m_Model) {
        if (KS_UIModelManager* models = Get_UIModelManager())
            models->Release(m_Model);
        m_Model = nullptr;
    }
    if (m_MeshDraw) {
        if (KS_UIMeshDrawManager* draws = Get_UIMeshDrawManager())
            draws->Release(m_MeshDraw);
        m_MeshDraw = nullptr;
    }
    Delete_AllChild();
    m_AlignMatrix.Identity();
    m_Value1 = -1;
    m_Value2 = -1;
    m_RenderHook = nullptr;
    std::memset(m_SavedMeshSize, 0, sizeof(m_SavedMeshSize));
    std::memset(m_SavedMeshPivot, 0, sizeof(m_SavedMeshPivot));
    m_TrackBindings.clear();
}

bool KS_UIModelDraw::IsSelfOrAncestor(const KS_UIModelDraw* node) const
{
    for (const KS_UIModelDraw* up = this; up; up = up->m_Parent)
        if (up == node)
            return true;
    return false;
}

void KS_UIModelDraw::Add_Child(KS_UIModelDraw* child)
{
    if (!child || IsSelfOrAncestor(child))
        return;
    child->Remove_Parent();
    m_Children.push_back(child);
    m_ChildCount = static_cast<uint32_t>(m_Children.size());
    child->m_Parent = this;
}

void KS_UIModelDraw::Remove_Parent()
{
    if (!m_Parent)
        return;
    std::vector<KS_UIModelDraw*>& siblings = m_Parent->m_Children;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found != siblings.end())
        siblings.erase(found);
    m_Parent->m_ChildCount = static_cast<uint32_t>(siblings.size());
    m_Parent = nullptr;
}

void KS_UIModelDraw::Delete_AllChild()
{
    // Taken out first: a child going back to the pool would otherwise leave this very list.
    std::vector<KS_UIModelDraw*> children;
    children.swap(m_Children);
    m_ChildCount = 0;
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    for (KS_UIModelDraw* child : children) {
        if (!child)
            continue;
        child->m_Parent = nullptr;
        if (pool)
            pool->Release(child);
    }
}

uint32_t KS_UIModelDraw::Get_EventID() const
{
    const KS_UI_Unit_Event* event = m_Model ? m_Model->Get<KS_UI_Unit_Event>() : nullptr;
    return event ? static_cast<uint32_t>(event->m_EventID) : 0;
}

KS_UIModelDraw* KS_UIModelDraw::FindByEvent(uint32_t id, bool skipSceneRoots)
{
    if (id == 0 || !m_Model)
        return nullptr;
    if (Get_EventID() == id)
        return this;
    const KS_UI_Unit_KSS* subScenes = m_Model->Get<KS_UI_Unit_KSS>();
    for (KS_UIModelDraw* child : m_Children) {
        if (!child || (subScenes && subScenes->IsLoadedNode(child)) || (skipSceneRoots && child->m_IsSceneRoot))
            continue;
        if (KS_UIModelDraw* found = child->FindByEvent(id, skipSceneRoots))
            return found;
    }
    return nullptr;
}

KS_UIModelDraw* KS_UIModelDraw::Get_SceneRoot()
{
    KS_UIModelDraw* top = this;
    for (KS_UIModelDraw* up = this; up; up = up->m_Parent) {
        if (up->m_IsSceneRoot)
            return up;
        top = up;
    }
    return top;
}

bool KS_UIModelDraw::Set_Show(uint32_t id, bool show)
{
    KS_UIModelDraw* target = id == 0 ? this : FindByEvent(id, false);
    if (!target || !target->m_Model)
        return false;
    if (show)
        target->m_Model->SetShow(1);
    else if (target->m_Model->GetShow() < 2)
        target->m_Model->SetShow(2);
    return true;
}

void KS_UIModelDraw::Child_CheckBox(KS_UIModelDraw* child, bool flag)
{
    if (!child)
        return;
    const KS_UIModelDraw* checked = flag ? child : (m_Children.empty() ? nullptr : m_Children.front());
    for (KS_UIModelDraw* sibling : m_Children) {
        KS_UI_Unit_Button* button = sibling && sibling->m_Model ? sibling->m_Model->Get<KS_UI_Unit_Button>() : nullptr;
        if (button && button->m_CheckBox)
            button->m_Selected = sibling == checked;
    }
}

bool KS_UIModelDraw::Get_Draw_Rect(float box[4]) const
{
    if (!m_Model || !m_MeshDraw)
        return false;
    float corners[4][3] = {};
    if (KS_UIMesh* mesh = m_MeshDraw->GetMesh())
        mesh->Get_Corners(corners);
    const float* m = m_MeshDraw->m_WorldMatrix.m;
    for (int c = 0; c < 4; ++c) {
        const float* p = corners[c];
        const float x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        if (c == 0 || x < box[0])
            box[0] = x;
        if (c == 0 || y < box[1])
            box[1] = y;
        if (c == 0 || x > box[2])
            box[2] = x;
        if (c == 0 || y > box[3])
            box[3] = y;
    }
    return true;
}

// ---- Scene-tree operations that event actions call: empty until the scene tree fills them in.

bool KS_UIModelDraw::Load_File(const char*) { return false; }

void KS_UIModelDraw::Save_File(const char*) {}

KS_UIModelDraw* KS_UIModelDraw::Load_KSS_Child(const char*) { return nullptr; }

KS_UIModelDraw* KS_UIModelDraw::Load_Child_Scene(const char*) { return nullptr; }

bool KS_UIModelDraw::Remove_KSS_Child(int32_t) { return false; }

bool KS_UIModelDraw::Last_Child(KS_UIModelDraw* child)
{
    // As Add_Child takes it: out of its list first, never below itself.
    if (!child || IsSelfOrAncestor(child))
        return false;
    Add_Child(child);
    return true;
}

bool KS_UIModelDraw::Up_Child(KS_UIModelDraw*) { return false; }

void KS_UIModelDraw::Set_ColorID(int32_t) {}

void KS_UIModelDraw::Child_Move_Use(int32_t) {}

void KS_UIModelDraw::Timeline_Command(int32_t) {}

void KS_UIModelDraw::Update_String() {}

// ---- End of the scene-tree operations.

}  // namespace ks::ui
