// Node-template unit: its item list and its block.
#include "ui/KS_UI_Unit_Node.h"

#include <algorithm>

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/UnitRegistry.h"

namespace ks::ui {

// Param starts at 0, as Clear leaves it.
KS_UI_Unit_Node::KS_UI_Unit_Node() : KS_UI_Unit(kKind) { m_Param.m_Int64 = 0; }

KS_UI_Unit_Node::~KS_UI_Unit_Node()
{
    // Remove_All runs first, so the registry no longer names this unit before its template is let
    // go.
    Remove_All();
    // Never made anew at shutdown: a pool already gone holds no template.
    if (KS_UIModelDrawManager* pool = m_Template != 0 ? KS_UIModelDrawManager::PeekInstance() : nullptr)
        pool->Drop_Template(m_Template);
}

void KS_UI_Unit_Node::Forget_All(const KS_UIModelDraw* node)
{
    UnitRegistry<KS_UI_Unit_Node>::Get().Forget(node);
}

// Membership comes from the listing counts, so a node that Mirror placed counts as an item too.
bool KS_UI_Unit_Node::HasItem(const KS_UIModelDraw* node) const { return m_Listed.count(node) != 0; }

int32_t KS_UI_Unit_Node::Add_Item(KS_UIModelDraw* node)
{
    if (node && !HasItem(node)) {
        m_Items.push_back(node);
        List(node);
        ++m_ItemCount;
    }
    // The count is returned even when nothing was added: adding the same node twice returns 1 both
    // times.
    return m_ItemCount;
}

void KS_UI_Unit_Node::List(KS_UIModelDraw* node)
{
    // Only the first listing registers this unit for the node; later listings just raise the
    // count.
    if (m_Listed[node]++ == 0)
        UnitRegistry<KS_UI_Unit_Node>::Get().Hold(node, this);
}

void KS_UI_Unit_Node::Unlist(const KS_UIModelDraw* node)
{
    auto found = m_Listed.find(node);
    // A node that is not listed, or still has listings left, changes nothing here.
    if (found == m_Listed.end() || --found->second != 0)
        return;
    m_Listed.erase(found);
    UnitRegistry<KS_UI_Unit_Node>::Get().Drop(node, this);
}

// Items past either count stay as they are, and the item count is not changed. Example: items [A,
// B, C] with children [A, D] become [A, D, C]; D is listed, and B is unlisted.
void KS_UI_Unit_Node::Mirror(const std::vector<KS_UIModelDraw*>& children)
{
    const size_t n = std::min(m_Items.size(), children.size());
    for (size_t i = 0; i < n; ++i) {
        if (m_Items[i] == children[i])
            continue;
        List(children[i]);
        Unlist(m_Items[i]);
        m_Items[i] = children[i];
    }
}

void KS_UI_Unit_Node::Clear()
{
    Remove_All();
    m_Param.m_Int64 = 0;
}

void KS_UI_Unit_Node::Remove_All()
{
    // The registry drop reads m_Listed, so it comes before the clear.
    UnitRegistry<KS_UI_Unit_Node>::Get().Drop_All(m_Listed, this);
    m_Listed.clear();
    m_Items.clear();
    m_ItemCount = 0;
}

// Every listing goes at once, whatever the count, and every copy of the node leaves the items
// (Mirror may have repeated it); the count is then reset to the vector's size.
void KS_UI_Unit_Node::Forget(const KS_UIModelDraw* node)
{
    auto found = m_Listed.find(node);
    if (found == m_Listed.end())
        return;
    m_Listed.erase(found);
    UnitRegistry<KS_UI_Unit_Node>::Get().Drop(node, this);
    m_Items.erase(std::remove(m_Items.begin(), m_Items.end(), node), m_Items.end());
    m_ItemCount = static_cast<int32_t>(m_Items.size());
}

void KS_UI_Unit_Node::Forget(const std::vector<KS_UIModelDraw*>& nodes)
{
    bool any = false;
    for (const KS_UIModelDraw* node : nodes) {
        auto found = m_Listed.find(node);
        if (found == m_Listed.end())
            continue;
        m_Listed.erase(found);
        UnitRegistry<KS_UI_Unit_Node>::Get().Drop(node, this);
        any = true;
    }
    // When none of the nodes was listed, the items are not scanned at all.
    if (!any)
        return;
    // Every item left is still listed.
    m_Items.erase(std::remove_if(m_Items.begin(), m_Items.end(),
                                 [this](const KS_UIModelDraw* item) { return m_Listed.count(item) == 0; }),
                  m_Items.end());
    m_ItemCount = static_cast<int32_t>(m_Items.size());
}

void KS_UI_Unit_Node::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "Model Node");
    if (!block.IsOpen())
        return;
    // Only the name and the type are written; items, Param and the template are not.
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
    // The saved fields are copied, but the destination's items are not touched.
    d->m_Count = m_Count;
    d->m_ItemName = m_ItemName;
    d->m_NodeType = m_NodeType;
    // The copy uses the template too, so that it stays while any copy names it.
    KS_UIModelDrawManager* pool = KS_UIModelDrawManager::PeekInstance();
    // With no pool, or with both units already naming the same template, the destination keeps the
    // template it has.
    if (!pool || d->m_Template == m_Template)
        return;
    pool->Drop_Template(d->m_Template);
    // If the hold fails, the destination names no template (0) rather than one it does not hold.
    d->m_Template = pool->Hold_Template(m_Template) ? m_Template : 0;
}

}  // namespace ks::ui
