// Test-made scene files: node blocks in the scene file's form, with a 1 x 1 mesh of a given
// size centred on the node, written as the JSON text the reader takes.
#pragma once
#include <string>
#include <vector>

namespace scenetest {

struct NodeShape {
    std::string name;
    float w = 100.0f;
    float h = 100.0f;
    int show = 1;
    std::string fields;  // more members, each followed by ", " (for example "\"Show\": 0, ")
    std::vector<NodeShape> children;
};

// One node block, "name": {...}, with its "Child List" when it has children.
inline std::string Block(const NodeShape& node)
{
    auto num = [](float v) { return std::to_string(v); };
    const float x = node.w / 2.0f, y = node.h / 2.0f;
    const float corners[4][2] = {{-x, -y}, {x, -y}, {-x, y}, {x, y}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::string mesh = "\"Mesh\": {\"Size x\": " + num(node.w) + ", \"Size y\": " + num(node.h) +
                       ", \"Size z\": 1, \"Grid x\": 1, \"Grid y\": 1";
    for (int v = 0; v < 4; ++v)
        mesh += ", \"V_" + std::to_string(v) + "\": {\"Pos X\": " + num(corners[v][0]) + ", \"Pos Y\": " +
                num(corners[v][1]) + ", \"Color X\": 1, \"Color Y\": 1, \"Color Z\": 1, \"Color W\": 1, \"UV X\": " +
                num(uv[v][0]) + ", \"UV Y\": " + num(uv[v][1]) + "}";
    mesh += "}";
    std::string text = "\"" + node.name + "\": {\"Model Name\": \"" + node.name +
                       "\", \"Show\": " + std::to_string(node.show) + ", \"Scale x\": 1, \"Scale y\": 1, \"Scale z\": 1, " + node.fields + mesh;
    if (!node.children.empty()) {
        text += ", \"Child List\": {";
        for (size_t i = 0; i < node.children.size(); ++i)
            text += (i ? ", " : "") + Block(node.children[i]);
        text += "}";
    }
    return text + "}";
}

inline std::string Scene(const NodeShape& top) { return "{" + Block(top) + "}"; }

}  // namespace scenetest
