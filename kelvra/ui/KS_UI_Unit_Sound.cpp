// Sound unit: entries, block and the sound hook.
#include "ui/KS_UI_Unit_Sound.h"

#include <cstdio>
#include <cstdlib>

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"

namespace ks::ui {

namespace {

// This hook is shared by every Sound unit. It stays null until Set_SoundHook, and Play reads it on
// each call.
KS_SoundHookFunc g_SoundHook = nullptr;

}  // namespace

void Set_SoundHook(KS_SoundHookFunc hook) { g_SoundHook = hook; }

KS_SoundHookFunc Get_SoundHook() { return g_SoundHook; }

KS_UI_Unit_Sound::~KS_UI_Unit_Sound() { m_Entries.clear(); }

void KS_UI_Unit_Sound::Add(int32_t id, const char* name)
{
    // A null name is stored as empty. The second field of the result is true only for a new id, so
    // renaming an id leaves Count as it was. Ids are cast to unsigned, so -1 becomes 4294967295
    // and sorts after every non-negative id.
    auto inserted = m_Entries.insert_or_assign(static_cast<uint32_t>(id), name ? name : "");
    if (inserted.second)
        ++m_Count;
}

const char* KS_UI_Unit_Sound::Get(int32_t id) const
{
    auto found = m_Entries.find(static_cast<uint32_t>(id));
    return found == m_Entries.end() ? nullptr : found->second.c_str();
}

void KS_UI_Unit_Sound::Del(int32_t id)
{
    // erase returns 1 only when the id was present, so a missing id leaves Count alone.
    if (m_Entries.erase(static_cast<uint32_t>(id)) && m_Count > 0)
        --m_Count;
}

int32_t KS_UI_Unit_Sound::GetID_Pos(int32_t i) const
{
    // An index out of range also gives 0, which looks the same as a real id 0. The walk from begin
    // costs i steps.
    if (i < 0 || static_cast<size_t>(i) >= m_Entries.size())
        return 0;
    auto entry = m_Entries.begin();
    std::advance(entry, i);
    return static_cast<int32_t>(entry->first);
}

bool KS_UI_Unit_Sound::Play(uint32_t id) const
{
    const char* name = Get(static_cast<int32_t>(id));
    if (!name)
        return false;
    // With no hook installed, a present id still returns true without any sound playing.
    if (g_SoundHook)
        g_SoundHook(name);
    return true;
}

void KS_UI_Unit_Sound::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "Sound");
    char key[16];
    for (const auto& entry : m_Entries) {
        // Sixteen bytes hold any int32 as "%d", such as "-2147483648". Ids above 2147483647 are
        // written as negatives, and atoi in Load maps them back to the same unsigned key.
        std::snprintf(key, sizeof(key), "%d", static_cast<int32_t>(entry.first));
        block.Text(key, entry.second.c_str());
    }
}

void KS_UI_Unit_Sound::Load(ks::file::KS_Json* json)
{
    ks::file::KSS_Branch* branch = json ? json->GetCurrentBranch() : nullptr;
    if (!branch)
        return;
    // Members that have children are skipped. A key that is not a number goes to id 0 by atoi.
    // Existing entries are kept, so a load merges into them.
    for (const ks::file::KSS_Member& member : branch->m_list)
        if (!member.Child())
            Add(std::atoi(member.m_Key.c_str()), json->Get_char(member.m_Key.c_str(), branch));
}

void KS_UI_Unit_Sound::Copy(KS_UI_Unit* destination)
{
    if (!destination)
        return;
    auto* sound = static_cast<KS_UI_Unit_Sound*>(destination);
    // The destination's entries are replaced as a whole, not merged.
    sound->m_Entries = m_Entries;
    sound->m_Count = m_Count;
}

}  // namespace ks::ui
