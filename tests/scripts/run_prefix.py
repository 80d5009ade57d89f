#!/usr/bin/env python3
"""scripts/run's Wine prefix and window handling, through scripts/run itself: a scratch checkout
whose scripts are links to the real ones, whose set-up and build do nothing and whose installer is
run_probe (see RunProbe.cpp), in a scratch prefix.

    run_prefix.py <run_probe.exe> <scratch folder>

Each row puts the prefix's X11 settings in a state, runs scripts/run and checks the prefix it
ran in, what the first process and its copy under another name saw and how long their hides
took, and that the settings are as they were after the run.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

SCRIPTS = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))) + '/scripts'
X11 = r'HKCU\Software\Wine\X11 Driver'
APP = r'HKCU\Software\Wine\AppDefaults\Installer32.exe\X11 Driver'
FAST_MS = 1000  # a hide that waited for a window manager takes 2 s
FAILURES = []

# name | variable that names the prefix | display | values set before (key, name, data) | ending
ROWS = [
    ('user_prefix', 'WINEPREFIX', 'private', [], None),
    ('kelvra_prefix', 'KELVRA_WINEPREFIX', 'private', [(X11, 'Managed', 'Y')], None),
    ('cache_prefix', 'KELVRA_CACHE', 'private', [(X11, 'Decorated', 'N')], None),
    ('given_display', 'WINEPREFIX', 'given', [(X11, 'Managed', 'Y'), (APP, 'Managed', 'Y')], None),
    ('interrupted', 'WINEPREFIX', 'private', [(X11, 'Managed', 'Y')], signal.SIGINT),
    ('terminated', 'WINEPREFIX', 'private', [], signal.SIGTERM),
]


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print(f'FAILED: {what}', flush=True)
    return ok


def wine_env(prefix):
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'CI', 'KELVRA_WINEPREFIX', 'KELVRA_CACHE')}
    env.update(WINEPREFIX=prefix, WINEDEBUG='-all')
    return env


def reg(prefix, *args):
    """wine reg in the prefix, without a display; (exit code, output)."""
    r = subprocess.run([SCRIPTS + '/wine-run', 'reg', *args], env=wine_env(prefix), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    return r.returncode, r.stdout.decode('utf-8', 'replace').replace('\r', '')


def settings(prefix):
    """Both keys as reg shows them (None for a missing one)."""
    out = {}
    for key in (X11, APP):
        rc, text = reg(prefix, 'query', key, '/s')
        out[key] = text.strip() if rc == 0 else None
    return out


def make_checkout(root, probe):
    repo = os.path.join(root, 'repo')
    os.makedirs(os.path.join(repo, 'scripts'))
    for name in os.listdir(SCRIPTS):
        link = os.path.join(repo, 'scripts', name)
        if name in ('setup', 'build'):
            with open(link, 'w') as f:
                f.write('#!/bin/sh\nexit 0\n')
            os.chmod(link, 0o755)
        else:
            os.symlink(os.path.join(SCRIPTS, name), link)
    for target in ('i686', 'x86_64'):
        folder = os.path.join(repo, 'build', target, 'installer', 'Installer32')
        os.makedirs(folder)
        shutil.copy(probe, os.path.join(folder, 'Installer32.exe'))
    return repo


def report_lines(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return [line.rstrip('\n') for line in f]
    except FileNotFoundError:
        return []


def wait_for(cond, seconds):
    end = time.monotonic() + seconds
    while not cond() and time.monotonic() < end:
        time.sleep(0.1)
    return cond()


def value(lines, name):
    found = [line[len(name) + 1:] for line in lines if line.startswith(name + ' ')]
    return found[-1] if found else None


def run_row(root, repo, prefix, row):
    name, variable, display, before, ending = row
    print(f'--- {name}', flush=True)
    for key, value_name, data in before:
        reg(prefix, 'add', key, '/v', value_name, '/d', data, '/f')
    was = settings(prefix)

    env = {k: v for k, v in os.environ.items() if k not in ('WINEPREFIX', 'KELVRA_WINEPREFIX', 'CI', 'DISPLAY')}
    # Names that must not be taken when a variable before them in the order is set.
    unused = os.path.join(root, name + '-unused')
    env['KELVRA_CACHE'] = os.path.join(root, name + '-cache')
    expected = prefix
    if variable == 'WINEPREFIX':
        env.update(WINEPREFIX=prefix, KELVRA_WINEPREFIX=unused)
    elif variable == 'KELVRA_WINEPREFIX':
        env['KELVRA_WINEPREFIX'] = prefix
    else:
        os.makedirs(env['KELVRA_CACHE'])
        expected = os.path.join(env['KELVRA_CACHE'], 'wineprefix')
        os.symlink(prefix, expected)
    if display == 'given':
        env['DISPLAY'] = os.environ['DISPLAY']
    report = os.path.join(root, name + '.txt')
    args = [repo + '/scripts/run', '--no-demo', 'Z:' + report] + (['--hold'] if ending else [])
    with open(os.path.join(root, name + '.log'), 'wb') as log:
        # Ctrl-C as in a terminal: not ignored, whatever this process was started with.
        run = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        if ending:
            check(wait_for(lambda: 'copy ready' in report_lines(report), 60), f'{name}: the copy holds its window')
            if ending == signal.SIGINT:
                os.killpg(run.pid, ending)  # Ctrl-C reaches the whole group
            else:
                os.kill(run.pid, ending)
            started = time.monotonic()
        try:
            rc = run.wait(120)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            rc = run.wait()
    if ending:
        check(rc != 0 and time.monotonic() - started < 15, f'{name}: the run ends on the signal (exit {rc})')
    else:
        check(rc == 0, f'{name}: scripts/run exits 0, got {rc}')
    if display == 'given':
        # Nothing keeps the run: the copy reports after it.
        wait_for(lambda: value(report_lines(report), 'copy hide') is not None, 30)
    lines = report_lines(report)
    print('\n'.join(lines), flush=True)
    check(value(lines, 'first prefix') == expected, f'{name}: the prefix run in is {expected}')
    check(not os.path.exists(unused), f'{name}: KELVRA_WINEPREFIX is not taken before WINEPREFIX')
    if variable != 'KELVRA_CACHE':
        check(not os.path.exists(os.path.join(env['KELVRA_CACHE'], 'wineprefix')), f'{name}: the cache\'s prefix untouched')
    own = dict((v, d) for k, v, d in before if k == X11).get('Managed', '-')
    for who in ('first', 'copy'):
        seen = value(lines, who + ' managed')
        hide = value(lines, who + ' hide')
        if display == 'given':
            check(seen == own, f'{name}: the {who} process sees the prefix\'s own setting {own}, got {seen}')
            continue
        check(seen == 'N', f'{name}: the {who} process runs with no window managed, got {seen}')
        check(hide is not None and 0 <= int(hide) < FAST_MS, f'{name}: the {who} process hides its window at once, got {hide} ms')
    now = settings(prefix)
    check(now == was, f'{name}: the prefix\'s settings are as before the run: {was!r}, now {now!r}')
    # The next row starts from no settings.
    for key in (APP, X11):
        reg(prefix, 'delete', key, '/f')


def main():
    probe, root = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    repo = make_checkout(root, probe)
    prefix = os.path.join(root, 'prefix')
    subprocess.run([SCRIPTS + '/wine-prefix', '--fresh', prefix, os.path.join(root, 'prefix.log')], check=True)
    # --keep leaves an existing prefix as it is, also one without the project's marks.
    os.remove(os.path.join(prefix, '.done'))
    with open(os.path.join(prefix, 'mine.txt'), 'w') as f:
        f.write('the user\'s')
    subprocess.run([SCRIPTS + '/wine-prefix', '--keep', prefix], check=True)
    check(os.path.exists(os.path.join(prefix, 'mine.txt')), 'wine-prefix --keep leaves the user\'s prefix')
    for key in (APP, X11):
        reg(prefix, 'delete', key, '/f')
    for row in ROWS:
        if row[2] == 'given' and not os.environ.get('DISPLAY'):
            print(f'--- {row[0]}: skipped, no DISPLAY', flush=True)
            continue
        run_row(root, repo, prefix, row)
    subprocess.run([SCRIPTS + '/wine-prefix', '--stop', prefix])
    print(f'{len(FAILURES)} failed' if FAILURES else 'all passed', flush=True)
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
