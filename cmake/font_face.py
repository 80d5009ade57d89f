#!/usr/bin/env python3
"""Writes one face of an OpenType collection as a font file of its own.

The face is chosen by its family name (name id 1) and style (name id 2); its tables are
copied as they are (nothing is decompiled, subset or re-stamped), so two runs give the
same bytes.
"""
import argparse
import shutil
import sys

from fontTools.ttLib import TTCollection


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--collection", required=True, help="the .ttc or .otc file")
    parser.add_argument("--family", required=True, help="family name of the face, e.g. 'Noto Sans CJK KR'")
    parser.add_argument("--style", default="Bold", help="style name of the face")
    parser.add_argument("--output", required=True, help="the font file to write")
    parser.add_argument("--license", help="licence text of the collection's package")
    parser.add_argument("--license-output", help="where the licence text goes, beside the font")
    args = parser.parse_args()

    collection = TTCollection(args.collection, lazy=True, recalcBBoxes=False, recalcTimestamp=False)
    found = [font for font in collection.fonts
             if font["name"].getDebugName(1) == args.family and font["name"].getDebugName(2) == args.style]
    if len(found) != 1:
        names = ", ".join(f"{f['name'].getDebugName(1)} {f['name'].getDebugName(2)}" for f in collection.fonts)
        sys.exit(f"font_face: {len(found)} faces named '{args.family} {args.style}' in {args.collection} ({names})")
    found[0].save(args.output, reorderTables=False)

    if args.license and args.license_output:
        shutil.copyfile(args.license, args.license_output)


if __name__ == "__main__":
    main()
