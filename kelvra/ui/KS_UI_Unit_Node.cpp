// Node-template unit: its item list and its block.
#include "ui/KS_UI_Unit_Node.h"

#include <algorithm>

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/UnitRegistry.h"

namespace ks::ui {

KS_UI_Unit_Node::KS_UI_Unit_Node() : KS_UI_Unit(kKind)
{
    m_Param.m_Int64 = 0;
    UnitRegistry<KS_UI_Unit_Node>::Get().Add(this);
}

KS_UI_Unit_Node::~KS_UI_Unit_Node() { UnitRegistry<KS_UI_Unit_Node>::Get().Remove(this); }

void KS_UI_Unit_Node::Forget_All(const KS_UIModelDraw* node)
{
    UnitRegistry<KS_UI_Unit_Node>::Get().Forget(node);
}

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

void KS_UI_Unit_Node::Clear()
{
    Remove_All();
    m_Param.m_Int64 = 0;
}

void KS_UI_Unit_Node::Remove_All()
{
    m_Items.clear();
    m_ItemCount = 0;
}

void KS_UI_Unit_Node::Forget(const KS_UIModelDraw* node)
{
    auto found = std::find(m_Items.begin(), m_Items.end(), node);
    if (found == m_Items.end())
        return;
    m_Items.erase(found);
    m_ItemCount = static_cast<int32_t>(m_Items.size());
}

void KS_UI_Unit_Node::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "Model Node");
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Text("Item Name", m_ItemName.c_str());
    block.Int("Node Type", m_NodeType);
}

void KS_UI_Unit_Node::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    m_ItemName = json->Get_char("Item Name");
    m_NodeType = json->Get_int("Node Type");
}

void KS_UI_Unit_Node::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Node* d = dynamic_cast<KS_UI_Unit_Node*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_ItemName = m_ItemName;
    d->m_NodeType = m_NodeType;
}

}  // namespace ks::ui
