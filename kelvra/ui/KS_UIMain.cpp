// The UI context.
#include "ui/KS_UIMain.h"

namespace ks::ui {

KS_UIMain::KS_UIMain() {}

KS_UIMain::~KS_UIMain() {}

void KS_UIMain::Reset() {}

}  // namespace ks::ui
