// Trees for the pointer tests and the replay of pointer lines on a UI context.
#include "TouchFixture.h"

#include <sstream>

#include "file/KS_Json.h"
#include "ui/KS_UIEventManager.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

namespace touchtest {

using ks::file::KS_Json;
using ks::file::KSS_Branch;
using namespace ks::ui;

namespace {

float Item(KS_Json& json, KSS_Branch* list, int32_t i)
{
    // A missing list reads as 0 for every item.
    return list ? json.GetList_float(i, list) : 0.0f;
}

// Builds one node from its branch, then recurses into "Children". Show is set only when given,
// Size sets the mesh, Units blocks load in kind order, At places the node, RT marks a
// render-target node and Value sets the two values.
KS_UIModelDraw* Build(KS_Json& json, KSS_Branch* branch)
{
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    KS_UIModel* model = Get_UIModelManager()->New(json.Get_char("Name", branch));
    if (json.IsExist("Show", branch))
        model->SetShow(json.Get_int("Show", branch));
    KSS_Branch* size = json.FindBranch("Size", branch);
    model->GetMesh()->SetSize(Item(json, size, 0), Item(json, size, 1), 1.0f);
    if (KSS_Branch* units = json.FindBranch("Units", branch)) {
        // Each unit block found is made the current branch before that unit's Load reads it.
        for (int32_t kind = 0; kind < UNIT_KIND_COUNT; ++kind) {
            KSS_Branch* block = json.FindBranch(kUnitBlockNames[kind], units);
            if (!block)
                continue;
            json.SetCurrentBranch(block);
            model->Add_Unit(kind)->Load(&json);
        }
    }
    // Create runs after the units are added, so the node is made from the finished model.
    node->Create(model);
    KSS_Branch* at = json.FindBranch("At", branch);
    node->m_MeshDraw->m_WorldMatrix.Identity();
    // At writes elements 12 and 13 of an identity world matrix, the translation slots in this
    // layout.
    node->m_MeshDraw->m_WorldMatrix.m[12] = Item(json, at, 0);
    node->m_MeshDraw->m_WorldMatrix.m[13] = Item(json, at, 1);
    if (json.Get_bool("RT", branch))
        node->m_DrawKind = KS_UIModelDraw::kRenderTargetNode;
    if (KSS_Branch* value = json.FindBranch("Value", branch)) {
        // Value items are read as floats and truncated to int32_t: 2.9 gives 2.
        node->m_Value1 = static_cast<int32_t>(Item(json, value, 0));
        node->m_Value2 = static_cast<int32_t>(Item(json, value, 1));
    }
    // Only members holding a child branch become child nodes. Other members are skipped.
    if (KSS_Branch* children = json.FindBranch("Children", branch))
        for (const ks::file::KSS_Member& member : children->m_list)
            if (member.Child())
                node->Add_Child(Build(json, member.Child()));
    return node;
}

}  // namespace

KS_UIModelDraw* BuildNodes(const std::string& text)
{
    KS_Json json;
    // Unparsable text gives a null tree.
    if (!json.ParseText(text.c_str()))
        return nullptr;
    return Build(json, json.GetRoot());
}

TouchScene::TouchScene(const std::string& tree) : m_UI(Get_UIMainManager()->New())
{
    // A null file gives an event table whose map is emptied. Script calls go to this scene's
    // recorder.
    m_UI->m_Event = Get_UIEventManager()->Load(nullptr);
    m_UI->m_Event->m_EventMap.clear();
    m_UI->m_Script = &m_Script;
    m_UI->Set_RootUI(BuildNodes(tree));
}

TouchScene::~TouchScene()
{
    // The script pointer is detached before release so the context no longer points at this
    // scene's recorder.
    m_UI->m_Script = nullptr;
    Get_UIMainManager()->Release(m_UI);
}

std::string TouchScene::Replay(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string verb, arg;
        float x = 0.0f, y = 0.0f;
        words >> verb;
        // These verbs take one word; all others take x and y.
        if (verb == "select" || verb == "reset" || verb == "disable" || verb == "camera")
            words >> arg;
        else
            words >> x >> y;
        // Cleared per line so each output line shows only that line's calls.
        m_Script.m_Calls.clear();
        if (verb == "down")
            m_UI->Touch_Down(x, y);
        else if (verb == "move")
            m_UI->Touch_Move(x, y);
        else if (verb == "up")
            m_UI->Touch_Up(x, y);
        else if (verb == "dbl")
            m_UI->Touch_DoubleClick(x, y);
        else if (verb == "hover" && !m_UI->Touch_Move(x, y))
            m_UI->Touch_Over(x, y);
        else if (verb == "reset")
            m_UI->Reset_Touch(arg == "all");
        else if (verb == "select") {
            // As a script does it: while the context is current.
            m_UI->Make_Current();
            m_UI->Set_SelectUI(arg == "-" ? nullptr : Node(arg));
            m_UI->Clear_Current();
        }
        else if (verb == "disable")
            m_UI->Disable_Event(arg == "1");
        else if (verb == "camera")
            m_UI->Init_Edit_Camera(arg == "1");
        KS_UIEvent& table = *m_UI->m_Event;
        // The queue is captured, then emptied under its lock, so each line reports only what it
        // queued.
        const std::string queued = evtest::QueueText(table);
        {
            ks::base::K_Lock::Scope hold(table.m_QueueLock);
            table.m_Queue.clear();
            table.m_QueueCount = 0;
        }
        const std::string calls = m_Script.Text();
        // Lines that produced neither queued events nor script calls are left out of the result.
        if (!queued.empty() || !calls.empty())
            out.push_back(line + ": " + queued + (calls.empty() ? "" : " | " + calls));
    }
    return evtest::Joined(out);
}

}  // namespace touchtest
