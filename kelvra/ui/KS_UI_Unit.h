// Base of the 21 unit kinds a node's data holds: kind, count and animatable parameters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ks::file {
class KS_Json;
}
namespace ks::timeline {
class KS_Track;
}

namespace ks::ui {

class KS_UI_Unit_Timeline;
struct KSS_JsonBlock;

// Unit kinds: the slot of each in a unit list.
enum KS_UnitKind : int32_t {
    UNIT_COLOR = 0,
    UNIT_TEX = 1,
    UNIT_MASK = 2,
    UNIT_RENDERTARGET = 3,
    UNIT_BUTTON = 4,
    UNIT_SOUND = 5,
    UNIT_STRING = 6,
    UNIT_MOVE = 7,
    UNIT_WT = 8,
    UNIT_CHOICE = 9,
    UNIT_KSS = 10,
    UNIT_EVENT = 11,
    UNIT_TOUCHPAD = 12,
    UNIT_LISTBOARD = 13,
    UNIT_SELECT = 14,
    UNIT_NODE = 15,
    UNIT_2DSPINE = 16,
    UNIT_VIEWPORT = 17,
    UNIT_LUA = 18,
    UNIT_TIMELINE = 19,
    UNIT_UIEFFECT = 20,
    UNIT_KIND_COUNT = 21,
};

// Block name of each kind inside a node block, in kind order.
extern const char* const kUnitBlockNames[UNIT_KIND_COUNT];

// One animatable parameter: a name matched against the tracks of a timeline.
struct KSS_UnitParam {
    std::string m_Name;
    int32_t m_ValueKind;  // 2 = three floats, 3 = four floats
    ks::timeline::KS_Track* m_Track;  // not owned; null until bound
};

class KS_UI_Unit {
public:
    // A unit is in the live set (K_LiveSet) from construction to destruction, so that a handle
    // kept past Del_Unit, or past the model or scene that held it, is told apart.
    explicit KS_UI_Unit(int32_t type);
    KS_UI_Unit(const KS_UI_Unit& other);
    KS_UI_Unit& operator=(const KS_UI_Unit& other) = default;
    // Slot order is the kinds' contract: destroy, RegisterParams, ApplyTracks, BindTracks,
    // Save, Load, Copy.
    virtual ~KS_UI_Unit();
    virtual void RegisterParams();
    virtual void ApplyTracks();
    virtual void BindTracks(KS_UI_Unit_Timeline* timeline);
    virtual void Save(ks::file::KS_Json* json);
    virtual void Load(ks::file::KS_Json* json);
    virtual void Copy(KS_UI_Unit* destination);

    int32_t GetType() const { return m_Type; }
    void SetType(int32_t type) { m_Type = type; }
    int32_t GetCount() const { return m_Count; }
    void SetCount(int32_t count) { m_Count = count; }
    int32_t AddCount(int32_t n)
    {
        m_Count += n;
        return n;
    }

    int32_t m_Type;
    int32_t m_Count;
    std::vector<KSS_UnitParam> m_Params;

protected:
    // The block helper every kind's Save and Load use. Save: opens the kind's block under the
    // document's current branch and writes "Type" (and "Count" when withCount); the members
    // follow through the block, which restores the current branch when it goes. Load: reads
    // "Type" (and "Count") from the current branch; a missing member or "null" reads as 0.
    void SaveHead(KSS_JsonBlock& block, bool withCount = true) const;
    void LoadHead(ks::file::KS_Json* json, bool withCount = true);
};

}  // namespace ks::ui
