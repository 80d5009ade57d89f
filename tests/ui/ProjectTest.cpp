// Projects: where Load reads and what it names, the key getters and setters with their absent and
// "null" rules, the sub-scene list, Save's target and result, and the pool shared by path key.
#include "ui/KS_Project.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/PathKey.h"
#include "file/KS_Json.h"
#include "ui/KS_ProjectManager.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TextLines.h"

using namespace ks::ui;
using ks::file::KS_Json;
using ks::test::TempFolder;
using ks::test::WorkingFolder;

namespace {

// Most tests load this document: "View Size H" and "Lua File" hold the text "null", "String File",
// "Color File", "Windows Icon" and "Windows Class Name" are absent, and "Sub Scene File" is a
// two-entry array, so each getter meets the present, null and absent cases.
const char kProject[] = R"({
	"View Size W":660,
	"View Size H":"null",
	"Event File":"main.kse",
	"Lua File":"null",
	"Scene File":"main.kss",
	"Sub Scene File":["a.kss","b.kss"],
	"Windows Name":"Setup",
	"Windows Icon small":7
})";

// Reads a file back as KS_Json's serialized text, or "<unreadable>" when the load fails, so a
// missing file fails the comparison instead of crashing the test.
std::string ReadFile(const std::string& path)
{
    KS_Json json;
    if (!json.LoadFileName(path.c_str()))
        return "<unreadable>";
    return json.GetJSONString();
}

}  // namespace

TEST(Project, LoadSplitsThePathIntoWorkDirAndName)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.File("ui"));
    folder.Write("main.kpj", kProject);
    folder.Write("ui/main.kpj", kProject);
    // Only this exact name exists, so the last row loads only if no ".kpj" is appended to a path
    // that already holds it.
    folder.Write("ui/x.kpj.bak", kProject);
    // Relative paths in the rows resolve against the temporary folder while this object lives.
    WorkingFolder in(folder.Path());
    struct Row {
        const char* path;
        const char* workDir;
        const char* name;
    } rows[] = {
        {"main", "", "main"},                 // bare: ".kpj" appended, the name as given
        {"main.kpj", "", "main.kpj"},
        {"ui/main", "ui", "main.kpj"},        // the name after the separator, with the extension
        {"ui\\main", "ui", "main.kpj"},       // the other separator
        {"ui/x.kpj.bak", "ui", "x.kpj.bak"},  // ".kpj" anywhere: no second extension
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        KS_Project project;
        // ASSERT stops at the first row that fails to load; SCOPED_TRACE names which path it was.
        ASSERT_TRUE(project.Load(row.path));
        EXPECT_EQ(project.WorkDir(), row.workDir);
        EXPECT_EQ(project.Get_Name(), row.name);
        EXPECT_EQ(project.GetViewSize_W(), 660);
    }
    // A failed load leaves no document, yet the name is still kept as given.
    KS_Project missing;
    EXPECT_FALSE(missing.Load("nothing"));
    EXPECT_EQ(missing.GetJson(), nullptr);
    EXPECT_EQ(missing.Get_Name(), "nothing");
    EXPECT_FALSE(missing.Load(nullptr));
}

TEST(Project, LoadLogsThePathItReads)
{
    TempFolder folder;
    folder.Write("p.kpj", kProject);
    WorkingFolder in(folder.Path());
    kstest::LogCapture log;
    KS_Project project;
    ASSERT_TRUE(project.Load("p"));
    // The read path is "p.kpj": the extension is added before the file is opened, and the path
    // stays relative to the working folder.
    EXPECT_NE(log.Take().find("[ks::file::KS_Json::LoadFileNew] KS_Json::LoadFileNew :  p.kpj"), std::string::npos);
}

TEST(Project, GettersReadAbsentNullAndPresentMembers)
{
    TempFolder folder;
    KS_Project project;
    // Without a document every text is absent and every number 0.
    EXPECT_FALSE(project.GetScene_Filename());
    EXPECT_FALSE(project.GetEvent_Filename());
    EXPECT_FALSE(project.GetSubScene_Filename(0));
    // Index -1 means "Scene File" (see SubSceneList); with no document there is nothing to return.
    EXPECT_FALSE(project.Set_Current_Scene(-1));
    EXPECT_EQ(project.GetViewSize_W(), 0);
    EXPECT_EQ(project.GetSubScene_Count(), 0);
    // This setter returns -1 here instead of making a document, as the next check shows.
    EXPECT_EQ(project.SetSubScene_Filename("x.kss"), -1);
    EXPECT_EQ(project.GetJson(), nullptr);  // only setters make one

    ASSERT_TRUE(project.Load(folder.Write("p.kpj", kProject).c_str()));
    // Each got value is taken when the array is built, after Load. An absent String or Color File
    // gives nullopt, a "null" value gives "", and an absent Windows Class Name gives "" as well.
    struct Row {
        const char* key;
        KS_ProjectText got;
        KS_ProjectText want;
    } rows[] = {
        {"Event File", project.GetEvent_Filename(), "main.kse"},
        {"Lua File (\"null\")", project.Get_Lua_Filename(), ""},
        {"String File (absent)", project.Get_String_Filename(), std::nullopt},
        {"Color File (absent)", project.Get_Color_Filename(), std::nullopt},
        {"Scene File", project.GetScene_Filename(), "main.kss"},
        {"Windows Name", project.Get_Win_Name(), "Setup"},
        {"Windows Class Name (absent)", project.Get_Win_Class(), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.got, row.want);
    }
    // Numbers have no absent state: "null" and a missing key both read as 0.
    EXPECT_EQ(project.GetViewSize_W(), 660);
    EXPECT_EQ(project.GetViewSize_H(), 0);  // "null"
    EXPECT_EQ(project.Get_Win_Icon(), 0);   // absent
    EXPECT_EQ(project.Get_Win_Icon_Small(), 7);
}

TEST(Project, TextsAreCopiesThatLaterSettersLeaveAlone)
{
    KS_Project project;
    project.SetEvent_Filename("first.kse");
    const KS_ProjectText held = project.GetEvent_Filename();
    // Long enough to need new room: a text pointing into the document would now dangle.
    project.SetEvent_Filename(std::string(300, 'x').c_str());
    EXPECT_EQ(held, "first.kse");
    EXPECT_EQ(project.GetEvent_Filename(), std::string(300, 'x'));
}

TEST(Project, SettersKeepThePlaceAndTypeOfPresentMembersAndAppendNewOnes)
{
    TempFolder folder;
    KS_Project project;
    // "View Size W" starts as a bool, which shows whether a setter keeps a member's type.
    ASSERT_TRUE(project.Load(folder.Write("p.kpj", R"({"Windows Icon":1,"Scene File":"a.kss","View Size W":true})").c_str()));
    project.SetScene_Filename("b.kss");
    project.SetViewSize(800, 600);
    project.Set_Win_Class("CLASS");
    // Existing members are rewritten where they stand; "View Size H" and "Windows Class Name" were
    // missing, so they go at the end in the order they were set.
    EXPECT_EQ(project.GetJson()->GetJSONString(),
              kstest::Lines({"{", "\t\"Windows Icon\":1,", "\t\"Scene File\":\"b.kss\",", "\t\"View Size W\":800,",
                             "\t\"View Size H\":600,", "\t\"Windows Class Name\":\"CLASS\"", "}"}));
    const auto& members = project.GetJson()->GetRoot()->m_list;
    ASSERT_EQ(members.size(), 5u);
    // Index 2 is "View Size W": it prints as 800 yet keeps its bool type.
    EXPECT_EQ(members[2].m_Type, ks::file::JSON_BOOL);  // kept
    EXPECT_EQ(members[3].m_Type, ks::file::JSON_NUMBER);
    EXPECT_EQ(members[4].m_Type, ks::file::JSON_STRING);
    EXPECT_EQ(project.GetViewSize_H(), 600);

    // A setter on a project without a document makes one.
    KS_Project fresh;
    // A setter on a project with no document first makes an empty one.
    fresh.SetColor_Filename("c.json");
    EXPECT_EQ(fresh.Get_Color_Filename(), "c.json");
    // A null text is stored as empty, so it reads "" rather than nullopt.
    fresh.SetString_Filename(nullptr);
    EXPECT_EQ(fresh.Get_String_Filename(), "");
}

TEST(Project, SubSceneList)
{
    TempFolder folder;
    KS_Project project;
    ASSERT_TRUE(project.Load(folder.Write("p.kpj", kProject).c_str()));
    EXPECT_EQ(project.GetSubScene_Count(), 2);
    // Index -1 reads "Scene File"; 0 and up read the array.
    EXPECT_EQ(project.GetSubScene_Filename(-1), "main.kss");
    EXPECT_EQ(project.GetSubScene_Filename(1), "b.kss");
    EXPECT_FALSE(project.GetSubScene_Filename(2));
    // A name already in the list gives its index back and adds nothing.
    EXPECT_EQ(project.SetSubScene_Filename("b.kss"), 1);  // present: its index, nothing added
    EXPECT_EQ(project.GetSubScene_Count(), 2);
    // "b.ks" is a prefix of "b.kss", but both bytes and length must match, so it is added at 2.
    EXPECT_EQ(project.SetSubScene_Filename("b.ks"), 2);  // bytes and length compared
    EXPECT_EQ(project.SetSubScene_Filename("c.kss"), 3);
    EXPECT_EQ(project.GetSubScene_Filename(3), "c.kss");
    EXPECT_EQ(project.Set_Current_Scene(3), "c.kss");
    // One past the last entry gives nothing.
    EXPECT_FALSE(project.Set_Current_Scene(4));

    // Made as an array when missing.
    KS_Project fresh;
    fresh.SetScene_Filename("main.kss");
    // A missing list is made as an array after the existing "Scene File", and the first entry gets
    // index 0.
    EXPECT_EQ(fresh.SetSubScene_Filename("x.kss"), 0);
    EXPECT_EQ(fresh.GetSubScene_Count(), 1);
    EXPECT_EQ(fresh.GetJson()->GetJSONString(),
              kstest::Lines({"{", "\t\"Scene File\":\"main.kss\",", "\t\"Sub Scene File\":[\"x.kss\"]", "}"}));
}

TEST(Project, SubScenesOfAnObjectAreReadByPositionOnlyThroughSetCurrentScene)
{
    TempFolder folder;
    KS_Project project;
    ASSERT_TRUE(project.Load(
        folder.Write("p.kpj", R"({"Scene File":"null","Sub Scene File":{"one":"a.kss","two":"null","three":{}}})").c_str()));
    // An object is not a list to the count or to GetSubScene_Filename.
    EXPECT_EQ(project.GetSubScene_Count(), 0);
    EXPECT_FALSE(project.GetSubScene_Filename(0));
    EXPECT_EQ(project.Set_Current_Scene(-1), "");  // "Scene File" "null"
    // Set_Current_Scene walks the object's members in order: "one" is 0, "two" is 1, "three" is 2.
    EXPECT_EQ(project.Set_Current_Scene(0), "a.kss");
    EXPECT_EQ(project.Set_Current_Scene(1), "");  // "null"
    EXPECT_EQ(project.Set_Current_Scene(2), "");  // a branch has no text
    // Indexes at or past the member count give nothing, however large.
    EXPECT_FALSE(project.Set_Current_Scene(3));   // never past the member count
    EXPECT_FALSE(project.Set_Current_Scene(1000000));
}

TEST(Project, SaveWritesTheFileLoadReadWithItsName)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.File("ui"));
    folder.Write("ui/main.kpj", kProject);
    folder.Write("bare.kpj", kProject);
    WorkingFolder in(folder.Path());

    KS_Project project;
    ASSERT_TRUE(project.Load("ui/main"));
    project.Set_Win_Name("Changed");
    // With a null path, Save writes back to the file Load read and records the name as a "Project
    // Name" member.
    EXPECT_TRUE(project.Save(nullptr));
    KS_Project back;
    ASSERT_TRUE(back.Load("ui/main.kpj"));
    EXPECT_EQ(back.Get_Win_Name(), "Changed");
    EXPECT_NE(ReadFile("ui/main.kpj").find("\"Project Name\":\"main.kpj\""), std::string::npos);

    // A bare name: the file Load read, the name unchanged.
    KS_Project bare;
    ASSERT_TRUE(bare.Load("bare"));
    bare.SetViewSize(1, 2);
    EXPECT_TRUE(bare.Save(nullptr));
    // No file named "bare" is made: the target is bare.kpj, which Load read, while the stored name
    // stays "bare".
    EXPECT_FALSE(std::filesystem::exists(folder.File("bare")));
    EXPECT_EQ(bare.Get_Name(), "bare");
    const std::string written = ReadFile("bare.kpj");
    EXPECT_NE(written.find("\"Project Name\":\"bare\""), std::string::npos);
    EXPECT_NE(written.find("\"View Size W\":1,"), std::string::npos);

    // An explicit path.
    EXPECT_TRUE(bare.Save("copy.kpj"));
    // An explicit path changes only the target; the text, "Project Name" included, matches the
    // first save.
    EXPECT_EQ(ReadFile("copy.kpj"), written);
}

TEST(Project, SaveFailsWithoutADocumentOrAWritableTarget)
{
    TempFolder folder;
    KS_Project empty;
    // With no document Save fails and writes no file.
    EXPECT_FALSE(empty.Save(folder.File("none.kpj").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.kpj")));

    KS_Project project;
    project.SetViewSize(1, 1);
    const std::string locked = folder.Write("locked.kpj", "{}");
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(project.Save(locked.c_str()));
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Save makes no missing folders.
    EXPECT_FALSE(project.Save(folder.File("no/such/folder/p.kpj").c_str()));
    EXPECT_TRUE(project.Save(locked.c_str()));
}

TEST(Project, ReleaseEmptiesTheProject)
{
    TempFolder folder;
    KS_Project project;
    ASSERT_TRUE(project.Load(folder.Write("p.kpj", kProject).c_str()));
    // Release drops the document, the work folder and the name.
    project.Release();
    EXPECT_EQ(project.GetJson(), nullptr);
    EXPECT_EQ(project.WorkDir(), "");
    EXPECT_EQ(project.Get_Name(), "");
    EXPECT_FALSE(project.GetScene_Filename());
}

TEST(ProjectManager, SharesProjectsByPathKey)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.File("ui"));
    folder.Write("ui/shared.kpj", kProject);
    WorkingFolder in(folder.Path());
    KS_ProjectManager* projects = Get_ProjectManager();
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(Get_ProjectManager(), projects);

    KS_Project* first = projects->Load("ui/shared.kpj");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_RefCount, 1);
    // The key is built from the path and its length, 13 characters for "ui/shared.kpj".
    EXPECT_EQ(first->m_ID, ks::base::MakePathKey("ui/shared.kpj", 13));
    EXPECT_EQ(first->Get_Name(), "shared.kpj");
    EXPECT_EQ(first->WorkDir(), "ui");
    EXPECT_EQ(projects->Load("ui/shared.kpj"), first);
    // Case and separator differences map to the same key, so this is the third hold on one
    // project.
    EXPECT_EQ(projects->Load("UI\\Shared.KPJ"), first);  // another spelling, the same key
    EXPECT_EQ(first->m_RefCount, 3);
    // A shared project is not read again: a change stays for every holder.
    first->Set_Win_Name("held");
    // This fourth Load returns the held project without rereading the file, so the changed name
    // shows.
    EXPECT_EQ(projects->Load("ui/shared.kpj")->Get_Win_Name(), "held");
    // Four holds need four Dels before the key is removed.
    for (int i = 0; i < 4; ++i)
        projects->Del(first);
    EXPECT_EQ(projects->Find(first->m_ID), nullptr);
    projects->Del(nullptr);

    // Read again once the last holder gave it back.
    KS_Project* again = projects->Load("ui/shared");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Get_Win_Name(), "Setup");
    EXPECT_EQ(again->Get_Name(), "shared.kpj");
    projects->Release(again);
}

TEST(ProjectManager, AFileThatCannotBeReadGivesNull)
{
    TempFolder folder;
    KS_ProjectManager* projects = Get_ProjectManager();
    // Failed loads must leave the live set at this size.
    const size_t live = projects->m_Live.size();
    EXPECT_EQ(projects->Load(folder.File("missing.kpj").c_str()), nullptr);
    // 300 open brackets: a file that exists but that Load rejects, so no project results.
    EXPECT_EQ(projects->Load(folder.Write("deep.kpj", std::string(300, '[')).c_str()), nullptr);
    EXPECT_EQ(projects->Load(nullptr), nullptr);
    EXPECT_EQ(projects->m_Live.size(), live);
    // The failed project went back reset.
    KS_Project* cached = static_cast<KS_Project*>(projects->PopFree());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetJson(), nullptr);
    EXPECT_EQ(cached->Get_Name(), "");
    projects->Recycle(cached);
}
