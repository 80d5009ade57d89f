// The pool of mesh draws.
#pragma once

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "ui/KS_UIMeshDraw.h"

namespace ks::ui {

class KS_UIMeshDrawManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_UIMeshDrawManager> {
public:
    KS_UIMeshDrawManager();

    // A mesh draw without mesh, identity matrices, registered with one reference.
    KS_UIMeshDraw* New();
};

// The pool, made on first use.
KS_UIMeshDrawManager* Get_UIMeshDrawManager();

}  // namespace ks::ui
