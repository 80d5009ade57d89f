// The IME editor on a real String unit of a node, in a test window whose procedure offers every
// message to the editor: typing, Backspace, Ctrl+A, a password field and detaching, with the
// unit's text, caret fields, edit flag and changed flag following.
#include "ui/KS_UIIMEScene.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"
#include "win32/KW32_IME.h"

#include "support/GLTestWindow.h"

using namespace ks::ui;
using ks::win32::KW32_IME;

namespace {

LRESULT CALLBACK EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (KW32_IME::GetInstance()->OnMessage(window, message, wParam, lParam))
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}


class StringEdit : public testing::Test {
protected:
    void SetUp() override
    {
        Set_Current_StringTable(nullptr);
        Del_UIEvent();  // a fresh, empty current table for the edit triggers
        Install_IMEScene();
        m_Window = m_HiddenWindow.Handle();
        ASSERT_NE(m_Window, nullptr);
        SetWindowLongPtrA(m_Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditWindowProc));
        m_Node = Get_UIModelDrawManager()->New();
        ASSERT_TRUE(m_Node->Create(Get_UIModelManager()->New("field")));
        m_Unit = static_cast<KS_UI_Unit_String*>(m_Node->m_Model->Add_Unit(UNIT_STRING));
        static_cast<KS_UI_Unit_Event*>(m_Node->m_Model->Add_Unit(UNIT_EVENT))->m_EventID = 5;
        // The node drawn at (30, 40) to (130, 140).
        m_Node->m_MeshDraw->m_WorldMatrix.Identity();
        m_Node->m_MeshDraw->m_WorldMatrix.m[12] = 80.0f;
        m_Node->m_MeshDraw->m_WorldMatrix.m[13] = 90.0f;
    }
    void TearDown() override
    {
        ks::win32::Window_IME_Stop();
        Get_UIModelDrawManager()->Release(m_Node);
        Del_UIEvent();
    }

    void Char(WPARAM code, LPARAM repeat = 1) { SendMessageA(m_Window, WM_CHAR, code, repeat); }
    void Type(const char* text)
    {
        for (; *text; ++text)
            Char(static_cast<uint8_t>(*text));
    }
    // Edited text and caret fields as the unit holds them.
    void Expect(const char* text, int32_t caret, int32_t anchor)
    {
        EXPECT_EQ(m_Unit->Get_strText(), text);
        EXPECT_EQ(m_Unit->Get_renderText(), text);
        EXPECT_EQ(m_Unit->m_EditCaret, caret);
        EXPECT_EQ(m_Unit->m_EditAnchor, anchor);
    }

    kstest::HiddenWindow m_HiddenWindow{200, 100};
    // The GUI triggers queued so far as (edit code, edit text), each for the field's node and id.
    std::vector<std::pair<int32_t, std::string>> Triggers()
    {
        std::vector<std::pair<int32_t, std::string>> codes;
        for (const KSS_UI_Event_Stack& trigger : Get_UIEvent()->Copy_Queue()) {
            EXPECT_EQ(trigger.m_EventID, 0);
            EXPECT_EQ(trigger.m_Node, m_Node);
            EXPECT_EQ(trigger.Low(), 5);
            codes.emplace_back(trigger.High(), trigger.m_Text);
        }
        return codes;
    }

    HWND m_Window = nullptr;
    KS_UIModelDraw* m_Node = nullptr;
    KS_UI_Unit_String* m_Unit = nullptr;
};

}  // namespace

TEST_F(StringEdit, WindowEditAttachesToTheNodesStringUnit)
{
    m_Unit->Set_strText("ab");
    ks::win32::Window_IME_Edit(m_Node, true);
    KW32_IME* ime = KW32_IME::GetInstance();
    EXPECT_EQ(ime->GetUnit(), m_Unit);
    EXPECT_EQ(ime->GetNode(), m_Node);
    EXPECT_TRUE(ime->IsActive());
    EXPECT_TRUE(m_Unit->Get_WinEdit());
    EXPECT_EQ(ime->GetCandX(), 30);  // left and bottom of the drawn box
    EXPECT_EQ(ime->GetCandY(), 140);
    Expect("ab", 2, 2);
    EXPECT_TRUE(m_Unit->Get_isTextChanged());

    // A node without a String unit is no field: the editor lets go.
    KS_UIModelDraw* plain = Get_UIModelDrawManager()->New();
    ASSERT_TRUE(plain->Create(Get_UIModelManager()->New("plain")));
    ks::win32::Window_IME_Edit(plain, true);
    EXPECT_EQ(ime->GetUnit(), nullptr);
    EXPECT_FALSE(ime->IsActive());
    Get_UIModelDrawManager()->Release(plain);
}

TEST_F(StringEdit, TypingBackspaceAndSelectAllReachTheUnit)
{
    m_Unit->Set_strText("x");
    ks::win32::Window_IME_Edit(m_Node, true);
    m_Unit->Set_isTextChanged(false);
    Type("yz");
    Expect("xyz", 3, 3);
    EXPECT_TRUE(m_Unit->Get_isTextChanged());
    Char(8);
    Expect("xy", 2, 2);
    Char(1);  // Ctrl+A
    Expect("xy", 2, 0);
    Type("q");  // replaces the selection
    Expect("q", 1, 1);
    Char(8, 2);  // Backspace repeated twice clears the field
    Expect("", 0, 0);
}

TEST_F(StringEdit, KoreanTextIsEditedByCharacter)
{
    m_Unit->Set_strText("a\xEA\xB0\x80\xEB\x82\x98");  // a, GA, NA
    ks::win32::Window_IME_Edit(m_Node, true);
    Expect("a\xEA\xB0\x80\xEB\x82\x98", 3, 3);
    Char(8);
    Expect("a\xEA\xB0\x80", 2, 2);
}

TEST_F(StringEdit, EditsAreReportedToTheCurrentEventTable)
{
    m_Unit->Set_strText("a");
    ks::win32::Window_IME_Edit(m_Node, true);
    Type("b");
    Char(13);  // Enter: the end of a single-line edit
    typedef std::pair<int32_t, std::string> Code;
    // Start (2) with the text, a change (3) for the caret put at the end, one per key, the end (1).
    EXPECT_EQ(Triggers(), (std::vector<Code>{{2, "a"}, {3, "a"}, {3, "ab"}, {1, "ab"}}));
}

TEST_F(StringEdit, PasswordFieldKeepsItsTextAndShowsStars)
{
    m_Unit->m_Password = true;
    ks::win32::Window_IME_Edit(m_Node, true);
    EXPECT_TRUE(KW32_IME::GetInstance()->IsPassword());
    Type("pw1");
    Char(0xEA);  // not ASCII: refused in a password field
    Expect("pw1", 3, 3);
    EXPECT_EQ(m_Unit->Get_DisplayText(), "***");
}

TEST_F(StringEdit, DetachingWritesTheTextBackAndClearsTheEditFlag)
{
    m_Unit->Set_strText("key");
    ks::win32::Window_IME_Edit(m_Node, true);
    Type("s");
    m_Unit->Set_isTextChanged(false);
    ks::win32::Window_IME_Edit(m_Node, false);
    EXPECT_FALSE(m_Unit->Get_WinEdit());
    EXPECT_EQ(KW32_IME::GetInstance()->GetUnit(), nullptr);
    EXPECT_EQ(m_Unit->Get_strText(), "keys");
    EXPECT_TRUE(m_Unit->Get_isTextChanged());  // resolved again on detach
    // Typing no longer reaches it.
    Type("x");
    EXPECT_EQ(m_Unit->Get_strText(), "keys");

    // Enter ends a single-line field the same way.
    ks::win32::Window_IME_Edit(m_Node, true);
    Type("!");
    Char(13);
    EXPECT_EQ(KW32_IME::GetInstance()->GetUnit(), nullptr);
    EXPECT_EQ(m_Unit->Get_strText(), "keys!");
}

TEST(IMEScene, AnswersForStringUnitsOnly)
{
    KS_UIIMEScene* scene = KS_UIIMEScene::GetInstance();
    KS_UI_Unit_Color color;
    KS_UI_Unit_String text;
    text.m_Password = true;
    text.Set_MultiLine(true);
    EXPECT_FALSE(scene->IsStringUnit(&color));
    EXPECT_FALSE(scene->IsStringUnit(nullptr));
    EXPECT_TRUE(scene->IsStringUnit(&text));
    EXPECT_TRUE(scene->GetPassword(&text));
    EXPECT_TRUE(scene->GetMultiLine(&text));
    EXPECT_FALSE(scene->GetPassword(&color));
    EXPECT_EQ(scene->GetText(&color), "");
    scene->SetText(&color, "ignored");
    scene->SetCaret(&text, 4, 1);
    EXPECT_EQ(text.m_EditCaret, 4);
    EXPECT_EQ(text.m_EditAnchor, 1);
    EXPECT_EQ(scene->GetEventID(nullptr), 0);
    int32_t x = -1, y = -1;
    EXPECT_EQ(scene->SetNodeEdit(nullptr, true, &x, &y), nullptr);
    EXPECT_EQ(x, -1);
}
