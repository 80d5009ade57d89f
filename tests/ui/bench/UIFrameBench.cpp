// Frames per second of a 1,000-sprite page of one atlas page, drawn by the scene tree's render
// pass on a hidden 256 x 256 view with glFinish each frame: with the root's "Vertex Merged" set
// and without it. Rounds alternate between the two; each figure is the median of 5.
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_AtlasManager.h"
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

#include "ui/PlacedNode.h"
#include "support/GLCallCounter.h"
#include "support/GLTestWindow.h"
#include "support/RendererTest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace ks::renderer;
using namespace ks::ui;

namespace {

const int kView = 256;
const int kRounds = 5;
const int kSprites = 1000;
const int kFrames = 30;

// One frame of the tree as the UI context draws it: frame start, 2D, "DefaultUI", the root.
void Frame(KS_RenderView* view, KS_UIModelDraw* root)
{
    KS_WinGL::GL_BeginFrame();
    KS_RenderState::Get()->ApplyRenderState(0);
    view->m_OrthoSize[0] = view->m_OrthoSize[1] = kView;
    KSystem::GetInstance()->SetOrtho(0, kView, kView, 0, -10000, 10000);
    KS_WinGL::GL_Begin2D();
    KS_WinGL::GL_SetShader("DefaultUI");
    root->Render();
    glFinish();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    kstest::GLTestView test(kView, kView);
    if (!test.Created()) {
        std::printf("bench_ui_frame: no GL context\n");
        return 1;
    }
    KSystem::GetInstance()->CreateShaderList();
    ks::test::TempFolder folder;
    const std::string mad = kstest::WriteSpritePage(folder, "bench");
    if (mad.empty()) {
        std::printf("bench_ui_frame: no atlas page\n");
        return 1;
    }
    // The page: 1,000 sprites of 8 x 8 on a grid, each its own node with a Texture unit.
    KS_UIModelDraw* root = kstest::PlacedNode("root", 128, 128, 256, 256);
    root->m_Model->SetShow(0);
    for (int i = 0; i < kSprites; ++i) {
        KS_UIModelDraw* node = kstest::PlacedNode("sprite", 4.0f + i % 32 * 8, 4.0f + i / 32 % 32 * 8, 8, 8, root);
        KS_UI_Unit_Tex* tex = static_cast<KS_UI_Unit_Tex*>(node->m_Model->Add_Unit(UNIT_TEX));
        tex->Set_Atlas(mad.c_str());
        tex->Add(("bench" + std::to_string(i % 64)).c_str());
    }
    KS_RenderView* view = test.View();
    int draws[2] = {};
    for (int merged = 0; merged < 2; ++merged) {
        root->m_Model->Set_Vertex_Merged(merged == 1);
        kstest::GLCallCounter calls;
        Frame(view, root);
        draws[merged] = calls[kstest::GLCall::DrawElements] + calls[kstest::GLCall::DrawArrays];
    }
    std::printf("bench_ui_frame: %s; view %dx%d, %d sprites of one atlas page, glFinish each frame, median of %d "
                "alternating rounds of %d frames\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), kView, kView, kSprites, kRounds, kFrames);
    std::vector<double> fps[2];
    for (int round = 0; round < kRounds; ++round)
        for (int merged = 1; merged >= 0; --merged) {
            root->m_Model->Set_Vertex_Merged(merged == 1);
            const auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < kFrames; ++f)
                Frame(view, root);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            fps[merged].push_back(kFrames / seconds);
        }
    const double merged = Median(fps[1]), plain = Median(fps[0]);
    std::printf("\"Vertex Merged\": %.1f frames/s, %d draws a frame\n", merged, draws[1]);
    std::printf("without it: %.1f frames/s, %d draws a frame\n", plain, draws[0]);
    std::printf("ratio %.1fx (goal: at least 3x)\n", merged / plain);
    Get_UIModelDrawManager()->Del(root);
    return 0;
}
