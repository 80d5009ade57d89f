#!/usr/bin/env python3
"""Writes a 16 x 16, 32-bit icon file: the test exe's icon resource 102 (the default class icon)."""
import struct
import sys

size = 16
pixels = b''.join(struct.pack('<BBBB', 40, 160, 220, 255) for _ in range(size * size))  # BGRA
mask = b'\0' * (4 * size)  # one 32-bit row per line, all opaque
image = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image += pixels + mask
header = struct.pack('<HHH', 0, 1, 1)
entry = struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 6 + 16)
with open(sys.argv[1], 'wb') as out:
    out.write(header + entry + image)
