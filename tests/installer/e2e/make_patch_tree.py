#!/usr/bin/env python3
"""Makes a patch tree from a payload folder: the files copied, and their list.

    make_patch_tree.py <payload folder> <patch folder>

Every file under the payload folder is copied into the patch folder under the same name, and
<patch folder>/patchlist.txt lists them in name order, one line each: the name ('/' between
folders), TAB, the CRC-32 in hexadecimal (8 digits), TAB, the size in decimal, LF.
"""
import os
import shutil
import sys
import zlib


def list_line(name, data):
    return f'{name}\t{zlib.crc32(data):08X}\t{len(data)}\n'


def make_patch_tree(payload, patch):
    lines = []
    for folder, _, files in os.walk(payload):
        for file in files:
            source = os.path.join(folder, file)
            name = os.path.relpath(source, payload).replace(os.sep, '/')
            with open(source, 'rb') as f:
                data = f.read()
            target = os.path.join(patch, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(source, target)
            lines.append(list_line(name, data))
    lines.sort()
    with open(os.path.join(patch, 'patchlist.txt'), 'w', newline='\n') as f:
        f.write(''.join(lines))
    return lines


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    for line in make_patch_tree(sys.argv[1], sys.argv[2]):
        sys.stdout.write(line)
    return 0


if __name__ == '__main__':
    sys.exit(main())
