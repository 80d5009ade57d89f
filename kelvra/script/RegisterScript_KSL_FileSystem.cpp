// Script API: the KSL_FileSystem globals. Registered by KS_Script::Init. The class table
// carries no methods; the names are globals. The texts typed char* in the script signatures
// are read as such (a private copy; "string" in an argument error).
#include "file/KSL_FileSystem.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KSL_FileSystem(lua_State* L)
{
    using ks::file::KSL_FileSystem;
    using lua_tinker::bind_global;
    lua_tinker::register_class<KSL_FileSystem>(L, "KSL_FileSystem");
    bind_global(L, "File_GetDirectory", +[](char* path) { return KSL_FileSystem::File_GetDirectory(path); });
    bind_global(L, "File_IsFileExist", +[](char* path) { return KSL_FileSystem::File_IsFileExist(path); });
    bind_global(L, "File_IsFileExistAtCache",
                +[](char* path) { return KSL_FileSystem::File_IsFileExistAtCache(path); });
    bind_global(L, "File_IsDirExist", +[](char* path) { return KSL_FileSystem::File_IsDirExist(path); });
    bind_global(L, "File_Size", +[](char* path) { return KSL_FileSystem::File_Size(path); });
    bind_global(L, "File_Delete", +[](char* path) { return KSL_FileSystem::File_Delete(path); });
    bind_global(L, "File_Rename", +[](char* from, char* to) { return KSL_FileSystem::File_Rename(from, to); });
    bind_global(L, "File_Copy", +[](char* from, char* to) { return KSL_FileSystem::File_Copy(from, to); });
    bind_global(L, "File_MakeDir", +[](char* path) { return KSL_FileSystem::File_MakeDir(path); });
    bind_global(L, "File_Log", &KSL_FileSystem::File_Log);
    bind_global(L, "File_FindFirst_Ext",
                +[](char* folder, char* extension) { return KSL_FileSystem::File_FindFirst_Ext(folder, extension); });
    bind_global(L, "File_Compare_String", +[](char* a, char* b) { return KSL_FileSystem::File_Compare_String(a, b); });
    bind_global(L, "IS_WINDOWS", &KSL_FileSystem::IS_WINDOWS);
    bind_global(L, "IS_ANDROID", &KSL_FileSystem::IS_ANDROID);
    bind_global(L, "IS_IOS", &KSL_FileSystem::IS_ANDROID);
    bind_global(L, "IS_TOOL", &KSL_FileSystem::IS_TOOL);
    bind_global(L, "Get_SecondCount", &KSL_FileSystem::Get_SecondCount);
}

}  // namespace ks::script
