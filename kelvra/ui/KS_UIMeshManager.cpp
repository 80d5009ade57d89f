// The pool of meshes.
#include "ui/KS_UIMeshManager.h"

#include "ui/UIPool.h"

namespace ks::ui {

// A pool sized to kDefaultCap.
KS_UIMeshManager::KS_UIMeshManager() : K_ObjPool(kDefaultCap) {}

// Returns a pooled mesh at its defaults; may be null.
KS_UIMesh* KS_UIMeshManager::New() { return NewInitialised<KS_UIMesh>(*this); }

KS_UIMeshManager* Get_UIMeshManager() { return KS_UIMeshManager::GetInstance(); }

}  // namespace ks::ui
