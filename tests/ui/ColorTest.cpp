// The colour table: reading "UI Color" entries, reloads that keep held entries valid, a failed
// load tried again, writing the table back, and the UI context's colour-list rules.
#include "ui/KS_UIColor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file/KS_Json.h"
#include "ui/KS_Project.h"
#include "ui/KS_ProjectManager.h"
#include "ui/KS_UIMain.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace ks::ui;
using ks::math::KSS_Vector4;
using ks::test::TempFolder;

namespace {

// An entry named by its id, or by `name`: member names are not read.
std::string Entry(int id, const char* r, const char* g, const char* b, const char* a, const char* name = nullptr)
{
    const std::string key = name ? name : std::to_string(id);
    return "\"" + key + "\":{\"ID\":" + std::to_string(id) + ",\"R\":" + r + ",\"G\":" + g + ",\"B\":" + b +
           ",\"A\":" + a + "}";
}

std::string Table(const std::string& entries) { return "{\"UI Color\":{" + entries + "}}"; }

void ExpectColour(const KSS_Vector4* c, float r, float g, float b, float a)
{
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->x, r);
    EXPECT_FLOAT_EQ(c->y, g);
    EXPECT_FLOAT_EQ(c->z, b);
    EXPECT_FLOAT_EQ(c->w, a);
}

}  // namespace

TEST(UIColor, LoadReadsEntriesAsFractionsOf255)
{
    TempFolder folder;
    KS_UIColor* colors = Get_UIColor();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(Get_UIColor(), colors);
    const std::string file = folder.Write(
        "c.json", Table(Entry(1, "255", "128", "0", "255") + "," +
                        Entry(2, "10", "20", "30", "0") + "," +         // alpha 0 stays 0
                        Entry(1, "1", "1", "1", "1", "again") + "," +   // the first entry of an id wins
                        Entry(3, "510", "-255", "\"null\"", "null") + "," +  // unclamped; "null", text: 0
                        "\"4\":{\"ID\":4}," +                           // missing members: 0
                        "\"skipped\":5,\"list\":[1,2]"));              // not objects
    kstest::LogCapture log;
    colors->Load(file.c_str());
    EXPECT_NE(log.Take().find("[ks::file::KS_Json::LoadFileNew] KS_Json::LoadFileNew :  " + file), std::string::npos);
    EXPECT_EQ(colors->Get_FileName(), file);
    const struct {
        uint32_t id;
        float rgba[4];
    } rows[] = {
        {1, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}},
        {2, {10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 0.0f}},
        {3, {2.0f, -1.0f, 0.0f, 0.0f}},
        {4, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        ExpectColour(colors->Get_Data(row.id), row.rgba[0], row.rgba[1], row.rgba[2], row.rgba[3]);
    }
    EXPECT_EQ(colors->Get_Data(5), nullptr);
    EXPECT_EQ(colors->Get_Data(0), nullptr);
}

TEST(UIColor, AReloadUpdatesHeldEntriesInPlaceAndDropsMissingIds)
{
    TempFolder folder;
    KS_UIColor* colors = Get_UIColor();
    colors->Load(folder.Write("a.json", Table(Entry(1, "255", "0", "0", "255") + "," + Entry(2, "0", "255", "0", "255")))
                     .c_str());
    const KSS_Vector4* one = colors->Get_Data(1);
    const KSS_Vector4* two = colors->Get_Data(2);
    ASSERT_NE(two, nullptr);
    colors->Load(folder.Write("b.json", Table(Entry(1, "0", "0", "255", "255"))).c_str());
    EXPECT_EQ(colors->Get_Data(1), one);  // the same entry, new values
    ExpectColour(one, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(colors->Get_Data(2), nullptr);  // gone from the table...
    EXPECT_FLOAT_EQ(two->y, 1.0f);            // ...but the memory a holder points to is still there
    colors->Load(folder.Write("c.json", "{\"other\":1}").c_str());  // no "UI Color": empty
    EXPECT_EQ(colors->Get_Data(1), nullptr);
    EXPECT_EQ(colors->Get_FileName(), folder.File("c.json"));
}

TEST(UIColor, AFailedLoadKeepsEntriesAndTheName)
{
    TempFolder folder;
    KS_UIColor* colors = Get_UIColor();
    const std::string good = folder.Write("good.json", Table(Entry(9, "255", "255", "255", "255")));
    colors->Load(good.c_str());
    colors->Load(folder.File("missing.json").c_str());
    EXPECT_EQ(colors->Get_FileName(), good);
    ExpectColour(colors->Get_Data(9), 1.0f, 1.0f, 1.0f, 1.0f);
}

TEST(UIColor, SaveWritesTheIntegersBackInIdOrder)
{
    TempFolder folder;
    KS_UIColor* colors = Get_UIColor();
    std::string entries;
    for (int v = 0; v <= 255; ++v) {
        if (!entries.empty())
            entries += ",";
        const std::string n = std::to_string(v), m = std::to_string(255 - v);
        entries += Entry(300 - v, n.c_str(), m.c_str(), n.c_str(), m.c_str());
    }
    colors->Load(folder.Write("all.json", Table(entries)).c_str());
    const std::string saved = folder.File("saved.json");
    colors->Save(saved.c_str());
    ks::file::KS_Json json;
    ASSERT_TRUE(json.LoadFileName(saved.c_str()));
    ks::file::KSS_Branch* list = json.FindBranch("UI Color", json.GetRoot());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_list.size(), 256u);
    for (int v = 0; v <= 255; ++v) {
        const ks::file::KSS_Member& member = list->m_list[static_cast<size_t>(v)];
        const int id = 45 + v;  // ascending ids: 45 holds v = 255
        SCOPED_TRACE(id);
        EXPECT_EQ(member.m_Key, std::to_string(id));
        const int value = 300 - id;
        EXPECT_EQ(json.Get_int("ID", member.Child()), id);
        EXPECT_EQ(json.Get_int("R", member.Child()), value);
        EXPECT_EQ(json.Get_int("G", member.Child()), 255 - value);
        EXPECT_EQ(json.Get_int("A", member.Child()), 255 - value);
    }

    // Null: "color.json" in the working folder, not the loaded file.
    {
        ks::test::WorkingFolder in(folder.Path());
        colors->Save(nullptr);
    }
    EXPECT_TRUE(std::filesystem::exists(folder.File("color.json")));
    EXPECT_EQ(colors->Get_FileName(), folder.File("all.json"));
}

TEST(UIColor, ContextColourList)
{
    TempFolder folder;
    KS_UIColor* colors = Get_UIColor();
    const std::string first = folder.Write("first.json", Table(Entry(1, "255", "0", "0", "255")));
    const std::string second = folder.Write("second.json", Table(Entry(1, "0", "255", "0", "255")));
    colors->Load(second.c_str());

    KS_UIMain ui;
    // Without a project: nothing, and the table's own name.
    ui.Init_ColorList(first.c_str());
    EXPECT_EQ(colors->Get_FileName(), second);
    EXPECT_EQ(ui.Get_Color_Filename(), second);

    ui.m_Project = Get_ProjectManager()->Load(folder.Write("p.kpj", "{\"Color File\":\"" + first + "\"}").c_str());
    ASSERT_NE(ui.m_Project, nullptr);
    EXPECT_EQ(ui.Get_Color_Filename(), first);
    ui.Init_ColorList(nullptr);  // the project's file, not loaded yet
    EXPECT_EQ(colors->Get_FileName(), first);
    ExpectColour(colors->Get_Data(1), 1.0f, 0.0f, 0.0f, 1.0f);

    // A table already loaded from that name is not read again.
    colors->Get_Data(1)->x = 0.5f;
    ui.Init_ColorList(nullptr);
    EXPECT_FLOAT_EQ(colors->Get_Data(1)->x, 0.5f);

    // A given file becomes the project's "Color File" and is loaded.
    ui.Init_ColorList(second.c_str());
    EXPECT_EQ(ui.m_Project->Get_Color_Filename(), second);
    ExpectColour(colors->Get_Data(1), 0.0f, 1.0f, 0.0f, 1.0f);

    // A file that cannot be read is tried again once it is there.
    const std::string later = folder.File("later.json");
    ui.Init_ColorList(later.c_str());
    EXPECT_EQ(colors->Get_FileName(), second);
    folder.Write("later.json", Table(Entry(1, "0", "0", "255", "255")));
    ui.Init_ColorList(nullptr);
    EXPECT_EQ(colors->Get_FileName(), later);
    ExpectColour(colors->Get_Data(1), 0.0f, 0.0f, 1.0f, 1.0f);
}

TEST(UIColor, ContextWithoutColourFile)
{
    TempFolder folder;
    KS_UIMain ui;
    ui.m_Project = Get_ProjectManager()->Load(folder.Write("p.kpj", "{\"Scene File\":\"s.kss\"}").c_str());
    ASSERT_NE(ui.m_Project, nullptr);
    const std::string before = Get_UIColor()->Get_FileName();
    ui.Init_ColorList(nullptr);
    EXPECT_EQ(Get_UIColor()->Get_FileName(), before);
    EXPECT_FALSE(ui.Get_Color_Filename());  // the project names none
}
