// Script API: Win32File, with its global Get_WinUtil and the WinUtil_* globals. Registered by
// KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "win32/Win32File.h"
#include "win32/WinUtil.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

namespace ks::script {

using namespace ks::win32;

namespace {

// A script text with its zero bytes: the dialog filters ("description\0pattern\0") and the
// data of SaveFile.
struct ScriptText {
    std::string bytes;
};

}  // namespace

}  // namespace ks::script

namespace lua_tinker {

// Read as a char* is ("string"), but whole.
template <>
struct arg<ks::script::ScriptText> {
    arg(lua_State* L, int index)
    {
        read_string(L, index, "string");
        size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        m_value.bytes.assign(text, size);
    }
    const ks::script::ScriptText& get() const { return m_value; }
    ks::script::ScriptText m_value;
};

}  // namespace lua_tinker

namespace ks::script {

namespace {

// The engine function F with its texts read as the script's char* parameters ("string"): a
// copy private to the call.
template <class P>
using ScriptParam = std::conditional_t<std::is_same_v<P, const char*>, char*, P>;

template <auto F>
struct TextParams;

template <class R, class... P, R (*F)(P...)>
struct TextParams<F> {
    static R call(ScriptParam<P>... args) { return F(args...); }
};

// A text function whose script entry takes nil, or no argument, as null (its result is then nil).
template <const char* (*F)(const char*)>
const char* NilText(lua_tinker::or_nil<char*> text)
{
    return F(text.text);
}

// The file dialogs read the filter's pattern after its first zero byte: two more end it
// whatever the script wrote.
template <bool (Win32File::*Dialog)(HWND__*, const char*)>
bool FileDialogForScript(Win32File* file, HWND__* owner, ScriptText filter)
{
    filter.bytes.append(2, '\0');
    return (file->*Dialog)(owner, filter.bytes.c_str());
}

// No more than the text holds.
bool SaveFileForScript(Win32File* file, char* path, ScriptText data, int size)
{
    const int32_t length = static_cast<int32_t>(data.bytes.size());
    return file->SaveFile(path, data.bytes.data(), size > length ? length : size);
}

// LoadFile (self, char* path [, ignored]) -> the bytes read, zero bytes kept; nil when the
// file cannot be read. The engine's size output is kept here: scripts have no 32-bit number
// to write through, so a second argument is never touched.
int LoadFileForScript(lua_State* L)
{
    Win32File* file = lua_tinker::read_self<Win32File>(L);
    const std::string path = lua_tinker::read_string(L, 2, "string");
    int32_t size = 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> data(file->LoadFile(path.c_str(), &size), &std::free);
    if (!data)
        lua_pushnil(L);
    else
        lua_tinker::push_bytes(L, data.get(), static_cast<size_t>(size));
    return 1;
}

}  // namespace

void RegisterScript_Win32File(lua_State* L)
{
    using namespace lua_tinker;
    register_class<Win32File>(L, "Win32File");

    bind_global(L, "Get_WinUtil", &Get_WinUtil);
    // The converted copy is the result: a Lua string is shared by every equal string and keys
    // tables, so the argument is never written in place.
    bind_global(L, "WinUtil_BackSlash_To_Slash", &NilText<&WinUtil_BackSlash_To_Slash>);
    bind_global(L, "WinUtil_Slash_To_BackSlash", &NilText<&WinUtil_Slash_To_BackSlash>);
    bind_global(L, "WinUtil_Is_Win64", &WinUtil_Is_Win64);
    bind_global(L, "WinUtil_Windows_Version", +[](unsigned int major, unsigned int minor) {
        return WinUtil_Windows_Version(static_cast<int32_t>(major), static_cast<int32_t>(minor));
    });
    bind_global(L, "WinUtil_Language", &WinUtil_Language);
    bind_global(L, "WinUtil_Country", &WinUtil_Country);
    bind_global(L, "WinUtil_UserLanguage", &WinUtil_UserLanguage);
    bind_global(L, "WinUtil_UserCountry", &WinUtil_UserCountry);
    bind_global(L, "WinUtil_Remove_Dir", &WinUtil_Remove_Dir);
    bind_global(L, "WinUtil_Remove_Empty_Dir", &WinUtil_Remove_Empty_Dir);
    bind_global(L, "WinUtil_DesktopDirectory", &WinUtil_DesktopDirectory);
    bind_global(L, "WinUtil_ProgramsDirectory", &WinUtil_ProgramsDirectory);
    bind_global(L, "WinUtil_TempDirectory", &WinUtil_TempDirectory);
    bind_global(L, "WinUtil_StartupDirectory", &WinUtil_StartupDirectory);
    bind_global(L, "WinUtil_Create_Link", &TextParams<&WinUtil_Create_Link>::call);
    bind_global(L, "WinUtil_Create_Url", &TextParams<&WinUtil_Create_Url>::call);
    bind_global(L, "WinUtil_Is_Link", &TextParams<&WinUtil_Is_Link>::call);
    bind_global(L, "WinUtil_Delete_Link", &TextParams<&WinUtil_Delete_Link>::call);
    bind_global(L, "WinUtil_ForegroundWindow", &WinUtil_ForegroundWindow);
    bind_global(L, "WinUtil_Execute", &TextParams<&WinUtil_Execute>::call);
    bind_global(L, "WinUtil_ExecuteEx", &TextParams<&WinUtil_ExecuteEx>::call);
    bind_global(L, "WinUtil_IsExecute", &TextParams<&WinUtil_IsExecute>::call);
    bind_global(L, "WinUtil_Active_Process", &TextParams<&WinUtil_Active_Process>::call);
    bind_global(L, "WinUtil_ConverterUTF8", &NilText<&WinUtil_ConverterUTF8>);
    bind_global(L, "WinUtil_ConverterANSI", &NilText<&WinUtil_ConverterANSI>);
    bind_global(L, "WinUtil_DiskFreeSpace_MB", &WinUtil_DiskFreeSpace_MB);
    bind_global(L, "WinUtil_FlashWindow", &WinUtil_FlashWindow);
    bind_global(L, "WinUtil_Get_Focus", &WinUtil_Get_Focus);
    bind_global(L, "WinUtil_Set_Focus", &WinUtil_Set_Focus);
    bind_global(L, "WinUtil_IsToggle_CapsLock", &WinUtil_IsToggle_CapsLock);
    bind_global(L, "WinUtil_Set_Parent", &WinUtil_Set_Parent);
    bind_global(L, "WinUtil_Set_Child", &WinUtil_Set_Child);

    bind_method(L, "OpenProject", &Win32File::OpenProject);
    bind_method(L, "GetHwnd", &Win32File::GetHwnd);
    bind_method(L, "GetInstance", &Win32File::GetInstance);
    bind_method(L, "Get_MainExe", &Win32File::Get_MainExe);
    bind_function<Win32File>(L, "SaveFileNameDialog", &FileDialogForScript<&Win32File::SaveFileNameDialog>);
    bind_function<Win32File>(L, "OpenFileNameDialog", &FileDialogForScript<&Win32File::OpenFileNameDialog>);
    bind_function<Win32File>(L, "OpenFileNameDialog_Full",
                             &FileDialogForScript<&Win32File::OpenFileNameDialog_Full>);
    bind_method(L, "GetDirectoryDialog", &Win32File::GetDirectoryDialog);
    bind_method(L, "Get_FileName", &Win32File::Get_FileName);
    // Get_Dir and Get_WorkDir: one member, the work folder.
    bind_method(L, "Get_Dir", &Win32File::Get_WorkDir);
    bind_method(L, "Restore_Dir", &Win32File::Restore_Dir);
    bind_method(L, "Get_BackupDir", &Win32File::Get_BackupDir);
    bind_method(L, "Get_WorkDir", &Win32File::Get_WorkDir);
    // No result for scripts.
    bind_function<Win32File>(L, "Set_WorkDir", +[](Win32File* file, const char* dir) { file->Set_WorkDir(dir); });
    bind_function<Win32File>(L, "SaveFile", &SaveFileForScript);
    bind_cfunction<Win32File>(L, "LoadFile", LoadFileForScript);
}

}  // namespace ks::script
