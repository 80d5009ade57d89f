// Colour unit: its animatable parameter.
#include "ui/KS_UI_Unit_Color.h"

namespace ks::ui {

KS_UI_Unit_Color::~KS_UI_Unit_Color() { Set_Color(1.0f, 1.0f, 1.0f, 1.0f); }

void KS_UI_Unit_Color::RegisterParams() { m_Params.push_back(KSS_UnitParam{"Color", 3, nullptr}); }

}  // namespace ks::ui
