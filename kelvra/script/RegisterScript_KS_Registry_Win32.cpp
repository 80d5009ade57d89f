// Script API: KS_Registry_Win32, with its globals Make_Registry and Del_Registry. Registered by
// KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaReaderBuffer.h"
#include "script/LuaRegistryBytes.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "win32/KS_Registry_Win32.h"

#include <cstdint>

namespace ks::script {

namespace {

// The data of Add_Value_Data: any byte handle, with the origin of a reader buffer's or a
// record's m_Data.
struct ValueBytes {
    lua_tinker::reader_buffer buffer;
    lua_tinker::registry_bytes record;
};

}  // namespace

}  // namespace ks::script

namespace lua_tinker {

template <>
struct arg<ks::script::ValueBytes> {
    arg(lua_State* L, int index) : m_value{arg<reader_buffer>(L, index).get(), registry_bytes::at(L, index)} {}
    ks::script::ValueBytes get() const { return m_value; }
    ks::script::ValueBytes m_value;
};

}  // namespace lua_tinker

namespace ks::script {

using ks::win32::KS_Registry_Win32;
using ks::win32::KSS_Registry_Data;
using lua_tinker::made;

namespace {

// A pending record that scripts hold is in the live set, so that a value kept past its
// Del_Value or Del_Registry is refused rather than read from freed memory. A replaced value
// keeps its record.
KSS_Registry_Data* GetValueDataForScript(KS_Registry_Win32* registry, const char* name)
{
    KSS_Registry_Data* record = registry->Get_Value_Data(name);
    const lua_tinker::class_info* type = lua_tinker::class_of<KSS_Registry_Data>();
    if (record && lua_tinker::live_serial(record, type) == 0)
        lua_tinker::live_enter(record, type);
    return record;
}

void Forget(KSS_Registry_Data* record)
{
    if (record)
        lua_tinker::live_leave(record);
}

void DelValueForScript(KS_Registry_Win32* registry, const char* name)
{
    Forget(registry->Get_Value_Data(name));
    registry->Del_Value(name);
}

made<KS_Registry_Win32> MakeRegistryForScript()
{
    return {ks::win32::Make_Registry()};
}

void DelRegistryForScript(made<KS_Registry_Win32> made)
{
    KS_Registry_Win32* registry = made.object;
    for (int32_t i = 0; i < registry->Get_Count(); ++i)
        Forget(registry->Get_Value_Data(registry->Get_Value_Name(i)));
    ks::win32::Del_Registry(registry);
}

// Bytes only of a reader's buffer that the reader still holds, and no more than it has; or of a
// record's m_Data while the record lives and holds it, no further than its m_Size.
void AddValueDataForScript(KS_Registry_Win32* registry, const char* name, ValueBytes data, int size)
{
    if (size <= 0)
        return;
    uint32_t count = static_cast<uint32_t>(size);
    const unsigned char* bytes = data.record.record ? data.record.bytes(count) : data.buffer.bytes(count);
    if (bytes)
        registry->Add_Value_Data(bytes, count, name);
}

}  // namespace

void RegisterScript_KS_Registry_Win32(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_Registry_Win32>(L, "KS_Registry_Win32");
    bind_global(L, "Make_Registry", &MakeRegistryForScript);
    bind_global(L, "Del_Registry", &DelRegistryForScript);

    bind_function<KS_Registry_Win32>(L, "Create_Install", +[](KS_Registry_Win32* registry, const char* name) {
        return registry->Create_Install(name);
    });
    bind_function<KS_Registry_Win32>(L, "Create_Scheme", +[](KS_Registry_Win32* registry, const char* name) {
        return registry->Create_Scheme(name);
    });
    bind_function<KS_Registry_Win32>(L, "Create_AppInfo",
                                     +[](KS_Registry_Win32* registry, bool machine, const char* path, bool wow64) {
                                         return registry->Create_AppInfo(machine, path, wow64);
                                     });
    bind_method(L, "Set_Install_Info", &KS_Registry_Win32::Set_Install_Info);
    bind_method(L, "Read_Reg", &KS_Registry_Win32::Read_Reg);
    bind_method(L, "Is_Reg", &KS_Registry_Win32::Is_Reg);
    bind_method(L, "Write_Reg", &KS_Registry_Win32::Write_Reg);
    bind_method(L, "Del_Reg", &KS_Registry_Win32::Del_Reg);
    // The script's order is name first; the engine members take the name last but for texts.
    bind_function<KS_Registry_Win32>(L, "Add_Value_String",
                                     +[](KS_Registry_Win32* registry, const char* name, const char* text) {
                                         registry->Add_Value_String(name, text);
                                     });
    bind_function<KS_Registry_Win32>(L, "Add_Value_Int", +[](KS_Registry_Win32* registry, const char* name, int value) {
        registry->Add_Value_Int(value, name);
    });
    bind_function<KS_Registry_Win32>(L, "Add_Value_Data", &AddValueDataForScript);
    bind_function<KS_Registry_Win32>(L, "Del_Value", &DelValueForScript);
    bind_method(L, "Get_Count", &KS_Registry_Win32::Get_Count);
    bind_method(L, "Get_Value_Name", &KS_Registry_Win32::Get_Value_Name);
    bind_method(L, "Get_Value_Type", &KS_Registry_Win32::Get_Value_Type);
    bind_method(L, "Get_Value_DataString", &KS_Registry_Win32::Get_Value_DataString);
    bind_method(L, "Get_Value_DataInt", &KS_Registry_Win32::Get_Value_DataInt);
    bind_function<KS_Registry_Win32>(L, "Get_Value_Data", &GetValueDataForScript);
    bind_method(L, "Reg_GetValue_String", &KS_Registry_Win32::Reg_GetValue_String);
    bind_method(L, "Reg_DelValue", &KS_Registry_Win32::Reg_DelValue);
    bind_method(L, "Reg_SetValue_String", &KS_Registry_Win32::Reg_SetValue_String);
    bind_method(L, "Is_Scheme", &KS_Registry_Win32::Is_Scheme);
    bind_method(L, "Write_Scheme", &KS_Registry_Win32::Write_Scheme);
    bind_method(L, "Del_Scheme", &KS_Registry_Win32::Del_Scheme);
}

}  // namespace ks::script
