#!/usr/bin/env python3
"""Source/target pairs and their xdelta3 deltas for the VCDIFF tests, made at test time.

Seeded: every run writes the same files. cases.txt lists one case a line:
name, TAB, "decode" (the delta must decode to name.new) or "refuse" (outside RFC 3284).
"""
import os
import random
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(23)
cases = []


def edited(data, edits):
    """data with `edits` random insertions, deletions and replacements."""
    data = bytearray(data)
    for _ in range(edits):
        at = rng.randrange(len(data))
        kind = rng.randrange(3)
        if kind == 0:
            data[at:at] = rng.randbytes(rng.randrange(1, 200))
        elif kind == 1:
            del data[at:at + rng.randrange(1, 200)]
        else:
            n = rng.randrange(1, 50)
            data[at:at + n] = rng.randbytes(n)
    return bytes(data)


def case(name, old, new, kind='decode', options=(), source=True):
    base = os.path.join(out, name)
    with open(base + '.old', 'wb') as f:
        f.write(old)
    with open(base + '.new', 'wb') as f:
        f.write(new)
    command = ['xdelta3', '-e', '-f', *options]
    if source:
        command += ['-s', base + '.old']
    subprocess.run(command + [base + '.new', base + '.vcdiff'], check=True)
    cases.append(f'{name}\t{kind}\n')


old = rng.randbytes(200_000)
text = b''.join(b'line %d of some text that repeats\n' % (i % 700) for i in range(4000))

case('empty', rng.randbytes(1000), b'', options=('-S', 'none'))
case('identical', old[:50_000], old[:50_000], options=('-S', 'none'))
case('random', rng.randbytes(30_000), rng.randbytes(40_000), options=('-S', 'none'))
case('edited', old, edited(old, 40), options=('-S', 'none'))
case('text', text, edited(text, 30), options=('-S', 'none'))
case('long-run', old[:20_000],
     b'\0' * 150_000 + old[:5000] + b'A' * 70_000 + old[5000:9000], options=('-S', 'none'))
blocks = [old[i:i + 4096] for i in range(0, len(old), 4096)]
rng.shuffle(blocks)
case('moved-blocks', old, b''.join(blocks), options=('-S', 'none'))
case('multi-window', old + text, edited(old + text, 60) + rng.randbytes(70_000),
     options=('-S', 'none', '-W', '65536'))
case('no-source', b'', text + rng.randbytes(5000) + text[:30_000], options=('-S', 'none'),
     source=False)
# Debian's xdelta3 compresses sections with LZMA by default; DJW is its own coder.
case('secondary-lzma', old, edited(old, 10), kind='refuse')
case('secondary-djw', old, edited(old, 10), kind='refuse', options=('-S', 'djw'))

with open(os.path.join(out, 'cases.txt'), 'w') as f:
    f.writelines(cases)
