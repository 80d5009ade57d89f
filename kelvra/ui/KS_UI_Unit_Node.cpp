// Node-template unit: its item list.
#include "ui/KS_UI_Unit_Node.h"

#include <algorithm>

namespace ks::ui {

bool KS_UI_Unit_Node::HasItem(const KS_UIModelDraw* node) const
{
    return std::find(m_Items.begin(), m_Items.end(), node) != m_Items.end();
}

int32_t KS_UI_Unit_Node::Add_Item(KS_UIModelDraw* node)
{
    if (node && !HasItem(node)) {
        m_Items.push_back(node);
        ++m_ItemCount;
    }
    return m_ItemCount;
}

void KS_UI_Unit_Node::Remove_All()
{
    m_Items.clear();
    m_ItemCount = 0;
}

}  // namespace ks::ui
