// The String unit's data: defaults, its "String" block both ways, the option word and the yStep
// rule, Copy, the resolution of its text against the string table, and texts set from another
// thread.
#include "ui/KS_UI_Unit_String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "file/KS_Json.h"
#include "ui/KS_JsonRef.h"
#include "ui/KS_UI_Unit_List.h"
#include "ui/UICurrent.h"

#include "support/TempFolder.h"
#include "support/TextLines.h"
#include "UnitBlocks.h"

using namespace ks::ui;
using ks::file::KS_Json;

namespace {

using unittest::BlockText;

// A unit read from a document's "String" block, as the node reader positions it.
void LoadBlock(KS_UI_Unit_String& unit, const char* text)
{
    // The third argument is the block name the shared helper reads under, so the unit's Load runs
    // on its "String" block.
    unittest::LoadBlock(unit, text, "String");
}

}  // namespace

// The unit comes from the list's factory rather than the bare constructor. Its option word stays 0
// until SetOption builds it from the flags.
TEST(StringUnit, FactoryDefaults)
{
    KS_UI_Unit_List list;
    KS_UI_Unit_String* unit = static_cast<KS_UI_Unit_String*>(list.Add_Unit(UNIT_STRING));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->Get_isOutliene());
    EXPECT_EQ(unit->Get_yStep(), 13);
    EXPECT_EQ(unit->Get_FontID(), 1);
    EXPECT_EQ(unit->Get_Option(), 0u);  // built only by SetOption and what calls it
    unit->SetOption();
    // On the defaults the word is 0x4 for the outline flag, plus the alignment values 16 and 128
    // ORed in. Bold, blur and italic add nothing while off.
    EXPECT_EQ(unit->Get_Option(), 0x4u | 16u | 128u);
    EXPECT_EQ(unit->m_EditCaret, 0);
    EXPECT_EQ(unit->m_EditAnchor, 0);
    EXPECT_EQ(unit->m_EditScroll, 0.0f);
    // Every layout key starts at 0.
    for (float k : unit->m_LayoutKey)
        EXPECT_EQ(k, 0.0f);

    // Init puts a used unit back to the same state.
    unit->Set_strText("x");
    unit->SetRenderString();
    unit->m_Lines.push_back("x");
    unit->m_CaretPositions.push_back(1.0f);
    unit->m_EditCaret = 3;
    unit->m_LayoutKey[4] = 100.0f;
    unit->Set_textSize(20.0f);
    unit->Init();
    EXPECT_EQ(unit->Get_strText(), "");
    EXPECT_EQ(unit->Get_renderText(), "");
    EXPECT_FALSE(unit->Get_isTextChanged());
    EXPECT_TRUE(unit->m_Lines.empty());
    EXPECT_TRUE(unit->m_CaretPositions.empty());
    EXPECT_EQ(unit->m_EditCaret, 0);
    EXPECT_EQ(unit->m_LayoutKey[4], 0.0f);
    // m_EditScale is expected back at 12 even though textSize was set to 20 just before Init.
    EXPECT_EQ(unit->m_EditScale, 12.0f);
}

// Every member is set away from its default, so a member that Save or Load drops shows as a
// mismatch. The expected text also fixes the key order, the six-decimal floats, and the false
// values written for the flags never set.
TEST(StringUnit, BlockRoundTripByteForByte)
{
    KS_UI_Unit_String unit;
    unit.SetCount(2);
    unit.Set_FontID(3);
    unit.Set_textSize(18.5f);
    unit.Set_horizontalAlign(32);
    unit.Set_verticalAlign(512);
    unit.m_OutlineColor[0] = 0.25f;
    unit.m_OutlineColor[1] = 0.5f;
    unit.m_OutlineColor[2] = 1.0f;
    unit.Set_yStep(21);
    unit.Set_extraSpacing(-2);
    unit.Set_strText("Launcher_Install_01");
    unit.Set_isBold(true);
    unit.Set_isOutliene(false);
    unit.Set_isItalic(true);
    unit.Set_isFittoText(true);
    unit.Set_shrinkModel(0x4000);
    unit.Set_MultiLine(true);
    unit.m_Password = true;
    unit.m_ParentAdjustmentV = true;
    const std::string saved = BlockText(unit);
    EXPECT_EQ(saved, kstest::Lines({"{",
                                    "\t\"String\":{",
                                    "\t\t\"Type\":6,",
                                    "\t\t\"Count\":2,",
                                    "\t\t\"FontID\":3,",
                                    "\t\t\"textSize\":18.500000,",
                                    "\t\t\"horizontalAlign\":32,",
                                    "\t\t\"verticalAlign\":512,",
                                    "\t\t\"outlineColor r\":0.250000,",
                                    "\t\t\"outlineColor g\":0.500000,",
                                    "\t\t\"outlineColor b\":1.000000,",
                                    "\t\t\"yStep\":21,",
                                    "\t\t\"extraSpacing\":-2,",
                                    "\t\t\"strText\":\"Launcher_Install_01\",",
                                    "\t\t\"isBold\":true,",
                                    "\t\t\"isOutliene\":false,",
                                    "\t\t\"isBlur\":false,",
                                    "\t\t\"isFittoText\":true,",
                                    "\t\t\"isItalic\":true,",
                                    "\t\t\"shrinkModel\":16384,",
                                    "\t\t\"WinEdit\":false,",
                                    "\t\t\"MultiLine\":true,",
                                    "\t\t\"Password\":true,",
                                    "\t\t\"ParentAdjustmentH\":false,",
                                    "\t\t\"ParentAdjustmentV\":true",
                                    "\t}",
                                    "}"}));

    // The current string table is global. Clearing it makes resolution return the key unchanged,
    // whatever an earlier test left current.
    Set_Current_StringTable(nullptr);
    KS_UI_Unit_String back;
    LoadBlock(back, saved.c_str());
    // Saving the loaded unit must reproduce the first text exactly.
    EXPECT_EQ(BlockText(back), saved);
    EXPECT_EQ(back.Get_renderText(), "Launcher_Install_01");  // resolved on load
    EXPECT_TRUE(back.Get_isTextChanged());
    // Load builds the word: bold 0x1, italic 0x1000, horizontal 32, vertical 512, shrink 0x4000.
    // Outline and blur are off here and add nothing.
    EXPECT_EQ(back.Get_Option(), 0x1u | 0x1000u | 32u | 512u | 0x4000u);

    // Save on a null document does nothing; the current branch comes back after a block.
    unit.Save(nullptr);
    KS_Json json;
    json.Create();
    // A branch other than the root is made current. This shows that Save creates "String" under
    // the current branch and leaves that branch current afterwards.
    ks::file::KSS_Branch* other = json.CreateBranch("node", json.GetRoot());
    json.SetCurrentBranch(other);
    unit.Save(&json);
    EXPECT_EQ(json.GetCurrentBranch(), other);
    EXPECT_NE(json.FindBranch("String", other), nullptr);
}

// FontID, strText and isOutliene hold the text "null" and read as 0, empty and false. WinEdit
// holds "TRUE", and yStep, the alignments and the colour are absent.
TEST(StringUnit, LoadReadsMissingAndNullMembersAsZero)
{
    Set_Current_StringTable(nullptr);
    KS_UI_Unit_String unit;
    LoadBlock(unit, R"({"String":{"Type":6,"textSize":12,"strText":"null","isOutliene":"null","FontID":"null",
        "WinEdit":"TRUE","MultiLine":"true"}})");
    EXPECT_EQ(unit.Get_FontID(), 0);
    // With textSize 12 and no yStep, the rule gives 12 + 1 = 13.
    EXPECT_EQ(unit.Get_yStep(), 13);  // missing: truncated textSize + 1
    EXPECT_EQ(unit.Get_strText(), "");
    EXPECT_FALSE(unit.Get_isOutliene());
    EXPECT_FALSE(unit.Get_WinEdit());  // only the text "true" is true
    EXPECT_TRUE(unit.Get_MultiLine());
    EXPECT_EQ(unit.Get_horizontalAlign(), 0);
    EXPECT_EQ(unit.m_OutlineColor[1], 0.0f);
    // Every flag is off and the alignments and shrinkModel are 0, so the word Load builds is 0.
    EXPECT_EQ(unit.Get_Option(), 0u);
    // The values read before survive a null document.
    unit.Load(nullptr);  // nothing
    EXPECT_EQ(unit.Get_yStep(), 13);
}

TEST(StringUnit, OptionWordAndYStepRule)
{
    // One row per flag mix: the setter inputs, the expected option word, and the yStep SetOption
    // leaves.
    struct Row {
        bool bold, outline, blur, italic;
        int32_t h, v, shrink;
        float size;
        int32_t yStep;
        uint32_t option;
        int32_t yStepAfter;
    } rows[] = {
        {false, false, false, false, 16, 128, 0, 12.0f, 13, 0x90u, 13},
        {true, false, false, false, 16, 128, 0, 12.0f, 0, 0x91u, 13},  // 0: truncated size + 1
        {false, true, false, false, 32, 256, 0, 20.9f, 0, 0x124u, 21},
        {false, false, true, false, 64, 512, 0, 0.5f, 0, 0x248u, 1},
        {true, false, true, false, 16, 128, 0, 12.0f, 5, 0x99u, 5},    // bold and blur: 9
        {false, false, false, true, 16, 128, 0x8000, 12.0f, 7, 0x9090u, 7},
        {true, true, true, true, 32, 128, 0x4000 | 0x8000, 30.0f, 0, 0xD0ADu, 31},
    };
    for (const Row& row : rows) {
        // The expected word labels a failing row.
        SCOPED_TRACE(row.option);
        KS_UI_Unit_String unit;
        unit.Set_isBold(row.bold);
        unit.Set_isOutliene(row.outline);
        unit.Set_isBlur(row.blur);
        unit.Set_isItalic(row.italic);
        unit.Set_horizontalAlign(row.h);
        unit.Set_verticalAlign(row.v);
        unit.Set_shrinkModel(row.shrink);
        unit.Set_textSize(row.size);
        unit.Set_yStep(row.yStep);
        // SetOption also applies the yStep rule. A yStep of 0 becomes truncated textSize + 1: 20.9
        // gives 20 + 1 = 21, 0.5 gives 0 + 1 = 1, 30 gives 31. A nonzero yStep such as 5, 7 or 13
        // is kept.
        unit.SetOption();
        EXPECT_EQ(unit.Get_Option(), row.option);
        EXPECT_EQ(unit.Get_yStep(), row.yStepAfter);
    }
    // Setters leave the word alone until it is rebuilt.
    KS_UI_Unit_String unit;
    // Set_Option stores the raw word. The later flag setter does not rebuild it.
    unit.Set_Option(0x12345u);
    unit.Set_isBold(true);
    EXPECT_EQ(unit.Get_Option(), 0x12345u);
}

TEST(StringUnit, CopyTakesTheBlocksValuesAndResolvesAgain)
{
    // With no table, "copied" resolves to itself on the copy.
    Set_Current_StringTable(nullptr);
    KS_UI_Unit_String source;
    source.SetCount(4);
    source.Set_FontID(2);
    source.Set_textSize(30.0f);
    source.Set_horizontalAlign(64);
    source.Set_verticalAlign(256);
    source.m_OutlineColor[2] = 0.75f;
    // A yStep of 0 lets the rule on the copy give 30 + 1 = 31.
    source.Set_yStep(0);
    source.Set_extraSpacing(3);
    source.Set_strText("copied");
    source.Set_isBlur(true);
    source.Set_isFittoText(true);
    source.Set_shrinkModel(0x8000);
    source.Set_WinEdit(true);
    source.m_Password = true;
    source.m_ParentAdjustmentH = true;
    // A foreign type number on the source shows that Copy keeps the target's own type.
    source.SetType(99);
    KS_UI_Unit_String copy;
    // A pre-filled line shows that Copy leaves the target's layout lines alone.
    copy.m_Lines.push_back("kept");
    source.Copy(&copy);
    EXPECT_EQ(copy.GetType(), UNIT_STRING);  // not copied
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.Get_FontID(), 2);
    EXPECT_EQ(copy.Get_textSize(), 30.0f);
    EXPECT_EQ(copy.Get_horizontalAlign(), 64);
    EXPECT_EQ(copy.Get_verticalAlign(), 256);
    EXPECT_EQ(copy.m_OutlineColor[2], 0.75f);
    EXPECT_EQ(copy.Get_yStep(), 31);  // the rule on the copy
    EXPECT_EQ(copy.Get_extraSpacing(), 3);
    EXPECT_EQ(copy.Get_strText(), "copied");
    EXPECT_EQ(copy.Get_renderText(), "copied");
    EXPECT_TRUE(copy.Get_isTextChanged());
    EXPECT_TRUE(copy.Get_isBlur());
    EXPECT_TRUE(copy.Get_isFittoText());
    EXPECT_EQ(copy.Get_shrinkModel(), 0x8000);
    EXPECT_TRUE(copy.Get_WinEdit());
    EXPECT_TRUE(copy.Get_Password());
    EXPECT_TRUE(copy.m_ParentAdjustmentH);
    EXPECT_EQ(copy.m_Lines.size(), 1u);  // lines are not copied
    // Copy builds the target's word: outline 0x4 (still the constructor's default), blur 0x8,
    // horizontal 64, vertical 256, shrink 0x8000.
    EXPECT_EQ(copy.Get_Option(), 0x4u | 0x8u | 64u | 256u | 0x8000u);
    EXPECT_EQ(source.Get_renderText(), "");  // the source is not resolved
    // Everything the block holds, but the type and the yStep the rule gave the copy.
    source.SetType(UNIT_STRING);
    source.Set_yStep(31);
    EXPECT_EQ(BlockText(copy), BlockText(source));

    source.Copy(nullptr);  // nothing
    // A plain KS_UI_Unit subclass that reports the String type number.
    class Other : public KS_UI_Unit {
    public:
        Other() : KS_UI_Unit(UNIT_STRING) {}
    } other;
    source.Copy(&other);  // another class, whatever its type: nothing
    // Count stays 0 instead of taking the source's 4.
    EXPECT_EQ(other.GetCount(), 0);
}

// Writes a table with a "string" branch holding "ko" and "en" languages and loads it as a ref. It
// then selects "ko" as the table's current branch and makes the table the current string table.
class StringResolution : public testing::Test {
protected:
    void SetUp() override
    {
        // Besides a real entry, "ko" holds an empty text, the text "null" and a sub-branch, each a
        // case where the key is shown instead.
        m_Folder.Write("t.json", R"({"string":{"ko":{"key":"값","empty":"","nul":"null","branch":{}},
            "en":{"key":"value"}}})");
        // LoadRef must succeed before Find can return the table under the same path.
        ASSERT_TRUE(KS_JsonRef::LoadRef(m_Folder.File("t.json").c_str()));
        m_Table = KS_JsonRef::Find(m_Folder.File("t.json").c_str());
        // The table's current branch is what selects the language resolution reads from.
        m_Table->SetCurrentBranch(m_Table->FindBranch("ko", m_Table->FindBranch("string", m_Table->GetRoot())));
        Set_Current_StringTable(m_Table);
    }
    // Releases the reference LoadRef took, found by the same path.
    void TearDown() override { KS_JsonRef::ReleaseRef(m_Folder.File("t.json").c_str()); }

    ks::test::TempFolder m_Folder;
    KS_JsonRef* m_Table = nullptr;
};

TEST_F(StringResolution, KeysFindTheCurrentLanguagesText)
{
    struct Row {
        const char* strText;
        const char* shown;
    } rows[] = {
        {"key", "값"},
        {"missing", "missing"},  // the key itself
        {"empty", "empty"},      // an empty text shows the key
        {"nul", "nul"},          // so does "null"
        {"branch", "branch"},    // a branch is no text
        {"Key", "Key"},          // keys are exact bytes
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strText);
        KS_UI_Unit_String unit;
        unit.Set_strText(row.strText);
        // SetRenderString also applies the yStep rule. From 0 it gives the default size 12 plus 1
        // = 13.
        unit.Set_yStep(0);
        unit.SetRenderString();
        EXPECT_EQ(unit.Get_renderText(), row.shown);
        // The changed flag is raised even when the shown text equals the key.
        EXPECT_TRUE(unit.Get_isTextChanged());
        EXPECT_EQ(unit.Get_yStep(), 13);
        EXPECT_EQ(unit.Get_strText(), row.strText);  // the key stays
    }

    KS_UI_Unit_String unit;
    unit.Set_strText("key");
    // Switching the table's current branch to "en" changes the next resolution without touching
    // the unit.
    m_Table->SetCurrentBranch(m_Table->FindBranch("en", m_Table->FindBranch("string", m_Table->GetRoot())));
    unit.SetRenderString();
    EXPECT_EQ(unit.Get_renderText(), "value");
    Set_Current_StringTable(nullptr);  // no table: the text as authored
    unit.SetRenderString();
    EXPECT_EQ(unit.Get_renderText(), "key");
}

TEST(StringUnit, PasswordShowsOneStarPerByte)
{
    // PasswordText counts bytes, not characters. The three-byte character gives three stars.
    EXPECT_EQ(KS_UI_Unit_String::PasswordText("abc"), "***");
    EXPECT_EQ(KS_UI_Unit_String::PasswordText("\xEA\xB0\x80"), "***");  // one three-byte character
    EXPECT_EQ(KS_UI_Unit_String::PasswordText(""), "");
    Set_Current_StringTable(nullptr);
    KS_UI_Unit_String unit;
    unit.Set_strText("pa\xC3\xA9");
    unit.SetRenderString();
    // With m_Password off, the display text is the resolved text.
    EXPECT_EQ(unit.Get_DisplayText(), "pa\xC3\xA9");
    unit.m_Password = true;
    // m_Password is read at call time, so no SetRenderString is needed. "pa" plus the two-byte é
    // is 4 bytes, giving 4 stars.
    EXPECT_EQ(unit.Get_DisplayText(), "****");
}

TEST(StringUnit, TextsSetFromAnotherThreadStayWhole)
{
    Set_Current_StringTable(nullptr);
    KS_UI_Unit_String unit;
    // The two lengths differ widely, so a text torn between writes would show up as a length
    // matching neither.
    const std::string a(200, 'a'), b(3000, 'b');
    std::atomic<bool> stop{false};
    // The writer alternates key and resolution until told to stop, racing every read below.
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            unit.Set_strText(i % 2 ? a.c_str() : b.c_str());
            unit.SetRenderString();
        }
    });
    for (int i = 0; i < 20000; ++i) {
        // The reader also clears the changed flag, so the flag is contended as well as the text.
        unit.Set_isTextChanged(false);
        const std::string text = unit.Get_renderText();
        // Empty is allowed because the reader may run before the first set. Anything else must be
        // one whole text.
        ASSERT_TRUE(text.empty() || text == a || text == b) << text.size();
    }
    // The writer is stopped and joined before the final, single-threaded check.
    stop = true;
    writer.join();
    // The last text set is the one shown.
    unit.SetRenderString();
    EXPECT_EQ(unit.Get_renderText(), unit.Get_strText());
}
