// The units of one node's data: at most one of each of the 21 kinds, in a slot per kind.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_List {
public:
    KS_UI_Unit_List() { Init(); }
    ~KS_UI_Unit_List() { Release(); }
    KS_UI_Unit_List(const KS_UI_Unit_List&) = delete;
    KS_UI_Unit_List& operator=(const KS_UI_Unit_List&) = delete;

    // Count 0, slots empty. Units the slots held are not destroyed: for a list that holds none.
    void Init();
    // Destroys every unit; Count 0.
    void Release();
    // The unit of the kind, made with its defaults when the slot is empty (the one factory of
    // units); null for a kind outside 0-20 or when memory runs out.
    KS_UI_Unit* Add_Unit(int32_t kind);
    // Null for an empty slot or a kind outside 0-20.
    KS_UI_Unit* Get_Unit(int32_t kind) const;
    // Destroys the unit of the kind; Count - 1 (not below 0). Nothing for an empty slot or a
    // kind outside 0-20.
    void Del_Unit(int32_t kind);
    int32_t Get_Count() const { return m_Count; }

    // The unit of kind T's slot, typed; the slot, not the unit's Type, decides the kind.
    template <class T>
    T* Get() const;

    int32_t m_Count;
    KS_UI_Unit* m_Units[UNIT_KIND_COUNT];
};

}  // namespace ks::ui
