// Timeline: its tracks and the timeline file reader.
#include "timeline/KS_Timeline.h"

#include <cstdio>
#include <new>
#include <vector>

#include "base/K_MemoryManager.h"
#include "file/KS_Json.h"
#include "timeline/KS_TrackVector3.h"
#include "timeline/KS_TrackVector4.h"

using ks::base::K_MemoryManager;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace ks::timeline {

namespace {

// Builds a T in a block from the engine's memory manager; null when there is no manager or the
// block cannot be had. A track made here goes back only through DeleteTrack, never through delete.
template <class T>
KS_Track* NewTrack(const char* name)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(T)) : nullptr;
    return block ? new (block) T(name) : nullptr;
}

// Runs the virtual destructor and then hands the block back to the same manager that NewTrack took
// it from.
void DeleteTrack(KS_Track* track)
{
    track->~KS_Track();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(track);
}

// The cast trusts m_ValueKind to match the class NewTrack built: kind 3 takes four values, any
// other kind three. LoadFile skips any track whose kind differs from the entry's type.
void SetKey(KS_Track* track, float time, const float* values)
{
    if (track->m_ValueKind == KS_Track::VECTOR4)
        static_cast<KS_TrackVector4*>(track)->SetKey(time, values);
    else
        static_cast<KS_TrackVector3*>(track)->SetKey(time, values);
}

// The key's members from the current branch.
void ReadKey(KS_Json& json, KS_Track* track)
{
    // Zeroed so that a three-value track leaves the fourth slot at 0; its SetKey copies only the
    // first three.
    float values[4] = {};
    const float time = json.Get_float("Time");
    values[0] = json.Get_float("X");
    values[1] = json.Get_float("Y");
    values[2] = json.Get_float("Z");
    if (track->m_ValueKind == KS_Track::VECTOR4)
        values[3] = json.Get_float("W");
    SetKey(track, time, values);
}

// What a missing key reads as: time 0, values 0.
void MissingKey(KS_Track* track)
{
    const float values[4] = {};
    SetKey(track, 0.0f, values);
}

}  // namespace

KS_Timeline::KS_Timeline() : m_Time(0.0f) {}

KS_Timeline::~KS_Timeline() { ClearTracks(); }

void KS_Timeline::Reset()
{
    ClearTracks();
    m_Time = 0.0f;
}

void KS_Timeline::ClearTracks()
{
    // Each track is destroyed before the map is emptied, so no entry is left pointing at freed
    // memory.
    for (auto& entry : m_Tracks)
        DeleteTrack(entry.second);
    m_Tracks.clear();
}

KS_Track* KS_Timeline::FindTrack(const char* name) const
{
    if (!name)
        return nullptr;
    auto found = m_Tracks.find(name);
    return found == m_Tracks.end() ? nullptr : found->second;
}

KS_Track* KS_Timeline::AddTrack(const char* name, int32_t type)
{
    if (!name)
        return nullptr;
    // An existing name is returned without checking its kind, so the type argument can differ from
    // what comes back.
    if (KS_Track* track = FindTrack(name))
        return track;
    KS_Track* track = nullptr;
    if (type == KS_Track::VECTOR3)
        track = NewTrack<KS_TrackVector3>(name);
    else if (type == KS_Track::VECTOR4)
        track = NewTrack<KS_TrackVector4>(name);
    // An unknown type or a failed allocation adds nothing to the map and returns null.
    if (track)
        m_Tracks.emplace(name, track);
    return track;
}

void KS_Timeline::SetTime(float time)
{
    m_Time = time;
    // Each track gets the same time, so the tracks and the timeline stay in step.
    for (auto& entry : m_Tracks)
        entry.second->m_Time = time;
}

bool KS_Timeline::LoadFile(const char* path)
{
    // Handed to each NumberedMembers call with the track list and each key list.
    static const char kLoadFile[] = "ks::timeline::KS_Timeline::LoadFile";
    KS_Json json;
    // False only for a null path, an unreadable file or no root; missing branches further down
    // still end in true.
    if (!path || !json.LoadFile(path) || !json.GetRoot())
        return false;
    KSS_Branch* timeline = json.FindBranch("Timeline", json.GetRoot());
    json.SetCurrentBranch(timeline);
    // Read from the Timeline branch: how many Track_ entries NumberedMembers is told the list
    // holds.
    const int32_t listed = json.Get_int("Count");
    KSS_Branch* list = json.FindBranch("TrackList", timeline);
    // A missing track entry is skipped.
    const std::vector<ks::file::KSS_Numbered> tracks =
        list ? json.NumberedMembers(listed, kLoadFile, "Track_", {""}, list) : std::vector<ks::file::KSS_Numbered>();
    // Shared by the Track_%d and Index_%d names; snprintf cuts a longer name off at 31 characters.
    char name[32];
    for (const ks::file::KSS_Numbered& held : tracks) {
        if (!held.m_Held)
            continue;
        std::snprintf(name, sizeof(name), "Track_%d", held.m_Number);
        KSS_Branch* entry = json.FindBranch(name, list);
        if (!entry || !json.IsExist("Name", entry))
            continue;
        json.SetCurrentBranch(entry);
        const char* trackName = json.Get_char("Name");
        const int32_t type = json.Get_int("Type");
        const int32_t keyCount = json.Get_int("Count");
        KSS_Branch* keys = json.FindBranch("Key", entry);
        // An entry without keys makes no track, so an empty track never enters the map from a
        // file.
        if (keyCount <= 0 || !keys)
            continue;
        // A name seen again with the same kind returns the track already made, so both entries'
        // keys merge. Keys at equal times replace each other's values.
        KS_Track* track = AddTrack(trackName, type);
        // A name met again with the other kind would mix key sizes: the entry is skipped.
        if (!track || track->m_ValueKind != type)
            continue;
        for (const ks::file::KSS_Numbered& key : json.NumberedMembers(keyCount, kLoadFile, "Index_", {""}, keys)) {
            // Every missing key reads as the same key at time 0 with values 0.
            if (key.m_Missing > 0)
                MissingKey(track);
            if (!key.m_Held)
                continue;
            std::snprintf(name, sizeof(name), "Index_%d", key.m_Number);
            json.SetCurrentBranch(json.FindBranch(name, keys));
            ReadKey(json, track);
        }
        // Runs after the entry's last key, so the spare capacity left by the inserts is given back
        // once.
        track->ShrinkKeys();
    }
    return true;
}

}  // namespace ks::timeline
