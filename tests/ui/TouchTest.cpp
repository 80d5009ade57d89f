// Pointer input: the UI context's dispatch (offering order, pointer state, bring to front, the
// select node) and the tree's traversals and gestures, replayed on small trees.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TouchFixture.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIIMEScene.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"
#include "win32/KW32_IME.h"

using namespace ks::ui;
using touchtest::TouchScene;

namespace {

// A 400 x 400 root centred at (200, 200) holding `children`.
std::string Root(const std::string& children, const std::string& rootUnits = "")
{
    // Root("") gives {"Name":"root","At":[200,200],"Size":[400,400],"Show":1,"Children":[]}, so
    // the root covers (0, 0) to (400, 400); a non-empty `rootUnits` adds a "Units" block between
    // "Show" and "Children".
    return R"({"Name":"root","At":[200,200],"Size":[400,400],"Show":1)" +
           (rootUnits.empty() ? std::string() : ",\"Units\":{" + rootUnits + "}") + ",\"Children\":[" + children +
           "]}";
}

// A node at (x, y) of w x h with the given unit blocks.
std::string Node(const char* name, int x, int y, int w, int h, const std::string& units,
                 const std::string& extra = "")
{
    // Shown unless `extra` gives its own "Show".
    const bool shown = extra.find("\"Show\"") == std::string::npos;
    // "Units" is always written, even when `units` is empty. `extra` goes in just before the
    // closing brace, so it must begin with a comma.
    return std::string("{\"Name\":\"") + name + "\",\"At\":[" + std::to_string(x) + "," + std::to_string(y) +
           "],\"Size\":[" + std::to_string(w) + "," + std::to_string(h) + "]" + (shown ? ",\"Show\":1" : "") +
           ",\"Units\":{" + units + "}" + extra + "}";
}

// A Button unit whose rectangle is centred on the node and reaches `half` each way: half 50 gives
// Left -50, Top -50, Right 50, Bottom 50. `flags` goes inside the block, so it must begin with a
// comma, as in ",\"Check Box\":true".
std::string Button(int event, int eventOff, const char* flags = "", int half = 50)
{
    const std::string h = std::to_string(half);
    return "\"Button\":{\"Event\":" + std::to_string(event) + ",\"Event Off\":" + std::to_string(eventOff) +
           ",\"Left\":-" + h + ",\"Top\":-" + h + ",\"Right\":" + h + ",\"Bottom\":" + h + flags + "}";
}

// A UI Event unit block. In the rows below, Call Type 6 queues Call ID and then Call End ID on the
// press; an End ID of 0 adds nothing.
std::string Event(int callType, int callID, int callEndID)
{
    return "\"UI Event\":{\"Call Type\":" + std::to_string(callType) + ",\"Call ID\":" + std::to_string(callID) +
           ",\"Call End ID\":" + std::to_string(callEndID) + "}";
}

// One replay: the trace label, the tree's JSON, the lines fed to Replay and the text Replay must
// return.
struct Row {
    const char* m_Name;
    std::string m_Tree;
    std::vector<std::string> m_Lines;
    std::string m_Expected;
};

// Each row gets a fresh TouchScene, so no pointer, hover or selection state carries from one row
// to the next.
void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_Name);
        TouchScene scene(row.m_Tree);
        EXPECT_EQ(scene.Replay(row.m_Lines), row.m_Expected);
    }
}

}  // namespace

TEST(Touch, ButtonsAndEventUnits)
{
    // First row traced: a spans 50..150 and b spans 70..170 on both axes, so (110, 110) lies in
    // both, and the later child b is reported first. In the second row, c's mesh is 290..310, but
    // its button rectangle is 250..350, so (350, 250) on its edge counts.
    RunRows({
        {"overlapping siblings: both pressed, the later child first",
         Root(Node("a", 100, 100, 100, 100, Button(11, 12)) + "," + Node("b", 120, 120, 100, 100, Button(21, 22))),
         {"down 110 110", "up 110 110"},
         "down 110 110: 21:root/b, 11:root/a, up 110 110: 22:root/b, 12:root/a"},
        {"the button's own rectangle, bounds included, beyond its mesh",
         Root(Node("c", 300, 300, 20, 20, Button(31, 0))), {"down 350 250"}, "down 350 250: 31:root/c"},
        {"an Event unit needs the point strictly inside the mesh",
         Root(Node("d", 100, 300, 20, 20, Event(6, 61, 62))), {"down 110 300", "up 110 300", "down 105 300"},
         "down 105 300: 61:root/d, 62:root/d"},
        {"press-only Event 0, Event Off 101: nothing on press, 101 on release; the press is taken",
         Root(Node("e", 200, 200, 100, 100, Button(0, 101)), Button(5, 6, "", 200)),
         {"down 200 200", "up 200 200"}, "up 200 200: 101:root/e"},
        {"a plain button without ids is not taken: the walk goes on to its parent",
         Root(Node("e", 200, 200, 100, 100, Button(0, 0)), Button(5, 6, "", 200)), {"down 200 200", "up 200 200"},
         "down 200 200: 5:root/root, up 200 200: 6:root/root"},
        {"release outside the rectangle: no trigger",
         Root(Node("f", 100, 100, 50, 50, Button(1, 2, "", 25))), {"down 100 100", "move 300 300", "up 300 300"},
         "down 100 100: 1:root/f"},
        {"Call Type 7 on release, 8 on press and release",
         Root(Node("g", 100, 100, 50, 50, Event(7, 71, 72)) + "," + Node("h", 300, 300, 50, 50, Event(8, 81, 82))),
         {"down 100 100", "up 100 100", "down 300 300", "up 300 300"},
         "up 100 100: 71:root/g, 72:root/g, down 300 300: 81:root/h, up 300 300: 82:root/h"},
        {"button triggers carry the node's value pair",
         Root(Node("v", 100, 100, 50, 50, Button(3, 4, "", 25), ",\"Value\":[2,1]")), {"down 100 100"},
         "down 100 100: 3:root/v=4294967298"},
        {"a release above and left of the client area still reaches the tree",
         Root(Node("corner", 0, 0, 100, 100, Button(0, 9))), {"down 10 10", "up -5 -5"}, "up -5 -5: 9:root/corner"},
    });
}

TEST(Touch, CheckBoxes)
{
    // Three sibling radio boxes. Each has no event ids and a half of 20, so the rectangle matches
    // its 40 x 40 mesh.
    const std::string group = Node("r1", 100, 100, 40, 40, Button(0, 0, ",\"Check Box\":true", 20)) + "," +
                              Node("r2", 200, 100, 40, 40, Button(0, 0, ",\"Check Box\":true", 20)) + "," +
                              Node("r3", 300, 100, 40, 40, Button(0, 0, ",\"Check Box\":true", 20));
    // Each case pairs the replay lines with the names of the boxes left checked, in child order.
    for (const auto& c : std::vector<std::pair<std::vector<std::string>, std::string>>{
             // A checked radio box pressed again passes the check to the first child.
             {{"down 200 100", "up 200 100"}, "r2"},
             {{"down 200 100", "up 200 100", "down 200 100", "up 200 100"}, "r1"},
             // The first child cannot be cleared: the group selects it again.
             {{"down 100 100", "up 100 100", "down 100 100", "up 100 100"}, "r1"},
         }) {
        // A new scene for each case, so each starts with no box checked.
        TouchScene scene(Root(group));
        EXPECT_EQ(scene.Replay(c.first), "");  // radio boxes queue nothing
        // The checked boxes' names are joined in child order, so "r1" means r1 alone is selected.
        std::string checked;
        for (const char* name : {"r1", "r2", "r3"})
            if (scene.Node(name)->m_Model->Get<KS_UI_Unit_Button>()->m_Selected)
                checked += name;
        EXPECT_EQ(checked, c.second);
    }

    // With Event 0, becoming checked queues nothing, so only the release of the second click
    // (Event Off 32) shows; that trigger sits on the second down line.
    RunRows({
        {"multi check: Event on becoming checked, Event Off on becoming clear; Event 0 queues nothing",
         Root(Node("m", 100, 100, 40, 40, Button(0, 32, ",\"Check Box\":true,\"Multi Check\":true", 20))),
         {"down 100 100", "up 100 100", "down 100 100", "up 100 100"}, "down 100 100: 32:root/m"},
        {"double check: a selected box queues Event Off on press and Event on release, and stays selected",
         Root(Node("d", 100, 100, 40, 40, Button(41, 42, ",\"Check Box\":true,\"Double Check\":true", 20))),
         {"down 100 100", "up 100 100", "down 100 100", "up 100 100"},
         "up 100 100: 41:root/d, down 100 100: 42:root/d, up 100 100: 41:root/d"},
    });
}

TEST(Touch, ChoiceVisitOrders)
{
    // Child Choice and Child Choice End for the root's Choice unit, and the triggers expected from
    // a press that all three stacked children cover.
    struct Case {
        int c, e;
        const char* order;
    };
    // The pairs include ones beyond the three children, reversed pairs and a value near the int
    // minimum. The expected text is the whole rule the test pins down.
    const Case cases[] = {
        {0, 0, "3:root/c3, 2:root/c2, 1:root/c1"}, {2, 2, "2:root/c2"}, {2, 5, "3:root/c3, 2:root/c2"},
        {3, 1, "3:root/c3, 1:root/c1"},           {1, 0, "1:root/c1"}, {5, 7, "3:root/c3"},
        {4, 2, "2:root/c2"},         {-2147483647, 2, "2:root/c2, 1:root/c1"},
    };
    for (const Case& c : cases) {
        // All three children sit at (200, 200) with the same size, so a press there lies inside
        // each of them. Only the Choice unit decides which are visited and in what order.
        const std::string children = Node("c1", 200, 200, 100, 100, Event(6, 1, 0)) + "," +
                                     Node("c2", 200, 200, 100, 100, Event(6, 2, 0)) + "," +
                                     Node("c3", 200, 200, 100, 100, Event(6, 3, 0));
        const std::string choice =
            "\"Choice\":{\"Child Choice\":" + std::to_string(c.c) + ",\"Child Choice End\":" + std::to_string(c.e) + "}";
        TouchScene scene(Root(children, choice));
        // On failure, the pair is streamed after the message so the failing case can be
        // identified.
        EXPECT_EQ(scene.Replay({"down 200 200"}), std::string("down 200 200: ") + c.order) << c.c << "," << c.e;
    }
}

TEST(Touch, HoverEnterLeaveAndSwallow)
{
    // low spans 150..250 and carries Event type 9 (91 on enter, 92 on leave); cover spans 250..350
    // with type 9 and no ids.
    TouchScene scene(Root(Node("low", 200, 200, 100, 100, Button(0, 0) + "," + Event(9, 91, 92)) + "," +
                          Node("cover", 300, 300, 100, 100, Event(9, 0, 0))));
    // Moving within low (200 to 210) queues nothing; leaving it to (20, 20) queues 92; coming back
    // queues 91 again.
    EXPECT_EQ(scene.Replay({"hover 200 200", "hover 210 210", "hover 20 20", "hover 240 240"}),
              "hover 200 200: 91:root/low, hover 20 20: 92:root/low, hover 240 240: 91:root/low");
    // After the last hover at (240, 240), the context records low as hovered, and low's button
    // keeps its hover flag.
    EXPECT_EQ(scene.UI()->Get_HoveredNode(), scene.Node("low"));
    EXPECT_TRUE(scene.Node("low")->m_Model->Get<KS_UI_Unit_Button>()->m_Hover);

    // The cover swallows the hover: the node below leaves, nothing behind is hovered, and the
    // pass's point never reaches touchPoint.
    scene.UI()->m_TouchPoint[0] = 7.0f;
    // The earlier hover left the pointer over low, so moving onto the cover queues low's leave
    // (92). The cover becomes the hovered node, and touchPoint keeps the 7 written before.
    EXPECT_EQ(scene.Replay({"hover 260 260"}), "hover 260 260: 92:root/low");
    EXPECT_EQ(scene.UI()->Get_HoveredNode(), scene.Node("cover"));
    EXPECT_FALSE(scene.Node("low")->m_Model->Get<KS_UI_Unit_Button>()->m_Hover);
    EXPECT_EQ(scene.UI()->m_TouchPoint[0], 7.0f);

    // The button down: a move drags, no hover pass runs; edit-camera mode runs one but keeps
    // hoveredNode.
    EXPECT_EQ(scene.Replay({"down 30 30", "hover 200 200"}), "");
    EXPECT_EQ(scene.UI()->Get_HoveredNode(), scene.Node("cover"));
    // After the release, edit-camera mode lets the hover pass reach low again (91), yet the next
    // line shows the stored hovered node is still the cover.
    EXPECT_EQ(scene.Replay({"up 30 30", "camera 1", "hover 200 200"}), "hover 200 200: 91:root/low");
    EXPECT_EQ(scene.UI()->Get_HoveredNode(), scene.Node("cover"));
}

TEST(Touch, MoveSnapAndClamp)
{
    struct Case {
        const char* move;
        std::vector<std::string> lines;
        float posX;
    };
    // With StepX 10, an offset of +17 ends at 10 and -17 ends at -20. Without StepX, the offset is
    // clamped to Left/Right (200 becomes 50); without a box, it is not clamped at all.
    const Case cases[] = {
        {R"("Move":{"Condition":1,"Left":-50,"Right":50,"StepX":10})", {"down 200 200", "move 217 200"}, 10.0f},
        {R"("Move":{"Condition":1,"Left":-50,"Right":50,"StepX":10})", {"down 200 200", "move 183 200"}, -20.0f},
        {R"("Move":{"Condition":1,"Left":0,"Right":100,"StepX":10})", {"down 200 200", "move 223.7 200"}, 20.7f},
        {R"("Move":{"Condition":1,"Left":-50,"Right":50})", {"down 200 200", "move 400 200"}, 50.0f},
        // A box without width moves freely.
        {R"("Move":{"Condition":1})", {"down 200 200", "move 700 200"}, 500.0f},
        // Released: Init Type 1 goes back to Init X.
        {R"("Move":{"Condition":1,"Left":-50,"Right":50,"Init Type":1,"Init X":-5})",
         {"down 200 200", "move 220 200", "up 220 200"}, -5.0f},
    };
    for (const Case& c : cases) {
        // The knob is 20 x 20 at (200, 200), so each case's first press at (200, 200) hits its
        // centre.
        TouchScene scene(Root(Node("knob", 200, 200, 20, 20, c.move)));
        scene.Replay(c.lines);
        // The tolerance allows for the float arithmetic in the fractional case, which expects
        // 20.7.
        EXPECT_NEAR(scene.Node("knob")->m_Model->Get<KS_UI_Unit_Move>()->m_PosX, c.posX, 1e-4) << c.move;
    }

    // A stepper reports the step the knob stands in; a release ends the drag.
    TouchScene scene(Root(Node(
        "knob", 200, 200, 20, 20,
        R"("Move":{"Condition":1,"Left":0,"Right":100,"StepX":10},)" + Event(3, 501, 505))));
    // Moving to 230 queues a single step trigger. Moving to 235 stays in the same step and queues
    // nothing. After the release, the move to 290 queues nothing because the drag has ended.
    EXPECT_EQ(scene.Replay({"down 200 200", "move 230 200", "move 235 200", "up 235 200", "move 290 200"}),
              "move 230 200: 502:root/-");
    // The release also clears the knob's dragged flag.
    EXPECT_EQ(scene.Node("knob")->m_GestureFlags & KS_UIModelDraw::kDragged, 0);
}

TEST(Touch, TouchPadLimitsAndFirstChildClamp)
{
    const std::string pad =
        R"("Touch Pad":{"Left":-100,"Top":-100,"Right":100,"Bottom":100,"Limit Left":-100,"Limit Top":-100,"Limit Right":100,"Limit Bottom":100})";
    // The pad spans 100..300 on both axes, and its limits equal its bounds (-100..100).
    TouchScene limited(Root(Node("pad", 200, 200, 200, 200, pad)));
    // The pad position follows the pointer's offset from the pad's centre: (290, 150) gives (90,
    // -50).
    limited.Replay({"down 200 200", "move 290 150"});
    const KS_UI_Unit_TouchPad* unit = limited.Node("pad")->m_Model->Get<KS_UI_Unit_TouchPad>();
    EXPECT_EQ(unit->m_PosX, 90.0f);
    EXPECT_EQ(unit->m_PosY, -50.0f);
    // (150, 299) is still inside the pad, so the position is (150 - 200, 299 - 200) = (-50, 99),
    // within the limits.
    limited.Replay({"move 295 299", "move 150 299"});  // the pad is still under the pointer
    EXPECT_EQ(unit->m_PosX, -50.0f);
    EXPECT_EQ(unit->m_PosY, 99.0f);
    // y 400 lies beyond the pad's edge at 300, so PosY stops at the limit of 100 and the drag
    // ends.
    limited.Replay({"move 150 400"});  // leaves the pad: clamped, and the drag ends
    EXPECT_EQ(unit->m_PosY, 100.0f);
    // The drag ended on the previous move, so returning to y 200 leaves PosY at 100.
    limited.Replay({"move 150 200"});
    EXPECT_EQ(unit->m_PosY, 100.0f);

    // Without limits the pad keeps its first child inside: narrower content under Condition 1
    // snaps back to (0, 0); taller content scrolls no further than its own height.
    const std::string free =
        R"("Touch Pad":{"Condition":1,"Left":-100,"Top":-50,"Right":100,"Bottom":50})";
    // The content (100 x 50) is smaller than the pad (200 x 100), so with Condition 1 a drag of
    // -50 ends at (0, 0).
    TouchScene narrow(Root(Node("pad", 200, 200, 200, 100, free, R"(,"Children":[)" +
                                    Node("content", 200, 200, 100, 50, "") + "]")));
    narrow.Replay({"down 200 200", "move 150 200"});
    const KS_UI_Unit_TouchPad* narrowPad = narrow.Node("pad")->m_Model->Get<KS_UI_Unit_TouchPad>();
    EXPECT_EQ(narrowPad->m_PosX, 0.0f);
    EXPECT_EQ(narrowPad->m_PosY, 0.0f);

    // The content is 500 wide, wider than the 200-wide pad, so it can scroll left.
    TouchScene wide(Root(Node("pad", 200, 200, 200, 100, free, R"(,"Children":[)" +
                                  Node("content", 200, 200, 500, 50, "") + "]")));
    wide.Replay({"down 200 200", "move 110 200", "move 10 200", "move -390 200"});
    const KS_UI_Unit_TouchPad* widePad = wide.Node("pad")->m_Model->Get<KS_UI_Unit_TouchPad>();
    EXPECT_EQ(widePad->m_PosX, -190.0f);  // the drag ended at the pad's edge (x 100): -90, -190
    // A new drag of +200 would push the content right of its start; the clamp keeps PosX at 0.
    wide.Replay({"up 0 0", "down 200 200", "move 400 200"});
    EXPECT_EQ(widePad->m_PosX, 0.0f);  // never above 0
}

TEST(Touch, SelectNodeFirstAndBringToFront)
{
    // a and s cover the same area. s is the later child and also carries an Event type 5 unit
    // (81).
    const std::string children = Node("a", 200, 200, 100, 100, Button(11, 12)) + "," +
                                 Node("s", 200, 200, 100, 100, Button(71, 72) + "," + Event(5, 81, 0));
    TouchScene scene(Root(children));
    // While input is disabled, "select s" is stored as the select node but queues nothing.
    EXPECT_EQ(scene.Replay({"disable 1", "select s"}), "");  // stored, nothing queued
    EXPECT_EQ(scene.UI()->Get_SelectUI(), scene.Node("s"));
    // Once enabled, selecting s queues its Event 81, and s alone takes the press and release; the
    // small move queues nothing.
    EXPECT_EQ(scene.Replay({"disable 0", "select s", "down 200 200", "move 201 201", "up 201 201"}),
              "select s: 81:root/-, down 200 200: 71:root/s, up 201 201: 72:root/s");
    // With the select node cleared, the press reaches both siblings again, later child first.
    EXPECT_EQ(scene.Replay({"select -", "down 200 200", "up 200 200"}),
              "down 200 200: 71:root/s, 11:root/a, up 200 200: 72:root/s, 12:root/a");

    // The drag node of a press comes to the front when its Select Control has the top bit; a press
    // on the node pressed last does not reorder.
    const std::string knob = R"("Move":{"Left":-50,"Right":50,"Top":-50,"Bottom":50},"Select Control":{"Control":3})";
    // k1 and k2 are draggable and have Select Control 3. k3 has no units and only keeps its place
    // in the child list.
    TouchScene order(Root(Node("k1", 100, 100, 50, 50, knob) + "," + Node("k2", 300, 300, 50, 50, knob) + "," +
                          Node("k3", 300, 100, 50, 50, "")));
    // Joins the root's children's names in their current order.
    auto names = [&order] {
        std::string text;
        for (KS_UIModelDraw* child : order.UI()->Get_RootUI()->m_Children)
            text += child->m_Name;
        return text;
    };
    // Pressing k1 moves it to the end: k1k2k3 becomes k2k3k1.
    order.Replay({"down 100 100", "up 100 100"});
    EXPECT_EQ(names(), "k2k3k1");
    // Pressing k2 at (300, 300) moves it to the end in the same way.
    order.Replay({"down 300 300", "up 300 300"});
    EXPECT_EQ(names(), "k3k1k2");
    // The swap puts k2 back in the middle by hand, so the next press tests only the "pressed last"
    // rule.
    std::swap(order.UI()->Get_RootUI()->m_Children[1], order.UI()->Get_RootUI()->m_Children[2]);
    order.Replay({"down 300 300", "up 300 300"});
    EXPECT_EQ(names(), "k3k2k1");  // pressed last already: no reorder
}

TEST(Touch, DoubleClickBetweenTheReleasesAndSecondPress)
{
    // n (150..250) has Event type 11 (91, 92). r (275..325) has type 7, which queued on release in
    // the earlier row.
    TouchScene scene(Root(Node("n", 200, 200, 100, 100, Event(11, 91, 92)) + "," +
                          Node("r", 300, 300, 50, 50, Event(7, 71, 0))));
    // r's release queues 71, and the double click on r queues nothing. Of the two double clicks on
    // n, only one line shows 91 and 92 together.
    EXPECT_EQ(scene.Replay({"down 300 300", "up 300 300", "dbl 300 300", "up 300 300", "down 200 200", "dbl 200 200",
                            "up 200 200", "dbl 200 200"}),
              "up 300 300: 71:root/r, dbl 200 200: 91:root/n, 92:root/n");

    // A second press with no release between: the press runs again; a miss leaves the edited field.
    ks::win32::KW32_IME* editor = ks::win32::KW32_IME::GetInstance();
    ASSERT_NE(editor, nullptr);
    // field spans 50..150 by 80..120, and b spans 275..325 with a button that queues 5 on the
    // press.
    TouchScene edit(Root(Node("field", 100, 100, 100, 40, R"("String":{"WinEdit":true,"strText":"abc"})") + "," +
                         Node("b", 300, 300, 50, 50, Button(5, 0, "", 25))));
    // The IME scene is installed before the first press; the next lines read that press's result
    // from the editor.
    Install_IMEScene();
    edit.Replay({"down 100 100"});
    EXPECT_EQ(editor->GetNode(), edit.Node("field"));
    // The second press comes with no release between and goes to b, which takes it, so the editor
    // still holds the field.
    EXPECT_EQ(edit.Replay({"down 300 300"}), "down 300 300: 5:root/b");
    EXPECT_EQ(editor->GetNode(), edit.Node("field"));  // taken: the field stays
    // (10, 390) lies inside neither node, so the editor loses both its unit and its node.
    edit.Replay({"down 10 390"});
    EXPECT_EQ(editor->GetUnit(), nullptr);
    EXPECT_EQ(editor->GetNode(), nullptr);
}

TEST(Touch, ReleaseEndsDragsOnHiddenNodes)
{
    TouchScene scene(Root(Node("knob", 200, 200, 20, 20, R"("Move":{"Left":-50,"Right":50,"Top":-50,"Bottom":50})")));
    scene.Replay({"down 200 200"});
    KS_UIModelDraw* knob = scene.Node("knob");
    // The press on the knob's centre starts a drag; without it, the final check would pass
    // trivially.
    ASSERT_NE(knob->m_GestureFlags & KS_UIModelDraw::kDragged, 0);
    // Show 2 is the hidden state the other tests use, so the release that follows reaches a hidden
    // node.
    knob->m_Model->SetShow(2);
    scene.Replay({"up 200 200"});
    EXPECT_EQ(knob->m_GestureFlags & KS_UIModelDraw::kDragged, 0);
}

TEST(Touch, GestureHookAfterTheTriggersWithAZeroedBlock)
{
    TouchScene scene(Root(Node("n", 200, 200, 100, 100,
                               Event(6, 5, 6) + R"(,"Lua":{"Lua Type":2,"Class Name":"T","Function1 Name":"f"})")));
    // Sets a value in the Lua parameter block. The expected call shows [0,0,0], so the block
    // handed to the hook is zeroed whatever it held.
    scene.Node("n")->m_Model->Get<KS_UI_Unit_Lua>()->m_Param.Set_Int(1, 7);
    // Both Event triggers (5 then 6) come before the " | " separator, and the hook call follows
    // them.
    EXPECT_EQ(scene.Replay({"down 200 200"}), "down 200 200: 5:root/n, 6:root/n | param(T.f,root,n,[0,0,0])");
    // Outside the hook the globals are withdrawn.
    EXPECT_EQ(Get_Current_Script(), nullptr);
    // Like the current script, the sub UI event is null once the hook has returned.
    EXPECT_EQ(Get_Sub_UIEvent(), nullptr);
}

namespace {

// A script whose gesture hook runs an action (removing nodes while the walk is on them).
class ActingScript : public evtest::RecordingScript {
public:
    // Records the call like the base class, then runs the action on `b`, the node the hook fired
    // for. It always returns 0.
    int Call_Param(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b,
                   KS_UI_Lua_Param* param) override
    {
        RecordingScript::Call_Param(table, function, a, b, param);
        if (m_Action)
            m_Action(b);
        return 0;
    }
    // Left empty, the script only records, just as RecordingScript does.
    std::function<void(KS_UIModelDraw*)> m_Action;
};

}  // namespace

TEST(Touch, HookRemovingNodesMidWalk)
{
    const std::string hook = R"(,"Lua":{"Lua Type":2,"Class Name":"T","Function1 Name":"f"})";
    // Three stacked children, each with a press trigger and a gesture hook, so one press runs the
    // hook on each in turn.
    TouchScene scene(Root(Node("c1", 200, 200, 100, 100, Event(6, 1, 0) + hook) + "," +
                          Node("c2", 200, 200, 100, 100, Event(6, 2, 0) + hook) + "," +
                          Node("c3", 200, 200, 100, 100, Event(6, 3, 0) + hook)));
    ActingScript script;
    // The context calls this script in place of the scene's recording script until it is restored
    // at the end.
    scene.UI()->m_Script = &script;
    KS_UIModelDraw* root = scene.UI()->Get_RootUI();
    // c3's hook gives c3 and c2 back: the walk goes on with c1 alone.
    script.m_Action = [&](KS_UIModelDraw* node) {
        if (node->m_Name != "c3")
            return;
        for (const char* name : {"c3", "c2"})
            scene.UI()->Del_UIModel(evtest::Named(root, name));
    };
    scene.Replay({"down 200 200"});
    // The hook ran for c3 and then for c1 only. c2, deleted mid-walk, was skipped rather than
    // visited.
    EXPECT_EQ(script.Text(), "param(T.f,root,c3,[0,0,0]), param(T.f,root,c1,[0,0,0])");
    EXPECT_EQ(root->m_Children.size(), 1u);
    // `script` is declared after `scene`, so it is destroyed first. Restoring the pointer keeps
    // the context from referring to it while `scene` is torn down.
    scene.UI()->m_Script = &scene.Script();
}

TEST(Touch, EditCaretFollowsThePointerOnCharacterBoundaries)
{
    ks::win32::KW32_IME* editor = ks::win32::KW32_IME::GetInstance();
    ASSERT_NE(editor, nullptr);
    Install_IMEScene();
    // "a", a two-byte character and "b": pen positions 10, 30, 40 after each; the field's left
    // edge is at x 50.
    TouchScene scene(Root(Node("field", 100, 100, 100, 40, "\"String\":{\"WinEdit\":true,\"strText\":\"a\xea\xb0\x80" "b\"}")));
    KS_UI_Unit_String* text = scene.Node("field")->m_Model->Get<KS_UI_Unit_String>();
    // Pen positions after each character, in field coordinates. The field's left edge is at 100 -
    // 100 / 2 = 50, so a press at x 95 is 45 into the field.
    text->m_CaretPositions = {10.0f, 30.0f, 40.0f};
    struct Step {
        const char* line;
        int32_t caret, anchor;
    };
    const Step steps[] = {
        {"down 95 100", 3, 3},  // beyond every position: the last index, after the two-byte character
        {"up 70 100", 0, 3},    // release keeps the anchor
        {"down 85 100", 1, 1},  // between "a" and the two-byte character
        {"move 55 100", 0, 1},  // a drag keeps the anchor too
        {"up 55 100", 0, 1},
        {"dbl 100 100", 4, 0},  // the whole text
    };
    for (const Step& step : steps) {
        // Restored before each step, so no step depends on what the previous replay left in the
        // unit.
        text->m_CaretPositions = {10.0f, 30.0f, 40.0f};
        scene.Replay({step.line});
        // Every step, including the releases and the drag, must leave the editor on the field.
        EXPECT_EQ(editor->GetNode(), scene.Node("field")) << step.line;
        EXPECT_EQ(editor->GetCaret(), step.caret) << step.line;
        EXPECT_EQ(editor->GetAnchor(), step.anchor) << step.line;
    }
    ks::win32::Window_IME_Stop();
}

TEST(Touch, RenderTargetsAndViewports)
{
    // A shown render target at (200, 200), 100 x 100: its children live in its texture, whose
    // origin is the target's top-left corner (150, 150).
    const std::string inTexture = Node("inner", 30, 30, 20, 20, Button(7, 0, "", 10));
    // Tracing the first row: (180, 180) minus the target's corner (150, 150) is (30, 30), inner's
    // centre. The direct (30, 30) lies outside the target and reaches nothing. In the hidden row
    // the mapping is skipped, so only the direct (30, 30) hits.
    RunRows({
        {"a shown target maps the pointer into its texture",
         Root(Node("rt", 200, 200, 100, 100, "", R"(,"RT":true,"Children":[)" + inTexture + "]")),
         {"down 180 180", "down 30 30"}, "down 180 180: 7:root/inner"},
        {"outside a shown target nothing inside it is reached",
         Root(Node("rt", 200, 200, 100, 100, "", R"(,"RT":true,"Children":[)" +
                                                   Node("wide", 200, 200, 400, 400, Button(8, 0, "", 200)) + "]")),
         {"down 20 20", "down 200 200"}, "down 200 200: 8:root/wide"},
        {"a hidden target is walked without a test of its own, its matrix passed on unchanged",
         Root(Node("rt", 200, 200, 100, 100, "", R"(,"RT":true,"Show":2,"Children":[)" + inTexture + "]")),
         {"down 180 180", "down 30 30"}, "down 30 30: 7:root/inner"},
        {"a viewport node takes input only inside its mesh",
         Root(Node("view", 100, 100, 100, 100, R"("Viewport Unit":{})",
                   R"(,"Children":[)" + Node("wide", 200, 200, 400, 400, Button(9, 0, "", 200)) + "]")),
         {"down 300 300", "down 120 120"}, "down 120 120: 9:root/wide"},
        {"a hidden node and its subtree take no input",
         Root(Node("hidden", 200, 200, 400, 400, Button(5, 0, "", 200),
                   R"(,"Show":2,"Children":[)" + Node("child", 200, 200, 100, 100, Button(6, 0)) + "]")),
         {"down 200 200"}, ""},
    });
}

TEST(Touch, ResetKeepsOrClearsTheTreesStates)
{
    // The same sequence is replayed with "reset" and then with "reset all".
    for (bool all : {false, true}) {
        TouchScene scene(Root(Node("b", 100, 100, 50, 50, Button(1, 2, "", 25)) + "," +
                              Node("hov", 300, 300, 50, 50, Event(9, 91, 92))));
        // The hover marks hov as entered, the press leaves b selected and pressed, and then the
        // reset runs.
        scene.Replay({"hover 300 300", "down 100 100", all ? "reset all" : "reset"});
        const KS_UIModelDraw* b = scene.Node("b");
        // Both kinds of reset set the touch state to -1.
        EXPECT_EQ(scene.UI()->m_TouchState, -1);
        // A plain reset keeps b's selection and pressed flag; "reset all" clears both.
        EXPECT_EQ(b->m_Model->Get<KS_UI_Unit_Button>()->m_Selected, !all);
        EXPECT_EQ((b->m_GestureFlags & KS_UIModelDraw::kPressed) != 0, !all);
        // hov's used id stays 1 after a plain reset and goes back to 0 after "reset all".
        EXPECT_EQ(scene.Node("hov")->m_Model->Get<KS_UI_Unit_Event>()->m_UsedID, all ? 0 : 1);
        // Released: the next release reaches no node.
        EXPECT_EQ(scene.Replay({"up 100 100"}), "");
    }
}

namespace {

// The names handed to the sound hook, in call order; cleared before each row.
std::vector<std::string> g_Sounds;

void RecordSound(const char* name) { g_Sounds.push_back(name); }

}  // namespace

// A press that a button takes hands the node's sound 0 to the sound hook, once; a release, a
// press the button refuses or misses, and a node without that sound play nothing.
TEST(Touch, APressedButtonPlaysItsSound)
{
    // The Sound unit has entries 0 and 3. Only entry 0 is expected to play on a press.
    const std::string click = R"("Sound":{"0":"click","3":"other"})";
    struct SoundRow {
        const char* m_Name;
        std::string m_Units;
        std::vector<std::string> m_Lines;
        std::vector<std::string> m_Played;
    };
    const SoundRow rows[] = {
        {"a press, then its release", Button(11, 12) + "," + click, {"down 100 100", "up 100 100"}, {"click"}},
        {"a check box's press", Button(11, 12, R"(,"Check Box":true)") + "," + click, {"down 100 100"}, {"click"}},
        {"a miss", Button(11, 12) + "," + click, {"down 300 300"}, {}},
        {"a button without events refuses the press", Button(0, 0) + "," + click, {"down 100 100"}, {}},
        {"no sound 0", Button(11, 12) + R"(,"Sound":{"3":"other"})", {"down 100 100"}, {}},
        {"no Sound unit", Button(11, 12), {"down 100 100"}, {}},
    };
    // Installed for the rows and removed afterwards, so the rest of the test and later tests run
    // with no hook.
    Set_SoundHook(RecordSound);
    for (const SoundRow& row : rows) {
        SCOPED_TRACE(row.m_Name);
        g_Sounds.clear();
        // b spans 50..150, so (100, 100) hits it and (300, 300) misses.
        TouchScene scene(Root(Node("b", 100, 100, 100, 100, row.m_Units)));
        scene.Replay(row.m_Lines);
        EXPECT_EQ(g_Sounds, row.m_Played);
    }
    Set_SoundHook(nullptr);

    // No hook set: the press works as before and the node's sound call still succeeds.
    g_Sounds.clear();
    TouchScene scene(Root(Node("b", 100, 100, 100, 100, Button(11, 12) + "," + click)));
    // With no hook set, the press still queues the button's trigger and selects it.
    EXPECT_EQ(scene.Replay({"down 100 100"}), "down 100 100: 11:root/b");
    EXPECT_TRUE(scene.Node("b")->m_Model->Get<KS_UI_Unit_Button>()->m_Selected);
    // Play_Sound(0) succeeds because the node has sound 0. Play_Sound(1) fails because only sounds
    // 0 and 3 exist.
    EXPECT_TRUE(scene.Node("b")->Play_Sound(0));
    EXPECT_FALSE(scene.Node("b")->Play_Sound(1));
    EXPECT_TRUE(g_Sounds.empty());
}
