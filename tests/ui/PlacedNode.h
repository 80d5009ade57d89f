// Scene nodes built by the drawing tests: a w x h mesh centred at (x, y), both as the update
// pass would place it (centred on the parent's centre, or the screen's for a root, plus its
// position) and in the world matrix that pass would leave.
#pragma once
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"

namespace kstest {

// A new node on the model (which may carry units already), centred at (x, y); with a parent it
// becomes its last child. A root's position is taken from the centre of a screen of screenW x
// screenH.
inline ks::ui::KS_UIModelDraw* PlacedNode(ks::ui::KS_UIModel* model, float x, float y, float w, float h,
                                          ks::ui::KS_UIModelDraw* parent = nullptr, float screenW = 0.0f,
                                          float screenH = 0.0f)
{
    ks::ui::KS_UIModelDraw* node = ks::ui::Get_UIModelDrawManager()->New();
    if (!node->Create(model))
        return node;
    node->m_MeshDraw->GetMesh()->SetSize(w, h, 1.0f);
    model->Set_Align_H(1);
    model->Set_Align_V(1);
    model->Set_Align_Parent_H(1);
    model->Set_Align_Parent_V(1);
    const float* centre = parent ? &parent->m_MeshDraw->m_WorldMatrix.m[12] : nullptr;
    model->Set_Position(x - (centre ? centre[0] : screenW / 2.0f), y - (centre ? centre[1] : screenH / 2.0f), 0.0f);
    node->m_MeshDraw->m_WorldMatrix.m[12] = x;
    node->m_MeshDraw->m_WorldMatrix.m[13] = y;
    if (parent)
        parent->Add_Child(node);
    return node;
}

inline ks::ui::KS_UIModelDraw* PlacedNode(const char* name, float x, float y, float w, float h,
                                          ks::ui::KS_UIModelDraw* parent = nullptr, float screenW = 0.0f,
                                          float screenH = 0.0f)
{
    return PlacedNode(ks::ui::Get_UIModelManager()->New(name), x, y, w, h, parent, screenW, screenH);
}

}  // namespace kstest
