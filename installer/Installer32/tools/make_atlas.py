#!/usr/bin/env python3
"""Draws the installer's atlas page, its description and the program icon.

Every sprite is drawn here from shapes and from the outlines of the embedded font: shapes are
filled at eight times the size and averaged down (anti-aliased), colours are straight (not
premultiplied) and fully transparent pixels carry the colour of the sprite's first shape, so
filtering never pulls in black. Each sprite sits on the page with a 2-pixel ring of copies of its
edge pixels, so that filtering at its border never reads a neighbour.

Outputs: the atlas description (.mad), the page PNG, the icon (.ico) and, for the scene
generator, the sprite rectangles as plain JSON.
"""
import argparse
import json
import math
import os
import sys

from PIL import Image, ImageDraw
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kjson  # noqa: E402

PAGE = 1024
PREFIX = "Resources/Ver.2/"
PAD = 2
SS = 8  # supersampling factor

CYAN = (0, 200, 215)
WHITE = (236, 240, 248)
RED = (232, 64, 80)
AMBER = (244, 188, 72)
GREEN = (0, 185, 0)
PANEL = (16, 16, 33)


# --- shapes: each returns an 'L' coverage mask at 1x -------------------------------------------

class Canvas:
    """One sprite: shapes are added as (coverage mask, colour) layers, bottom first."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.layers = []

    def _mask(self):
        return Image.new("L", (self.w * SS, self.h * SS), 0)

    def _add(self, big, color):
        self.layers.append((big.reduce(SS), color))

    @staticmethod
    def _s(v):
        return [round(c * SS) for c in v]

    def rrect(self, box, radius, color):
        big = self._mask()
        x0, y0, x1, y1 = self._s(box)
        ImageDraw.Draw(big).rounded_rectangle((x0, y0, x1 - 1, y1 - 1), radius=round(radius * SS), fill=255)
        self._add(big, color)

    def frame(self, box, radius, width, color):
        """A rounded outline: the box minus the box inset by width."""
        big = self._mask()
        draw = ImageDraw.Draw(big)
        x0, y0, x1, y1 = self._s(box)
        draw.rounded_rectangle((x0, y0, x1 - 1, y1 - 1), radius=round(radius * SS), fill=255)
        wi = round(width * SS)
        draw.rounded_rectangle((x0 + wi, y0 + wi, x1 - 1 - wi, y1 - 1 - wi),
                               radius=max(0, round((radius - width) * SS)), fill=0)
        self._add(big, color)

    def ellipse(self, box, color, hole=None):
        big = self._mask()
        draw = ImageDraw.Draw(big)
        x0, y0, x1, y1 = self._s(box)
        draw.ellipse((x0, y0, x1 - 1, y1 - 1), fill=255)
        if hole:
            hx0, hy0, hx1, hy1 = self._s(hole)
            draw.ellipse((hx0, hy0, hx1 - 1, hy1 - 1), fill=0)
        self._add(big, color)

    def arc(self, box, start, end, width, color):
        """An arc of the ellipse in box, clockwise from start to end degrees (0 = three o'clock)."""
        big = self._mask()
        x0, y0, x1, y1 = self._s(box)
        ImageDraw.Draw(big).arc((x0, y0, x1 - 1, y1 - 1), start, end, fill=255, width=round(width * SS))
        self._add(big, color)

    def polygons(self, polys, color):
        """Polygons filled by the even-odd rule (counters of letters stay open)."""
        big = self._mask()
        for poly in polys:
            one = self._mask()
            ImageDraw.Draw(one).polygon([(x * SS, y * SS) for x, y in poly], fill=255)
            big = Image.frombytes("L", big.size, bytes(a ^ b for a, b in zip(big.tobytes(), one.tobytes())))
        self._add(big, color)

    def line(self, points, width, color):
        """A polyline with round joins and ends."""
        big = self._mask()
        draw = ImageDraw.Draw(big)
        pts = [(x * SS, y * SS) for x, y in points]
        draw.line(pts, fill=255, width=round(width * SS))
        r = width * SS / 2
        for x, y in pts:
            draw.ellipse((x - r, y - r, x + r, y + r), fill=255)
        self._add(big, color)

    def gradient(self, alpha_of, color):
        """A full-size layer whose coverage is alpha_of(x, y) in 0..1 at pixel centres."""
        mask = Image.new("L", (self.w, self.h))
        mask.putdata([round(255 * max(0.0, min(1.0, alpha_of(x + 0.5, y + 0.5))))
                      for y in range(self.h) for x in range(self.w)])
        self.layers.append((mask, color))

    def image(self):
        out = Image.new("RGBA", (self.w, self.h), (0, 0, 0, 0))
        for mask, color in self.layers:
            rgb, alpha = color[:3], (color[3] if len(color) > 3 else 255)
            layer = Image.new("RGBA", (self.w, self.h), rgb + (0,))
            layer.putalpha(mask.point(lambda v: v * alpha // 255))
            out = Image.alpha_composite(out, layer)
        # Fully transparent pixels take the first shape's colour.
        base_rgb = self.layers[0][1][:3]
        clear = out.getchannel("A").point(lambda v: 255 if v == 0 else 0)
        fill = Image.new("RGBA", out.size, base_rgb + (0,))
        return Image.composite(fill, out, clear)


# --- lettering ----------------------------------------------------------------------------------

class _PolygonPen(BasePen):
    """Collects the contours of a glyph as polygons, curves flattened."""

    def __init__(self, glyph_set, steps=12):
        super().__init__(glyph_set)
        self.polys, self.current, self.steps = [], [], steps

    def _moveTo(self, p):
        self.current = [p]

    def _lineTo(self, p):
        self.current.append(p)

    def _curveToOne(self, p1, p2, p3):
        p0 = self.current[-1]
        for i in range(1, self.steps + 1):
            t = i / self.steps
            u = 1 - t
            self.current.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                                 u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))

    def _qCurveToOne(self, p1, p2):
        p0 = self.current[-1]
        for i in range(1, self.steps + 1):
            t = i / self.steps
            u = 1 - t
            self.current.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                                 u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))

    def _closePath(self):
        if len(self.current) > 2:
            self.polys.append(self.current)
        self.current = []

    _endPath = _closePath


class Lettering:
    def __init__(self, font_path):
        self.font = TTFont(font_path, lazy=True)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.upem = self.font["head"].unitsPerEm

    def polygons(self, text, x, baseline, cap_px, tracking=0.0):
        """Outlines of text laid on a baseline, scaled so that the capital height is cap_px."""
        cap = getattr(self.font["OS/2"], "sCapHeight", 0) or int(self.upem * 0.73)
        scale = cap_px / cap
        polys, pen_x = [], x
        for ch in text:
            name = self.cmap[ord(ch)]
            pen = _PolygonPen(self.glyphs)
            self.glyphs[name].draw(pen)
            polys += [[(pen_x + gx * scale, baseline - gy * scale) for gx, gy in poly] for poly in pen.polys]
            pen_x += self.glyphs[name].width * scale + tracking
        return polys, pen_x - tracking - x


# --- the sprites --------------------------------------------------------------------------------

def button(fill, border, highlight=None, w=48, h=36, r=6):
    c = Canvas(w, h)
    c.rrect((0, 0, w, h), r, border)
    c.rrect((1, 1, w - 1, h - 1), r - 1, fill)
    if highlight:
        c.gradient(lambda x, y: max(0.0, 1 - (y - 1) / (h * 0.5)) * 0.35 if 1 <= y <= h - 1 and 1 <= x <= w - 1 else 0,
                   highlight)
    return c


def check_mark(c, box, width, color):
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    c.line([(x0 + 0.22 * w, y0 + 0.52 * h), (x0 + 0.42 * w, y0 + 0.72 * h), (x0 + 0.78 * w, y0 + 0.30 * h)],
           width, color)


def cross(c, box, width, color):
    x0, y0, x1, y1 = box
    c.line([(x0, y0), (x1, y1)], width, color)
    c.line([(x1, y0), (x0, y1)], width, color)


def exclamation(c, cx, top, bottom, width, color):
    c.line([(cx, top), (cx, bottom - width * 1.9)], width, color)
    c.ellipse((cx - width * 0.6, bottom - width * 1.2, cx + width * 0.6, bottom), color)


def diamond(cx, cy, r):
    return [(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)]


def draw_mark(c, cx, cy, r):
    c.polygons([diamond(cx, cy, r), diamond(cx, cy, r * 0.72)], CYAN)
    c.polygons([diamond(cx, cy, r * 0.46)], WHITE)


def sprites(lettering):
    s = {}
    s["Btn_Sub.png"] = button((52, 60, 88), (90, 100, 136), (255, 255, 255))
    s["Btn_Sub_01.png"] = button((70, 82, 118), CYAN, (255, 255, 255))
    s["Btn_Sub_Disable.png"] = button((40, 44, 60), (56, 60, 78))
    s["Btn_Main.png"] = button((0, 160, 176), CYAN, (255, 255, 255))
    s["Btn_Main_01.png"] = button((0, 192, 208), (140, 240, 248), (255, 255, 255))
    s["Btn_Main_Disable.png"] = button((58, 66, 80), (72, 80, 96))
    s["Btn_Card.png"] = button((36, 42, 64), (60, 70, 100), None, 64, 56, 8)
    s["Btn_Card_01.png"] = button((46, 56, 86), CYAN, None, 64, 56, 8)

    c = Canvas(32, 32); c.rrect((0, 0, 32, 32), 4, (70, 78, 104)); c.rrect((1, 1, 31, 31), 3, PANEL)
    s["SelectBox.png"] = c
    c = Canvas(32, 32); c.rrect((0, 0, 32, 32), 4, CYAN); c.rrect((1, 1, 31, 31), 3, PANEL)
    s["SelectBox_Over.png"] = c
    c = Canvas(32, 12); c.rrect((0, 0, 32, 12), 6, (60, 68, 96)); c.rrect((1, 1, 31, 11), 5, PANEL)
    s["Progress_Bg.png"] = c
    c = Canvas(32, 12); c.rrect((0, 0, 32, 12), 6, CYAN)
    c.gradient(lambda x, y: 0.35 if y < 5 else 0, (255, 255, 255))
    s["Progress_Bar.png"] = c

    c = Canvas(20, 20); c.frame((1, 1, 19, 19), 4, 2, (150, 158, 184))
    s["Icon_Checkbox_Off.png"] = c
    c = Canvas(20, 20); c.frame((1, 1, 19, 19), 4, 2, CYAN)
    s["Icon_Checkbox_Over.png"] = c
    c = Canvas(20, 20); c.rrect((1, 1, 19, 19), 4, CYAN); check_mark(c, (1, 1, 19, 19), 2.4, (255, 255, 255))
    s["Icon_Checkbox_On.png"] = c

    c = Canvas(24, 24); cross(c, (7.5, 7.5, 16.5, 16.5), 2, WHITE)
    s["Icon_System_Close.png"] = c
    c = Canvas(24, 24); c.ellipse((0, 0, 24, 24), RED); cross(c, (7.5, 7.5, 16.5, 16.5), 2, (255, 255, 255))
    s["Icon_System_Close_01.png"] = c
    c = Canvas(24, 24); c.line([(7.5, 12.5), (16.5, 12.5)], 2, WHITE)
    s["Icon_System_Min.png"] = c
    c = Canvas(24, 24); c.ellipse((0, 0, 24, 24), (255, 255, 255, 48)); c.line([(7.5, 12.5), (16.5, 12.5)], 2, (255, 255, 255))
    s["Icon_System_Min_01.png"] = c

    c = Canvas(24, 24); c.polygons([[(12, 2), (23, 21.5), (1, 21.5)]], (255, 255, 255))
    exclamation(c, 12, 8.5, 19.5, 2.4, (200, 30, 60))
    s["Icon_Alert.png"] = c
    c = Canvas(16, 16); c.polygons([[(8, 1), (15.5, 14.5), (0.5, 14.5)]], AMBER)
    exclamation(c, 8, 5.5, 13, 1.7, (40, 30, 10))
    s["Icon_Warning_Small.png"] = c

    c = Canvas(20, 20)
    c.polygons([[(1.5, 4), (8, 4), (10, 6), (18.5, 6), (18.5, 16.5), (1.5, 16.5)]], (214, 160, 64))
    c.polygons([[(1.5, 8), (18.5, 8), (18.5, 16.5), (1.5, 16.5)]], AMBER)
    s["Icon_Folder.png"] = c
    c = Canvas(20, 20); c.rrect((1, 5, 19, 15), 3, (150, 158, 184)); c.rrect((3, 7, 17, 13), 2, (70, 78, 104))
    c.ellipse((13, 9, 16, 12), CYAN)
    s["Icon_Disk.png"] = c

    c = Canvas(40, 40)  # a wrench: open ring head at the top right, handle to the bottom left
    c.arc((17, 4, 37, 24), 0, 270, 5.5, CYAN)
    c.line([(21.5, 18.5), (8, 32)], 6, CYAN)
    s["Icon_Repair.png"] = c
    c = Canvas(40, 40)
    c.line([(9, 10.5), (31, 10.5)], 3, WHITE)
    c.frame((16, 5, 24, 12), 2, 2, WHITE)
    c.polygons([[(11, 14), (29, 14), (27.5, 35), (12.5, 35)]], WHITE)
    for x in (16, 20, 24):
        c.line([(x, 18), (x, 31)], 1.6, (36, 42, 64))
    s["Icon_Uninstall.png"] = c

    c = Canvas(48, 48); c.ellipse((2, 2, 46, 46), RED); cross(c, (17, 17, 31, 31), 3.5, (255, 255, 255))
    s["Icon_Error.png"] = c
    c = Canvas(48, 48); c.ellipse((2, 2, 46, 46), CYAN)
    c.ellipse((21.5, 11.5, 26.5, 16.5), (255, 255, 255)); c.line([(24, 22), (24, 35)], 4, (255, 255, 255))
    s["Icon_Info.png"] = c
    c = Canvas(48, 48)
    shield = [(24, 3), (42, 10)] + [(42 - 18 * (1 - math.cos(t * math.pi / 2)), 10 + 34 * math.sin(t * math.pi / 2) * 0.98)
                                     for t in [i / 10 for i in range(1, 11)]]
    shield += [(48 - x, y) for x, y in reversed(shield[1:-1])] + [(6, 10)]
    c.polygons([shield], AMBER)
    exclamation(c, 24, 13, 34, 3.6, (60, 40, 8))
    s["Icon_Shield.png"] = c
    c = Canvas(48, 48); c.ellipse((2, 2, 46, 46), CYAN, hole=(5, 5, 43, 43))
    c.line([(24, 12), (24, 28)], 3.5, CYAN); c.line([(17, 22), (24, 29), (31, 22)], 3.5, CYAN)
    c.line([(15, 35), (33, 35)], 3.5, WHITE)
    s["Icon_Download.png"] = c
    c = Canvas(48, 48); c.ellipse((2, 2, 46, 46), GREEN); check_mark(c, (8, 8, 40, 40), 4, (255, 255, 255))
    s["Icon_Check.png"] = c

    c = Canvas(24, 24); c.ellipse((2, 2, 22, 22), WHITE, hole=(4.2, 4.2, 19.8, 19.8))
    c.line([(12, 7), (12, 12.5), (16, 14.5)], 2, WHITE)
    s["Icon_Clock.png"] = c
    c = Canvas(24, 24); c.ellipse((6.5, 3, 17.5, 16), WHITE, hole=(9, 5.5, 15, 13.5))
    c.rrect((4, 10, 20, 22), 2.5, WHITE); c.ellipse((10.5, 13.5, 13.5, 16.5), (36, 42, 64))
    s["Icon_Lock.png"] = c
    c = Canvas(24, 24); c.ellipse((2, 2, 22, 22), WHITE, hole=(3.8, 3.8, 20.2, 20.2))
    c.ellipse((7.5, 2, 16.5, 22), WHITE, hole=(9.3, 3.8, 14.7, 20.2))
    c.line([(3, 12), (21, 12)], 1.8, WHITE)
    s["Icon_Web.png"] = c

    c = Canvas(24, 24); c.rrect((0, 0, 24, 24), 5, (52, 60, 88))
    polys, width = lettering.polygons("가", 0, 0, 13)
    c.polygons([[(x + (24 - width) / 2, y + 18.5) for x, y in p] for p in polys], WHITE)
    s["Icon_Language.png"] = c

    c = Canvas(16, 16); c.line([(10, 3.5), (5.5, 8), (10, 12.5)], 2, WHITE)
    s["Icon_Arrow_Left.png"] = c
    c = Canvas(16, 16); c.line([(6, 3.5), (10.5, 8), (6, 12.5)], 2, WHITE)
    s["Icon_Arrow_Right.png"] = c

    c = Canvas(128, 2); c.gradient(lambda x, y: min(1.0, min(x, 128 - x) / 40.0), (255, 255, 255))
    s["Line_Gradient.png"] = c
    c = Canvas(16, 64); c.gradient(lambda x, y: (1 - y / 64.0) ** 1.6 * 0.9, (44, 54, 90))
    s["Bg_Header.png"] = c
    c = Canvas(64, 64); c.gradient(lambda x, y: 0.06 if (int(x + y) % 16) < 2 else 0.0, (255, 255, 255))
    s["Bg_Pattern.png"] = c
    c = Canvas(40, 20); c.rrect((0, 0, 40, 20), 10, RED)
    s["Badge_Beta.png"] = c

    c = Canvas(64, 64); draw_mark(c, 32, 32, 30)
    s["DORVA_mark.png"] = c
    c = Canvas(184, 44)
    draw_mark(c, 22, 22, 20)
    polys, _ = lettering.polygons("DORVA", 52, 35, 26, tracking=2.0)
    c.polygons(polys, WHITE)
    s["DORVA_logo.png"] = c

    c = Canvas(4, 4); c.rrect((0, 0, 4, 4), 0, (255, 255, 255))
    s["simpleColor_4x4.png"] = c
    return s


# --- page, description, icon --------------------------------------------------------------------

def pack(images):
    """Shelf packing, tallest first: name -> (left, top). Each sprite keeps PAD pixels free around it."""
    order = sorted(images, key=lambda n: (-images[n].height, -images[n].width, n))
    places, x, y, shelf = {}, 0, 0, 0
    for name in order:
        w, h = images[name].width + 2 * PAD, images[name].height + 2 * PAD
        if x + w > PAGE:
            x, y, shelf = 0, y + shelf, 0
        if y + h > PAGE:
            sys.exit("make_atlas: the sprites do not fit on one page")
        places[name] = (x + PAD, y + PAD)
        x, shelf = x + w, max(shelf, h)
    return places


def paste_padded(page, image, left, top):
    w, h = image.size
    page.paste(image, (left, top))
    page.paste(image.crop((0, 0, w, 1)).resize((w, PAD), Image.NEAREST), (left, top - PAD))
    page.paste(image.crop((0, h - 1, w, h)).resize((w, PAD), Image.NEAREST), (left, top + h))
    column = page.crop((left, top - PAD, left + 1, top + h + PAD))
    page.paste(column.resize((PAD, h + 2 * PAD), Image.NEAREST), (left - PAD, top - PAD))
    column = page.crop((left + w - 1, top - PAD, left + w, top + h + PAD))
    page.paste(column.resize((PAD, h + 2 * PAD), Image.NEAREST), (left + w, top - PAD))


def write_icon(mark, path):
    sizes = [256, 64, 48, 32, 24, 16]
    frames = []
    for size in sizes:
        c = Canvas(size, size)
        c.rrect((0, 0, size, size), size * 0.18, (30, 36, 56))
        draw_mark(c, size / 2, size / 2, size * 0.40)
        frames.append(c.image())
    frames[0].save(path, format="ICO", sizes=[(s, s) for s in sizes], append_images=frames[1:])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--font", required=True, help="the embedded font, for the lettering")
    parser.add_argument("--mad", required=True)
    parser.add_argument("--png", required=True)
    parser.add_argument("--ico", required=True)
    parser.add_argument("--sprites", required=True, help="sprite rectangles as plain JSON, for the scene")
    args = parser.parse_args()

    images = {name: canvas.image() for name, canvas in sprites(Lettering(args.font)).items()}
    places = pack(images)
    page = Image.new("RGBA", (PAGE, PAGE), (0, 0, 0, 0))
    for name, (left, top) in places.items():
        paste_padded(page, images[name], left, top)
    page.save(args.png, format="PNG", optimize=False, compress_level=9)

    root = kjson.Branch()
    root.int("MAD", 2).int("PREMULTIPLIED_ALPHA", 0).int("WIDTH", PAGE).int("HEIGHT", PAGE)
    root.branch("ATLASES_PNG").string("0", "img/main_ui_0.png")
    sprites_list = root.list("ATLASES").item_list("0")
    rects = {}
    for name in sorted(images):
        left, top = places[name]
        w, h = images[name].size
        rects[name] = [left, top, left + w, top + h]
        record = sprites_list.item_branch()
        record.string("NAME", PREFIX + name)
        record.int("LEFT", left).int("TOP", top).int("RIGHT", left + w).int("BOTTOM", top + h)
        record.int("SRC_WIDTH", w).int("SRC_HEIGHT", h).int("SRC_SX", 0).int("SRC_SY", 0)
    kjson.write_if_changed(args.mad, kjson.dumps(root))
    with open(args.sprites, "w", encoding="utf-8") as out:
        json.dump({"page": PAGE, "prefix": PREFIX, "sprites": rects}, out, indent=1, sort_keys=True)

    write_icon(images["DORVA_mark.png"], args.ico)


if __name__ == "__main__":
    main()
