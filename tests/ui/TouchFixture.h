// Pointer-input tests: a UI context over a tree described in JSON (units read by their own
// Load), driven by replay lines, with the queued triggers and script calls as text.
#pragma once
#include <string>
#include <vector>

#include "EventFixture.h"
#include "ui/KS_UIMain.h"

namespace touchtest {

using ks::ui::KS_UIMain;
using ks::ui::KS_UIModelDraw;

// A node per object: "Name", "At" [x, y] (world translation), "Size" [w, h] (mesh centred on the
// node), "Show", "RT" (render-target node), "Value" [low, high], "Units" {block name: block, read
// by the unit's Load}, "Children" [...]. The tree goes back with the context.
KS_UIModelDraw* BuildNodes(const std::string& json);

class TouchScene {
public:
    // A context of the pool with an empty private event table, the recording script current for
    // its hooks, and the tree as its root.
    explicit TouchScene(const std::string& tree);
    ~TouchScene();

    // Replay lines: "down x y", "move x y", "up x y", "dbl x y", "hover x y", "reset", "reset all",
    // "select <name>" ("select -" clears), "disable 0|1", "camera 0|1" (edit camera with the
    // identity matrix). The text: each line that queued or called something, as
    //   "<line>: <trigger>, ... | <call>, ..."
    // with the queue emptied after each line.
    std::string Replay(const std::vector<std::string>& lines);

    KS_UIModelDraw* Node(const std::string& name) const { return evtest::Named(m_UI->Get_RootUI(), name); }
    KS_UIMain* UI() const { return m_UI; }
    evtest::RecordingScript& Script() { return m_Script; }

private:
    KS_UIMain* m_UI;
    evtest::RecordingScript m_Script;
};

}  // namespace touchtest
