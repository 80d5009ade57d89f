#!/usr/bin/env python3
"""Makes the font tests' fixtures from the installer's font face.

subset: a subset of the face (ASCII, a combining mark, Hangul, kana, the Han of the demo),
with the missing-glyph outline and every name kept.
broken: a small TrueType font whose glyph "B" is damaged, so that FreeType fails to load it,
beside a sound "A" and a missing-glyph box.
"""
import argparse
import struct

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

# Every text the tests and the demo draw must be made of these.
DEMO_TEXT = (
    "한국어 설치를 시작합니다 런처 "
    "日本語 インストールを開始します "
    "中文 开始安装启动器 汉字 漢字 "
)
RANGES = [(0x20, 0x7E), (0x300, 0x301), (0xAC00, 0xAC7F), (0x3041, 0x3096), (0x30A0, 0x30FF)]


def make_subset(face, output):
    codes = {c for low, high in RANGES for c in range(low, high + 1)}
    codes.update(ord(c) for c in DEMO_TEXT)
    unicodes = ",".join(f"U+{c:04X}" for c in sorted(codes))
    subset.main([face, f"--output-file={output}", f"--unicodes={unicodes}",
                 "--notdef-outline", "--name-IDs=*"])


def box(pen, left, bottom, right, top):
    pen.moveTo((left, bottom))
    pen.lineTo((left, top))
    pen.lineTo((right, top))
    pen.lineTo((right, bottom))
    pen.closePath()


def make_broken(output):
    builder = FontBuilder(1000, isTTF=True)
    names = [".notdef", "A", "B"]
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({ord("A"): "A", ord("B"): "B"})
    glyphs = {}
    for name, (left, right) in {".notdef": (100, 500), "A": (100, 700), "B": (100, 700)}.items():
        pen = TTGlyphPen(None)
        box(pen, left, 0, right, 700)
        glyphs[name] = pen.glyph()
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (800, 100) for name in names})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Kelvra Broken", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    builder.save(output)

    # Damage "B": its contour claims far more points than its data holds.
    font = TTFont(output)
    loca = font["loca"]
    start = loca[2]
    data = bytearray(open(output, "rb").read())
    glyf_offset = font.reader.tables["glyf"].offset
    at = glyf_offset + start + 10  # after numberOfContours and the bounding box
    data[at:at + 2] = struct.pack(">H", 0x7FFF)
    open(output, "wb").write(bytes(data))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--face", required=True)
    parser.add_argument("subset", help="the subset font to write")
    parser.add_argument("broken", help="the damaged font to write")
    args = parser.parse_args()
    make_subset(args.face, args.subset)
    make_broken(args.broken)


if __name__ == "__main__":
    main()
