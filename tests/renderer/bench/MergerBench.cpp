// Sprites per second on a hidden 256 x 256 view, 8 x 8 sprites of one atlas page, glFinish at
// the end of every frame: through one vertex merger (six AddVertex a sprite, one Draw a
// frame) against one GL_DrawTexturedArrays a sprite, for 1,000 and 10,000 sprites a frame.
// Rounds alternate between the two; each figure is the median of 5.
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_AtlasManager.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_VertexMergerManager.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"
#include "renderer/TextureAccess.h"

#include "support/RendererTest.h"
#include "support/GLCallCounter.h"
#include "support/GLTestWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace ks::renderer;

namespace {

// Width and height in pixels of the hidden view and of the orthographic projection set in
// BeginFrame.
const int kView = 256;
// Each sprite count is timed over this many rounds, each running both methods once.
const int kRounds = 5;

// One atlas sprite's texture rectangle, copied once so the frames never look sprites up.
struct Sprite {
    float uv[4];  // left, top, right, bottom
};

// The frame start as the window's frame step runs it.
void BeginFrame(KS_RenderView* view)
{
    KS_WinGL::GL_BeginFrame();
    KS_RenderState::Get()->ApplyRenderState(0);
    view->m_OrthoSize[0] = view->m_OrthoSize[1] = kView;
    KSystem::GetInstance()->SetOrtho(0, kView, kView, 0, -10000, 10000);
    KS_WinGL::GL_Begin2D();
}

// Sprite i on a 32 x 32 grid of 8-pixel cells (wrapping over itself past 1,024).
void Corners(int i, float& x0, float& y0)
{
    // Example: sprite 33 sits at x = 33 % 32 * 8 = 8 and y = 33 / 32 % 32 * 8 = 8; sprite 1,057
    // lands on the same cell, since 1057 % 32 = 1 and 1057 / 32 = 33, 33 % 32 = 1.
    x0 = float(i % 32 * 8);
    y0 = float(i / 32 % 32 * 8);
}

void MergedFrame(KS_RenderView* view, KS_VertexMerger& merger, KS_Texture* page, const std::vector<Sprite>& sprites,
                 int count)
{
    static const float white[4] = {1, 1, 1, 1};
    BeginFrame(view);
    merger.m_Texture = page;
    for (int i = 0; i < count; ++i) {
        float x, y;
        Corners(i, x, y);
        const float* t = sprites[i % sprites.size()].uv;
        // Two triangles per sprite, top-left, top-right, bottom-left, then top-right,
        // bottom-right, bottom-left, each vertex with the matching corner of the sprite's texture
        // rectangle.
        merger.AddVertex(x, y, 0, t[0], t[1], white);
        merger.AddVertex(x + 8, y, 0, t[2], t[1], white);
        merger.AddVertex(x, y + 8, 0, t[0], t[3], white);
        merger.AddVertex(x + 8, y, 0, t[2], t[1], white);
        merger.AddVertex(x + 8, y + 8, 0, t[2], t[3], white);
        merger.AddVertex(x, y + 8, 0, t[0], t[3], white);
    }
    // Every vertex queued above reaches GL in this one Draw, against one draw per sprite in
    // SpriteFrame.
    merger.Draw(page);
    // glFinish makes the frame's GPU work complete before the timer is read, so the time covers
    // drawing and not just queuing.
    glFinish();
}

void SpriteFrame(KS_RenderView* view, KS_Texture* page, const std::vector<Sprite>& sprites, int count)
{
    // White RGBA for each of one sprite's six vertices.
    static const float colours[24] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    BeginFrame(view);
    for (int i = 0; i < count; ++i) {
        float x, y;
        Corners(i, x, y);
        const float* t = sprites[i % sprites.size()].uv;
        // The same two triangles and texture corners as MergedFrame, laid out as 18 position
        // floats and 12 texture floats for one call.
        const float positions[18] = {x, y, 0, x + 8, y, 0, x, y + 8, 0, x + 8, y, 0, x + 8, y + 8, 0, x, y + 8, 0};
        const float uvs[12] = {t[0], t[1], t[2], t[1], t[0], t[3], t[2], t[1], t[2], t[3], t[0], t[3]};
        KS_WinGL::GL_DrawTexturedArrays(page, positions, uvs, colours, 6);
    }
    glFinish();
}

// Takes a copy so sorting leaves the caller's vector alone; with kRounds = 5 the index 5 / 2 = 2
// is the middle value.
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
        std::printf("bench_merger: no GL context\n");
        return 1;
    }
    KSystem::GetInstance()->CreateShaderList();
    ks::test::TempFolder folder;
    const std::string mad = kstest::WriteSpritePage(folder, "bench");
    KS_AtlasManager::PageList* pages = KS_AtlasManager::Get_AtlasManager()->GetAtlas(mad.c_str());
    KS_Texture* page = nullptr;
    if (!pages || !LoadTextureAndAtlas("bench0", page)) {
        std::printf("bench_merger: no atlas page\n");
        return 1;
    }
    std::vector<Sprite> sprites;
    // Sprites "bench0" to "bench63" are looked up once, so sprite i of a frame uses entry i % 64.
    for (int i = 0; i < 64; ++i) {
        const KSS_AtlasSprite* s = KS_AtlasManager::Get_AtlasManager()->FindSprite(("bench" + std::to_string(i)).c_str());
        sprites.push_back({{s->m_TexLeft, s->m_TexTop, s->m_TexRight, s->m_TexBottom}});
    }
    KS_RenderView* view = test.View();
    KS_VertexMerger* merger = KS_VertexMergerManager::GetInstance()->New();

    std::printf("bench_merger: %s; view %dx%d, 8x8 sprites of one page, glFinish each frame, median of %d "
                "alternating rounds\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), kView, kView, kRounds);
    for (int count : {1000, 10000}) {
        // Draws a frame, counted once outside the timing.
        int mergedDraws = 0, spriteDraws = 0;
        {
            // One frame of each kind is counted before timing, so counting stays out of the timed
            // loops.
            kstest::GLCallCounter calls;
            MergedFrame(view, *merger, page, sprites, count);
            mergedDraws = calls[kstest::GLCall::DrawArrays];
            calls.Clear();
            SpriteFrame(view, page, sprites, count);
            spriteDraws = calls[kstest::GLCall::DrawArrays];
        }
        // 10 frames of 10,000 sprites draw 100,000 sprites a round; 40 frames of 1,000 draw
        // 40,000.
        const int frames = count >= 10000 ? 10 : 40;
        std::vector<double> merged, single;
        for (int round = 0; round < kRounds; ++round) {
            // Running both methods in every round spreads any drift in speed over both medians.
            for (int which = 0; which < 2; ++which) {
                const auto start = std::chrono::steady_clock::now();
                for (int f = 0; f < frames; ++f) {
                    if (which == 0)
                        MergedFrame(view, *merger, page, sprites, count);
                    else
                        SpriteFrame(view, page, sprites, count);
                }
                // Throughput is sprites drawn over elapsed seconds: 40 frames of 1,000 sprites in
                // 0.2 s give 200,000 sprites/s.
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                (which == 0 ? merged : single).push_back(double(count) * frames / seconds);
            }
        }
        // A ratio above 1 means the merger drew more sprites per second than per-sprite drawing.
        const double m = Median(merged), s = Median(single);
        std::printf("N=%d: merger %.0f sprites/s (%d draw a frame); per sprite %.0f sprites/s (%d draws a frame); "
                    "ratio %.1fx\n",
                    count, m, mergedDraws, s, spriteDraws, m / s);
    }
    KS_VertexMergerManager::GetInstance()->Release(merger);
    ReleaseTexture(page);
    return 0;
}
