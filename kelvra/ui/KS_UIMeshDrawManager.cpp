// The pool of mesh draws.
#include "ui/KS_UIMeshDrawManager.h"

#include "ui/UIPool.h"

namespace ks::ui {

KS_UIMeshDrawManager::KS_UIMeshDrawManager() : K_ObjPool(kDefaultCap) {}

KS_UIMeshDraw* KS_UIMeshDrawManager::New() { return NewInitialised<KS_UIMeshDraw>(*this); }

KS_UIMeshDrawManager* Get_UIMeshDrawManager() { return KS_UIMeshDrawManager::GetInstance(); }

}  // namespace ks::ui
