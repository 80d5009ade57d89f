#!/usr/bin/env python3
"""bench_close: how fast a click that closes the installer takes its window away and ends its
process. Five rounds; in each, every case once, in turn:

    x on page 1, x on page 2 (the version answer in), x on page 4 (the relocated uninstaller),
    Cancel while a download is held by the server, and the reference program
    (bench_reference_window) closed by WM_CLOSE, which shows what Wine's own process end costs.

The driver clicks as the whole-program tests do and times, from the button's release, the window
gone (destroyed, or hidden and answering again) and the process ended. Printed: every round, then the medians and bests (goal: the
window gone within 100 ms, the process ended within 500 ms), with the machine's cores and load.
One command, from the checkout, after `scripts/build x86_64`:

    taskset -c 2,3 python3 tests/installer/bench/bench_close.py [build/x86_64]

It makes a Wine prefix and a patch server of its own, as the whole-program tests do (the server
on the build's local port, so not while those tests run), on a private Xvfb when DISPLAY is unset,
and removes them at the end.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'e2e'))
import e2e  # noqa: E402

ROUNDS = 5
GOALS = {'gone': 100.0, 'ended': 500.0}


def start_display():
    if os.environ.get('DISPLAY'):
        return None
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    os.environ['DISPLAY'] = ':' + number
    return xvfb


def figures(out):
    """{'gone': ms, 'ended': ms} from the driver's line, None when it failed."""
    words = out.split()
    if len(words) != 4 or words[0] != 'gone' or words[2] != 'ended':
        return None
    values = {'gone': float(words[1]), 'ended': float(words[3])}
    return values if min(values.values()) >= 0 else None


def close_installer(button, args=(), before=None):
    program = e2e.Program('bench', args)
    try:
        if not e2e.shown():
            return None
        if before:
            before()
        time.sleep(0.5)
        _, out = e2e.driver('close', e2e.C['buttons'], button, '15000', timeout=60)
        return figures(out)
    finally:
        e2e.control('/_release?group=e2e')
        program.end()


def page2():
    e2e.agree()


def held_download():
    e2e.require(e2e.install(), 'the downloads start')
    held = '/patch/DorvaPatcher.exb'
    e2e.require(e2e.wait(lambda: held in json.loads(e2e.control('/_gates?group=e2e'))['waiting'], 20), 'held')


def reference():
    process = subprocess.Popen([e2e.C['wine_run'], e2e.C['reference']], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=e2e.env())
    try:
        for _ in range(300):
            rc, out = e2e.driver('close-class', 'KELVRA_BENCH_REFERENCE', '15000', timeout=60)
            if rc != 2:
                return figures(out)
            time.sleep(0.1)
        return None
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()


CASES = [
    ('x, page 1', lambda: close_installer('exit')),
    ('x, page 2', lambda: close_installer('exit', before=page2)),
    ('x, page 4', lambda: close_installer('exit', ['/k'])),
    ('Cancel, download', lambda: close_installer('Scene_3/cancel', before=lambda: (page2(), held_download()))),
    ('reference', reference),
]


def load():
    with open('/proc/loadavg') as f:
        return f'{os.cpu_count()} cores, load {" ".join(f.read().split()[:3])}'


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', '..', '..', 'build',
                                                                                    'x86_64'))
    with open(os.path.join(build, 'tests', 'installer', 'e2e', 'config.json')) as f:
        e2e.C.update(json.load(f))
    work = tempfile.mkdtemp(prefix='bench_close.')
    e2e.C.update(prefix=os.path.join(work, 'prefix'), server=os.path.join(work, 'server'),
                 out=os.path.join(work, 'out'), row_out=os.path.join(work, 'out'))
    os.makedirs(e2e.C['row_out'])
    e2e.C['launcher_log'] = os.path.join(work, 'launcher.log')
    e2e.INSTALL = e2e.drive_c('Quor Games')
    xvfb = start_display()
    server = os.path.join(HERE, '..', 'e2e', 'patch_server.py')
    prefix = os.path.join(HERE, '..', 'e2e', 'prefix.sh')
    results = {name: {'gone': [], 'ended': []} for name, _ in CASES}
    failed = False
    try:
        subprocess.run([sys.executable, server, 'start', e2e.C['server'], '--port', str(e2e.C['port']), '--ca',
                        e2e.C['ca']], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(e2e.C['server'], 'ports.json')) as f:
            ports = json.load(f)
        e2e.C.update(plain=ports['plain'], files=ports['files'])
        subprocess.run(['bash', prefix, 'start', e2e.C['prefix'], e2e.C['desktop_keeper']], check=True,
                       stdout=subprocess.DEVNULL)
        print(f'bench_close: {ROUNDS} rounds, the cases in turn; ms from the click\n{load()}', flush=True)
        for round_ in range(1, ROUNDS + 1):
            for name, run in CASES:
                e2e.clean()
                e2e.serve_payload(e2e.standard_payload())
                e2e.serve_version(e2e.version_answer(7))
                e2e.control('/_fault?path=/patch/DorvaPatcher.exb&kind=gate')
                try:
                    got = run()
                except e2e.Fail:
                    got = None
                if not got:
                    print(f'  round {round_} {name:<18} failed', flush=True)
                    failed = True
                    continue
                for key, value in got.items():
                    results[name][key].append(value)
                print(f'  round {round_} {name:<18} gone {got["gone"]:8.1f}  ended {got["ended"]:8.1f}',
                      flush=True)
        e2e.clean()
    finally:
        subprocess.run(['bash', prefix, 'stop', e2e.C['prefix']], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run([sys.executable, server, 'stop', e2e.C['server']], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if xvfb:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    print(f'\n  {"":<18} {"gone":>8} {"best":>8}   {"ended":>8} {"best":>8}   (medians and bests, ms)')
    for name, _ in CASES:
        row = results[name]
        if not row['gone']:
            continue
        cells, verdicts = [], []
        for key in ('gone', 'ended'):
            median = statistics.median(row[key])
            cells.append(f'{median:8.1f} {min(row[key]):8.1f}')
            if name != 'reference':
                verdicts.append(f'{key} {"met" if median <= GOALS[key] else "not met"}')
        print(f'  {name:<18} {cells[0]}   {cells[1]}   {", ".join(verdicts)}')
    print(f'  goals: gone <= {GOALS["gone"]:.0f} ms, ended <= {GOALS["ended"]:.0f} ms\n{load()}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
