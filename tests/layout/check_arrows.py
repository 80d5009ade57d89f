#!/usr/bin/env python3
"""Module arrows run one way: a module includes only its own headers and those of the
modules it links (directly or through them), and no two modules link each other."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
kelvra = os.path.join(root, 'kelvra')
modules = sorted(d for d in os.listdir(kelvra) if os.path.isdir(os.path.join(kelvra, d)))

deps = {}
for m in modules:
    text = open(os.path.join(kelvra, m, 'CMakeLists.txt')).read()
    found = re.search(r'kelvra_module\(\s*' + re.escape(m) + r'\b([^)]*)\)', text, re.S)
    deps[m] = set(re.findall(r'\bkelvra_(\w+)', found.group(1))) if found else set()

def reach(m, seen=None):
    seen = set() if seen is None else seen
    for d in deps.get(m, ()):
        if d not in seen:
            seen.add(d)
            reach(d, seen)
    return seen

errors = []
for m in modules:
    if m in reach(m):
        errors.append(f'{m}: links itself back through {sorted(deps[m])}')
    allowed = reach(m) | {m}
    folder = os.path.join(kelvra, m)
    for name in sorted(os.listdir(folder)):
        if not name.endswith(('.h', '.hpp', '.cpp', '.c')):
            continue
        for n, line in enumerate(open(os.path.join(folder, name), errors='replace'), 1):
            inc = re.match(r'\s*#\s*include\s+"(\w+)/', line)
            if inc and inc.group(1) in modules and inc.group(1) not in allowed:
                errors.append(f'kelvra/{m}/{name}:{n}: includes {inc.group(1)}/, which {m} does not link')

for e in errors:
    print(e)
print(f'{len(modules)} modules, {len(errors)} wrong arrows')
sys.exit(1 if errors else 0)
