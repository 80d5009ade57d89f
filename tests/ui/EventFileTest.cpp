// Event tables: the ".kse" file, the table pool (private and shared tables), the table's reset
// and the process's main and sub tables.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "EventFixture.h"
#include "support/TempFolder.h"
#include "support/TextLines.h"
#include "ui/KS_UIEventManager.h"
#include "ui/UICurrent.h"

using namespace evtest;
using kstest::Lines;
using ks::ui::Get_UIEventManager;
using ks::ui::KSS_UI_Event;

namespace {

// Every event as "id:type,start,end,param,param2,'text'[,override]", ascending.
std::string Events(KS_UIEvent& table)
{
    // Each part starts with the map key, not the event's own m_ID, and parts follow the map's
    // iteration order, which the expected strings below take to be ascending id (-3 before 100).
    std::vector<std::string> parts;
    for (const auto& entry : table.m_EventMap) {
        const KSS_UI_Event& e = entry.second;
        std::string part = std::to_string(entry.first) + ":" + std::to_string(e.m_Type) + "," +
                           std::to_string(e.m_Start) + "," + std::to_string(e.m_End) + "," + std::to_string(e.m_Param) +
                           "," + std::to_string(e.m_Param2) + ",'" + e.m_Text + "'";
        // The flag appears when either override value differs from -1, the value the tests use for
        // "no override".
        if (e.m_OverrideStart != -1 || e.m_OverrideEnd != -1)
            part += ",override";
        parts.push_back(part);
    }
    // Joined separates the parts with ", ", so an empty table gives "".
    return Joined(parts);
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the tabs and newlines byte for byte, so the comparison with the expected
    // Save output sees no line-ending translation.
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream fails at once and the result is an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three events shared by several tests; their Events string is the one expected in
// UnreadableFilesLeaveTheTable.
const char kInstaller[] = R"({"UI Event": {
    "100": {"ID": 100, "Type": 34, "Start": 0, "End": 0, "Param": 0, "Param2": 0, "Text": "main_install:OnTitle"},
    "1000": {"ID": 1000, "Type": 32, "Start": 1000, "End": 0, "Param": 0, "Param2": 0, "Text": ""},
    "1001": {"ID": 1001, "Type": 34, "Start": 0, "End": 0, "Param": 0, "Param2": 0, "Text": "main_install:OnAgree"}}})";

}  // namespace

TEST(EventFile, LoadReadsEveryObjectByItsId)
{
    ks::test::TempFolder folder;
    // Only objects inside "UI Event" become events: "Other", "plain" and "list" are skipped,
    // "again" repeats ID 5 and loses to the first, null values read as 0, "noId" lands at id 0,
    // and the string "12" is read as the number 12.
    const std::string path = folder.Write("events.kse", R"({"Other": 1, "UI Event": {
        "first": {"ID": 5, "Type": 34, "Start": 1, "End": 2, "Param": 3, "Param2": -4, "Text": "a:b"},
        "again": {"ID": 5, "Type": 2, "Text": "dropped"},
        "plain": 7,
        "list": [1, 2],
        "nulls": {"ID": 9, "Type": null, "Start": "null", "Text": null},
        "noId": {"Type": 3, "End": 8},
        "text": {"Text": "x y", "ID": "12", "Param2": 40}}})");
    KS_UIEvent table;
    // Entry 77 is absent from the expected result, so Load replaces the table rather than adding
    // to it.
    table.m_EventMap[77] = KSS_UI_Event();
    std::string log;
    // EventLog keeps only event-table and JSON-loader lines, so a successful Load is expected to
    // log just the loader's one line.
    log = EventLog([&] { EXPECT_TRUE(table.Load(path.c_str())); });
    EXPECT_EQ(log, "[ks::file::KS_Json::LoadFileNew] KS_Json::LoadFileNew :  " + path + "\n");
    // Worked case: "noId" gives Type 3, End 8 and zeros elsewhere under id 0, so it sorts first as
    // "0:3,0,8,0,0,''".
    EXPECT_EQ(Events(table), "0:3,0,8,0,0,'', 5:34,1,2,3,-4,'a:b', 9:0,0,0,0,0,'', 12:0,0,0,0,40,'x y'");

    // No "UI Event": the table is emptied.
    const std::string none = folder.Write("none.kse", R"({"Events": {"a": {"ID": 1}}})");
    // A file without "UI Event" still loads successfully, leaving zero events.
    EXPECT_TRUE(table.Load(none.c_str()));
    EXPECT_EQ(table.Get_EventCount(), 0u);
}

TEST(EventFile, UnreadableFilesLeaveTheTable)
{
    ks::test::TempFolder folder;
    const std::string good = folder.Write("good.kse", kInstaller);
    std::string deep;
    // Three hundred opening levels with nothing closed, so the file cannot be parsed.
    for (int i = 0; i < 300; ++i)
        deep += "{\"a\":";
    const std::string nested = folder.Write("deep.kse", deep);
    KS_UIEvent table;
    ASSERT_TRUE(table.Load(good.c_str()));
    const std::string loaded = Events(table);
    EXPECT_EQ(loaded, "100:34,0,0,0,0,'main_install:OnTitle', 1000:32,1000,0,0,0,'', 1001:34,0,0,0,0,'main_install:OnAgree'");
    // A missing file returns false, and the events from the earlier load stay as they were.
    EXPECT_FALSE(table.Load(folder.File("missing.kse").c_str()));
    EXPECT_EQ(Events(table), loaded);
    EXPECT_FALSE(table.Load(nested.c_str()));
    EXPECT_EQ(Events(table), loaded);
}

TEST(EventFile, SaveThenLoadGivesTheEventsBack)
{
    ks::test::TempFolder folder;
    KS_UIEvent table;
    // Aggregate order is id, type, start, end, param, param2, the two override values, then text;
    // 1001 and -3 carry overrides, and -3 tests the int extremes and a comma inside the text.
    for (const KSS_UI_Event& event : {KSS_UI_Event{1001, 34, 0, 0, 0, 0, 7, 8, "main_install:OnAgree"},
                                      KSS_UI_Event{100, 34, 0, 0, 0, 0, -1, -1, "main_install:OnTitle"},
                                      KSS_UI_Event{1000, 32, 1000, 0, 0, 0, -1, -1, ""},
                                      KSS_UI_Event{-3, 16, -1, 2147483647, -2147483647 - 1, 9, 3, -1, "a, b"}})
        table.m_EventMap[event.m_ID] = event;
    // File only builds the path; Save creates the file.
    const std::string path = folder.File("saved.kse");
    ASSERT_TRUE(table.Save(path.c_str()));
    // Ascending ids, named in decimal; the override values are not written.
    EXPECT_EQ(ReadAll(path),
              Lines({"{", "\t\"UI Event\":{", "\t\t\"-3\":{", "\t\t\t\"ID\":-3,", "\t\t\t\"Type\":16,",
                     "\t\t\t\"Start\":-1,", "\t\t\t\"End\":2147483647,", "\t\t\t\"Param\":-2147483648,",
                     "\t\t\t\"Param2\":9,", "\t\t\t\"Text\":\"a, b\"", "\t\t},", "\t\t\"100\":{", "\t\t\t\"ID\":100,",
                     "\t\t\t\"Type\":34,", "\t\t\t\"Start\":0,", "\t\t\t\"End\":0,", "\t\t\t\"Param\":0,",
                     "\t\t\t\"Param2\":0,", "\t\t\t\"Text\":\"main_install:OnTitle\"", "\t\t},", "\t\t\"1000\":{",
                     "\t\t\t\"ID\":1000,", "\t\t\t\"Type\":32,", "\t\t\t\"Start\":1000,", "\t\t\t\"End\":0,",
                     "\t\t\t\"Param\":0,", "\t\t\t\"Param2\":0,", "\t\t\t\"Text\":\"\"", "\t\t},", "\t\t\"1001\":{",
                     "\t\t\t\"ID\":1001,", "\t\t\t\"Type\":34,", "\t\t\t\"Start\":0,", "\t\t\t\"End\":0,",
                     "\t\t\t\"Param\":0,", "\t\t\t\"Param2\":0,", "\t\t\t\"Text\":\"main_install:OnAgree\"", "\t\t}",
                     "\t}", "}"}));
    KS_UIEvent again;
    ASSERT_TRUE(again.Load(path.c_str()));
    // Reloaded parts carry no ",override" tag because Save writes no override values.
    EXPECT_EQ(Events(again),
              "-3:16,-1,2147483647,-2147483648,9,'a, b', 100:34,0,0,0,0,'main_install:OnTitle', "
              "1000:32,1000,0,0,0,'', 1001:34,0,0,0,0,'main_install:OnAgree'");
}

// A null name means "event.kse" beside the program's working folder.
TEST(EventFile, NullNameIsEventKse)
{
    KS_UIEvent table;
    table.m_EventMap[4] = KSS_UI_Event{4, 2, 1, 0, 0, 0, -1, -1, "x"};
    // With a null name, Save writes "event.kse" relative to the current working folder, and Load
    // reads the same file.
    ASSERT_TRUE(table.Save(nullptr));
    KS_UIEvent again;
    EXPECT_TRUE(again.Load(nullptr));
    EXPECT_EQ(Events(again), "4:2,1,0,0,0,'x'");
    // Removed so later tests and runs do not find a leftover file.
    std::remove("event.kse");
}

TEST(EventFile, ManagerLoadsPrivateAndSharedTables)
{
    ks::test::TempFolder folder;
    const std::string path = folder.Write("Shared.kse", kInstaller);
    // Tables taken from this pool are given back with Del before the test ends.
    ks::ui::KS_UIEventManager* pool = Get_UIEventManager();

    // Load gives a private table on each call, so two loads of one path give two distinct tables,
    // each with one reference.
    KS_UIEvent* one = pool->Load(path.c_str());
    KS_UIEvent* two = pool->Load(path.c_str());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ(pool->Find(one->m_ID), one);
    EXPECT_EQ(one->m_RefCount, 1);
    EXPECT_EQ(one->Get_EventCount(), 3u);

    // Shared by path key: letter case and '/' against '\' do not matter.
    std::string other = path;
    // Builds the same path in upper case with backslashes, to check that the shared key ignores
    // both differences.
    for (char& c : other)
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // LoadRef shares one table per path key: the second call returns it with the count raised to
    // 2, and it is separate from the private tables.
    KS_UIEvent* shared = pool->LoadRef(path.c_str());
    KS_UIEvent* same = pool->LoadRef(other.c_str());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, same);
    EXPECT_EQ(shared->m_RefCount, 2);
    EXPECT_NE(shared, one);
    EXPECT_EQ(shared->Get_EventCount(), 3u);

    // A table given back to the pool stops being the sub table.
    ks::ui::Get_SubEvent_UIEvent(one);
    // A queued entry shows whether giving back the last reference empties the queue.
    shared->Push_Event(1001, nullptr, nullptr, -1);
    // The first Del only drops the count from 2 to 1, so the pool still finds the table.
    pool->Del(shared);
    EXPECT_EQ(pool->Find(shared->m_ID), shared);
    // The second Del releases the last reference, and the queue is empty afterwards.
    pool->Del(shared);
    EXPECT_EQ(shared->Get_QueueCount(), 0);
    // Giving back the table that is the sub table clears the sub table.
    pool->Del(one);
    EXPECT_EQ(ks::ui::Get_Sub_UIEvent(), nullptr);
    pool->Del(two);

    // A reused table with an unreadable file is empty.
    KS_UIEvent* reused = pool->Load(folder.File("missing.kse").c_str());
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->Get_EventCount(), 0u);
    // LoadRef also returns an empty table for an unreadable path rather than null.
    KS_UIEvent* missing = pool->LoadRef(folder.File("missing.kse").c_str());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Get_EventCount(), 0u);
    pool->Del(reused);
    pool->Del(missing);
}

TEST(EventFile, ReleaseEmptiesTheQueueAndKeepsTheEvents)
{
    KS_UIEvent table;
    // Only id 1 and type 22 are set; the other members keep their defaults.
    table.m_EventMap[1] = KSS_UI_Event{1, 22};
    table.Set_GUI_Callback(RecordGui, "win");
    table.Set_Scene_Hooks([](KS_UIModelDraw*) {}, [] {});
    table.m_SceneStack = {3, 2};
    table.m_CurrentScene = 3;
    // Any non-null pointer works here; the test only checks that Release sets both pointers to
    // null.
    table.m_PressedNode = table.m_LastPressedNode = reinterpret_cast<KS_UIModelDraw*>(&table);
    table.Push_Event(1, nullptr, nullptr, -1);
    // Release clears the queue, scene stack, current scene, GUI callback and name, scene hooks and
    // pressed nodes, but keeps the event map.
    table.Release();
    EXPECT_EQ(table.Get_QueueCount(), 0);
    EXPECT_EQ(QueueText(table), "");
    EXPECT_TRUE(table.m_SceneStack.empty());
    EXPECT_EQ(table.m_CurrentScene, 0);
    EXPECT_EQ(table.m_GUICallback, nullptr);
    EXPECT_EQ(table.m_GUIName, "");
    EXPECT_EQ(table.m_SceneLoaded, nullptr);
    EXPECT_EQ(table.m_SceneChanged, nullptr);
    EXPECT_EQ(table.m_PressedNode, nullptr);
    EXPECT_EQ(table.m_LastPressedNode, nullptr);
    EXPECT_EQ(table.Get_EventCount(), 1u);
    // The lock stays: pushes go on working.
    table.Create_Mutex();
    table.Push_Event(1, nullptr, nullptr, -1);
    EXPECT_EQ(table.Get_QueueCount(), 1);
}

TEST(EventFile, MainAndSubTables)
{
    // Clears any sub table left by earlier tests, so Get_UIEvent starts from the main table.
    ks::ui::Get_SubEvent_UIEvent(nullptr);
    KS_UIEvent* main = ks::ui::Get_Main_UIEvent();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ks::ui::Get_Main_UIEvent(), main);
    // With no sub table, Get_UIEvent returns the main table; once a sub table is set, Get_UIEvent
    // returns the sub table.
    EXPECT_EQ(ks::ui::Get_UIEvent(), main);
    KS_UIEvent sub;
    ks::ui::Get_SubEvent_UIEvent(&sub);
    EXPECT_EQ(ks::ui::Get_UIEvent(), &sub);
    EXPECT_EQ(ks::ui::Get_Main_UIEvent(), main);

    // An event in the old main table shows whether the table after Del_UIEvent is a fresh, empty
    // one.
    main->m_EventMap[1] = KSS_UI_Event{1, 22};
    // Del_UIEvent clears the sub table, and the next Get_UIEvent gives a main table with zero
    // events.
    ks::ui::Del_UIEvent();
    EXPECT_EQ(ks::ui::Get_Sub_UIEvent(), nullptr);
    KS_UIEvent* fresh = ks::ui::Get_UIEvent();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh, ks::ui::Get_Main_UIEvent());
    EXPECT_EQ(fresh->Get_EventCount(), 0u);

    // A table destroyed while it is the sub table stops being it.
    {
        // Destroying a table while it is the sub table clears the sub table, so Get_UIEvent falls
        // back to the main table.
        KS_UIEvent gone;
        ks::ui::Get_SubEvent_UIEvent(&gone);
    }
    EXPECT_EQ(ks::ui::Get_Sub_UIEvent(), nullptr);
    EXPECT_EQ(ks::ui::Get_UIEvent(), fresh);
}
