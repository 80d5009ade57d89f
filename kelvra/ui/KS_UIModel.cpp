// Node data: defaults, copies, the node block and the ".f2d" file.
#include "ui/KS_UIModel.h"

#include <cstring>
#include <string>

#include "base/Logger.h"
#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"

namespace ks::ui {

using ks::base::Logger;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// ".f2d" is appended unless it occurs anywhere in the name: "menu" becomes "menu.f2d", while
// "a.f2d.bak" is left unchanged.
std::string F2DPath(const char* name)
{
    std::string path = name;
    if (!std::strstr(name, ".f2d"))
        path += ".f2d";
    return path;
}

void SetThree(float* out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The same column-major affine transform as the matrix's: m holds 16 floats, and the fourth row is
// not read.
void TransformPoint(const float* m, const float* p, float* out)
{
    out[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    out[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    out[2] = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
}

}  // namespace

KS_UIModel::KS_UIModel() : m_Show(1), m_Mesh(nullptr)
{
    // The mesh comes with Init, which the pool runs on every model it hands out.
    std::memset(m_DrawRect, 0, sizeof(m_DrawRect));
}

KS_UIModel::~KS_UIModel() { Release(); }

void KS_UIModel::Reset() { Release(); }

void KS_UIModel::Init()
{
    // The defaults are shown, unit scale, no rotation and every anchor set to 1, after which the
    // mesh is made or reset to a 1 x 1 grid.
    m_Show.store(1, std::memory_order_relaxed);
    for (int k = 0; k < 3; ++k) {
        m_Pos[k] = 0.0f;
        m_Scale[k] = 1.0f;
        m_Rotate[k] = 0.0f;
    }
    m_FullScreen = 0;
    m_Horizontal = 1;
    m_Vertical = 1;
    m_HorizontalParent = 1;
    m_VerticalParent = 1;
    for (float& gap : m_AlignGap)
        gap = 0.0f;
    m_AlignGapType = 0;
    m_UnitList.Init();
    m_TextMerged = false;
    m_VertexMerged = false;
    m_IsDrawRect = false;
    std::memset(m_DrawRect, 0, sizeof(m_DrawRect));
    MakeMesh(1, 1);
}

void KS_UIModel::MakeMesh(uint16_t gridX, uint16_t gridY)
{
    // When the mesh pool is unavailable or refuses, the model is left without a mesh and nothing
    // else is done.
    if (!m_Mesh) {
        KS_UIMeshManager* meshes = Get_UIMeshManager();
        m_Mesh = meshes ? meshes->New() : nullptr;
        if (!m_Mesh)
            return;
    }
    m_Mesh->Create(gridX, gridY);
    // Size and pivot are reset only after Create and Init_Mesh, so that SetSize works from a unit
    // size and a zero pivot.
    m_Mesh->Init_Mesh();
    // Resizing works from the stored size and pivot: a mesh that had been resized before is
    // brought back to the unit grid's first.
    for (int k = 0; k < 3; ++k) {
        m_Mesh->m_Size[k] = 1.0f;
        m_Mesh->m_Pivot[k] = 0.0f;
    }
    m_Mesh->SetSize(100.0f, 100.0f, 1.0f);
}

void KS_UIModel::InitMesh(uint16_t gridX, uint16_t gridY)
{
    // The textures are given back before the mesh is rebuilt, so the units' GPU resources do not
    // outlive the old geometry.
    ReleaseData();
    MakeMesh(gridX, gridY);
}

KS_UIModel* KS_UIModel::Copy() const
{
    KS_UIModelManager* pool = Get_UIModelManager();
    // The pool names the copy after this model; every value is then copied field by field, but the
    // draw rectangle is not copied.
    KS_UIModel* copy = pool ? pool->New(m_Name.c_str()) : nullptr;
    if (!copy)
        return nullptr;
    copy->m_Show.store(GetShow(), std::memory_order_relaxed);
    std::memcpy(copy->m_Pos, m_Pos, sizeof(m_Pos));
    std::memcpy(copy->m_Scale, m_Scale, sizeof(m_Scale));
    std::memcpy(copy->m_Rotate, m_Rotate, sizeof(m_Rotate));
    copy->m_FullScreen = m_FullScreen;
    copy->m_Horizontal = m_Horizontal;
    copy->m_Vertical = m_Vertical;
    copy->m_HorizontalParent = m_HorizontalParent;
    copy->m_VerticalParent = m_VerticalParent;
    std::memcpy(copy->m_AlignGap, m_AlignGap, sizeof(m_AlignGap));
    copy->m_AlignGapType = m_AlignGapType;
    copy->m_TextMerged = m_TextMerged;
    copy->m_VertexMerged = m_VertexMerged;
    copy->m_IsDrawRect = m_IsDrawRect;
    if (m_Mesh) {
        // SetMesh gives back the mesh the copy got from the pool; if Clone returns null, the copy
        // keeps that pooled mesh.
        if (KS_UIMesh* clone = m_Mesh->Clone())
            copy->SetMesh(clone);
    }
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind) {
        if (KS_UI_Unit* unit = m_UnitList.Get_Unit(kind))
            unit->Copy(copy->Add_Unit(kind));
    }
    // After the units, which may load textures: a copy hidden without textures holds none.
    if (copy->GetShow() > 2)
        copy->ReleaseData();
    return copy;
}

void KS_UIModel::Release()
{
    // The textures are given back first, while the units that hold them still exist.
    ReleaseData();
    if (m_Mesh) {
        // Null once shutdown has destroyed the mesh pool, which took the mesh with it.
        if (KS_UIMeshManager* meshes = Get_UIMeshManager())
            meshes->Release(m_Mesh);
        m_Mesh = nullptr;
    }
    m_UnitList.Release();
}

void KS_UIModel::ReleaseData()
{
    // Only these four unit kinds hold GPU resources; a kind the model lacks is skipped.
    if (KS_UI_Unit_Tex* tex = Get<KS_UI_Unit_Tex>())
        tex->Del_Texture();
    if (KS_UI_Unit_Mask* mask = Get<KS_UI_Unit_Mask>())
        mask->Del_Texture();
    if (KS_UI_Unit_WT* wt = Get<KS_UI_Unit_WT>())
        wt->Del_Texture();
    if (KS_UI_Unit_RenderTarget* target = Get<KS_UI_Unit_RenderTarget>())
        target->Del_Texture();
}

void KS_UIModel::SetShow(int32_t show)
{
    m_Show.store(show, std::memory_order_relaxed);
    // Values above 2 give the textures back at once; setting a lower value later does not reload
    // them.
    if (show > 2)
        ReleaseData();
}

void KS_UIModel::Set_Align_Gap(float x, float y, float z, float w)
{
    m_AlignGap[0] = x;
    m_AlignGap[1] = y;
    m_AlignGap[2] = z;
    m_AlignGap[3] = w;
}

void KS_UIModel::Set_Position(float x, float y, float z) { SetThree(m_Pos, x, y, z); }

void KS_UIModel::Set_Scale(float x, float y, float z) { SetThree(m_Scale, x, y, z); }

void KS_UIModel::Set_Rotate(float x, float y, float z) { SetThree(m_Rotate, x, y, z); }

void KS_UIModel::SetMesh(KS_UIMesh* mesh)
{
    // Setting the current mesh again returns early, so it is not handed to the pool while still in
    // use.
    if (!mesh || mesh == m_Mesh)
        return;
    if (m_Mesh) {
        if (KS_UIMeshManager* meshes = Get_UIMeshManager())
            meshes->Release(m_Mesh);
    }
    m_Mesh = mesh;
}

void KS_UIModel::Update_Draw_Rect(const ks::math::KSS_Matrix4& world)
{
    if (!m_IsDrawRect)
        return;
    const float* m = world.m;
    // The translation comes from elements 12 to 14, the column-major translation column.
    m_DrawRect[0] = m[12];
    m_DrawRect[1] = m[13];
    m_DrawRect[2] = m[14];
    // Without a mesh the corners stay zero, so the box collapses onto the world translation.
    float corners[4][3] = {};
    if (m_Mesh)
        m_Mesh->Get_Corners(corners);
    float first[3];
    TransformPoint(m, corners[0], first);
    float* low = &m_DrawRect[3];
    float* high = &m_DrawRect[6];
    // All three axes start at the first corner, but only x and y are widened below, so the box's z
    // is that corner's z: under identity, corners from 0 to 100 give a box from (0, 0) to (100,
    // 100) and a width of 100.
    for (int k = 0; k < 3; ++k)
        low[k] = high[k] = first[k];
    for (int c = 1; c < 4; ++c) {
        float p[3];
        TransformPoint(m, corners[c], p);
        for (int k = 0; k < 2; ++k) {
            if (p[k] < low[k])
                low[k] = p[k];
            if (p[k] > high[k])
                high[k] = p[k];
        }
    }
}

KSS_Branch* KS_UIModel::Save_Node_Block(KS_Json* json) const
{
    // When the block cannot be opened, null is returned and nothing is written.
    KSS_JsonBlock block(json, m_Name.c_str());
    if (!block.IsOpen())
        return nullptr;
    block.Text("Model Name", m_Name.c_str());
    block.Int("Show", GetShow());
    block.Float("Pos x", m_Pos[0]);
    block.Float("Pos y", m_Pos[1]);
    block.Float("Pos z", m_Pos[2]);
    block.Float("Scale x", m_Scale[0]);
    block.Float("Scale y", m_Scale[1]);
    block.Float("Scale z", m_Scale[2]);
    block.Float("Rotate x", m_Rotate[0]);
    block.Float("Rotate y", m_Rotate[1]);
    block.Float("Rotate z", m_Rotate[2]);
    // FullScreen is written as 0 or 1 whatever value is stored.
    block.Int("FullScreen", m_FullScreen != 0 ? 1 : 0);
    block.Int("Horizontal", m_Horizontal);
    block.Int("Vertical", m_Vertical);
    block.Int("Horizontal Parent", m_HorizontalParent);
    block.Int("Vertical Parent", m_VerticalParent);
    block.Float("Align Gap x", m_AlignGap[0]);
    block.Float("Align Gap y", m_AlignGap[1]);
    block.Float("Align Gap z", m_AlignGap[2]);
    block.Float("Align Gap w", m_AlignGap[3]);
    block.Int("Align Gap Type", m_AlignGapType);
    block.Bool("Text Merged", m_TextMerged);
    block.Bool("Vertex Merged", m_VertexMerged);
    block.Bool("Is Draw Rect", m_IsDrawRect);
    // The mesh and the units write through json directly; they follow the model's own values so
    // that they land inside this block.
    if (m_Mesh)
        m_Mesh->Save(json);
    block.Int("Units Count", m_UnitList.Get_Count());
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind) {
        if (KS_UI_Unit* unit = m_UnitList.Get_Unit(kind))
            unit->Save(json);
    }
    return block.m_Branch;
}

void KS_UIModel::Load_Node_Block(KS_Json* json, KSS_Branch* block)
{
    if (!json || !block)
        return;
    // The caller's current branch is saved and restored at the end, so loading leaves the document
    // positioned as it was.
    KSS_Branch* previous = json->GetCurrentBranch();
    json->SetCurrentBranch(block);
    m_Name = json->Get_char("Model Name");
    m_Show.store(json->Get_int("Show"), std::memory_order_relaxed);
    m_FullScreen = json->Get_int("FullScreen") != 0 ? 1 : 0;
    m_Horizontal = json->Get_int("Horizontal");
    m_Vertical = json->Get_int("Vertical");
    m_HorizontalParent = json->Get_int("Horizontal Parent");
    m_VerticalParent = json->Get_int("Vertical Parent");
    m_AlignGapType = json->Get_int("Align Gap Type");
    m_Pos[0] = json->Get_float("Pos x");
    m_Pos[1] = json->Get_float("Pos y");
    m_Pos[2] = json->Get_float("Pos z");
    m_Scale[0] = json->Get_float("Scale x");
    m_Scale[1] = json->Get_float("Scale y");
    m_Scale[2] = json->Get_float("Scale z");
    m_Rotate[0] = json->Get_float("Rotate x");
    m_Rotate[1] = json->Get_float("Rotate y");
    m_Rotate[2] = json->Get_float("Rotate z");
    m_AlignGap[0] = json->Get_float("Align Gap x");
    m_AlignGap[1] = json->Get_float("Align Gap y");
    m_AlignGap[2] = json->Get_float("Align Gap z");
    m_AlignGap[3] = json->Get_float("Align Gap w");
    m_TextMerged = json->Get_bool("Text Merged");
    m_VertexMerged = json->Get_bool("Vertex Merged");
    m_IsDrawRect = json->Get_bool("Is Draw Rect");
    // A missing mesh is taken from the pool but not reset to a grid; its data comes from Load.
    if (!m_Mesh) {
        KS_UIMeshManager* meshes = Get_UIMeshManager();
        m_Mesh = meshes ? meshes->New() : nullptr;
    }
    if (m_Mesh)
        m_Mesh->Load(json);
    // "Units Count" is not read: the count follows from the blocks present.
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind) {
        // Each unit block is found by its kind's name under this node block, and only kinds that
        // have a block are added.
        KSS_Branch* unitBlock = json->FindBranch(kUnitBlockNames[kind], block);
        if (!unitBlock)
            continue;
        if (KS_UI_Unit* unit = m_UnitList.Add_Unit(kind)) {
            // Each unit reads with its own block current, and the node block is made current again
            // before the next kind is looked up.
            json->SetCurrentBranch(unitBlock);
            unit->Load(json);
            json->SetCurrentBranch(block);
        }
    }
    json->SetCurrentBranch(previous);
}

bool KS_UIModel::Save_F2D(const char* name) const
{
    if (!name)
        return false;
    KS_Json json;
    // A fresh document, so the node block is written at its root.
    json.Create();
    if (!Save_Node_Block(&json))
        return false;
    return json.SaveFileName(F2DPath(name).c_str());
}

bool KS_UIModel::Load_F2D(const char* name)
{
    if (!name)
        return false;
    const std::string path = F2DPath(name);
    // The path is logged before the load is tried, so it appears in the log even when the file is
    // missing.
    Logger::Report(nullptr, "ks::file::KS_Json::LoadFileNew", "KS_Json::LoadFileNew :  %s", path.c_str());
    KS_Json json;
    if (!json.LoadFileName(path.c_str()))
        return false;
    KSS_Branch* root = json.GetRoot();
    if (root && !root->m_list.empty()) {
        // Only the first member of the root is read, and only when it is a branch rather than a
        // list.
        KSS_Branch* first = root->m_list[0].Child();
        // The member's name is not compared with anything.
        if (first && !first->m_IsList)
            Load_Node_Block(&json, first);
    }
    // True once the file parses, even when no node block was found in it.
    return true;
}

}  // namespace ks::ui
