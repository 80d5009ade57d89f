// Registry writer: the uninstall entry, the start-up value and the URL scheme.
#include "win32/KS_Registry_Win32.h"

#include "base/K_MemoryManager.h"

#include <objbase.h>

#include <cstring>
#include <new>

namespace ks::win32 {

using ks::base::K_MemoryManager;

namespace {

constexpr DWORD kBufferSize = 2048;

// A delete has done its work when the key or value is gone, also when it never existed.
bool Gone(LONG result)
{
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// REG_SZ is stored with its terminating zero byte.
bool SetText(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// An existing key; null without root or path, or when it does not open.
HKEY OpenExisting(HKEY root, const std::string& path)
{
    if (!root || path.empty())
        return nullptr;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, KS_Registry_Win32::ViewPath(root, path).c_str(), 0,
                      KEY_ALL_ACCESS | KS_Registry_Win32::kView, &key) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool Opens(HKEY root, const std::string& path)
{
    HKEY key = OpenExisting(root, path);
    if (!key)
        return false;
    RegCloseKey(key);
    return true;
}

HKEY CreateKey(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, KS_Registry_Win32::ViewPath(root, path).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS | KS_Registry_Win32::kView, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void FreeRecord(KSS_Registry_Data* record)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    memory->Free(record->m_Data);
    memory->Free(record);
}

}  // namespace

std::string KS_Registry_Win32::ViewPath(HKEY root, const std::string& path)
{
    // Under the 32-bit view, HKLM\SOFTWARE already is SOFTWARE\WOW6432Node; naming the segment
    // again would redirect a second time in a 32-bit process.
    static const char kSoftware[] = "SOFTWARE\\";
    static const char kWow[] = "WOW6432Node\\";
    const size_t software = sizeof(kSoftware) - 1, wow = sizeof(kWow) - 1;
    if (root != HKEY_LOCAL_MACHINE || path.size() <= software + wow ||
        _strnicmp(path.c_str(), kSoftware, software) != 0 ||
        _strnicmp(path.c_str() + software, kWow, wow) != 0)
        return path;
    return path.substr(0, software) + path.substr(software + wow);
}

KS_Registry_Win32::KS_Registry_Win32()
{
    // Only a successful call is paired with CoUninitialize.
    m_ComInitialised = SUCCEEDED(CoInitialize(nullptr));
}

KS_Registry_Win32::~KS_Registry_Win32()
{
    for (auto& entry : m_Values)
        FreeRecord(entry.second);
    m_Values.clear();
    if (m_ComInitialised)
        CoUninitialize();
}

bool KS_Registry_Win32::Create_Install(const std::string& name)
{
    // An empty name would make the whole Uninstall list this object's key.
    if (!m_Key.empty() || name.empty())
        return false;
    m_hRoot = HKEY_LOCAL_MACHINE;
    m_Key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    return true;
}

bool KS_Registry_Win32::Create_AppInfo(bool machine, const std::string& subkey, bool win64)
{
    // An empty subkey would make SOFTWARE itself this object's key.
    if (!m_Key.empty() || subkey.empty())
        return false;
    m_hRoot = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    // No view flag chooses the 64-bit area: the win64 prefix names it explicitly.
    const char* prefix = machine ? (win64 ? "SOFTWARE\\WOW6432Node\\" : "SOFTWARE\\")
                                 : (win64 ? "Software\\Wow6432Node\\" : "Software\\");
    m_Key = prefix + subkey;
    return true;
}

bool KS_Registry_Win32::Create_Scheme(const std::string& name)
{
    m_hSchemeRoot = HKEY_CLASSES_ROOT;
    m_SchemeKey = name;
    return true;
}

bool KS_Registry_Win32::Set_Install_Info(const char* displayName, const char* icon,
                                         const char* uninstall)
{
    if (m_Key.empty() || !displayName || !icon || !uninstall)
        return false;
    Add_Value_String("DisplayName", displayName);
    Add_Value_String("DisplayIcon", icon);
    Add_Value_String("UninstallString", uninstall);
    return true;
}

void KS_Registry_Win32::Queue(const std::string& name, int32_t type, const void* bytes,
                              uint32_t size)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    // Two zero bytes after every value, a number's too: scripts may retype a record, and a
    // text read from it then still ends inside the block.
    const uint32_t blockSize = size + 2;
    // Copied before an old block goes: the bytes may be a queued record's own.
    unsigned char* block = memory->Alloc(blockSize);
    if (!block)
        return;
    std::memset(block, 0, blockSize);
    std::memcpy(block, bytes, size);
    KSS_Registry_Data*& slot = m_Values[name];
    if (slot) {
        memory->Free(slot->m_Data);
    } else {
        slot = reinterpret_cast<KSS_Registry_Data*>(memory->Alloc(sizeof(KSS_Registry_Data)));
        if (!slot) {
            m_Values.erase(name);
            memory->Free(block);
            return;
        }
    }
    slot->m_Type = type;
    slot->m_Size = size;
    slot->m_Data = block;
}

void KS_Registry_Win32::Add_Value_String(const std::string& name, const std::string& text)
{
    if (name.empty() || text.empty())
        return;
    Queue(name, REG_SZ, text.data(), static_cast<uint32_t>(text.size()));
}

void KS_Registry_Win32::Add_Value_Int(int32_t value, const std::string& name)
{
    if (name.empty())
        return;
    Queue(name, REG_DWORD, &value, sizeof(value));
}

void KS_Registry_Win32::Add_Value_Data(const unsigned char* data, uint32_t size,
                                       const std::string& name)
{
    if (name.empty() || size == 0 || !data)
        return;
    Queue(name, REG_BINARY, data, size);
}

void KS_Registry_Win32::Del_Value(const char* name)
{
    if (!name)
        return;
    auto it = m_Values.find(name);
    if (it == m_Values.end())
        return;
    FreeRecord(it->second);
    m_Values.erase(it);
}

KSS_Registry_Data* KS_Registry_Win32::Find(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_Values.find(name);
    return it == m_Values.end() ? nullptr : it->second;
}

int32_t KS_Registry_Win32::Get_Count() const
{
    return static_cast<int32_t>(m_Values.size());
}

const char* KS_Registry_Win32::Get_Value_Name(int32_t index) const
{
    if (index < 0 || index >= Get_Count())
        return nullptr;
    auto it = m_Values.begin();
    std::advance(it, index);
    return it->first.c_str();
}

int32_t KS_Registry_Win32::Get_Value_Type(const char* name) const
{
    const KSS_Registry_Data* record = Find(name);
    return record ? record->m_Type : -1;
}

const char* KS_Registry_Win32::Get_Value_DataString(const char* name) const
{
    const KSS_Registry_Data* record = Find(name);
    if (!record || record->m_Type != REG_SZ)
        return nullptr;
    return reinterpret_cast<const char*>(record->m_Data);
}

uint32_t KS_Registry_Win32::Get_Value_DataInt(const char* name) const
{
    const KSS_Registry_Data* record = Find(name);
    // Scripts may retype a record: a number comes only from a record of four bytes.
    if (!record || record->m_Type != REG_DWORD || record->m_Size != sizeof(uint32_t))
        return 0;
    uint32_t value = 0;
    std::memcpy(&value, record->m_Data, sizeof(value));
    return value;
}

KSS_Registry_Data* KS_Registry_Win32::Get_Value_Data(const char* name) const
{
    return Find(name);
}

HKEY KS_Registry_Win32::OpenKey()
{
    return OpenExisting(m_hRoot, m_Key);
}

bool KS_Registry_Win32::Read_Reg()
{
    HKEY key = OpenKey();
    if (!key)
        return false;
    for (DWORD index = 0;; ++index) {
        char name[kBufferSize] = {};
        unsigned char data[kBufferSize + 1] = {};
        DWORD nameLength = kBufferSize;
        DWORD dataSize = kBufferSize;
        DWORD type = 0;
        const LONG result =
            RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataSize);
        // A value whose name or data does not fit the buffers is skipped rather
        // than copied from past their ends; any other error ends the walk.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (type == REG_SZ) {
            const size_t length = strnlen(reinterpret_cast<const char*>(data), dataSize);
            Add_Value_String(name, std::string(reinterpret_cast<const char*>(data), length));
        } else if (type == REG_DWORD) {
            int32_t value = 0;
            std::memcpy(&value, data, sizeof(value));
            Add_Value_Int(value, name);
        } else if (type == REG_BINARY) {
            Add_Value_Data(data, dataSize, name);
        }
    }
    RegCloseKey(key);
    return true;
}

bool KS_Registry_Win32::Is_Reg()
{
    return Opens(m_hRoot, m_Key);
}

bool KS_Registry_Win32::Write_Reg()
{
    if (m_Key.empty() || !m_hRoot)
        return false;
    HKEY key = CreateKey(m_hRoot, m_Key);
    if (!key)
        return false;
    // One value that fails does not stop the others; the result tells of it.
    bool all = true;
    for (const auto& entry : m_Values) {
        const KSS_Registry_Data* record = entry.second;
        const DWORD size = record->m_Size + (record->m_Type == REG_SZ ? 1 : 0);
        all &= RegSetValueExA(key, entry.first.c_str(), 0, static_cast<DWORD>(record->m_Type),
                              record->m_Data, size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return all;
}

bool KS_Registry_Win32::Del_Reg()
{
    if (m_Key.empty() || !m_hRoot)
        return false;
    // A key with subkeys stays, and the result says so.
    return Gone(RegDeleteKeyExA(m_hRoot, ViewPath(m_hRoot, m_Key).c_str(), kView, 0));
}

const char* KS_Registry_Win32::Reg_GetValue_String(const char* name)
{
    m_LastValue.clear();
    if (!name)
        return m_LastValue.c_str();
    HKEY key = OpenKey();
    if (!key)
        return m_LastValue.c_str();
    char data[kBufferSize + 1] = {};
    DWORD size = kBufferSize;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
        m_LastValue.assign(data, strnlen(data, size));
    RegCloseKey(key);
    return m_LastValue.c_str();
}

bool KS_Registry_Win32::Reg_SetValue_String(const char* name, const char* text)
{
    if (!name || !text)
        return false;
    HKEY key = OpenKey();  // the key is not created
    if (!key)
        return false;
    const bool written = SetText(key, name, text);
    RegCloseKey(key);
    return written;
}

bool KS_Registry_Win32::Reg_DelValue(const char* name)
{
    if (!name)
        return false;
    HKEY key = OpenKey();
    if (!key)
        return false;
    const bool gone = Gone(RegDeleteValueA(key, name));
    RegCloseKey(key);
    return gone;
}

bool KS_Registry_Win32::Is_Scheme()
{
    return Opens(m_hSchemeRoot, m_SchemeKey);
}

bool KS_Registry_Win32::Write_Scheme(const char* exe)
{
    // Without a name the steps would write under HKEY_CLASSES_ROOT itself.
    if (m_SchemeKey.empty() || !m_hSchemeRoot || !exe)
        return false;
    m_SchemeCommand = exe;
    bool all = true;

    HKEY key = CreateKey(m_hSchemeRoot, m_SchemeKey);
    if (!key)
        return false;
    all &= SetText(key, nullptr, "URL:" + m_SchemeKey + " Protocol");
    all &= SetText(key, "URL Protocol", "");
    RegCloseKey(key);

    key = CreateKey(m_hSchemeRoot, m_SchemeKey + "\\DefaultIcon");
    if (!key)
        return false;
    all &= SetText(key, nullptr, m_SchemeCommand);
    RegCloseKey(key);

    key = CreateKey(m_hSchemeRoot, m_SchemeKey + "\\shell\\open\\command");
    if (!key)
        return false;
    all &= SetText(key, nullptr, "\"" + m_SchemeCommand + "\" %1");
    RegCloseKey(key);
    return all;
}

bool KS_Registry_Win32::Del_Scheme()
{
    if (m_SchemeKey.empty() || !m_hSchemeRoot)
        return false;
    // Children first; every step is tried, and the result is whether all are gone.
    bool gone = true;
    for (const char* suffix : {"\\DefaultIcon", "\\shell\\open\\command", "\\shell\\open", "\\shell", ""})
        gone &= Gone(RegDeleteKeyExA(m_hSchemeRoot, (m_SchemeKey + suffix).c_str(), kView, 0));
    return gone;
}

KS_Registry_Win32* Make_Registry()
{
    return new (std::nothrow) KS_Registry_Win32();
}

void Del_Registry(KS_Registry_Win32* registry)
{
    delete registry;
}

}  // namespace ks::win32
