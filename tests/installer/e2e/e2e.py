#!/usr/bin/env python3
"""Whole-program rows: the built installer under Wine, driven as a user drives it, against the
local patch server. One row a run:

    e2e.py <row> <config.json>

The config (written by CMake) names the programs, the prefix and the server's state folder.
Every row starts from a clean prefix state (no install, entry, links, scheme or running
installer) and checks files in the prefix, the 32-bit registry view, links, the launcher's log
and the server's request log. Screenshots of the pages go to <out>/screens, not compared.
"""
import glob
import json
import os
import pwd
import shutil
import subprocess
import sys
import time
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_patch_tree import make_patch_tree  # noqa: E402

C = {}
UNINSTALL = r'Software\Microsoft\Windows\CurrentVersion\Uninstall'
RUN = r'Software\Microsoft\Windows\CurrentVersion\Run'
FAILURES = []
CHECKS = [0]


class Fail(Exception):
    pass


def check(ok, what):
    CHECKS[0] += 1
    if not ok:
        FAILURES.append(what)
        print(f'FAILED: {what}', flush=True)
    return ok


def check_eq(got, want, what):
    return check(got == want, f'{what}: got {got!r}, want {want!r}')


def require(ok, what):
    if not check(ok, what):
        raise Fail(what)


def wait(cond, seconds):
    end = time.monotonic() + seconds
    while True:
        value = cond()
        if value or time.monotonic() >= end:
            return value
        time.sleep(0.1)


# ---- Wine and the prefix --------------------------------------------------------------------

def env():
    e = dict(os.environ, WINEPREFIX=C['prefix'], WINEDEBUG='-all')
    e['KELVRA_STANDIN_LOG'] = 'Z:' + C['launcher_log']
    return e


def wine(args, log, timeout=60):
    """Runs a Windows program to its end; output into the row's log files (never a pipe)."""
    out = os.path.join(C['row_out'], log)
    with open(out + '.out', 'wb') as o, open(out + '.err', 'wb') as e:
        try:
            rc = subprocess.run([C['wine_run'], *args], stdin=subprocess.DEVNULL, stdout=o, stderr=e,
                                env=env(), timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            rc = None
    with open(out + '.out', encoding='utf-8', errors='replace') as o:
        return rc, o.read()


def driver(*args, timeout=60):
    return wine([C['driver'], *args], 'driver-' + args[0], timeout)


def reg(path):
    """A key's values in the 32-bit view: {name: value}, None when the key is missing."""
    rc, out = driver('reg', path)
    if rc != 0:
        return None
    values = {}
    for line in out.splitlines():
        name, kind, value = line.split('\t', 2)
        values[name] = int(value) if kind == 'REG_DWORD' else value
    return values


def drive_c(*parts):
    return os.path.join(C['prefix'], 'drive_c', *parts)


def user_folder(*parts):
    """A folder of the user's profile: Wine names the profile after the Unix user."""
    return drive_c('users', pwd.getpwuid(os.getuid()).pw_name, *parts)


def desktop():
    return user_folder('Desktop')


def programs():
    return user_folder('AppData', 'Roaming', 'Microsoft', 'Windows', 'Start Menu', 'Programs')


def templates():
    return user_folder('AppData', 'Roaming', 'Microsoft', 'Windows', 'Templates')


def windows_path(unix):
    """A path under drive_c as the programs see it."""
    return 'C:\\' + os.path.relpath(unix, drive_c()).replace('/', '\\')


INSTALL = None  # the default install folder: C:\Quor Games


def launcher(*parts):
    return os.path.join(INSTALL, 'Launcher', *parts)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())


# ---- the server -----------------------------------------------------------------------------

def control(path):
    with urllib.request.urlopen(f'http://127.0.0.1:{C["plain"]}{path}', timeout=10) as answer:
        return answer.read()


def requests():
    return json.loads(control('/_log'))['entries']


def served(*parts):
    return os.path.join(C['files'], *parts)


def serve_version(body):
    write(served('api', 'launcher', 'version', 'getInfo'), body)


def version_answer(version):
    return json.dumps({'patchAddr': f'https://127.0.0.1:{C["port"]}/patch/', 'clientVersion': version})


def serve_payload(files):
    """The payload {name: bytes} (the stand-in launcher as "DorvaPatcher.exb") as the patch tree."""
    payload = os.path.join(C['row_out'], 'payload')
    shutil.rmtree(payload, ignore_errors=True)
    shutil.rmtree(served('patch'), ignore_errors=True)
    for name, data in files.items():
        write(os.path.join(payload, name), data)
    make_patch_tree(payload, served('patch'))
    return payload


def standard_payload(extra=b''):
    return {'DorvaPatcher.exb': read(C['standin']), 'data/a.dat': b'alpha' * 100 + extra,
            'data/sub folder/b c.dat': b'bravo' * 50, 'readme.txt': b'launcher files\n'}


# ---- the installer --------------------------------------------------------------------------

class Program:
    """A running installer, started as users start it."""

    def __init__(self, name, args=()):
        self.name = name
        out = os.path.join(C['row_out'], name)
        self.files = (open(out + '.out', 'wb'), open(out + '.err', 'wb'))
        self.process = subprocess.Popen([C['wine_run'], C['installer'], *args], stdin=subprocess.DEVNULL,
                                        stdout=self.files[0], stderr=self.files[1], env=env())

    def wait(self, seconds):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for f in self.files:
            f.close()


def shown(seconds=30):
    rc, _ = driver('window', str(int(seconds * 1000)), timeout=seconds + 30)
    return rc == 0


def press(button, dx=0, dy=0):
    """The mouse as a person moves it: to the button, press, a move by dx, dy, release."""
    rc, _ = driver('press', C['buttons'], button, str(dx), str(dy))
    require(rc == 0, f'press {button}')


def click(button):
    press(button)


def press_at(x, y, dx=0, dy=0):
    rc, _ = driver('press-at', str(x), str(y), str(dx), str(dy))
    require(rc == 0, f'press at {x} {y}')


def window_state():
    """The installer window's rectangle and whether it is minimised; None without a window."""
    rc, out = driver('state')
    if rc != 0 or not out.startswith('window '):
        return None
    f = out.split()
    return {'rect': tuple(int(v) for v in f[1:5]), 'iconic': f[6] == '1', 'visible': f[8] == '1'}


def timed_close(label, button, program):
    """A click on a button that ends the program; prints the time from the release until the window
    is gone and until the process has ended. The program's exit code."""
    rc, out = driver('close', C['buttons'], button, '15000', timeout=60)
    print(f'{label}: {button}: {out.strip() or "no figures"} (ms after the click)', flush=True)
    check(rc == 0, f'{label}: {button} takes the window away and ends the process')
    return program.wait(15)


def shot(page):
    """The window as a PNG in <out>/screens: page<page>.png, or <page>.png for a name."""
    folder = os.path.join(C['out'], 'screens')
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, (page if isinstance(page, str) else f'page{page}') + '.png')
    driver('shot', 'Z:' + path)
    return path


def brightest(picture, left, top, width, height):
    """The brightest value of each channel (r, g, b) in a rectangle of a window picture."""
    rc, out = driver('pixels', 'Z:' + picture, str(left), str(top), str(left + width), str(top + height))
    require(rc == 0 and out.startswith('max '), f'pixels of {picture}')
    return tuple(int(v) for v in out.split()[1:4])


def differing(first, second, left, top, width, height):
    """The pixels of a rectangle that differ between two window pictures."""
    rc, out = driver('same', 'Z:' + first, 'Z:' + second, str(left), str(top), str(left + width), str(top + height))
    require(rc == 0 and out.startswith('differ '), f'pixels of {first} and {second}')
    return int(out.split()[1])


def minimise_and_restore(label, while_minimised=lambda: None):
    """- on the title strip, then the window restored as the taskbar restores it."""
    press('min')
    check(wait(lambda: (window_state() or {}).get('iconic'), 5), f'{label}: - minimises')
    while_minimised()
    driver('restore')
    require(wait(lambda: not (window_state() or {'iconic': True})['iconic'], 5), f'{label}: restored')


def version_posts():
    return [r for r in requests() if r['path'] == '/api/launcher/version/getInfo']


def agree():
    """Page 1's Agree: the version request follows."""
    click('Scene_1/agree')
    require(wait(lambda: version_posts(), 20), 'the version request sent')
    time.sleep(1.0)  # the answer's completion, then a frame


def install():
    """Page 2's Install, pressed until the patch list is asked for (the button waits for the
    version answer)."""
    for _ in range(10):
        click('Scene_2/install')
        if wait(lambda: any(r['path'] == '/patch/patchlist.txt' for r in requests()), 3):
            return True
    return False


def launcher_log():
    try:
        with open(C['launcher_log'], encoding='utf-8') as f:
            return [line.split(' ', 1)[1].rstrip('\n') for line in f]
    except OSError:
        return []


def user_data(path):
    """The saved user data as {section: {key: text}}: MKZ or plain, texts unescaped."""
    data = read(path)
    if data[:4] == b'MKZ\0':
        data = zlib.decompress(data[8:])
    text = data.decode('utf-8').replace('\\', '\\\\')
    return json.loads(text)


# ---- state ----------------------------------------------------------------------------------

def clean():
    """No running installer or launcher, no install, entry, start-up value, scheme or links."""
    lines = ['@echo off'] + [f'taskkill /f /im {image}' for image in
                             ('Installer32.exe', 'VAVADAdozarodUninstaller.exe', 'DorvaPatcher.exe')]
    for key in (f'HKLM\\{UNINSTALL}\\DORVA Launcher', f'HKLM\\{UNINSTALL}\\DORVA One',
                f'HKLM\\{UNINSTALL}\\DORVA Two', 'HKCR\\vavadadozarod'):
        lines.append(f'reg delete "{key}" /reg:32 /f')
    lines.append(f'reg delete "HKLM\\{RUN}" /v DORVA /reg:32 /f')
    batch = os.path.join(C['row_out'], 'clean.cmd')
    write(batch, '\r\n'.join(lines) + '\r\n')
    wine(['cmd', '/c', 'Z:' + batch.replace('/', '\\')], 'clean')  # one Wine start for all
    driver('gone', '5000')
    for path in (INSTALL, drive_c('Games'), os.path.join(programs(), 'DORVA'),
                 os.path.join(programs(), 'DORVA Launcher')):
        shutil.rmtree(path, ignore_errors=True)
    for link in glob.glob(os.path.join(desktop(), '*')) + glob.glob(os.path.join(templates(), '*.exe')):
        os.remove(link)
    if os.path.exists(C['launcher_log']):
        os.remove(C['launcher_log'])
    shutil.rmtree(C['files'], ignore_errors=True)
    control('/_reset')
    require(reg(f'HKLM\\{UNINSTALL}\\DORVA Launcher') is None, 'clean: no uninstall entry left')


def nothing_registered(label, launched=False):
    check_eq(reg(f'HKLM\\{UNINSTALL}\\DORVA Launcher'), None, f'{label}: no uninstall entry')
    check('DORVA' not in (reg(f'HKLM\\{RUN}') or {}), f'{label}: no start-up value')
    check_eq(reg('HKCR\\vavadadozarod'), None, f'{label}: no scheme')
    check(not os.path.exists(os.path.join(desktop(), 'DORVA.lnk')), f'{label}: no desktop link')
    if not launched:
        check_eq([line for line in launcher_log() if line.startswith('start')], [], f'{label}: no launcher started')


def one_at_a_time(label):
    check_eq(json.loads(control('/_peak'))['peak'], 1, f'{label}: one request at a time')


# ---- rows -----------------------------------------------------------------------------------

def fresh_install(label, untick=False, old_links=True, screens=True, version=7):
    """Installs from page 1 to the started launcher; checks everything that the install leaves."""
    payload = standard_payload()
    serve_payload(payload)
    serve_version(version_answer(version))
    if old_links:
        write(os.path.join(desktop(), 'DORVA Launcher.lnk'), b'an old link')
        write(os.path.join(programs(), 'DORVA', 'DORVA Launcher.lnk'), b'an old link')
        write(os.path.join(programs(), 'DORVA', 'DORVA Launcher Home.url'), b'[InternetShortcut]\r\nURL=https://127.0.0.1/\r\n')
    program = Program(label)
    try:
        require(shown(), f'{label}: the window shown')
        if screens:
            shot(1)
        agree()
        if screens:
            shot(2)
        if untick:
            # The label of the start-up box (68, 304, 552 x 24) is white while the box is ticked
            # and dimmed to 0.3 of white once it is cleared.
            ticked = brightest(shot('page2-ticked'), 68, 304, 552, 24)
            press('Scene_2/autorun/check')
            time.sleep(0.5)
            cleared = brightest(shot('page2-cleared'), 68, 304, 552, 24)
            check(min(ticked) >= 200, f'{label}: the label white while ticked: {ticked}')
            check(max(cleared) <= 140 and min(cleared) >= 60, f'{label}: the label dimmed once cleared: {cleared}')
        require(install(), f'{label}: Install starts the downloads')
        rc = program.wait(60)
        check_eq(rc, 0, f'{label}: exit code')
    finally:
        program.end()

    # The requests: the version POST, then the list, then every file, one at a time.
    log = requests()
    check_eq([r['method'] + ' ' + r['path'] for r in log[:2]],
             ['POST /api/launcher/version/getInfo', 'GET /patch/patchlist.txt'], f'{label}: the first requests')
    check_eq(json.loads(log[0]['body']), {'svcCd': 'DORVA_LAUNCHER', 'os': 'WIN64'}, f'{label}: the version body')
    check_eq(sorted(r['path'] for r in log[2:]),
             sorted('/patch/' + urllib.request.quote(n, safe='') for n in payload), f'{label}: the files fetched')
    one_at_a_time(label)

    # The files.
    for name, data in payload.items():
        local = launcher('DorvaPatcher.exe' if name == 'DorvaPatcher.exb' else name)
        check(os.path.isfile(local) and read(local) == data, f'{label}: {name} in place')
    check(not os.path.exists(launcher('DorvaPatcher.exb')), f'{label}: the delivered patcher renamed')
    check(not os.path.exists(launcher('patchlist.txt')), f'{label}: the new list moved')
    check_eq(read(launcher('cpatchlist.txt')), read(served('patch', 'patchlist.txt')), f'{label}: the current list')
    check_eq(read(launcher('VAVADAdozarodUnInstaller.exe')), read(C['installer']), f'{label}: the uninstaller')
    saved = user_data(launcher('dorva_data.dat'))
    strings, ints = saved.get('!DATA_STRING', {}), saved.get('!DATA_INT', {})
    check_eq(strings.get('Install Dir'), 'C:/Quor Games', f'{label}: user data Install Dir')
    check_eq(strings.get('DownLoad Dir'), 'C:/Quor Games\\Downloads', f'{label}: user data DownLoad Dir')
    check_eq(strings.get('patchAddr'), f'https://127.0.0.1:{C["port"]}/patch/', f'{label}: user data patchAddr')
    check_eq(str(ints.get('clientVersion')), str(version), f'{label}: user data clientVersion')
    check_eq(str(ints.get('DORVA_SERVER_TYPE')), '5', f'{label}: user data server type')

    # The registry (32-bit view), links and the launcher.
    exe = r'C:\Quor Games\Launcher\DorvaPatcher.exe'
    entry = reg(f'HKLM\\{UNINSTALL}\\DORVA Launcher') or {}
    check_eq({k: entry.get(k) for k in ('AutoRun', 'Directory', 'DisplayIcon', 'DisplayName', 'DisplayVersion',
                                        'EstimatedSize', 'Launcher', 'Publisher', 'UninstallString', 'Version')},
             {'AutoRun': 0 if untick else 1, 'Directory': r'C:\Quor Games', 'DisplayIcon': exe,
              'DisplayName': 'DORVA Launcher', 'DisplayVersion': f'V{version}', 'EstimatedSize': 244000,
              'Launcher': r'C:\Quor Games\Launcher', 'Publisher': 'Quor Games Corporation',
              'UninstallString': '"C:\\Quor Games\\Launcher\\VAVADAdozarodUnInstaller.exe"', 'Version': version},
             f'{label}: the uninstall entry')
    run = reg(f'HKLM\\{RUN}') or {}
    check_eq(run.get('DORVA'), None if untick else f'"{exe}" StartUp', f'{label}: the start-up value')
    scheme = reg('HKCR\\vavadadozarod') or {}
    check('URL Protocol' in scheme, f'{label}: the scheme')
    command = reg('HKCR\\vavadadozarod\\shell\\open\\command') or {}
    check(exe in command.get('@', ''), f'{label}: the scheme opens the launcher: {command}')
    for folder in (desktop(), os.path.join(programs(), 'DORVA')):
        rc, out = driver('link', 'Z:' + os.path.join(folder, 'DORVA.lnk'))
        check(rc == 0 and f'target\t{exe}' in out, f'{label}: DORVA.lnk in {folder}: {out}')
        check(not os.path.exists(os.path.join(folder, 'DORVA Launcher.lnk')), f'{label}: the old link removed')
    check(not os.path.exists(os.path.join(programs(), 'DORVA', 'DORVA Launcher Home.url')),
          f'{label}: the old web link removed')
    web = os.path.join(programs(), 'DORVA', 'DORVA Home.url')
    text = read(web).decode('latin-1') if os.path.isfile(web) else ''
    keys = dict((k.upper(), v) for k, _, v in (line.partition('=') for line in text.splitlines()[1:]))
    check_eq((text.splitlines() or [''])[0], '[InternetShortcut]', f'{label}: the web link')
    check_eq({k: keys.get(k) for k in ('URL', 'ICONFILE', 'ICONINDEX')},  # key names carry no case
             {'URL': f'https://127.0.0.1:{C["port"]}/', 'ICONFILE': exe, 'ICONINDEX': '0'}, f'{label}: the web link')
    check(wait(lambda: any(line.startswith('start') for line in launcher_log()), 10), f'{label}: the launcher started')
    driver('close-launcher', '5000')


def row_fresh():
    fresh_install('fresh')


def row_fresh_unticked():
    fresh_install('unticked', untick=True, screens=False)


def row_title_icons():
    """The title strip's icons and the strip beside them, under the mouse as a person moves it:
    - minimises and leaves the program running, x closes it as Cancel does; a press on an icon
    never drags the window, the strip beside the icons does."""
    serve_payload(standard_payload())
    serve_version(version_answer(7))
    for page in (1, 2, 4):
        label = f'page {page}'
        # Page 4 is the relocated uninstaller's.
        program = Program(f'icons-page{page}', ['/k'] if page == 4 else [])
        try:
            require(shown(), f'{label}: the window shown')
            if page == 2:
                agree()
            minimise_and_restore(label, lambda: check(program.wait(1) is None, f'{label}: - leaves the program running'))
            time.sleep(0.5)
            check_eq(timed_close(label, 'exit', program), 0, f'{label}: x ends the program')
        finally:
            program.end()
        check(not os.path.exists(INSTALL), f'{label}: nothing installed')
        nothing_registered(label)

    program = Program('icons-drag')
    try:
        require(shown(), 'drag: the window shown')
        before = window_state()['rect']
        press_at(560, 24, 60, 40)  # the strip left of the icons
        time.sleep(0.5)
        moved = window_state()['rect']
        check_eq((moved[0] - before[0], moved[1] - before[1]), (60, 40), 'drag: the strip moves the window')
        for icon in ('exit', 'min'):
            # Pressed, then left before the release: no drag, no close, no minimise.
            press(icon, -80, 60)
            time.sleep(0.5)
            state = window_state() or {}
            check_eq((state.get('rect'), state.get('iconic')), (moved, False), f'drag: a press on {icon} moves nothing')
            check(program.wait(1) is None, f'drag: {icon} left before the release does nothing')
        press('exit')
        check_eq(program.wait(15), 0, 'drag: x ends the program')
    finally:
        program.end()


def row_small_drive():
    """A folder chosen with Browse on a drive with too little room (the prefix's drive D:, on a
    file system that reports no free space): the free space and the folder turn red, the warning
    strip shows and Install is withheld."""
    serve_payload(standard_payload())
    serve_version(version_answer(7))
    program = Program('small-drive')
    try:
        require(shown(), 'small drive: the window shown')
        agree()
        roomy = shot('page2-room')
        press('Scene_2/browse')
        require(driver('dialog', '20000', timeout=50)[0] == 0, 'small drive: the folder dialog shown')
        time.sleep(1.0)
        # The dialog opens on C:\ with the drives below each other: Down goes to D:, Enter takes it.
        driver('keys', '40', '13')
        time.sleep(1.5)
        small = shot('page2-small-drive')
        for name, rect in (('the free space', (300, 174, 320, 28)), ('the folder', (52, 250, 440, 36))):
            white, red = brightest(roomy, *rect), brightest(small, *rect)
            check(min(white) >= 200, f'small drive: {name} white with room: {white}')
            require(red[0] >= 200 and red[1] <= 120 and red[2] <= 150, f'small drive: {name} red: {red}')
        strip = brightest(small, 520, 492, 90, 32)  # right of its text
        check(strip[0] >= 200 and strip[1] <= 120, f'small drive: the warning strip shown: {strip}')
        press('Scene_2/install')
        time.sleep(2)
        check_eq([r['path'] for r in requests() if r['path'].startswith('/patch/')], [], 'small drive: Install withheld')
        press('Scene_2/cancel')
        check_eq(program.wait(30), 0, 'small drive: Cancel ends the program')
    finally:
        program.end()
    check(not os.path.exists(INSTALL), 'small drive: nothing installed')


def licence_top():
    """The first line the licence control shows; -1 without the control."""
    rc, out = driver('licence-top')
    return int(out.split()[1]) if rc == 0 and out.startswith('line ') else -1


def row_licence_box():
    """Page 1's licence control as the user sees it: its text in the box on the first showing and
    the same box after Agree and Back, after minimise and restore, and after a second start's
    window over it closed; the wheel and Page Down scroll it."""
    serve_payload(standard_payload())
    serve_version(version_answer(7))
    box = (41, 201, 580, 260)         # node 2015 in window pixels (the frame is 1 pixel wide)
    first_line = (45, 203, 360, 20)   # where the control's first line starts, left of its scroll bar
    program = Program('licence')
    second = None
    try:
        require(shown(), 'licence: the window shown')
        time.sleep(1.5)
        first = shot('licence-first')
        text = brightest(first, *first_line)
        check(min(text) >= 200, f'licence: the text in the box: {text}')
        check_eq(licence_top(), 0, 'licence: the control shows its first line')
        agree()
        click('Scene_2/back')
        time.sleep(1.5)
        check_eq(differing(first, shot('licence-back'), *box), 0, 'licence: the box after Agree and Back')
        minimise_and_restore('licence')
        time.sleep(1.5)
        check_eq(differing(first, shot('licence-restored'), *box), 0, 'licence: the box after a restore')
        second = Program('licence-second')
        check(second.wait(3) is None, 'licence: the second start stays up')
        time.sleep(2.0)
        click('Scene_6/close')
        check_eq(second.wait(30), 0, 'licence: Close ends the second start')
        time.sleep(1.5)
        check_eq(differing(first, shot('licence-uncovered'), *box), 0, 'licence: the box after the window over it closed')
        check_eq(driver('wheel', '330', '330', '2')[0], 0, 'licence: the wheel turned over the box')
        wheeled = licence_top()
        check(wheeled > 0, f'licence: the wheel scrolls the text (first line {wheeled})')
        press_at(330, 330)
        driver('keys', '34')
        paged = licence_top()
        check(paged > wheeled, f'licence: Page Down scrolls the text (first line {paged} after {wheeled})')
        click('Scene_1/cancel')
        check_eq(program.wait(30), 0, 'licence: Cancel ends the program')
    finally:
        program.end()
        if second:
            second.end()


def run_to_failure(label, expect_folder, page=None, during=None):
    """Agree, Install (then `during`, while the downloads run), and wait until the failure is
    handled; then Close. Checks what remains."""
    program = Program(label)
    try:
        require(shown(), f'{label}: the window shown')
        agree()
        require(install(), f'{label}: the downloads start')
        if during:
            during()
        check(wait(lambda: not os.path.exists(launcher()), 30), f'{label}: the launcher folder removed')
        time.sleep(1.0)
        if page:
            shot(page)
        click('Scene_5/close' if page != 7 else 'Scene_7/close')
        check_eq(program.wait(30), 0, f'{label}: Close ends the program')
    finally:
        program.end()
    check_eq(os.path.isdir(INSTALL), expect_folder, f'{label}: the install folder')
    nothing_registered(label)
    one_at_a_time(label)


def row_version_failures():
    rows = [('error status', 'status:500', None), ('no patchAddr', None, '{"clientVersion": 7}'),
            ('empty patchAddr', None, '{"patchAddr": "", "clientVersion": 7}'), ('cut body', 'cut', version_answer(7))]
    for i, (label, fault, body) in enumerate(rows):
        clean()
        serve_payload(standard_payload())
        serve_version(body or version_answer(7))
        if fault:
            control(f'/_fault?path=/api/launcher/version/getInfo&kind={fault}')
        program = Program(label)
        try:
            require(shown(), f'{label}: the window shown')
            agree()
            if i == 0:
                shot(5)
            # Install is withheld: a press asks for nothing.
            click('Scene_2/install')
            time.sleep(2)
            check_eq([r['path'] for r in requests() if r['path'].startswith('/patch/')], [], f'{label}: no download')
            click('Scene_5/close')
            check_eq(program.wait(30), 0, f'{label}: Close ends the program')
        finally:
            program.end()
        check(not os.path.exists(INSTALL), f'{label}: no install folder')
        nothing_registered(label)


def with_foreign_files():
    write(os.path.join(INSTALL, 'foreign.txt'), b'not ours')
    write(launcher('stale.txt'), b'an earlier launcher folder')


def row_file_failures():
    rows = [
        # label, payload change, fault, list text, existing folder, page
        ('missing file', None, None, 'extra', True, 5),
        ('wrong byte', 'damage', None, None, False, None),
        ('cut file', None, 'cut', None, True, None),
        ('empty list', None, None, '', False, None),
        ('store failure', 'patcher blocked', 'gate', None, True, 7),
    ]
    for label, change, fault, list_text, existing, page in rows:
        clean()
        write(drive_c('beside.txt'), b'beside')
        if existing:
            with_foreign_files()
        payload = standard_payload()
        serve_payload(payload)
        serve_version(version_answer(7))
        listed = served('patch', 'patchlist.txt')
        if list_text == 'extra':
            write(listed, read(listed) + b'missing.dat\t12345678\t5\n')
        elif list_text is not None:
            write(listed, list_text)
        if change == 'damage':
            data = read(served('patch', 'data', 'a.dat'))
            write(served('patch', 'data', 'a.dat'), data[:-1] + b'X')
        if fault:
            control(f'/_fault?path=/patch/data/a.dat&kind={fault}')
        during = None
        if change == 'patcher blocked':
            def during():
                # While a file is held, a folder takes the place of the patcher to be.
                held = '/patch/data/a.dat'
                require(wait(lambda: held in json.loads(control('/_gates?group=e2e'))['waiting'], 20), f'{label}: held')
                os.makedirs(launcher('DorvaPatcher.exe'))
                control('/_release?group=e2e')
        run_to_failure(label, existing, page, during)
        check_eq(read(drive_c('beside.txt')), b'beside', f'{label}: the file beside kept')
        if existing:
            check_eq(read(os.path.join(INSTALL, 'foreign.txt')), b'not ours', f'{label}: the foreign file kept')


def row_cancel():
    serve_payload(standard_payload())
    serve_version(version_answer(7))
    held = '/patch/DorvaPatcher.exb'
    control(f'/_fault?path={held}&kind=gate')
    program = Program('cancel')
    try:
        require(shown(), 'cancel: the window shown')
        agree()
        require(install(), 'cancel: the downloads start')
        require(wait(lambda: held in json.loads(control('/_gates?group=e2e'))['waiting'], 20), 'cancel: the file held')
        shot(3)
        rc = timed_close('cancel', 'Scene_3/cancel', program)
        check(rc is not None, f'cancel: ended ({rc})')
    finally:
        control('/_release?group=e2e')
        program.end()
    check(not os.path.exists(INSTALL), 'cancel: the install folder it made removed')
    nothing_registered('cancel')
    # The next start is a fresh install again: page 1's Agree asks for the version.
    control('/_reset')
    program = Program('cancel-next')
    try:
        require(shown(), 'cancel: the next start shown')
        agree()
        check_eq(timed_close('cancel page 2', 'Scene_2/cancel', program), 0, 'cancel: the next start closes')
    finally:
        program.end()


def row_second_start():
    serve_payload(standard_payload())
    serve_version(version_answer(7))
    first = Program('first')
    second = None
    try:
        require(shown(), 'second start: the first shown')
        time.sleep(1.0)
        second = Program('second')
        check(second.wait(2) is None, 'second start: the second stays up')
        time.sleep(2.0)
        shot(6)
        check_eq(requests(), [], 'second start: nothing sent')
        click('Scene_6/close')
        check_eq(second.wait(30), 0, 'second start: Close ends the second')
        check_eq(glob.glob(os.path.join(templates(), '*.exe')), [], 'second start: no uninstaller relaunched')
        agree()
        require(install(), 'second start: the first still installs')
        check_eq(first.wait(60), 0, 'second start: the first ends')
    finally:
        first.end()
        if second:
            second.end()
    check(reg(f'HKLM\\{UNINSTALL}\\DORVA Launcher') is not None, 'second start: the first registered')
    driver('close-launcher', '5000')


def start_uninstaller(label):
    """The installed program started again: it relaunches its Templates copy, which shows page 4."""
    program = Program(label)
    try:
        check_eq(program.wait(30), 0, f'{label}: the first start hands over and ends')
    finally:
        program.end()
    check(len(glob.glob(os.path.join(templates(), '*.exe'))) == 1, f'{label}: the copy in Templates')
    require(shown(), f'{label}: page 4 shown by the copy')


def start_standin():
    """A running launcher, as the user left it."""
    log = launcher_log()
    subprocess.Popen([C['wine_run'], launcher('DorvaPatcher.exe')], stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env())
    require(wait(lambda: len(launcher_log()) > len(log) and launcher_log()[-1] == 'ready', 20), 'the launcher runs')


def row_repair():
    fresh_install('repair install', untick=True, old_links=False, screens=False)
    before = read(launcher('dorva_data.dat'))
    write(launcher('data', 'a.dat'), b'damaged')
    os.remove(launcher('data', 'sub folder', 'b c.dat'))
    payload = standard_payload(extra=b'v8')
    serve_payload(payload)
    serve_version(version_answer(8))
    control('/_reset')
    start_standin()
    started = launcher_log().count('ready')
    start_uninstaller('repair')
    shot(4)
    click('Scene_4/repair')
    check(wait(lambda: any(line.startswith('message 2 ') for line in launcher_log()), 10), 'repair: the launcher closed')
    check(wait(lambda: driver('gone', '1000')[0] == 0, 60), 'repair: the program ends')
    fetched = sorted(r['path'] for r in requests() if r['path'].startswith('/patch/'))
    check_eq(fetched, sorted(['/patch/patchlist.txt'] + ['/patch/' + urllib.request.quote(n, safe='') for n in payload]),
             'repair: every file fetched again')
    for name, data in payload.items():
        local = launcher('DorvaPatcher.exe' if name == 'DorvaPatcher.exb' else name)
        check(os.path.isfile(local) and read(local) == data, f'repair: {name} in place')
    check_eq(read(launcher('dorva_data.dat')), before, 'repair: the user data unchanged')
    entry = reg(f'HKLM\\{UNINSTALL}\\DORVA Launcher') or {}
    check_eq((entry.get('Version'), entry.get('DisplayVersion'), entry.get('Directory'), entry.get('AutoRun')),
             (8, 'V8', r'C:\Quor Games', 0), 'repair: new version, folder and start-up choice kept')
    check('DORVA' not in (reg(f'HKLM\\{RUN}') or {}), 'repair: still no start-up value')
    check(wait(lambda: launcher_log().count('ready') > started, 10), 'repair: the launcher started again')
    one_at_a_time('repair')
    driver('close-launcher', '5000')


def row_uninstall():
    fresh_install('uninstall install', old_links=False, screens=False)
    games = {'One': drive_c('Games', 'One'), 'Two': os.path.join(INSTALL, 'Two')}
    for name, folder in games.items():
        write(os.path.join(folder, 'game.exe'), name.encode())
        write(os.path.join(desktop(), name + '.url'), b'[InternetShortcut]\r\nURL=https://127.0.0.1/\r\n')
        wine(['reg', 'add', f'HKLM\\{UNINSTALL}\\DORVA {name}', '/v', 'DisplayName', '/d', name, '/reg:32', '/f'],
             'reg-add')
    kept = drive_c('Games', 'Kept')
    write(os.path.join(kept, 'keep.txt'), b'kept')
    write(drive_c('beside.txt'), b'beside')
    write(os.path.join(desktop(), 'Other.lnk'), b'not ours')
    profile = os.path.dirname(desktop())
    crafted = [('a\\b', kept), ('a/b', kept), ('C:x', kept), ('..', kept), ('', kept), ('Relative', 'Games\\Kept'),
               ('Root', 'C:\\'), ('Windows', 'C:\\windows'), ('ProgramFiles', 'C:\\Program Files'),
               ('Profile', windows_path(profile)), ('Install', 'C:\\Quor Games')]
    listed = [(n, windows_path(f)) for n, f in games.items()]
    listed += [(n, windows_path(f) if f.startswith('/') else f) for n, f in crafted]
    args = [a for pair in listed for a in pair]
    rc, _ = wine([C['script_run'], 'Z:' + C['games'], windows_path(launcher('dorva_data.dat')), *args], 'games', 60)
    require(rc == 0, 'uninstall: the games listed in the user data')
    windows_files = len(os.listdir(drive_c('windows')))
    start_standin()
    control('/_reset')
    start_uninstaller('uninstall')
    click('Scene_4/uninstall')
    check(wait(lambda: any(line.startswith('message 2 ') for line in launcher_log()), 10), 'uninstall: the launcher closed')
    check(wait(lambda: driver('gone', '1000')[0] == 0, 60), 'uninstall: the program ends')
    check(wait(lambda: not os.path.exists(INSTALL), 10), 'uninstall: the install folder removed')
    for name, folder in games.items():
        check(not os.path.exists(folder), f'uninstall: game {name} removed')
        check(not os.path.exists(os.path.join(desktop(), name + '.url')), f'uninstall: game {name} link removed')
        check_eq(reg(f'HKLM\\{UNINSTALL}\\DORVA {name}'), None, f'uninstall: game {name} entry removed')
    check_eq(read(os.path.join(kept, 'keep.txt')), b'kept', 'uninstall: crafted entries removed nothing')
    check_eq(read(drive_c('beside.txt')), b'beside', 'uninstall: the file beside kept')
    check(os.path.exists(os.path.join(desktop(), 'Other.lnk')), 'uninstall: a foreign link kept')
    check(os.path.isdir(profile) and os.path.isdir(programs()), 'uninstall: the profile kept')
    check_eq(len(os.listdir(drive_c('windows'))), windows_files, 'uninstall: the Windows folder untouched')
    check(os.path.isdir(drive_c('Program Files')), 'uninstall: Program Files kept')
    check(not os.path.exists(os.path.join(programs(), 'DORVA', 'DORVA Home.url')), 'uninstall: the web link removed')
    check(not os.path.exists(os.path.join(programs(), 'DORVA')), 'uninstall: the Start-menu folder removed')
    nothing_registered('uninstall', launched=True)
    check_eq(requests(), [], 'uninstall: nothing sent')


ROWS = {'fresh': row_fresh, 'fresh_unticked': row_fresh_unticked, 'version_failures': row_version_failures,
        'file_failures': row_file_failures, 'cancel': row_cancel, 'second_start': row_second_start,
        'repair': row_repair, 'uninstall': row_uninstall, 'title_icons': row_title_icons,
        'small_drive': row_small_drive, 'licence_box': row_licence_box}


def main():
    global INSTALL
    if len(sys.argv) != 3 or sys.argv[1] not in ROWS:
        sys.stderr.write(__doc__)
        return 2
    row = sys.argv[1]
    with open(sys.argv[2]) as f:
        C.update(json.load(f))
    with open(os.path.join(C['server'], 'ports.json')) as f:
        server = json.load(f)
    C.update(plain=server['plain'], files=server['files'], port=server['https'])
    C['row_out'] = os.path.join(C['out'], row)
    shutil.rmtree(C['row_out'], ignore_errors=True)
    os.makedirs(C['row_out'])
    C['launcher_log'] = os.path.join(C['row_out'], 'launcher.log')
    INSTALL = drive_c('Quor Games')
    start = time.monotonic()
    for step in (lambda: (clean(), ROWS[row]()), clean):
        try:
            step()
        except Fail:
            pass
    print(f'{row}: {"passed" if not FAILURES else "failed"}: {CHECKS[0]} checks, {len(FAILURES)} failed, '
          f'{time.monotonic() - start:.1f} s')
    return 0 if not FAILURES else 1


if __name__ == '__main__':
    sys.exit(main())
