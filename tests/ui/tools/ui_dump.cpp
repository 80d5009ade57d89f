// Prints a test-made scene's tree after one update: per node its name, "Show", draw kind, world
// box and units. --save FILE also writes the updated scene; two runs give equal files.
//   ui_dump [--save FILE]
#include <cstdio>
#include <cstring>
#include <string>

#include "../SceneText.h"
#include "SceneTool.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UI_Unit.h"

using ks::ui::KS_UIModelDraw;
using scenetest::NodeShape;

namespace {

// Property text shared by title and page: both parent-alignment keys and both own-alignment keys
// set to 1.
const char kCentred[] = "\"Horizontal Parent\": 1, \"Vertical Parent\": 1, \"Horizontal\": 1, \"Vertical\": 1, ";

// root holds page and cover; page holds title, bar and hidden; hidden holds under. The dump
// therefore shows three levels below root. hidden has 2 in its fourth field and cover has 0, where
// every other shape has 1. cover also adds FullScreen and a Model Node entry.
std::string TestScene()
{
    NodeShape bar{"bar", 10, 12, 1,
                 "\"Horizontal Parent\": 3, \"Align Gap x\": 16, \"Align Gap z\": 16, \"Vertical Parent\": 2, "
                 "\"Vertical\": 2, \"Color\": {\"Type\": 0, \"Count\": 1, \"R\": 1, \"G\": 0.5, \"B\": 0, \"A\": 1}, "};
    NodeShape title{"title", 200, 30, 1, std::string(kCentred) + "\"Pos y\": -60, \"Rotate z\": 0.1, "};
    NodeShape hidden{"hidden", 40, 40, 2, "", {NodeShape{"under"}}};
    NodeShape page{"page", 400, 300, 1, std::string(kCentred) + "\"Is Draw Rect\": \"true\", ", {title, bar, hidden}};
    NodeShape cover{"cover", 10, 10, 0, "\"FullScreen\": 1, \"Model Node\": {\"Type\": 15, \"Node Type\": 1}, "};
    return scenetest::Scene(NodeShape{"root", 800, 600, 1, "", {page, cover}});
}

// units joins the names of every unit kind the model has, comma separated. A node without a model
// prints an empty list and Show=-1.
void Print(const KS_UIModelDraw* node, int depth)
{
    std::string units;
    if (const ks::ui::KS_UIModel* model = node->m_Model)
        for (int32_t kind = 0; kind < ks::ui::UNIT_KIND_COUNT; ++kind)
            if (model->Get_Unit(kind))
                units += std::string(units.empty() ? "" : ", ") + ks::ui::kUnitBlockNames[kind];
    float box[4] = {0, 0, 0, 0};
    node->Get_Draw_Rect(box);
    // Indents two spaces per depth by giving an empty string a width of depth * 2; null children
    // are skipped below.
    std::printf("%*s%s  Show=%d drawKind=%d box=(%.1f, %.1f, %.1f, %.1f)  units=[%s]\n", depth * 2, "",
                node->Get_Name(), node->m_Model ? node->m_Model->GetShow() : -1, node->m_DrawKind, box[0], box[1],
                box[2], box[3], units.c_str());
    for (const KS_UIModelDraw* child : node->m_Children)
        if (child)
            Print(child, depth + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* save = nullptr;
    // Only --save FILE is accepted. Any other argument, or --save as the last argument, prints the
    // usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            save = argv[++i];
        } else {
            std::fprintf(stderr, "usage: ui_dump [--save FILE]\n");
            return 2;
        }
    }
    scenetool::Screen screen;
    if (!screen.Ready()) {
        std::fprintf(stderr, "ui_dump: no GL context\n");
        return 1;
    }
    // A null root, or a root without a model, ends the run before any update or printout.
    KS_UIModelDraw* root = scenetool::BuildScene(TestScene());
    if (!root || !root->m_Model) {
        std::fprintf(stderr, "ui_dump: the scene did not build\n");
        return 1;
    }
    root->Update(16, 0);
    Print(root, 0);
    // result stays 0 unless Save_File returns something other than 1. In either case the root is
    // still handed back to the pool.
    int result = 0;
    if (save && root->Save_File(save) != 1) {
        std::fprintf(stderr, "ui_dump: %s not written\n", save);
        result = 1;
    }
    ks::ui::Get_UIModelDrawManager()->Del(root);
    return result;
}
