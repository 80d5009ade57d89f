// The process-wide pool of script contexts, keyed by the path key of their
// script file, so every user naming the same file shares one context. It has no
// pool lock: loads and releases are made on the main thread.
#pragma once

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "script/KS_Script.h"

namespace ks::script {

class KS_ScriptManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_ScriptManager> {
public:
    KS_ScriptManager();
    // Teardown: every context still open is closed under its script lock; the
    // contexts and their locks stay to process exit, as a job thread may be
    // waiting on a lock or still hold its context.
    ~KS_ScriptManager() override;

    // The context of file: a live one with one more reference (nothing run
    // again, callback unused), else a cached or new one with a fresh state, the
    // script API and callback registered and the file run (its outcome in
    // GetRunResult). Null only for a null file (or no memory).
    KS_Script* Load(const char* file, KS_ScriptRegisterFunc callback);
};

// Gives the UI contexts their script loader (ks::ui::Set_UIScriptLoader): this pool's Load and
// Release. The program calls it once before its UI starts.
void Install_UIScriptLoader();

}  // namespace ks::script
