// Lua unit: its block, copy and the hook caller.
#include "ui/KS_UI_Unit_Lua.h"

#include "file/KS_Json.h"
#include "ui/KI_UIScript.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

namespace ks::ui {

namespace {

// For one moment: the Lua Type that must match, which function name is used, whether both names
// are needed, whether elapsed goes into int slot 0, and whether the block is zeroed first.
struct MomentRule {
    int32_t m_LuaType;
    bool m_SecondFunction;  // Function2, else Function1
    bool m_NeedsNames;
    bool m_Elapsed;         // int slot 0 := the elapsed time
    bool m_Zeroed;          // the whole block zeroed first
};

// GESTURE, and any value outside the enum, fall to the last return: type 2, Function1, names not
// required, block zeroed, no elapsed.
MomentRule RuleOf(KS_UI_Unit_Lua::Moment moment)
{
    switch (moment) {
    case KS_UI_Unit_Lua::BEFORE_UPDATE: return {3, false, true, true, false};
    case KS_UI_Unit_Lua::AFTER_UPDATE: return {3, true, true, true, false};
    case KS_UI_Unit_Lua::REPLACE_UPDATE: return {1, true, true, true, false};
    case KS_UI_Unit_Lua::DRAW: return {1, false, true, false, false};
    case KS_UI_Unit_Lua::GESTURE: break;
    }
    return {2, false, false, false, true};
}

}  // namespace

KS_UI_Unit_Lua::~KS_UI_Unit_Lua()
{
    m_ClassName.clear();
    m_Function1Name.clear();
    m_Function2Name.clear();
}

void KS_UI_Unit_Lua::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "Lua");
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Int("Lua Type", m_LuaType);
    block.Text("Class Name", m_ClassName.c_str());
    block.Text("Function1 Name", m_Function1Name.c_str());
    block.Text("Function2 Name", m_Function2Name.c_str());
}

void KS_UI_Unit_Lua::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    m_LuaType = json->Get_int("Lua Type");
    m_ClassName = json->Get_char("Class Name");
    m_Function1Name = json->Get_char("Function1 Name");
    m_Function2Name = json->Get_char("Function2 Name");
}

void KS_UI_Unit_Lua::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Lua* d = dynamic_cast<KS_UI_Unit_Lua*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_LuaType = m_LuaType;
    d->m_ClassName = m_ClassName;
    d->m_Function1Name = m_Function1Name;
    d->m_Function2Name = m_Function2Name;
}

bool KS_UI_Unit_Lua::Call_Param(KS_UIModelDraw* node, Moment moment, KS_UIModelDraw* first, uint64_t elapsed)
{
    KS_UIModel* model = node ? node->m_Model : nullptr;
    KS_UI_Unit_Lua* lua = model ? model->Get<KS_UI_Unit_Lua>() : nullptr;
    const MomentRule rule = RuleOf(moment);
    KI_UIScript* script = Get_Current_Script();
    // A type mismatch or no current script returns false before the parameter block is touched.
    if (!lua || lua->m_LuaType != rule.m_LuaType || !script)
        return false;
    // Copies: the script may rename, delete or replace the unit while it runs.
    const std::string table = lua->m_ClassName;
    // Example: AFTER_UPDATE on a unit of type 3 with Class Name "A" and an empty Function2 Name
    // returns false and calls nothing.
    const std::string function = rule.m_SecondFunction ? lua->m_Function2Name : lua->m_Function1Name;
    if (rule.m_NeedsNames && (table.empty() || function.empty()))
        return false;
    if (rule.m_Zeroed)
        lua->m_Param.Clear();
    if (rule.m_Elapsed)
        lua->m_Param.Set_Int(0, static_cast<int32_t>(static_cast<uint32_t>(elapsed)));
    // The model, and with it the block the script holds, stays whole until the call returns,
    // even when the script gives the node back.
    KS_UIModelManager* models = Get_UIModelManager();
    // A reference is taken only when the manager finds this same model under its ID; otherwise the
    // call still runs, just without the hold, and no release follows.
    const bool held = models && models->Find(model->m_ID) == model && models->AddReference(model->m_ID);
    script->Call_Param(table.c_str(), function.c_str(), first, node, &lua->m_Param);
    if (held)
        models->Release(model);
    // True once the call has been made, whatever the script did in it.
    return true;
}

}  // namespace ks::ui
