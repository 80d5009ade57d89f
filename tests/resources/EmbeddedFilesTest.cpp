// The 14 embedded files: found by name through the pack front, the JSON ones in the exact form
// the engine's writer gives, and in the program under the right ids, types and language.
#include "ResourceTestUtil.h"

#include "EmbeddedFiles.h"
#include "ResourcePaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

using ks::file::KS_Json;

namespace {

// One row of the resource table. The type is a wide string and the id an integer because both go
// to the Win32 resource calls through MAKEINTRESOURCEW.
struct Embedded {
    const char* name;
    const wchar_t* type;
    int id;
};

// The program's resource table: name, type (the extension in capitals), id.
const Embedded kTable[] = {
    {"main_install.kpj", L"KPJ", 109},
    {"main_install.kse", L"KSE", 110},
    {"main_install.kss", L"KSS", 111},
    {"main_ui.mad", L"MAD", 125},
    {"main_ui_0.png", L"PNG", 126},
    {"color.json", L"JSON", 105},
    {"font.json", L"JSON", 106},
    {"string.json", L"JSON", 107},
    {"NotoSansCJKkr-Bold.otf", L"OTF", 127},
    {"main_install.lua", L"LUA", 119},
    {"download.lua", L"LUA", 120},
    {"request_post.lua", L"LUA", 121},
    {"registry_windows.lua", L"LUA", 122},
    {"type_url.lua", L"LUA", 123},
};

TEST(EmbeddedFiles, EveryFileIsReadByItsNameWhateverTheFolder)
{
    // The counts must match, so a file added to kResourcePaths without a row here fails.
    ASSERT_EQ(std::size(kResourcePaths), std::size(kTable));
    for (const Embedded& file : kTable) {
        const std::string onDisk = DiskBytes(file.name);
        // The helpers return the text "<missing>" for a file they cannot read, so that value must
        // not come back.
        ASSERT_NE(onDisk, "<missing>") << file.name;
        EXPECT_EQ(EmbeddedBytes(file.name), onDisk) << file.name;
        // Lookup goes by the name part alone: a made-up folder in front still yields the same
        // bytes.
        EXPECT_EQ(EmbeddedBytes(std::string("no/such/folder/") + file.name), onDisk) << file.name;
    }
}

TEST(EmbeddedFiles, JsonFilesComeBackByteForByteThroughTheWriter)
{
    // These are the seven files in JSON form; the PNG, the font and the Lua scripts are left out.
    for (const char* name : {"main_install.kpj", "main_install.kse", "main_install.kss", "main_ui.mad",
                             "color.json", "font.json", "string.json"}) {
        KS_Json json;
        ASSERT_TRUE(LoadEmbeddedJson(json, name)) << name;
        // The parsed tree is written out again; equal bytes mean reading and writing keep the
        // whole text, down to whitespace and key order.
        const char* written = json.GetJSONString();
        ASSERT_NE(written, nullptr) << name;
        EXPECT_EQ(std::string(written), EmbeddedBytes(name)) << name;
    }
}

// Each test loads the built program as a data image in SetUp and frees it in TearDown, so tests
// share no module handle.
class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t relative[MAX_PATH], full[MAX_PATH];
        // The UTF-8 path is widened, with -1 converting the terminator too. It is then made
        // absolute against the current directory, and 0 means the call failed.
        MultiByteToWideChar(CP_UTF8, 0, kProgramPath, -1, relative, MAX_PATH);
        ASSERT_NE(GetFullPathNameW(relative, MAX_PATH, full, nullptr), 0u);
        // These flags map the file only to read its resources, without running any of its code.
        m_Module = LoadLibraryExW(full, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_Module, nullptr) << kProgramPath;
    }
    void TearDown() override
    {
        if (m_Module)
            FreeLibrary(m_Module);
    }

    // Returns the raw bytes of one resource in one language, or "<missing>" when it is not found
    // or cannot be locked. The length comes from SizeofResource, since the data has no terminator.
    std::string Bytes(const wchar_t* type, const wchar_t* id, WORD language) const
    {
        HRSRC info = FindResourceExW(m_Module, type, id, language);
        if (!info)
            return "<missing>";
        HGLOBAL loaded = LoadResource(m_Module, info);
        const char* data = static_cast<const char*>(LockResource(loaded));
        return data ? std::string(data, SizeofResource(m_Module, info)) : "<missing>";
    }

    // Enumeration callback: param carries the vector to fill, and returning TRUE keeps the
    // enumeration going.
    static BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param)
    {
        reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
        return TRUE;
    }
    static BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
    {
        // Integer ids are stored as numbers and any string name as -1, so a named resource makes
        // the set differ from the expected ids.
        reinterpret_cast<std::set<int>*>(param)->insert(IS_INTRESOURCE(name) ? static_cast<int>(
                                                                                   reinterpret_cast<ULONG_PTR>(name))
                                                                             : -1);
        return TRUE;
    }

    HMODULE m_Module = nullptr;
};

TEST_F(ProgramResources, EachFileUnderItsIdAndTypeInKoreanOnly)
{
    const WORD korean = MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN);
    // The test's language must be the one the header declares for the embedded files.
    ASSERT_EQ(korean, EMBEDDED_FILES_LANGUAGE);
    for (const Embedded& file : kTable) {
        EXPECT_EQ(Bytes(file.type, MAKEINTRESOURCEW(file.id), korean), DiskBytes(file.name)) << file.name;
        std::vector<WORD> languages;
        EnumResourceLanguagesW(m_Module, file.type, MAKEINTRESOURCEW(file.id), CollectLanguage,
                               reinterpret_cast<LONG_PTR>(&languages));
        // Exactly one language means no copy of the file exists under another language.
        EXPECT_EQ(languages, std::vector<WORD>{korean}) << file.name;
    }
}

TEST_F(ProgramResources, NoOtherIdUnderTheFileTypes)
{
    // These are the ids of kTable grouped by type; any extra or missing id under a type fails.
    const struct {
        const wchar_t* type;
        std::set<int> ids;
    } types[] = {
        {L"KPJ", {109}}, {L"KSE", {110}}, {L"KSS", {111}}, {L"MAD", {125}}, {L"PNG", {126}},
        {L"JSON", {105, 106, 107}}, {L"OTF", {127}}, {L"LUA", {119, 120, 121, 122, 123}},
    };
    for (const auto& t : types) {
        std::set<int> ids;
        EnumResourceNamesW(m_Module, t.type, CollectName, reinterpret_cast<LONG_PTR>(&ids));
        EXPECT_EQ(ids, t.ids);
    }
}

TEST_F(ProgramResources, IconGroupIsTheDefaultIcon)
{
    // RT_GROUP_ICON is already an integer resource, so the round trip only changes its pointer
    // type.
    const LPCWSTR group = MAKEINTRESOURCEW(reinterpret_cast<ULONG_PTR>(RT_GROUP_ICON));
    const WORD korean = MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN);
    EXPECT_NE(FindResourceExW(m_Module, group, MAKEINTRESOURCEW(IDI_PROGRAM_ICON), korean), nullptr);
    // This loads from the test executable itself, not the program module, and asks for the 32 × 32
    // size.
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM_ICON), IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr) << "the test's own copy of the fragment carries the icon too";
    ICONINFO info = {};
    // GetIconInfo creates colour and mask bitmaps that the caller owns, which are deleted below.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP color = {};
    GetObjectW(info.hbmColor, sizeof(color), &color);
    EXPECT_EQ(color.bmWidth, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

}  // namespace
