// One frame of the UI context with the three kinds of node that do not draw straight onto the
// screen: a render target, a viewport over a list filled by its event with items reaching past
// it, and a WT node composited in its update. It is compared with its reference picture.
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

#include "EventFixture.h"
#include "SceneText.h"
#include "UIFrameFixture.h"
#include "support/ImageEncoders.h"
#include "support/ReferenceImage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ks::ui;
using uiframe::kHeight;
using uiframe::kWidth;
using uiframe::Presented;
using uiframe::UIFrame;

namespace {

const int kOffscreenReference = 405;
const int32_t kListId = 31;
const int32_t kFillEvent = 900;
// A scene node centred on its place in its parent.
const char kCentred[] = "\"Horizontal\": 1, \"Vertical\": 1, \"Horizontal Parent\": 1, \"Vertical Parent\": 1, ";

void Colour(KS_UIModelDraw* node, float r, float g, float b, float a = 1.0f)
{
    KS_UI_Unit_Color* color = node->m_Model->Get<KS_UI_Unit_Color>();
    if (!color)
        color = static_cast<KS_UI_Unit_Color*>(node->m_Model->Add_Unit(UNIT_COLOR));
    color->Set_Color(r, g, b, a);
}

TEST_F(UIFrame, RenderTargetViewportAndWTNodesMatchTheirReferencePicture)
{
    StartGL();
    ks::test::TempFolder folder;
    KS_UIModelDraw* root = Page();

    // A render target of 64 x 64 (texture 64 x 64) cleared to dark blue, turned by 15 degrees:
    // a red square at its centre, a green one in its top-left corner, an orange bar reaching
    // past its right side (cut at the texture's edge).
    KS_UIModel* targetModel = Get_UIModelManager()->New("target");
    auto* unit = static_cast<KS_UI_Unit_RenderTarget*>(targetModel->Add_Unit(UNIT_RENDERTARGET));
    ASSERT_TRUE(unit->Init(64, 64));
    Set_Current_RTList(&m_UI->m_RTList);
    KS_UIModelDraw* target = kstest::PlacedNode(targetModel, 56, 64, 64, 64, root);
    Set_Current_RTList(nullptr);
    ASSERT_TRUE(target->Is_RT());
    Colour(target, 0.1f, 0.15f, 0.5f);
    target->m_Model->m_Rotate[2] = 0.26f;
    Colour(Node("centre", 56, 64, 16, 16, target), 0.9f, 0.1f, 0.1f);
    Colour(Node("corner", 32, 40, 12, 12, target), 0.1f, 0.9f, 0.2f);
    Colour(Node("bar", 86, 76, 40, 6, target), 1.0f, 0.6f, 0.1f);

    // A viewport of 80 x 64 over a list of 4 x 3 items of 30 x 26 (the grid is 128 x 84), each
    // shaded by its place; the items past the node's box are cut at it or not drawn.
    KS_UIModelDraw* port = Node("port", 168, 64, 80, 64, root);
    port->m_Model->Add_Unit(UNIT_VIEWPORT);
    Colour(port, 0.3f, 0.3f, 0.3f);
    // A list node that shows only its items: four to a line, 32 x 28 apart, the first line
    // centred on the node.
    KS_UIModelDraw* list = Node("list", 191, 49, 128, 28, port);
    list->m_Model->SetShow(0);
    static_cast<KS_UI_Unit_Event*>(list->m_Model->Add_Unit(UNIT_EVENT))->Set_ID(kListId);
    auto* board = static_cast<KS_UI_Unit_ListBoard*>(list->m_Model->Add_Unit(UNIT_LISTBOARD));
    board->Set_Item_W(32);
    board->Set_Item_H(28);
    board->Set_LineCount(4);
    // The items come from twelve data files by a list fill that the context's queue runs.
    const std::string item = folder.Write(
        "item.kss", scenetest::Scene(scenetest::NodeShape{"item", 30, 26, 1, kCentred}));
    for (int i = 0; i < 12; ++i)
        folder.Write("list_" + std::to_string(i) + ".json", "{}");
    KS_UIEvent* events = m_UI->m_Event;
    events->m_EventMap[kFillEvent] = evtest::Event(kFillEvent, KS_UIEvent::FILL_LIST, kListId, 0, 0, 0,
                                                   (folder.File("list") + ",json," + item).c_str());
    events->Push_Event(kFillEvent, root, nullptr, KSS_UI_Event_Stack::kNoValue);
    m_UI->Process_Event();
    events->m_EventMap.erase(kFillEvent);
    ASSERT_EQ(board->m_Count, 12);
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 4; ++column) {
            KS_UIModelDraw* placed = board->Get_Draw(row * 65536u + column);
            ASSERT_NE(placed, nullptr) << row << "," << column;
            Colour(placed, 0.25f + 0.25f * column, 0.3f + 0.3f * row, 0.9f - 0.2f * column);
        }

    // A WT node of 128 x 32 whose subtree is composited once into its pixels: a translucent
    // yellow band, a picture from a PNG file (2 x 2, stretched) and a cyan square over both.
    std::vector<uint8_t> picture = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    const std::string png = folder.File("wt_picture.png");
    ASSERT_TRUE(kstest::WriteBytes(png, kstest::EncodeRgbaPng(2, 2, picture)));
    KS_UIModelDraw* wt = Node("wt", 128, 150, 128, 32, root);
    auto* wtUnit = static_cast<KS_UI_Unit_WT*>(wt->m_Model->Add_Unit(UNIT_WT));
    wtUnit->Set_Size_X(128);
    wtUnit->Set_Size_Y(32);
    wtUnit->Init();
    ASSERT_NE(wtUnit->Get_Pixels(), nullptr);
    wtUnit->Update();
    Colour(Node("band", 128, 150, 120, 10, wt), 1.0f, 0.9f, 0.2f, 0.6f);
    KS_UIModelDraw* framed = Node("picture", 88, 150, 28, 28, wt);
    static_cast<KS_UI_Unit_Tex*>(framed->m_Model->Add_Unit(UNIT_TEX))->Add(png.c_str());
    Colour(Node("square", 158, 146, 14, 14, wt), 0.2f, 0.9f, 0.9f, 0.8f);

    ASSERT_TRUE(m_UI->Render(0, kWidth, kHeight));
    EXPECT_EQ(wtUnit->m_State, 2);
    ASSERT_EQ(Presented::Frame().size(), static_cast<size_t>(kWidth) * kHeight * 4);
    EXPECT_TRUE(kstest::MatchesReference("offscreen_frame", PresentedRows(), kOffscreenReference, kWidth, kHeight));
    m_UI->m_Event = nullptr;
}

}  // namespace
