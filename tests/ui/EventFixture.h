// What the event-table tests share: scene trees built from small JSON node descriptions, a
// text snapshot of every node field the event actions touch, the queue as text, a script that
// records the calls made to it, and a GUI callback that does the same.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/KI_UIScript.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModelDraw.h"

namespace ks::script {
class CLuaTinkerWrapper;
}  // namespace ks::script

namespace evtest {

using ks::ui::KS_UIEvent;
using ks::ui::KS_UIModelDraw;

// A tree of pooled nodes from a description such as
//   {"Name": "root", "ID": 1, "Scene Root": true, "Show": 1,
//    "UI Event": {"Call ID": 5, "Call End ID": 6, "Call Type": 1},
//    "Move": {"Left": 0, "Right": 300, "Pos x": 150, "Condition": 1},
//    "Touch Pad": {...}, "Lua": {"Lua Type": 2, "Class Name": "T", "Function1 Name": "f"},
//    "Timeline": {}, "Choice": {"Child Choice": 1}, "Texture": {"Frames": 3, "Option": 0, "Select": 0},
//    "List Board": {"List Type": 0, "Item W": 80, "Item H": 40, "Line Count": 3}, "Value": 4,
//    "Child List": [{...}, {...}]}
// "ID" is the UI Event unit's "Event ID"; a unit block names the unit's fields as the scene
// file does, and fields it leaves out keep the unit's defaults; "Frames" adds that many frames
// "f0", "f1", ... that load nothing, and "Value" is the node value's low half (high 0). The root
// goes back with Del.
KS_UIModelDraw* BuildTree(const std::string& json);
// Depth first, self first: the node of that name, or null.
KS_UIModelDraw* Named(KS_UIModelDraw* root, const std::string& name);
// The node's name, "-" for null.
std::string NameOf(const KS_UIModelDraw* node);

// Every node's fields that actions change, by "name.field": Show, value, position, children,
// noSave and scene-root flags, and the Move, Touch Pad, UI Event, Color, Choice and Texture
// units.
std::map<std::string, std::string> Snapshot(KS_UIModelDraw* root);
// What changed from `before` to `after`: "name.field=value" sorted and joined by ", "; a node
// that went away shows as "name=gone".
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after);

// The queued triggers, front first: "id:root/node" with "=value" when it has one and " 'text'"
// when it carries a text; joined by ", ".
std::string QueueText(KS_UIEvent& table);

// An event record (no override).
ks::ui::KSS_UI_Event Event(int32_t id, int32_t type, int32_t start = 0, int32_t end = 0, int32_t param = 0,
                           int32_t param2 = 0, const char* text = "");
// The bits of a float, as a trigger's value half holds a position.
int32_t Bits(float value);

// A script that records its calls as text; Call_Gui runs onGui (to fill the block) and
// Call_Event runs onEvent with the function's name, each when set.
class RecordingScript : public ks::ui::KI_UIScript {
public:
    int Call_Param(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b,
                   ks::ui::KS_UI_Lua_Param* param) override;
    int Call_Event(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b, int c,
                   int d) override;
    void Call_Gui(const char* table, const char* function, KS_UIModelDraw* node, ks::ui::KS_UI_Lua_Param* param,
                  const char* text) override;
    void Lock() override { ++m_LockDepth; }
    void Unlock() override { --m_LockDepth; }

    // Calls joined by ", ".
    std::string Text() const;

    std::vector<std::string> m_Calls;
    std::function<void(ks::ui::KS_UI_Lua_Param*)> m_OnGui;
    std::function<void(const std::string&)> m_OnEvent;
    int m_LockDepth = 0;
    int m_GuiLockDepth = -1;  // lock depth seen inside the last Call_Gui
};

// The GUI callback of the tests: records "gui(name,a,b,c,d,node,root)" into Calls(); onCall,
// when set, runs after the record.
bool RecordGui(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, KS_UIModelDraw* node, void* data,
               KS_UIModelDraw* root);
std::vector<std::string>& GuiCalls();
std::function<void()>& OnGuiCall();
std::string Joined(const std::vector<std::string>& parts);

// Natives for test scripts: Record(text) appends to ScriptRecords(); Node_Name(node) gives the
// node's name ("-" for nil); Block_Get_Int(block, i) and Block_Set_Int(block, i, v) stand in for
// the parameter block's script API.
void RegisterScriptNatives(ks::script::CLuaTinkerWrapper* wrapper);
std::vector<std::string>& ScriptRecords();

// The log lines of the event code ("[ks::ui::KS_UIEvent..." and the file loader's line) that an
// action writes, each ended by "\n".
std::string EventLog(const std::function<void()>& action);

}  // namespace evtest
