// Unit base, the unit list with its factory, the defaults of every kind, the block helper's
// reading and writing rules and the Lua unit's parameter block.
#include "ui/KS_UI_Units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"

#include "support/LogCapture.h"

using namespace ks::ui;
using ks::file::KS_Json;

namespace {

// A kind written through the block helper as the kinds' own blocks are.
class SampleUnit : public KS_UI_Unit {
public:
    // Passing UNIT_MOVE makes the saved Type 7, as the writing test's expected text shows, because
    // Move sits at index 7 of the block-name table.
    SampleUnit() : KS_UI_Unit(UNIT_MOVE) {}
    // Writes the members after the head so that the test can check member order and the return to
    // the root branch, in the same way each kind writes its own block.
    void Save(KS_Json* json) override
    {
        KSS_JsonBlock block(json, "Sample");
        // IsOpen is false for a null document, so Save(nullptr) writes nothing and leaves the
        // current branch where it was.
        if (!block.IsOpen())
            return;
        // SaveHead writes "Type" and then "Count" ahead of the kind's own members, which is the
        // order the expected text checks.
        SaveHead(block);
        block.Int("I", m_I);
        block.Float("F", m_F);
        block.Text("S", m_S.c_str());
        block.Bool("B", m_B);
    }
    // Reads from whatever branch the document is on and never moves to "Sample" itself, so the
    // caller must position the document on the block first, as LoadBlock does with GotoBranch.
    void Load(KS_Json* json) override
    {
        // Returning here keeps every default, whereas an empty block overwrites each one with
        // zero, an empty string or false.
        if (!json)
            return;
        LoadHead(json);
        // A missing or unreadable key reads as 0 here rather than leaving the default, as the
        // reading-rules cases show.
        m_I = json->Get_int("I");
        m_F = json->Get_float("F");
        m_S = json->Get_char("S");
        m_B = json->Get_bool("B");
    }
    // The defaults are all non-zero, non-empty or true so that a Load which finds nothing shows up
    // as a change.
    int32_t m_I = 7;
    float m_F = 2.5f;
    std::string m_S = "seven";
    bool m_B = true;
};

}  // namespace

TEST(UnitList, FactoryMakesOneUnitPerKindInItsSlot)
{
    // Holds one class per slot in kind order, so the slot index selects the class that Add_Unit
    // must create.
    const std::type_info* classes[UNIT_KIND_COUNT] = {
        &typeid(KS_UI_Unit_Color),    &typeid(KS_UI_Unit_Tex),       &typeid(KS_UI_Unit_Mask),
        &typeid(KS_UI_Unit_RenderTarget), &typeid(KS_UI_Unit_Button), &typeid(KS_UI_Unit_Sound),
        &typeid(KS_UI_Unit_String),   &typeid(KS_UI_Unit_Move),      &typeid(KS_UI_Unit_WT),
        &typeid(KS_UI_Unit_Choice),   &typeid(KS_UI_Unit_KSS),       &typeid(KS_UI_Unit_Event),
        &typeid(KS_UI_Unit_TouchPad), &typeid(KS_UI_Unit_ListBoard), &typeid(KS_UI_Unit_Select),
        &typeid(KS_UI_Unit_Node),     &typeid(KS_UI_Unit_2DSpine),   &typeid(KS_UI_Unit_Viewport),
        &typeid(KS_UI_Unit_Lua),      &typeid(KS_UI_Unit_Timeline),  &typeid(KS_UI_Unit_UIEffect),
    };
    // These must match kUnitBlockNames entry for entry, because each kind's block is named by its
    // slot.
    const char* blocks[UNIT_KIND_COUNT] = {"Color", "Texture", "Mask", "RenderTarget", "Button", "Sound", "String",
                                           "Move", "WT", "Choice", "KSS", "UI Event", "Touch Pad", "List Board",
                                           "Select Control", "Model Node", "2D Spine", "Viewport Unit", "Lua",
                                           "Timeline", "UIEffect"};
    KS_UI_Unit_List list;
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind) {
        SCOPED_TRACE(blocks[kind]);
        EXPECT_STREQ(kUnitBlockNames[kind], blocks[kind]);
        // Add_Unit creates the slot's class, gives it Type equal to the kind and a Count of 0, and
        // stores it in that slot.
        KS_UI_Unit* unit = list.Add_Unit(kind);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(typeid(*unit), *classes[kind]);
        EXPECT_EQ(unit->GetType(), kind);
        EXPECT_EQ(unit->GetCount(), 0);
        EXPECT_EQ(list.Get_Unit(kind), unit);
        // A second Add_Unit for a filled slot returns the same unit and creates nothing, so the
        // count stays at kind + 1; for example, after kind 4 the count is 5.
        EXPECT_EQ(list.Add_Unit(kind), unit);
        EXPECT_EQ(list.Get_Count(), kind + 1);
    }
    // Release destroys every unit and empties every slot, so Get_Unit returns null for all 21
    // kinds afterwards.
    list.Release();
    EXPECT_EQ(list.Get_Count(), 0);
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind)
        EXPECT_EQ(list.Get_Unit(kind), nullptr);
}

TEST(UnitList, KindsOutsideTheSlotsChangeNothing)
{
    KS_UI_Unit_List list;
    list.Add_Unit(UNIT_CHOICE);
    // The table has 21 kinds, so 21 is the first index past the end; -1 and INT32_MIN test the low
    // side.
    for (int32_t kind : {-1, 21, 1000, INT32_MIN}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(list.Add_Unit(kind), nullptr);
        EXPECT_EQ(list.Get_Unit(kind), nullptr);
        // Del_Unit on an out-of-range kind must neither touch memory nor lower the count, which
        // stays at the one Choice unit.
        list.Del_Unit(kind);
        EXPECT_EQ(list.Get_Count(), 1);
    }
}

TEST(UnitList, DelUnitCountsDownNotBelowZero)
{
    KS_UI_Unit_List list;
    list.Add_Unit(UNIT_BUTTON);
    list.Add_Unit(UNIT_EVENT);
    // Deleting an empty slot leaves the count at 2, because only a filled slot counts down.
    list.Del_Unit(UNIT_COLOR);  // empty slot
    EXPECT_EQ(list.Get_Count(), 2);
    list.Del_Unit(UNIT_BUTTON);
    EXPECT_EQ(list.Get_Count(), 1);
    EXPECT_EQ(list.Get_Unit(UNIT_BUTTON), nullptr);
    list.m_Count = 0;  // as a script may set it
    // With the count already 0, the slot is still emptied, but the count does not go to -1.
    list.Del_Unit(UNIT_EVENT);
    EXPECT_EQ(list.Get_Unit(UNIT_EVENT), nullptr);
    EXPECT_EQ(list.Get_Count(), 0);
}

TEST(UnitList, InitForgetsWithoutDestroying)
{
    KS_UI_Unit_List list;
    KS_UI_Unit* unit = list.Add_Unit(UNIT_SOUND);
    KS_UI_Unit* slots[UNIT_KIND_COUNT];
    // Copies the slot pointers out first, because Init drops them without destroying the units.
    std::memcpy(slots, list.m_Units, sizeof(slots));
    list.Init();
    EXPECT_EQ(list.Get_Count(), 0);
    EXPECT_EQ(list.Get_Unit(UNIT_SOUND), nullptr);
    // Still a whole unit: hand it back to a list that destroys it.
    std::memcpy(list.m_Units, slots, sizeof(slots));
    list.m_Count = 1;
    EXPECT_EQ(unit->GetType(), UNIT_SOUND);
}

TEST(UnitList, OnlyTheColorUnitRegistersAParameter)
{
    KS_UI_Unit_List list;
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind) {
        const KS_UI_Unit* unit = list.Add_Unit(kind);
        if (kind != UNIT_COLOR) {
            EXPECT_TRUE(unit->m_Params.empty()) << kind;
            continue;
        }
        // Color is the only kind whose construction adds a parameter: one entry, named "Color",
        // with value kind 3 and no track yet.
        ASSERT_EQ(unit->m_Params.size(), 1u);
        EXPECT_EQ(unit->m_Params[0].m_Name, "Color");
        EXPECT_EQ(unit->m_Params[0].m_ValueKind, 3);
        EXPECT_EQ(unit->m_Params[0].m_Track, nullptr);
    }
}

TEST(UnitBase, CountHelpers)
{
    KS_UI_Unit_List list;
    KS_UI_Unit* unit = list.Add_Unit(UNIT_NODE);
    // AddCount returns the amount added, not the new total, so adding 5 and then -2 returns 5 and
    // then -2 while the count ends at 3.
    EXPECT_EQ(unit->AddCount(5), 5);
    EXPECT_EQ(unit->AddCount(-2), -2);
    EXPECT_EQ(unit->GetCount(), 3);
    // SetType only changes the stored number; Get<T> still finds the Node unit through its slot.
    unit->SetType(4);
    EXPECT_EQ(unit->GetType(), 4);
    // The slot, not Type, tells the kind.
    EXPECT_NE(list.Get<KS_UI_Unit_Node>(), nullptr);
    EXPECT_EQ(list.Get<KS_UI_Unit_Button>(), nullptr);
}

TEST(UnitKinds, DefaultsOfEveryKind)
{
    KS_UI_Unit_List list;
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind)
        list.Add_Unit(kind);

    // Dereferencing Get<T> is sound here because the loop above filled every slot.
    const KS_UI_Unit_Color& color = *list.Get<KS_UI_Unit_Color>();
    EXPECT_EQ(color.m_R, 1.0f);
    EXPECT_EQ(color.m_G, 1.0f);
    EXPECT_EQ(color.m_B, 1.0f);
    EXPECT_EQ(color.m_A, 1.0f);
    EXPECT_EQ(color.m_ID, 0);

    const KS_UI_Unit_Tex& tex = *list.Get<KS_UI_Unit_Tex>();
    EXPECT_TRUE(tex.m_Frames.empty());
    EXPECT_EQ(tex.m_Select, 0);
    EXPECT_EQ(tex.m_Option, 0);
    EXPECT_EQ(tex.m_MadFile, "");

    const KS_UI_Unit_Mask& mask = *list.Get<KS_UI_Unit_Mask>();
    EXPECT_TRUE(mask.m_Frames.empty());
    EXPECT_EQ(mask.m_Select, 0);
    EXPECT_EQ(mask.m_MadFile, "");

    const KS_UI_Unit_RenderTarget& target = *list.Get<KS_UI_Unit_RenderTarget>();
    EXPECT_EQ(target.m_Target, nullptr);
    EXPECT_EQ(target.m_SizeW, 1024.0f);
    EXPECT_EQ(target.m_SizeH, 1024.0f);
    EXPECT_EQ(target.m_Interval, 0);
    EXPECT_EQ(target.m_IntervalCount, 0);
    EXPECT_FALSE(target.m_Drawn);

    const KS_UI_Unit_Button& button = *list.Get<KS_UI_Unit_Button>();
    // Copies each field into the list so that one loop checks them all; the same pattern is used
    // for the flags below.
    for (int32_t value : {button.m_Base, button.m_Pressed, button.m_Over, button.m_Event, button.m_EventOff,
                          button.m_BaseColor, button.m_PressedColor, button.m_OverColor})
        EXPECT_EQ(value, 0);
    for (bool flag : {button.m_UseColor, button.m_Selected, button.m_Hover, button.m_CheckBox, button.m_DoubleCheck,
                      button.m_MultiCheck})
        EXPECT_FALSE(flag);
    EXPECT_EQ(button.m_Left, -50.0f);
    EXPECT_EQ(button.m_Top, -50.0f);
    EXPECT_EQ(button.m_Right, 50.0f);
    EXPECT_EQ(button.m_Bottom, 50.0f);

    EXPECT_TRUE(list.Get<KS_UI_Unit_Sound>()->m_Entries.empty());

    const KS_UI_Unit_String& text = *list.Get<KS_UI_Unit_String>();
    EXPECT_EQ(text.m_FontID, 1);
    EXPECT_EQ(text.m_TextSize, 12.0f);
    EXPECT_EQ(text.m_HorizontalAlign, 16);
    EXPECT_EQ(text.m_VerticalAlign, 128);
    for (float c : text.m_OutlineColor)
        EXPECT_FLOAT_EQ(c, 0.21960784f);
    EXPECT_EQ(text.m_YStep, 13);
    EXPECT_EQ(text.m_ExtraSpacing, 0);
    EXPECT_EQ(text.Get_strText(), "");
    EXPECT_EQ(text.Get_renderText(), "");
    EXPECT_TRUE(text.m_IsOutliene);
    for (bool flag : {text.m_IsBold, text.m_IsBlur, text.m_IsFittoText, text.m_IsItalic, text.m_WinEdit,
                      text.m_MultiLine, text.m_Password, text.m_ParentAdjustmentH, text.m_ParentAdjustmentV,
                      text.Get_isTextChanged()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(text.m_ShrinkModel, 0);
    EXPECT_EQ(text.m_Option, 0u);
    EXPECT_EQ(text.m_EditScale, 12.0f);

    const KS_UI_Unit_Move& move = *list.Get<KS_UI_Unit_Move>();
    EXPECT_EQ(move.m_Left, -50.0f);
    EXPECT_EQ(move.m_Top, -50.0f);
    EXPECT_EQ(move.m_Right, 50.0f);
    EXPECT_EQ(move.m_Bottom, 50.0f);
    EXPECT_EQ(move.m_Condition, 0);
    for (float value : {move.m_PosX, move.m_PosY, move.m_DragX, move.m_DragY, move.m_StepX, move.m_StepY,
                        move.m_InitX, move.m_InitY})
        EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(move.m_Used);
    EXPECT_EQ(move.m_InitType, 0);

    const KS_UI_Unit_WT& wt = *list.Get<KS_UI_Unit_WT>();
    EXPECT_EQ(wt.m_WTx, 1024);
    EXPECT_EQ(wt.m_WTy, 1024);
    EXPECT_EQ(wt.m_State, 0);
    EXPECT_EQ(wt.m_Texture, nullptr);

    const KS_UI_Unit_Choice& choice = *list.Get<KS_UI_Unit_Choice>();
    EXPECT_EQ(choice.Get_Choice(), 0);
    EXPECT_EQ(choice.Get_EndChoice(), 0);

    const KS_UI_Unit_KSS& kss = *list.Get<KS_UI_Unit_KSS>();
    EXPECT_TRUE(kss.m_Files.empty());
    // An empty KSS unit has already reserved room for at least four files.
    EXPECT_GE(kss.m_Files.capacity(), 4u);
    EXPECT_TRUE(kss.m_Loaded.empty());

    const KS_UI_Unit_Event& event = *list.Get<KS_UI_Unit_Event>();
    for (int32_t value : {event.m_EventID, event.m_CallID, event.m_CallEndID, event.m_CallType, event.m_UsedID})
        EXPECT_EQ(value, 0);

    const KS_UI_Unit_TouchPad& pad = *list.Get<KS_UI_Unit_TouchPad>();
    EXPECT_EQ(pad.m_Left, -50.0f);
    EXPECT_EQ(pad.m_Top, -50.0f);
    EXPECT_EQ(pad.m_Right, 50.0f);
    EXPECT_EQ(pad.m_Bottom, 50.0f);
    EXPECT_EQ(pad.m_Condition, 0);
    EXPECT_EQ(pad.m_PosX, 0.0f);
    EXPECT_EQ(pad.m_PosY, 0.0f);
    EXPECT_EQ(pad.m_LimitLeft, -100.0f);
    EXPECT_EQ(pad.m_LimitTop, -100.0f);
    EXPECT_EQ(pad.m_LimitRight, 100.0f);
    EXPECT_EQ(pad.m_LimitBottom, 100.0f);

    const KS_UI_Unit_ListBoard& board = *list.Get<KS_UI_Unit_ListBoard>();
    EXPECT_EQ(board.m_ItemName, "");
    EXPECT_EQ(board.m_ListType, 0);
    EXPECT_EQ(board.m_ItemW, 80);
    EXPECT_EQ(board.m_ItemH, 80);
    EXPECT_EQ(board.m_LineCount, 1);
    EXPECT_TRUE(board.m_Index.empty());

    EXPECT_EQ(list.Get<KS_UI_Unit_Select>()->m_Control, 0);

    const KS_UI_Unit_Node& node = *list.Get<KS_UI_Unit_Node>();
    EXPECT_EQ(node.m_ItemName, "");
    EXPECT_EQ(node.m_NodeType, 0);
    EXPECT_TRUE(node.m_Items.empty());
    EXPECT_EQ(node.m_ItemCount, 0);
    EXPECT_EQ(node.m_Param.m_Int64, 0);

    const KS_UI_Unit_2DSpine& spine = *list.Get<KS_UI_Unit_2DSpine>();
    EXPECT_EQ(spine.m_SpineFile, "");
    EXPECT_EQ(spine.m_AtlasFile, "");
    EXPECT_EQ(spine.m_Instance, nullptr);
    EXPECT_EQ(spine.m_AnimationID, 0);

    const KS_UI_Unit_Viewport& viewport = *list.Get<KS_UI_Unit_Viewport>();
    EXPECT_EQ(viewport.m_ScaleX, 1.0f);
    EXPECT_EQ(viewport.m_ScaleY, 1.0f);

    const KS_UI_Unit_Lua& lua = *list.Get<KS_UI_Unit_Lua>();
    EXPECT_EQ(lua.m_LuaType, 0);
    EXPECT_EQ(lua.m_ClassName, "");
    EXPECT_EQ(lua.m_Function1Name, "");
    EXPECT_EQ(lua.m_Function2Name, "");
    // All 16 int views of the Lua parameter block start at zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(lua.m_Param.Get_Int(i), 0) << i;
}

TEST(UnitKinds, NodeItemsHaveNoDuplicatesAndNoNull)
{
    KS_UI_Unit_Node unit;
    int32_t stand[2];  // two addresses, only compared
    auto* a = reinterpret_cast<KS_UIModelDraw*>(&stand[0]);
    auto* b = reinterpret_cast<KS_UIModelDraw*>(&stand[1]);
    // A null item is not added, and the return is the item count, still 0.
    EXPECT_EQ(unit.Add_Item(nullptr), 0);
    EXPECT_EQ(unit.Add_Item(a), 1);
    // Adding an item already held leaves the count at 1, so the list never holds duplicates.
    EXPECT_EQ(unit.Add_Item(a), 1);
    EXPECT_EQ(unit.Add_Item(b), 2);
    // Set before Remove_All to show that clearing the items leaves m_Param alone.
    unit.m_Param.m_Int[1] = 9;
    unit.Remove_All();
    EXPECT_EQ(unit.m_ItemCount, 0);
    EXPECT_TRUE(unit.m_Items.empty());
    EXPECT_EQ(unit.m_Param.m_Int[1], 9);
}

// A key that the index holds but the node's own key list lacks (the index written directly) is
// dropped alone, by Del_Draw or by a Set_Draw over it: the node's other keys stay listed and go
// with the node when it is forgotten.
TEST(UnitKinds, ListBoardKeyMissingFromTheNodesList)
{
    int32_t stand[2];  // two addresses, only compared
    auto* a = reinterpret_cast<KS_UIModelDraw*>(&stand[0]);
    auto* b = reinterpret_cast<KS_UIModelDraw*>(&stand[1]);
    const struct {
        const char* way;
        void (*drop)(KS_UI_Unit_ListBoard& board, KS_UIModelDraw* other);
    } ways[] = {
        {"Del_Draw", [](KS_UI_Unit_ListBoard& board, KS_UIModelDraw*) { board.Del_Draw(3); }},
        {"Set_Draw over it", [](KS_UI_Unit_ListBoard& board, KS_UIModelDraw* other) { board.Set_Draw(3, other); }},
    };
    for (const auto& way : ways) {
        KS_UI_Unit_ListBoard board;
        for (uint32_t key : {1u, 2u, 4u})
            board.Set_Draw(key, a);
        // Writes key 3 straight into the index, bypassing Set_Draw, so that the node's own key
        // list never records it.
        board.m_Index[3] = a;
        way.drop(board, b);
        for (uint32_t key : {1u, 2u, 4u})
            EXPECT_EQ(board.Get_Draw(key), a) << way.way << " " << key;
        // Forget(a) removes the keys the node's list holds (1, 2 and 4), so the keys Set_Draw
        // recorded are dropped together with the node.
        board.Forget(a);
        for (uint32_t key : {1u, 2u, 4u})
            EXPECT_EQ(board.Get_Draw(key), nullptr) << way.way << " " << key;
    }
}

TEST(UnitBlock, WritesTypeCountAndMembersInOrderAndRestoresTheBranch)
{
    KS_Json json;
    json.Create();
    SampleUnit unit;
    // A non-zero count shows that Save writes the live count and not a default.
    unit.m_Count = 3;
    unit.Save(&json);
    // Saving to a null document must not disturb the document used just above.
    unit.Save(nullptr);
    EXPECT_EQ(json.GetCurrentBranch(), json.GetRoot());
    // The writer breaks lines with CRLF, indents with tabs, prints floats with six decimals (2.5
    // becomes 2.500000) and writes bools as true or false.
    EXPECT_STREQ(json.GetJSONString(),
                 "{\r\n\t\"Sample\":{\r\n\t\t\"Type\":7,\r\n\t\t\"Count\":3,\r\n\t\t\"I\":7,\r\n\t\t\"F\":2.500000,"
                 "\r\n\t\t\"S\":\"seven\",\r\n\t\t\"B\":true\r\n\t}\r\n}");
    // A second Save reuses the block.
    unit.m_I = 8;
    unit.Save(&json);
    EXPECT_EQ(json.Get_ListCount(json.GetRoot()), 1);
    EXPECT_EQ(json.Get_int("I", json.FindBranch("Sample")), 8);
}

TEST(UnitBlock, ReadingRules)
{
    struct Case {
        const char* block;
        int32_t type, count, i;
        float f;
        const char* s;
        bool b;
    };
    const Case cases[] = {
        {R"({"Type":7,"Count":2,"I":12,"F":1.5,"S":"x","B":true})", 7, 2, 12, 1.5f, "x", true},
        {R"({"B":"true","I":"12"})", 0, 0, 12, 0.0f, "", true},  // members in any order
        {R"({"B":"True"})", 0, 0, 0, 0.0f, "", false},
        {R"({"B":1})", 0, 0, 0, 0.0f, "", false},
        {R"({"B":false})", 0, 0, 0, 0.0f, "", false},
        {R"({"I":"null","F":"null","S":"null","B":"null","Type":"null"})", 0, 0, 0, 0.0f, "", false},
        {R"({"I":"3.9","F":"-2","Count":"-4x"})", 0, -4, 3, -2.0f, "", false},
        {R"({"S":"","Type":19})", 19, 0, 0, 0.0f, "", false},
        {R"({})", 0, 0, 0, 0.0f, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        KS_Json json;
        ASSERT_TRUE(json.ParseText(c.block));
        SampleUnit unit;
        // A non-zero count in advance shows that a block without "Count" resets it to 0.
        unit.m_Count = 5;
        // The parsed document sits at the root object, which is the block being read.
        unit.Load(&json);
        // SampleUnit's constructor set Type 7, yet blocks without "Type" read 0, because the head
        // is read as well.
        EXPECT_EQ(unit.m_Type, c.type);
        EXPECT_EQ(unit.m_Count, c.count);
        EXPECT_EQ(unit.m_I, c.i);
        EXPECT_EQ(unit.m_F, c.f);
        EXPECT_EQ(unit.m_S, c.s);
        EXPECT_EQ(unit.m_B, c.b);
    }
}

// Without a parsed text there is no current branch, so each read logs "No Target" with its key,
// from "Type" first through to "B" last, and yields zero, an empty string or false.
TEST(UnitBlock, ReadingWithoutACurrentBranchLogsNoTarget)
{
    KS_Json json;  // never parsed: no branch at all
    SampleUnit unit;
    kstest::LogCapture log;
    unit.Load(&json);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("[ks::file::KS_Json::GetValue_string] # KS_Json::GetValue_string  No Target : Type\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("No Target : B\n"), std::string::npos) << lines;
    EXPECT_EQ(unit.m_Type, 0);
    EXPECT_EQ(unit.m_I, 0);
    EXPECT_EQ(unit.m_S, "");
    EXPECT_FALSE(unit.m_B);
}

TEST(UnitBlock, NullDocumentsAndDestinationsChangeNothing)
{
    KS_UI_Unit_List list;
    for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind) {
        KS_UI_Unit* unit = list.Add_Unit(kind);
        // Every kind must accept a null document, or a null source for Copy, and keep its Type.
        unit->Save(nullptr);
        unit->Load(nullptr);
        unit->Copy(nullptr);
        EXPECT_EQ(unit->GetType(), kind);
    }
    SampleUnit sample;
    // Unlike an empty block, a null document returns before any read, so m_I keeps 7.
    sample.Load(nullptr);
    EXPECT_EQ(sample.m_I, 7);
}

TEST(LuaParam, ThreeViewsOfSixtyFourBytes)
{
    KS_UI_Lua_Param param;
    // Int and float slots share the same 64 bytes, so slot 15 read as a float has the bits of the
    // int 7.
    param.Set_Int(15, 7);
    float asFloat;
    const int32_t seven = 7;
    std::memcpy(&asFloat, &seven, sizeof(asFloat));
    EXPECT_EQ(std::memcmp(&asFloat, &seven, 4), 0);
    const float read = param.Get_Float(15);
    EXPECT_EQ(std::memcmp(&read, &seven, 4), 0);
    param.Set_Float(0, 1.0f);
    // 0x3F800000 is the IEEE-754 single-precision bit pattern of 1.0f, so a float written to slot
    // 0 reads back as those bits.
    EXPECT_EQ(param.Get_Int(0), 0x3F800000);

    // Wide slot i covers int slots 2i and 2i + 1.
    int marker = 0;
    // Written before Set_Buffer to show that wide slot 1 overwrites int slots 2 and 3.
    param.Set_Int(3, -1);
    param.Set_Buffer(1, &marker);
    EXPECT_EQ(param.Get_Buffer(1), &marker);
    KSU_64BYTE wide;
    std::memcpy(&wide, &param.m_Int[2], 8);
    EXPECT_EQ(wide.m_UInt64, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&marker)));
    // The test expects int slot 2 to hold the low 32 bits of the stored pointer.
    EXPECT_EQ(param.Get_Int(2), static_cast<int32_t>(reinterpret_cast<uintptr_t>(&marker)));

    param.Clear();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(param.Get_Int(i), 0);
}

TEST(LuaParam, IndexesOutsideTheBlockAreIgnored)
{
    // The ints on both sides of the parameter block act as sentinels, so an out-of-range write
    // would change one of them.
    struct Holder {
        int32_t before = 11;
        KS_UI_Lua_Param param;
        int32_t after = 22;
    } holder;
    // Int and float slots run from 0 to 15; each index outside that is ignored on write and reads
    // as 0.
    for (int32_t i : {-1, 16, 100}) {
        holder.param.Set_Int(i, 5);
        holder.param.Set_Float(i, 5.0f);
        EXPECT_EQ(holder.param.Get_Int(i), 0);
        EXPECT_EQ(holder.param.Get_Float(i), 0.0f);
    }
    // Wide slots run from 0 to 7, so 8 is already outside the range, and its read gives null.
    for (int32_t i : {-1, 8, 100}) {
        holder.param.Set_Buffer(i, &holder);
        EXPECT_EQ(holder.param.Get_Buffer(i), nullptr);
    }
    EXPECT_EQ(holder.before, 11);
    EXPECT_EQ(holder.after, 22);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(holder.param.Get_Int(i), 0);
}
