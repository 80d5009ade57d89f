// The pool of UI contexts.
#include "ui/KS_UIMainManager.h"

namespace ks::ui {

KS_UIMainManager::KS_UIMainManager() : K_ObjPool(kDefaultCap) {}

KS_UIMain* KS_UIMainManager::New() { return NewObject<KS_UIMain>(); }

KS_UIMainManager* Get_UIMainManager() { return KS_UIMainManager::GetInstance(); }

}  // namespace ks::ui
