// Node data: defaults, the node block both ways, ".f2d" files, copies, the draw rectangle and
// the model pool.
#include "ui/KS_UIModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "file/KS_Json.h"
#include "math/KSS_Matrix4.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"

#include "support/TextLines.h"

using namespace ks::ui;
using ks::file::KS_Json;
using ks::file::KSS_Branch;
using kstest::Lines;

namespace {

// A pooled model, given back when the test ends.
struct PooledModel {
    // Takes a model from the pool under the given name. The default "panel" is the key the default
    // block, the copy and the ".f2d" tests expect to see written back.
    explicit PooledModel(const char* name = "panel") : model(Get_UIModelManager()->New(name)) {}
    // Gives the model back with Del in the destructor, so it returns to the pool even when an
    // ASSERT ends the test early.
    ~PooledModel() { Get_UIModelManager()->Del(model); }
    KS_UIModel* operator->() const { return model; }
    KS_UIModel* model;
};

// Builds the text of one vertex entry as the saved block writes it, with tab indents and "\r\n"
// line ends. The UV pair is written twice, once as "UV" and once as "MaskUV". Passing last as true
// drops the trailing comma after the closing brace.
std::string VertexBlock(int v, const char* x, const char* y, const char* u, const char* w, bool last)
{
    // One entry comes to a few hundred characters, so 1024 leaves room even for long number
    // strings.
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "\t\t\t\"V_%d\":{\r\n\t\t\t\t\"Pos X\":%s,\r\n\t\t\t\t\"Pos Y\":%s,\r\n\t\t\t\t\"Pos Z\":0.000000,"
                  "\r\n\t\t\t\t\"Color X\":1.000000,\r\n\t\t\t\t\"Color Y\":1.000000,\r\n\t\t\t\t\"Color Z\":1.000000,"
                  "\r\n\t\t\t\t\"Color W\":1.000000,\r\n\t\t\t\t\"UV X\":%s,\r\n\t\t\t\t\"UV Y\":%s,"
                  "\r\n\t\t\t\t\"MaskUV X\":%s,\r\n\t\t\t\t\"MaskUV Y\":%s\r\n\t\t\t}%s",
                  v, x, y, u, w, u, w, last ? "" : ",");
    return text;
}

// Saves the model into a freshly created KS_Json and returns the whole document text. Two models
// can then be compared by everything their block carries.
std::string BlockText(const KS_UIModel* model)
{
    KS_Json json;
    json.Create();
    model->Save_Node_Block(&json);
    return json.GetJSONString();
}

// Reads in binary mode, so the "\r\n" line ends stay as written. If the file could not be opened,
// the stream is in a failed state and the marker text comes back instead of the bytes.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return in ? bytes.str() : std::string("<unreadable>");
}

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// Opens in binary mode and truncates, so the file holds exactly the given bytes.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A model with every member away from its default, a nine-slice mesh and two units.
void MakeBusyModel(KS_UIModel* model)
{
    // Show 0 here, against the default of 1 seen in the default block.
    model->SetShow(0);
    model->Set_Position(1.5f, -2.25f, 3.0f);
    model->Set_Scale(2.0f, 0.5f, 4.0f);
    model->Set_Rotate(0.25f, -0.5f, 1.0f);
    model->SetFullScreen(true);
    // Horizontal 0 and Vertical 2, both away from the default of 1.
    model->Set_Align_H(0);
    model->Set_Align_V(2);
    model->Set_Align_Parent_H(3);
    model->Set_Align_Parent_V(0);
    model->Set_Align_Gap(4.0f, 5.0f, 6.0f, 7.0f);
    // Gap type 1 against the default 0, so the round-trip test would catch a member read back at
    // its default.
    model->Set_Align_Gap_Type(1);
    model->Set_Text_Merged(true);
    model->Set_Vertex_Merged(true);
    model->Use_Draw_Rect(true);
    KS_UIMesh* mesh = model->GetMesh();
    mesh->SetSize(90.0f, 30.0f, 2.0f);
    mesh->SetPivot(3.0f, -1.0f, 0.5f);
    // Turns the mesh into a nine-slice; the reloaded model must report IsRect9.
    mesh->SetRect9(true);
    // Sets "Inverse_V" to true in the saved block.
    mesh->InvertV();
    // Alpha of 0.5, which the copy test checks on the copied mesh.
    mesh->m_Color[3] = 0.5f;
}

}  // namespace

TEST(UIModel, AFreshModelWritesItsDefaultBlock)
{
    PooledModel model;
    // The block is keyed by the model name. The default mesh is 100 by 100 with pivot 0, so its
    // four corners sit at plus or minus 50. V_0 is at (-50,-50) with UV (0,0), V_1 at (50,-50)
    // with UV (1,0), and V_3 at (50,50) with UV (1,1).
    const std::string expected =
        Lines({"{", "\t\"panel\":{", "\t\t\"Model Name\":\"panel\",", "\t\t\"Show\":1,", "\t\t\"Pos x\":0.000000,",
               "\t\t\"Pos y\":0.000000,", "\t\t\"Pos z\":0.000000,", "\t\t\"Scale x\":1.000000,",
               "\t\t\"Scale y\":1.000000,", "\t\t\"Scale z\":1.000000,", "\t\t\"Rotate x\":0.000000,",
               "\t\t\"Rotate y\":0.000000,", "\t\t\"Rotate z\":0.000000,", "\t\t\"FullScreen\":0,",
               "\t\t\"Horizontal\":1,", "\t\t\"Vertical\":1,", "\t\t\"Horizontal Parent\":1,",
               "\t\t\"Vertical Parent\":1,", "\t\t\"Align Gap x\":0.000000,", "\t\t\"Align Gap y\":0.000000,",
               "\t\t\"Align Gap z\":0.000000,", "\t\t\"Align Gap w\":0.000000,", "\t\t\"Align Gap Type\":0,",
               "\t\t\"Text Merged\":false,", "\t\t\"Vertex Merged\":false,", "\t\t\"Is Draw Rect\":false,",
               "\t\t\"Mesh\":{", "\t\t\t\"Size x\":100.000000,", "\t\t\t\"Size y\":100.000000,",
               "\t\t\t\"Size z\":1.000000,", "\t\t\t\"Pivot x\":0.000000,", "\t\t\t\"Pivot y\":0.000000,",
               "\t\t\t\"Pivot z\":0.000000,", "\t\t\t\"Grid x\":1,", "\t\t\t\"Grid y\":1,", "\t\t\t\"VCount\":4,",
               "\t\t\t\"Inverse_V\":false,", "\t\t\t\"IsRect9\":false,", "\t\t\t\"Rect9 x1\":0.200000,",
               "\t\t\t\"Rect9 y1\":0.200000,", "\t\t\t\"Rect9 x2\":0.200000,", "\t\t\t\"Rect9 y2\":0.200000,"}) +
        "\r\n" + VertexBlock(0, "-50.000000", "-50.000000", "0.000000", "0.000000", false) + "\r\n" +
        VertexBlock(1, "50.000000", "-50.000000", "1.000000", "0.000000", false) + "\r\n" +
        VertexBlock(2, "-50.000000", "50.000000", "0.000000", "1.000000", false) + "\r\n" +
        VertexBlock(3, "50.000000", "50.000000", "1.000000", "1.000000", true) + "\r\n" +
        Lines({"\t\t},", "\t\t\"Units Count\":0", "\t}", "}"});
    EXPECT_EQ(BlockText(model.model), expected);
}

TEST(UIModel, InitGivesTheDefaults)
{
    PooledModel model;
    MakeBusyModel(model.model);
    // Set directly because the draw rectangle has no setter; Init must still clear it.
    model->m_DrawRect[4] = 9.0f;
    // Release and then Init must bring back every default: members, no units, and a fresh 4-vertex
    // mesh 100 wide.
    model->Release();
    model->Init();
    EXPECT_EQ(model->GetShow(), 1);
    EXPECT_EQ(model->GetScale_Y(), 1.0f);
    EXPECT_EQ(model->GetPosition_X(), 0.0f);
    EXPECT_FALSE(model->IsFullScreen());
    EXPECT_EQ(model->Get_Align_Parent_H(), 1);
    EXPECT_EQ(model->Get_Align_Gap_W(), 0.0f);
    EXPECT_FALSE(model->Is_Draw_Rect());
    EXPECT_EQ(model->m_DrawRect[4], 0.0f);
    EXPECT_EQ(model->Get_Unit_Count(), 0);
    ASSERT_NE(model->GetMesh(), nullptr);
    EXPECT_EQ(model->GetMesh()->GetVCount(), 4);
    EXPECT_EQ(model->GetMesh()->m_Size[0], 100.0f);
}

TEST(UIModel, InitMeshMakesAGridOfOneHundredEvenAfterAResize)
{
    PooledModel model;
    model->GetMesh()->SetSize(300.0f, 20.0f, 1.0f);
    model->GetMesh()->SetPivot(7.0f, 0.0f, 0.0f);
    // InitMesh sets the grid and puts the size back to 100 by 100, dropping the earlier 300 by 20
    // size and the pivot.
    model->InitMesh(2, 3);
    const KS_UIMesh* mesh = model->GetMesh();
    EXPECT_EQ(mesh->GetGridX(), 2);
    EXPECT_EQ(mesh->GetGridY(), 3);
    EXPECT_EQ(mesh->m_Size[0], 100.0f);
    EXPECT_EQ(mesh->m_Size[1], 100.0f);
    EXPECT_FLOAT_EQ(mesh->m_Pos[0], -50.0f);
    // m_Pos holds x, y, z triples, so (VCount-1)*3+1 is the y of the last vertex. The first
    // vertex's x of -50 and this y of 50 show the mesh is centred at the origin.
    EXPECT_FLOAT_EQ(mesh->m_Pos[(mesh->GetVCount() - 1) * 3 + 1], 50.0f);
}

TEST(UIModel, ShowQueries)
{
    struct Case {
        int32_t show;
        // Expected results per show value: 0 only NoDraw, 1 only IsShow, 2 to 4 IsHide, 3 also
        // Reserve, 4 also NoUsed. A value of -1 gives none of them.
        bool noDraw, shown, hidden, reserve, noUsed;
    } cases[] = {{0, true, false, false, false, false}, {1, false, true, false, false, false},
                 {2, false, false, true, false, false}, {3, false, false, true, true, false},
                 {4, false, false, true, false, true},  {-1, false, false, false, false, false}};
    PooledModel model;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        model->SetShow(c.show);
        // SetShow keeps the value as given, even -1.
        EXPECT_EQ(model->GetShow(), c.show);
        EXPECT_EQ(model->NoDraw(), c.noDraw);
        EXPECT_EQ(model->IsShow(), c.shown);
        EXPECT_EQ(model->IsHide(), c.hidden);
        EXPECT_EQ(model->Reserve(), c.reserve);
        EXPECT_EQ(model->NoUsed(), c.noUsed);
    }
}

TEST(UIModel, ReadingABlock)
{
    KS_Json json;
    // Each member tries a reading case. A "null" string stands for a name or a number, "3" is a
    // number in quotes, 5 is a flag out of range, "True" is capitalised, and "Units Count"
    // disagrees with the unit blocks present.
    ASSERT_TRUE(json.ParseText(R"({"n":{"Model Name":"null","Show":"3","FullScreen":5,"Scale y":2,
        "Horizontal":"null","Text Merged":"True","Vertex Merged":"true","Units Count":5,
        "Choice":{"Type":9},"UI Event":{"Type":11},"Bogus":{"Type":4},
        "Mesh":{"Size x":10,"Size y":10,"Size z":1,"Grid x":1,"Grid y":1}}})"));
    PooledModel model("before");
    KS_UI_Unit* event = model->Add_Unit(UNIT_EVENT);
    // Set beforehand so the load must turn it off, since the block has no "Is Draw Rect".
    model->Use_Draw_Rect(true);
    model->Load_Node_Block(&json, json.FindBranch("n"));
    EXPECT_EQ(model->m_Name, "");
    EXPECT_EQ(model->GetShow(), 3);
    // A flag value of 5 is stored as 1.
    EXPECT_EQ(model->m_FullScreen, 1);
    EXPECT_EQ(model->GetScale_X(), 0.0f);  // missing: 0, not 1
    EXPECT_EQ(model->GetScale_Y(), 2.0f);
    // "null" for a number reads as 0.
    EXPECT_EQ(model->Get_Align_H(), 0);
    // Only lower-case "true" counts; "True" reads as false.
    EXPECT_FALSE(model->Get_Text_Merged());
    EXPECT_TRUE(model->Get_Vertex_Merged());
    EXPECT_FALSE(model->Is_Draw_Rect());
    EXPECT_EQ(model->Get_Unit_Count(), 2);  // the blocks present, not "Units Count"
    // The event unit already on the model is kept, the same object, rather than replaced.
    EXPECT_EQ(model->Get_Unit(UNIT_EVENT), event);
    EXPECT_NE(model->Get_Unit(UNIT_CHOICE), nullptr);
    EXPECT_EQ(model->Get_Unit(UNIT_BUTTON), nullptr);
    EXPECT_EQ(model->GetMesh()->m_Size[0], 10.0f);
    // After loading, the document's current branch is back at the root.
    EXPECT_EQ(json.GetCurrentBranch(), json.GetRoot());

    // A null document or a null branch leaves the model as it was: Show stays 3 from the earlier
    // load.
    model->Load_Node_Block(&json, nullptr);
    model->Load_Node_Block(nullptr, json.FindBranch("n"));
    EXPECT_EQ(model->GetShow(), 3);
}

TEST(UIModel, SaveReturnsTheBlockAndRestoresTheBranch)
{
    PooledModel model;
    model->Add_Unit(UNIT_EVENT);
    model->Add_Unit(UNIT_COLOR);
    KS_Json json;
    json.Create();
    // The returned branch is the block itself. It is keyed by the model name at the root, and the
    // current branch is restored afterwards.
    KSS_Branch* block = model->Save_Node_Block(&json);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, json.FindBranch("panel"));
    EXPECT_EQ(json.GetCurrentBranch(), json.GetRoot());
    EXPECT_EQ(json.Get_int("Units Count", block), 2);
    // With no document there is nothing to write, and null comes back.
    EXPECT_EQ(model->Save_Node_Block(nullptr), nullptr);
}

TEST(UIModel, CopyTakesValuesMeshAndUnits)
{
    PooledModel source;
    MakeBusyModel(source.model);
    source->Add_Unit(UNIT_EVENT);
    source->Add_Unit(UNIT_CHOICE);
    source->Add_Unit(UNIT_COLOR);
    source->Add_Unit(UNIT_TEX);
    source->m_DrawRect[0] = 5.0f;
    // Copy gives a separate model with a reference count of 1, its own units and its own mesh. The
    // draw rectangle is not carried over.
    KS_UIModel* copy = source->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source.model);
    EXPECT_EQ(copy->m_Name, "panel");
    EXPECT_EQ(copy->m_RefCount, 1);
    EXPECT_EQ(copy->Get_Unit_Count(), 4);
    for (int32_t kind : {UNIT_COLOR, UNIT_TEX, UNIT_EVENT, UNIT_CHOICE}) {
        ASSERT_NE(copy->Get_Unit(kind), nullptr) << kind;
        EXPECT_NE(copy->Get_Unit(kind), source->Get_Unit(kind)) << kind;
    }
    ASSERT_NE(copy->GetMesh(), nullptr);
    EXPECT_NE(copy->GetMesh(), source->GetMesh());
    EXPECT_EQ(copy->GetMesh()->m_Color[3], 0.5f);
    EXPECT_EQ(copy->m_DrawRect[0], 0.0f);  // not copied
    // The same block but for the units, whose own Copy writes their values.
    copy->Del_Unit(UNIT_COLOR);
    copy->Del_Unit(UNIT_TEX);
    source->Del_Unit(UNIT_COLOR);
    source->Del_Unit(UNIT_TEX);
    EXPECT_EQ(BlockText(copy), BlockText(source.model));
    // The copy is not held by a PooledModel, so it is handed back here.
    Get_UIModelManager()->Del(copy);
}

TEST(UIModel, SetMeshGivesThePreviousMeshBack)
{
    PooledModel model;
    KS_UIMesh* first = model->GetMesh();
    KS_UIMesh* second = Get_UIMeshManager()->New();
    model->SetMesh(nullptr);
    // After setting null and then the first mesh again, that mesh holds exactly one reference.
    model->SetMesh(first);
    EXPECT_EQ(model->GetMesh(), first);
    EXPECT_EQ(first->m_RefCount, 1);
    model->SetMesh(second);
    EXPECT_EQ(model->GetMesh(), second);
    // Swapping in the second mesh drops the first mesh's count to 0.
    EXPECT_EQ(first->m_RefCount, 0);  // back in the pool
}

TEST(UIModel, DrawRectangleUnderARotatedMatrix)
{
    PooledModel model;
    model->GetMesh()->SetSize(100.0f, 50.0f, 1.0f);
    ks::math::KSS_Matrix4 world;
    const float half = 0.70710678f;  // a quarter turn about z
    // The quaternion (0,0,sin 45°,cos 45°) turns by 90° about z, mapping (x,y) to (-y,x). The 100
    // by 50 box at plus or minus (50,25) becomes x from -25 to 25 and y from -50 to 50. Moved by
    // (10,20,3), that gives x from -15 to 35 and y from -30 to 70.
    world.SetTRS({10.0f, 20.0f, 3.0f}, {0.0f, 0.0f, half, half}, {1.0f, 1.0f, 1.0f});

    model->Update_Draw_Rect(world);
    EXPECT_EQ(model->m_DrawRect[0], 0.0f);  // nothing without "Is Draw Rect"

    model->Use_Draw_Rect(true);
    model->Update_Draw_Rect(world);
    // The layout is the centre in 0 to 2, the minimum corner in 3 to 5 and the maximum corner in 6
    // to 8. Width 35-(-15)=50 and height 70-(-30)=100 follow from these.
    const float expected[9] = {10, 20, 3, -15, -30, 3, 35, 70, 3};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(model->m_DrawRect[k], expected[k], 1e-3f) << k;
    EXPECT_NEAR(model->Get_Draw_Rect_W(), 50.0f, 1e-3f);
    EXPECT_NEAR(model->Get_Draw_Rect_H(), 100.0f, 1e-3f);

    // Only the four corners count: a middle vertex pulled outside is not in the box.
    model->InitMesh(2, 1);
    // Sets the y of vertex 1 in the 2 by 1 grid, a vertex that is not a corner, well below the
    // rest.
    model->GetMesh()->m_Pos[1 * 3 + 1] = -500.0f;
    world.Identity();
    model->Update_Draw_Rect(world);
    // Index 4 is the minimum y and index 7 the maximum y. Both stay at the corner values of -50
    // and 50 under the identity matrix.
    EXPECT_FLOAT_EQ(model->m_DrawRect[4], -50.0f);
    EXPECT_FLOAT_EQ(model->m_DrawRect[7], 50.0f);
}

TEST(UIModel, F2DNamesGetTheirExtensionOnce)
{
    PooledModel model;
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"ui_panel", "ui_panel.f2d"}, {"ui_panel.f2d", "ui_panel.f2d"}, {"ui_panel.f2d.bak", "ui_panel.f2d.bak"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that a leftover file cannot make FileExists pass.
        std::remove(c.file);
        EXPECT_TRUE(model->Save_F2D(c.name));
        EXPECT_TRUE(FileExists(c.file));
        EXPECT_FALSE(FileExists(std::string(c.file) + ".f2d"));
        PooledModel loaded("x");
        EXPECT_TRUE(loaded->Load_F2D(c.name));
        // The name comes from the file's "Model Name", replacing "x".
        EXPECT_EQ(loaded->m_Name, "panel");
        std::remove(c.file);
    }
}

TEST(UIModel, F2DLoadFailuresAndForeignRoots)
{
    PooledModel model("kept");
    model->Set_Position(4.0f, 0.0f, 0.0f);
    EXPECT_FALSE(model->Load_F2D("ui_no_such_model"));
    EXPECT_FALSE(model->Load_F2D(nullptr));
    // A null name fails for both load and save.
    EXPECT_FALSE(model->Save_F2D(nullptr));

    WriteFile("ui_number_first.f2d", "{\"n\":5,\"other\":{\"Model Name\":\"other\",\"Pos x\":9}}");
    // When the root's first member is a number, the load reports success but changes nothing: the
    // name and position stay.
    EXPECT_TRUE(model->Load_F2D("ui_number_first"));
    EXPECT_EQ(model->m_Name, "kept");
    EXPECT_EQ(model->GetPosition_X(), 4.0f);

    // The first member is read whatever its name.
    WriteFile("ui_number_first.f2d", "{\"any\":{\"Model Name\":\"other\",\"Pos x\":9}}");
    EXPECT_TRUE(model->Load_F2D("ui_number_first"));
    EXPECT_EQ(model->m_Name, "other");
    EXPECT_EQ(model->GetPosition_X(), 9.0f);
    std::remove("ui_number_first.f2d");
}

TEST(UIModelManager, NewNeverLooksUpAName)
{
    KS_UIModelManager* pool = Get_UIModelManager();
    // New makes a new model each time, even for a name already in use. A null name gives an empty
    // name.
    KS_UIModel* a = pool->New("same");
    KS_UIModel* b = pool->New("same");
    KS_UIModel* c = pool->New(nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->m_Name, "same");
    EXPECT_EQ(c->m_Name, "");
    EXPECT_EQ(a->m_RefCount, 1);
    // Find takes the model's address as its key.
    EXPECT_EQ(pool->Find(reinterpret_cast<intptr_t>(a)), a);
    pool->Del(a);
    pool->Del(b);
    pool->Del(c);
}

TEST(UIModelManager, AReusedModelStartsAtItsDefaults)
{
    KS_UIModelManager* pool = Get_UIModelManager();
    KS_UIModel* model = pool->New("old");
    MakeBusyModel(model);
    model->m_DrawRect[5] = 8.0f;
    pool->Del(model);
    KS_UIModel* again = pool->New("new");
    // The model just given back is the one New hands out again. Everything must be reset,
    // including the draw rectangle, the units and the mesh's nine-slice flag and size.
    ASSERT_EQ(again, model);
    EXPECT_EQ(again->m_Name, "new");
    EXPECT_EQ(again->Get_Unit_Count(), 0);
    EXPECT_EQ(again->GetShow(), 1);
    EXPECT_EQ(again->m_DrawRect[5], 0.0f);
    ASSERT_NE(again->GetMesh(), nullptr);
    EXPECT_FALSE(again->GetMesh()->IsRect9());
    EXPECT_EQ(again->GetMesh()->m_Size[0], 100.0f);
    pool->Del(again);
}

TEST(UIModelManager, LoadRunsInitOnARecycledModelAndGivesBackAFailure)
{
    KS_UIModelManager* pool = Get_UIModelManager();
    PooledModel source("loaded");
    ASSERT_TRUE(source->Save_F2D("ui_loaded"));

    KS_UIModel* dirty = pool->New("dirty");
    // Not written to the block, so only Init on reuse can clear it.
    dirty->m_DrawRect[3] = 6.0f;  // the block does not carry it
    pool->Del(dirty);
    KS_UIModel* loaded = pool->Load("ui_loaded");
    ASSERT_EQ(loaded, dirty);
    EXPECT_EQ(loaded->m_Name, "loaded");
    EXPECT_EQ(loaded->m_DrawRect[3], 0.0f);
    EXPECT_EQ(loaded->m_RefCount, 1);

    // Empties the free list, so the count of 1 after the failed load is just the model that load
    // took and returned.
    pool->FlushFreeList();
    const size_t live = pool->m_Live.size();
    // A missing file gives null; the model the load took goes back to the pool, and the live count
    // is unchanged.
    EXPECT_EQ(pool->Load("ui_no_such_model"), nullptr);
    EXPECT_EQ(pool->m_CachedCount, 1);  // the model went back to the pool
    EXPECT_EQ(pool->m_Live.size(), live);
    pool->Del(loaded);
    std::remove("ui_loaded.f2d");
}

TEST(UIModelManager, AModelFileSurvivesALoadAndSaveByteForByte)
{
    PooledModel model("busy");
    MakeBusyModel(model.model);
    ASSERT_TRUE(model->Save_F2D("ui_busy_first"));
    KS_UIModel* loaded = Get_UIModelManager()->Load("ui_busy_first");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->GetMesh()->IsRect9());
    // Saved under a name that already ends in ".f2d", so no second extension is added.
    ASSERT_TRUE(loaded->Save_F2D("ui_busy_second.f2d"));
    Get_UIModelManager()->Del(loaded);
    const std::string first = ReadFile("ui_busy_first.f2d");
    const std::string second = ReadFile("ui_busy_second.f2d");
    // On a difference, std::mismatch gives the first byte where the two files part.
    EXPECT_TRUE(second == first) << "the files differ from byte "
                                 << std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first -
                                        first.begin();
    // Every member away from its default, so that a member read back wrong shows.
    for (const char* member : {"\"Show\":0", "\"FullScreen\":1", "\"Horizontal\":0", "\"Vertical\":2",
                               "\"Horizontal Parent\":3", "\"Vertical Parent\":0", "\"Align Gap Type\":1",
                               "\"Text Merged\":true", "\"Vertex Merged\":true", "\"Is Draw Rect\":true",
                               "\"Inverse_V\":true", "\"IsRect9\":true", "\"Pivot z\":0.500000"})
        EXPECT_NE(first.find(member), std::string::npos) << member;
    if (!HasFailure()) {  // kept for a look on failure
        std::remove("ui_busy_first.f2d");
        std::remove("ui_busy_second.f2d");
    }
}
