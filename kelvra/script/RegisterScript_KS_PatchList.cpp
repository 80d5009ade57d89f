// Script API: KS_PatchList, its Make_/Del_ globals, Get_File_CRC, XDelta_DIFF_File and the
// five patch job starters. Registered by KS_Script::Init.
//
// Make_PatchList puts the list in the binding layer's live set; Del_PatchList takes only a
// live list and takes it out, so a list is freed once and a freed one is refused. A check job
// holds its list, so Del_PatchList during the job frees it when the job ends.
//
// Get_File_CRC gives 0 for a missing, empty or unreadable file, so a file whose CRC-32 is 0 reads
// the same as a missing one.
#include "net/KS_PatchList.h"
#include "script/KS_Script.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/PatchJobStarters.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_PatchList(lua_State* L)
{
    using namespace lua_tinker;
    using ks::file::KS_PatchList;
    register_class<KS_PatchList>(L, "KS_PatchList");

    bind_global(L, "Make_PatchList", +[]() { return made<KS_PatchList>{ks::file::Make_PatchList()}; });
    bind_global(L, "Del_PatchList", +[](made<KS_PatchList> list) { ks::file::Del_PatchList(list.object); });
    bind_global(L, "Get_File_CRC", &ks::file::Get_File_CRC);
    bind_global(L, "XDelta_DIFF_File", +[](char* source, char* target, char* patch) {
        return ks::file::XDelta_DIFF_File(source, target, patch);
    });
    bind_global(L, "XDelta_MERGE_CallBack",
                +[](char* file, char* patch, KS_Script* script, const char* table, const char* function) {
                    XDelta_MERGE_CallBack(file, patch, script, table, function);
                });
    bind_global(L, "File_Copy_CallBack",
                +[](char* source, char* destination, KS_Script* script, const char* table, const char* function) {
                    File_Copy_CallBack(source, destination, script, table, function);
                });
    bind_global(L, "File_Rename_CallBack",
                +[](char* source, char* destination, KS_Script* script, const char* table, const char* function) {
                    File_Rename_CallBack(source, destination, script, table, function);
                });
    bind_global(L, "Check_Current_CRC_Next_CallBack", &Check_Current_CRC_Next_CallBack);
    bind_global(L, "Check_Current_Size_Next_CallBack", &Check_Current_Size_Next_CallBack);

    bind_method(L, "Load_Current", &KS_PatchList::Load_Current);
    bind_method(L, "Load_Next", &KS_PatchList::Load_Next);
    bind_method(L, "Compare", &KS_PatchList::Compare);
    bind_method(L, "Get_AddCount", &KS_PatchList::Get_AddCount);
    bind_method(L, "Get_UpdateCount", &KS_PatchList::Get_UpdateCount);
    bind_method(L, "Get_DelCount", &KS_PatchList::Get_DelCount);
    bind_method(L, "Get_Add_FileName", &KS_PatchList::Get_Add_FileName);
    bind_method(L, "Get_Update_FileName", &KS_PatchList::Get_Update_FileName);
    bind_method(L, "Get_Del_FileName", &KS_PatchList::Get_Del_FileName);
    // Signed 64-bit values for scripts, as the other byte totals of the script API.
    bind_function<KS_PatchList>(L, "Get_Total_UpdateSize", +[](KS_PatchList* list) {
        return static_cast<long long>(list->Get_Total_UpdateSize());
    });
    bind_function<KS_PatchList>(L, "Get_Total_AddSize", +[](KS_PatchList* list) {
        return static_cast<long long>(list->Get_Total_AddSize());
    });
    bind_method(L, "Get_Next_FileSize", &KS_PatchList::Get_Next_FileSize);
    bind_method(L, "Get_Next_FileCRC", &KS_PatchList::Get_Next_FileCRC);
    bind_method(L, "Get_Total_UpdateSize_MB", &KS_PatchList::Get_Total_UpdateSize_MB);
    bind_method(L, "Get_Total_AddSize_MB", &KS_PatchList::Get_Total_AddSize_MB);
    bind_method(L, "Get_Next_FileSize_MB", &KS_PatchList::Get_Next_FileSize_MB);
    bind_method(L, "Get_Current_FileSize", &KS_PatchList::Get_Current_FileSize);
    bind_method(L, "Get_Current_FileCRC", &KS_PatchList::Get_Current_FileCRC);
    bind_method(L, "Check_Current_CRC", &KS_PatchList::Check_Current_CRC);
    bind_method(L, "Check_Current_CRC_Start", &KS_PatchList::Check_Current_CRC_Start);
    bind_method(L, "Check_Current_CRC_Next", &KS_PatchList::Check_Current_CRC_Next);
    bind_method(L, "Check_Current_Size_Next", &KS_PatchList::Check_Current_Size_Next);
    bind_method(L, "Check_Current_File", &KS_PatchList::Check_Current_File);
    bind_method(L, "Get_Check_Current_CRC_FileName", &KS_PatchList::Get_Check_Current_CRC_FileName);
    bind_method(L, "Get_CheckCount", &KS_PatchList::Get_CheckCount);
    bind_method(L, "Get_Check_FileName", &KS_PatchList::Get_Check_FileName);
}

}  // namespace ks::script
