#!/usr/bin/env python3
"""Which targets scripts/test tests, builds and names, on a machine that runs 32-bit code and on
one that does not, through scripts/test itself: a scratch checkout whose scripts are links to the
real ones, except set-up, build and wine-run, which note what they are asked and when, and
env.sh, whose check of 32-bit code answers as the row's machine would: no before set-up (wine32 is
not installed yet), then the machine's answer. The build of a target writes two CTest tests in its
tree, at its end; each notes whether its tree's build had ended.

    test_targets.py <scratch folder>
"""
import os
import shutil
import subprocess
import sys

SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), 'scripts')
NO_32BIT = "this kernel runs no 32-bit code (IA-32 emulation off), so Wine's 32-bit loader cannot start"
FAILURES = []

# name | the machine runs 32-bit code once set-up is done | KELVRA_TARGETS | fault
#   | targets tested (in order) | targets built in the background, at the lowest priority | exit 0
#   | the run's last lines
#   fault: 'test' (x86_64's second test fails), 'build' (the i686 build fails)
ROWS = [
    ('runs_32bit', True, None, None, ['i686', 'x86_64'], [], True,
     ['test: i686: tests run here: 2 of 2 passed', 'test: x86_64: tests run here: 2 of 2 passed']),
    ('no_32bit', False, None, None, ['x86_64'], ['i686'], True,
     ['test: x86_64: tests run here: 2 of 2 passed', f'test: i686: built whole; tests not run: {NO_32BIT}']),
    ('runs_32bit_i686', True, 'i686', None, ['i686'], [], True,
     ['test: i686: tests run here: 2 of 2 passed']),
    ('no_32bit_i686', False, 'i686', None, [], [], True,
     [f'test: i686: built whole; tests not run: {NO_32BIT}']),
    ('runs_32bit_failing', True, None, 'test', ['i686', 'x86_64'], [], False,
     ['test: i686: tests run here: 2 of 2 passed', 'test: x86_64: tests run here: 1 of 2 passed']),
    ('no_32bit_build_fails', False, None, 'build', ['x86_64'], ['i686'], False,
     ['test: x86_64: tests run here: 2 of 2 passed',
      f'test: i686: build failed (log: build/build-only.log); tests not run: {NO_32BIT}']),
]

# Each stub appends "<what> <arguments> nice=<niceness>" to the notes when it starts.
NOTE = 'echo "$0 $* nice=$(nice)" | sed "s#^.*/##" >>"$KELVRA_TEST_NOTES"\n'
SETUP = '#!/bin/sh\n' + NOTE + '''\
# Set-up installs wine32: the machine then answers as it does.
[ -z "$KELVRA_TEST_RUNS_32BIT" ] || : >"$KELVRA_TEST_STATE/wine32"
mkdir -p "$(dirname "$0")/../build"
'''
BUILD = '#!/bin/sh\n' + NOTE + '''\
repo=$(cd "$(dirname "$0")/.." && pwd)
for t in "$@"; do
    sleep 1
    [ "$t" != "$KELVRA_TEST_BUILD_FAILS" ] || { echo "build: $t failed"; exit 1; }
    mkdir -p "$repo/build/$t"
    fail=0
    [ "$t" != "$KELVRA_TEST_TEST_FAILS" ] || fail=1
    cat >"$repo/build/$t/CTestTestfile.cmake" <<EOF
add_test(one /bin/sh -c "[ -f $repo/build/$t/built ] && echo \\"test $t one built\\" >>$KELVRA_TEST_NOTES || echo \\"test $t one unbuilt\\" >>$KELVRA_TEST_NOTES")
add_test(two /bin/sh -c "exit $fail")
EOF
    : >"$repo/build/$t/built"
    echo "build $t done" >>"$KELVRA_TEST_NOTES"
done
'''
WINE_RUN = '#!/bin/sh\nexit 0\n'


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print(f'FAILED: {what}', flush=True)
    return ok


def nice_of(note):
    return int(note.rsplit('nice=', 1)[1])


def make_checkout(root):
    repo = os.path.join(root, 'repo')
    os.makedirs(os.path.join(repo, 'scripts'))
    stubs = {'setup': SETUP, 'build': BUILD, 'wine-run': WINE_RUN,
             'env.sh': f'. "{SCRIPTS}/env.sh"\nruns_32bit() {{ [ -f "$KELVRA_TEST_STATE/wine32" ]; }}\n'}
    for name in os.listdir(SCRIPTS):
        path = os.path.join(repo, 'scripts', name)
        if name in stubs:
            with open(path, 'w') as f:
                f.write(stubs[name])
            os.chmod(path, 0o755)
        else:
            os.symlink(os.path.join(SCRIPTS, name), path)
    return repo


def run_row(scratch, row):
    name, runs_32bit, targets, fault, tested, background, passes, last = row
    print(f'--- {name}', flush=True)
    root = os.path.join(scratch, name)
    shutil.rmtree(root, ignore_errors=True)
    repo = make_checkout(root)
    state = os.path.join(root, 'state')
    os.makedirs(os.path.join(root, 'prefix'))
    os.makedirs(state)
    notes = os.path.join(root, 'notes')
    env = {k: v for k, v in os.environ.items() if not k.startswith('KELVRA_') and k != 'WINEPREFIX'}
    env.update(KELVRA_WINEPREFIX=os.path.join(root, 'prefix'), KELVRA_CACHE=os.path.join(root, 'cache'),
               KELVRA_JOBS='2', KELVRA_TEST_NOTES=notes, KELVRA_TEST_STATE=state,
               KELVRA_TEST_RUNS_32BIT='1' if runs_32bit else '')
    if targets:
        env['KELVRA_TARGETS'] = targets
    if fault == 'test':
        env['KELVRA_TEST_TEST_FAILS'] = 'x86_64'
    if fault == 'build':
        env['KELVRA_TEST_BUILD_FAILS'] = 'i686'
    r = subprocess.run([os.path.join(repo, 'scripts', 'test')], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    out = r.stdout.decode('utf-8', 'replace')
    with open(notes) as f:
        seen = f.read().split('\n')
    print(out, '\n'.join(seen), sep='\n--- notes\n', flush=True)

    check((r.returncode == 0) == passes, f'{name}: exit code {r.returncode}')
    check(seen[0].startswith('setup --packages '), f'{name}: set-up\'s packages first')
    all_targets = (targets or 'i686 x86_64').split()
    base = nice_of(seen[0])  # the run's own
    for t in all_targets:
        builds = [n for n in seen if n.startswith('build ') and 'nice=' in n and t in n.split()[1:-1]]
        if not check(len(builds) == 1, f'{name}: {t} built once'):
            continue
        if t in background:
            check(nice_of(builds[0]) == 19, f'{name}: {t} built at the lowest priority')
        else:
            check(nice_of(builds[0]) == base, f'{name}: {t} built in the foreground')
            # Built whole before any test ran.
            first_test = next((i for i, n in enumerate(seen) if n.startswith('test ')), len(seen))
            check(f'build {t} done' in seen[:first_test], f'{name}: {t} built before the tests')
    ran = []
    for n in seen:
        if n.startswith('test '):
            _, t, _, built = n.split()
            check(built == 'built', f'{name}: {t}\'s tests ran on a whole build')
            if t not in ran:
                ran.append(t)
    check(ran == tested, f'{name}: targets tested {ran}, expected {tested}')
    lines = [line for line in out.split('\n') if line]
    check(lines[-1].startswith('test: finished in '), f'{name}: the last line gives the time')
    check(lines[-1 - len(last):-1] == last, f'{name}: the last lines say what was tested where')
    check(any('not run' in line for line in lines) == (set(all_targets) != set(tested)),
          f'{name}: "not run" said of the targets not tested, only')


def main():
    scratch = sys.argv[1]
    os.makedirs(scratch, exist_ok=True)
    for row in ROWS:
        run_row(scratch, row)
    if FAILURES:
        print(f'{len(FAILURES)} checks failed:', *FAILURES, sep='\n')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
