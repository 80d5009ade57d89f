// A small skeleton (two bones, a region, a weighted mesh and a linked mesh, one animation) and
// its atlas text, shared by the runtime and wrapper tests.
#pragma once
#include <string>

namespace spinetest {

// Page 64 x 32: "body" upright at (0, 0) 8 x 4; "hand" turned at (16, 8), 8 x 4 (4 x 8 on the
// page); "frame" with splits and pads.
inline std::string AtlasText(const std::string& image = "page.png")
{
    return image +
           "\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
           "body\n  rotate: false\n  xy: 0, 0\n  size: 8, 4\n  orig: 8, 4\n  offset: 0, 0\n  index: -1\n"
           "hand\n  rotate: true\n  xy: 16, 8\n  size: 8, 4\n  orig: 8, 4\n  offset: 0, 0\n  index: -1\n"
           "frame\n  rotate: false\n  xy: 32, 0\n  size: 16, 8\n  split: 2, 4, 1, 3\n  pad: 1, 1, 1, 1\n"
           "  orig: 16, 8\n  offset: 0, 0\n  index: -1\n";
}

// root at (10, 20) turned 90; arm at (5, 0) of it, turned 30, scaleX 2, shearY 10.
inline std::string SkeletonJson()
{
    return R"({
  "bones": [
    {"name": "root", "x": 10, "y": 20, "rotation": 90},
    {"name": "arm", "parent": "root", "x": 5, "rotation": 30, "scaleX": 2, "shearY": 10}
  ],
  "slots": [
    {"name": "body", "bone": "root", "attachment": "body"},
    {"name": "hand", "bone": "arm", "attachment": "hand", "color": "ff000080"}
  ],
  "skins": [
    {"name": "default", "attachments": {
      "body": {"body": {"x": 1, "width": 8, "height": 4}},
      "hand": {
        "hand": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "hull": 3,
                 "vertices": [2, 0, 1, 0, 0.5, 1, 1, 0, 0.5,  1, 0, 0, 2, 1,  1, 1, 0, 0, 1]},
        "hand2": {"type": "linkedmesh", "parent": "hand", "path": "body"}
      }
    }},
    {"name": "other", "attachments": {"body": {"body": {"path": "frame", "width": 16, "height": 8}}}}
  ],
  "animations": {
    "wave": {
      "bones": {
        "arm": {"rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]},
                           {"time": 1, "angle": 90, "curve": "stepped"},
                           {"time": 2, "angle": 0}]},
        "root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 4, "x": 8, "y": -4}],
                 "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 2, "x": 3, "y": 2}],
                 "shear": [{"time": 1, "x": 10, "y": 20}]}
      },
      "slots": {
        "hand": {"attachment": [{"time": 0.5, "name": "hand2"}],
                 "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}]}
      }
    },
    "still": {"bones": {"root": {"rotate": [{"time": 0.1, "angle": 0}]}}},
    "empty": {}
  }
})";
}

}  // namespace spinetest
