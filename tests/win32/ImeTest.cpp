// IME text editor on a test window whose OnMessage offers every message to the editor first, with
// a fake String unit and event queue, and an IME that answers as a Korean one does (Wine runs
// none): the message table as rows, attach and detach codes, the clipboard, the candidate window.
#include <windows.h>
#include <imm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "win32/KW32_IME.h"

namespace w = ks::win32;
using kelvra_test::CP949;
using kelvra_test::MakeWindow;
using kelvra_test::TestWindow;
using kelvra_test::WindowPtr;
using kelvra_test::Wide;

namespace {

// Korean in UTF-8: 가 (B0 A1), 나 (B3 AA), and 갂 (81 41), whose trail byte is below 0x80.
const std::string GA = "\xEA\xB0\x80";
const std::string NA = "\xEB\x82\x98";
const std::string GAK = "\xEA\xB0\x82";

// Stands in for a string unit: FakeScene casts KS_UI_Unit pointers back to this struct. endChars
// and anchorChars record the last SetCaret in characters and stay -1 until the first call. renders
// counts SetRenderString calls, and edit is what SetNodeEdit last set.
struct FakeUnit {
    bool isString = true;
    std::string text;  // UTF-8
    bool password = false;
    bool multiLine = false;
    int32_t endChars = -1;
    int32_t anchorChars = -1;
    int renders = 0;
    bool edit = false;
};

// Stands in for a scene node. eventID answers GetEventID, and unit is what SetNodeEdit hands back,
// or nothing when it is null. left and bottom are written out as the candidate position.
struct FakeNode {
    int32_t eventID = 0;
    FakeUnit* unit = nullptr;
    int32_t left = 0, bottom = 0;
};

// One PushGUITrigger call as it arrived. The text is kept as given, and the tests compare it with
// CP949 strings.
struct Trigger {
    FakeNode* node;
    std::string text;  // code page 949
    int32_t eventID;
    int32_t code;
};

// FakeScene's U and N undo these casts, so whatever the editor passes to the scene arrives back
// there as the fake.
ks::ui::KS_UI_Unit* AsUnit(FakeUnit* unit) { return reinterpret_cast<ks::ui::KS_UI_Unit*>(unit); }
ks::ui::KS_UIModelDraw* AsNode(FakeNode* node) { return reinterpret_cast<ks::ui::KS_UIModelDraw*>(node); }

// Answers every scene call by reading or writing the fakes directly and records each trigger. The
// tests can then check the editor through what reached the unit and the queue.
class FakeScene : public w::KI_IMEScene {
public:
    bool IsStringUnit(ks::ui::KS_UI_Unit* unit) override { return U(unit)->isString; }
    bool GetPassword(ks::ui::KS_UI_Unit* unit) override { return U(unit)->password; }
    bool GetMultiLine(ks::ui::KS_UI_Unit* unit) override { return U(unit)->multiLine; }
    std::string GetText(ks::ui::KS_UI_Unit* unit) override { return U(unit)->text; }
    void SetText(ks::ui::KS_UI_Unit* unit, const std::string& utf8) override { U(unit)->text = utf8; }
    void SetCaret(ks::ui::KS_UI_Unit* unit, int32_t endChars, int32_t anchorChars) override
    {
        U(unit)->endChars = endChars;
        U(unit)->anchorChars = anchorChars;
    }
    void SetRenderString(ks::ui::KS_UI_Unit* unit) override { ++U(unit)->renders; }
    int32_t GetEventID(ks::ui::KS_UIModelDraw* node) override { return N(node)->eventID; }
    void PushGUITrigger(ks::ui::KS_UIModelDraw* node, const std::string& text, int32_t eventID,
                        int32_t code) override
    {
        m_Triggers.push_back(Trigger{N(node), text, eventID, code});
    }
    // Counts every call, even for a node without a unit, which returns null and leaves x and y
    // unwritten. With a unit, it sets the unit's edit flag and writes the node's left and bottom
    // to x and y.
    ks::ui::KS_UI_Unit* SetNodeEdit(ks::ui::KS_UIModelDraw* node, bool on, int32_t* x,
                                    int32_t* y) override
    {
        FakeNode* fake = N(node);
        ++m_NodeEdits;
        if (!fake->unit)
            return nullptr;
        fake->unit->edit = on;
        *x = fake->left;
        *y = fake->bottom;
        return AsUnit(fake->unit);
    }

    // The codes of the recorded triggers in order, for comparing with a row's expected list.
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const Trigger& t : m_Triggers)
            codes.push_back(t.code);
        return codes;
    }

    std::vector<Trigger> m_Triggers;
    int m_NodeEdits = 0;

private:
    static FakeUnit* U(ks::ui::KS_UI_Unit* unit) { return reinterpret_cast<FakeUnit*>(unit); }
    static FakeNode* N(ks::ui::KS_UIModelDraw* node) { return reinterpret_cast<FakeNode*>(node); }
};

// What the stand-in IME answers, in code page 949.
std::string g_Composition;
std::string g_Result;

// GCS_RESULTSTR selects g_Result and every other index selects g_Composition. At most size bytes
// are copied, and the count copied is returned with no terminator added.
LONG WINAPI FakeGetCompositionString(HIMC, DWORD index, LPVOID buffer, DWORD size)
{
    const std::string& text = index == GCS_RESULTSTR ? g_Result : g_Composition;
    const DWORD count = std::min<DWORD>(size, static_cast<DWORD>(text.size()));
    memcpy(buffer, text.data(), count);
    return static_cast<LONG>(count);
}

// Real context and candidate functions with only the composition string faked. The
// candidate-window test can therefore read back, through the real context, what the editor set.
const w::KSS_IMEFunctions kKoreanIme = {&ImmGetContext, &ImmReleaseContext,
                                        &FakeGetCompositionString, &ImmSetCandidateWindow};

// Sets both VK_SHIFT and VK_LSHIFT in this thread's key state, with 0x80 as the pressed bit. A
// check on either key sees the press while a message is being sent.
void SetShift(bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    keys[VK_LSHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// One message to send, the Shift state during it and what the fake IME answers while it runs. A
// null answer leaves the previous g_Composition or g_Result in place.
struct Step {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool shift;
    const char* composition;  // UTF-8 answers of the IME for this step
    const char* result;
};

Step Key(WPARAM key, bool shift = false) { return {WM_KEYDOWN, key, 1, shift, nullptr, nullptr}; }
// For WM_CHAR the repeat count goes in lParam, the count the Backspace rows vary between 1, 2 and
// 3.
Step Char(WPARAM code, int repeat = 1, bool shift = false)
{
    return {WM_CHAR, code, repeat, shift, nullptr, nullptr};
}
Step Start() { return {WM_IME_STARTCOMPOSITION, 0, 0, false, nullptr, nullptr}; }
Step End() { return {WM_IME_ENDCOMPOSITION, 0, 0, false, nullptr, nullptr}; }
// Steps hold raw pointers, so each string is kept alive in a static list for the whole run. A
// vector of unique_ptr keeps every c_str valid even as the vector grows.
Step Compose(const std::string& composition)
{
    static std::vector<std::unique_ptr<std::string>> keep;
    keep.push_back(std::make_unique<std::string>(composition));
    return {WM_IME_COMPOSITION, 0, GCS_COMPSTR, false, keep.back()->c_str(), nullptr};
}
// Without next, the message flags only a result; with next, it flags result and composition
// together. For example, Commit(GA, NA) sends GCS_RESULTSTR | GCS_COMPSTR with result GA and
// composition NA. next is stored even when empty, so the composition answer becomes empty too.
Step Commit(const std::string& result, const std::string& next = "")
{
    static std::vector<std::unique_ptr<std::string>> keep;
    keep.push_back(std::make_unique<std::string>(result));
    const char* r = keep.back()->c_str();
    keep.push_back(std::make_unique<std::string>(next));
    return {WM_IME_COMPOSITION, 0, next.empty() ? GCS_RESULTSTR : (GCS_RESULTSTR | GCS_COMPSTR), false,
            keep.back()->c_str(), r};
}

// A test window that offers every message to its editor first.
class ImeTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    // A fresh editor, window, unit and node.
    void Reset()
    {
        // The old window goes first, because its handler captures this and calls m_Ime, which is
        // replaced below.
        m_Window.reset();
        m_Scene.m_Triggers.clear();
        m_Unit = FakeUnit();
        m_Node = FakeNode();
        // A new editor on every reset, wired to the fake scene and the fake Korean answers, so no
        // state carries from one table row to the next.
        m_Ime = std::make_unique<w::KW32_IME>();
        m_Ime->SetScene(&m_Scene);
        m_Ime->SetIMEFunctions(&kKoreanIme);
        m_Window = MakeWindow("IME", {10, 10, 310, 110});
        ASSERT_NE(m_Window->GetHwnd(), nullptr);
        m_Window->EnterWindowMap();
        // m_Consumed takes only the answer for the message Send is sending, not that of any other
        // message the window receives meanwhile.
        m_Window->m_Handler = [this](UINT message, WPARAM wParam, LPARAM lParam) {
            const bool consumed = m_Ime->OnMessage(m_Window->GetHwnd(), message, wParam, lParam);
            if (message == m_Current)
                m_Consumed = consumed;
            return consumed;
        };
        // Links the node to the unit and gives it event ID 77, which every trigger check expects.
        m_Node.unit = &m_Unit;
        m_Node.eventID = 77;
        SetShift(false);
    }

    // Releases Shift so the thread's key state does not carry into the next test.
    void TearDown() override
    {
        SetShift(false);
        m_Window.reset();
    }

    // Fills the unit before SetTarget, so the text and flags are in place when the editor attaches
    // through the scene.
    void Attach(const std::string& text, bool multiLine = false, bool password = false)
    {
        m_Unit.text = text;
        m_Unit.multiLine = multiLine;
        m_Unit.password = password;
        m_Ime->SetTarget(AsUnit(&m_Unit), AsNode(&m_Node), 0);
    }

    // Sets Shift and the IME answers, then sends synchronously, so the handler has run when
    // SendMessageA returns. It then clears m_Current and Shift and returns whether the editor
    // consumed this message.
    bool Send(const Step& step)
    {
        SetShift(step.shift);
        if (step.composition)
            g_Composition = CP949(step.composition);
        if (step.result)
            g_Result = CP949(step.result);
        m_Current = step.message;
        m_Consumed = false;
        SendMessageA(m_Window->GetHwnd(), step.message, step.wParam, step.lParam);
        m_Current = 0;
        SetShift(false);
        return m_Consumed;
    }

    FakeScene m_Scene;
    FakeUnit m_Unit;
    FakeNode m_Node;
    std::unique_ptr<w::KW32_IME> m_Ime;
    WindowPtr<TestWindow> m_Window;
    UINT m_Current = 0;
    bool m_Consumed = false;
};

// caret, anchor and selEnd count bytes of the code page 949 buffer, while endChars and anchorChars
// count characters. For GA + "a" after Home and Right, caret is 2 but endChars is 1. lastConsumed
// is the answer to the final step only.
struct Row {
    const char* name;
    std::string start;  // the unit's text, UTF-8
    bool multiLine, password;
    std::vector<Step> steps;
    std::string text;     // the edit buffer afterwards, UTF-8
    std::string display;  // what the unit shows; empty: the same as the text
    int32_t caret, anchor, selEnd, endChars, anchorChars;
    bool lastConsumed;
    std::vector<int32_t> codes;  // triggers after the attach's code 2
    bool attached;
};

TEST_F(ImeTest, MessageTable)
{
    const std::string A_GAK = "a" + GAK;
    // In code page 949 each syllable here takes two bytes. The two-result row ends at byte 5 and
    // character 3: two syllables of two bytes each, then '!'.
    const Row rows[] = {
        {"typing inserts at the caret", "ac", false, false, {Key(VK_LEFT), Char('b')},
         "abc", "", 2, 2, 2, 2, 2, true, {3, 3}, true},
        {"Home, then Shift+End selects all", "abc", false, false, {Key(VK_HOME), Key(VK_END, true)},
         "abc", "", 3, 0, 3, 3, 0, true, {3, 3}, true},
        {"Shift+Left selects back, Right collapses right", "abc", false, false,
         {Key(VK_LEFT, true), Key(VK_RIGHT)}, "abc", "", 3, 3, 3, 3, 3, true, {3, 3}, true},
        {"Left collapses a selection left", "abcd", false, false,
         {Key(VK_LEFT, true), Key(VK_LEFT, true), Key(VK_LEFT)}, "abcd", "", 2, 2, 2, 2, 2, true,
         {3, 3, 3}, true},
        {"Right over a two-byte character: two bytes, one character", GA + "a", false, false,
         {Key(VK_HOME), Key(VK_RIGHT)}, GA + "a", "", 2, 2, 2, 1, 1, true, {3, 3}, true},
        {"Left over a syllable whose trail is below 0x80", A_GAK, false, false, {Key(VK_LEFT)},
         A_GAK, "", 1, 1, 1, 1, 1, true, {3}, true},
        {"Backspace removes that syllable whole", A_GAK, false, false, {Char(8)}, "a", "", 1, 1,
         1, 1, 1, true, {3}, true},
        {"Backspace removes a two-byte character", GA + NA, false, false, {Char(8)}, GA, "", 2,
         2, 2, 1, 1, true, {3}, true},
        {"Delete removes the two-byte character at the caret", GA + "b", false, false,
         {Key(VK_HOME), Key(VK_DELETE)}, "b", "", 0, 0, 0, 0, 0, true, {3, 3}, true},
        {"Delete at the end does nothing", "ab", false, false, {Key(VK_DELETE)}, "ab", "", 2, 2,
         2, 2, 2, true, {}, true},
        {"Backspace with repeat count 2 clears the text", "hello", false, false, {Char(8, 2)}, "",
         "", 0, 0, 0, 0, 0, true, {3}, true},
        {"Backspace with repeat count 3 is left to the window", "hello", false, false,
         {Char(8, 3)}, "hello", "", 5, 5, 5, 5, 5, false, {}, true},
        {"Backspace at the start is left to the window", "ab", false, false,
         {Key(VK_HOME), Char(8)}, "ab", "", 0, 0, 0, 0, 0, false, {3}, true},
        {"Backspace deletes the selection", "abcd", false, false,
         {Key(VK_LEFT, true), Key(VK_LEFT, true), Char(8)}, "ab", "", 2, 2, 2, 2, 2, true,
         {3, 3, 3}, true},
        {"Ctrl+A selects all, typing replaces it", "abc", false, false, {Char(1), Char('z')}, "z",
         "", 1, 1, 1, 1, 1, true, {3, 3}, true},
        {"Insert stops typing until pressed again", "", false, false,
         {Key(VK_INSERT), Char('x'), Key(VK_INSERT), Char('y')}, "y", "", 1, 1, 1, 1, 1, true,
         {3}, true},
        {"other control characters are swallowed", "ab", false, false, {Char(27), Char(2)}, "ab",
         "", 2, 2, 2, 2, 2, true, {}, true},
        {"other keys are left to the window", "ab", false, false, {Key(VK_F1)}, "ab", "", 2, 2, 2,
         2, 2, false, {}, true},
        {"input language change is swallowed", "ab", false, false,
         {{WM_INPUTLANGCHANGE, 0, 0, false, nullptr, nullptr}}, "ab", "", 2, 2, 2, 2, 2, true, {},
         true},
        {"Enter in a multi-line field: a line break, no character", "ab", true, false,
         {Char(13), Char('c')}, "ab\nc", "", 4, 4, 4, 3, 3, true, {3, 3}, true},
        {"Tab in a multi-line field: a tab; Shift+Tab nothing", "a", true, false,
         {Char(9), Char(9, 1, true)}, "a\t", "", 2, 2, 2, 2, 2, true, {3}, true},
        {"Enter in a single-line field ends the edit", "ab", false, false, {Char(13)}, "ab", "",
         2, 2, 2, 2, 2, true, {1}, false},
        {"Tab ends with 4", "ab", false, false, {Char(9)}, "ab", "", 2, 2, 2, 2, 2, true, {4},
         false},
        {"Shift+Tab ends with 5", "ab", false, false, {Char(9, 1, true)}, "ab", "", 2, 2, 2, 2, 2,
         true, {5}, false},
        {"Tab in a multi-line password field ends the edit", "", true, true, {Char(9)}, "", "", 0,
         0, 0, 0, 0, true, {4}, false},
        {"password: characters above 127 are dropped", "", false, true, {Char(0xB0), Char('a')},
         "a", "", 1, 1, 1, 1, 1, true, {3}, true},
        {"password: no composition is shown", "a", false, true, {Start(), Compose(GA)}, "a", "",
         1, 1, 1, 1, 1, false, {}, true},
        {"a composition shows at the caret and is the selected character", "ab", false, false,
         {Key(VK_LEFT), Start(), Compose(GA)}, "ab", "a" + GA + "b", 1, 1, 1, 2, 1, false, {3, 3},
         true},
        {"a result of two characters: four bytes, four echoes dropped", "", false, false,
         {Start(), Compose(GA), Commit(GA + NA), End(), Char(0xB0), Char(0xA1), Char(0xB3),
          Char(0xAA), Char('!')},
         GA + NA + "!", "", 5, 5, 5, 3, 3, true, {3, 3, 3, 3}, true},
        {"a result that comes with the next composition", "", false, false,
         {Start(), Compose(GA), Commit(GA, NA)}, GA, GA + NA, 2, 2, 2, 2, 1, false, {3, 3}, true},
        {"two syllables typed one after the other", "", false, false,
         {Start(), Compose(GA), Commit(GA, NA), Commit(NA), End()}, GA + NA, "", 4, 4, 4, 2, 2,
         false, {3, 3, 3, 3}, true},
        {"while composing, editing keys do nothing", "ab", false, false,
         {Start(), Compose(GA), Key(VK_LEFT), Key(VK_HOME), Key(VK_END), Key(VK_DELETE), Char(1),
          Char(8)},
         "ab", "ab" + GA, 2, 2, 2, 3, 2, false, {3}, true},
        {"a composition replaces the selection", "abc", false, false, {Char(1), Start()}, "", "",
         0, 0, 0, 0, 0, true, {3, 3}, true},
    };
    // Each row starts from a fresh editor and must first see exactly the attach's code 2. That
    // code is then cleared, so row.codes lists only what the steps caused.
    for (const Row& row : rows) {
        Reset();
        Attach(row.start, row.multiLine, row.password);
        ASSERT_EQ(m_Scene.Codes(), std::vector<int32_t>{2}) << row.name;
        m_Scene.m_Triggers.clear();
        bool consumed = false;
        for (const Step& step : row.steps)
            consumed = Send(step);
        // An empty display means the unit shows the buffer's text. Composition rows differ,
        // because the unit shows the open syllable inside the text while the buffer does not hold
        // it yet.
        const std::string display = row.display.empty() ? row.text : row.display;
        EXPECT_EQ(m_Ime->GetText(), CP949(row.text)) << row.name;
        EXPECT_EQ(m_Unit.text, display) << row.name;
        EXPECT_EQ(m_Ime->GetCaret(), row.caret) << row.name;
        EXPECT_EQ(m_Ime->GetAnchor(), row.anchor) << row.name;
        EXPECT_EQ(m_Ime->GetSelEnd(), row.selEnd) << row.name;
        // The expected length is the byte count of the row's text after conversion to code page
        // 949.
        EXPECT_EQ(m_Ime->GetLength(), static_cast<int32_t>(CP949(row.text).size())) << row.name;
        EXPECT_EQ(m_Ime->GetEndChars(), row.endChars) << row.name;
        EXPECT_EQ(m_Ime->GetAnchorChars(), row.anchorChars) << row.name;
        EXPECT_EQ(consumed, row.lastConsumed) << row.name;
        EXPECT_EQ(m_Scene.Codes(), row.codes) << row.name;
        EXPECT_EQ(m_Ime->IsActive(), row.attached) << row.name;
        // A detached editor has no unit, so the unit's caret is checked only while attached.
        if (row.attached) {
            EXPECT_EQ(m_Unit.endChars, row.endChars) << row.name;
            EXPECT_EQ(m_Unit.anchorChars, row.anchorChars) << row.name;
        } else {
            EXPECT_EQ(m_Ime->GetUnit(), nullptr) << row.name;
        }
        // Every trigger names the node and its Event unit.
        for (const Trigger& t : m_Scene.m_Triggers) {
            EXPECT_EQ(t.node, &m_Node) << row.name;
            EXPECT_EQ(t.eventID, 77) << row.name;
        }
    }
}

TEST_F(ImeTest, AttachAndDetachCodes)
{
    FakeUnit other;
    other.text = "second";
    FakeNode otherNode;
    otherNode.unit = &other;
    otherNode.eventID = 5;

    // Nothing is edited before an attach: nothing is consumed.
    EXPECT_FALSE(Send(Char('x')));

    // The caret lands at byte 3, after the two-byte syllable and the digit, which is character 2
    // in the unit.
    Attach(GA + "1");
    ASSERT_EQ(m_Scene.m_Triggers.size(), 1u);
    EXPECT_EQ(m_Scene.m_Triggers[0].code, 2);
    EXPECT_EQ(m_Scene.m_Triggers[0].text, CP949(GA + "1"));
    EXPECT_EQ(m_Scene.m_Triggers[0].eventID, 77);
    EXPECT_TRUE(m_Ime->IsActive());
    EXPECT_EQ(m_Ime->GetCaret(), 3);
    EXPECT_EQ(m_Unit.endChars, 2);
    EXPECT_EQ(m_Unit.anchorChars, 2);

    // The same unit and node again with code 0: nothing.
    m_Ime->SetTarget(AsUnit(&m_Unit), AsNode(&m_Node), 0);
    EXPECT_EQ(m_Scene.m_Triggers.size(), 1u);

    // The typed digit queues a code 3 trigger, so after the switch the list holds attach, typing,
    // the first unit's end and the second unit's attach.
    Send(Char('2'));
    // Another unit: the first gets its text back (UTF-8) and ends with 1, the second starts.
    const int rendersBefore = m_Unit.renders;
    m_Ime->SetTarget(AsUnit(&other), AsNode(&otherNode), 0);
    EXPECT_EQ(m_Unit.text, GA + "12");
    EXPECT_EQ(m_Unit.renders, rendersBefore + 1);
    ASSERT_EQ(m_Scene.m_Triggers.size(), 4u);
    EXPECT_EQ(m_Scene.m_Triggers[2].code, 1);
    EXPECT_EQ(m_Scene.m_Triggers[2].node, &m_Node);
    EXPECT_EQ(m_Scene.m_Triggers[2].text, CP949(GA + "12"));
    EXPECT_EQ(m_Scene.m_Triggers[3].code, 2);
    EXPECT_EQ(m_Scene.m_Triggers[3].node, &otherNode);
    EXPECT_EQ(m_Scene.m_Triggers[3].eventID, 5);
    EXPECT_EQ(m_Ime->GetText(), "second");

    // The same unit with a code: it ends with that code and starts again.
    m_Scene.m_Triggers.clear();
    m_Ime->SetTarget(AsUnit(&other), AsNode(&otherNode), 9);
    EXPECT_EQ(m_Scene.Codes(), (std::vector<int32_t>{9, 2}));

    // Detach with a code.
    m_Scene.m_Triggers.clear();
    m_Ime->SetTarget(nullptr, nullptr, 7);
    EXPECT_EQ(m_Scene.Codes(), std::vector<int32_t>{7});
    EXPECT_FALSE(m_Ime->IsActive());
    EXPECT_FALSE(Send(Char('x')));

    // Refused: a unit of another kind, and a text too long to come back whole.
    FakeUnit notString;
    notString.isString = false;
    FakeUnit huge;
    huge.text.assign(3000, 'h');
    // Each refused unit is tried in turn. huge must stay at 3,000 bytes, so a refusal leaves the
    // unit's text untouched.
    for (FakeUnit* unit : {&notString, &huge}) {
        m_Scene.m_Triggers.clear();
        m_Ime->SetTarget(AsUnit(unit), AsNode(&m_Node), 0);
        EXPECT_EQ(m_Ime->GetUnit(), nullptr);
        EXPECT_FALSE(m_Ime->IsActive());
        EXPECT_TRUE(m_Scene.m_Triggers.empty());
        EXPECT_EQ(huge.text.size(), 3000u);
    }

    // No scene, no editing.
    w::KW32_IME alone;
    alone.SetTarget(AsUnit(&m_Unit), AsNode(&m_Node), 0);
    EXPECT_EQ(alone.GetUnit(), nullptr);

    // A password unit's flag is taken; a plain one after it clears it.
    FakeUnit secret;
    secret.password = true;
    m_Ime->SetTarget(AsUnit(&secret), AsNode(&m_Node), 0);
    EXPECT_TRUE(m_Ime->IsPassword());
    m_Ime->SetTarget(AsUnit(&m_Unit), AsNode(&m_Node), 0);
    EXPECT_FALSE(m_Ime->IsPassword());
}

// Each trigger carries the buffer as it stood when it was queued. That is empty at attach, then
// each new text. Enter in this single-line field ends the edit with code 1 and the text of that
// moment.
TEST_F(ImeTest, TriggersCarryTheTextOfTheirMoment)
{
    Attach("");
    Send(Char('a'));
    Send(Char('b'));
    Send(Char(8));
    Send(Char(13));
    std::vector<std::string> texts;
    for (const Trigger& t : m_Scene.m_Triggers)
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "a", "ab", "a", "a"}));
    EXPECT_EQ(m_Scene.Codes(), (std::vector<int32_t>{2, 3, 3, 3, 1}));
}

TEST_F(ImeTest, ClipboardCopiesAndPastes)
{
    const HWND hwnd = m_Window->GetHwnd();
    Attach(GA + "bc" + NA);

    // No selection: the whole text; as UTF-16 for every reader.
    ASSERT_TRUE(kelvra_test::SetClipboardText(hwnd, L"before"));
    // Control keys arrive as WM_CHAR codes: 3 for Ctrl+C, 24 for Ctrl+X and 22 for Ctrl+V.
    EXPECT_TRUE(Send(Char(3)));
    EXPECT_EQ(kelvra_test::GetClipboardText(hwnd), Wide(GA + "bc" + NA));

    // Ctrl+X copies the selection and cuts nothing.
    Send(Key(VK_LEFT, true));
    Send(Key(VK_LEFT, true));
    // The two Shift+Left steps from the end select the last two characters: one single-byte letter
    // and one two-byte syllable.
    m_Scene.m_Triggers.clear();
    EXPECT_TRUE(Send(Char(24)));
    EXPECT_EQ(kelvra_test::GetClipboardText(hwnd), Wide("c" + NA));
    EXPECT_EQ(m_Ime->GetText(), CP949(GA + "bc" + NA));
    EXPECT_TRUE(m_Scene.m_Triggers.empty());

    // Ctrl+V replaces the selection with the clipboard text in one step.
    ASSERT_TRUE(kelvra_test::SetClipboardText(hwnd, Wide(NA + "xy")));
    EXPECT_TRUE(Send(Char(22)));
    EXPECT_EQ(m_Ime->GetText(), CP949(GA + "b" + NA + "xy"));
    EXPECT_EQ(m_Unit.text, GA + "b" + NA + "xy");
    // The caret at 7 counts two bytes for GA, one for b, two for NA and two for xy.
    EXPECT_EQ(m_Ime->GetCaret(), 7);
    EXPECT_EQ(m_Scene.Codes(), std::vector<int32_t>{3});

    // An empty clipboard pastes nothing.
    ASSERT_TRUE(kelvra_test::SetClipboardText(hwnd, L""));
    m_Scene.m_Triggers.clear();
    EXPECT_TRUE(Send(Char(22)));
    EXPECT_EQ(m_Ime->GetText(), CP949(GA + "b" + NA + "xy"));
    EXPECT_TRUE(m_Scene.m_Triggers.empty());

    // A password field copies nothing: the clipboard keeps what it had.
    FakeUnit secret;
    secret.text = "hunter2";
    secret.password = true;
    m_Ime->SetTarget(AsUnit(&secret), AsNode(&m_Node), 0);
    ASSERT_TRUE(kelvra_test::SetClipboardText(hwnd, L"kept"));
    EXPECT_TRUE(Send(Char(3)));
    EXPECT_TRUE(Send(Char(24)));
    EXPECT_EQ(kelvra_test::GetClipboardText(hwnd), L"kept");
}

TEST_F(ImeTest, TextStaysWithinWhatTheUnitTakes)
{
    // The unit takes 2,047 bytes of UTF-8 and a terminator: 2,046 is the most.
    Attach(std::string(2046, 'a'));
    ASSERT_TRUE(m_Ime->IsActive());
    m_Scene.m_Triggers.clear();
    // A full buffer still consumes the key, but it adds nothing and queues no trigger.
    EXPECT_TRUE(Send(Char('b')));
    EXPECT_EQ(m_Ime->GetLength(), 2046);
    EXPECT_TRUE(m_Scene.m_Triggers.empty());

    ASSERT_TRUE(kelvra_test::SetClipboardText(m_Window->GetHwnd(), L"zz"));
    // A paste that would pass 2,046 bytes leaves the length where it was.
    EXPECT_TRUE(Send(Char(22)));
    EXPECT_EQ(m_Ime->GetLength(), 2046);

    // Room again after a deletion.
    Send(Char(8));
    // The Backspace above freed one byte, so c fits and the unit gets the same text.
    Send(Char('c'));
    EXPECT_EQ(m_Ime->GetText(), std::string(2045, 'a') + "c");
    EXPECT_EQ(m_Unit.text, m_Ime->GetText());
}

TEST_F(ImeTest, CandidateWindowGoesWhereTheAttacherSaid)
{
    const HWND hwnd = m_Window->GetHwnd();
    // Reads the real candidate form through this window's context. Without an input context there
    // is nothing to read, so the test is skipped.
    HIMC context = ImmGetContext(hwnd);
    if (!context)
        GTEST_SKIP() << "no input context for the window under this Wine";
    Attach("ab");
    auto candidate = [&] {
        CANDIDATEFORM form = {};
        ImmGetCandidateWindow(context, 0, &form);
        return form;
    };
    // The position set here appears in the candidate form once a composition starts.
    m_Ime->SetCandidatePos(10, 20);
    Send(Start());
    CANDIDATEFORM form = candidate();
    EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_CANDIDATEPOS));
    EXPECT_EQ(form.ptCurrentPos.x, 10);
    EXPECT_EQ(form.ptCurrentPos.y, 20);

    // A later position reaches the form when the candidate window opens. The notification itself
    // is left to the window rather than consumed.
    m_Ime->SetCandidatePos(30, 45);
    EXPECT_FALSE(Send({WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0, false, nullptr, nullptr}));
    form = candidate();
    EXPECT_EQ(form.ptCurrentPos.x, 30);
    EXPECT_EQ(form.ptCurrentPos.y, 45);
    ImmReleaseContext(hwnd, context);
}

TEST_F(ImeTest, WindowImeEditAttachesTheNodesStringUnit)
{
    // This test uses the shared instance, not m_Ime, and routes the window's messages to it. Its
    // scene and functions are set back to null at the end so later tests do not inherit them.
    w::KW32_IME* ime = w::KW32_IME::GetInstance();
    ASSERT_NE(ime, nullptr);
    ime->SetScene(&m_Scene);
    ime->SetIMEFunctions(&kKoreanIme);
    m_Window->m_Handler = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        return ime->OnMessage(m_Window->GetHwnd(), message, wParam, lParam);
    };
    m_Unit.text = "name";
    m_Node.left = 40;
    m_Node.bottom = 90;

    // Turns on the node's edit flag through SetNodeEdit and attaches the unit it returns, with
    // caret and anchor at the end of the four-byte text. The node's left and bottom become the
    // candidate position. The codes show the attach's 2 followed by a 3.
    w::Window_IME_Edit(AsNode(&m_Node), true);
    EXPECT_TRUE(m_Unit.edit);
    EXPECT_EQ(ime->GetUnit(), AsUnit(&m_Unit));
    EXPECT_EQ(ime->GetCandX(), 40);
    EXPECT_EQ(ime->GetCandY(), 90);
    EXPECT_EQ(ime->GetCaret(), 4);
    EXPECT_EQ(ime->GetAnchor(), 4);
    EXPECT_EQ(m_Scene.Codes(), (std::vector<int32_t>{2, 3}));

    // While a composition is open the caret stays where it is.
    Send(Key(VK_HOME));
    Send(Start());
    Send(Compose(GA));
    m_Scene.m_Triggers.clear();
    w::Window_IME_Edit(AsNode(&m_Node), true);
    EXPECT_EQ(ime->GetCaret(), 0);
    EXPECT_TRUE(m_Scene.m_Triggers.empty());
    Send(End());

    // Off: the edit flag is cleared and the editor detached.
    m_Scene.m_Triggers.clear();
    w::Window_IME_Edit(AsNode(&m_Node), false);
    EXPECT_FALSE(m_Unit.edit);
    EXPECT_EQ(ime->GetUnit(), nullptr);
    EXPECT_EQ(m_Scene.Codes(), std::vector<int32_t>{1});

    // A node without a String unit detaches too; so does Window_IME_Stop.
    FakeNode bare;
    w::Window_IME_Edit(AsNode(&m_Node), true);
    m_Scene.m_Triggers.clear();
    w::Window_IME_Edit(AsNode(&bare), true);
    EXPECT_EQ(ime->GetUnit(), nullptr);
    EXPECT_EQ(m_Scene.Codes(), std::vector<int32_t>{1});
    w::Window_IME_Edit(AsNode(&m_Node), true);
    m_Scene.m_Triggers.clear();
    w::Window_IME_Stop();
    EXPECT_EQ(ime->GetUnit(), nullptr);
    EXPECT_EQ(m_Scene.Codes(), std::vector<int32_t>{1});
    // A null node leaves the editor detached.
    w::Window_IME_Edit(nullptr, true);
    EXPECT_EQ(ime->GetUnit(), nullptr);

    ime->SetScene(nullptr);
    ime->SetIMEFunctions(nullptr);
}

}  // namespace
