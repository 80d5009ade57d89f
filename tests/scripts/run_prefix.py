#!/usr/bin/env python3
"""scripts/run's Wine prefix, window and process handling, through scripts/run itself: a scratch
checkout whose scripts are links to the real ones, whose set-up and build do nothing and whose
installer is run_probe (see RunProbe.cpp), in a scratch prefix; with it what scripts/wine-prefix
does to existing folders and what scripts/wine-run leaves of a program Wine could not start.

    run_prefix.py <run_probe.exe> <standin_launcher.exe> <needs_part.exe> <scratch folder>

Each run row puts the prefix's X11 settings in a state, runs scripts/run (or two of them) and
checks the prefix it ran in, what the first process and its copy under another name saw and how
long their hides took, how the run ended, its demo server and that the settings are as they were
after the run.
"""
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPTS = os.path.dirname(TESTS) + '/scripts'
PATCH_SERVER = os.path.join(TESTS, 'installer', 'e2e', 'patch_server.py')

X11 = r'HKCU\Software\Wine\X11 Driver'
APP = r'HKCU\Software\Wine\AppDefaults\Installer32.exe\X11 Driver'
FAST_MS = 1000  # a hide that waited for a window manager takes 2 s
LAUNCHER_CLASS = 'DORVA_LAUNCHER_MAIN'
FAILURES = []

# name | variable that names the prefix | display | values set before (key, name, .reg data) |
# ending | demo | extra
#   ending: None (the run ends by itself), 'int' (Ctrl-C), 'int2' (Ctrl-C twice, 0.3 s apart),
#           'term', 'release' (the copy holds until released), 'close' (the launcher's window closed)
#   extra:  'launch' (the first process starts the stand-in launcher, as Install does),
#           'corrupt' (the saved setting spoilt during the run), 'orphan' (a server of the demo
#           folder left running and a ports.json naming another process), 'reset' (every reg call
#           of the run's save and restore first meets a start-up that Wine's server reset)
ROWS = [
    ('user_prefix', 'WINEPREFIX', 'private', [], None, False, None),
    ('kelvra_prefix', 'KELVRA_WINEPREFIX', 'private', [(X11, 'Managed', '"Y"')], None, False, None),
    ('cache_prefix', 'KELVRA_CACHE', 'private', [(X11, 'Decorated', '"N"')], None, False, None),
    ('given_display', 'WINEPREFIX', 'given', [(X11, 'Managed', '"Y"'), (APP, 'Managed', '"Y"')],
     None, False, None),
    ('interrupted', 'WINEPREFIX', 'private', [(X11, 'Managed', '"Y"')], 'int', False, None),
    ('terminated', 'WINEPREFIX', 'private', [], 'term', False, None),
    ('qword', 'WINEPREFIX', 'private', [(X11, 'Managed', 'hex(b):01,00,00,00,01,00,00,00')], None, False, None),
    ('restore_fails', 'WINEPREFIX', 'private', [(X11, 'Managed', '"Y"')], 'release', False, 'corrupt'),
    ('ctrl_c_twice', 'WINEPREFIX', 'private', [(X11, 'Managed', '"Y"')], 'int2', True, None),
    ('given_relocated', 'WINEPREFIX', 'given', [], 'release', True, None),
    ('launcher_private', 'WINEPREFIX', 'private', [], None, True, 'launch'),
    ('launcher_given', 'WINEPREFIX', 'given', [], 'close', True, 'launch'),
    ('orphan_server', 'WINEPREFIX', 'private', [], None, True, 'orphan'),
    ('reset_no_key', 'WINEPREFIX', 'private', [], None, False, 'reset'),
    ('reset_own', 'WINEPREFIX', 'private', [(X11, 'Managed', '"Y"')], None, False, 'reset'),
]

# Two runs in one prefix whose own Managed is Y: the order they end in, each run's ending.
PAIRS = [
    ('pair_first_out_first', ['a', 'b'], {'a': 'release', 'b': 'release'}),
    ('pair_last_in_first_out', ['b', 'a'], {'a': 'release', 'b': 'release'}),
    ('pair_first_interrupted', ['a', 'b'], {'a': 'int', 'b': 'release'}),
    ('pair_last_interrupted', ['b', 'a'], {'a': 'release', 'b': 'int'}),
]

# scripts/wine-prefix on existing folders: folder | mode | expected exit | expected stderr part
FOLDER_ROWS = [
    ('user_files', None, 1, 'is not a Wine prefix'),
    ('user_files', '--keep', 1, 'is not a Wine prefix'),
    ('user_files', '--fresh', 1, 'is not a Wine prefix'),
    ('foreign_prefix', None, 0, ''),
    ('foreign_prefix', '--keep', 0, ''),
    ('foreign_prefix', '--fresh', 1, 'did not make'),
]


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print(f'FAILED: {what}', flush=True)
    return ok


def wine_env(prefix, display=None):
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'CI', 'KELVRA_WINEPREFIX', 'KELVRA_CACHE')}
    env.update(WINEPREFIX=prefix, WINEDEBUG='-all')
    if display:
        env['DISPLAY'] = display
    return env


def reg(prefix, *args):
    """wine reg in the prefix, without a display; (exit code, output)."""
    r = subprocess.run([SCRIPTS + '/wine-run', 'reg', *args], env=wine_env(prefix), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    return r.returncode, r.stdout.decode('utf-8', 'replace').replace('\r', '')


def full(key):
    return key.replace('HKCU', 'HKEY_CURRENT_USER', 1)


def settings(prefix, root):
    """Both keys as reg exports them, every type exact (None for a missing one)."""
    file = os.path.join(root, 'export.reg')
    rc, _ = reg(prefix, 'export', r'HKCU\Software\Wine', 'Z:' + file, '/y')
    sections, current = {}, None
    if rc == 0:
        with open(file, 'rb') as f:
            for line in f.read().decode('utf-16').replace('\r', '').split('\n'):
                if line.startswith('['):
                    current = sections.setdefault(line[1:-1].lower(), [])
                elif line and current is not None:
                    current.append(line)
    return {key: sections.get(full(key).lower()) for key in (X11, APP)}


def prepare(prefix, root, values):
    """The prefix's two keys gone, then the row's values in them: one import."""
    lines = ['Windows Registry Editor Version 5.00', '', f'[-{full(APP)}]', f'[-{full(X11)}]', '']
    for key in (X11, APP):
        mine = [f'"{n}"={d}' for k, n, d in values if k == key]
        if mine:
            lines += [f'[{full(key)}]'] + mine + ['']
    file = os.path.join(root, 'prepare.reg')
    with open(file, 'wb') as f:
        f.write(b'\xff\xfe' + '\r\n'.join(lines).encode('utf-16-le'))
    reg(prefix, 'import', 'Z:' + file)
    shutil.rmtree(os.path.join(prefix, '.kelvra-run'), ignore_errors=True)


def make_checkout(root, probe, standin):
    repo = os.path.join(root, 'repo')
    os.makedirs(os.path.join(repo, 'scripts'))
    for name in os.listdir(SCRIPTS):
        link = os.path.join(repo, 'scripts', name)
        if name in ('setup', 'build'):
            with open(link, 'w') as f:
                f.write('#!/bin/sh\nexit 0\n')
            os.chmod(link, 0o755)
        elif name == 'wine-run':
            # In a row that asks for it (KELVRA_TEST_RESET, a folder of marks), each reg call
            # meets, once, a start-up whose connection the wineserver reset, as Wine says it.
            with open(link, 'w') as f:
                f.write('#!/bin/sh\n'
                        'if [ -n "$KELVRA_TEST_RESET" ] && [ "$1" = reg ]; then\n'
                        '    mark="$KELVRA_TEST_RESET/$(printf %s "$*" | md5sum | cut -c1-16)"\n'
                        '    if [ ! -e "$mark" ]; then\n'
                        '        : >"$mark"\n'
                        '        echo "wine client error:0: recvmsg: Connection reset by peer" >&2\n'
                        '        exit 1\n'
                        '    fi\n'
                        'fi\n'
                        f'exec "{SCRIPTS}/wine-run" "$@"\n')
            os.chmod(link, 0o755)
        else:
            os.symlink(os.path.join(SCRIPTS, name), link)
    os.symlink(TESTS, os.path.join(repo, 'tests'))
    for target in ('i686', 'x86_64'):
        folder = os.path.join(repo, 'build', target, 'installer', 'Installer32')
        os.makedirs(folder)
        shutil.copy(probe, os.path.join(folder, 'Installer32.exe'))
    folder = os.path.join(repo, 'build', 'x86_64', 'tests', 'installer')
    os.makedirs(folder)
    shutil.copy(standin, os.path.join(folder, 'standin_launcher.exe'))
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


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def port_open(port):
    with socket.socket() as s:
        s.settimeout(2)
        return s.connect_ex(('127.0.0.1', port)) == 0


def alive(pid):
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


def demo_servers(folder):
    """The pids of the patch servers serving the folder, found by their command lines."""
    found = []
    for entry in os.listdir('/proc'):
        try:
            with open(f'/proc/{entry}/cmdline', 'rb') as f:
                args = f.read().decode('utf-8', 'replace').split('\0')
        except OSError:
            continue
        if len(args) > 3 and os.path.basename(args[1]) == 'patch_server.py' and args[2:4] == ['serve', folder]:
            found.append(int(entry))
    return found


def start_display():
    """A display of the user's stand-in: an Xvfb of the test's own."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    ready, _, _ = select.select([read], [], [], 20)
    number = os.read(read, 16).decode().strip() if ready else ''
    os.close(read)
    if not number:
        xvfb.kill()
        raise SystemExit('Xvfb did not start')
    return xvfb, ':' + number


class Run:
    """One scripts/run of the scratch checkout, in its own process group as from a terminal."""

    def __init__(self, root, repo, name, demo, args, env):
        self.name = name
        self.report = os.path.join(root, name + '.txt')
        self.log_path = os.path.join(root, name + '.log')
        command = [repo + '/scripts/run'] + ([] if demo else ['--no-demo']) + ['Z:' + self.report] + args
        with open(self.log_path, 'wb') as log:
            # Ctrl-C as in a terminal: not ignored, whatever this process was started with.
            self.process = subprocess.Popen(
                command, env=env,
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
                preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.ended_at = None
        self.started = time.monotonic()
        self.first_seen = None
        threading.Thread(target=self.watch_first, daemon=True).start()

    def watch_first(self):
        if wait_for(lambda: self.lines() or self.process.poll() is not None, 120) and self.lines():
            self.first_seen = time.monotonic()

    def lines(self):
        return report_lines(self.report)

    def log(self):
        return report_lines(self.log_path)

    def ready(self, seconds=60):
        return check(wait_for(lambda: 'copy ready' in self.lines(), seconds), f'{self.name}: the copy holds its window')

    def release(self):
        with open(self.report, 'a') as f:
            f.write('release\n')

    def interrupt(self, ending):
        if ending in ('int', 'int2'):
            os.killpg(self.process.pid, signal.SIGINT)  # Ctrl-C reaches the whole group
            if ending == 'int2':
                time.sleep(0.3)
                try:
                    os.killpg(self.process.pid, signal.SIGINT)
                except ProcessLookupError:
                    pass
        else:
            os.kill(self.process.pid, signal.SIGTERM)
        self.ended_at = time.monotonic()

    def wait(self, seconds=120):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
            return None

    def end(self, ending):
        """Ends the run as the row asks (or waits for it to end); its exit code."""
        if ending in ('int', 'int2', 'term'):
            self.interrupt(ending)
            rc = self.wait()
            check(rc not in (0, None) and time.monotonic() - self.ended_at < 15,
                  f'{self.name}: the run ends on the signal (exit {rc})')
            return rc
        if ending == 'release':
            self.release()
        rc = self.wait(60 if ending else 120)
        check(rc is not None, f'{self.name}: the run ends by itself')
        return rc


def run_env(root, repo, name, variable, prefix, display, port):
    """The row's environment and the prefix its run must take."""
    env = {k: v for k, v in os.environ.items() if k not in ('WINEPREFIX', 'KELVRA_WINEPREFIX', 'CI', 'DISPLAY')}
    env['KELVRA_CACHE'] = os.path.join(root, name + '-cache')
    env['KELVRA_LOCAL_PORT'] = str(port)
    # The tests' prefix, which a run must not take.
    tests_prefix = os.path.join(env['KELVRA_CACHE'], 'wineprefix')
    expected = prefix
    if variable == 'WINEPREFIX':
        # Names that must not be taken when a variable before them in the order is set.
        env.update(WINEPREFIX=prefix, KELVRA_WINEPREFIX=os.path.join(root, name + '-unused'))
        tests_prefix = env['KELVRA_WINEPREFIX']
    elif variable == 'KELVRA_WINEPREFIX':
        tests_prefix = env['KELVRA_WINEPREFIX'] = os.path.join(root, name + '-tests')
        expected = tests_prefix + '-run'
        os.symlink(prefix, expected)
    else:
        os.makedirs(env['KELVRA_CACHE'])
        expected = tests_prefix + '-run'
        os.symlink(prefix, expected)
    if display:
        env['DISPLAY'] = display
    return env, expected, tests_prefix


def check_report(name, lines, expected, display, own):
    """What the first process and its copy saw."""
    check(value(lines, 'first prefix') == expected, f'{name}: the prefix run in is {expected}, got {value(lines, "first prefix")}')
    for who in ('first', 'copy'):
        seen = value(lines, who + ' managed')
        hide = value(lines, who + ' hide')
        if display:
            check(seen == own, f'{name}: the {who} process sees the prefix\'s own setting {own}, got {seen}')
            continue
        check(seen == 'N', f'{name}: the {who} process runs with no window managed, got {seen}')
        check(hide is not None and 0 <= int(hide) < FAST_MS, f'{name}: the {who} process hides its window at once, got {hide} ms')


def check_log(name, log):
    """Nothing but the run's own lines: no error line of Wine, X or Python."""
    for line in log:
        check(line.startswith('run: '), f'{name}: a line that is not the run\'s own: {line}')


def own_managed(values):
    return dict((v, d.strip('"')) for k, v, d in values if k == X11).get('Managed', '-')


def run_row(root, repo, prefix, row, given, standin):
    name, variable, display, before, ending, demo, extra = row
    print(f'--- {name}', flush=True)
    began = time.monotonic()
    prepare(prefix, root, before)
    was = settings(prefix, root)
    port = free_port()
    shown = given if display == 'given' else None
    env, expected, tests_prefix = run_env(root, repo, name, variable, prefix, shown, port)
    if extra == 'reset':
        env['KELVRA_TEST_RESET'] = os.path.join(root, name + '-resets')
        os.makedirs(env['KELVRA_TEST_RESET'])
    server = os.path.join(repo, 'build', 'demo-server')
    launcher_log = os.path.join(server, 'launcher.log')
    if os.path.exists(launcher_log):
        os.remove(launcher_log)  # an earlier row's
    bystander = orphan = None
    if extra == 'orphan':
        # A server of the demo folder whose ports.json is gone, and one naming another process.
        os.makedirs(server, exist_ok=True)
        orphan = subprocess.Popen([sys.executable, PATCH_SERVER, 'serve', server, '--port', str(free_port())],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(lambda: os.path.exists(os.path.join(server, 'ports.json')), 20)
        bystander = subprocess.Popen(['sleep', '120'], start_new_session=True)
        with open(os.path.join(server, 'ports.json'), 'w') as f:
            f.write('{"pid": %d, "https": %d, "plain": 1, "files": "%s/files"}' % (bystander.pid, port, server))
    args = ['--hold'] if ending in ('int', 'int2', 'term', 'release') else []
    if extra == 'launch':
        args += ['--launch', 'Z:' + standin]
    run = Run(root, repo, name, demo, args, env)
    rc = None
    if ending in ('int', 'int2', 'term', 'release'):
        if run.ready():
            if demo:
                check(run.process.poll() is None and port_open(port),
                      f'{name}: the run and its demo server last while the copy runs')
            if extra == 'corrupt':
                saved = os.path.join(expected, '.kelvra-run', 'saved')
                if check(os.path.exists(saved), f'{name}: the run keeps the saved setting in the prefix'):
                    with open(saved, 'w') as f:
                        f.write('"Managed"=broken\n')
        rc = run.end(ending)
    elif ending == 'close':
        started = wait_for(lambda: any(line.endswith(' ready') for line in report_lines(launcher_log)), 30)
        if check(started, f'{name}: the launcher logs to the run\'s demo folder'):
            time.sleep(1)
            check(run.process.poll() is None, f'{name}: the run lasts while the launcher runs')
            subprocess.run([SCRIPTS + '/wine-run', repo + '/build/x86_64/installer/Installer32/Installer32.exe',
                            '--close', LAUNCHER_CLASS, 'Z:' + run.report], env=wine_env(expected, given),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            check(value(run.lines(), 'close ' + LAUNCHER_CLASS) == 'visible 1', f'{name}: the launcher\'s window is shown')
        rc = run.end(None)
    else:
        rc = run.end(None)
    if ending not in ('int', 'int2', 'term'):
        expected_rc = 1 if extra == 'corrupt' else 0
        check(rc == expected_rc, f'{name}: scripts/run exits {expected_rc}, got {rc}')
    lines = run.lines()
    log = run.log()
    print('\n'.join(lines + ['(run) ' + line for line in log]), flush=True)
    if run.first_seen:
        # A figure, not a check: the run's own steps before its installer starts.
        print(f'({name}: the first process reported {run.first_seen - run.started:.1f} s after the start)', flush=True)
    check_report(name, lines, expected, display == 'given', own_managed(before))
    check(not os.path.exists(tests_prefix), f'{name}: the tests\' prefix {tests_prefix} is not taken')
    check_log(name, log)
    if extra == 'reset':
        # Its save (an export and an add) and its restore (a delete and an export at least).
        resets = len(os.listdir(env['KELVRA_TEST_RESET']))
        check(resets >= 4, f'{name}: the run\'s reg calls met a reset start-up, {resets} of them')
    if extra == 'corrupt':
        check(any('could not put back' in line for line in log), f'{name}: the failed restore is said on stderr')
    else:
        now = settings(prefix, root)
        check(now == was, f'{name}: the prefix\'s settings are as before the run: {was!r}, now {now!r}')
    if demo:
        check(not demo_servers(server) and not port_open(port), f'{name}: the demo server ended with the run')
    if extra == 'launch':
        check(any('demo launcher' in line for line in log), f'{name}: the run says that the launcher started')
    if bystander:
        check(bystander.poll() is None, f'{name}: the process a stale ports.json names is left alone')
        check(orphan.poll() is not None, f'{name}: the demo folder\'s orphan server is stopped')
        bystander.kill()
        bystander.wait()
        if orphan.poll() is None:
            orphan.kill()
        orphan.wait()
    print(f'({name}: {time.monotonic() - began:.1f} s)', flush=True)


def run_pair(root, repo, prefix, pair):
    name, order, endings = pair
    print(f'--- {name}', flush=True)
    began = time.monotonic()
    before = [(X11, 'Managed', '"Y"')]
    prepare(prefix, root, before)
    was = settings(prefix, root)
    runs = {}
    for who in ('a', 'b'):
        env, expected, _ = run_env(root, repo, f'{name}_{who}', 'WINEPREFIX', prefix, None, free_port())
        runs[who] = Run(root, repo, f'{name}_{who}', False, ['--hold'], env)
        runs[who].ready()
    first, last = order
    runs[first].end(endings[first])
    # The other run is still in: its setting stays.
    _, text = reg(prefix, 'query', X11, '/v', 'Managed')
    check('REG_SZ    N' in text, f'{name}: the setting stays N while a run is in the prefix, got {text.strip()!r}')
    runs[last].end(endings[last])
    for who in ('a', 'b'):
        lines = runs[who].lines()
        print('\n'.join(f'({who}) {line}' for line in lines + runs[who].log()), flush=True)
        check_report(f'{name}_{who}', lines, prefix, False, 'Y')
        check_log(f'{name}_{who}', runs[who].log())
    now = settings(prefix, root)
    check(now == was, f'{name}: the prefix\'s settings are as before the runs: {was!r}, now {now!r}')
    print(f'({name}: {time.monotonic() - began:.1f} s)', flush=True)


def folder_rows(root, prefix):
    """scripts/wine-prefix deletes nothing it did not make: a folder of user files, a prefix of the user's."""
    foreign = os.path.join(root, 'foreign_prefix')
    shutil.copytree(prefix, foreign, symlinks=True)
    for mark in ('.kelvra-prefix', '.done'):
        if os.path.exists(os.path.join(foreign, mark)):
            os.remove(os.path.join(foreign, mark))
    with open(os.path.join(foreign, 'drive_c', 'mine.txt'), 'w') as f:
        f.write('the user\'s')
    for folder, mode, expected_rc, said in FOLDER_ROWS:
        name = f'{folder} {mode or "(default)"}'
        print(f'--- wine-prefix {name}', flush=True)
        path = os.path.join(root, folder)
        if folder == 'user_files':
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(os.path.join(path, 'notes'))
            for file in ('mine.txt', 'notes/plan.txt'):
                with open(os.path.join(path, file), 'w') as f:
                    f.write('the user\'s ' + file)
        listing = sorted(os.path.relpath(os.path.join(d, n), path) for d, ds, fs in os.walk(path) for n in ds + fs)
        with open(os.path.join(path, 'system.reg'), 'rb') if folder != 'user_files' else open(os.devnull, 'rb') as f:
            keys = f.read()
        r = subprocess.run([SCRIPTS + '/wine-prefix', *([mode] if mode else []), path, os.path.join(root, 'boot.log')],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        err = r.stderr.decode('utf-8', 'replace')
        print(err, end='', flush=True)
        check(r.returncode == expected_rc, f'wine-prefix {name}: exit {expected_rc}, got {r.returncode}')
        check(said in err and (not said or path in err), f'wine-prefix {name}: says "{said}" and names the folder')
        now = sorted(os.path.relpath(os.path.join(d, n), path) for d, ds, fs in os.walk(path) for n in ds + fs)
        check(now == listing, f'wine-prefix {name}: nothing in the folder deleted or added')
        if folder != 'user_files':
            with open(os.path.join(path, 'system.reg'), 'rb') as f:
                check(f.read() == keys, f'wine-prefix {name}: the prefix\'s keys are as they were')
    subprocess.run([SCRIPTS + '/wine-prefix', '--stop', foreign])


def fake_server(prefix):
    """A wineserver socket for the prefix that resets the first start's connection, as a server
    ending while a process connects does; then out of the way. The listening socket."""
    st = os.stat(prefix)
    # Debian's Wine keeps its servers under a folder named in the prefix.
    try:
        with open(os.path.join(prefix, 'wineserver')) as f:
            base = '/tmp/' + f.read().strip()
    except FileNotFoundError:
        base = '/tmp/.wine-%d' % os.getuid()
    folder = '%s/server-%x-%x' % (base, st.st_dev, st.st_ino)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, 'socket')
    if os.path.exists(path):
        os.remove(path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(4)
    return listener, path


def show(text):
    """Output of a program the row ran, indented: not taken for this test's own runner's lines."""
    print(''.join('  ' + line for line in text.splitlines(True)), end='', flush=True)


def runner_rows(root, prefix, needs_part):
    """What scripts/wine-run leaves of a program Wine could not start."""
    print('--- runner_missing_dll', flush=True)
    exe = os.path.join(root, 'needs_part.exe')
    shutil.copy(needs_part, exe)
    env = {k: v for k, v in os.environ.items() if k not in ('WINEDEBUG', 'DISPLAY')}
    env['WINEPREFIX'] = prefix
    # From the scratch folder: Wine also looks for DLLs in the current folder, the build's here.
    r = subprocess.run([SCRIPTS + '/wine-run', exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=60, cwd=root)
    out = (r.stdout + r.stderr).decode('utf-8', 'replace')
    show(out)
    check(r.returncode != 0 and 'libprobe_part.dll' in out,
          f'runner_missing_dll: an exe that ends before its first line names its cause (exit {r.returncode})')

    print('--- runner_startup_reset', flush=True)
    scratch = os.path.join(root, 'reset_prefix')
    shutil.copytree(prefix, scratch, symlinks=True)
    listener, path = fake_server(scratch)
    run = subprocess.Popen([SCRIPTS + '/wine-run', exe], env=dict(env, WINEPREFIX=scratch), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=root)
    # The start's connection waits in the backlog; the socket then closes under it, unanswered.
    select.select([listener], [], [], 30)
    listener.close()
    os.remove(path)
    out = run.communicate(timeout=60)
    text = (out[0] + out[1]).decode('utf-8', 'replace')
    show(text)
    check('Connection reset by peer' in text, 'runner_startup_reset: the start-up\'s connection was reset')
    check("Wine's start-up failed before" in text, 'runner_startup_reset: the runner says the start-up failed, not the program')
    subprocess.run([SCRIPTS + '/wine-prefix', '--stop', scratch])
    shutil.rmtree(scratch, ignore_errors=True)


def main():
    probe, standin, needs_part, root = sys.argv[1], sys.argv[2], sys.argv[3], os.path.abspath(sys.argv[4])
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    started = time.monotonic()
    repo = make_checkout(root, probe, standin)
    prefix = os.path.join(root, 'prefix')
    # An empty folder is made a prefix.
    os.makedirs(prefix)
    subprocess.run([SCRIPTS + '/wine-prefix', prefix, os.path.join(root, 'prefix.log')], check=True)
    folder_rows(root, prefix)
    runner_rows(root, prefix, needs_part)
    xvfb, given = start_display()
    try:
        for row in ROWS:
            run_row(root, repo, prefix, row, given, standin)
        for pair in PAIRS:
            run_pair(root, repo, prefix, pair)
    finally:
        subprocess.run([SCRIPTS + '/wine-prefix', '--stop', prefix])
        xvfb.kill()
    print(f'run_prefix: {time.monotonic() - started:.0f} s', flush=True)
    print(f'{len(FAILURES)} failed' if FAILURES else 'all passed', flush=True)
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
