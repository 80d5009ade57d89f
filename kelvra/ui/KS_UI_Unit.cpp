// Unit base: the empty slots and the block head every kind shares.
#include "ui/KS_UI_Unit.h"

#include "base/K_LiveSet.h"
#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"

namespace ks::ui {

// Indexed by KS_UnitKind, so the order must match the enum; for example, UNIT_TOUCHPAD (12) finds
// "Touch Pad".
const char* const kUnitBlockNames[UNIT_KIND_COUNT] = {
    "Color", "Texture", "Mask",       "RenderTarget",   "Button",     "Sound",    "String",
    "Move",  "WT",      "Choice",     "KSS",            "UI Event",   "Touch Pad", "List Board",
    "Select Control", "Model Node", "2D Spine", "Viewport Unit", "Lua", "Timeline", "UIEffect",
};

// A new unit starts with a count of zero and no parameters until its kind registers them.
KS_UI_Unit::KS_UI_Unit(int32_t type) : m_Type(type), m_Count(0) { ks::base::K_LiveSet::Enter(this); }

// The copy takes the kind, count and parameter list, with the same track pointers, but enters the
// live set as a separate unit.
KS_UI_Unit::KS_UI_Unit(const KS_UI_Unit& other)
    : m_Type(other.m_Type), m_Count(other.m_Count), m_Params(other.m_Params)
{
    ks::base::K_LiveSet::Enter(this);
}

KS_UI_Unit::~KS_UI_Unit()
{
    ks::base::K_LiveSet::Leave(this);
    m_Type = 0;
    m_Count = 0;
}

// These base hooks do nothing, so a kind that does not override one keeps its data unchanged.
void KS_UI_Unit::RegisterParams() {}

void KS_UI_Unit::ApplyTracks() {}

void KS_UI_Unit::BindTracks(KS_UI_Unit_Timeline*) {}

void KS_UI_Unit::Save(ks::file::KS_Json*) {}

void KS_UI_Unit::Load(ks::file::KS_Json*) {}

void KS_UI_Unit::Copy(KS_UI_Unit*) {}

void KS_UI_Unit::SaveHead(KSS_JsonBlock& block, bool withCount) const
{
    block.Int("Type", m_Type);
    if (withCount)
        block.Int("Count", m_Count);
}

void KS_UI_Unit::LoadHead(ks::file::KS_Json* json, bool withCount)
{
    // With no document, the type and count keep their current values.
    if (!json)
        return;
    m_Type = json->Get_int("Type");
    if (withCount)
        m_Count = json->Get_int("Count");
}

}  // namespace ks::ui
