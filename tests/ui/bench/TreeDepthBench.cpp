// Stack taken by the scene tree's recursive walks, per level of a chain of nodes: the update,
// drawing, render-target and WT-compositing passes, the five pointer passes, the finders, copy,
// save and release, over chains of plain nodes and of nodes whose units take the longer call
// chains (Choice, Viewport, Touch Pad, Move, Button, Model Node), and the load of a chain of
// scene files, each naming the next as a sub-scene. Each walk runs over chains of
// two lengths on the main thread, below a stretch of stack painted with a pattern; the bytes
// overwritten give its use, their difference per level the slope. Prints the figures and the
// deepest walk's use at KS_UIModelDraw::kMaxDepth against the 2 MB stack; not a test.
//   scripts/wine-run build/x86_64/tests/ui/bench/bench_tree_depth.exe
#include "renderer/KS_RenderState.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

#include "ui/PlacedNode.h"
#include "support/GLTestWindow.h"
#include "support/TempFolder.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace ks::ui;

namespace {

constexpr int kView = 256;
constexpr size_t kPainted = 1800 * 1024;
constexpr uint8_t kPattern = 0xA5;
// Chains of nodes, the longest as deep as a tree may go.
constexpr int kShort = 100;
constexpr int kLong = KS_UIModelDraw::kMaxDepth + 1;

// The pattern over kPainted bytes below the caller's frame; the lowest address painted.
__attribute__((noinline)) uintptr_t Paint()
{
    auto* block = static_cast<uint8_t*>(alloca(kPainted));
    std::memset(block, kPattern, kPainted);
    asm volatile("" : : "r"(block) : "memory");
    return reinterpret_cast<uintptr_t>(block);
}

// The bytes of stack below `top` that the work overwrote.
__attribute__((noinline)) size_t StackUse(const std::function<void()>& work)
{
    volatile uint8_t mark = 0;
    const uintptr_t top = reinterpret_cast<uintptr_t>(&mark);
    const uintptr_t low = Paint();
    work();
    const auto* bytes = reinterpret_cast<const uint8_t*>(low);
    size_t at = 0;
    while (at < kPainted && bytes[at] == kPattern)
        ++at;
    return top - (low + at);
}

struct Kind {
    const char* name;
    std::vector<int32_t> units;
};

// A chain of `levels` nodes of 100 x 100 at the screen's centre, each the only child of the one
// before, with the kind's units; the Choice units show their first child.
KS_UIModelDraw* Chain(const Kind& kind, int levels, std::initializer_list<int32_t> rootUnits = {})
{
    KS_UIModelDraw* root = nullptr;
    KS_UIModelDraw* last = nullptr;
    for (int i = 0; i < levels; ++i) {
        KS_UIModel* model = Get_UIModelManager()->New(("n" + std::to_string(i)).c_str());
        for (int32_t unit : kind.units)
            model->Add_Unit(unit);
        if (i == 0)
            for (int32_t unit : rootUnits)
                model->Add_Unit(unit);
        if (auto* choice = model->Get<KS_UI_Unit_Choice>())
            choice->Set_Choice(1);
        if (auto* wt = model->Get<KS_UI_Unit_WT>()) {
            wt->Set_Size_X(64);
            wt->Set_Size_Y(64);
            wt->Init();
            wt->Update();
        }
        if (auto* target = model->Get<KS_UI_Unit_RenderTarget>())
            target->Init(64, 64);
        // A Model Node unit lays out items with a draw rectangle.
        model->Use_Draw_Rect(true);
        KS_UIModelDraw* node = kstest::PlacedNode(model, kView / 2.0f, kView / 2.0f, 100, 100, last, kView, kView);
        if (last && node->m_Parent != last) {
            std::printf("bench_tree_depth: level %d refused\n", i);
            Get_UIModelDrawManager()->Del(node);
            break;
        }
        // A Model Node unit updates and draws its items: here its one child.
        if (auto* items = last ? last->m_Model->Get<KS_UI_Unit_Node>() : nullptr)
            items->Add_Item(node);
        if (!root)
            root = node;
        last = node;
    }
    return root;
}

void Frame(ks::renderer::KS_RenderView* view, KS_UIModelDraw* root)
{
    ks::renderer::KS_WinGL::GL_BeginFrame();
    ks::renderer::KS_RenderState::Get()->ApplyRenderState(0);
    view->m_OrthoSize[0] = view->m_OrthoSize[1] = kView;
    ks::renderer::KSystem::GetInstance()->SetOrtho(0, kView, kView, 0, -10000, 10000);
    ks::renderer::KS_WinGL::GL_Begin2D();
    ks::renderer::KS_WinGL::GL_SetShader("DefaultUI");
    root->Render();
}

struct Walk {
    const char* name;
    std::function<void(KS_UIModelDraw*)> run;
    std::initializer_list<int32_t> rootUnits;
    bool releases;  // the walk gives the chain back itself
};

}  // namespace

int main()
{
    kstest::GLTestView test(kView, kView);
    if (!test.Created()) {
        std::printf("bench_tree_depth: no GL context\n");
        return 1;
    }
    ks::renderer::KSystem::GetInstance()->CreateShaderList();
    ks::test::TempFolder folder;
    ks::renderer::KS_RenderView* view = test.View();
    const float centre[2] = {kView / 2.0f, kView / 2.0f};
    float over[2] = {centre[0], centre[1]};
    const std::string saved = folder.File("chain.kss");

    const Kind kinds[] = {
        {"plain", {}},
        {"choice", {UNIT_CHOICE}},
        {"viewport", {UNIT_VIEWPORT}},
        {"touchpad", {UNIT_TOUCHPAD}},
        {"move", {UNIT_MOVE}},
        {"button", {UNIT_BUTTON, UNIT_EVENT}},
        {"modelnode", {UNIT_NODE}},
    };
    const Walk walks[] = {
        {"update", [](KS_UIModelDraw* root) { root->Update(16, 0); }, {}, false},
        {"render", [view](KS_UIModelDraw* root) { Frame(view, root); }, {}, false},
        {"render-target pass",
         [](KS_UIModelDraw*) { KS_UIModelDraw::Render_RT_All(16, 0); },
         {UNIT_RENDERTARGET},
         false},
        {"WT compositing", [](KS_UIModelDraw* root) { root->Update(16, 0); }, {UNIT_WT}, false},
        {"touch down", [&](KS_UIModelDraw* root) { root->Touch_Down(centre, nullptr, false); }, {}, false},
        {"touch up", [&](KS_UIModelDraw* root) { root->Touch_Up(centre, nullptr, false); }, {}, false},
        {"touch drag", [&](KS_UIModelDraw* root) { root->Touch_Drag(centre, nullptr, false); }, {}, false},
        {"double click", [&](KS_UIModelDraw* root) { root->Touch_DoubleClick(centre, nullptr, false); }, {}, false},
        {"hover", [&](KS_UIModelDraw* root) { root->Touch_Over(over, nullptr); }, {}, false},
        {"FindByEvent", [](KS_UIModelDraw* root) { root->FindByEvent(999999, false); }, {}, false},
        {"FindByName", [](KS_UIModelDraw* root) { root->FindByName("none"); }, {}, false},
        {"Reset_Touch_State", [](KS_UIModelDraw* root) { root->Reset_Touch_State(); }, {}, false},
        {"Copy", [](KS_UIModelDraw* root) { Get_UIModelDrawManager()->Del(root->Copy(true)); }, {}, false},
        {"Save_File", [&](KS_UIModelDraw* root) { root->Save_File(saved.c_str()); }, {}, false},
        {"release", [](KS_UIModelDraw* root) { Get_UIModelDrawManager()->Del(root); }, {}, true},
    };

    std::printf("stack per level (bytes), chains of %d and %d nodes\n", kShort, kLong);
    std::printf("%-20s", "walk");
    for (const Kind& kind : kinds)
        std::printf(" %10s", kind.name);
    std::printf("\n");
    double worst = 0.0;
    size_t worstBase = 0;
    std::string worstName;
    for (const Walk& walk : walks) {
        std::printf("%-20s", walk.name);
        for (const Kind& kind : kinds) {
            size_t use[2] = {};
            const int levels[2] = {kShort, kLong};
            for (int k = 0; k < 2; ++k) {
                KS_UIModelDraw* root = Chain(kind, levels[k], walk.rootUnits);
                Frame(view, root);
                root->Update(16, 0);
                // Compositing again: the first update left the texture uploaded.
                if (auto* wt = root->m_Model->Get<KS_UI_Unit_WT>())
                    wt->m_State = 1;
                use[k] = StackUse([&] { walk.run(root); });
                if (!walk.releases)
                    Get_UIModelDrawManager()->Del(root);
            }
            const double slope = static_cast<double>(use[1] - use[0]) / (kLong - kShort);
            std::printf(" %10.0f", slope);
            if (slope > worst) {
                worst = slope;
                worstBase = use[0] - static_cast<size_t>(slope * kShort);
                worstName = std::string(walk.name) + " / " + kind.name;
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    // Loads: a chain of files, each node's KSS unit naming the next file (a file nests at most
    // KS_Json::kMaxDepth / 2 levels of its own).
    std::printf("%-20s", "Load_File");
    {
        size_t use[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int files = k == 0 ? kShort : kLong;
            for (int i = 0; i < files; ++i) {
                const std::string next = folder.File("f" + std::to_string(i + 1) + ".kss");
                const std::string kss =
                    i + 1 < files ? ", \"KSS\": {\"Type\": 10, \"Count\": 1, \"0 Child\": \"" + next + "\"}" : "";
                folder.Write("f" + std::to_string(i) + ".kss",
                             "{\"f\": {\"Model Name\": \"f\", \"Show\": 1" + kss + "}}");
            }
            KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
            const std::string first = folder.File("f0.kss");
            use[k] = StackUse([&] { node->Load_File(first.c_str()); });
            Get_UIModelDrawManager()->Del(node);
        }
        const double files = static_cast<double>(use[1] - use[0]) / (kLong - kShort);
        std::printf(" %10.0f (a file of a chain)\n", files);
        if (files > worst) {
            worst = files;
            worstBase = use[0] - static_cast<size_t>(files * kShort);
            worstName = "Load_File / chain of files";
        }
    }
    const double atMax = worstBase + worst * (KS_UIModelDraw::kMaxDepth + 1);
    std::printf("deepest: %s, %.0f bytes a level, %zu bytes at its start\n", worstName.c_str(), worst, worstBase);
    std::printf("a tree of %d levels below its top: %.0f KB of the 2048 KB stack (%.1f times it fits)\n",
                KS_UIModelDraw::kMaxDepth, atMax / 1024.0, 2048.0 * 1024.0 / atMax);
    return 0;
}
