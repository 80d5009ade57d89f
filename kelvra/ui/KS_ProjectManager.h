// The pool of projects, shared by file name.
#pragma once

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "ui/KS_Project.h"

namespace ks::ui {

class KS_ProjectManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_ProjectManager> {
public:
    KS_ProjectManager();

    // The live project under MakePathKey(file as given) with one more reference (not read
    // again), else a project loaded from the file and registered under that key; null when the
    // file cannot be read (the project goes back to the free stack).
    KS_Project* Load(const char* file);
};

// The pool, made on first use.
KS_ProjectManager* Get_ProjectManager();

}  // namespace ks::ui
