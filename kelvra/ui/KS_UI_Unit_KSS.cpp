// Sub-scene unit: its file list, the nodes loaded for them and its block.
#include "ui/KS_UI_Unit_KSS.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/UnitRegistry.h"

namespace ks::ui {

KS_UI_Unit_KSS::KS_UI_Unit_KSS() : KS_UI_Unit(kKind) { m_Files.reserve(4); }

// Ends every registry hold this unit took for loaded nodes.
KS_UI_Unit_KSS::~KS_UI_Unit_KSS() { Clear_Loaded(); }

void KS_UI_Unit_KSS::Forget_All(const KS_UIModelDraw* node)
{
    UnitRegistry<KS_UI_Unit_KSS>::Get().Forget(node);
}

int32_t KS_UI_Unit_KSS::Insert(const char* file)
{
    // A null file is stored as the empty name.
    const std::string name = file ? file : "";
    // Capacity grows four slots at a time.
    if (m_Files.size() == m_Files.capacity())
        m_Files.reserve(m_Files.size() + 4);
    // A listed name is not added again, yet Count is still returned: with "a" and "b" listed,
    // Insert("a") returns 2.
    if (std::find(m_Files.begin(), m_Files.end(), name) == m_Files.end())
        m_Files.push_back(name);
    m_Count = static_cast<int32_t>(m_Files.size());
    return m_Count;
}

int32_t KS_UI_Unit_KSS::Remove(int32_t i)
{
    if (i >= 0 && i < static_cast<int32_t>(m_Files.size()))
        m_Files.erase(m_Files.begin() + i);
    m_Count = static_cast<int32_t>(m_Files.size());
    return m_Count;
}

// A negative Count counts as 0, so at least four slots are reserved.
void KS_UI_Unit_KSS::ReSize() { m_Files.reserve(static_cast<size_t>(std::max(m_Count, 0)) + 4); }

const char* KS_UI_Unit_KSS::GetFilename(int32_t i) const
{
    return i >= 0 && i < static_cast<int32_t>(m_Files.size()) ? m_Files[static_cast<size_t>(i)].c_str() : nullptr;
}

KS_UIModelDraw* KS_UI_Unit_KSS::Get_Draw(int32_t i) const
{
    const char* file = GetFilename(i);
    // The lookup is by name, so the answer follows the file even after Remove shifts indices.
    return file ? Get_Loaded(file) : nullptr;
}

bool KS_UI_Unit_KSS::Set_Draw(int32_t i, KS_UIModelDraw* node)
{
    const char* file = GetFilename(i);
    if (!file)
        return false;
    Set_Loaded(file, node);
    return true;
}

void KS_UI_Unit_KSS::Del_Draw(int32_t i)
{
    if (const char* file = GetFilename(i))
        Del_Loaded(file);
}

KS_UIModelDraw* KS_UI_Unit_KSS::Get_Loaded(const std::string& file) const
{
    auto found = m_Loaded.find(file);
    return found == m_Loaded.end() ? nullptr : found->second;
}

void KS_UI_Unit_KSS::Set_Loaded(const std::string& file, KS_UIModelDraw* node)
{
    // The file's earlier node is released first, which ends that node's registry hold if it had no
    // other file.
    Del_Loaded(file);
    m_Loaded[file] = node;
    std::vector<std::string>& files = m_FilesOf[node];
    // The registry holds each node once, when its first file arrives. A node recorded for two
    // files is held once and dropped with its last file.
    if (files.empty())
        UnitRegistry<KS_UI_Unit_KSS>::Get().Hold(node, this);
    files.push_back(file);
}

void KS_UI_Unit_KSS::Del_Loaded(const std::string& file)
{
    auto loaded = m_Loaded.find(file);
    if (loaded == m_Loaded.end())
        return;
    const KS_UIModelDraw* node = loaded->second;
    m_Loaded.erase(loaded);
    auto found = m_FilesOf.find(node);
    if (found == m_FilesOf.end())
        return;
    std::vector<std::string>& files = found->second;
    auto listed = std::find(files.begin(), files.end(), file);
    if (listed != files.end())
        files.erase(listed);
    // The registry hold ends only when the node has no file left.
    if (files.empty()) {
        m_FilesOf.erase(found);
        UnitRegistry<KS_UI_Unit_KSS>::Get().Drop(node, this);
    }
}

void KS_UI_Unit_KSS::Clear_Loaded()
{
    // One registry call drops every node this unit holds, then both maps are emptied.
    UnitRegistry<KS_UI_Unit_KSS>::Get().Drop_All(m_FilesOf, this);
    m_FilesOf.clear();
    m_Loaded.clear();
}

bool KS_UI_Unit_KSS::IsLoadedNode(const KS_UIModelDraw* node) const { return m_FilesOf.count(node) != 0; }

void KS_UI_Unit_KSS::Forget(const KS_UIModelDraw* node)
{
    auto found = m_FilesOf.find(node);
    if (found == m_FilesOf.end())
        return;
    for (const std::string& file : found->second)
        m_Loaded.erase(file);
    m_FilesOf.erase(found);
    UnitRegistry<KS_UI_Unit_KSS>::Get().Drop(node, this);
}

void KS_UI_Unit_KSS::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "KSS");
    if (!block.IsOpen())
        return;
    // Count is synced to the list so the head matches the number of numbered keys.
    m_Count = static_cast<int32_t>(m_Files.size());
    SaveHead(block);
    char key[32];
    for (size_t i = 0; i < m_Files.size(); ++i) {
        // Keys run "0 Child", "1 Child" and so on, and 32 bytes fit any int.
        std::snprintf(key, sizeof(key), "%d Child", static_cast<int>(i));
        block.Text(key, m_Files[i].c_str());
    }
}

void KS_UI_Unit_KSS::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    // The head's Count tells NumberedMembers how many numbered members to expect.
    const std::vector<ks::file::KSS_Numbered> held =
        json->NumberedMembers(m_Count, "ks::ui::KS_UI_Unit_KSS::Load", "", {" Child"});
    m_Files.clear();
    m_Files.reserve(4);
    m_Count = 0;
    char key[32];
    for (const ks::file::KSS_Numbered& member : held) {
        // Each missing member reads as the empty name, which the list holds once.
        if (member.m_Missing > 0)
            Insert("");
        if (!member.m_Held)
            continue;
        std::snprintf(key, sizeof(key), "%d Child", static_cast<int>(member.m_Number));
        // The list is rebuilt through Insert, so duplicate names collapse: if "0 Child" and "1
        // Child" are both "a", Count ends at 1.
        Insert(json->Get_char(key));
    }
    // Nodes recorded for the old list are dropped, and the new files have none loaded yet.
    Clear_Loaded();
}

void KS_UI_Unit_KSS::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_KSS* d = dynamic_cast<KS_UI_Unit_KSS*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_Files = m_Files;
    // The file list is copied but loaded nodes are not, so the destination starts with none
    // recorded.
    d->Clear_Loaded();
}

}  // namespace ks::ui
