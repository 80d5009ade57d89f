// Unit kind 5, block "Sound": sound names by id, handed to the process-wide sound hook.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

// Receives a sound name to play. The program installs none; with none, nothing plays.
typedef void (*KS_SoundHookFunc)(const char* name);
void Set_SoundHook(KS_SoundHookFunc hook);
KS_SoundHookFunc Get_SoundHook();

class KS_UI_Unit_Sound : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_SOUND;

    KS_UI_Unit_Sound() : KS_UI_Unit(kKind) {}
    ~KS_UI_Unit_Sound() override;
    // One member per entry, in id order: the id as "%d", the name; no "Type" or "Count".
    void Save(ks::file::KS_Json* json) override;
    // Adds every member of the current branch (Count is not reset first).
    void Load(ks::file::KS_Json* json) override;
    // The destination ends with this unit's entries and Count.
    void Copy(KS_UI_Unit* destination) override;

    // A present id gets the new name; otherwise the entry is added and Count grows.
    void Add(int32_t id, const char* name);
    // The name of the id, or null.
    const char* Get(int32_t id) const;
    // Removes a present id; Count goes down unless it is 0.
    void Del(int32_t id);
    // The id of the i-th entry in id order, or 0.
    int32_t GetID_Pos(int32_t i) const;
    // Hands the id's name to the sound hook when one is set; false without such an entry.
    bool Play(uint32_t id) const;

    std::map<uint32_t, std::string> m_Entries;  // ordered as unsigned ids
};

}  // namespace ks::ui
