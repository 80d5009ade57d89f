// The unit list and the factory of units.
#include "ui/KS_UI_Unit_List.h"

#include <new>

#include "base/K_MemoryManager.h"
#include "ui/KS_UI_Units.h"

namespace ks::ui {

using ks::base::K_MemoryManager;

namespace {

// Places a T in a block from the memory manager. It is null when there is no manager or the
// allocation fails.
template <class T>
KS_UI_Unit* MakeUnit()
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(T)) : nullptr;
    return block ? new (block) T() : nullptr;
}

// Maps each kind to its unit class; any other value gives null.
KS_UI_Unit* MakeUnitOfKind(int32_t kind)
{
    switch (kind) {
    case UNIT_COLOR: return MakeUnit<KS_UI_Unit_Color>();
    case UNIT_TEX: return MakeUnit<KS_UI_Unit_Tex>();
    case UNIT_MASK: return MakeUnit<KS_UI_Unit_Mask>();
    case UNIT_RENDERTARGET: return MakeUnit<KS_UI_Unit_RenderTarget>();
    case UNIT_BUTTON: return MakeUnit<KS_UI_Unit_Button>();
    case UNIT_SOUND: return MakeUnit<KS_UI_Unit_Sound>();
    case UNIT_STRING: return MakeUnit<KS_UI_Unit_String>();
    case UNIT_MOVE: return MakeUnit<KS_UI_Unit_Move>();
    case UNIT_WT: return MakeUnit<KS_UI_Unit_WT>();
    case UNIT_CHOICE: return MakeUnit<KS_UI_Unit_Choice>();
    case UNIT_KSS: return MakeUnit<KS_UI_Unit_KSS>();
    case UNIT_EVENT: return MakeUnit<KS_UI_Unit_Event>();
    case UNIT_TOUCHPAD: return MakeUnit<KS_UI_Unit_TouchPad>();
    case UNIT_LISTBOARD: return MakeUnit<KS_UI_Unit_ListBoard>();
    case UNIT_SELECT: return MakeUnit<KS_UI_Unit_Select>();
    case UNIT_NODE: return MakeUnit<KS_UI_Unit_Node>();
    case UNIT_2DSPINE: return MakeUnit<KS_UI_Unit_2DSpine>();
    case UNIT_VIEWPORT: return MakeUnit<KS_UI_Unit_Viewport>();
    case UNIT_LUA: return MakeUnit<KS_UI_Unit_Lua>();
    case UNIT_TIMELINE: return MakeUnit<KS_UI_Unit_Timeline>();
    case UNIT_UIEFFECT: return MakeUnit<KS_UI_Unit_UIEffect>();
    default: return nullptr;
    }
}

void DestroyUnit(KS_UI_Unit* unit)
{
    // The destructor runs explicitly and the block goes back to the same manager, pairing with the
    // placement new in MakeUnit, which plain delete would not do.
    unit->~KS_UI_Unit();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(unit);
}

// Guards every index into m_Units.
bool IsKind(int32_t kind) { return kind >= 0 && kind < UNIT_KIND_COUNT; }

}  // namespace

void KS_UI_Unit_List::Init()
{
    // Only clears the slots; unlike Release, it destroys nothing.
    m_Count = 0;
    for (KS_UI_Unit*& unit : m_Units)
        unit = nullptr;
}

void KS_UI_Unit_List::Release()
{
    for (KS_UI_Unit*& unit : m_Units) {
        if (unit) {
            // Emptied first, so that nothing reached from a destructor sees a dying unit.
            KS_UI_Unit* dying = unit;
            unit = nullptr;
            DestroyUnit(dying);
        }
    }
    m_Count = 0;
}

KS_UI_Unit* KS_UI_Unit_List::Add_Unit(int32_t kind)
{
    if (!IsKind(kind))
        return nullptr;
    // One unit per kind: a second Add_Unit of the same kind returns the existing unit, leaving
    // Count unchanged and its parameters registered once.
    if (m_Units[kind])
        return m_Units[kind];
    KS_UI_Unit* unit = MakeUnitOfKind(kind);
    if (!unit)
        return nullptr;
    m_Units[kind] = unit;
    ++m_Count;
    // Parameters are registered only for a newly made unit, after it sits in its slot.
    unit->RegisterParams();
    return unit;
}

KS_UI_Unit* KS_UI_Unit_List::Get_Unit(int32_t kind) const { return IsKind(kind) ? m_Units[kind] : nullptr; }

void KS_UI_Unit_List::Del_Unit(int32_t kind)
{
    if (!IsKind(kind) || !m_Units[kind])
        return;
    KS_UI_Unit* dying = m_Units[kind];
    // The slot is emptied before destruction, as in Release.
    m_Units[kind] = nullptr;
    DestroyUnit(dying);
    // The guard keeps Count from going below zero.
    if (m_Count > 0)
        --m_Count;
}

}  // namespace ks::ui
