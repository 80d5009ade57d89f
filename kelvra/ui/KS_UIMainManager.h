// The pool of UI contexts.
#pragma once

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "ui/KS_UIMain.h"

namespace ks::ui {

class KS_UIMainManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_UIMainManager> {
public:
    KS_UIMainManager();

    // A cached context (reset when it came back) or a new one, registered with one reference.
    KS_UIMain* New();
};

// The pool, made on first use.
KS_UIMainManager* Get_UIMainManager();

}  // namespace ks::ui
