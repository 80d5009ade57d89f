// One UI per window: its project, script, event table, scene root and pointer state.
#pragma once

#include "base/K_Object.h"

namespace ks::ui {

class KS_UIMain : public ks::base::K_Object {
public:
    KS_UIMain();
    ~KS_UIMain() override;
    // The pool's reset.
    void Reset() override;
};

}  // namespace ks::ui
