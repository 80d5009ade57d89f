#!/usr/bin/env python3
"""scripts/run's Wine prefix, window and process handling, through scripts/run itself: a scratch
checkout whose scripts are links to the real ones, whose set-up and build do nothing and whose
installer is run_probe (see RunProbe.cpp), in a scratch prefix; with it what scripts/wine-prefix
does to existing folders, what scripts/wine-run leaves of a program Wine could not start, and
that scripts/setup leaves the build's dependency file alone when nothing changed.

    run_prefix.py <run_probe.exe> <standin_launcher.exe> <needs_dll.exe> <scratch folder>
    RUN_PREFIX_ROWS="<name> ..." runs only those run rows and pairs (the other rows always run).

Each run row puts the prefix's X11 settings in a state, runs scripts/run (or two of them) with
the prefix's wineserver stopped first (the run's Wine starts its own, on the row's display) and
checks the prefix it ran in, what the first process and its copy under another name saw and how
long their hides took, how the run ended, its demo server, that no reg call was made and the
prefix's registry exports as before, byte for byte, and that no process of the run is left.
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
WINESERVER = '/usr/lib/wine/wineserver64'

X11 = r'HKCU\Software\Wine\X11 Driver'
APP = r'HKCU\Software\Wine\AppDefaults\Installer32.exe\X11 Driver'
FAST_MS = 1000  # a hide that waited for a window manager takes 2 s
LAUNCHER_CLASS = 'DORVA_LAUNCHER_MAIN'
FAILURES = []
Y = [(X11, 'Managed', '"Y"')]

# name | variable that names the prefix | display | values set before (key, name, .reg data) |
# ending | demo | extra
#   ending: None (the run ends by itself), 'int' (Ctrl-C), 'int2' (Ctrl-C twice, 0.3 s apart),
#           'term', 'release' (the copy holds until released), 'close' (the launcher's window
#           closed), 'kill' (kill -9 of the run's process); after the copy holds its window, or
#           '<ending> <step>' as the run reaches that step of its start ('hup' too: its terminal
#           closed); set-up and build then take 0.3 s each
#   extra:  'launch' (the first process starts the stand-in launcher, as Install does),
#           'orphan' (a server of a dead run's demo folder left running, and a ports.json
#           naming another process), 'leftover' / 'leftover_no_key' (an older run, killed while
#           Managed was N, left the prefix's own entry saved: "Y" or "no key")
ROWS = [
    ('user_prefix', 'WINEPREFIX', 'private', [], None, False, None),
    ('terminated', 'WINEPREFIX', 'private', [], 'term', False, None),
    ('leftover_no_key', 'WINEPREFIX', 'private', [], None, False, 'leftover_no_key'),
    ('given_relocated', 'WINEPREFIX', 'given', [], 'release', True, None),
    ('launcher_private', 'WINEPREFIX', 'private', [], None, True, 'launch'),
    ('launcher_given', 'WINEPREFIX', 'given', [], 'close', True, 'launch'),
    ('orphan_server', 'WINEPREFIX', 'private', [], None, True, 'orphan'),
    ('cache_prefix', 'KELVRA_CACHE', 'private', [(X11, 'Decorated', '"N"')], None, False, None),
    ('qword', 'WINEPREFIX', 'private', [(X11, 'Managed', 'hex(b):01,00,00,00,01,00,00,00')], None, False, None),
    ('given_display', 'WINEPREFIX', 'given', Y + [(APP, 'Managed', '"Y"')], None, False, None),
    ('kelvra_prefix', 'KELVRA_WINEPREFIX', 'private', Y, None, False, None),
    ('interrupted', 'WINEPREFIX', 'private', Y, 'int', False, None),
    ('leftover', 'WINEPREFIX', 'private', Y, None, False, 'leftover'),
    ('ctrl_c_twice', 'WINEPREFIX', 'private', Y, 'int2', True, None),
    ('given_ctrl_c_twice', 'WINEPREFIX', 'given', Y, 'int2', True, None),
    ('killed', 'WINEPREFIX', 'private', Y, 'kill', True, None),
    # An interrupt as the run reaches each step of its start: set-up, its display (and window
    # manager), the build, the demo server, the installer's first Wine process, its first window.
    ('int_setup', 'WINEPREFIX', 'private', Y, 'int setup', True, None),
    ('int_display', 'WINEPREFIX', 'private', Y, 'int display', True, None),
    ('int_build', 'WINEPREFIX', 'private', Y, 'int build', True, None),
    ('int_server', 'WINEPREFIX', 'private', Y, 'int server', True, None),
    ('int_wine', 'WINEPREFIX', 'private', Y, 'int wine', True, None),
    ('int_window', 'WINEPREFIX', 'private', Y, 'int window', True, None),
    ('int2_build', 'WINEPREFIX', 'private', Y, 'int2 build', True, None),
    ('hup_display', 'WINEPREFIX', 'private', Y, 'hup display', True, None),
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
    """wine reg in the prefix, without a display; (exit code, output). The test's calls before and
    after a run share a wineserver that stays a few seconds after each."""
    subprocess.run([WINESERVER, '-p5'], env=dict(os.environ, WINEPREFIX=prefix), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    r = subprocess.run([SCRIPTS + '/wine-run', 'reg', *args], env=wine_env(prefix), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    return r.returncode, r.stdout.decode('utf-8', 'replace').replace('\r', '')


def full(key):
    return key.replace('HKCU', 'HKEY_CURRENT_USER', 1)


def settings(prefix, root):
    """HKCU\Software\Wine as reg exports it: the file's bytes (None when the export fails)."""
    file = os.path.join(root, 'export.reg')
    if os.path.exists(file):
        os.remove(file)
    rc, _ = reg(prefix, 'export', r'HKCU\Software\Wine', 'Z:' + file, '/y')
    if rc != 0:
        return None
    with open(file, 'rb') as f:
        return f.read()


def difference(was, now):
    """The lines of two exports that differ, for a failure's message."""
    lines = [set((x or b'').decode('utf-16', 'replace').replace('\r', '').split('\n')) for x in (was, now)]
    return f'gone {sorted(lines[0] - lines[1])!r}, new {sorted(lines[1] - lines[0])!r}'


# The prefix's state as the last row left it (its values and export), which the next row with the
# same values takes as it is: Wine starts are the test's cost.
LAST = {}


def prepared(prefix, root, values):
    """The prefix with the row's values; its export."""
    if LAST.get('values') == repr(values):
        return LAST['export']
    LAST.clear()
    prepare(prefix, root, values)
    return settings(prefix, root)


def remember(values, was, now):
    """The prefix's state after a row, known when the row left it as it was."""
    LAST.clear()
    if now and now == was:
        LAST.update(values=repr(values), export=now)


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


def leave_old_state(prefix, saved):
    """What a run of the scripts' older design, killed outright, left: Managed N, and the prefix's
    own entry saved in .kelvra-run."""
    reg(prefix, 'add', X11, '/v', 'Managed', '/d', 'N', '/f')
    state = os.path.join(prefix, '.kelvra-run')
    os.makedirs(os.path.join(state, 'runs'))
    with open(os.path.join(state, 'saved'), 'w') as f:
        f.write(saved + '\n')
    with open(os.path.join(state, 'lock'), 'w'):
        pass


def processes(match):
    """{pid: environment} of the processes whose environment (a dict) match accepts."""
    found = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/environ', 'rb') as f:
                env = dict(item.split('=', 1) for item in f.read().decode('utf-8', 'replace').split('\0') if '=' in item)
        except OSError:
            continue
        if match(env, int(entry)):
            found[int(entry)] = env
    return found


def same_folder(path, key):
    try:
        st = os.stat(path)
        return (st.st_dev, st.st_ino) == key
    except (OSError, TypeError):
        return False


def prefix_processes(prefix):
    """The processes that run in the prefix (Wine's, its wineserver, the runner's)."""
    try:
        st = os.stat(prefix)
    except OSError:
        return {}
    key = (st.st_dev, st.st_ino)
    return processes(lambda env, pid: same_folder(env.get('WINEPREFIX'), key))


def proc_line(pid, env):
    """A process as a failure names it: what it is, its display, process group, what it waits on."""
    def read(name):
        try:
            with open(f'/proc/{pid}/{name}', 'rb') as f:
                return f.read().decode('utf-8', 'replace')
        except OSError:
            return ''
    stat = read('stat').rsplit(')', 1)[-1].split()
    waits = {}
    try:
        for task in os.listdir(f'/proc/{pid}/task'):
            waits[read(f'task/{task}/wchan') or '-'] = waits.get(read(f'task/{task}/wchan') or '-', 0) + 1
    except OSError:
        pass
    return (f'{pid} state {stat[0] if stat else "?"} ppid {stat[1] if stat else "?"} pgid {stat[2] if stat else "?"} '
            f'DISPLAY={env.get("DISPLAY", "-")} waits {waits} : {read("cmdline").replace(chr(0), " ").strip()}')


def record_wine(prefix, why):
    """A row that timed out: the prefix's processes into the output, then its wineserver stopped."""
    print(f'TIMED OUT ({why}): the prefix\'s processes:', flush=True)
    for pid, env in sorted(prefix_processes(prefix).items()):
        print('  ' + proc_line(pid, env), flush=True)
    stop_wineserver(prefix)


def stop_wineserver(prefix):
    """The prefix's wineserver and its processes ended, and gone: the next Wine start makes its own."""
    subprocess.run([WINESERVER, '-k'], env=dict(os.environ, WINEPREFIX=prefix),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: not [p for p in prefix_processes(prefix) if exe_name(p).startswith('wine')], 10)


def exe_name(pid):
    try:
        return os.path.basename(os.readlink(f'/proc/{pid}/exe'))
    except OSError:
        return ''


def make_checkout(root, probe, standin):
    repo = os.path.join(root, 'repo')
    os.makedirs(os.path.join(repo, 'scripts'))
    for name in os.listdir(SCRIPTS):
        link = os.path.join(repo, 'scripts', name)
        if name in ('setup', 'build'):
            # As long as a row asks (KELVRA_TEST_STEP seconds), for an interrupt in them; each
            # start marked in the folder KELVRA_TEST_MARKS.
            with open(link, 'w') as f:
                f.write('#!/bin/sh\n'
                        '[ -z "$KELVRA_TEST_MARKS" ] || : >"$KELVRA_TEST_MARKS/${0##*/}"\n'
                        'exec sleep "${KELVRA_TEST_STEP:-0}"\n')
            os.chmod(link, 0o755)
        elif name == 'wine-run':
            # Every reg call of the run is written down (KELVRA_TEST_REG_LOG).
            with open(link, 'w') as f:
                f.write('#!/bin/sh\n'
                        'if [ "$1" = reg ] && [ -n "$KELVRA_TEST_REG_LOG" ]; then\n'
                        '    printf "%s\\n" "$*" >>"$KELVRA_TEST_REG_LOG"\n'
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
    # No reset when its last client leaves, as a desktop's display: a reset breaks the connections
    # made meanwhile.
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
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

    def __init__(self, root, repo, name, demo, args, env, prefix):
        self.name = name
        self.prefix = prefix
        self.report = os.path.join(root, name + '.txt')
        self.log_path = os.path.join(root, name + '.log')
        self.demo_root = os.path.join(repo, 'build', 'demo')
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

    def demo_folder(self):
        """The run's demo folder (build/demo/<pid>.<start time>), or None."""
        try:
            found = [n for n in os.listdir(self.demo_root) if n.split('.')[0] == str(self.process.pid)]
        except FileNotFoundError:
            found = []
        return os.path.join(self.demo_root, found[0]) if found else None

    def left(self):
        """The run's processes still there: those with its mark, and those that name it."""
        mark = f'{self.process.pid}.'
        def of_run(env, pid):
            if env.get('KELVRA_RUN', '').startswith(mark):
                return True
            try:
                with open(f'/proc/{pid}/cmdline', 'rb') as f:
                    return (b'\0' + mark.encode()) in f.read()
            except OSError:
                return False
        return {pid: env for pid, env in processes(of_run).items() if alive(pid)}

    def check_none_left(self, seconds=10):
        began = time.monotonic()
        gone = wait_for(lambda: not self.left(), seconds)
        if gone:
            print(f'({self.name}: no process of the run left {time.monotonic() - began:.1f} s after its end)', flush=True)
        else:
            for pid, env in sorted(self.left().items()):
                print('  left: ' + proc_line(pid, env), flush=True)
        return check(gone, f'{self.name}: no process of the run is left {seconds} s after its end')

    def reached(self, step, marks):
        """Whether the run has reached the step of its start."""
        if step in ('setup', 'build'):
            return os.path.exists(os.path.join(marks, step))
        if step == 'window':
            return value(self.lines(), 'first hide') is not None
        pid = str(self.process.pid)
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                with open(f'/proc/{entry}/stat') as f:
                    parent = f.read().rsplit(')', 1)[1].split()[1]
                with open(f'/proc/{entry}/cmdline', 'rb') as f:
                    args = f.read().decode('utf-8', 'replace').split('\0')
                with open(f'/proc/{entry}/environ', 'rb') as f:
                    env = f.read()
            except OSError:
                continue
            if step == 'display' and parent == pid and exe_name(int(entry)) == 'Xvfb':
                return True
            if step == 'server' and '--owner' in args and args[args.index('--owner') + 1:][:1] == [pid]:
                return True
            if step == 'wine' and f'KELVRA_RUN={pid}.'.encode() in env and exe_name(int(entry)).startswith('wine'):
                return True
        return False

    def ready(self, seconds=60):
        if wait_for(lambda: 'copy ready' in self.lines(), seconds):
            return True
        record_wine(self.prefix, f'{self.name}: waiting for the copy')
        return check(False, f'{self.name}: the copy holds its window')

    def release(self):
        with open(self.report, 'a') as f:
            f.write('release\n')

    def interrupt(self, ending):
        if ending in ('int', 'int2', 'hup'):
            # Ctrl-C (or a closed terminal) reaches the whole group
            os.killpg(self.process.pid, signal.SIGHUP if ending == 'hup' else signal.SIGINT)
            if ending == 'int2':
                time.sleep(0.3)
                try:
                    os.killpg(self.process.pid, signal.SIGINT)
                except ProcessLookupError:
                    pass
        else:
            os.kill(self.process.pid, signal.SIGKILL if ending == 'kill' else signal.SIGTERM)
        self.ended_at = time.monotonic()

    def wait(self, seconds=120):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            record_wine(self.prefix, f'{self.name}: waiting for the run to end')
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
            return None

    def end(self, ending):
        """Ends the run as the row asks (or waits for it to end); its exit code."""
        if ending in SIGNALS:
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


SIGNALS = ('int', 'int2', 'term', 'hup', 'kill')


def run_env(root, repo, name, variable, prefix, display, port):
    """The row's environment and the prefix its run must take."""
    env = {k: v for k, v in os.environ.items() if k not in ('WINEPREFIX', 'KELVRA_WINEPREFIX', 'CI', 'DISPLAY')}
    # Its own cache where the row names the prefix through it; else one for all (its local CA).
    env['KELVRA_CACHE'] = os.path.join(root, (name if variable != 'WINEPREFIX' else 'shared') + '-cache')
    env['KELVRA_LOCAL_PORT'] = str(port)
    env['KELVRA_TEST_REG_LOG'] = os.path.join(root, name + '-reg.log')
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


def check_report(name, lines, expected, display, own, partial=False):
    """What the first process and its copy saw: the prefix's own setting, and on the private
    display (a window manager's) hides at once. Partial: a run interrupted before they were done."""
    check(value(lines, 'first prefix') == expected, f'{name}: the prefix run in is {expected}, got {value(lines, "first prefix")}')
    for who in ('first', 'copy'):
        if partial and value(lines, who + ' hide') is None:
            continue
        seen = value(lines, who + ' managed')
        hide = value(lines, who + ' hide')
        check(seen == own, f'{name}: the {who} process sees the prefix\'s own setting {own}, got {seen}')
        check(hide is not None and int(hide) >= 0, f'{name}: the {who} process makes its window, got {hide}')
        if not display:
            check(hide is not None and 0 <= int(hide) < FAST_MS,
                  f'{name}: the {who} process hides its window at once, got {hide} ms')


def check_log(name, log, ending=None):
    """Nothing but the run's own lines: no error line of Wine, X or Python (bash's own report of
    a step that the closed terminal's HUP ended aside)."""
    for line in log:
        check(line.startswith('run: ') or (ending == 'hup' and line == 'Hangup'),
              f'{name}: a line that is not the run\'s own: {line}')


def check_no_reg(name, env):
    """No reg call on the prefix."""
    calls = report_lines(env['KELVRA_TEST_REG_LOG'])
    return check(not calls, f'{name}: the run makes no reg call, made {calls}')


def own_managed(values):
    """Managed as the probe reads it (a text value; '-' for none or another type)."""
    data = dict((v, d) for k, v, d in values if k == X11).get('Managed', '-')
    return data.strip('"') if data.startswith('"') else '-'


def run_row(root, repo, prefix, row, given, standin):
    name, variable, display, before, ending, demo, extra = row
    print(f'--- {name}', flush=True)
    began = time.monotonic()
    was = prepared(prefix, root, before)
    if extra in ('leftover', 'leftover_no_key'):
        leave_old_state(prefix, '"Managed"="Y"' if extra == 'leftover' else 'no key')
    stop_wineserver(prefix)
    port = free_port()
    shown = given if display == 'given' else None
    env, expected, tests_prefix = run_env(root, repo, name, variable, prefix, shown, port)
    ending, _, at = (ending or '').partition(' ')
    if at:
        env['KELVRA_TEST_STEP'] = '0.3'
        env['KELVRA_TEST_MARKS'] = os.path.join(root, name + '-marks')
        os.makedirs(env['KELVRA_TEST_MARKS'])
    bystander = orphan = None
    if extra == 'orphan':
        # A server of a dead run's demo folder, as a run killed with its watcher would leave, and
        # a ports.json naming another process.
        server = os.path.join(repo, 'build', 'demo', '999999999.1')
        os.makedirs(server, exist_ok=True)
        orphan = subprocess.Popen([sys.executable, PATCH_SERVER, 'serve', server, '--port', str(free_port())],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(lambda: os.path.exists(os.path.join(server, 'ports.json')), 20)
        bystander = subprocess.Popen(['sleep', '120'], start_new_session=True)
        with open(os.path.join(server, 'ports.json'), 'w') as f:
            f.write('{"pid": %d, "https": %d, "plain": 1, "files": "%s/files"}' % (bystander.pid, port, server))
    args = ['--hold'] if ending in SIGNALS + ('release',) else []
    if extra == 'launch':
        args += ['--launch', 'Z:' + standin]
    run = Run(root, repo, name, demo, args, env, prefix)
    rc = None
    if at:
        check(wait_for(lambda: run.reached(at, env.get('KELVRA_TEST_MARKS')) or run.process.poll() is not None, 60)
              and run.process.poll() is None, f'{name}: the run reaches its {at} step')
        rc = run.end(ending)
    elif ending in SIGNALS + ('release',):
        if run.ready():
            if demo:
                check(run.process.poll() is None and port_open(port),
                      f'{name}: the run and its demo server last while the copy runs')
        if ending == 'kill':
            folder = run.demo_folder()
            run.interrupt('kill')
            run.process.wait()
            # Its display, programs and demo server end once the run's process is gone.
            ended = wait_for(lambda: not run.left() and not port_open(port) and not os.path.exists(folder or '/-'), 15)
            print(f'({name}: everything of the run gone {time.monotonic() - run.ended_at:.1f} s after its kill)', flush=True)
            check(ended, f'{name}: the run\'s processes, demo server and folder end after its kill -9')
        else:
            rc = run.end(ending)
    elif ending == 'close':
        launcher_log = lambda: os.path.join(run.demo_folder() or '/-', 'launcher.log')
        started = wait_for(lambda: any(line.endswith(' ready') for line in report_lines(launcher_log())), 30)
        if check(started, f'{name}: the launcher logs to the run\'s demo folder'):
            time.sleep(1)
            check(run.process.poll() is None, f'{name}: the run lasts while the launcher runs')
            subprocess.run([SCRIPTS + '/wine-run', repo + '/build/x86_64/installer/Installer32/Installer32.exe',
                            '--close', LAUNCHER_CLASS, 'Z:' + run.report], env=wine_env(expected, given),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            check(value(run.lines(), 'close ' + LAUNCHER_CLASS) == 'visible 1', f'{name}: the launcher\'s window is shown')
        else:
            record_wine(prefix, f'{name}: waiting for the launcher')
        rc = run.end(None)
    else:
        rc = run.end(None)
    if ending not in SIGNALS:
        check(rc == 0, f'{name}: scripts/run exits 0, got {rc}')
    lines = run.lines()
    log = run.log()
    print('\n'.join(lines + ['(run) ' + line for line in log]), flush=True)
    if run.first_seen:
        # A figure, not a check: the run's own steps before its installer starts.
        print(f'({name}: the first process reported {run.first_seen - run.started:.1f} s after the start)', flush=True)
    if not at or lines:
        check_report(name, lines, expected, display == 'given', own_managed(before), partial=bool(at))
    check(not os.path.exists(tests_prefix), f'{name}: the tests\' prefix {tests_prefix} is not taken')
    if ending != 'kill':
        check_log(name, log, ending)
        run.check_none_left()
    if extra in ('leftover', 'leftover_no_key'):
        check(not os.path.exists(os.path.join(prefix, '.kelvra-run')), f'{name}: the older run\'s state is removed')
    else:
        check_no_reg(name, env)
    now = settings(prefix, root)
    check(now == was, f'{name}: the prefix\'s registry exports as before the run: {difference(was, now)}')
    remember(before, was, now)
    if demo:
        check(not demo_servers(run.demo_folder() or '/-') and not port_open(port), f'{name}: the demo server ended with the run')
        check(not run.demo_folder(), f'{name}: the run\'s demo folder is removed')
    if extra == 'launch':
        check(any('demo launcher' in line for line in log), f'{name}: the run says that the launcher started')
    if bystander:
        check(bystander.poll() is None, f'{name}: the process a stale ports.json names is left alone')
        check(orphan.poll() is not None, f'{name}: the dead run\'s orphan server is stopped')
        check(not os.path.exists(server), f'{name}: the dead run\'s demo folder is removed')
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
    was = prepared(prefix, root, Y)
    stop_wineserver(prefix)
    runs, envs = {}, {}
    for who in ('a', 'b'):
        envs[who], expected, _ = run_env(root, repo, f'{name}_{who}', 'WINEPREFIX', prefix, None, free_port())
        runs[who] = Run(root, repo, f'{name}_{who}', False, ['--hold'], envs[who], prefix)
        runs[who].ready()
    first, last = order
    runs[first].end(endings[first])
    # The other run is still in: the setting is the prefix's own.
    _, text = reg(prefix, 'query', X11, '/v', 'Managed')
    check('REG_SZ    Y' in text, f'{name}: the setting stays Y while a run is in the prefix, got {text.strip()!r}')
    runs[last].end(endings[last])
    for who in ('a', 'b'):
        lines = runs[who].lines()
        print('\n'.join(f'({who}) {line}' for line in lines + runs[who].log()), flush=True)
        check_report(f'{name}_{who}', lines, prefix, False, 'Y')
        check_log(f'{name}_{who}', runs[who].log())
        check_no_reg(f'{name}_{who}', envs[who])
    for who in ('a', 'b'):
        runs[who].check_none_left()
    now = settings(prefix, root)
    check(now == was, f'{name}: the prefix\'s registry exports as before the runs: {difference(was, now)}')
    remember(Y, was, now)
    print(f'({name}: {time.monotonic() - began:.1f} s)', flush=True)


def demo_two_prefixes(root, repo, prefix):
    """Two runs of one checkout in two prefixes, each with its demo: the first to end leaves the
    other's server and payload alone."""
    name = 'demo_two_prefixes'
    print(f'--- {name}', flush=True)
    began = time.monotonic()
    other = os.path.join(root, 'other_prefix')
    if not os.path.exists(other):
        shutil.copytree(prefix, other, symlinks=True)
    port = free_port()
    runs = {}
    for who, folder in (('a', prefix), ('b', other)):
        stop_wineserver(folder)
        env, _, _ = run_env(root, repo, f'{name}_{who}', 'WINEPREFIX', folder, None, port)
        runs[who] = Run(root, repo, f'{name}_{who}', True, ['--hold'], env, folder)
        runs[who].ready()
    b_folder = runs['b'].demo_folder()
    runs['a'].end('release')
    payload = os.path.join(b_folder or '/-', 'files', 'api', 'launcher', 'version', 'getInfo')
    check(runs['b'].process.poll() is None and port_open(port) and os.path.exists(payload),
          f'{name}: after the first run\'s end the other\'s demo server and payload are there')
    runs['b'].end('release')
    for who in ('a', 'b'):
        print('\n'.join(f'({who}) {line}' for line in runs[who].lines() + runs[who].log()), flush=True)
        check_log(f'{name}_{who}', runs[who].log())
        runs[who].check_none_left()
    check(not port_open(port), f'{name}: the demo servers ended with their runs')
    stop_wineserver(other)
    print(f'({name}: {time.monotonic() - began:.1f} s)', flush=True)


def name_rows(root, repo):
    """A prefix named by a folder that is not one of its own is refused, nothing made beside it."""
    home = os.path.join(root, 'home')
    os.makedirs(home, exist_ok=True)
    for name, given, beside in (('root_name', '/', '/-run'), ('home_name', home, home + '-run')):
        print(f'--- {name}', flush=True)
        existed = os.path.exists(beside)
        env = {k: v for k, v in os.environ.items() if k not in ('WINEPREFIX', 'CI', 'DISPLAY')}
        env.update(HOME=home, KELVRA_WINEPREFIX=given, KELVRA_CACHE=os.path.join(root, name + '-cache'),
                   KELVRA_TEST_REG_LOG=os.path.join(root, name + '-reg.log'))
        run = Run(root, repo, name, False, [], env, beside)
        rc = run.wait(60)
        log = run.log()
        print('\n'.join('(run) ' + line for line in log), flush=True)
        check(rc not in (0, None) and any('not a folder of its own' in line for line in log),
              f'{name}: KELVRA_WINEPREFIX={given} is refused with a message, exit {rc}')
        if not existed:
            made = os.path.exists(beside)
            check(not made, f'{name}: nothing is made at {beside}')
            if made:
                stop_wineserver(beside)
                shutil.rmtree(beside, ignore_errors=True)
        run.check_none_left()


def setup_row(root, prefix):
    """scripts/setup a second time, nothing changed: the build's dependency file is left as it is
    (its rewrite made every scripts/run configure the build tree again)."""
    print('--- setup_unchanged', flush=True)
    repo = os.path.join(root, 'setup_checkout')
    os.makedirs(repo, exist_ok=True)
    top = os.path.dirname(SCRIPTS)
    for part in ('scripts', 'cmake', 'third_party'):
        if not os.path.exists(os.path.join(repo, part)):
            os.symlink(os.path.join(top, part), os.path.join(repo, part))
    env = {k: v for k, v in os.environ.items() if k not in ('WINEPREFIX', 'DISPLAY')}
    env['KELVRA_WINEPREFIX'] = prefix
    # The scripts take the checkout they are called from: this one's build folder is written.
    deps = os.path.join(repo, 'build', 'deps-x86_64.cmake')
    stamps = []
    began = time.monotonic()
    for _ in range(2):
        r = subprocess.run([os.path.join(repo, 'scripts', 'setup'), 'x86_64'], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        show(r.stdout.decode('utf-8', 'replace'))
        check(r.returncode == 0, f'setup_unchanged: scripts/setup x86_64 exits 0, got {r.returncode}')
        st = os.stat(deps)
        stamps.append((st.st_ino, st.st_mtime_ns))
    check(stamps[0] == stamps[1], f'setup_unchanged: {deps} is left as it is, {stamps}')
    print(f'(setup_unchanged: {time.monotonic() - began:.1f} s)', flush=True)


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


def runner_rows(root, prefix, needs_dll):
    """What scripts/wine-run leaves of a program Wine could not start."""
    print('--- runner_missing_dll', flush=True)
    exe = os.path.join(root, 'needs_dll.exe')
    shutil.copy(needs_dll, exe)
    env = {k: v for k, v in os.environ.items() if k not in ('WINEDEBUG', 'DISPLAY')}
    env['WINEPREFIX'] = prefix
    # From the scratch folder: Wine also looks for DLLs in the current folder, the build's here.
    r = subprocess.run([SCRIPTS + '/wine-run', exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=60, cwd=root)
    out = (r.stdout + r.stderr).decode('utf-8', 'replace')
    show(out)
    check(r.returncode != 0 and 'libprobe_dll.dll' in out,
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
    probe, standin, needs_dll, root = sys.argv[1], sys.argv[2], sys.argv[3], os.path.abspath(sys.argv[4])
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    started = time.monotonic()
    repo = make_checkout(root, probe, standin)
    prefix = os.path.join(root, 'prefix')
    # An empty folder is made a prefix.
    os.makedirs(prefix)
    subprocess.run([SCRIPTS + '/wine-prefix', prefix, os.path.join(root, 'prefix.log')], check=True)
    folder_rows(root, prefix)
    runner_rows(root, prefix, needs_dll)
    setup_row(root, prefix)
    name_rows(root, repo)
    xvfb, given = start_display()
    only = os.environ.get('RUN_PREFIX_ROWS', '').split()
    try:
        for row in ROWS:
            if not only or row[0] in only:
                run_row(root, repo, prefix, row, given, standin)
        for pair in PAIRS:
            if not only or pair[0] in only:
                run_pair(root, repo, prefix, pair)
        if not only or 'demo_two_prefixes' in only:
            demo_two_prefixes(root, repo, prefix)
    finally:
        subprocess.run([SCRIPTS + '/wine-prefix', '--stop', prefix])
        xvfb.kill()
    print(f'run_prefix: {time.monotonic() - started:.0f} s', flush=True)
    print(f'{len(FAILURES)} failed' if FAILURES else 'all passed', flush=True)
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
