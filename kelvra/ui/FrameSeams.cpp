// Stand-ins for what the frames call of the UI context's current-UI bracket and event drain,
// until they land with the pointer-input side of the context.
#include "ui/KS_UIMain.h"

namespace ks::ui {

void KS_UIMain::Make_Current() {}

void KS_UIMain::Clear_Current() {}

void KS_UIMain::Process_Event() {}

}  // namespace ks::ui
