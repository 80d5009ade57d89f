// The pool of event tables: private tables, and tables shared by the path key of their file.
#pragma once

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "ui/KS_UIEvent.h"

namespace ks::ui {

class KS_UIEventManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_UIEventManager> {
public:
    KS_UIEventManager();

    // A new table for every call, loaded from the file (empty when it cannot be read), live
    // under its own address with one reference; null only when memory runs out.
    KS_UIEvent* Load(const char* file);
    // The table of that file shared by its path key (case and '/' against '\' do not matter):
    // one more reference on the live one, else a table loaded as Load does, kept under the key.
    KS_UIEvent* LoadRef(const char* file);

private:
    KS_UIEvent* LoadTable(const char* file);
};

// The pool, made on first use.
KS_UIEventManager* Get_UIEventManager();

}  // namespace ks::ui
