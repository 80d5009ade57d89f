// The pool of meshes.
#pragma once

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "ui/KS_UIMesh.h"

namespace ks::ui {

class KS_UIMeshManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_UIMeshManager> {
public:
    KS_UIMeshManager();

    // A mesh at its defaults without arrays (callers follow with Create and Init_Mesh),
    // registered with one reference; null when memory runs out.
    KS_UIMesh* New();
};

// The pool, made on first use.
KS_UIMeshManager* Get_UIMeshManager();

}  // namespace ks::ui
