// List Board unit: its index of item nodes and its block.
#include "ui/KS_UI_Unit_ListBoard.h"

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/UnitRegistry.h"

namespace ks::ui {

KS_UI_Unit_ListBoard::KS_UI_Unit_ListBoard() : KS_UI_Unit(kKind) { UnitRegistry<KS_UI_Unit_ListBoard>::Get().Add(this); }

KS_UI_Unit_ListBoard::~KS_UI_Unit_ListBoard() { UnitRegistry<KS_UI_Unit_ListBoard>::Get().Remove(this); }

void KS_UI_Unit_ListBoard::Forget_All(const KS_UIModelDraw* node)
{
    UnitRegistry<KS_UI_Unit_ListBoard>::Get().Forget(node);
}

KS_UIModelDraw* KS_UI_Unit_ListBoard::Get_Draw(uint32_t key) const
{
    auto found = m_Index.find(key);
    return found == m_Index.end() ? nullptr : found->second;
}

bool KS_UI_Unit_ListBoard::Set_Draw(uint32_t key, KS_UIModelDraw* node)
{
    m_Index[key] = node;
    return true;
}

void KS_UI_Unit_ListBoard::Del_Draw(uint32_t key) { m_Index.erase(key); }

void KS_UI_Unit_ListBoard::Forget(const KS_UIModelDraw* node)
{
    for (auto entry = m_Index.begin(); entry != m_Index.end();)
        entry = entry->second == node ? m_Index.erase(entry) : std::next(entry);
}

void KS_UI_Unit_ListBoard::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "List Board");
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Text("Item Name", m_ItemName.c_str());
    block.Int("List Type", m_ListType);
    block.Int("Item W", m_ItemW);
    block.Int("Item H", m_ItemH);
    block.Int("Line Count", m_LineCount);
}

void KS_UI_Unit_ListBoard::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    m_ItemName = json->Get_char("Item Name");
    m_ListType = json->Get_int("List Type");
    // The low 16 bits, as stored.
    m_ItemW = static_cast<uint16_t>(json->Get_int("Item W"));
    m_ItemH = static_cast<uint16_t>(json->Get_int("Item H"));
    m_LineCount = static_cast<uint16_t>(json->Get_int("Line Count"));
    m_Index.clear();
}

void KS_UI_Unit_ListBoard::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_ListBoard* d = dynamic_cast<KS_UI_Unit_ListBoard*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_ItemName = m_ItemName;
    d->m_ListType = m_ListType;
    d->m_ItemW = m_ItemW;
    d->m_ItemH = m_ItemH;
    d->m_LineCount = m_LineCount;
    d->m_Index.clear();
}

}  // namespace ks::ui
