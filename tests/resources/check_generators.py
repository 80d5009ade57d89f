#!/usr/bin/env python3
"""The installer's resource generators: two runs give the same bytes, the build embedded what they
make, nothing they make is kept in the sources, and the JSON writer refuses texts the engine's
reader would not take back."""
import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

GENERATED = ["NotoSansCJKkr-Bold.otf", "main_ui.mad", "main_ui_0.png", "main_install.ico", "main_ui_sprites.json",
             "main_install.kss", "main_install_buttons.tsv"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def generate(source, collection, out):
    tools = os.path.join(source, "installer", "Installer32", "tools")
    resources = os.path.join(source, "installer", "Installer32", "resources")
    font = os.path.join(out, "NotoSansCJKkr-Bold.otf")
    run = [sys.executable]
    subprocess.run(run + [os.path.join(source, "cmake", "font_face.py"), "--collection", collection,
                          "--family", "Noto Sans CJK KR", "--style", "Bold", "--output", font], check=True)
    subprocess.run(run + [os.path.join(tools, "make_atlas.py"), "--font", font,
                          "--mad", os.path.join(out, "main_ui.mad"), "--png", os.path.join(out, "main_ui_0.png"),
                          "--ico", os.path.join(out, "main_install.ico"),
                          "--sprites", os.path.join(out, "main_ui_sprites.json")], check=True)
    subprocess.run(run + [os.path.join(tools, "make_scene.py"),
                          "--layout", os.path.join(resources, "main_install.layout"),
                          "--sprites", os.path.join(out, "main_ui_sprites.json"),
                          "--colors", os.path.join(resources, "color.json"),
                          "--scene", os.path.join(out, "main_install.kss"),
                          "--buttons", os.path.join(out, "main_install_buttons.tsv")], check=True)


def check_writer(source):
    sys.path.insert(0, os.path.join(source, "installer", "Installer32", "tools"))
    import kjson
    for text in ['say "hi"', "C:\\dir", "12 apples", "-3", ".5", "true", "null"]:
        try:
            kjson.Branch().string("key", text)
            failures.append(f"the writer took {text!r}, which the reader would not give back as that text")
        except ValueError:
            pass
    root = kjson.Branch()
    root.branch("UI Color").branch("1").int("ID", 1).float("R", 0.8)
    root.list("faces").item_int(1)
    root.branch("empty")
    check(kjson.dumps(root) == b'{\r\n\t"UI Color":{\r\n\t\t"1":{\r\n\t\t\t"ID":1,\r\n\t\t\t"R":0.800000\r\n'
                               b'\t\t}\r\n\t},\r\n\t"faces":[1],\r\n\t"empty":{}\r\n}',
          "the writer's form of a small document")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True)
    parser.add_argument("--built", required=True)
    parser.add_argument("--collection", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
        generate(args.source, args.collection, first)
        generate(args.source, args.collection, second)
        for name in GENERATED:
            a, b = os.path.join(first, name), os.path.join(second, name)
            check(filecmp.cmp(a, b, shallow=False), f"{name} differs between two runs")
            check(filecmp.cmp(a, os.path.join(args.built, name), shallow=False),
                  f"{name} of the build is not what the generator makes")

    for folder, dirs, files in os.walk(args.source):
        dirs[:] = [d for d in dirs if d not in (".git", "build")]
        for name in files:
            check(name not in GENERATED + ["type_url.lua"], f"generated file in the sources: {os.path.join(folder, name)}")

    check_writer(args.source)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
