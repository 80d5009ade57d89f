// The pool of script contexts: loading a file into a context, and teardown.
#include "script/KS_ScriptManager.h"

#include "base/PathKey.h"
#include "ui/UICurrent.h"

#include <cstring>
#include <new>

namespace ks::script {

KS_ScriptManager::KS_ScriptManager() : K_ObjPool(kDefaultCap) {}

KS_ScriptManager::~KS_ScriptManager()
{
    m_Destroying = true;
    for (auto& entry : m_Live)
        static_cast<KS_Script*>(entry.second)->Reset();
    for (ks::base::K_ObjectBase* cached : m_FreeStack)
        static_cast<KS_Script*>(cached)->Reset();
    m_Live.clear();
    m_FreeStack.clear();
    m_CachedCount = 0;
}

KS_Script* KS_ScriptManager::Load(const char* file, KS_ScriptRegisterFunc callback)
{
    if (!file)
        return nullptr;
    // The key comes from the path text and its length, so the same path text always maps to the
    // same context.
    const int64_t key = ks::base::MakePathKey(file, static_cast<int32_t>(std::strlen(file)));
    // A live context only gains a reference here: the new callback is ignored and the file is not
    // run again, so only the first loader's callback was registered.
    if (auto* live = static_cast<KS_Script*>(AddReference(key)))
        return live;

    auto* script = static_cast<KS_Script*>(PopFree());
    if (!script)
        script = KS_Script::New();
    if (!script)
        return nullptr;
    // The release hook and context are set again on every load, since New leaves them null.
    script->m_ReleaseFunc = ks::base::DeletePooledObject;
    script->m_ReleaseContext = script;
    script->m_ID = key;
    script->m_RegisterFunc = callback;
    // A cached context that still has a wrapper reuses it; when allocation fails there is no
    // wrapper, Init registers nothing and the result becomes NoState.
    if (!script->m_Wrapper) {
        script->m_Wrapper = new (std::nothrow) CLuaTinkerWrapper();
        if (script->m_Wrapper)
            script->m_Wrapper->Init_State();
    }
    script->Init(file);
    script->m_RunResult = script->m_Wrapper ? script->m_Wrapper->Run(file) : KS_ScriptRun::NoState;
    // The context is registered even when its run failed or it has no state, so later loads of the
    // same file share it.
    RegisterWithKey(key, script);
    return script;
}

namespace {

ks::ui::KI_UIScript* LoadForUI(const char* file, void* registerFunc)
{
    KS_ScriptManager* scripts = KS_ScriptManager::GetInstance();
    return scripts ? scripts->Load(file, reinterpret_cast<KS_ScriptRegisterFunc>(registerFunc)) : nullptr;
}

void ReleaseForUI(ks::ui::KI_UIScript* held)
{
    auto* script = static_cast<KS_Script*>(held);
    // The last reference: the script stops being the one engine calls go to.
    if (script->m_RefCount == 1 && ks::ui::Get_Current_Script() == held)
        ks::ui::Set_Current_Script(nullptr);
    if (KS_ScriptManager* scripts = KS_ScriptManager::PeekInstance())
        scripts->Release(script);
}

}  // namespace

void Install_UIScriptLoader() { ks::ui::Set_UIScriptLoader({&LoadForUI, &ReleaseForUI}); }

}  // namespace ks::script
