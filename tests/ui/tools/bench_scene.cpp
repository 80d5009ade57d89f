// Times the scene tree against plain work on the same data, in one run: loading a 2,000-node
// scene file against KS_Json::LoadFileName of it (goal: at most 3x), and one update pass against
// the same world matrices by plain KSS_Matrix4 recursion (goal: at most 5x). Medians of
// alternating rounds. Prints the figures; not a test.
//   scripts/wine-run build/x86_64/tests/ui/tools/bench_scene.exe
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../SceneText.h"
#include "SceneTool.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"

using ks::math::KSS_Matrix4;
using ks::ui::KS_UIModelDraw;
using scenetest::NodeShape;

namespace {

constexpr int kGroups = 20;
constexpr int kPerGroup = 99;  // 1 + 20 + 1,980 = 2,001 nodes
// Fifteen rounds per measure; Median sorts the fifteen times and takes index 7, the eighth, so one
// slow round cannot move the figure.
constexpr int kRounds = 15;

// Builds the scene text from a NodeShape tree. There is a root and twenty groups, each shifted
// three units per group index in x and rotated 0.05 about z. Under each group are 99 items,
// stepped one unit per index in y and scaled 1.5 in x. The group and item levels therefore carry
// non-identity local matrices for the update timing to compose.
std::string BigScene()
{
    NodeShape root{"root", 800, 600, 1, ""};
    for (int g = 0; g < kGroups; ++g) {
        NodeShape group{"group" + std::to_string(g), 300, 200, 1,
                       "\"Horizontal Parent\": 1, \"Vertical Parent\": 1, \"Horizontal\": 1, \"Pos x\": " +
                           std::to_string(g * 3) + ", \"Rotate z\": 0.05, "};
        for (int i = 0; i < kPerGroup; ++i)
            group.children.push_back(NodeShape{"item" + std::to_string(g) + "_" + std::to_string(i), 20, 10, 1,
                                              "\"Horizontal Parent\": 2, \"Vertical\": 1, \"Pos y\": " +
                                                  std::to_string(i) + ", \"Scale x\": 1.5, "});
        root.children.push_back(group);
    }
    return scenetest::Scene(root);
}

// Wall time of one call to work, taken on steady_clock so that a clock adjustment during a round
// cannot skew it.
double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the values by copy, so sorting leaves the caller's order as it was. It is only called with
// kRounds values, so index 15 / 2 = 7 is the middle one.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The world matrix of every node the plain way: its local matrix (scale, rotation about x, y, z,
// position), then its alignment, then its parent's world.
void Reference(const KS_UIModelDraw* node, const KSS_Matrix4& parent, std::vector<KSS_Matrix4>& out)
{
    const ks::ui::KS_UIModel* model = node->m_Model;
    const float* r = model->m_Rotate;
    // Each rotation angle is halved here because the four products below are quaternion components
    // built from half-angle cosines and sines.
    const double hx = r[0] * 0.5, hy = r[1] * 0.5, hz = r[2] * 0.5;
    const float cx = std::cos(hx), sx = std::sin(hx), cy = std::cos(hy), sy = std::sin(hy), cz = std::cos(hz),
                sz = std::sin(hz);
    KSS_Matrix4 world;
    // The braced middle argument is the quaternion of the three axis rotations, with its scalar
    // part last, placed between position and scale.
    world.SetTRS({model->m_Pos[0], model->m_Pos[1], model->m_Pos[2]},
                 {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                  cx * cy * cz + sx * sy * sz},
                 {model->m_Scale[0], model->m_Scale[1], model->m_Scale[2]});
    // Local, then alignment, then the parent's world, as the comment above Reference says. The
    // result is handed on as the parent for each child, so every level composes on the one above
    // it.
    world.Multiply(node->m_AlignMatrix);
    world.Multiply(parent);
    // Pushes in pre-order, the same order Captured walks, so index i of expected and of captured
    // refers to the same node.
    out.push_back(world);
    for (const KS_UIModelDraw* child : node->m_Children)
        Reference(child, world, out);
}

// Reads the world matrix that the scene's own Update left in each node's mesh draw, in the same
// pre-order as Reference.
void Captured(const KS_UIModelDraw* node, std::vector<KSS_Matrix4>& out)
{
    out.push_back(node->m_MeshDraw->m_WorldMatrix);
    for (const KS_UIModelDraw* child : node->m_Children)
        Captured(child, out);
}

// Node count of the subtree, root included; for BigScene it returns 2,001.
size_t Count(const KS_UIModelDraw* node)
{
    size_t n = 1;
    for (const KS_UIModelDraw* child : node->m_Children)
        n += Count(child);
    return n;
}

}  // namespace

int main()
{
    scenetool::Screen screen;
    if (!screen.Ready()) {
        std::fprintf(stderr, "bench_scene: no GL context\n");
        return 1;
    }
    // Both loaders read the same bytes from this temporary file. The inner block closes the stream
    // before the first load reads it.
    const std::string path = (std::filesystem::temp_directory_path() / "bench_scene.kss").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << BigScene();
    }
    ks::ui::KS_UIModelDrawManager* pool = ks::ui::Get_UIModelDrawManager();
    std::vector<double> load, json;
    size_t nodes = 0;
    // Each round times the scene loader and then the JSON loader, so drift over the run falls on
    // both medians alike. The node goes back to the pool before the JSON load is timed.
    for (int round = 0; round < kRounds; ++round) {
        KS_UIModelDraw* node = pool->New();
        load.push_back(Seconds([&] { node->Load_File(path.c_str()); }));
        // nodes keeps the count from the last round for the printout.
        nodes = Count(node);
        pool->Del(node);
        json.push_back(Seconds([&] {
            ks::file::KS_Json document;
            document.LoadFileName(path.c_str());
        }));
    }
    // A ratio of 3.0 or less meets the load goal printed below.
    const double loadRatio = Median(load) / Median(json);
    std::printf("scene of %zu nodes, %zu bytes\n", nodes, static_cast<size_t>(std::filesystem::file_size(path)));
    std::printf("load:   Load_File %.3f ms, KS_Json::LoadFileName %.3f ms: %.2fx (goal <= 3x)\n", Median(load) * 1e3,
                Median(json) * 1e3, loadRatio);

    KS_UIModelDraw* root = pool->New();
    root->Load_File(path.c_str());
    // One untimed update, so the timed rounds all start from a scene that has already been updated
    // once.
    root->Update(0, 0);
    std::vector<double> update, plain;
    std::vector<KSS_Matrix4> expected, captured;
    KSS_Matrix4 identity;
    identity.Identity();
    for (int round = 0; round < kRounds; ++round) {
        // expected is cleared inside the timed lambda, so every plain round does the same work.
        // Only the last round's matrices remain for the comparison.
        update.push_back(Seconds([&] { root->Update(16, 0); }));
        plain.push_back(Seconds([&] {
            expected.clear();
            Reference(root, identity, expected);
        }));
    }
    // Taken after the last timed Update, so it pairs with the last Reference pass.
    Captured(root, captured);
    float worst = 0.0f;
    // The loop stops at the shorter list; worst is the largest absolute difference over all 16
    // elements of every matrix pair.
    for (size_t i = 0; i < expected.size() && i < captured.size(); ++i)
        for (int k = 0; k < 16; ++k)
            worst = std::max(worst, std::fabs(expected[i].m[k] - captured[i].m[k]));
    std::printf("update: Update %.3f ms, plain KSS_Matrix4 recursion %.3f ms: %.2fx (goal <= 5x); "
                "largest difference %g over %zu matrices\n",
                Median(update) * 1e3, Median(plain) * 1e3, Median(update) / Median(plain), worst, captured.size());
    pool->Del(root);
    std::filesystem::remove(path);
    return 0;
}
