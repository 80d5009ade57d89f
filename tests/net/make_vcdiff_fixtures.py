#!/usr/bin/env python3
"""Source/target pairs and their xdelta3 patches for the delta tests, made at test time.

Seeded: every run writes the same pairs. cases.txt lists one case a line: name, TAB, "decode"
(name.vcdiff must decode to name.new) or "refuse" (xdelta3 itself cannot decode the patch it
wrote, so the kit must refuse it cleanly).
Pairs are made in every mode of xdelta3 -e: the secondary compressors (LZMA by default, DJW,
FGK, none), the levels -0 to -9, with and without the application header, a source larger
than the target, several windows, and no source.
"""
import os
import random
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(23)
cases = []


def words(n):
    """n bytes of lower-case words: data that a Huffman coder shrinks."""
    return bytes(rng.choice(b'etaoinshrdlu     ') for _ in range(n))


def edited(data, edits, insert=rng.randbytes):
    """data with `edits` insertions (made by `insert`), deletions and replacements."""
    data = bytearray(data)
    for _ in range(edits):
        at = rng.randrange(len(data))
        kind = rng.randrange(3)
        if kind == 0:
            data[at:at] = insert(rng.randrange(1, 200))
        elif kind == 1:
            del data[at:at + rng.randrange(1, 200)]
        else:
            n = rng.randrange(1, 50)
            data[at:at + n] = rng.randbytes(n)
    return bytes(data)


def case(name, old, new, options=(), source=True):
    base = os.path.join(out, name)
    with open(base + '.old', 'wb') as f:
        f.write(old)
    with open(base + '.new', 'wb') as f:
        f.write(new)
    command = ['xdelta3', '-e', '-f', *options]
    # By default the encoder sets up tables for a 64 MiB source window; every source here but
    # one fits the smallest window, so -B only saves time. The default cases keep the plain
    # command line.
    if '-B' not in options and not name.endswith('-default'):
        command += ['-B', '524288']
    if source:
        command += ['-s', base + '.old']
    subprocess.run(command + [base + '.new', base + '.vcdiff'], check=True)
    check = ['xdelta3', '-d', '-f', '-c'] + (['-s', base + '.old'] if source else []) + [base + '.vcdiff']
    decoded = subprocess.run(check, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    kind = 'decode' if decoded.returncode == 0 and decoded.stdout == new else 'refuse'
    cases.append(f'{name}\t{kind}\n')


old = rng.randbytes(200_000)
text = b''.join(b'line %d of some text that repeats\n' % (i % 700) for i in range(4000))
edited_old = edited(old, 40)
edited_text = edited(text, 300, words)

# Every secondary compressor on binary and on text; the default is LZMA.
for secondary in ('default', 'lzma', 'djw', 'fgk', 'none'):
    options = () if secondary == 'default' else ('-S', secondary)
    case('edited-' + secondary, old, edited_old, options)
    case('text-' + secondary, text, edited_text, options)
for level in range(10):
    case('level-%d' % level, text, edited_text, ('-%d' % level,))
case('no-app-header', text, edited_text, ('-A',))
case('app-header-djw', text, edited_text, ('-A=some header', '-S', 'djw'))

case('empty', rng.randbytes(1000), b'')
case('identical', old[:50_000], old[:50_000])
case('random', rng.randbytes(30_000), rng.randbytes(40_000))
case('long-run', old[:20_000], b'\0' * 150_000 + old[:5000] + b'A' * 70_000 + old[5000:9000])
blocks = [old[i:i + 4096] for i in range(0, len(old), 4096)]
rng.shuffle(blocks)
case('moved-blocks', old, b''.join(blocks))
case('larger-source', old + text + old, edited(text, 10))
many = edited(old + text, 600, words) + words(70_000)
# xdelta3 3.0.11 cannot decode its own FGK patches of several windows ("secondary decoder
# garbage"): that case is a refusal.
for secondary in ('lzma', 'djw', 'fgk', 'none'):
    case('multi-window-' + secondary, old + text, many, ('-S', secondary, '-W', '65536'))
# A source larger than the encoder's source window.
big = rng.randbytes(1_500_000)
case('source-window', big, edited(big[:200_000] + big[900_000:] + big[200_000:900_000], 30),
     ('-W', '65536', '-B', '524288'))
# A source over the decoder's 64 MiB source view: copies from both views, out of order, and one
# across their boundary.
large = rng.randbytes(66 << 20)
case('source-over-64mib', large,
     large[(63 << 20) + 12345:65 << 20] + rng.randbytes(1000) + large[:1 << 20] + large[(65 << 20) + 7:],
     ('-B', str(128 << 20)))
case('no-source', b'', text + rng.randbytes(5000) + text[:30_000], source=False)

with open(os.path.join(out, 'cases.txt'), 'w') as f:
    f.writelines(cases)
