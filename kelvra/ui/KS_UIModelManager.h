// The pool of node data.
#pragma once

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "ui/KS_UIModel.h"

namespace ks::ui {

class KS_UIModelManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_UIModelManager> {
public:
    KS_UIModelManager();

    // A model at its defaults under the name (null: the empty name), registered with one
    // reference. Never looks up a model of that name.
    KS_UIModel* New(const char* name);
    // A model read from a ".f2d" file, registered; null (the model back in the pool) when the
    // file cannot be read.
    KS_UIModel* Load(const char* file);
};

// The pool, made on first use.
KS_UIModelManager* Get_UIModelManager();

}  // namespace ks::ui
