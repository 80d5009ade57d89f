#!/usr/bin/env python3
"""HTTP and HTTPS fixture server for the network tests (Python standard library only).

    net_fixture.py start <state dir>   make the certificates, start the server, wait for its ports
    net_fixture.py stop <state dir>    stop it by its pid
    net_fixture.py serve <state dir>   the server itself (start runs it in the background)

Everything binds 127.0.0.1 on ports the system picks. <state dir>/ports.json tells the tests
where to go:
    {"pid": ..., "plain": p, "trusted": p, "untrusted": p, "wronghost": p, "silent": p,
     "ca": "<test CA file>", "otherCa": "<untrusted CA file>", "files": "<served folder>"}

Listeners
    plain      HTTP
    trusted    HTTPS, certificate for 127.0.0.1 and localhost issued by the test CA
    untrusted  HTTPS, certificate for 127.0.0.1 issued by another CA
    wronghost  HTTPS, certificate issued by the test CA for another host name only
    silent     accepts TCP connections and never answers (a handshake that never ends)

Endpoints (every HTTP listener, HTTP/1.1 with keep-alive)
    /echo[/...]                      the request as JSON: method, path, headers, body, bodyHex
    /json?text=T                     T as an application/json answer
    /status/<code>[?body=B]          that status, body B (default "status <code>")
    /redirect/<n>/<rest>             302 chains: n hops, then /<rest> (query kept)
    /redirect-url?url=U              302 to U
    /gen/<size>[/<name>][?seed=S]    size pseudo-random bytes (same for the same size and seed)
    /file/<path>                     a file of the served folder ("files" above)
    /gzip?text=T                     T gzip-encoded (Content-Encoding: gzip)
    /bad-encoding                    Content-Encoding: gzip over bytes that are not gzip
    /drip?bytes=N&every=MS&chunk=K   N bytes, K at a time, one chunk every MS milliseconds
    /stall?bytes=N&after=K           Content-Length N, K bytes, then silence (until the client goes)
    /stall-head                      reads the request, never answers
    /cut?bytes=N&after=K             Content-Length N, K bytes, then the connection is closed
    /reset?bytes=N&after=K           as /cut, but the connection is reset
    /gate/<group>/<name>             waits until /_release?group=G&name=N (or 60 s), then answers
    /gatedfile/<group>/<path>        waits as /gate/<group>/<path> (the path decoded), then /file/<path>
Control (any listener; tests use the plain one with one-shot HTTP/1.0 calls)
    /_release?group=G[&name=N]       releases one named waiter, or every waiter of the group
    /_gates?group=G                  {"waiting": [...], "arrived": [...], "maxWaiting": m}
    /_log[?since=I]                  requests seen from index I on: listener, connection, method, path
                                     (control calls are not logged)
"""
import gzip
import http.server
import json
import os
import random
import signal
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

HOST = '127.0.0.1'


# ---- certificates ---------------------------------------------------------------------------

def openssl(*args, cwd):
    subprocess.run(['openssl', *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_ca(folder, name, subject):
    openssl('req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
            '-keyout', f'{name}.key', '-out', f'{name}.pem', '-days', '3650', '-subj', subject,
            '-addext', 'basicConstraints=critical,CA:TRUE',
            '-addext', 'keyUsage=critical,keyCertSign,cRLSign', cwd=folder)


def make_leaf(folder, name, ca, alt_names):
    with open(os.path.join(folder, f'{name}.ext'), 'w') as f:
        f.write('basicConstraints=CA:FALSE\n'
                'keyUsage=critical,digitalSignature\n'
                'extendedKeyUsage=serverAuth\n'
                f'subjectAltName={alt_names}\n')
    openssl('req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
            '-keyout', f'{name}.key', '-out', f'{name}.csr', '-subj', f'/CN={name}', cwd=folder)
    openssl('x509', '-req', '-in', f'{name}.csr', '-CA', f'{ca}.pem', '-CAkey', f'{ca}.key',
            '-set_serial', str(random.randrange(1, 1 << 62)), '-days', '825',
            '-extfile', f'{name}.ext', '-out', f'{name}.pem', cwd=folder)


def make_certificates(folder):
    make_ca(folder, 'ca', '/CN=Kelvra Test CA')
    make_ca(folder, 'other-ca', '/CN=Kelvra Untrusted CA')
    make_leaf(folder, 'trusted', 'ca', 'IP:127.0.0.1,DNS:localhost')
    make_leaf(folder, 'wronghost', 'ca', 'DNS:wrong-host.invalid')
    make_leaf(folder, 'untrusted', 'other-ca', 'IP:127.0.0.1,DNS:localhost')


# ---- shared state ---------------------------------------------------------------------------

class Gates:
    """Requests that wait until a control call lets them go, counted per group."""

    def __init__(self):
        self.lock = threading.Condition()
        self.waiting = {}   # group -> set of names
        self.arrived = {}   # group -> names in arrival order
        self.released = {}  # group -> names released before or while waiting
        self.max = {}

    def wait(self, group, name, timeout=60.0):
        with self.lock:
            self.waiting.setdefault(group, set()).add(name)
            self.arrived.setdefault(group, []).append(name)
            self.max[group] = max(self.max.get(group, 0), len(self.waiting[group]))
            self.lock.notify_all()
            end = time.monotonic() + timeout
            released = self.released.setdefault(group, set())
            while name not in released and time.monotonic() < end:
                self.lock.wait(end - time.monotonic())
            self.waiting[group].discard(name)
            released.discard(name)

    def release(self, group, name):
        with self.lock:
            if name:
                self.released.setdefault(group, set()).add(name)
            else:
                self.released.setdefault(group, set()).update(self.waiting.get(group, set()))
            self.lock.notify_all()

    def status(self, group):
        with self.lock:
            return {'waiting': sorted(self.waiting.get(group, set())),
                    'arrived': list(self.arrived.get(group, [])),
                    'maxWaiting': self.max.get(group, 0)}


GATES = Gates()
LOG_LOCK = threading.Lock()
LOG = []
FILES = ''
GEN_CACHE = {}
GEN_LOCK = threading.Lock()


def generated(size, seed):
    """size bytes from a seeded generator: a 64 KiB block of it repeated."""
    key = seed
    with GEN_LOCK:
        block = GEN_CACHE.get(key)
        if block is None:
            block = random.Random(seed).randbytes(65536)
            GEN_CACHE[key] = block
    whole, rest = divmod(size, len(block))
    return block, whole, rest


# ---- request handler ------------------------------------------------------------------------

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    server_version = 'KelvraFixture'
    sys_version = ''
    timeout = 120

    def setup(self):
        super().setup()
        if isinstance(self.connection, ssl.SSLSocket):
            self.connection.do_handshake()

    def log_message(self, format, *args):
        pass

    # Every method ends up here.
    def do_GET(self):
        self.body = b''
        length = self.headers.get('Content-Length')
        if length:
            self.body = self.rfile.read(int(length))
        url = urllib.parse.urlsplit(self.path)
        self.query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if not url.path.startswith('/_'):  # control calls stay out of the log
            with LOG_LOCK:
                LOG.append(self.log_entry())
        parts = url.path.split('/')
        route = parts[1] if len(parts) > 1 else ''
        handler = getattr(self, 'route_' + route.replace('-', '_'), None)
        if handler is None:
            return self.answer(404, b'no such endpoint')
        try:
            handler(parts[2:])
        except (BrokenPipeError, ConnectionResetError, ConnectionAbortedError, ssl.SSLError, OSError):
            self.close_connection = True

    do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_GET

    def log_entry(self):
        return {'listener': self.server.name, 'connection': f'{self.server.name}:{self.client_address[1]}',
                'method': self.command, 'path': self.path}

    def answer(self, status, body, content_type='text/plain', headers=()):
        self.send_response(status)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def head_only(self, length, content_type='application/octet-stream'):
        self.send_response(200)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(length))
        self.end_headers()
        self.wfile.flush()

    def number(self, name, default):
        return int(self.query.get(name, default))

    # -- endpoints --

    def route_echo(self, rest):
        answer = {'method': self.command, 'path': self.path,
                  'headers': {k.lower(): v for k, v in self.headers.items()},
                  'headerList': [[k, v] for k, v in self.headers.items()],
                  'body': self.body.decode('latin-1'), 'bodyHex': self.body.hex(),
                  'bodyLength': len(self.body),
                  'connection': f'{self.server.name}:{self.client_address[1]}'}
        self.answer(200, json.dumps(answer).encode(), 'application/json')

    def route_json(self, rest):
        self.answer(200, self.query.get('text', '').encode('utf-8', 'surrogateescape'), 'application/json')

    def route_status(self, rest):
        code = int(rest[0])
        self.answer(code, self.query.get('body', f'status {code}').encode())

    def route_redirect(self, rest):
        hops = int(rest[0])
        query = urllib.parse.urlsplit(self.path).query
        target = '/' + '/'.join(rest[1:]) if hops <= 1 else f'/redirect/{hops - 1}/' + '/'.join(rest[1:])
        if query:
            target += '?' + query
        self.answer(302, b'moved', headers=[('Location', target)])

    def route_redirect_url(self, rest):
        self.answer(302, b'moved', headers=[('Location', self.query['url'])])

    def route_gen(self, rest):
        size = int(rest[0])
        block, whole, tail = generated(size, self.number('seed', 1))
        self.head_only(size)
        if self.command == 'HEAD':
            return
        for _ in range(whole):
            self.wfile.write(block)
        self.wfile.write(block[:tail])

    def route_file(self, rest):
        name = urllib.parse.unquote('/'.join(rest))
        path = os.path.realpath(os.path.join(FILES, name))
        if not path.startswith(os.path.realpath(FILES) + os.sep) or not os.path.isfile(path):
            return self.answer(404, b'no such file')
        with open(path, 'rb') as f:
            data = f.read()
        self.answer(200, data, 'application/octet-stream')

    def route_gzip(self, rest):
        data = gzip.compress(self.query.get('text', '').encode())
        self.answer(200, data, headers=[('Content-Encoding', 'gzip')])

    def route_bad_encoding(self, rest):
        self.answer(200, b'these bytes are not a gzip stream', headers=[('Content-Encoding', 'gzip')])

    def route_drip(self, rest):
        size, every, chunk = self.number('bytes', 64), self.number('every', 200), self.number('chunk', 1)
        self.head_only(size)
        sent = 0
        while sent < size:
            n = min(chunk, size - sent)
            self.wfile.write(b'd' * n)
            self.wfile.flush()
            sent += n
            if sent < size:
                time.sleep(every / 1000.0)

    def hold(self):
        """Waits until the client closes the connection (or 120 s)."""
        self.connection.settimeout(120)
        try:
            while self.connection.recv(4096):
                pass
        except (OSError, ssl.SSLError):
            pass
        self.close_connection = True

    def route_stall(self, rest):
        size, after = self.number('bytes', 1000), self.number('after', 10)
        self.head_only(size)
        self.wfile.write(b's' * after)
        self.wfile.flush()
        self.hold()

    def route_stall_head(self, rest):
        self.hold()

    def route_cut(self, rest):
        size, after = self.number('bytes', 1000), self.number('after', 10)
        self.head_only(size)
        self.wfile.write(b'c' * after)
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def route_reset(self, rest):
        size, after = self.number('bytes', 1000), self.number('after', 10)
        self.head_only(size)
        self.wfile.write(b'r' * after)
        self.wfile.flush()
        time.sleep(0.05)
        raw = self.connection
        raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
        self.close_connection = True
        raw.close()

    def route_gate(self, rest):
        group, name = rest[0], rest[1]
        GATES.wait(group, name)
        self.answer(200, f'gate {group}/{name}'.encode())

    def route_gatedfile(self, rest):
        GATES.wait(rest[0], urllib.parse.unquote('/'.join(rest[1:])))
        self.route_file(rest[1:])

    def route__release(self, rest):
        GATES.release(self.query.get('group', ''), self.query.get('name', ''))
        self.answer(200, b'released')

    def route__gates(self, rest):
        self.answer(200, json.dumps(GATES.status(self.query.get('group', ''))).encode(), 'application/json')

    def route__log(self, rest):
        since = self.number('since', 0)
        with LOG_LOCK:
            entries = LOG[since:]
            count = len(LOG)
        self.answer(200, json.dumps({'count': count, 'entries': entries}).encode(), 'application/json')


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False
    request_queue_size = 128

    def __init__(self, name, context=None):
        self.name = name
        self.context = context
        super().__init__((HOST, 0), Handler)

    def get_request(self):
        sock, address = super().get_request()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.context:
            # The handshake runs on the request's own thread (Handler.setup), so a client that
            # stalls it blocks nobody else.
            sock = self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address


def silent_listener():
    """Accepts connections and never says a word."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((HOST, 0))
    listener.listen(64)
    held = []

    def accept():
        while True:
            conn, _ = listener.accept()
            held.append(conn)
    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def tls_context(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, f'{name}.pem'), os.path.join(folder, f'{name}.key'))
    return context


def serve(folder):
    global FILES
    FILES = os.path.join(folder, 'files')
    os.makedirs(FILES, exist_ok=True)
    servers = {
        'plain': Server('plain'),
        'trusted': Server('trusted', tls_context(folder, 'trusted')),
        'untrusted': Server('untrusted', tls_context(folder, 'untrusted')),
        'wronghost': Server('wronghost', tls_context(folder, 'wronghost')),
    }
    ports = {name: s.server_address[1] for name, s in servers.items()}
    ports['silent'] = silent_listener()
    ports['pid'] = os.getpid()
    ports['ca'] = os.path.join(folder, 'ca.pem')
    ports['otherCa'] = os.path.join(folder, 'other-ca.pem')
    ports['files'] = FILES
    for s in servers.values():
        threading.Thread(target=s.serve_forever, daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    temporary = os.path.join(folder, 'ports.json.tmp')
    with open(temporary, 'w') as f:
        json.dump(ports, f)
    os.replace(temporary, os.path.join(folder, 'ports.json'))
    while True:
        time.sleep(3600)


# ---- start and stop -------------------------------------------------------------------------

def alive(pid):
    """Whether the process still runs; a zombie (not yet reaped by init) has ended."""
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        pass
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def stop(folder):
    try:
        with open(os.path.join(folder, 'ports.json')) as f:
            pid = json.load(f)['pid']
    except (OSError, ValueError, KeyError):
        return 0
    os.remove(os.path.join(folder, 'ports.json'))
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return 0
    for _ in range(100):
        if not alive(pid):
            return 0
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    return 0


def start(folder):
    os.makedirs(folder, exist_ok=True)
    stop(folder)  # a server left behind by an interrupted run
    make_certificates(folder)
    return launch(folder, [os.path.abspath(__file__), 'serve', folder])


def launch(folder, command, what='net fixture'):
    """Starts the server script `command` in the background and waits for its ports.json."""
    log = open(os.path.join(folder, 'server.log'), 'w')
    process = subprocess.Popen([sys.executable, *command],
                               stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True, close_fds=True)
    ports = os.path.join(folder, 'ports.json')
    end = time.monotonic() + 20
    while time.monotonic() < end:
        if os.path.exists(ports):
            with open(ports) as f:
                print(f.read())
            return 0
        if process.poll() is not None:
            break
        time.sleep(0.05)
    process.kill()
    with open(os.path.join(folder, 'server.log')) as f:
        sys.stderr.write(f.read())
    sys.stderr.write(f'{what}: the server did not start\n')
    return 1


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ('start', 'stop', 'serve'):
        sys.stderr.write(__doc__)
        return 2
    command, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == 'serve':
        serve(folder)
        return 0
    return start(folder) if command == 'start' else stop(folder)


if __name__ == '__main__':
    sys.exit(main())
