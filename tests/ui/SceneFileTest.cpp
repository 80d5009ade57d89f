// Scene files: the writer and reader round trip, the path and key rules, sub-scenes of a KSS
// unit, List Board items, Model Node templates, and the three container units' blocks.
#include "ui/KS_UIModelDraw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EventFixture.h"
#include "SceneText.h"
#include "file/KS_Json.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/SceneBudget.h"

using namespace ks::ui;
using evtest::Named;
using evtest::NameOf;
using scenetest::Block;
using scenetest::NodeShape;
using scenetest::Scene;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Order(const KS_UIModelDraw* node)
{
    std::string text;
    for (const KS_UIModelDraw* child : node->m_Children)
        text += (text.empty() ? "" : ",") + NameOf(child);
    return text;
}

// Names by depth, "()" around children, "-" for an empty node.
std::string Tree(const KS_UIModelDraw* node)
{
    std::string text = node->m_Model ? NameOf(node) : "-";
    if (!node->m_Children.empty()) {
        text += "(";
        for (size_t i = 0; i < node->m_Children.size(); ++i)
            text += (i ? "," : "") + Tree(node->m_Children[i]);
        text += ")";
    }
    return text;
}

class SceneFile : public ::testing::Test {
protected:
    KS_UIModelDraw* Load(const std::string& path)
    {
        KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
        loaded.push_back(node);
        EXPECT_TRUE(node->Load_File(path.c_str())) << path;
        return node;
    }
    void TearDown() override
    {
        for (KS_UIModelDraw* node : loaded)
            Get_UIModelDrawManager()->Del(node);
    }

    ks::test::TempFolder folder;
    std::vector<KS_UIModelDraw*> loaded;
};

}  // namespace

// A scene read and written again gives the same bytes a second round gives: nothing is lost or
// reordered, and the saved tree reads back as the tree.
TEST_F(SceneFile, SaveLoadSaveIsByteIdentical)
{
    NodeShape top{"top", 400, 300, 0,
                 "\"Pos x\": 12.5, \"Rotate z\": 0.25, \"FullScreen\": 1, \"Horizontal\": 2, \"Vertical Parent\": 3, "
                 "\"Align Gap y\": 4, \"Align Gap Type\": 1, \"Text Merged\": \"true\", \"Is Draw Rect\": \"true\", "
                 "\"Model Node\": {\"Type\": 15, \"Count\": 1, \"Item Name\": \"\", \"Node Type\": 1}, "};
    top.children = {NodeShape{"a", 50, 20, 1, "\"KSS\": {\"Type\": 10, \"Count\": 0}, "},
                    NodeShape{"b", 60, 30, 2, "", {NodeShape{"b1", 10, 10}, NodeShape{"b2", 5, 5}}}};
    const std::string source = folder.Write("source.kss", Scene(top));
    KS_UIModelDraw* first = Load(source);
    EXPECT_TRUE(first->m_IsSceneRoot);
    EXPECT_EQ(Order(first), "a,b");
    EXPECT_EQ(Order(Named(first, "b")), "b1,b2");
    EXPECT_EQ(first->m_Model->m_Pos[0], 12.5f);
    EXPECT_EQ(Named(first, "b")->m_Model->GetShow(), 2);
    ASSERT_EQ(first->Save_File(folder.File("one").c_str()), 1);
    KS_UIModelDraw* second = Load(folder.File("one.kss"));
    ASSERT_EQ(second->Save_File(folder.File("two.kss").c_str()), 1);
    const std::string one = ReadAll(folder.File("one.kss"));
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, ReadAll(folder.File("two.kss")));
    EXPECT_NE(one.find("\r\n\t"), std::string::npos);  // TAB indentation, CRLF
    EXPECT_EQ(Order(second), "a,b");
}

// A tree as deep as a tree may go, saved over the scene file it was loaded from, reads back as
// the same tree, its text growing with the nodes and not with the square of the depth. A file
// nested deeper than such a tree's reads to the deepest level; one nested past what any tree
// writes is refused whole.
TEST_F(SceneFile, DeepestTreeSavedOverItsSceneReadsBack)
{
    const std::string path = folder.Write("deep.kss", Scene(NodeShape{"top", 10, 10, 1, "", {NodeShape{"side"}}}));
    KS_UIModelDraw* top = Load(path);
    KS_UIModelDraw* last = top;
    for (int level = 1; level <= KS_UIModelDraw::kMaxDepth; ++level) {
        KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
        node->Create(Get_UIModelManager()->New(("n" + std::to_string(level)).c_str()));
        ASSERT_TRUE(last->Add_Child(node)) << level;
        last = node;
    }
    static_cast<KS_UI_Unit_Color*>(last->m_Model->Add_Unit(UNIT_COLOR))->m_ID = 7;
    ASSERT_EQ(top->Save_File(path.c_str()), 1);
    // About 5 KB a node (the whole chain wrote 105 MB with the indentation growing).
    EXPECT_LT(std::filesystem::file_size(path), 6000u * (KS_UIModelDraw::kMaxDepth + 2));
    KS_UIModelDraw* back = Load(path);
    EXPECT_EQ(back->m_Height, KS_UIModelDraw::kMaxDepth);
    EXPECT_EQ(Tree(back), Tree(top));
    KS_UIModelDraw* deepest = back->FindByName(("n" + std::to_string(KS_UIModelDraw::kMaxDepth)).c_str());
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->m_Model->Get<KS_UI_Unit_Color>()->m_ID, 7);

    auto chain = [](int levels) {
        std::string text = "{";
        for (int i = 0; i < levels; ++i)
            text += "\"n\": {\"Model Name\": \"n\", \"Child List\": {";
        return text + std::string(2 * static_cast<size_t>(levels), '}') + "}";
    };
    {
        kstest::LogCapture log;
        KS_UIModelDraw* cut = Load(folder.Write("longer.kss", chain(1100)));
        EXPECT_EQ(cut->m_Height, KS_UIModelDraw::kMaxDepth);
        EXPECT_NE(log.Take().find("# Deeper than 1024 levels : nothing more in this load"), std::string::npos);
    }
    kstest::LogCapture log;
    KS_UIModelDraw* refused = Get_UIModelDrawManager()->New();
    loaded.push_back(refused);
    EXPECT_FALSE(refused->Load_File(folder.Write("deeper.kss", chain(1200)).c_str()));
    EXPECT_NE(log.Take().find("# Nesting deeper than 2306 levels"), std::string::npos);
}

// Names are kept as the file writes them (escapes and all); a name given by a script with bare
// quotes in it is written with them escaped, as values are: a tree saved over its own scene
// reads back whole, and the next save is the same file.
TEST_F(SceneFile, NamesWithQuotesSaveOverTheirSceneAndReadBack)
{
    const std::string path = folder.Write("quoted.kss", R"({"say \"hi\"": {"Model Name": "say \"hi\"", "Child List": {
        "back\\": {"Model Name": "back\\"}, "plain": {"Model Name": "plain"}}}})");
    KS_UIModelDraw* top = Load(path);
    EXPECT_EQ(Tree(top), R"(say \"hi\"(back\\,plain))");
    KS_UIModelDraw* made = Named(top, "plain");
    made->m_Model->m_Name = R"(a "b\" c\)";
    made->m_Name = made->m_Model->m_Name;
    ASSERT_EQ(top->Save_File(path.c_str()), 1);
    KS_UIModelDraw* back = Load(path);
    EXPECT_EQ(Tree(back), R"(say \"hi\"(back\\,a \"b\" c\\))");
    ASSERT_EQ(back->Save_File(folder.File("again.kss").c_str()), 1);
    EXPECT_EQ(ReadAll(folder.File("again.kss")), ReadAll(path));
}

TEST_F(SceneFile, PathsGetTheirExtensionUnlessTheyHoldIt)
{
    KS_UIModelDraw* node = Load(folder.Write("plain.kss", Scene(NodeShape{"n"})));
    struct Row {
        const char* given;
        const char* written;
    };
    const Row rows[] = {{"x", "x.kss"}, {"y.kss", "y.kss"}, {"z.kss.bak", "z.kss.bak"}, {"w.json", "w.json.kss"}};
    for (const Row& row : rows) {
        EXPECT_EQ(node->Save_File(folder.File(row.given).c_str()), 1) << row.given;
        EXPECT_TRUE(std::filesystem::exists(folder.File(row.written))) << row.given;
        KS_UIModelDraw* back = Get_UIModelDrawManager()->New();
        EXPECT_TRUE(back->Load_File(folder.File(row.given).c_str())) << row.given;
        EXPECT_EQ(NameOf(back), "n") << row.given;
        Get_UIModelDrawManager()->Del(back);
    }
}

// Missing keys read as 0, flags are true only for "true", a bad file leaves the node empty, and
// a load first releases what the node held (its place in its parent stays).
TEST_F(SceneFile, ReaderRules)
{
    const std::string bare = folder.Write("bare.kss", R"({"bare": {"Model Name": "bare", "Text Merged": "True",
        "Vertex Merged": "true", "Show": "null", "Pos y": "3.5", "Mesh": {"Size x": 10, "Size y": 10, "Grid x": 1, "Grid y": 1}}})");
    KS_UIModelDraw* node = Load(bare);
    KS_UIModel* model = node->m_Model;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->m_Scale[0], 0.0f);
    EXPECT_FALSE(model->m_TextMerged);
    EXPECT_TRUE(model->m_VertexMerged);
    EXPECT_EQ(model->GetShow(), 0);
    EXPECT_EQ(model->m_Pos[1], 3.5f);

    // Loading into a node with children and a parent: the children go, the parent link stays.
    KS_UIModelDraw* parent = Load(folder.Write("parent.kss", Scene(NodeShape{"parent", 10, 10, 1, "", {NodeShape{"x"}, NodeShape{"y"}}})));
    KS_UIModelDraw* x = Named(parent, "x");
    ASSERT_TRUE(x->Load_File(folder.Write("kid.kss", Scene(NodeShape{"kid", 10, 10, 1, "", {NodeShape{"k1"}}})).c_str()));
    EXPECT_EQ(Order(parent), "kid,y");
    EXPECT_EQ(x->m_Parent, parent);
    EXPECT_EQ(Order(x), "k1");
    EXPECT_TRUE(x->m_IsSceneRoot);

    EXPECT_FALSE(x->Load_File(folder.File("missing.kss").c_str()));
    EXPECT_EQ(x->m_Model, nullptr);
    EXPECT_TRUE(x->m_Children.empty());
    EXPECT_EQ(x->m_Parent, parent);

    // A root holding no object still loads (an empty scene root).
    EXPECT_TRUE(x->Load_File(folder.Write("list.kss", std::string("{\"a\": [1, 2]}")).c_str()));
    EXPECT_EQ(x->m_Model, nullptr);
    EXPECT_TRUE(x->m_IsSceneRoot);
}

TEST_F(SceneFile, WriterSkipsAndMerges)
{
    NodeShape top{"top", 100, 100, 1, "", {NodeShape{"keep"}, NodeShape{"skip", 10, 10, 1, "", {NodeShape{"under"}}},
                                          NodeShape{"twin", 10, 10, 1, "", {NodeShape{"t1"}}},
                                          NodeShape{"twin2", 20, 20, 1, "", {NodeShape{"t2"}}}}};
    KS_UIModelDraw* node = Load(folder.Write("top.kss", Scene(top)));
    // Same-named siblings cannot come from a file (one object member per name): made here.
    Named(node, "twin2")->m_Model->m_Name = "twin";
    Named(node, "twin2")->m_Name = "twin";
    ASSERT_EQ(Order(node), "keep,skip,twin,twin");
    Named(node, "skip")->m_NoSave = true;
    kstest::LogCapture capture;
    ASSERT_EQ(node->Save_File(folder.File("out.kss").c_str()), 1);
    EXPECT_NE(capture.Take().find("same name merged : twin"), std::string::npos);
    KS_UIModelDraw* back = Load(folder.File("out.kss"));
    // The later twin's values, both twins' children.
    EXPECT_EQ(Order(back), "keep,twin");
    EXPECT_EQ(Order(Named(back, "twin")), "t1,t2");
    EXPECT_EQ(Named(back, "twin")->m_Model->GetMesh()->m_Size[0], 20.0f);
    EXPECT_EQ(back->FindByName("under"), nullptr);

    // A noSave node writes nothing at all.
    node->m_NoSave = true;
    EXPECT_EQ(node->Save_File(folder.File("none.kss").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.kss")));
    node->m_NoSave = false;
}

// A target that cannot take the file: the result says so.
TEST_F(SceneFile, UnwritableTargets)
{
    KS_UIModelDraw* node = Load(folder.Write("n.kss", Scene(NodeShape{"n"})));
    std::filesystem::create_directory(folder.File("taken.kss"));
    EXPECT_EQ(node->Save_File(folder.File("taken.kss").c_str()), 0);
    // A read-only file stays as it was, and nothing is left beside it.
    const std::string locked = folder.Write("locked.kss", "old");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    EXPECT_EQ(node->Save_File(locked.c_str()), 0);
    EXPECT_EQ(ReadAll(locked), "old");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
    EXPECT_EQ(node->Save_File(folder.File("no/such/folder/n.kss").c_str()), 0);
    EXPECT_EQ(node->Save_File(nullptr), 0);
    KS_UIModelDraw* empty = Get_UIModelDrawManager()->New();
    loaded.push_back(empty);
    EXPECT_EQ(empty->Save_File(folder.File("empty.kss").c_str()), 1);  // an empty document
}

// Sub-scenes: loaded after the node's own children, skipped by the writer and by FindByEvent,
// inserted and removed by index; a file that fails still gets its (empty) node at build time.
TEST_F(SceneFile, SubScenes)
{
    folder.Write("s1.kss", Scene(NodeShape{"s1"}));
    folder.Write("s2.kss", Scene(NodeShape{"s2"}));
    const std::string kss = "\"KSS\": {\"Type\": 10, \"Count\": 3, \"0 Child\": \"" + folder.File("s1") +
                            "\", \"1 Child\": \"" + folder.File("gone") + "\", \"2 Child\": \"" + folder.File("s1") + "\"}, ";
    KS_UIModelDraw* host = Load(folder.Write("host.kss", Scene(NodeShape{"host", 10, 10, 1, kss, {NodeShape{"own"}}})));
    auto* unit = host->m_Model->Get<KS_UI_Unit_KSS>();
    ASSERT_EQ(unit->m_Count, 2);  // the duplicate dropped
    EXPECT_EQ(Order(host), "own,s1,");
    EXPECT_EQ(host->m_Children[2]->m_Model, nullptr);
    EXPECT_TRUE(host->Is_SubScene(host->m_Children[1]));
    EXPECT_TRUE(host->Is_SubScene(host->m_Children[2]));
    static_cast<KS_UI_Unit_Event*>(host->m_Children[1]->m_Model->Add_Unit(UNIT_EVENT))->m_EventID = 71;
    EXPECT_EQ(host->FindByEvent(71, false), nullptr);
    EXPECT_EQ(host->m_Children[1]->FindByEvent(71, false), host->m_Children[1]);

    KS_UIModelDraw* s2 = host->Insert_SubScene(folder.File("s2").c_str());
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(Order(host), "own,s1,,s2");
    EXPECT_EQ(unit->m_Count, 3);
    EXPECT_EQ(host->Insert_SubScene(folder.File("s2").c_str()), nullptr);  // nothing left to load
    EXPECT_EQ(host->Insert_SubScene(folder.File("bad").c_str()), nullptr);  // fails: the node goes back
    EXPECT_EQ(Order(host), "own,s1,,s2");
    EXPECT_EQ(unit->m_Count, 4);

    ASSERT_EQ(host->Save_File(folder.File("saved.kss").c_str()), 1);
    const std::string saved = ReadAll(folder.File("saved.kss"));
    EXPECT_EQ(saved.find("\"s1\""), std::string::npos);  // the file list stands for them
    EXPECT_NE(saved.find("\"own\""), std::string::npos);

    EXPECT_FALSE(host->Remove_SubScene(4));
    EXPECT_FALSE(host->Remove_SubScene(-1));
    EXPECT_TRUE(host->Remove_SubScene(0));
    EXPECT_EQ(Order(host), "own,,s2");
    EXPECT_EQ(unit->m_Count, 3);
    EXPECT_EQ(std::string(unit->GetFilename(0)), folder.File("gone"));
    // A recorded node that is no child any more is forgotten, not released.
    KS_UIModelDraw* stray = s2;
    Named(host, "own")->Add_Child(stray);  // leaves the host: the unit forgets it itself
    unit->Set_Draw(1, stray);
    EXPECT_TRUE(host->Remove_SubScene(1));
    EXPECT_EQ(NameOf(Named(host, "own")->m_Children.back()), "s2");
    EXPECT_EQ(unit->m_Count, 2);
    KS_UIModelDraw* bare = Get_UIModelDrawManager()->New();
    loaded.push_back(bare);
    EXPECT_FALSE(bare->Remove_SubScene(0));
}

// A sub-scene brought to the front stays the KSS unit's: it is not written as a child, and the
// scene read back holds it once.
TEST_F(SceneFile, SubSceneBroughtToTheFrontStaysOne)
{
    folder.Write("s1.kss", Scene(NodeShape{"s1"}));
    folder.Write("s2.kss", Scene(NodeShape{"s2"}));
    const std::string kss = "\"KSS\": {\"Type\": 10, \"Count\": 2, \"0 Child\": \"" + folder.File("s1") +
                            "\", \"1 Child\": \"" + folder.File("s2") + "\"}, ";
    KS_UIModelDraw* host = Load(folder.Write("host.kss", Scene(NodeShape{"host", 10, 10, 1, kss, {NodeShape{"own"}}})));
    ASSERT_EQ(Order(host), "own,s1,s2");
    KS_UIModelDraw* s1 = host->m_Children[1];
    EXPECT_TRUE(host->Last_Child(s1));
    EXPECT_EQ(Order(host), "own,s2,s1");
    EXPECT_TRUE(host->Is_SubScene(s1));
    ASSERT_EQ(host->Save_File(folder.File("front.kss").c_str()), 1);
    EXPECT_EQ(ReadAll(folder.File("front.kss")).find("\"s1\""), std::string::npos);
    EXPECT_EQ(Order(Load(folder.File("front.kss"))), "own,s1,s2");
}

TEST_F(SceneFile, AddSceneNamesTheNewChild)
{
    KS_UIModelDraw* host = Load(folder.Write("host.kss", Scene(NodeShape{"host", 10, 10, 1, "", {NodeShape{"a"}}})));
    folder.Write("part.kss", Scene(NodeShape{"part"}));
    KS_UIModelDraw* first = host->Add_Scene(folder.File("part").c_str());
    KS_UIModelDraw* second = host->Add_Scene(folder.File("part").c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Order(host), "a,part_1,part_2");
    EXPECT_EQ(second->m_Model->m_Name, "part_2");
    EXPECT_EQ(host->Add_Scene(folder.File("missing").c_str()), nullptr);
    EXPECT_EQ(Order(host), "a,part_1,part_2");
    KS_UIModelDraw* empty = Get_UIModelDrawManager()->New();
    loaded.push_back(empty);
    EXPECT_EQ(empty->Add_Scene(folder.File("part").c_str()), nullptr);
}

// A List Board's items: loaded once, copied, keyed, placed on a line centred on the board, and
// numbered in their value pair; the writer stores none of them.
TEST_F(SceneFile, ListBoardItems)
{
    folder.Write("item.kss", Scene(NodeShape{"item", 10, 10, 1, "", {NodeShape{"label"}}}));
    struct Row {
        int count, line, type;
        std::vector<uint32_t> keys;
        std::vector<std::pair<float, float>> pos;
    };
    const Row rows[] = {
        {5, 2, 0, {0, 1, 65536, 65537, 131072}, {{-35, 0}, {35, 0}, {-35, 50}, {35, 50}, {-35, 100}}},
        {3, 2, 1, {0, 65536, 1}, {{0, -25}, {0, 25}, {70, -25}}},
        {3, 3, 0, {0, 1, 2}, {{-70, 0}, {0, 0}, {70, 0}}},
        {2, 0, 0, {0, 65536}, {{0, 0}, {0, 50}}},  // a line of 0 counts as 1
        {0, 2, 0, {}, {}},
    };
    for (const Row& row : rows) {
        const std::string board = "\"List Board\": {\"Type\": 13, \"Count\": " + std::to_string(row.count) +
                                  ", \"Item Name\": \"" + folder.File("item") + "\", \"List Type\": " +
                                  std::to_string(row.type) + ", \"Item W\": 70, \"Item H\": 50, \"Line Count\": " +
                                  std::to_string(row.line) + "}, ";
        KS_UIModelDraw* node = Load(folder.Write("board.kss", Scene(NodeShape{"board", 10, 10, 1, board})));
        const auto* unit = node->m_Model->Get<KS_UI_Unit_ListBoard>();
        const std::string what = std::to_string(row.count) + "/" + std::to_string(row.line) + "/" + std::to_string(row.type);
        ASSERT_EQ(node->m_Children.size(), row.keys.size()) << what;
        ASSERT_EQ(unit->m_Index.size(), row.keys.size()) << what;
        for (size_t h = 0; h < row.keys.size(); ++h) {
            KS_UIModelDraw* item = node->m_Children[h];
            EXPECT_EQ(unit->Get_Draw(row.keys[h]), item) << what << " item " << h;
            EXPECT_EQ(item->m_Model->m_Pos[0], row.pos[h].first) << what << " item " << h;
            EXPECT_EQ(item->m_Model->m_Pos[1], row.pos[h].second) << what << " item " << h;
            EXPECT_EQ(item->m_Value1, static_cast<int32_t>(h));
            EXPECT_EQ(item->m_Value2, 0);
            EXPECT_FALSE(item->m_IsSceneRoot);
            EXPECT_EQ(Order(item), "label");
        }
        if (row.count == 5) {
            // Built once: a second build finds key 0 and adds nothing.
            node->Build_ListBoard();
            EXPECT_EQ(node->m_Children.size(), 5u);
            ASSERT_EQ(node->Save_File(folder.File("board_out").c_str()), 1);
            const std::string saved = ReadAll(folder.File("board_out.kss"));
            EXPECT_NE(saved.find("\"Child List\":{"), std::string::npos) << saved.substr(0, 200);
            EXPECT_EQ(saved.find("\"item\""), std::string::npos);
            KS_UIModelDraw* back = Load(folder.File("board_out.kss"));
            EXPECT_EQ(back->m_Children.size(), 5u);
        }
    }
    // An item scene that does not load builds nothing.
    KS_UIModelDraw* node = Load(folder.Write("bad_board.kss", Scene(NodeShape{"bad", 10, 10, 1,
        "\"List Board\": {\"Type\": 13, \"Count\": 2, \"Item Name\": \"nothing\"}, "})));
    EXPECT_TRUE(node->m_Children.empty());
}

// A board builds at most its item limit whatever its "Count"; a "Line Count" that is negative,
// not a number or longer than that limit reads as 0 (one item a line), with one line each. The
// number checked against the limit is the one kept, its fraction dropped ("1e3" is 1000).
TEST_F(SceneFile, ListBoardBounds)
{
    folder.Write("item.kss", Scene(NodeShape{"item"}));
    const int32_t limit = KS_UI_Unit_ListBoard::kItemLimit;
    struct Row {
        int count;
        const char* line;  // the member's text
        int type;
        size_t built;
        uint16_t lineRead;
        uint32_t lastKey;
        bool countCut, lineBad;
    };
    const uint32_t lastLine = static_cast<uint32_t>(limit - 1) * 65536u;
    const Row rows[] = {
        {5000, "1", 0, 4096, 1, lastLine, true, false},
        {100000000, "-1", 0, 4096, 0, lastLine, true, true},
        {100000000, "2147483648", 1, 4096, 0, 4095u, true, true},
        {100000000, "4294967296", 0, 4096, 0, lastLine, true, true},
        {100000000, "1e8", 0, 4096, 0, lastLine, true, true},
        {100000000, "32768", 0, 4096, 0, lastLine, true, true},
        {100000000, "\"many\"", 0, 4096, 0, lastLine, true, true},
        {100000000, "1000", 0, 4096, 1000, 4u * 65536u + 95u, true, false},
        {4096, "4096", 1, 4096, 4096, lastLine, false, false},
        {100, "4097", 0, 100, 0, 99u * 65536u, false, true},
        {100, "1e3", 0, 100, 1000, 99u, false, false},
        {100, "4.096e3", 1, 100, 4096, 99u * 65536u, false, false},
        {100, "2.5", 0, 100, 2, 49u * 65536u + 1u, false, false},
        {100, "5e-1", 0, 100, 0, 99u * 65536u, false, false},
        {100, "4.0965e3", 0, 100, 0, 99u * 65536u, false, true},
    };
    for (const Row& row : rows) {
        const std::string what = std::to_string(row.count) + "/" + row.line + "/" + std::to_string(row.type);
        const std::string board = "\"List Board\": {\"Type\": 13, \"Count\": " + std::to_string(row.count) +
                                  ", \"Item Name\": \"" + folder.File("item") + "\", \"List Type\": " +
                                  std::to_string(row.type) + ", \"Line Count\": " + row.line + "}, ";
        kstest::LogCapture log;
        KS_UIModelDraw* node = Load(folder.Write("big.kss", Scene(NodeShape{"board", 10, 10, 1, board})));
        const std::string lines = log.Take();
        const auto* unit = node->m_Model->Get<KS_UI_Unit_ListBoard>();
        // The old reading builds 65536 items a line: a count check ends the test before those rows.
        ASSERT_EQ(node->m_Children.size(), row.built) << what;
        EXPECT_EQ(unit->m_LineCount, row.lineRead) << what;
        EXPECT_EQ(unit->m_Index.size(), row.built) << what;
        EXPECT_EQ(unit->Get_Draw(row.lastKey), node->m_Children.back()) << what;
        EXPECT_EQ(node->m_Children.back()->m_Value1, static_cast<int32_t>(row.built - 1)) << what;
        const std::string countLine = "[ks::ui::KS_UIModelDraw::Build_ListBoard] # Count " +
                                      std::to_string(row.count) + " : no item from 4096 on\n";
        EXPECT_EQ(lines.find(countLine) != std::string::npos, row.countCut) << what << ": " << lines;
        const std::string lineText = row.line[0] == '"' ? std::string(row.line).substr(1, 4) : row.line;
        const std::string lineLine = "[ks::ui::KS_UI_Unit_ListBoard::Load] # Line Count " + lineText + " : read as 0\n";
        EXPECT_EQ(lines.find(lineLine) != std::string::npos, row.lineBad) << what << ": " << lines;
        Get_UIModelDrawManager()->Del(node);
        loaded.pop_back();
    }
}

// What one load builds in all, nested boards and sub-scenes included, stops at the tree's
// budget with one line: whole items and sub-scenes up to it, the tree whole and usable, and the
// next load has a budget of its own. Every node here weighs SceneBudget::kNode.
TEST_F(SceneFile, OneLoadBuildsABoundedTree)
{
    auto board = [this](int count, const char* item) {
        return "\"List Board\": {\"Type\": 13, \"Count\": " + std::to_string(count) + ", \"Item Name\": \"" +
               folder.File(item) + "\", \"Line Count\": 10}, ";
    };
    folder.Write("leaf.kss", Scene(NodeShape{"leaf"}));
    folder.Write("cell300.kss", Scene(NodeShape{"cell", 10, 10, 1, board(300, "leaf")}));
    folder.Write("cell2000.kss", Scene(NodeShape{"cell", 10, 10, 1, board(2000, "leaf")}));
    std::string kss = "\"KSS\": {\"Type\": 10, \"Count\": 20";
    for (int i = 0; i < 20; ++i) {
        const std::string sheet = "sheet" + std::to_string(i);
        folder.Write(sheet + ".kss", Scene(NodeShape{sheet, 10, 10, 1, board(4096, "leaf")}));
        kss += ", \"" + std::to_string(i) + " Child\": \"" + folder.File(sheet) + "\"";
    }
    kss += "}, ";
    // The nodes the budget holds below the top node.
    const int64_t limit = SceneBudget::kLimit / SceneBudget::kNode - 1;
    struct Row {
        const char* what;
        std::string scene;
        size_t children;  // the top node's
        int64_t nodes;    // under the top node
    };
    const Row rows[] = {
        // The item (a cell and its 300 leaves) is copied whole while the budget holds one.
        {"300 x 300", Scene(NodeShape{"top", 10, 10, 1, board(300, "cell300")}), 1 + (limit - 301) / 301,
         (1 + (limit - 301) / 301) * 301},
        {"2000 x 2000", Scene(NodeShape{"top", 10, 10, 1, board(2000, "cell2000")}), 1 + (limit - 2001) / 2001,
         (1 + (limit - 2001) / 2001) * 2001},
        // Sheets of 4,097 nodes, the last cut short: every node of the budget.
        {"sub-scenes", Scene(NodeShape{"top", 10, 10, 1, kss}), static_cast<size_t>((limit + 4096) / 4097), limit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kstest::LogCapture log;
        KS_UIModelDraw* node = Load(folder.Write("top.kss", row.scene));
        const std::string lines = log.Take();
        int64_t nodes = 0;
        bool linked = true;
        std::vector<const KS_UIModelDraw*> pending{node};
        while (!pending.empty()) {
            const KS_UIModelDraw* next = pending.back();
            pending.pop_back();
            for (const KS_UIModelDraw* child : next->m_Children) {
                linked = linked && child && child->m_Parent == next && child->m_Model;
                pending.push_back(child);
                ++nodes;
            }
        }
        // Built unbounded, these trees hold 90,300 nodes, 4 million and 81,940.
        ASSERT_LE(nodes, limit);
        EXPECT_EQ(node->m_Children.size(), row.children);
        EXPECT_EQ(nodes, row.nodes);
        EXPECT_EQ(node->m_TreeWeight, (nodes + 1) * SceneBudget::kNode);
        EXPECT_TRUE(linked);
        size_t spent = 0;
        for (size_t at = lines.find("# Tree at its budget of 128 MB : nothing more in this load");
             at != std::string::npos; at = lines.find("# Tree at its budget", at + 1))
            ++spent;
        EXPECT_EQ(spent, 1u) << lines.substr(0, 2000);
        if (const auto* unit = node->m_Model->Get<KS_UI_Unit_ListBoard>()) {
            EXPECT_EQ(unit->m_Index.size(), node->m_Children.size());
        }
        ASSERT_EQ(node->Save_File(folder.File("top_out").c_str()), 1);
        Get_UIModelDrawManager()->Del(node);
        loaded.pop_back();
    }
    // A load after them builds in full.
    kstest::LogCapture log;
    KS_UIModelDraw* sheet = Load(folder.File("sheet0.kss"));
    EXPECT_EQ(sheet->m_Children.size(), 4096u);
    EXPECT_EQ(log.Take().find("# Tree at its budget"), std::string::npos);
}

// Scenes that name a file already being built on the path to them (a KSS unit naming its own
// file, two scenes naming each other, a List Board whose item is its own scene) get the nested
// load refused with one line naming the file; the rest is built. A file reached twice on
// separate paths loads both times.
TEST_F(SceneFile, IncludeCyclesAreRefused)
{
    auto kss = [this](std::initializer_list<const char*> files) {
        std::string unit = "\"KSS\": {\"Type\": 10, \"Count\": " + std::to_string(files.size());
        int i = 0;
        for (const char* file : files)
            unit += ", \"" + std::to_string(i++) + " Child\": \"" + folder.File(file) + "\"";
        return unit + "}, ";
    };
    const std::string board = "\"List Board\": {\"Type\": 13, \"Count\": 3, \"Item Name\": \"" +
                              folder.File("board") + "\", \"Line Count\": 1}, ";
    folder.Write("self.kss", Scene(NodeShape{"self", 10, 10, 1, kss({"self"}), {NodeShape{"own"}}}));
    folder.Write("a.kss", Scene(NodeShape{"a", 10, 10, 1, kss({"b"}), {NodeShape{"a_own"}}}));
    folder.Write("b.kss", Scene(NodeShape{"b", 10, 10, 1, kss({"a"}), {NodeShape{"b_own"}}}));
    folder.Write("board.kss", Scene(NodeShape{"board", 10, 10, 1, board, {NodeShape{"own"}}}));
    folder.Write("top.kss", Scene(NodeShape{"top", 10, 10, 1, kss({"left", "right"})}));
    folder.Write("left.kss", Scene(NodeShape{"left", 10, 10, 1, kss({"leaf"})}));
    folder.Write("right.kss", Scene(NodeShape{"right", 10, 10, 1, kss({"leaf"})}));
    folder.Write("leaf.kss", Scene(NodeShape{"leaf"}));
    struct Row {
        const char* file;
        const char* tree;     // names by depth, "()" around children, "-" for an empty node
        const char* refused;  // the file named by the refusal, or ""
    } rows[] = {
        {"self", "self(own,-)", "self"},
        {"a", "a(a_own,b(b_own,-))", "a"},
        {"board", "board(own)", "board"},
        {"top", "top(left(leaf),right(leaf))", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        kstest::LogCapture log;
        KS_UIModelDraw* node = Load(folder.File(row.file) + ".kss");
        const std::string lines = log.Take();
        EXPECT_EQ(Tree(node), row.tree);
        const std::string refusal = "already being built: " + folder.File(row.file) + ".kss";
        const size_t at = lines.find(refusal);
        if (*row.refused) {
            EXPECT_NE(at, std::string::npos) << lines;
            EXPECT_EQ(lines.find("already being built", at + 1), std::string::npos) << "one line";
        } else {
            EXPECT_EQ(lines.find("already being built"), std::string::npos) << lines;
        }
    }
}

// A scene whose KSS block names its own file in another spelling names the file being built: a
// "." folder, '\\' for '/', a ".." step, capitals, a doubled separator, a trailing dot or space,
// the full path. Each nested load is refused as for the plain name, all of them in one block too,
// none nesting under another. A file of the same name in another folder is another file.
TEST_F(SceneFile, SelfNamedInAnySpellingIsRefused)
{
    std::filesystem::create_directory(folder.File("sub"));
    std::filesystem::create_directory(folder.File("other"));
    ks::test::WorkingFolder here(folder.Path());
    std::string upper = folder.Path();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper += "/ALIAS.kss";
    const std::string spellings[] = {
        "alias.kss", "./alias.kss", ".\\alias.kss", "sub/../alias.kss", "sub\\..\\alias.kss", "ALIAS.kss",
        "Alias",     ".//alias.kss", "alias.kss.", "alias.kss ", folder.File("alias.kss"), upper,
    };
    auto kss = [](const std::vector<std::string>& files) {
        std::string unit = "\"KSS\": {\"Type\": 10, \"Count\": " + std::to_string(files.size());
        // Scene files keep their bytes: a '\' is written as it is.
        for (size_t i = 0; i < files.size(); ++i)
            unit += ", \"" + std::to_string(i) + " Child\": \"" + files[i] + "\"";
        return unit + "}, ";
    };
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        folder.Write("alias.kss", Scene(NodeShape{"alias", 10, 10, 1, kss({spelling}), {NodeShape{"own"}}}));
        kstest::LogCapture log;
        KS_UIModelDraw* node = Load("alias.kss");
        const std::string lines = log.Take();
        EXPECT_EQ(Tree(node), "alias(own,-)");
        EXPECT_EQ(count(lines, "already being built"), 1u);
    }
    const std::vector<std::string> all(std::begin(spellings), std::end(spellings));
    folder.Write("alias.kss", Scene(NodeShape{"alias", 10, 10, 1, kss(all), {NodeShape{"own"}}}));
    kstest::LogCapture log;
    KS_UIModelDraw* node = Load("alias.kss");
    const std::string lines = log.Take();
    std::string expected = "alias(own";
    for (size_t i = 0; i < all.size(); ++i)
        expected += ",-";
    EXPECT_EQ(Tree(node), expected + ")");
    EXPECT_EQ(count(lines, "already being built"), all.size());

    // other/alias.kss names "alias.kss", the file of that name in the working folder, which names
    // itself: one nested load, then the refusal.
    folder.Write("alias.kss", Scene(NodeShape{"alias", 10, 10, 1, kss({"alias.kss"}), {NodeShape{"own"}}}));
    folder.Write("other/alias.kss", Scene(NodeShape{"outer", 10, 10, 1, kss({"alias.kss"})}));
    EXPECT_EQ(Tree(Load("other/alias.kss")), "outer(alias(own,-))");
}

// A Model Node's template scene is registered under its name and loaded once; it is no child.
TEST_F(SceneFile, TemplatesLoadOnce)
{
    const std::string name = folder.File("tmpl");
    folder.Write("tmpl.kss", Scene(NodeShape{"t1"}));
    const std::string unit = "\"Model Node\": {\"Type\": 15, \"Item Name\": \"" + name + "\"}, ";
    KS_UIModelDraw* a = Load(folder.Write("a.kss", Scene(NodeShape{"a", 10, 10, 1, unit})));
    KS_UIModelDraw* templ = Get_UIModelDrawManager()->Register_Find(name.c_str());
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(NameOf(templ), "t1");
    EXPECT_TRUE(a->m_Children.empty());
    folder.Write("tmpl.kss", Scene(NodeShape{"t2"}));
    Load(folder.Write("b.kss", Scene(NodeShape{"b", 10, 10, 1, unit})));
    EXPECT_EQ(Get_UIModelDrawManager()->Register_Find(name.c_str()), templ);
    EXPECT_EQ(NameOf(templ), "t1");
    Get_UIModelDrawManager()->Unregister(name.c_str());
}

// The three container units' blocks byte for byte, their reading rules and Copy.
TEST_F(SceneFile, ContainerUnitBlocks)
{
    const std::string blocks = R"("KSS": {"Type": 10, "Count": 3, "0 Child": "a.kss", "2 Child": ""}, )"
                               R"("List Board": {"Type": 13, "Count": 4, "Item Name": "row", "List Type": 1, "Item W": 70000, "Item H": 20, "Line Count": 3}, )"
                               R"("Model Node": {"Type": 15, "Count": 2, "Item Name": "", "Node Type": 1}, )";
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    loaded.push_back(node);
    // Read by hand: a build would load the sub-scenes and the board's items.
    ks::file::KS_Json json;
    ASSERT_TRUE(json.ParseText(Scene(NodeShape{"n", 10, 10, 1, blocks}).c_str()));
    KS_UIModel* model = Get_UIModelManager()->New("n");
    model->Load_Node_Block(&json, json.GetRoot()->m_list[0].Child());
    ASSERT_TRUE(node->Create(model));
    auto* kss = model->Get<KS_UI_Unit_KSS>();
    auto* board = model->Get<KS_UI_Unit_ListBoard>();
    auto* items = model->Get<KS_UI_Unit_Node>();
    ASSERT_TRUE(kss && board && items);
    EXPECT_EQ(kss->m_Count, 2);  // "a.kss" and the empty name, once
    EXPECT_EQ(std::string(kss->GetFilename(1)), "");
    EXPECT_EQ(board->m_ItemW, 4464);
    EXPECT_EQ(board->m_LineCount, 3);
    EXPECT_EQ(items->m_NodeType, 1);

    ks::file::KS_Json out;
    out.Create();
    kss->Save(&out);
    board->Save(&out);
    items->Save(&out);
    EXPECT_EQ(std::string(out.GetJSONString_Branch(out.GetRoot())),
              "{\r\n"
              "\t\"KSS\":{\r\n\t\t\"Type\":10,\r\n\t\t\"Count\":2,\r\n\t\t\"0 Child\":\"a.kss\",\r\n\t\t\"1 Child\":\"\"\r\n\t},\r\n"
              "\t\"List Board\":{\r\n\t\t\"Type\":13,\r\n\t\t\"Count\":4,\r\n\t\t\"Item Name\":\"row\",\r\n"
              "\t\t\"List Type\":1,\r\n\t\t\"Item W\":4464,\r\n\t\t\"Item H\":20,\r\n\t\t\"Line Count\":3\r\n\t},\r\n"
              "\t\"Model Node\":{\r\n\t\t\"Type\":15,\r\n\t\t\"Count\":2,\r\n\t\t\"Item Name\":\"\",\r\n\t\t\"Node Type\":1\r\n\t}\r\n"
              "}");

    // Copy: lists and names go over, the recorded nodes do not.
    kss->Set_Draw(0, node);
    board->Set_Draw(3, node);
    items->Add_Item(node);
    items->Set_Param(5, 6);
    KS_UIModel* copy = model->Copy();
    ASSERT_NE(copy, nullptr);
    auto* kss2 = copy->Get<KS_UI_Unit_KSS>();
    auto* board2 = copy->Get<KS_UI_Unit_ListBoard>();
    auto* items2 = copy->Get<KS_UI_Unit_Node>();
    ASSERT_TRUE(kss2 && board2 && items2);
    EXPECT_EQ(kss2->m_Files, kss->m_Files);
    EXPECT_TRUE(kss2->m_Loaded.empty());
    EXPECT_EQ(board2->m_ItemName, "row");
    EXPECT_EQ(board2->m_ItemW, 4464);
    EXPECT_EQ(board2->m_Count, 4);
    EXPECT_TRUE(board2->m_Index.empty());
    EXPECT_EQ(items2->m_Count, 2);
    EXPECT_EQ(items2->m_NodeType, 1);
    EXPECT_TRUE(items2->m_Items.empty());
    EXPECT_EQ(items2->Get_Param(), 0);
    Get_UIModelManager()->Release(copy);

    // The units' own operations.
    EXPECT_EQ(kss->Insert("a.kss"), 2);
    EXPECT_EQ(kss->Insert("b.kss"), 3);
    EXPECT_EQ(kss->Remove(7), 3);
    EXPECT_EQ(kss->Remove(0), 2);
    EXPECT_EQ(kss->GetFilename(2), nullptr);
    EXPECT_FALSE(kss->Set_Draw(2, node));
    EXPECT_EQ(kss->Get_Draw(5), nullptr);
    EXPECT_EQ(items->Add_Item(node), 1);
    EXPECT_EQ(items->Add_Item(nullptr), 1);
    items->Remove_All();
    EXPECT_EQ(items->Get_Param(), static_cast<int64_t>((uint64_t{6} << 32) | 5u));
    items->Clear();
    EXPECT_EQ(items->Get_Param(), 0);
    EXPECT_TRUE(board->Set_Draw(9, node));
    board->Del_Draw(9);
    EXPECT_EQ(board->Get_Draw(9), nullptr);
    board->Clear_Draw();
    EXPECT_TRUE(board->m_Index.empty());
}
