// The input units' blocks, copies and accessors, the Lua unit's block and the parameter block's
// slot rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "file/KS_Json.h"
#include "ui/KS_UI_Units.h"
#include "UnitBlocks.h"

using namespace ks::ui;
using ks::file::KS_Json;

namespace {

using unittest::BlockText;
using unittest::LoadBlock;

// One table row: the kind passed to Add_Unit, the block's key in the JSON document, and the member
// texts that DocumentOf joins into the expected document.
struct BlockCase {
    int32_t m_Kind;
    const char* m_Block;
    // Every member with a value other than its default, in the order the unit writes them.
    std::vector<std::string> m_Members;
};

// One block per kind: what a load reads, a save writes back byte for byte, in the same order.
const BlockCase kBlocks[] = {
    {UNIT_BUTTON, "Button",
     {"\"Type\":4", "\"Count\":1", "\"Base\":1", "\"Pressed\":2", "\"Over\":3", "\"Event\":1001",
      "\"Event Off\":1002", "\"Check Box\":true", "\"Double Check\":true", "\"Multi Check\":false",
      "\"Left\":-10.500000", "\"Right\":20.000000", "\"Top\":-5.000000", "\"Bottom\":6.250000",
      "\"Use Color\":true", "\"Base Color\":7", "\"Pressed Color\":8", "\"Over Color\":9"}},
    {UNIT_EVENT, "UI Event",
     {"\"Type\":11", "\"Count\":0", "\"Event ID\":40", "\"Call ID\":41", "\"Call End ID\":42", "\"Call Type\":9"}},
    {UNIT_CHOICE, "Choice", {"\"Type\":9", "\"Count\":0", "\"Child Choice\":2", "\"Child Choice End\":5"}},
    {UNIT_MOVE, "Move",
     {"\"Type\":7", "\"Count\":0", "\"Condition\":3", "\"Left\":-50.000000", "\"Right\":50.000000",
      "\"Top\":-1.000000", "\"Bottom\":1.000000", "\"Pos x\":10.000000", "\"Pos y\":0.500000",
      "\"StepX\":10.000000", "\"StepY\":0.000000", "\"Init X\":-50.000000", "\"Init Y\":0.000000",
      "\"Init Type\":1"}},
    {UNIT_TOUCHPAD, "Touch Pad",
     {"\"Type\":12", "\"Count\":0", "\"Condition\":2", "\"Left\":-100.000000", "\"Right\":100.000000",
      "\"Top\":-60.000000", "\"Bottom\":60.000000", "\"Pos x\":0.000000", "\"Pos y\":-30.000000",
      "\"Limit Left\":0.000000", "\"Limit Right\":0.000000", "\"Limit Top\":-200.000000",
      "\"Limit Bottom\":0.000000"}},
    {UNIT_SELECT, "Select Control", {"\"Type\":14", "\"Count\":0", "\"Control\":3"}},
    {UNIT_LUA, "Lua",
     {"\"Type\":18", "\"Count\":0", "\"Lua Type\":3", "\"Class Name\":\"main_install\"",
      "\"Function1 Name\":\"bar_Update\"", "\"Function2 Name\":\"\""}},
};

// The text the JSON writer gives: TAB indentation, lines ended by CR LF.
std::string DocumentOf(const BlockCase& c)
{
    // For a block "X" with members {"a","b"} this gives
    // "{\r\n\t\"X\":{\r\n\t\t\"a\",\r\n\t\t\"b\"\r\n\t}\r\n}": each member has its own line, and a
    // comma follows every member but the last.
    std::string text = std::string("{\r\n\t\"") + c.m_Block + "\":{";
    for (size_t i = 0; i < c.m_Members.size(); ++i)
        text += "\r\n\t\t" + c.m_Members[i] + (i + 1 < c.m_Members.size() ? "," : "");
    return text + "\r\n\t}\r\n}";
}

}  // namespace

// Each kind must pass three checks: its saved text equals the loaded text, a copy into a fresh
// unit of the same kind saves the same text, and a copy into a unit of another kind leaves that
// unit's text unchanged.
TEST(InputUnits, BlocksRoundTripByteForByteAndCopy)
{
    for (const BlockCase& c : kBlocks) {
        SCOPED_TRACE(c.m_Block);
        KS_UI_Unit_List list;
        list.Init();
        KS_UI_Unit* unit = list.Add_Unit(c.m_Kind);
        ASSERT_NE(unit, nullptr);
        const std::string text = DocumentOf(c);
        LoadBlock(*unit, text, c.m_Block);
        EXPECT_EQ(BlockText(*unit), text);

        KS_UI_Unit_List other;
        other.Init();
        KS_UI_Unit* copy = other.Add_Unit(c.m_Kind);
        unit->Copy(copy);
        EXPECT_EQ(BlockText(*copy), text);
        // A unit of another kind takes nothing.
        KS_UI_Unit* stranger = other.Add_Unit(c.m_Kind == UNIT_EVENT ? UNIT_CHOICE : UNIT_EVENT);
        // The stranger's text is taken before the copy because the check compares it with the text
        // after, not with any fixed value.
        const std::string before = BlockText(*stranger);
        unit->Copy(stranger);
        EXPECT_EQ(BlockText(*stranger), before);
        // Both lists are released in every pass, so each kind starts with fresh lists.
        list.Release();
        other.Release();
    }
}

TEST(InputUnits, LoadReadsMissingMembersAsZeroAndMoveStartsItsDragThere)
{
    KS_UI_Unit_Move move;
    // Right is absent, while Left and Pos y hold the string "null"; all three are expected to read
    // as zero rather than keep the constructor's values.
    LoadBlock(move, R"({"Move":{"Type":7,"Pos x":12.5,"Pos y":"null","Left":"null"}})", "Move");
    EXPECT_EQ(move.m_Left, 0.0f);  // default -50 gone: missing and "null" read 0
    EXPECT_EQ(move.m_Right, 0.0f);
    // Loading Pos x also sets the drag position, so a loaded Move starts its drag at the stored
    // position.
    EXPECT_EQ(move.m_DragX, 12.5f);
    EXPECT_EQ(move.m_DragY, 0.0f);
    EXPECT_TRUE(move.m_Used);  // not in the block

    KS_UI_Unit_Button button;
    // Only the exact lower-case string "true" is read as true, so "TRUE" gives false.
    LoadBlock(button, R"({"Button":{"Check Box":"TRUE","Multi Check":"true"}})", "Button");
    EXPECT_FALSE(button.m_CheckBox);  // only the exact text "true"
    EXPECT_TRUE(button.m_MultiCheck);
}

// Copy carries the stored settings but not the source's run-time state: hover, selection, the used
// id and the Lua parameter block all stay at the target's defaults. Move's drag position is the
// one run-time value that is copied.
TEST(InputUnits, CopyLeavesRunTimeStateAndTakesTheDragPosition)
{
    KS_UI_Unit_Button button;
    button.m_Selected = true;
    button.m_Hover = true;
    KS_UI_Unit_Button buttonCopy;
    button.Copy(&buttonCopy);
    EXPECT_FALSE(buttonCopy.m_Selected);
    EXPECT_FALSE(buttonCopy.m_Hover);

    KS_UI_Unit_Event event;
    event.m_UsedID = 1;
    KS_UI_Unit_Event eventCopy;
    event.Copy(&eventCopy);
    EXPECT_EQ(eventCopy.m_UsedID, 0);

    KS_UI_Unit_Move move;
    move.m_DragX = 3.5f;
    move.m_DragY = -2.0f;
    move.m_Used = false;
    KS_UI_Unit_Move moveCopy;
    move.Copy(&moveCopy);
    EXPECT_EQ(moveCopy.m_DragX, 3.5f);
    EXPECT_EQ(moveCopy.m_DragY, -2.0f);
    // The source's m_Used is false, yet the copy keeps its own true, so Copy does not take m_Used.
    EXPECT_TRUE(moveCopy.m_Used);

    KS_UI_Unit_Lua lua;
    lua.m_Param.Set_Int(3, 9);
    KS_UI_Unit_Lua luaCopy;
    lua.Copy(&luaCopy);
    EXPECT_EQ(luaCopy.m_Param.Get_Int(3), 0);
}

// The rows expect this rule: selection shows Pressed even while hovered; hover alone shows Over,
// or Base when Over is 0; with neither, Base shows. The colour follows the same state but reads 0
// whenever UseColor is off.
TEST(InputUnits, ButtonFrameAndColourOfEachState)
{
    struct Row {
        bool selected, hover, useColor;
        int32_t over;
        int32_t frame, colour;
    };
    // Base 1, Pressed 2, Over 3 (or 0); colours 11, 12, 13.
    const Row rows[] = {
        {false, false, true, 3, 1, 11}, {true, false, true, 3, 2, 12}, {true, true, true, 3, 2, 12},
        {false, true, true, 3, 3, 13},  {false, true, true, 0, 1, 13}, {false, true, false, 3, 3, 0},
        {true, false, false, 3, 2, 0},
    };
    for (const Row& r : rows) {
        KS_UI_Unit_Button button;
        button.m_Base = 1;
        button.m_Pressed = 2;
        button.m_Over = r.over;
        button.m_BaseColor = 11;
        button.m_PressedColor = 12;
        button.m_OverColor = 13;
        button.m_UseColor = r.useColor;
        button.m_Selected = r.selected;
        button.m_Hover = r.hover;
        // In the fifth row, hover with Over 0 expects frame 1 (Base) but colour 13 (Over colour),
        // so the frame and the colour are chosen separately.
        EXPECT_EQ(button.Is_Select(), r.frame) << r.selected << r.hover << r.over;
        EXPECT_EQ(button.Get_Color(), r.colour) << r.selected << r.hover << r.useColor;
    }
}

// From the trace, Move is bit 1, Top is bit 2 and Scale is bit 4, and each setter returns the
// whole mask: 1, 1|2=3, 3 again, 3|4=7, then 7 without bit 1 gives 6.
TEST(InputUnits, SelectControlBits)
{
    KS_UI_Unit_Select select;
    EXPECT_EQ(select.Move_Control(true), 1);
    EXPECT_EQ(select.Top_Control(true), 3);
    EXPECT_EQ(select.Move_Control(true), 3);  // already set
    EXPECT_EQ(select.Scale_Control(true), 7);
    EXPECT_EQ(select.Move_Control(false), 6);
    EXPECT_EQ(select.Move_Control(false), 6);  // already clear
    EXPECT_FALSE(select.Is_Move_Control());
    EXPECT_TRUE(select.Is_Top_Control());
    EXPECT_TRUE(select.Is_Scale_Control());
    EXPECT_EQ(select.Get_Control(), 6);
}

// The block has 16 integer or float slots, 0 to 15. Any index outside that range, including the
// int32 extremes, is expected to read 0 and change nothing.
TEST(ParamBlock, SlotsOutsideTheBlockReadZeroAndStoreNothing)
{
    KS_UI_Lua_Param block;
    for (int32_t i = 0; i < 16; ++i)
        block.Set_Int(i, 100 + i);
    const KS_UI_Lua_Param before = block;
    for (int32_t i : {-1, 16, 17, INT32_MIN, INT32_MAX}) {
        block.Set_Int(i, 5);
        block.Set_Float(i, 5.0f);
        EXPECT_EQ(block.Get_Int(i), 0) << i;
        EXPECT_EQ(block.Get_Float(i), 0.0f) << i;
    }
    int token = 0;
    // Buffer slots are pairs of integer slots, so only 8 exist: -1, 8 and 15 must all be rejected.
    for (int32_t i : {-1, 8, 15}) {
        block.Set_Buffer(i, &token);
        EXPECT_EQ(block.Get_Buffer(i), nullptr) << i;
    }
    // Comparing whole bytes shows that none of the rejected writes touched the block.
    EXPECT_EQ(std::memcmp(&block, &before, sizeof(block)), 0);

    // One set of bytes, three views.
    block.Set_Int(15, 7);
    // Ints and floats share storage, so slot 15 read as a float must give the float whose bits are
    // the int 7, not 7.0f.
    float seven;
    const int32_t bits = 7;
    std::memcpy(&seven, &bits, sizeof(seven));
    EXPECT_EQ(block.Get_Float(15), seven);
    block.Clear();
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(block.Get_Int(i), 0);
}

// Get_Buffer must return only a pointer stored through Set_Buffer and still unchanged. Bytes that
// equal a pointer but were written some other way must give null.
TEST(ParamBlock, BufferAnswersOnlyTheHandleStoredThereWhileItStays)
{
    KS_UI_Lua_Param block;
    int first = 0, second = 0;
    block.Set_Buffer(2, &first);
    EXPECT_EQ(block.Get_Buffer(2), &first);
    // The slot holds the whole pointer.
    void* raw = nullptr;
    // Buffer slot 2 starts at m_Int[4], which is where the stored pointer is read back from.
    std::memcpy(&raw, &block.m_Int[4], sizeof(raw));
    EXPECT_EQ(raw, &first);
    EXPECT_EQ(block.Get_Buffer(3), nullptr);  // never stored there

    // Numbers written over the slot: no handle, even numbers that spell another address.
    block.Set_Int(4, block.Get_Int(4) + 16);
    EXPECT_EQ(block.Get_Buffer(2), nullptr);
    // Pointer bytes copied into a fresh block by memcpy are not a handle, because Set_Buffer never
    // stored them.
    KS_UI_Lua_Param forged;
    std::memcpy(&forged.m_Int[0], &raw, sizeof(raw));
    EXPECT_EQ(forged.Get_Buffer(0), nullptr);

    // A new handle replaces the old; Clear and a null handle leave none.
    block.Set_Buffer(2, &second);
    EXPECT_EQ(block.Get_Buffer(2), &second);
    block.Clear();
    EXPECT_EQ(block.Get_Buffer(2), nullptr);
    block.Set_Buffer(2, nullptr);
    EXPECT_EQ(block.Get_Buffer(2), nullptr);

    // Another thread (a script on the response thread) stores while this one reads.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            block.Set_Buffer(1, (i & 1) ? &first : &second);
    });
    for (int i = 0; i < 2000; ++i) {
        void* seen = block.Get_Buffer(1);
        EXPECT_TRUE(seen == nullptr || seen == &first || seen == &second);
    }
    writer.join();
}
