// Scene nodes: the update pass (Lua hooks, visibility, timelines, the pushes, children) and the
// timeline binding.
#include "ui/KS_UIModelDraw.h"

#include <algorithm>

#include "base/Logger.h"
#include "effect/KS_Emitter.h"
#include "renderer/KSystem.h"
#include "renderer/KS_WinGL.h"
#include "timeline/KS_Timeline.h"
#include "timeline/KS_TrackVector3.h"
#include "ui/ChosenChildren.h"
#include "ui/KI_UIScript.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

namespace ks::ui {

using ks::base::Logger;
using ks::math::KSS_Matrix4;
using ks::renderer::KS_WinGL;
using ks::renderer::KSystem;
using ks::timeline::KS_Track;
using ks::timeline::KS_TrackVector3;

namespace {

// The most times one frame repeats a node's pass for its reUpdate flag.
constexpr int kMaxReUpdates = 8;

// The Move unit's range is kept centred on the parent's mesh; the knob's position follows the
// moved range, the node's own position stays.
void Reanchor_Move(KS_UIModelDraw* node)
{
    KS_UI_Unit_Move* move = node->m_Model->Get<KS_UI_Unit_Move>();
    const KS_UIMesh* parentMesh = node->m_Parent && node->m_Parent->m_Model ? node->m_Parent->m_Model->GetMesh() : nullptr;
    if (!move || !node->m_Parent || move->m_Condition < 3 || move->m_Condition > 5)
        return;
    const float hw = parentMesh ? parentMesh->m_Size[0] / 2.0f : 0.0f;
    const float hh = parentMesh ? parentMesh->m_Size[1] / 2.0f : 0.0f;
    const bool offX = move->m_Left != -hw;
    const bool offY = move->m_Top != -hh;
    // Condition 5 moves both ranges once either is off centre.
    const bool both = move->m_Condition == 5 && (offX || offY);
    const bool horizontal = both || (move->m_Condition == 3 && offX);
    const bool vertical = both || (move->m_Condition == 4 && offY);
    if (horizontal) {
        move->m_PosX -= move->m_Left + hw;
        move->m_Left = -hw;
        move->m_Right = hw;
    }
    if (vertical) {
        move->m_PosY -= move->m_Top + hh;
        move->m_Top = -hh;
        move->m_Bottom = hh;
    }
    if (horizontal || vertical) {
        move->m_DragX = move->m_PosX;
        move->m_DragY = move->m_PosY;
    }
}

}  // namespace

int32_t KS_UIModelDraw::Update(uint32_t elapsedLow, uint32_t elapsedHigh)
{
    if (!m_MeshDraw || !m_Model)
        return 0;
    Reanchor_Move(this);
    // A type-1 hook replaces the node's whole update.
    if (KS_UI_Unit_Lua::Call_Param(this, KS_UI_Unit_Lua::REPLACE_UPDATE, m_Parent, elapsedLow))
        return 0;
    KS_UI_Unit_Lua::Call_Param(this, KS_UI_Unit_Lua::BEFORE_UPDATE, m_Parent, elapsedLow);
    // A hook may have released this node's model.
    if (!m_Model || !m_MeshDraw || m_Model->GetShow() >= 2)
        return 0;
    const uint64_t elapsed = (static_cast<uint64_t>(elapsedHigh) << 32) | elapsedLow;
    const float dt = static_cast<float>(elapsed) * 0.001f;

    // The tracks are set from this unit's own time: nodes sharing a file do not speed it up.
    KS_UI_Unit_Timeline* timeline = m_Model->Get<KS_UI_Unit_Timeline>();
    if (timeline && timeline->Advance(dt))
        Apply_Timeline();
    if (KS_UI_Unit_UIEffect* effect = m_Model->Get<KS_UI_Unit_UIEffect>())
        if (effect->m_Emitter)
            effect->m_Emitter->Update(dt);
    if (KS_UI_Unit_2DSpine* spine = m_Model->Get<KS_UI_Unit_2DSpine>())
        if (!m_Model->Get<KS_UI_Unit_RenderTarget>())
            spine->Update(dt);

    if (m_Model->Get<KS_UI_Unit_RenderTarget>()) {
        const bool moved = Push_Layout();
        // A shown render-target node's children are updated by its render pass.
        if (m_Model->GetShow() == 0)
            Update_Child(elapsedLow, elapsedHigh);
        Pop_Layout(moved);
    } else {
        Update_Pass(elapsedLow, elapsedHigh, dt);
        for (int repeat = 0; m_ReUpdate && m_Model && repeat < kMaxReUpdates; ++repeat) {
            Logger::Report(nullptr, "ks::ui::KS_UIModelDraw::Update", "#### Update Re Update : true");
            Update_Pass(elapsedLow, elapsedHigh, dt);
        }
        m_ReUpdate = false;
    }
    KS_UI_Unit_Lua::Call_Param(this, KS_UI_Unit_Lua::AFTER_UPDATE, m_Parent, elapsedLow);
    return 0;
}

void KS_UIModelDraw::Update_Pass(uint32_t elapsedLow, uint32_t elapsedHigh, float)
{
    m_ReUpdate = false;
    const bool moved = Push_Layout();
    KS_UI_Unit_WT* wt = m_Model->Get<KS_UI_Unit_WT>();
    if (wt && wt->m_State == 1) {
        // The subtree is composited into the writable texture instead of being updated.
        float tint[4];
        Get_Tint(tint);
        ks::renderer::KS_Texture* texture = Select_Texture(tint);
        KSS_Matrix4 pad;
        Get_TouchPad_Offset(&pad);
        Push_Matrix(pad);
        Render_WT_Child(texture, pad);
        Pop_Matrices(1);
        wt->End();
        m_DrawKind = 2;
    } else if (m_DrawKind == 0 || m_DrawKind == 3) {
        Fit_Text();
        // A Touch Pad scrolls its children only.
        const bool pad = m_Model && m_Model->Get<KS_UI_Unit_TouchPad>();
        if (pad) {
            KSS_Matrix4 offset;
            Get_TouchPad_Offset(&offset);
            Push_Matrix(offset);
        }
        Update_Child(elapsedLow, elapsedHigh);
        if (pad)
            Pop_Matrices(1);
    }
    Pop_Layout(moved);
}

void KS_UIModelDraw::Update_One_Child(KS_UIModelDraw* child, uint32_t elapsedLow, uint32_t elapsedHigh)
{
    child->Update(elapsedLow, elapsedHigh);
    Widen_Draw_Rect(child);
}

void KS_UIModelDraw::Widen_Draw_Rect(const KS_UIModelDraw* child)
{
    // A shown child with a draw rectangle widens this node's.
    if (!m_Model || !child->m_Model || !m_Model->Is_Draw_Rect() || !child->m_Model->Is_Draw_Rect() ||
        child->m_Model->GetShow() != 1)
        return;
    float* own = m_Model->m_DrawRect;
    const float* other = child->m_Model->m_DrawRect;
    for (int k = 3; k < 6; ++k)
        own[k] = std::min(own[k], other[k]);
    for (int k = 6; k < 9; ++k)
        own[k] = std::max(own[k], other[k]);
}

void KS_UIModelDraw::Update_Child(uint32_t elapsedLow, uint32_t elapsedHigh)
{
    if (!m_Model)
        return;
    const KS_UI_Unit_Choice* choice = m_Model->Get<KS_UI_Unit_Choice>();
    if (choice && choice->Get_Choice() != 0 && !m_Children.empty()) {
        Update_Choice(elapsedLow, elapsedHigh);
        return;
    }
    if (m_Model->Get<KS_UI_Unit_Node>()) {
        Update_Node(elapsedLow, elapsedHigh);
        return;
    }
    // By index, the length read again after each child: hooks may add or remove nodes.
    for (size_t i = 0; i < m_Children.size() && m_Model; ++i)
        if (KS_UIModelDraw* child = m_Children[i])
            Update_One_Child(child, elapsedLow, elapsedHigh);
}

void KS_UIModelDraw::Update_Choice(uint32_t elapsedLow, uint32_t elapsedHigh)
{
    Visit_Chosen([&](KS_UIModelDraw* child) { Update_One_Child(child, elapsedLow, elapsedHigh); });
}

void KS_UIModelDraw::Visit_Chosen(const std::function<void(KS_UIModelDraw*)>& visit)
{
    const KS_UI_Unit_Choice* choice = m_Model ? m_Model->Get<KS_UI_Unit_Choice>() : nullptr;
    if (!choice)
        return;
    // Child n counted from 1; positions the list no longer holds are passed over.
    ForChosen(choice->Get_Choice(), choice->Get_EndChoice(), static_cast<int32_t>(m_Children.size()),
              [&](int32_t n) {
                  if (n < 1 || !m_Model || static_cast<size_t>(n) > m_Children.size())
                      return;
                  KS_UIModelDraw* child = m_Children[static_cast<size_t>(n - 1)];
                  if (!child)
                      return;
                  if (child->m_Model)
                      child->m_Model->SetShow(1);
                  visit(child);
              });
}

void KS_UIModelDraw::Update_Node(uint32_t elapsedLow, uint32_t elapsedHigh)
{
    const KS_UI_Unit_Node* items = m_Model ? m_Model->Get<KS_UI_Unit_Node>() : nullptr;
    if (!items)
        return;
    const bool acrossX = items->m_NodeType != 0;
    float offset = 0.0f;
    for (size_t i = 0; m_Model && i < items->m_Items.size(); ++i) {
        KS_UIModelDraw* node = items->m_Items[i];
        // A listed node that left this node is not laid out here.
        if (!node || node->m_Parent != this || !node->m_Model || node->m_Model->GetShow() != 1 ||
            !node->m_Model->Is_Draw_Rect())
            continue;
        KSS_Matrix4 step;
        step.Identity();
        step.m[acrossX ? 12 : 13] = offset;
        Push_Matrix(step);
        Update_One_Child(node, elapsedLow, elapsedHigh);
        Pop_Matrices(1);
        if (node->m_Model)
            offset += acrossX ? node->m_Model->Get_Draw_Rect_W() : node->m_Model->Get_Draw_Rect_H();
        // The update may have changed this node's units.
        items = m_Model ? m_Model->Get<KS_UI_Unit_Node>() : nullptr;
        if (!items)
            return;
    }
}

void KS_UIModelDraw::Bind_Timeline()
{
    KS_UI_Unit_Timeline* timeline = m_Model ? m_Model->Get<KS_UI_Unit_Timeline>() : nullptr;
    if (!timeline)
        return;
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind)
        if (KS_UI_Unit* unit = m_Model->Get_Unit(kind))
            unit->BindTracks(timeline);
    if (m_TrackBindings.empty()) {
        for (const char* name : {"Position", "Rotation", "Scale"})
            m_TrackBindings.push_back(KSS_UnitParam{name, 2, nullptr});
    }
    for (KSS_UnitParam& binding : m_TrackBindings)
        binding.m_Track = timeline->m_Timeline ? timeline->m_Timeline->FindTrack(binding.m_Name.c_str()) : nullptr;
}

void KS_UIModelDraw::Apply_Timeline()
{
    if (!m_Model)
        return;
    for (const KSS_UnitParam& binding : m_TrackBindings) {
        // Node parameters take three-value tracks only.
        const KS_Track* track = binding.m_Track;
        if (!track || track->m_ValueKind != 2)
            continue;
        float* target = nullptr;
        if (binding.m_Name == "Position")
            target = m_Model->m_Pos;
        else if (binding.m_Name == "Rotation")
            target = m_Model->m_Rotate;
        else if (binding.m_Name == "Scale")
            target = m_Model->m_Scale;
        if (target)
            static_cast<const KS_TrackVector3*>(track)->Evaluate(track->m_Time, target);
    }
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind)
        if (KS_UI_Unit* unit = m_Model->Get_Unit(kind))
            unit->ApplyTracks();
}

void KS_UIModelDraw::Control_Timeline(int32_t mode)
{
    if (KS_UI_Unit_Timeline* timeline = m_Model ? m_Model->Get<KS_UI_Unit_Timeline>() : nullptr)
        timeline->Control(mode);
}

}  // namespace ks::ui
