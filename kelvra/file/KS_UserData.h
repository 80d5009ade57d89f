// The process-wide store of values kept between runs (saved to a JSON file) and of temporary
// values and lists handed between the engine and its scripts (memory only).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/K_Lock.h"
#include "base/Singleton.h"

namespace ks::file {
class KS_Json;
struct KSS_Branch;
}  // namespace ks::file

// The store belongs to the UI side (scripts and installer pages), though it lives with the files.
namespace ks::ui {

// Every operation holds the store's lock for its whole run. Texts returned are copies that stay
// valid for the calling thread's next kTextSlots text results, whatever other threads do.
class KS_UserData : public ks::base::Singleton<KS_UserData> {
public:
    static constexpr int32_t kTextSlots = 16;

    KS_UserData();
    ~KS_UserData() override;
    KS_UserData(const KS_UserData&) = delete;
    KS_UserData& operator=(const KS_UserData&) = delete;

    // File. Load of the path already loaded does nothing; of another path drops everything
    // first. A file that cannot be read leaves an empty document.
    void Load(const char* path);
    // Writes to `path`, or to the loaded path when null, as an MKZ container when that is
    // shorter than the text. True when the file now holds the document.
    bool Save(const char* path);
    void Release();

    // Saved values, in the sections "!DATA_INT", "!DATA_FLOAT" and "!DATA_STRING".
    void Set_Int(const char* name, int32_t value);
    void Set_Float(const char* name, float value);
    void Set_String(const char* name, const char* text);
    int32_t Get_Int(const char* name);
    float Get_Float(const char* name);
    // Null without a document or without the section; empty for a missing member or "null".
    const char* Get_String(const char* name);
    bool Is_Int(const char* name);
    bool Is_Float(const char* name);
    bool Is_String(const char* name);
    // Members of "!DATA_STRING" whose name begins with the prefix (an empty one counts all).
    int32_t Include_Count(const char* prefix);
    // Value of the n-th such member in member order, or null.
    const char* Include_String(const char* prefix, int32_t n);

    // Temporary values, never saved.
    void SetTemp_Int(const char* name, int32_t value);
    void SetTemp_Float(const char* name, float value);
    const char* SetTemp_String(const char* name, const char* text);
    int32_t GetTemp_Int(const char* name);
    float GetTemp_Float(const char* name);
    const char* GetTemp_String(const char* name);
    bool IsTemp_Int(const char* name);
    bool IsTemp_Float(const char* name);
    bool IsTemp_String(const char* name);

    // Lists, never saved.
    void SetList_Int(const char* name, int32_t value);
    void SetList_Float(const char* name, float value);
    void SetList_String(const char* name, const char* text);
    int32_t GetListSize_Int(const char* name);
    int32_t GetListSize_Float(const char* name);
    int32_t GetListSize_String(const char* name);
    int32_t GetList_Int(const char* name, int32_t index);
    float GetList_Float(const char* name, int32_t index);
    const char* GetList_String(const char* name, int32_t index);
    void ClearList_Int(const char* name);
    void ClearList_Float(const char* name);
    void ClearList_String(const char* name);
    void DelList_Int(const char* name, int32_t index);
    void DelList_Float(const char* name, int32_t index);
    void DelList_String2(const char* name, int32_t index);
    // Removes the first element equal to the text.
    void DelList_String(const char* name, const char* text);

    // Replaces every non-zero byte b of the caller's text by 256 - b. False for null or empty.
    static bool Set_Change(char* text);
    // The same over size bytes, zero bytes among them kept; false for null or none.
    static bool Set_Change(char* text, size_t size);

    const std::string& GetPath() const { return m_Path; }
    bool HasDocument() const { return m_Json != nullptr; }

private:
    void ReleaseLocked();
    // The section under the root (made current first); created when `create` is set.
    ks::file::KSS_Branch* Section(const char* name, bool create);
    void SetSaved(const char* section, const char* name, int32_t type, const char* text);
    bool IsSaved(const char* section, const char* name);

    ks::file::KS_Json* m_Json;
    std::string m_Path;
    std::map<std::string, int32_t> m_TempInt;
    std::map<std::string, std::string> m_TempString;
    std::map<std::string, float> m_TempFloat;
    std::map<std::string, std::vector<int32_t>> m_ListInt;
    std::map<std::string, std::vector<std::string>> m_ListString;
    std::map<std::string, std::vector<float>> m_ListFloat;
    ks::base::K_Lock m_Lock;
};

// Script global: the one store, made on first use.
KS_UserData* Get_UserData();

}  // namespace ks::ui
