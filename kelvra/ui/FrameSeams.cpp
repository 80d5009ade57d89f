// Stand-ins for what the frames call of the scene tree's update pass and of the UI context's
// current-UI bracket and event drain, until those land.
#include "ui/KS_UIMain.h"
#include "ui/KS_UIModelDraw.h"

namespace ks::ui {

int32_t KS_UIModelDraw::Update(uint32_t, uint32_t) { return 0; }

void KS_UIModelDraw::Render_RT_All(uint64_t) {}

void KS_UIMain::Make_Current() {}

void KS_UIMain::Clear_Current() {}

void KS_UIMain::Process_Event() {}

}  // namespace ks::ui
