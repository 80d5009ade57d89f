// How the UI calls into its script: the script module, which sits above the UI, implements it
// (its script context), and the UI reaches it through the current script (UICurrent.h).
// The event actions, the GUI hook and the Lua unit's hooks all call through here.
#pragma once

namespace ks::ui {

class KS_UIModelDraw;
class KS_UI_Lua_Param;

class KI_UIScript {
public:
    // table.function(table, a or (a null) b, b, param) under the script lock; 0.
    virtual int Call_Param(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b,
                           KS_UI_Lua_Param* param) = 0;
    // table.function(table, a, b, c, d) under the script lock; 0.
    virtual int Call_Event(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b,
                           int c, int d) = 0;
    // The GUI hook: table.function(table, node, param, text). The caller holds the lock (Lock,
    // Unlock) around it and around its reads of the block, which the script fills.
    virtual void Call_Gui(const char* table, const char* function, KS_UIModelDraw* node, KS_UI_Lua_Param* param,
                          const char* text) = 0;
    // table.function(table, a, b) under the script lock; nothing (false) without a Lua state.
    virtual bool Call_Main(const char* table, const char* function, int a, int b)
    {
        (void)table, (void)function, (void)a, (void)b;
        return false;
    }
    // The script lock (re-entrant).
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    // Holds the lock for one scope; a null script is not locked.
    class Scope {
    public:
        explicit Scope(KI_UIScript* script) : m_Script(script)
        {
            if (m_Script)
                m_Script->Lock();
        }
        ~Scope()
        {
            if (m_Script)
                m_Script->Unlock();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        KI_UIScript* m_Script;
    };

protected:
    // Never deleted through the interface: the script's own pool owns it.
    ~KI_UIScript() = default;
};

// How a UI context gets its script and gives it back (KS_UIMain::Load_Script). The script
// module installs them; until then a context loads no script.
struct KSS_UIScriptLoader {
    // The shared script of the file with one more reference (the registration callback runs on
    // a new state); null when it cannot be had.
    KI_UIScript* (*m_Load)(const char* file, void* registerFunc);
    // Gives one reference back; the last one stops the script being the current script.
    void (*m_Release)(KI_UIScript* script);
};
void Set_UIScriptLoader(const KSS_UIScriptLoader& loader);

}  // namespace ks::ui
