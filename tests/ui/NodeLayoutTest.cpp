// Node layout on a hidden GL view: alignment in the parent (anchors, stretch gaps in units and
// fractions, own pivots, position, scale and Move offset) against boxes worked out from the
// rules, the transform and bounds against matrices computed here, "FullScreen", the inside test
// and the text fit.
#include "ui/KS_UIModelDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <string>

#include "EventFixture.h"
#include "SceneGLTest.h"
#include "renderer/KSystem.h"
#include "renderer/KS_WritableTexManager.h"
#include "renderer/KS_WritableTexture.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIMeshDrawManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"

using namespace ks::ui;
using evtest::Named;
using scenetest::NodeShape;
using scenetest::Scene;

namespace {

class NodeLayout : public scenetest::SceneGLTest {
protected:
    // The modelview product now: every update pops what it pushed.
    static ks::math::KSS_Matrix4 Modelview()
    {
        ks::math::KSS_Matrix4 m;
        ks::renderer::KSystem::GetInstance()->GetModelviewMatrix(&m);
        return m;
    }
};

std::string Box(const float b[4])
{
    char text[96];
    std::snprintf(text, sizeof(text), "%.2f,%.2f,%.2f,%.2f", b[0], b[1], b[2], b[3]);
    return text;
}

bool IsIdentity(const ks::math::KSS_Matrix4& m)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m.m[i] - ((i % 5) == 0 ? 1.0f : 0.0f)) > 1e-5f)
            return false;
    return true;
}

}  // namespace

// A 40 x 20 child of a 400 x 200 parent whose box is (100, 50)-(500, 250) on an 800 x 600
// screen: the parent's origin, the child's frame, is its centre (300, 150).
TEST_F(NodeLayout, AlignmentInTheParent)
{
    struct Row {
        const char* what;
        std::function<void(KS_UIModel&)> set;
        const char* box;
    };
    const Row rows[] = {
        {"left top on left top", [](KS_UIModel&) {}, "100.00,50.00,140.00,70.00"},
        {"centred", [](KS_UIModel& m) { m.m_HorizontalParent = m.m_VerticalParent = m.m_Horizontal = m.m_Vertical = 1; },
         "280.00,140.00,320.00,160.00"},
        {"right bottom on right bottom",
         [](KS_UIModel& m) { m.m_HorizontalParent = m.m_VerticalParent = m.m_Horizontal = m.m_Vertical = 2; },
         "460.00,230.00,500.00,250.00"},
        {"left top on right bottom", [](KS_UIModel& m) { m.m_HorizontalParent = m.m_VerticalParent = 2; },
         "500.00,250.00,540.00,270.00"},
        {"out of range is 0",
         [](KS_UIModel& m) {
             m.m_HorizontalParent = m.m_Horizontal = 4;
             m.m_VerticalParent = m.m_Vertical = -1;
         },
         "100.00,50.00,140.00,70.00"},
        {"stretch 16/16 in units, centred",
         [](KS_UIModel& m) {
             m.m_HorizontalParent = 3;
             m.m_Horizontal = 1;
             m.Set_Align_Gap(16, 0, 16, 0);
         },
         "116.00,50.00,484.00,70.00"},
        {"stretch 16/16, left edge on the centre",
         [](KS_UIModel& m) {
             m.m_HorizontalParent = 3;
             m.Set_Align_Gap(16, 0, 16, 0);
         },
         "300.00,50.00,668.00,70.00"},
        {"stretch 0.1/0.2 as fractions",
         [](KS_UIModel& m) {
             m.m_HorizontalParent = 3;
             m.m_Horizontal = 1;
             m.m_AlignGapType = 1;
             m.Set_Align_Gap(0.1f, 0, 0.2f, 0);
         },
         "140.00,50.00,420.00,70.00"},
        {"vertical stretch 10/30",
         [](KS_UIModel& m) {
             m.m_HorizontalParent = m.m_Horizontal = 1;
             m.m_VerticalParent = 3;
             m.m_Vertical = 1;
             m.Set_Align_Gap(0, 10, 0, 30);
         },
         "280.00,60.00,320.00,220.00"},
        {"position", [](KS_UIModel& m) {
             m.m_HorizontalParent = m.m_VerticalParent = m.m_Horizontal = m.m_Vertical = 1;
             m.Set_Position(10, 5, 0);
         },
         "290.00,145.00,330.00,165.00"},
        {"scale about the node's origin", [](KS_UIModel& m) {
             m.m_HorizontalParent = m.m_VerticalParent = m.m_Horizontal = m.m_Vertical = 1;
             m.Set_Scale(2, 3, 1);
         },
         "260.00,120.00,340.00,180.00"},
        {"Move offset", [](KS_UIModel& m) {
             m.m_HorizontalParent = m.m_VerticalParent = m.m_Horizontal = m.m_Vertical = 1;
             static_cast<KS_UI_Unit_Move*>(m.Add_Unit(UNIT_MOVE))->m_PosX = 10;
         },
         "290.00,140.00,330.00,160.00"},
    };
    for (const Row& row : rows) {
        NodeShape parent{"parent", 400, 200, 1, "\"Pos x\": 100, \"Pos y\": 50, ", {NodeShape{"child", 40, 20}}};
        NodeShape top{"top", 10, 10, 1, "\"FullScreen\": 1, ", {parent}};
        KS_UIModelDraw* root = Load(top);
        KS_UIModelDraw* child = Named(root, "child");
        row.set(*child->m_Model);
        root->Update(0, 0);
        float box[4];
        ASSERT_TRUE(child->Get_Draw_Rect(box)) << row.what;
        EXPECT_EQ(Box(box), row.box) << row.what;
        ASSERT_TRUE(Named(root, "parent")->Get_Draw_Rect(box));
        EXPECT_EQ(Box(box), "100.00,50.00,500.00,250.00") << row.what;
        EXPECT_TRUE(IsIdentity(Modelview())) << row.what;
    }
}

// Anchors in the screen: without a parent, and below a "FullScreen" parent, whose mesh covers
// the screen only while it is updated.
TEST_F(NodeLayout, ScreenAnchorsAndFullScreen)
{
    NodeShape top{"top", 50, 50, 1, "\"FullScreen\": 1, \"Is Draw Rect\": \"true\", \"Pos x\": 30, ",
                 {NodeShape{"corner", 40, 20, 1,
                           "\"Horizontal Parent\": 2, \"Vertical Parent\": 2, \"Horizontal\": 2, \"Vertical\": 2, "}}};
    KS_UIModelDraw* root = Load(top);
    root->Update(0, 0);
    float box[4];
    // The screen's corner, in the frame the parent's own position moved.
    ASSERT_TRUE(Named(root, "corner")->Get_Draw_Rect(box));
    EXPECT_EQ(Box(box), "790.00,580.00,830.00,600.00");
    // The stretched mesh covered the screen from (0, 0), moved only by the node's own position.
    const float* rect = root->m_Model->m_DrawRect;
    EXPECT_FLOAT_EQ(rect[3], 30.0f);
    EXPECT_FLOAT_EQ(rect[4], 0.0f);
    EXPECT_FLOAT_EQ(rect[6], 830.0f);
    EXPECT_FLOAT_EQ(rect[7], 600.0f);
    // Its own size and pivot are back, so that a save writes them.
    const KS_UIMesh* mesh = root->m_Model->GetMesh();
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 50.0f);
    EXPECT_FLOAT_EQ(mesh->m_Size[1], 50.0f);
    EXPECT_FLOAT_EQ(mesh->m_Pivot[0], 0.0f);
    EXPECT_FLOAT_EQ(mesh->m_Pos[0], -25.0f);
    EXPECT_TRUE(IsIdentity(Modelview()));

    // A root of its own, centred on the screen; then below a node that an ancestor moved, a
    // "FullScreen" node still starts at the screen's corner.
    KS_UIModelDraw* centred = Load(NodeShape{"c", 40, 20, 1,
        "\"Horizontal Parent\": 1, \"Vertical Parent\": 1, \"Horizontal\": 1, \"Vertical\": 1, ",
        {NodeShape{"full", 10, 10, 1, "\"FullScreen\": 1, \"Is Draw Rect\": \"true\", "}}});
    centred->Update(0, 0);
    ASSERT_TRUE(centred->Get_Draw_Rect(box));
    EXPECT_EQ(Box(box), "380.00,290.00,420.00,310.00");
    const float* full = Named(centred, "full")->m_Model->m_DrawRect;
    EXPECT_NEAR(full[3], 0.0f, 1e-3f);
    EXPECT_NEAR(full[4], 0.0f, 1e-3f);
    EXPECT_NEAR(full[6], 800.0f, 1e-3f);
}

// The transform's matrix against one composed here: scale, then rotation about x, y and z, then
// the position, then the alignment; and the bounds of the rotated mesh.
TEST_F(NodeLayout, TransformAndBounds)
{
    struct Row {
        float pos[3], scale[3], rot[3];
    };
    const Row rows[] = {
        {{100, 80, 0}, {2, 1, 1}, {0, 0, 0.5f}},
        {{-5, 7, 3}, {1, 3, 1}, {0.3f, -0.2f, 1.1f}},
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        KS_UIModelDraw* node = Load(NodeShape{"n", 40, 20, 1,
            "\"Horizontal Parent\": 1, \"Vertical Parent\": 1, \"Horizontal\": 1, \"Vertical\": 1, "});
        node->m_Model->Set_Position(row.pos[0], row.pos[1], row.pos[2]);
        node->m_Model->Set_Scale(row.scale[0], row.scale[1], row.scale[2]);
        node->m_Model->Set_Rotate(row.rot[0], row.rot[1], row.rot[2]);
        node->Update(0, 0);
        // A point as a row vector: scaled, rotated about x, then y, then z, moved.
        auto place = [&](float x, float y, float z, float out[3]) {
            double p[3] = {x * row.scale[0], y * row.scale[1], z * row.scale[2]};
            for (int axis = 0; axis < 3; ++axis) {
                const double c = std::cos(row.rot[axis]), s = std::sin(row.rot[axis]);
                const int i = (axis + 1) % 3, j = (axis + 2) % 3;
                const double a = p[i] * c - p[j] * s, b = p[i] * s + p[j] * c;
                p[i] = a;
                p[j] = b;
            }
            out[0] = static_cast<float>(p[0] + row.pos[0] + kScreenW / 2);
            out[1] = static_cast<float>(p[1] + row.pos[1] + kScreenH / 2);
            out[2] = static_cast<float>(p[2] + row.pos[2]);
        };
        const ks::math::KSS_Matrix4& world = node->m_MeshDraw->m_WorldMatrix;
        const float samples[3][3] = {{1, 0, 0}, {0, 1, 0}, {3, -2, 5}};
        for (const auto& q : samples) {
            float expected[3];
            place(q[0], q[1], q[2], expected);
            for (int k = 0; k < 3; ++k) {
                const float got = world.m[k] * q[0] + world.m[4 + k] * q[1] + world.m[8 + k] * q[2] + world.m[12 + k];
                EXPECT_NEAR(got, expected[k], 1e-3f) << "axis " << k;
            }
        }
        float box[4] = {};
        ASSERT_TRUE(node->m_MeshDraw->GetBounds(box));
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (float cx : {-20.0f, 20.0f}) {
            for (float cy : {-10.0f, 10.0f}) {
                float p[3];
                place(cx, cy, 0, p);
                lo[0] = std::min(lo[0], p[0]);
                lo[1] = std::min(lo[1], p[1]);
                hi[0] = std::max(hi[0], p[0]);
                hi[1] = std::max(hi[1], p[1]);
            }
        }
        EXPECT_NEAR(box[0], lo[0], 1e-3f);
        EXPECT_NEAR(box[1], lo[1], 1e-3f);
        EXPECT_NEAR(box[2], hi[0], 1e-3f);
        EXPECT_NEAR(box[3], hi[1], 1e-3f);
        EXPECT_EQ(node->Get_Draw_Rect_Left(), static_cast<int32_t>(box[0]));
        EXPECT_EQ(node->Get_Draw_Rect_Bottom(), static_cast<int32_t>(box[3]));
        float size[4];
        ASSERT_TRUE(node->Get_Draw_Size_Rect(size));
        EXPECT_NEAR(size[0], box[0] - world.m[12], 1e-3f);
        EXPECT_NEAR(size[3], box[3] - world.m[13], 1e-3f);
    }
    KS_UIMeshDraw* bare = Get_UIMeshDrawManager()->New();
    float box[4];
    EXPECT_FALSE(bare->GetBounds(box));
    EXPECT_FALSE(bare->GetBounds(nullptr));
    Get_UIMeshDrawManager()->Del(bare);
}

TEST_F(NodeLayout, InsideTheModelIsStrict)
{
    KS_UIModelDraw* node = Load(NodeShape{"n", 40, 20});
    const float origin[2] = {100, 50};
    struct Row {
        float x, y;
        bool withOrigin, inside;
    };
    const Row rows[] = {
        {0, 0, false, true},       {-20, 0, false, false},  {-19.99f, 0, false, true}, {20, 0, false, false},
        {0, 10, false, false},     {0, -9.99f, false, true}, {100, 50, true, true},    {80, 50, true, false},
        {119.9f, 59.9f, true, true}, {0, 0, true, false},
    };
    for (const Row& row : rows) {
        const float point[2] = {row.x, row.y};
        EXPECT_EQ(node->Is_Inside_Model(point, row.withOrigin ? origin : nullptr), row.inside) << row.x << "," << row.y;
    }
    KS_UIModelDraw* empty = Get_UIModelDrawManager()->New();
    m_Loaded.push_back(empty);
    const float zero[2] = {0, 0};
    EXPECT_FALSE(empty->Is_Inside_Model(zero, nullptr));
}

// The text fit's three branches: the parent keeps its authored width, takes the text's, or is
// held to what its own parent leaves; the sizes are set only when they change.
TEST_F(NodeLayout, FitTextBranches)
{
    int32_t fontID = 0;
    ks::font::KS_Font* font = kstest::MakeFont(24, &fontID);
    ASSERT_NE(font, nullptr);
    m_Fonts.push_back(font);
    auto measure = [&](const char* text) { return font->MeasureText(text, 4u, 24.0f, 1.0f, 0).first; };

    struct Row {
        const char* what;
        const char* text;
        float grandW;    // the grandparent's width
        float parentW;   // the parent's authored (base) width
        bool changed;
        bool reUpdate;
    };
    const float shortW = measure("Hi");
    const float longW = measure("A much longer line of text");
    ASSERT_GT(longW, shortW + 50);
    const Row rows[] = {
        {"base width holds the text", "Hi", 1000, shortW + 100, true, false},
        {"parent takes the text's width", "A much longer line of text", 1000, shortW + 20, true, true},
        {"held to the grandparent", "A much longer line of text", longW - 40, shortW + 20, true, true},
    };
    for (const Row& row : rows) {
        NodeShape label{"label", 10, 30, 1, "\"Align Gap x\": 5, \"Align Gap z\": 7, "};
        NodeShape parent{"parent", row.parentW, 40, 1, "\"Align Gap x\": 3, \"Align Gap z\": 1, ", {label}};
        KS_UIModelDraw* root = Load(NodeShape{"grand", row.grandW, 100, 1, "", {parent}});
        KS_UIModelDraw* node = Named(root, "label");
        auto* text = static_cast<KS_UI_Unit_String*>(node->m_Model->Add_Unit(UNIT_STRING));
        text->Set_FontID(fontID);
        text->Set_textSize(24.0f);
        text->Set_strText(row.text);
        text->SetRenderString();
        text->m_Option = 0;
        EXPECT_FALSE(node->Fit_Text()) << row.what;  // not asked to fit
        text->m_ParentAdjustmentH = true;
        text->Set_isTextChanged(false);
        const bool changed = node->Fit_Text();
        EXPECT_EQ(changed, row.changed) << row.what;
        EXPECT_EQ(Named(root, "parent")->m_ReUpdate, row.reUpdate) << row.what;
        const float t = measure(row.text);
        const float parentW = Named(root, "parent")->m_Model->GetMesh()->m_Size[0];
        const float ownW = node->m_Model->GetMesh()->m_Size[0];
        const float m = row.grandW - 4;
        if (std::string(row.what) == "base width holds the text") {
            EXPECT_FLOAT_EQ(parentW, row.parentW);
            EXPECT_FLOAT_EQ(ownW, row.parentW - 12);
        } else if (std::string(row.what) == "parent takes the text's width") {
            EXPECT_FLOAT_EQ(parentW, t + 12);
            EXPECT_FLOAT_EQ(ownW, t);
        } else {
            EXPECT_FLOAT_EQ(parentW, m);
            EXPECT_FLOAT_EQ(ownW, m - 12);
        }
        EXPECT_TRUE(text->Get_isTextChanged()) << row.what;
        // Asked again, nothing changes where the sizes already fit.
        Named(root, "parent")->m_ReUpdate = false;
        const bool again = node->Fit_Text();
        EXPECT_EQ(again, std::string(row.what) == "base width holds the text") << row.what;
        EXPECT_FALSE(Named(root, "parent")->m_ReUpdate) << row.what;
    }
    // A missing font and a missing parent change nothing.
    KS_UIModelDraw* alone = Load(NodeShape{"alone", 10, 10});
    auto* text = static_cast<KS_UI_Unit_String*>(alone->m_Model->Add_Unit(UNIT_STRING));
    text->m_ParentAdjustmentH = true;
    text->Set_FontID(fontID);
    EXPECT_FALSE(alone->Fit_Text());
    text->Set_FontID(fontID + 999);
    EXPECT_FALSE(alone->Fit_Text());
}

// A WT node's kept pixels as a PNG file: only a buffer of width x height x 4 bytes is written.
TEST_F(NodeLayout, SavePngOfTheWritableTexture)
{
    KS_UIModelDraw* node = Load(NodeShape{"n"});
    const std::string path = m_Folder.File("wt.png");
    EXPECT_FALSE(node->Save_Png(path.c_str()));  // no WT unit
    auto* wt = static_cast<KS_UI_Unit_WT*>(node->m_Model->Add_Unit(UNIT_WT));
    EXPECT_FALSE(node->Save_Png(path.c_str()));  // no texture
    ks::renderer::KS_WritableTexture* texture = ks::renderer::KS_WritableTexManager::GetInstance()->New("scene wt");
    ASSERT_NE(texture, nullptr);
    wt->m_Texture = texture;  // the unit gives it back
    ASSERT_TRUE(texture->Create(4, 2, 0, false));
    const std::vector<uint8_t> pixels(4 * 2 * 4, 0x7F);
    ASSERT_TRUE(texture->WriteImage(0, 0, 4, 2, pixels.data()));
    EXPECT_TRUE(node->Save_Png(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_FALSE(node->Save_Png(nullptr));
    const uint32_t size = texture->m_PixelsSize;
    texture->m_PixelsSize = size - 1;  // another layout than RGBA
    EXPECT_FALSE(node->Save_Png(m_Folder.File("short.png").c_str()));
    texture->m_PixelsSize = size;
    EXPECT_FALSE(std::filesystem::exists(m_Folder.File("short.png")));
}
