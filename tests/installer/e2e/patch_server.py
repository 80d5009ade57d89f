#!/usr/bin/env python3
"""The platform's version API and patch server for whole-program runs, on 127.0.0.1 only.

    patch_server.py start <state dir> --port P --ca <CA folder> [--owner PID] [--shared]
                                                      certificate, server, wait for it
    patch_server.py stop <state dir>                  stop it
    patch_server.py serve <state dir> --port P [--owner PID] [--shared]   the server itself

start and stop find the folder's servers by their command lines, not by a ports.json, which an
interrupted stop can leave naming a process that has ended (or another one since); start first
stops every server of the folder. With --owner the server ends when that process has ended; with
--shared other servers started so may listen on P too (each takes some of the connections).

The network tests' fixture server with two listeners: HTTPS on port P, with a certificate for
127.0.0.1 issued by the CA of <CA folder> (ca.pem, ca.key: the one the x86_64 build trusts), and
plain HTTP on a port the system picks, for control calls. <state dir>/ports.json:
    {"pid": ..., "https": P, "plain": p, "files": "<served folder>"}

Served (every listener)
    /api/<path>, /patch/<path>   the file <served folder>/api/<path> or /patch/<path>, unless a
                                 fault is set for that path; any method
    and every endpoint of the network fixture (status, cut, gate, ...)
Faults, per request path (percent-decoded: "/patch/data/a.dat" also for data%2Fa.dat)
    status:<code>                that status, body "status <code>"
    cut                          Content-Length of the whole file, half of it, then the end
    gate                         waits until /_release?group=e2e&name=<path> (or 60 s), then serves
Control
    /_fault?path=<path>&kind=<kind>   sets a fault (kind empty: clears it)
    /_reset                           no faults, an empty log, peak 0, gates released
    /_peak                            {"peak": n, "now": n}: most patch requests served at once
    /_log, /_gates, /_release         as the network fixture; entries also hold the body
"""
import json
import os
import select
import signal
import socket
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'net', 'server'))
import net_fixture as nf  # noqa: E402

FAULTS = {}
COUNT_LOCK = threading.Lock()
BUSY = {'now': 0, 'peak': 0}


class Handler(nf.Handler):
    def do_GET(self):
        counted = not self.path.startswith('/_')
        if counted:
            with COUNT_LOCK:
                BUSY['now'] += 1
                BUSY['peak'] = max(BUSY['peak'], BUSY['now'])
        try:
            super().do_GET()
        finally:
            if counted:
                with COUNT_LOCK:
                    BUSY['now'] -= 1

    do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_GET

    def log_entry(self):
        entry = super().log_entry()
        entry['body'] = self.body.decode('utf-8', 'replace')
        return entry

    def served(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        fault = FAULTS.get(path, '')
        if fault.startswith('status:'):
            code = int(fault[7:])
            return self.answer(code, f'status {code}'.encode())
        if fault == 'gate':
            nf.GATES.wait('e2e', path)
        file = os.path.realpath(os.path.join(nf.FILES, path.lstrip('/')))
        if not file.startswith(os.path.realpath(nf.FILES) + os.sep) or not os.path.isfile(file):
            return self.answer(404, b'no such file')
        with open(file, 'rb') as f:
            data = f.read()
        if fault != 'cut':
            return self.answer(200, data, 'application/octet-stream')
        self.head_only(len(data))
        self.wfile.write(data[:len(data) // 2])
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def route_api(self, rest):
        self.served()

    def route_patch(self, rest):
        self.served()

    def route__fault(self, rest):
        path, kind = self.query.get('path', ''), self.query.get('kind', '')
        if kind:
            FAULTS[path] = kind
        else:
            FAULTS.pop(path, None)
        self.answer(200, b'set')

    def route__reset(self, rest):
        FAULTS.clear()
        with nf.LOG_LOCK:
            nf.LOG.clear()
        with COUNT_LOCK:
            BUSY['peak'] = BUSY['now']
        nf.GATES.release('e2e', '')
        self.answer(200, b'reset')

    def route__peak(self, rest):
        with COUNT_LOCK:
            self.answer(200, json.dumps(BUSY).encode(), 'application/json')


class Server(nf.Server):
    allow_reuse_address = True  # the fixed port again right after a stop

    def __init__(self, name, port, context=None, shared=False):
        self.name = name
        self.context = context
        self.shared = shared
        nf.socketserver.TCPServer.__init__(self, (nf.HOST, port), Handler)

    def server_bind(self):
        if self.shared:
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
        super().server_bind()


def end_with(owner):
    """Ends this process once the owner has ended, however it ended."""
    try:
        handle = os.pidfd_open(owner)
    except OSError:
        os._exit(0)
    select.select([handle], [], [])
    os._exit(0)


def serve(folder, port, owner=None, shared=False):
    if owner:
        threading.Thread(target=end_with, args=(owner,), daemon=True).start()
    nf.FILES = os.path.join(folder, 'files')
    os.makedirs(nf.FILES, exist_ok=True)
    servers = [Server('https', port, nf.tls_context(folder, 'server'), shared), Server('plain', 0)]
    ports = {'pid': os.getpid(), 'https': port, 'plain': servers[1].server_address[1], 'files': nf.FILES}
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    nf.signal.signal(nf.signal.SIGTERM, lambda *_: os._exit(0))
    temporary = os.path.join(folder, 'ports.json.tmp')
    with open(temporary, 'w') as f:
        json.dump(ports, f)
    os.replace(temporary, os.path.join(folder, 'ports.json'))
    while True:
        nf.time.sleep(3600)


def servers(folder):
    """The pids of the processes serving the folder."""
    found = []
    for entry in os.listdir('/proc'):
        try:
            with open(f'/proc/{entry}/cmdline', 'rb') as f:
                args = [a.decode('utf-8', 'replace') for a in f.read().split(b'\0')]
        except OSError:
            continue
        if len(args) > 3 and os.path.basename(args[1]) == 'patch_server.py' and args[2:4] == ['serve', folder]:
            found.append(int(entry))
    return found


def stop(folder):
    try:
        os.remove(os.path.join(folder, 'ports.json'))
    except FileNotFoundError:
        pass
    running = servers(folder)
    for pid in running:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    for pid in running:
        for _ in range(100):
            if not nf.alive(pid):
                break
            nf.time.sleep(0.05)
        else:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    return 0


def start(folder, port, ca, owner=None, shared=False):
    os.makedirs(folder, exist_ok=True)
    stop(folder)
    nf.make_leaf(folder, 'server', os.path.join(os.path.abspath(ca), 'ca'), 'IP:127.0.0.1,DNS:localhost')
    command = [os.path.abspath(__file__), 'serve', folder, '--port', str(port)]
    command += (['--owner', str(owner)] if owner else []) + (['--shared'] if shared else [])
    return nf.launch(folder, command, f'patch server (port {port})')


def main():
    args = [a for a in sys.argv[1:] if a != '--shared']
    shared = '--shared' in sys.argv[1:]
    options = dict(zip(args[2::2], args[3::2]))
    if len(args) < 2 or args[0] not in ('start', 'stop', 'serve'):
        sys.stderr.write(__doc__)
        return 2
    command, folder = args[0], os.path.abspath(args[1])
    owner = int(options['--owner']) if '--owner' in options else None
    if command == 'stop':
        return stop(folder)
    if command == 'serve':
        serve(folder, int(options['--port']), owner, shared)
        return 0
    return start(folder, int(options['--port']), options['--ca'], owner, shared)


if __name__ == '__main__':
    sys.exit(main())
