// Trees, snapshots, queue texts and recorders of the event-table tests.
#include "EventFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include <lauxlib.h>
#include <lua.h>

#include "file/KS_Json.h"
#include "script/CLuaTinkerWrapper.h"
#include "script/LuaUser.h"
#include "support/LogCapture.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"

namespace evtest {

using ks::file::KS_Json;
using ks::file::KSS_Branch;
using namespace ks::ui;

namespace {

// "%g" keeps snapshot numbers short: 1.5 gives "1.5", 100.0 gives "100" and 1000000 gives "1e+06".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Adds a unit of T's kind to the model and casts the result to T, so Add_Unit(T::kKind) must give
// an object of type T.
template <class T>
T* Unit(KS_UIModel* model)
{
    return static_cast<T*>(model->Add_Unit(T::kKind));
}

// Sets the fields the block names; the others keep their defaults.
struct BlockReader {
    // Each reader writes a field only when its key is in this block, so absent keys leave whatever
    // value the field already had.
    KS_Json& json;
    KSS_Branch* block;

    void Int(const char* key, int32_t& field) const
    {
        if (json.IsExist(key, block))
            field = json.Get_int(key, block);
    }
    void Float(const char* key, float& field) const
    {
        if (json.IsExist(key, block))
            field = json.Get_float(key, block);
    }
    void Text(const char* key, std::string& field) const
    {
        if (json.IsExist(key, block))
            field = json.Get_char(key, block);
    }
    void Bool(const char* key, bool& field) const
    {
        if (json.IsExist(key, block))
            field = json.Get_bool(key, block);
    }
    // The box and position that Move and Touch Pad units share.
    template <class T>
    void Box(T& unit) const
    {
        // Move and Touch Pad units both have these members, so one template reads the box,
        // condition and position for either.
        Float("Left", unit.m_Left);
        Float("Top", unit.m_Top);
        Float("Right", unit.m_Right);
        Float("Bottom", unit.m_Bottom);
        Int("Condition", unit.m_Condition);
        Float("Pos x", unit.m_PosX);
        Float("Pos y", unit.m_PosY);
    }
};

// Recursive: creates a draw node and a model named by "Name", adds one unit for each block present
// in a fixed order, then builds "Child List" entries in list order.
KS_UIModelDraw* Build(KS_Json& json, KSS_Branch* branch)
{
    const std::string name = json.Get_char("Name", branch);
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    KS_UIModel* model = Get_UIModelManager()->New(name.c_str());
    node->Create(model);
    // "Show" is applied only when present; otherwise the model keeps its own default.
    if (json.IsExist("Show", branch))
        model->SetShow(json.Get_int("Show", branch));
    node->m_IsSceneRoot = json.Get_bool("Scene Root", branch);
    node->m_NoSave = json.Get_bool("No Save", branch);

    KSS_Branch* event = json.FindBranch("UI Event", branch);
    // An event unit is added when the node has "ID" or a "UI Event" block; its event id always
    // comes from the node-level "ID", never from the block.
    if (json.IsExist("ID", branch) || event) {
        KS_UI_Unit_Event* unit = Unit<KS_UI_Unit_Event>(model);
        unit->m_EventID = json.Get_int("ID", branch);
        if (event) {
            const BlockReader read{json, event};
            read.Int("Call ID", unit->m_CallID);
            read.Int("Call End ID", unit->m_CallEndID);
            read.Int("Call Type", unit->m_CallType);
            read.Int("Used ID", unit->m_UsedID);
        }
    }
    if (KSS_Branch* block = json.FindBranch("Move", branch)) {
        KS_UI_Unit_Move* move = Unit<KS_UI_Unit_Move>(model);
        const BlockReader read{json, block};
        read.Box(*move);
        read.Bool("Used", move->m_Used);
    }
    if (KSS_Branch* block = json.FindBranch("Touch Pad", branch)) {
        // Only the box and position are read for Touch Pad; its limit members are not set here.
        BlockReader{json, block}.Box(*Unit<KS_UI_Unit_TouchPad>(model));
    }
    if (KSS_Branch* block = json.FindBranch("Lua", branch)) {
        KS_UI_Unit_Lua* lua = Unit<KS_UI_Unit_Lua>(model);
        const BlockReader read{json, block};
        read.Int("Lua Type", lua->m_LuaType);
        read.Text("Class Name", lua->m_ClassName);
        read.Text("Function1 Name", lua->m_Function1Name);
    }
    if (KSS_Branch* block = json.FindBranch("Color", branch))
        BlockReader{json, block}.Int("ID", Unit<KS_UI_Unit_Color>(model)->m_ID);
    if (KSS_Branch* block = json.FindBranch("Choice", branch)) {
        int32_t choice = 0;
        // The choice goes through Set_Choice rather than a direct field write; it stays 0 when
        // "Child Choice" is absent.
        BlockReader{json, block}.Int("Child Choice", choice);
        Unit<KS_UI_Unit_Choice>(model)->Set_Choice(choice);
    }
    if (KSS_Branch* block = json.FindBranch("Texture", branch)) {
        // "Frames": n frames "f0" .. that load nothing (added as Option does).
        KS_UI_Unit_Tex* tex = Unit<KS_UI_Unit_Tex>(model);
        const BlockReader read{json, block};
        int32_t frames = 0;
        read.Int("Frames", frames);
        // Option is 1 only while the frames are added, then reset to 0 before "Option" is read, so
        // that setting never affects Add. "Frames": 2 adds "f0" and "f1".
        tex->m_Option = 1;
        for (int32_t i = 0; i < frames; ++i)
            tex->Add(("f" + std::to_string(i)).c_str());
        tex->m_Option = 0;
        read.Int("Option", tex->m_Option);
        read.Int("Select", tex->m_Select);
    }
    if (KSS_Branch* block = json.FindBranch("List Board", branch)) {
        KS_UI_Unit_ListBoard* board = Unit<KS_UI_Unit_ListBoard>(model);
        const BlockReader read{json, block};
        int32_t number = 0;
        read.Int("List Type", board->m_ListType);
        // These three fields are 16-bit, so each is read into an int starting from its current
        // value and narrowed: 70000 would become 4464.
        for (auto field : {std::make_pair("Item W", &board->m_ItemW), std::make_pair("Item H", &board->m_ItemH),
                           std::make_pair("Line Count", &board->m_LineCount)}) {
            number = *field.second;
            read.Int(field.first, number);
            *field.second = static_cast<uint16_t>(number);
        }
    }
    // "Value" sets the first value and zeroes the second; without it, both keep their defaults.
    if (json.IsExist("Value", branch)) {
        node->m_Value1 = json.Get_int("Value", branch);
        node->m_Value2 = 0;
    }
    // "KSS" and "Timeline" blocks only add an empty unit of that kind; their contents are not
    // read.
    for (const char* kind : {"KSS", "Timeline"}) {
        if (!json.FindBranch(kind, branch))
            continue;
        const std::string text = kind;
        model->Add_Unit(text == "KSS" ? UNIT_KSS : UNIT_TIMELINE);
    }
    // Members without a child object are skipped; each child is built recursively and added in
    // list order.
    if (KSS_Branch* children = json.FindBranch("Child List", branch)) {
        for (const ks::file::KSS_Member& member : children->m_list)
            if (member.Child())
                node->Add_Child(Build(json, member.Child()));
    }
    return node;
}

// Flattens the tree into "name.field" keys; nodes with the same name overwrite each other's
// entries, so tests rely on unique names.
void Describe(KS_UIModelDraw* node, std::map<std::string, std::string>& out)
{
    const std::string name = NameOf(node);
    auto put = [&](const std::string& field, const std::string& value) { out[name + "." + field] = value; };
    std::string children;
    // A null child appears in the list as "-" but is not described below.
    for (KS_UIModelDraw* child : node->m_Children)
        children += (children.empty() ? "" : ",") + NameOf(child);
    put("children", children);
    put("count", std::to_string(node->m_ChildCount));
    put("value", std::to_string(node->m_Value1) + "/" + std::to_string(node->m_Value2));
    put("noSave", node->m_NoSave ? "1" : "0");
    put("sceneRoot", node->m_IsSceneRoot ? "1" : "0");
    if (KS_UIModel* model = node->m_Model) {
        put("Show", std::to_string(model->GetShow()));
        put("Pos", Number(model->m_Pos[0]) + "," + Number(model->m_Pos[1]) + "," + Number(model->m_Pos[2]));
        if (const KS_UI_Unit_Move* move = model->Get<KS_UI_Unit_Move>()) {
            put("Move.Pos", Number(move->m_PosX) + "," + Number(move->m_PosY));
            put("Move.Used", move->m_Used ? "1" : "0");
        }
        if (const KS_UI_Unit_TouchPad* pad = model->Get<KS_UI_Unit_TouchPad>()) {
            put("Pad.Pos", Number(pad->m_PosX) + "," + Number(pad->m_PosY));
            put("Pad.Condition", std::to_string(pad->m_Condition));
            put("Pad.Box", Number(pad->m_Left) + "," + Number(pad->m_Top) + "," + Number(pad->m_Right) + "," +
                               Number(pad->m_Bottom));
            // The limits are shown though Build never sets them, so the snapshot shows whatever
            // the unit itself holds.
            put("Pad.Limits", Number(pad->m_LimitLeft) + "," + Number(pad->m_LimitTop) + "," +
                                  Number(pad->m_LimitRight) + "," + Number(pad->m_LimitBottom));
        }
        if (const KS_UI_Unit_Event* event = model->Get<KS_UI_Unit_Event>())
            put("Event.Used", std::to_string(event->m_UsedID));
        if (const KS_UI_Unit_Color* colour = model->Get<KS_UI_Unit_Color>())
            put("Color.ID", std::to_string(colour->m_ID));
        if (const KS_UI_Unit_Choice* choice = model->Get<KS_UI_Unit_Choice>())
            put("Choice", std::to_string(choice->Get_Choice()));
        if (const KS_UI_Unit_Tex* tex = model->Get<KS_UI_Unit_Tex>()) {
            std::string frames;
            for (const KSS_TexFrame* frame : tex->m_Frames)
                frames += (frames.empty() ? "" : ",") + (frame ? frame->m_Name : std::string("null"));
            put("Tex.Frames", frames);
            put("Tex.Select", std::to_string(tex->m_Select));
        }
    }
    for (KS_UIModelDraw* child : node->m_Children)
        if (child)
            Describe(child, out);
}

}  // namespace

// Returns nullptr for text that does not parse; otherwise builds from the document's top-level
// object.
KS_UIModelDraw* BuildTree(const std::string& text)
{
    KS_Json json;
    if (!json.ParseText(text.c_str()))
        return nullptr;
    return Build(json, json.GetRoot());
}

// Depth-first, parent before children, so the first node with the name wins; null children end
// their branch at the null check.
KS_UIModelDraw* Named(KS_UIModelDraw* root, const std::string& name)
{
    if (!root)
        return nullptr;
    if (root->m_Name == name)
        return root;
    for (KS_UIModelDraw* child : root->m_Children)
        if (KS_UIModelDraw* found = Named(child, name))
            return found;
    return nullptr;
}

// "-" marks an absent node in every text built here.
std::string NameOf(const KS_UIModelDraw* node) { return node ? node->m_Name : "-"; }

std::map<std::string, std::string> Snapshot(KS_UIModelDraw* root)
{
    std::map<std::string, std::string> out;
    if (root)
        Describe(root, out);
    return out;
}

// Changed keys give "key=new", new keys give "key=value", and a missing key marks its node
// "name=gone" once. For example, before {a.value:0/0, b.value:1/0} and after {a.value:2/0} gives
// "a.value=2/0, b=gone".
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changes;
    std::set<std::string> gone;
    for (const auto& entry : before) {
        auto now = after.find(entry.first);
        if (now == after.end())
            gone.insert(entry.first.substr(0, entry.first.find('.')));
        else if (now->second != entry.second)
            changes.push_back(entry.first + "=" + now->second);
    }
    for (const std::string& node : gone)
        changes.push_back(node + "=gone");
    for (const auto& entry : after)
        if (before.find(entry.first) == before.end())
            changes.push_back(entry.first + "=" + entry.second);
    // Sorting all entries together mixes the "gone" entries into alphabetical order, so the text
    // does not depend on map order.
    std::sort(changes.begin(), changes.end());
    return Joined(changes);
}

// One part per queued trigger, "id:root/node", plus "=value" unless the value is kNoValue and the
// text in quotes when it is not empty. Event 7 on root "win", node "ok", value 3 gives
// "7:win/ok=3".
std::string QueueText(KS_UIEvent& table)
{
    std::vector<std::string> parts;
    for (const ks::ui::KSS_UI_Event_Stack& trigger : table.Copy_Queue()) {
        std::string part = std::to_string(trigger.m_EventID) + ":" + NameOf(trigger.m_Root) + "/" + NameOf(trigger.m_Node);
        if (trigger.m_Value.m_Int64 != ks::ui::KSS_UI_Event_Stack::kNoValue)
            part += "=" + std::to_string(trigger.m_Value.m_Int64);
        if (!trigger.m_Text.empty())
            part += " '" + trigger.m_Text + "'";
        parts.push_back(part);
    }
    return Joined(parts);
}

ks::ui::KSS_UI_Event Event(int32_t id, int32_t type, int32_t start, int32_t end, int32_t param, int32_t param2,
                           const char* text)
{
    // The override members are left at their default values.
    ks::ui::KSS_UI_Event event;
    event.m_ID = id;
    event.m_Type = type;
    event.m_Start = start;
    event.m_End = end;
    event.m_Param = param;
    event.m_Param2 = param2;
    event.m_Text = text;
    return event;
}

// Copies the float's bit pattern into an int: 1.0f gives 1065353216 (0x3F800000), so tests can
// compare floats exactly.
int32_t Bits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

int RecordingScript::Call_Param(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b,
                                ks::ui::KS_UI_Lua_Param* param)
{
    std::string block;
    for (int i = 0; i < 3; ++i)
        block += (i ? "," : "") + std::to_string(param ? param->Get_Int(i) : -99);
    // The first name is taken from a, falling back to b when a is null.
    m_Calls.push_back(std::string("param(") + table + "." + function + "," + NameOf(a ? a : b) + "," + NameOf(b) +
                      ",[" + block + "])");
    return 0;
}

int RecordingScript::Call_Event(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b, int c,
                                int d)
{
    m_Calls.push_back(std::string("event(") + table + "." + function + "," + NameOf(a) + "," + NameOf(b) + "," +
                      std::to_string(c) + "," + std::to_string(d) + ")");
    // The hook runs after recording, so it already sees this call in m_Calls.
    if (m_OnEvent)
        m_OnEvent(function);
    return 0;
}

void RecordingScript::Call_Gui(const char* table, const char* function, KS_UIModelDraw* node,
                               ks::ui::KS_UI_Lua_Param* param, const char* text)
{
    // Saves the lock depth seen at the moment of the GUI call, for tests to check afterwards.
    m_GuiLockDepth = m_LockDepth;
    m_Calls.push_back(std::string("gui(") + table + "." + function + "," + NameOf(node) + ",[" +
                      std::to_string(param->Get_Int(0)) + "," + std::to_string(param->Get_Int(1)) + "," +
                      std::to_string(param->Get_Int(2)) + "]," + (text ? text : "null") + ")");
    if (m_OnGui)
        m_OnGui(param);
}

std::string RecordingScript::Text() const { return Joined(m_Calls); }

// Appends a "window(...)" line to GuiCalls, runs OnGuiCall if one is set, and always returns true.
bool RecordGui(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, KS_UIModelDraw* node, void* data,
               KS_UIModelDraw* root)
{
    GuiCalls().push_back(std::string("window(") + name + "," + std::to_string(a) + "," + std::to_string(b) + "," +
                         std::to_string(c) + "," + std::to_string(d) + "," + NameOf(node) + "," +
                         (data ? "data" : "null") + "," + NameOf(root) + ")");
    if (OnGuiCall())
        OnGuiCall()();
    return true;
}

std::vector<std::string>& GuiCalls()
{
    // A single list for the whole process; nothing here clears it between tests.
    static std::vector<std::string> calls;
    return calls;
}

std::function<void()>& OnGuiCall()
{
    // A single action for the whole process; it stays set until a test replaces or empties it.
    static std::function<void()> action;
    return action;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    // Separator ", " between parts, so an empty list gives "".
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Runs the action while the log is captured and keeps only the event-table and JSON-loader lines,
// each ending in "\n"; "[ks::ui::KS_UIEvent" also matches lines whose tag continues, such as
// KS_UIEventManager.
std::string EventLog(const std::function<void()>& action)
{
    kstest::LogCapture capture;
    action();
    std::istringstream lines(capture.Take());
    std::string line, kept;
    while (std::getline(lines, line)) {
        if (line.find("[ks::ui::KS_UIEvent") != std::string::npos ||
            line.find("[ks::file::KS_Json::LoadFileNew]") != std::string::npos)
            kept += line + "\n";
    }
    return kept;
}

namespace {

template <class T>
T* Object(lua_State* L, int index)
{
    // Returns nullptr when the value at that index is not a user record; otherwise casts the
    // stored pointer to T, so callers must ask for the right type.
    const lua_tinker::user* record = lua_tinker::to_user(L, index);
    return record ? static_cast<T*>(record->m_p) : nullptr;
}

}  // namespace

std::vector<std::string>& ScriptRecords()
{
    static std::vector<std::string> records;
    return records;
}

void RegisterScriptNatives(ks::script::CLuaTinkerWrapper* wrapper)
{
    lua_State* L = wrapper->GetState();
    // luaL_checkstring raises a Lua error when the first argument is neither a string nor a
    // number.
    lua_register(L, "Record", [](lua_State* S) -> int {
        ScriptRecords().push_back(luaL_checkstring(S, 1));
        return 0;
    });
    lua_register(L, "Node_Name", [](lua_State* S) -> int {
        lua_pushstring(S, NameOf(Object<KS_UIModelDraw>(S, 1)).c_str());
        return 1;
    });
    // Returns -99 when the first argument is not a block, the same marker Call_Param records.
    lua_register(L, "Block_Get_Int", [](lua_State* S) -> int {
        ks::ui::KS_UI_Lua_Param* block = Object<ks::ui::KS_UI_Lua_Param>(S, 1);
        lua_pushinteger(S, block ? block->Get_Int(static_cast<int32_t>(luaL_checkinteger(S, 2))) : -99);
        return 1;
    });
    lua_register(L, "Block_Set_Int", [](lua_State* S) -> int {
        // With no block as the first argument, the call does nothing.
        if (ks::ui::KS_UI_Lua_Param* block = Object<ks::ui::KS_UI_Lua_Param>(S, 1))
            block->Set_Int(static_cast<int32_t>(luaL_checkinteger(S, 2)), static_cast<int32_t>(luaL_checkinteger(S, 3)));
        return 0;
    });
}

}  // namespace evtest
