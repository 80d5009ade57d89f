// Scene nodes built by the drawing tests: a w x h mesh placed at (x, y) by its world matrix, as
// the update pass would leave it.
#pragma once
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"

namespace kstest {

// A new node centred at (x, y); with a parent it becomes its last child.
inline ks::ui::KS_UIModelDraw* PlacedNode(const char* name, float x, float y, float w, float h,
                                          ks::ui::KS_UIModelDraw* parent = nullptr)
{
    ks::ui::KS_UIModelDraw* node = ks::ui::Get_UIModelDrawManager()->New();
    if (!node->Create(ks::ui::Get_UIModelManager()->New(name)))
        return node;
    node->m_MeshDraw->GetMesh()->SetSize(w, h, 1.0f);
    node->m_MeshDraw->m_WorldMatrix.m[12] = x;
    node->m_MeshDraw->m_WorldMatrix.m[13] = y;
    if (parent)
        parent->Add_Child(node);
    return node;
}

}  // namespace kstest
