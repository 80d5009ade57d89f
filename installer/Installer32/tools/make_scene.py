#!/usr/bin/env python3
"""Builds the installer's scene file from its layout table.

The table (main_install.layout) holds one node per line: its name indented by two blanks per
level under its parent, its window rectangle (x y w h, in window pixels) and its attributes.
Every node but the full-screen root is anchored at its parent's top-left corner, so its position
is its rectangle's offset from the parent's. The scene is written as the engine's scene writer
writes it: the node block keys in their order, the mesh with its vertices, the units in kind
order, then the children.

Attributes:
  show=N            "Show" (default 1)
  fullscreen        "FullScreen" 1
  mesh=WxH          mesh size when it differs from the rectangle (the full-screen root)
  id=N              UI Event unit with this "Event ID"
  call=T:N          UI Event unit with "Call Type" T and "Call ID" N
  color=N           Color unit taking colour N of the colour table
  rgba=R,G,B,A      Color unit with these values
  tex=A|B|C         Texture unit with these atlas sprites as frames 0, 1, 2
  nine=B            nine-slice mesh whose border cells keep B pixels
  button=N          Button raising N on release (frames: base 0, over and pressed 1, or 2 over
                    and 1 pressed for three frames), colours 14 / 1 over / 15 pressed
  check=N:M         check box raising N when ticked and M when cleared
  choice=N          Choice unit showing child N
  lua=C:F1:F2       Lua unit of type 3
  text=KEY          String unit (a string-table key, or "-" for an empty text set by the
                    scripts, or a literal such as Beta)
  font=N size=S halign=l|c|r valign=t|m|b multi shrink outline ystep=N   String options
The second output lists every button (for tests): its path, its events and its window
rectangle (left, top, right, bottom).
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kjson  # noqa: E402
from kjson import f32  # noqa: E402

ATLAS = "img/main_ui.mad"
BUTTON_COLORS = (14, 15, 1)  # base, pressed, over
HALIGN = {"l": 16, "c": 32, "r": 64}
VALIGN = {"t": 128, "m": 256, "b": 512}
SHRINK_H = 0x4000


class Node:
    def __init__(self, name, rect, attrs, parent, line):
        self.name, self.rect, self.attrs, self.parent, self.line = name, rect, attrs, parent, line
        self.children = []

    def path(self):
        return self.name if self.parent is None or self.parent.parent is None else self.parent.path() + "/" + self.name

    def fail(self, message):
        sys.exit(f"make_scene: line {self.line} ({self.name}): {message}")


def parse_layout(path):
    root, stack = None, []
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            text = raw.split("#", 1)[0].rstrip()
            if not text.strip():
                continue
            indent = len(text) - len(text.lstrip(" "))
            if indent % 2:
                sys.exit(f"make_scene: line {number}: indent by two blanks per level")
            fields = text.split()
            if len(fields) < 5:
                sys.exit(f"make_scene: line {number}: a name and x y w h come first")
            name, rect = fields[0], tuple(float(v) for v in fields[1:5])
            attrs = {}
            for field in fields[5:]:
                key, _, value = field.partition("=")
                attrs[key] = value
            depth = indent // 2
            if depth > len(stack) or (depth == 0 and root is not None):
                sys.exit(f"make_scene: line {number}: indent does not follow a parent")
            del stack[depth:]
            parent = stack[-1] if stack else None
            node = Node(name, rect, attrs, parent, number)
            if parent is None:
                root = node
            else:
                if any(c.name == name for c in parent.children):
                    node.fail("two siblings of one name would be written as one node")
                parent.children.append(node)
            stack.append(node)
    return root


class SceneWriter:
    def __init__(self, sprites, colors):
        self.sprites = sprites
        self.colors = colors
        self.buttons = []

    def sprite_uv(self, node, name):
        rect = self.sprites["sprites"].get(name)
        if rect is None:
            node.fail(f"no sprite {name}")
        page = self.sprites["page"]
        return [f32(rect[0] / page), f32(rect[1] / page), f32(rect[2] / page), f32(rect[3] / page)], rect

    def mesh(self, block, node, w, h, uv):
        nine = node.attrs.get("nine")
        grid = 3 if nine else 1
        m = block.branch("Mesh")
        m.float("Size x", w).float("Size y", h).float("Size z", 1)
        m.float("Pivot x", 0).float("Pivot y", 0).float("Pivot z", 0)
        m.int("Grid x", grid).int("Grid y", grid).int("VCount", (grid + 1) ** 2)
        m.bool("Inverse_V", False).bool("IsRect9", bool(nine))
        border = float(nine) if nine else 0.2
        for key in ("Rect9 x1", "Rect9 y1", "Rect9 x2", "Rect9 y2"):
            m.float(key, border)
        u0, v0, u1, v1 = uv
        if nine:
            b = float(nine)
            if 2 * b > min(w, h):
                node.fail("the nine-slice borders are wider than the node")
            xs = [-w / 2, -w / 2 + b, w / 2 - b, w / 2]
            ys = [-h / 2, -h / 2 + b, h / 2 - b, h / 2]
            page = self.sprites["page"]
            us = [u0, f32(u0 + b / page), f32(u1 - b / page), u1]
            vs = [v0, f32(v0 + b / page), f32(v1 - b / page), v1]
        else:
            xs, ys, us, vs = [-w / 2, w / 2], [-h / 2, h / 2], [u0, u1], [v0, v1]
        index = 0
        for j in range(grid + 1):
            for i in range(grid + 1):
                v = m.branch("V_%d" % index)
                v.float("Pos X", xs[i]).float("Pos Y", ys[j]).float("Pos Z", 0)
                for key in ("Color X", "Color Y", "Color Z", "Color W"):
                    v.float(key, 1)
                v.float("UV X", us[i]).float("UV Y", vs[j])
                v.float("MaskUV X", i / grid).float("MaskUV Y", j / grid)
                index += 1

    def color_values(self, node):
        a = node.attrs
        if "color" in a:
            cid = int(a["color"])
            if cid not in self.colors:
                node.fail(f"no colour {cid} in the colour table")
            # A loaded unit takes the table's values; the writer then writes those.
            return [f32(c / 255.0) for c in self.colors[cid]], cid
        if "rgba" in a:
            values = [float(v) for v in a["rgba"].split(",")]
            if len(values) != 4:
                node.fail("rgba takes four values")
            return values, 0
        return None, 0

    def node_block(self, parent_branch, node):
        a = node.attrs
        known = {"show", "fullscreen", "mesh", "id", "call", "color", "rgba", "tex", "nine", "button", "check",
                 "choice", "lua", "text", "font", "size", "halign", "valign", "multi", "shrink", "outline", "ystep"}
        for key in a:
            if key not in known:
                node.fail(f"unknown attribute {key}")
        x, y, w, h = node.rect
        if node.parent is None:
            px = py = 0.0
        else:
            px, py = node.parent.rect[0], node.parent.rect[1]
        if "mesh" in a:
            w, h = (float(v) for v in a["mesh"].split("x"))
        root = node.parent is None

        b = parent_branch.branch(node.name)
        b.string("Model Name", node.name).int("Show", int(a.get("show", 1)))
        b.float("Pos x", 0 if root else x - px).float("Pos y", 0 if root else y - py).float("Pos z", 0)
        b.float("Scale x", 1).float("Scale y", 1).float("Scale z", 1)
        b.float("Rotate x", 0).float("Rotate y", 0).float("Rotate z", 0)
        b.int("FullScreen", 1 if "fullscreen" in a else 0)
        align = 1 if root else 0
        b.int("Horizontal", align).int("Vertical", align).int("Horizontal Parent", align).int("Vertical Parent", align)
        for key in ("Align Gap x", "Align Gap y", "Align Gap z", "Align Gap w"):
            b.float(key, 0)
        b.int("Align Gap Type", 0)
        b.bool("Text Merged", False).bool("Vertex Merged", False).bool("Is Draw Rect", False)

        frames = [f + ".png" for f in a["tex"].split("|")] if "tex" in a else []
        uv = self.sprite_uv(node, frames[0])[0] if frames else [0.0, 0.0, 1.0, 1.0]
        self.mesh(b, node, w, h, uv)

        units = []
        color, color_id = self.color_values(node)
        if color is not None:
            units.append(("Color", lambda u: (u.float("R", color[0]).float("G", color[1]).float("B", color[2])
                                              .float("A", color[3]).int("ID", color_id)), 0, 0))
        if frames:
            def texture(u):
                u.int("Option", 0).int("Select", 0).string("MAD File", ATLAS)
                for i, frame in enumerate(frames):
                    (l, t, r, bt), _ = self.sprite_uv(node, frame)
                    u.string("%d Name" % i, self.sprites["prefix"] + frame)
                    u.float("%d left" % i, l).float("%d top" % i, t).float("%d right" % i, r).float("%d bottom" % i, bt)
            units.append(("Texture", texture, 1, len(frames)))
        if "button" in a or "check" in a:
            if not frames:
                node.fail("a button needs its frames")
            is_check = "check" in a
            if is_check:
                event, event_off = (int(v) for v in a["check"].split(":"))
                base, pressed, over = 0, 1, (2 if len(frames) > 2 else 0)
            else:
                event, event_off = 0, int(a["button"])
                base, pressed, over = 0, (1 if len(frames) > 1 else 0), (2 if len(frames) > 2 else 1 if len(frames) > 1 else 0)

            def button(u):
                u.int("Base", base).int("Pressed", pressed).int("Over", over).int("Event", event).int("Event Off", event_off)
                u.bool("Check Box", is_check).bool("Double Check", False).bool("Multi Check", False)
                u.float("Left", -w / 2).float("Right", w / 2).float("Top", -h / 2).float("Bottom", h / 2)
                u.bool("Use Color", True)
                u.int("Base Color", BUTTON_COLORS[0]).int("Pressed Color", BUTTON_COLORS[1]).int("Over Color", BUTTON_COLORS[2])
            units.append(("Button", button, 4, 0))
            self.buttons.append((node.path(), event, event_off, x, y, x + w, y + h))
        if "text" in a:
            text = "" if a["text"] == "-" else a["text"]
            size = float(a.get("size", 15))

            def string(u):
                u.int("FontID", int(a.get("font", 4))).float("textSize", size)
                u.int("horizontalAlign", HALIGN[a.get("halign", "l")]).int("verticalAlign", VALIGN[a.get("valign", "m")])
                for key in ("outlineColor r", "outlineColor g", "outlineColor b"):
                    u.float(key, 56 / 255.0)
                u.int("yStep", int(a.get("ystep", int(size) + 5))).int("extraSpacing", 0).string("strText", text)
                u.bool("isBold", False).bool("isOutliene", "outline" in a).bool("isBlur", False)
                u.bool("isFittoText", False).bool("isItalic", False)
                u.int("shrinkModel", SHRINK_H if "shrink" in a else 0)
                u.bool("WinEdit", False).bool("MultiLine", "multi" in a).bool("Password", False)
                u.bool("ParentAdjustmentH", False).bool("ParentAdjustmentV", False)
            units.append(("String", string, 6, 0))
        if "choice" in a:
            units.append(("Choice", lambda u: u.int("Child Choice", int(a["choice"])).int("Child Choice End", 0), 9, 0))
        if "id" in a or "call" in a:
            call_type, call_id = (int(v) for v in a["call"].split(":")) if "call" in a else (0, 0)
            units.append(("UI Event", lambda u: (u.int("Event ID", int(a.get("id", 0))).int("Call ID", call_id)
                                                 .int("Call End ID", 0).int("Call Type", call_type)), 11, 0))
        if "lua" in a:
            cls, f1, f2 = (a["lua"].split(":") + ["", ""])[:3]
            units.append(("Lua", lambda u: (u.int("Lua Type", 3).string("Class Name", cls)
                                            .string("Function1 Name", f1).string("Function2 Name", f2)), 18, 0))

        b.int("Units Count", len(units))
        for name, fill, kind, count in units:
            u = b.branch(name)
            u.int("Type", kind).int("Count", count)
            fill(u)
        if node.children:
            children = b.branch("Child List")
            for child in node.children:
                self.node_block(children, child)


def read_colors(path):
    """Colour id -> (R, G, B, A) of the engine-form colour table."""
    colors, current = {}, {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.strip().rstrip(",")
            if line.startswith('"') and '":' in line and not line.endswith("{"):
                key, value = line[1:].split('":', 1)
                current[key] = int(value)
                if key == "A":
                    colors[current["ID"]] = (current["R"], current["G"], current["B"], current["A"])
    return colors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--layout", required=True)
    parser.add_argument("--sprites", required=True, help="sprite rectangles written by make_atlas.py")
    parser.add_argument("--colors", required=True, help="the colour table")
    parser.add_argument("--scene", required=True)
    parser.add_argument("--buttons", required=True)
    args = parser.parse_args()

    with open(args.sprites, encoding="utf-8") as f:
        sprites = json.load(f)
    writer = SceneWriter(sprites, read_colors(args.colors))
    root = kjson.Branch()
    writer.node_block(root, parse_layout(args.layout))
    kjson.write_if_changed(args.scene, kjson.dumps(root))
    lines = ["# path\tevent\tevent off\tleft\ttop\tright\tbottom"]
    lines += ["%s\t%d\t%d\t%g\t%g\t%g\t%g" % b for b in writer.buttons]
    kjson.write_if_changed(args.buttons, ("\n".join(lines) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
