// Script API: K_Richedit with its globals Make_RichEdit and Del_RichEdit. Registered last by
// KS_Script::Init. Del_RichEdit takes only a live control that Make_RichEdit made.
#include "script/DestroyAndFree.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "win32/K_Richedit.h"

#include <cstdint>

namespace ks::script {

using ks::win32::K_Richedit;
using ks::win32::K_Windows;

void RegisterScript_K_Richedit(lua_State* L)
{
    using namespace lua_tinker;
    using R = K_Richedit;
    // register_class here, with no set_base, so the K_Windows member a script needs is bound
    // explicitly (SetShow below) rather than found through a parent table.
    register_class<R>(L, "K_Richedit");
    bind_global(L, "Make_RichEdit", +[]() { return made<R>{ks::win32::Make_RichEdit()}; });
    bind_global(L, "Del_RichEdit", &DestroyAndFree<R>);

    // Nil clears the face; nil texts send the current text again.
    bind_function<R>(L, "Init_RichEdit", +[](R* edit, or_nil<const char*> face) { edit->Init_RichEdit(face.text); });
    // The title is taken as char*, which the binding reads as a copy private to the call, so Init
    // never gets a pointer into the Lua string; all nine arguments are positional.
    bind_function<R>(L, "Init", +[](R* edit, char* title, unsigned long style, unsigned long exStyle, int x, int y,
                                    int w, int h, bool clientSize) {
        edit->Init(title, style, exStyle, x, y, w, h, clientSize);
    });
    bind_method(L, "Init_Color", &R::Init_Color);
    bind_method(L, "Create", &R::Create);
    // SetShow is a K_Windows member, so the explicit <R> names the class whose self is read from
    // the stack.
    bind_method<R>(L, "SetShow", &K_Windows::SetShow);
    // The wrapper fixes the types scripts pass: message and wParam as uint32_t, lParam as long,
    // and it returns the engine's result.
    bind_function<R>(L, "Send_Message", +[](R* edit, uint32_t message, uint32_t wParam, long lParam) {
        return edit->Send_Message(message, wParam, lParam);
    });
    // Unlike Init_RichEdit, both text setters hand the engine's result back to the script.
    bind_function<R>(L, "Set_Text", +[](R* edit, or_nil<const char*> text) { return edit->Set_Text(text.text); });
    bind_function<R>(L, "Set_TextUTF8",
                     +[](R* edit, or_nil<const char*> text) { return edit->Set_TextUTF8(text.text); });
    // The getters are bound directly, with no nil handling.
    bind_method(L, "Get_Text", &R::Get_Text);
    bind_method(L, "Get_TextUTF8", &R::Get_TextUTF8);
    bind_method(L, "Set_ReadOnly", &R::Set_ReadOnly);
    bind_method(L, "On_DPIChanged", &R::On_DPIChanged);
    bind_method(L, "SetFontFace", &R::SetFontFace);
    bind_method(L, "Increment_FontSize", &R::Increment_FontSize);
    bind_method(L, "Decrement_FontSize", &R::Decrement_FontSize);
    bind_method(L, "SetFormat_Bold", &R::SetFormat_Bold);
    bind_method(L, "SetFormat_Italic", &R::SetFormat_Italic);
    bind_method(L, "SetFormat_Underline", &R::SetFormat_Underline);
    bind_method(L, "Set_Alignment", &R::Set_Alignment);
    bind_method(L, "Increment_Indent", &R::Increment_Indent);
    bind_method(L, "Set_Bulleted", &R::Set_Bulleted);
    bind_method(L, "Set_Numbered", &R::Set_Numbered);
}

}  // namespace ks::script
