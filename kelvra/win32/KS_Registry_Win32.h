// Registry reader and writer of the installer scripts: one application key with a
// queue of named values, and one URL scheme under HKEY_CLASSES_ROOT.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

namespace ks::win32 {

// One queued value. m_Data holds m_Size bytes and 2 zero bytes after them; it belongs to
// the KS_Registry_Win32 that queued it.
struct KSS_Registry_Data {
    int32_t m_Type;  // REG_SZ 1, REG_BINARY 3, REG_DWORD 4
    unsigned char* m_Data;
    uint32_t m_Size;  // REG_SZ: text length without the terminator
};

class KS_Registry_Win32 {
public:
    // The 32-bit product's view: on 64-bit Windows its keys land where a 32-bit
    // program's do, and the 64-bit test build reads and writes the same place.
    static constexpr REGSAM kView = KEY_WOW64_32KEY;
    // The path to open under kView: an HKLM path naming "SOFTWARE\WOW6432Node\" explicitly is
    // the same key as "SOFTWARE\" there, so the segment is dropped (either build, either form).
    static std::string ViewPath(HKEY root, const std::string& path);

    KS_Registry_Win32();
    ~KS_Registry_Win32();
    KS_Registry_Win32(const KS_Registry_Win32&) = delete;
    KS_Registry_Win32& operator=(const KS_Registry_Win32&) = delete;

    // The key is chosen once per object.
    bool Create_Install(const std::string& name);
    bool Create_AppInfo(bool machine, const std::string& subkey, bool win64);
    bool Create_Scheme(const std::string& name);

    bool Set_Install_Info(const char* displayName, const char* icon, const char* uninstall);
    void Add_Value_String(const std::string& name, const std::string& text);
    void Add_Value_Int(int32_t value, const std::string& name);
    void Add_Value_Data(const unsigned char* data, uint32_t size, const std::string& name);
    void Del_Value(const char* name);

    int32_t Get_Count() const;
    const char* Get_Value_Name(int32_t index) const;
    int32_t Get_Value_Type(const char* name) const;
    const char* Get_Value_DataString(const char* name) const;
    uint32_t Get_Value_DataInt(const char* name) const;
    KSS_Registry_Data* Get_Value_Data(const char* name) const;

    bool Read_Reg();
    bool Is_Reg();
    bool Write_Reg();
    bool Del_Reg();

    // Direct access to single values of the key; the queue is not involved.
    const char* Reg_GetValue_String(const char* name);
    bool Reg_SetValue_String(const char* name, const char* text);
    bool Reg_DelValue(const char* name);

    bool Is_Scheme();
    bool Write_Scheme(const char* exe);
    bool Del_Scheme();

private:
    void Queue(const std::string& name, int32_t type, const void* bytes, uint32_t size);
    KSS_Registry_Data* Find(const char* name) const;
    HKEY OpenKey();

    HKEY m_hRoot = nullptr;
    std::string m_Key;
    std::map<std::string, KSS_Registry_Data*> m_Values;  // byte-wise name order
    HKEY m_hSchemeRoot = nullptr;
    std::string m_SchemeKey;
    std::string m_SchemeCommand;
    std::string m_LastValue;
    bool m_ComInitialised = false;
};

// Script globals: a new object, or null when none could be made; deleting null does nothing.
KS_Registry_Win32* Make_Registry();
void Del_Registry(KS_Registry_Win32* registry);

}  // namespace ks::win32
