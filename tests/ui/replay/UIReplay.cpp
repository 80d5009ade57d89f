// ui_replay: a test tool, never shipped. Loads a project with its script, event table and scene
// through the UI context's own loaders and the script host, runs one update pass, then replays
// pointer lines from a file and prints what they cause:
//   ui_replay <project.kpj> <lines.txt>
// Lines: "down x y", "move x y", "up x y", "dbl x y", "hover x y", "reset", "reset all",
// "select <event id>" (0 clears), "box <event id>" (the node's drawn box), "drain"; "#" starts a
// comment. Output, one line each:
//   > <line>
//   trigger <id> <root name>/<node name> <value low> <value high>
//   call <table>.<function>(<arguments>)
// Each queued trigger is printed once, when the line that queued it ends; "drain" carries
// the queue out, and the script calls it causes are printed as they happen.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "script/KS_ScriptManager.h"
#include "tools/SceneTool.h"
#include "ui/KI_UIScript.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/UICurrent.h"

using namespace ks::ui;

namespace {

std::string NameOf(const KS_UIModelDraw* node) { return node ? node->m_Name : "-"; }

// The real script, with every call printed before it goes on.
class PrintingScript final : public KI_UIScript {
public:
    explicit PrintingScript(ks::script::KS_Script* script) : m_Script(script) {}
    virtual ~PrintingScript() = default;

    int Call_Param(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b,
                   KS_UI_Lua_Param* param) override
    {
        std::printf("call %s.%s(%s, %s, block)\n", table, function, NameOf(a ? a : b).c_str(), NameOf(b).c_str());
        return m_Script->Call_Param(table, function, a, b, param);
    }
    int Call_Event(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b, int c,
                   int d) override
    {
        std::printf("call %s.%s(%s, %s, %d, %d)\n", table, function, NameOf(a).c_str(), NameOf(b).c_str(), c, d);
        return m_Script->Call_Event(table, function, a, b, c, d);
    }
    void Call_Gui(const char* table, const char* function, KS_UIModelDraw* node, KS_UI_Lua_Param* param,
                  const char* text) override
    {
        std::printf("call %s.%s(%s, block, %s)\n", table, function, NameOf(node).c_str(), text ? text : "nil");
        m_Script->Call_Gui(table, function, node, param, text);
    }
    bool Call_Main(const char* table, const char* function, int a, int b) override
    {
        std::printf("call %s.%s(%d, %d)\n", table, function, a, b);
        return m_Script->Call_Main(table, function, a, b);
    }
    void Lock() override { m_Script->Lock(); }
    void Unlock() override { m_Script->Unlock(); }

    ks::script::KS_Script* m_Script;
};

KI_UIScript* LoadPrinting(const char* file, void*)
{
    ks::script::KS_Script* script = ks::script::KS_ScriptManager::GetInstance()->Load(file, nullptr);
    if (!script)
        return nullptr;
    std::printf("script %s: %s\n", file,
                script->GetRunResult() == ks::script::KS_ScriptRun::Completed ? "ran" : "did not run");
    return new PrintingScript(script);
}

void ReleasePrinting(KI_UIScript* held)
{
    auto* printing = static_cast<PrintingScript*>(held);
    if (Get_Current_Script() == held)
        Set_Current_Script(nullptr);
    ks::script::KS_ScriptManager::GetInstance()->Release(printing->m_Script);
    delete printing;
}

// The triggers queued since the last call, front first.
void PrintQueued(KS_UIEvent* table, size_t& printed)
{
    if (!table)
        return;
    const auto queue = table->Copy_Queue();
    for (size_t i = printed; i < queue.size(); ++i) {
        const KSS_UI_Event_Stack& t = queue[i];
        std::printf("trigger %d %s/%s %d %d\n", t.m_EventID, NameOf(t.m_Root).c_str(), NameOf(t.m_Node).c_str(),
                    t.Low(), t.High());
    }
    printed = queue.size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_replay <project.kpj> <lines.txt>\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Set_UIScriptLoader({&LoadPrinting, &ReleasePrinting});
    // The update pass needs the renderer's matrix stacks on a GL context.
    scenetool::Screen screen;
    if (!screen.Ready()) {
        std::printf("no GL context\n");
        return 2;
    }
    KS_UIMain* ui = Get_UIMainManager()->New();
    if (!ui->LoadProject(argv[1])) {
        std::printf("project %s: not loaded\n", argv[1]);
        return 2;
    }
    ui->Load_Script(nullptr);
    ui->Load_Event(nullptr);
    const KS_ProjectText scene = ui->Project()->GetScene_Filename();
    if (!scene || !ui->Load_RootUI(scene->c_str())) {
        std::printf("scene %s: not loaded\n", scene ? scene->c_str() : "");
        return 2;
    }
    // One update pass gives the nodes their world matrices; the render-target pass, as in a
    // frame, lays out the children of render-target nodes.
    ui->Make_Current();
    ui->Get_RootUI()->Update(0, 0);
    KS_UIModelDraw::Render_RT_All(0, 0);
    ui->Clear_Current();
    std::ifstream lines(argv[2]);
    if (!lines) {
        std::printf("lines %s: not read\n", argv[2]);
        return 2;
    }
    size_t printed = 0;
    PrintQueued(ui->Get_Event(), printed);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::printf("> %s\n", line.c_str());
        std::istringstream words(line);
        std::string verb, arg;
        words >> verb;
        float x = 0.0f, y = 0.0f;
        if (verb == "reset" || verb == "select" || verb == "box")
            words >> arg;
        else
            words >> x >> y;
        if (verb == "down") {
            ui->Touch_Down(x, y);
        } else if (verb == "move") {
            if (!ui->Touch_Move(x, y))
                ui->Touch_Over(x, y);
        } else if (verb == "up") {
            ui->Touch_Up(x, y);
        } else if (verb == "dbl") {
            ui->Touch_DoubleClick(x, y);
        } else if (verb == "hover") {
            ui->Touch_Over(x, y);
            std::printf("hovered %s\n", NameOf(ui->Get_HoveredNode()).c_str());
        } else if (verb == "reset") {
            ui->Reset_Touch(arg == "all");
        } else if (verb == "select") {
            const uint32_t id = static_cast<uint32_t>(std::strtoul(arg.c_str(), nullptr, 10));
            // As a script does it: while the context is current.
            ui->Make_Current();
            ui->Set_SelectUI(id ? ui->Get_RootUI()->FindByEvent(id, false) : nullptr);
            ui->Clear_Current();
        } else if (verb == "box") {
            const uint32_t id = static_cast<uint32_t>(std::strtoul(arg.c_str(), nullptr, 10));
            KS_UIModelDraw* node = ui->Get_RootUI()->FindByEvent(id, false);
            float box[4] = {};
            if (node)
                node->Get_Draw_Rect(box);
            std::printf("box %s %.1f %.1f %.1f %.1f\n", NameOf(node).c_str(), box[0], box[1], box[2], box[3]);
        } else if (verb == "drain") {
            PrintQueued(ui->Get_Event(), printed);
            ui->Process_Event();
            printed = 0;
        } else {
            std::printf("unknown line\n");
        }
        PrintQueued(ui->Get_Event(), printed);
    }
    Get_UIMainManager()->Release(ui);
    return 0;
}
