// List Board unit: its index of item nodes and its block.
#include "ui/KS_UI_Unit_ListBoard.h"

#include <algorithm>

#include "base/Logger.h"
#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/UnitRegistry.h"

namespace ks::ui {

namespace {

// "Line Count": a number from 0 to the item limit, its fraction dropped ("1e3" is 1000, "2.5" is
// 2); any other value reads as 0 (one line), missing or "null" as 0.
uint16_t ReadLineCount(ks::file::KS_Json* json)
{
    using ks::file::KS_Json;
    // An empty text reads as 0 with no report; only a non-empty text that fails the checks below
    // is reported.
    const char* text = json->Get_char("Line Count");
    if (!*text)
        return 0;
    // The type test and the range test both must pass, and the cast then drops the fraction:
    // "4096" is kept as 4096, "4096.5" fails the range test and reads as 0, "-1" fails it too.
    const double value = KS_Json::ReadDouble(text);
    // The number checked is the number kept.
    if (KS_Json::DetectValueType(text) == ks::file::JSON_NUMBER && value >= 0.0 &&
        value <= KS_UI_Unit_ListBoard::kItemLimit)
        return static_cast<uint16_t>(value);
    // The text is printed to at most 32 characters, so a long value cannot flood the log.
    ks::base::Logger::Report(nullptr, "ks::ui::KS_UI_Unit_ListBoard::Load", "# Line Count %.32s : read as 0", text);
    return 0;
}

}  // namespace

KS_UI_Unit_ListBoard::KS_UI_Unit_ListBoard() : KS_UI_Unit(kKind) {}

KS_UI_Unit_ListBoard::~KS_UI_Unit_ListBoard() { Clear_Draw(); }

// Goes through the registry of List Board units, not through any one board.
void KS_UI_Unit_ListBoard::Forget_All(const KS_UIModelDraw* node)
{
    UnitRegistry<KS_UI_Unit_ListBoard>::Get().Forget(node);
}

KS_UIModelDraw* KS_UI_Unit_ListBoard::Get_Draw(uint32_t key) const
{
    auto found = m_Index.find(key);
    return found == m_Index.end() ? nullptr : found->second;
}

// Re-setting a key to the node it already holds returns at once, so the node's key list never
// holds that key twice. Example: Set_Draw(5, A) then Set_Draw(5, B) takes 5 out of A's list and
// drops A from the registry when its list empties. B then gets [5] and is held for this board.
bool KS_UI_Unit_ListBoard::Set_Draw(uint32_t key, KS_UIModelDraw* node)
{
    auto [entry, added] = m_Index.try_emplace(key, node);
    if (!added) {
        if (entry->second == node)
            return true;
        Unkey(entry->second, key);
        entry->second = node;
    }
    // operator[] makes an empty list for a new node; empty means this is the node's first key,
    // which is when the board is registered.
    std::vector<uint32_t>& keys = m_Keys[node];
    if (keys.empty())
        UnitRegistry<KS_UI_Unit_ListBoard>::Get().Hold(node, this);
    keys.push_back(key);
    return true;
}

void KS_UI_Unit_ListBoard::Del_Draw(uint32_t key)
{
    auto found = m_Index.find(key);
    if (found == m_Index.end())
        return;
    // Unkey runs before the erase because it reads the node out of the index entry.
    Unkey(found->second, key);
    m_Index.erase(found);
}

void KS_UI_Unit_ListBoard::Clear_Draw()
{
    // The registry drop reads m_Keys, so it has to come before the maps are emptied.
    UnitRegistry<KS_UI_Unit_ListBoard>::Get().Drop_All(m_Keys, this);
    m_Index.clear();
    m_Keys.clear();
}

void KS_UI_Unit_ListBoard::Forget(const KS_UIModelDraw* node)
{
    auto found = m_Keys.find(node);
    if (found == m_Keys.end())
        return;
    // Every key the node has is erased from the index before the node's entry goes, and only then
    // is the registry told.
    for (uint32_t key : found->second)
        m_Index.erase(key);
    m_Keys.erase(found);
    UnitRegistry<KS_UI_Unit_ListBoard>::Get().Drop(node, this);
}

void KS_UI_Unit_ListBoard::Unkey(const KS_UIModelDraw* node, uint32_t key)
{
    auto found = m_Keys.find(node);
    if (found == m_Keys.end())
        return;
    std::vector<uint32_t>& keys = found->second;
    // A key the index holds without the node's list (the index written directly) takes none.
    auto listed = std::find(keys.begin(), keys.end(), key);
    if (listed == keys.end())
        return;
    keys.erase(listed);
    // The last key leaving mirrors the first key arriving in Set_Draw: the node's entry and its
    // registry hold go together.
    if (keys.empty()) {
        m_Keys.erase(found);
        UnitRegistry<KS_UI_Unit_ListBoard>::Get().Drop(node, this);
    }
}

void KS_UI_Unit_ListBoard::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "List Board");
    if (!block.IsOpen())
        return;
    // A block that fails to open writes nothing; the item index is never written.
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
    m_LineCount = ReadLineCount(json);
    // The index is not part of the block, so a loaded board starts with no item nodes.
    Clear_Draw();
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
    // The saved fields are copied, but item nodes are not: the destination's index is emptied, and
    // each node stays keyed only in this board.
    d->Clear_Draw();
}

}  // namespace ks::ui
