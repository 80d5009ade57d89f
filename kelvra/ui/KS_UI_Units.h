// Every unit kind, and the typed access to a list's slots.
#pragma once
#include "ui/KS_UI_Unit_2DSpine.h"
#include "ui/KS_UI_Unit_Button.h"
#include "ui/KS_UI_Unit_Choice.h"
#include "ui/KS_UI_Unit_Color.h"
#include "ui/KS_UI_Unit_Event.h"
#include "ui/KS_UI_Unit_KSS.h"
#include "ui/KS_UI_Unit_List.h"
#include "ui/KS_UI_Unit_ListBoard.h"
#include "ui/KS_UI_Unit_Lua.h"
#include "ui/KS_UI_Unit_Mask.h"
#include "ui/KS_UI_Unit_Move.h"
#include "ui/KS_UI_Unit_Node.h"
#include "ui/KS_UI_Unit_RenderTarget.h"
#include "ui/KS_UI_Unit_Select.h"
#include "ui/KS_UI_Unit_Sound.h"
#include "ui/KS_UI_Unit_String.h"
#include "ui/KS_UI_Unit_Tex.h"
#include "ui/KS_UI_Unit_Timeline.h"
#include "ui/KS_UI_Unit_TouchPad.h"
#include "ui/KS_UI_Unit_UIEffect.h"
#include "ui/KS_UI_Unit_Viewport.h"
#include "ui/KS_UI_Unit_WT.h"

namespace ks::ui {

// Reads slot T::kKind: Get<KS_UI_Unit_Tex>() reads the UNIT_TEX slot. The static_cast relies on
// slot k holding only a unit of kind k, and an empty slot gives null.
template <class T>
T* KS_UI_Unit_List::Get() const
{
    return static_cast<T*>(m_Units[T::kKind]);
}

}  // namespace ks::ui
