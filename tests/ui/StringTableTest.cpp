// The string table: shared documents by name, loading and selecting a language on a UI context,
// two contexts on one table, giving a table back by the path it was loaded from, and the user's
// language at start.
#include "ui/KS_JsonRef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file/UserLocale.h"
#include "ui/KS_ProjectManager.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/UICurrent.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace ks::ui;
using ks::test::TempFolder;

namespace {

// Three language branches under "string", each holding the same key; the tests read which branch
// is current through Language, never the values, so only the branch names ko, en and zh-chs
// matter.
const char kTable[] = R"({"string":{
	"ko":{"title":"설치"},
	"en":{"title":"Setup"},
	"zh-chs":{"title":"安装"}
}})";

// The name of the table's current branch: the selected language.
std::string Language(const KS_JsonRef* table) { return table ? table->GetCurrentBranchName() : "<none>"; }

// Each test works in its own temporary folder, so the short relative names such as "t.json" and
// "p.kpj" are written and loaded there.
class StringTable : public testing::Test {
protected:
    void SetUp() override
    {
        // A table left current by an earlier test would break the checks of
        // Get_Current_StringTable, so each test starts from null.
        Set_Current_StringTable(nullptr);
        // The number of shared documents before the test; TearDown compares against it so that any
        // reference a test forgets to give back fails that test.
        m_Documents = KS_JsonRef::Count();
    }
    void TearDown() override
    {
        // Init_StringData's test installs StandIn; the default source is put back so no later test
        // reads the file-scope s_Code and s_HasCode.
        KS_UIMain::SetLanguageCodeSource(nullptr);
        EXPECT_EQ(KS_JsonRef::Count(), m_Documents);  // every test gives its tables back
    }

    // A project of its own for a context (one reference).
    KS_Project* Project(const char* name, const std::string& text = "{}")
    {
        // Loading the same name again through the project manager returns the same project, which
        // the shared-project test relies on.
        m_Folder.Write(name, text);
        return Get_ProjectManager()->Load(name);
    }

    TempFolder m_Folder;
    // Members are built in declaration order, so m_Folder exists before its path is read here.
    ks::test::WorkingFolder m_In{m_Folder.Path()};
    int32_t m_Documents = 0;
};

}  // namespace

TEST_F(StringTable, LoadRefSharesADocumentUntilItsLastReference)
{
    const std::string file = m_Folder.Write("t.json", kTable);
    kstest::LogCapture log;
    ASSERT_TRUE(KS_JsonRef::LoadRef("t.json"));
    // The log text is matched exactly as logged, including the two spaces before the name.
    EXPECT_NE(log.Take().find("[ks::file::KS_Json::LoadFileNew] KS_Json::LoadFileNew :  t.json"), std::string::npos);
    KS_JsonRef* document = KS_JsonRef::Find("t.json");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->m_RefCount, 1);
    ASSERT_TRUE(KS_JsonRef::LoadRef("t.json"));
    EXPECT_EQ(KS_JsonRef::Find("t.json"), document);
    EXPECT_EQ(document->m_RefCount, 2);
    EXPECT_EQ(KS_JsonRef::Find("T.json"), nullptr);  // names are compared byte for byte

    Set_Current_StringTable(document);
    // The first release drops the count from 2 to 1: the document stays registered and stays
    // current.
    KS_JsonRef::ReleaseRef("t.json");
    EXPECT_EQ(KS_JsonRef::Find("t.json"), document);
    EXPECT_EQ(Get_Current_StringTable(), document);
    KS_JsonRef::ReleaseRef("t.json");
    EXPECT_EQ(KS_JsonRef::Find("t.json"), nullptr);
    EXPECT_EQ(Get_Current_StringTable(), nullptr);  // it pointed to the freed table

    KS_JsonRef::ReleaseRef("t.json");  // unknown names: nothing
    KS_JsonRef::ReleaseRef(nullptr);
    // A failed load registers nothing under the name, so a later Find cannot return a half-made
    // document.
    EXPECT_FALSE(KS_JsonRef::LoadRef("missing.json"));
    EXPECT_EQ(KS_JsonRef::Find("missing.json"), nullptr);
    EXPECT_FALSE(KS_JsonRef::LoadRef(nullptr));
}

TEST_F(StringTable, ReleasingAnotherTableLeavesTheCurrentOne)
{
    m_Folder.Write("a.json", kTable);
    m_Folder.Write("b.json", kTable);
    ASSERT_TRUE(KS_JsonRef::LoadRef("a.json"));
    ASSERT_TRUE(KS_JsonRef::LoadRef("b.json"));
    Set_Current_StringTable(KS_JsonRef::Find("a.json"));
    // Only a freed table that is current clears the current pointer; freeing b leaves a current.
    KS_JsonRef::ReleaseRef("b.json");
    EXPECT_EQ(Get_Current_StringTable(), KS_JsonRef::Find("a.json"));
    // Gives a back so TearDown's document count matches.
    KS_JsonRef::ReleaseRef("a.json");
}

// The rows cover how Reload_String picks a file: a folder means its string.json, a file name is
// used as given, with no name the project's "String File" is used, and the value "null" or no
// project falls back to string.json.
TEST_F(StringTable, ReloadStringFindsTheFileAndSelectsKorean)
{
    std::filesystem::create_directories(m_Folder.File("lang"));
    m_Folder.Write("lang/string.json", kTable);
    m_Folder.Write("lang/ui.json", kTable);
    m_Folder.Write("string.json", kTable);
    m_Folder.Write("named.json", kTable);
    struct Row {
        const char* project;  // null: no project
        const char* file;
        const char* loaded;
    } rows[] = {
        {nullptr, "lang", "lang/string.json"},  // a folder
        {nullptr, "lang/ui.json", "lang/ui.json"},
        {nullptr, nullptr, "string.json"},
        {"{\"String File\":\"named.json\"}", nullptr, "named.json"},
        {"{\"String File\":\"null\"}", nullptr, "string.json"},
        {"{}", "lang", "lang/string.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.project ? row.project : "no project") + " / " + (row.file ? row.file : "null"));
        // Declared inside the loop, so each row's context is destroyed, giving its table back,
        // before the next row loads again.
        KS_UIMain ui;
        if (row.project)
            ui.m_Project = Project("p.kpj", row.project);
        ui.Reload_String(row.file);
        ASSERT_NE(ui.Get_String(), nullptr);
        EXPECT_EQ(ui.Get_String(), KS_JsonRef::Find(row.loaded));
        EXPECT_EQ(ui.m_StringTablePath, row.loaded);
        // Whatever file is chosen, Reload_String selects the ko branch when the table has one.
        EXPECT_EQ(Language(ui.Get_String()), "ko");
        EXPECT_EQ(Get_Current_StringTable(), ui.Get_String());
        if (row.project) {
            EXPECT_EQ(ui.Get_String_Filename(), row.loaded);  // the path becomes the project's
            EXPECT_EQ(ui.m_Project->Get_String_Filename(), row.loaded);
        } else {
            // Without a project there is no stored file name to return.
            EXPECT_FALSE(ui.Get_String_Filename());
        }
    }
    EXPECT_EQ(Get_Current_StringTable(), nullptr);  // each table went with its context
}

TEST_F(StringTable, ReloadStringWithoutStringOrKoreanBranches)
{
    m_Folder.Write("flat.json", R"({"title":"flat"})");
    m_Folder.Write("nokorean.json", R"({"string":{"en":{}}})");
    KS_UIMain ui;
    ui.Reload_String("flat.json");
    // With no "string" key the current branch stays at the document's root.
    EXPECT_EQ(ui.Get_String()->GetCurrentBranch(), ui.Get_String()->GetRoot());
    ui.Reload_String("nokorean.json");
    // With "string" present but no ko branch, the "string" node itself becomes the current branch.
    EXPECT_EQ(Language(ui.Get_String()), "string");
    EXPECT_EQ(KS_JsonRef::Find("flat.json"), nullptr);  // the first table went back
}

TEST_F(StringTable, AFailedReloadLeavesNoTableAndTheCurrentOneAsItWas)
{
    m_Folder.Write("t.json", kTable);
    KS_UIMain other;
    // other keeps t.json current so the test can show that ui's failed load does not replace or
    // clear it.
    other.Reload_String("t.json");
    KS_UIMain ui;
    ui.m_Project = Project("p.kpj");
    ui.Reload_String("missing.json");
    EXPECT_EQ(ui.Get_String(), nullptr);
    // A failed load leaves the loaded path empty, so a later Reset has nothing to give back.
    EXPECT_EQ(ui.m_StringTablePath, "");
    EXPECT_EQ(Get_Current_StringTable(), other.Get_String());
    EXPECT_EQ(ui.Get_String_Filename(), "missing.json");  // stored before the load
    ui.Set_Lang("en");  // no table: nothing
    // ui has no table, so its Set_Lang cannot reach the table other shares.
    EXPECT_EQ(Language(other.Get_String()), "ko");
}

TEST_F(StringTable, SetLangSelectsTheCodeOrEnglish)
{
    m_Folder.Write("t.json", kTable);
    m_Folder.Write("noenglish.json", R"({"string":{"ko":{}}})");
    KS_UIMain ui;
    ui.Set_Lang("en");  // before any Reload_String: nothing
    EXPECT_EQ(ui.Get_String(), nullptr);
    ui.Reload_String("t.json");
    // Cleared so each row shows that Set_Lang itself makes the table current again.
    Set_Current_StringTable(nullptr);
    struct Row {
        const char* code;
        const char* selected;
        bool logged;
    } rows[] = {
        {"en", "en", false}, {"zh-chs", "zh-chs", false}, {"ko", "ko", false}, {"fr", "en", true},
        {"", "en", true},    {"EN", "en", true},           {"title", "en", true},  // codes name branches only
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        kstest::LogCapture log;
        ui.Set_Lang(row.code);
        const std::string lines = log.Take();
        EXPECT_EQ(Language(ui.Get_String()), row.selected);
        EXPECT_EQ(Get_Current_StringTable(), ui.Get_String());
        // An unknown code is logged with the code appended, then en is selected; the row's logged
        // flag says whether that line must appear.
        EXPECT_EQ(lines.find("[ks::ui::KS_UIMain::Set_Lang] ##### Set Lang Err : " + std::string(row.code)) !=
                      std::string::npos,
                  row.logged);
    }
    ui.Reload_String("noenglish.json");
    ui.Set_Lang("fr");
    // Neither fr nor the en fallback exists here, so the current branch ends at "string" rather
    // than the ko branch Reload_String chose.
    EXPECT_EQ(Language(ui.Get_String()), "string");
}

TEST_F(StringTable, TwoContextsShareOneTableAndItsLanguage)
{
    m_Folder.Write("t.json", kTable);
    KS_UIMain first, second;
    first.Reload_String("t.json");
    second.Reload_String("t.json");
    ASSERT_EQ(first.Get_String(), second.Get_String());
    // Both contexts hold one reference each on the single shared document.
    EXPECT_EQ(first.Get_String()->m_RefCount, 2);
    second.Set_Lang("en");
    // The selected branch belongs to the shared document, so a language set through one context
    // shows in the other, and survives the other's Reset.
    EXPECT_EQ(Language(first.Get_String()), "en");
    second.Reset();
    EXPECT_EQ(second.Get_String(), nullptr);
    ASSERT_NE(KS_JsonRef::Find("t.json"), nullptr);
    EXPECT_EQ(KS_JsonRef::Find("t.json")->m_RefCount, 1);
    EXPECT_EQ(Language(first.Get_String()), "en");
}

TEST_F(StringTable, AContextGivesBackTheTableItLoadedWhateverTheProjectNowNames)
{
    m_Folder.Write("a.json", kTable);
    m_Folder.Write("b.json", kTable);
    // Two contexts on one shared project: each Reload_String rewrites its "String File".
    KS_Project* project = Project("shared.kpj");
    KS_UIMain first, second;
    first.m_Project = project;
    second.m_Project = Get_ProjectManager()->Load("shared.kpj");
    ASSERT_EQ(second.m_Project, project);
    first.Reload_String("a.json");
    second.Reload_String("b.json");
    EXPECT_EQ(project->Get_String_Filename(), "b.json");
    KS_JsonRef* b = second.Get_String();

    // Each context releases by the path it loaded, kept in m_StringTablePath, so first's Reset
    // cannot drop second's b.json even though the project now names it.
    first.Reset();  // gives "a.json" back, not the project's "b.json"
    EXPECT_EQ(KS_JsonRef::Find("a.json"), nullptr);
    ASSERT_EQ(KS_JsonRef::Find("b.json"), b);
    EXPECT_EQ(b->m_RefCount, 1);
    second.Set_Lang("en");
    EXPECT_EQ(Language(second.Get_String()), "en");

    // The same on a reload.
    first.m_Project = Get_ProjectManager()->Load("shared.kpj");
    first.Reload_String("a.json");
    // The project now names a.json, yet second's reload must release its own b.json before loading
    // b.json again, which leaves one reference on each table.
    second.m_Project->SetString_Filename("a.json");
    second.Reload_String("b.json");
    EXPECT_EQ(KS_JsonRef::Find("b.json"), second.Get_String());
    EXPECT_EQ(second.Get_String()->m_RefCount, 1);
    EXPECT_EQ(KS_JsonRef::Find("a.json")->m_RefCount, 1);
}

TEST_F(StringTable, UpdateUIStringNeedsARootAndATable)
{
    m_Folder.Write("t.json", kTable);
    KS_UIMain ui;
    ui.Reload_String("t.json");
    Set_Current_StringTable(nullptr);
    // Update_UIString makes its table current only when the context has both a root node and a
    // table.
    ui.Update_UIString();  // no root
    EXPECT_EQ(Get_Current_StringTable(), nullptr);
    ui.m_Root = Get_UIModelDrawManager()->New();
    ui.Update_UIString();
    EXPECT_EQ(Get_Current_StringTable(), ui.Get_String());
    KS_UIMain empty;
    empty.m_Root = ui.m_Root;
    Set_Current_StringTable(nullptr);
    empty.Update_UIString();  // no table
    EXPECT_EQ(Get_Current_StringTable(), nullptr);
    // Cleared first so the empty context no longer holds the node once it is released below.
    empty.m_Root = nullptr;
    Get_UIModelDrawManager()->Release(ui.m_Root);
    ui.m_Root = nullptr;
}

namespace {

std::string s_Code;
bool s_HasCode = false;
// Used as the language code source: it hands back s_Code and reports s_HasCode, both set by each
// row before Init_StringData runs.
bool StandIn(std::string& code)
{
    code = s_Code;
    return s_HasCode;
}

}  // namespace

TEST_F(StringTable, InitStringDataSelectsTheUsersLanguage)
{
    m_Folder.Write("t.json", kTable);
    KS_UIMain::SetLanguageCodeSource(&StandIn);
    struct Row {
        bool has;
        const char* code;
        const char* selected;
    } rows[] = {
        {false, "", "en"},        // a locale name without two parts gives no code
        {true, "xx", "en"},       // a language the table lacks
        {true, "zh-chs", "zh-chs"},
        {true, "ko", "ko"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        s_HasCode = row.has;
        s_Code = row.code;
        KS_UIMain ui;
        // Init_StringData loads the table, then selects the branch for the source's code, falling
        // back to en when there is no code or the table lacks it.
        ui.Init_StringData("t.json");
        EXPECT_EQ(Language(ui.Get_String()), row.selected);
    }

    // Wine's own locale.
    KS_UIMain::SetLanguageCodeSource(nullptr);
    std::string code;
    // With the default source restored, the expectation is worked out from
    // ks::win32::UserLanguageCode, the same answer the context is expected to get.
    const bool has = ks::win32::UserLanguageCode(code);
    KS_UIMain ui;
    ui.Init_StringData("t.json");
    const bool known = has && (code == "ko" || code == "en" || code == "zh-chs");
    EXPECT_EQ(Language(ui.Get_String()), known ? code : "en") << "locale language: " << (has ? code : "none");
}
