"""Real servers on 127.0.0.1 for the driver's tests over virtual paths, each started and stopped by the test on a
port free at the time: nginx serving a folder (for /vsicurl/, its access log telling the bytes it sent), s3rver
(an S3-compatible object store from npm, for /vsis3/), a small HTTP server that misbehaves on purpose, and a Dask
cluster of one scheduler and three workers, each a process of its own."""

import ctypes
import json
import os
import secrets
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
from contextlib import contextmanager
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from osgeo import gdal

LOOPBACK = "127.0.0.1"
# How long a server may take to start, and how long a stopped one may take to end.
START_SECONDS = 30
STOP_SECONDS = 10
S3RVER_VERSION = "3.7.1"
HERE = os.path.dirname(os.path.abspath(__file__))


class ServerUnavailable(Exception):
    """A server's program is not installed and cannot be: the tests that need it skip, saying why."""


@contextmanager
def config_options(options):
    """GDAL configuration options set for the block, the earlier values put back after it."""
    earlier = {key: gdal.GetConfigOption(key) for key in options}
    for key, value in options.items():
        gdal.SetConfigOption(key, value)
    try:
        yield
    finally:
        for key, value in earlier.items():
            gdal.SetConfigOption(key, value)


def free_port():
    with socket.socket() as probe:
        probe.bind((LOOPBACK, 0))
        return probe.getsockname()[1]


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise TimeoutError("%s within %g s" % (what, seconds))


def accepts_connections(port):
    try:
        with socket.create_connection((LOOPBACK, port), timeout=1):
            return True
    except OSError:
        return False


def end_with_this_process():
    """Run in a child before it starts its program: the system ends the child (SIGTERM) when the test process
    ends, even by a crash, so that no server outlives its test."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start_process(command, **arguments):
    return subprocess.Popen(command, stdin=subprocess.DEVNULL, preexec_fn=end_with_this_process, **arguments)


def server_environment(**added):
    """The environment for a server program, which loads neither the plug-in nor the sanitizer runtimes that
    the tests preload for it."""
    environment = {key: value for key, value in os.environ.items() if key not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    environment.update(added)
    return environment


def stop_process(process):
    """Ends a process this module started: SIGTERM, then SIGKILL if it has not ended in STOP_SECONDS."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(STOP_SECONDS)


class Nginx:
    """nginx serving root at http://127.0.0.1:PORT/, its configuration, pid file, logs and temporary folders in
    a folder of its own. The access log has one line per request: method, path, status, bytes sent (headers
    and body) and the Range asked for."""

    CONFIG = """
worker_processes 1;
pid {folder}/nginx.pid;
error_log {folder}/error.log warn;
events {{ worker_connections 64; }}
http {{
    log_format served '$request_method $uri $status $bytes_sent "$http_range"';
    access_log {folder}/access.log served;
    client_body_temp_path {folder}/body;
    proxy_temp_path {folder}/proxy;
    fastcgi_temp_path {folder}/fastcgi;
    uwsgi_temp_path {folder}/uwsgi;
    scgi_temp_path {folder}/scgi;
    default_type application/octet-stream;
    server {{
        listen {address}:{port};
        root {root};
    }}
}}
"""

    def __init__(self, root):
        if shutil.which("nginx") is None and not os.path.exists("/usr/sbin/nginx"):
            raise ServerUnavailable("nginx is not installed (Debian: nginx-light)")
        self.root = root
        self.folder = tempfile.mkdtemp(prefix="geospot-nginx-")
        self.process = None
        self.port = None
        # nginx's workers run as an unprivileged user when started by root: they must be able to read root.
        os.chmod(root, 0o755)

    def start(self):
        for _ in range(3):
            self.port = free_port()
            config = os.path.join(self.folder, "nginx.conf")
            with open(config, "w", encoding="ascii") as text:
                text.write(self.CONFIG.format(folder=self.folder, address=LOOPBACK, port=self.port, root=self.root))
            command = [shutil.which("nginx") or "/usr/sbin/nginx", "-p", self.folder, "-c", config,
                       "-e", os.path.join(self.folder, "error.log"), "-g", "daemon off;"]
            self.process = start_process(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         env=server_environment())
            try:
                wait_until(lambda: self.process.poll() is not None or accepts_connections(self.port),
                           START_SECONDS, "nginx listening")
            except TimeoutError:
                stop_process(self.process)
                raise
            if self.process.poll() is None:
                return self
            # Most likely another process took the port in between: try another.
        raise RuntimeError("nginx did not start: %s" % self.process.stderr.read().decode(errors="replace"))

    def stop(self):
        if self.process is not None:
            stop_process(self.process)
            self.process.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def url(self, name):
        return "http://%s:%d/%s" % (LOOPBACK, self.port, name)

    def requests(self):
        """The requests logged so far, as (method, path, status, bytes sent, range)."""
        path = os.path.join(self.folder, "access.log")
        if not os.path.exists(path):
            return []
        logged = []
        with open(path, encoding="ascii") as text:
            for line in text:
                method, uri, status, sent, asked = line.rstrip("\n").split(" ", 4)
                logged.append((method, uri, int(status), int(sent), asked.strip('"')))
        return logged

    def bytes_served(self, name=None):
        """The bytes sent so far (for requests of /NAME alone when given), once the log has stopped growing:
        nginx logs a request after its response has gone."""
        def total():
            return sum(entry[3] for entry in self.requests() if name is None or entry[1] == "/" + name)
        previous = -1
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            current = total()
            if current == previous:
                return current
            previous = current
            time.sleep(0.1)
        return total()

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *_):
        self.stop()


def install_s3rver(prefix):
    """s3rver at the pinned version in PREFIX/node_modules, from the lock file beside this module; installed
    by npm when it is not there yet."""
    installed = os.path.join(prefix, "node_modules", "s3rver", "package.json")
    if os.path.exists(installed):
        with open(installed, encoding="utf-8") as text:
            if json.load(text).get("version") == S3RVER_VERSION:
                return
    npm = shutil.which("npm")
    if npm is None:
        raise ServerUnavailable("npm is not installed (Debian: npm), so s3rver cannot be")
    os.makedirs(prefix, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copyfile(os.path.join(HERE, "s3rver", name), os.path.join(prefix, name))
    done = subprocess.run([npm, "ci", "--no-audit", "--no-fund", "--prefix", prefix], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=600, check=False, env=server_environment())
    if done.returncode != 0:
        raise ServerUnavailable("npm could not install s3rver %s: %s" % (S3RVER_VERSION, done.stderr[-2000:]))


class ObjectStore:
    """s3rver on 127.0.0.1, storing in a folder of its own, with one bucket and a key pair made for this run
    alone (s3rver refuses requests under any other key; it does not check version 4 signatures). gdal_options()
    are the GDAL configuration options that make /vsis3/BUCKET/... reach it."""

    def __init__(self, prefix, bucket="geospot"):
        install_s3rver(prefix)
        self.prefix = prefix
        self.bucket = bucket
        self.folder = tempfile.mkdtemp(prefix="geospot-s3-")
        self.access_key = "test-" + secrets.token_hex(8)
        self.secret_key = secrets.token_hex(20)
        self.process = None
        self.port = None

    def start(self):
        environment = server_environment(NODE_PATH=os.path.join(self.prefix, "node_modules"),
                                         S3_TEST_ACCESS_KEY_ID=self.access_key,
                                         S3_TEST_SECRET_ACCESS_KEY=self.secret_key)
        self.process = start_process(
            [shutil.which("node") or "node", os.path.join(HERE, "s3rver", "serve.js"), self.folder, self.bucket],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
        # The launcher prints the port the system gave it once it listens.
        ready, _, _ = select.select([self.process.stdout], [], [], START_SECONDS)
        line = self.process.stdout.readline().decode().strip() if ready else ""
        if not line.isdigit():
            stop_process(self.process)
            raise RuntimeError("s3rver did not start: %s" % self.process.stderr.read().decode(errors="replace"))
        self.port = int(line)
        return self

    def stop(self):
        if self.process is not None:
            stop_process(self.process)
            self.process.stdout.close()
            self.process.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def gdal_options(self):
        return {
            "AWS_S3_ENDPOINT": "%s:%d" % (LOOPBACK, self.port),
            "AWS_HTTPS": "NO",
            "AWS_VIRTUAL_HOSTING": "FALSE",
            "AWS_ACCESS_KEY_ID": self.access_key,
            "AWS_SECRET_ACCESS_KEY": self.secret_key,
            "AWS_REGION": "us-east-1",
            # No credentials or settings of the machine's own user.
            "AWS_CONFIG_FILE": os.devnull,
            "CPL_AWS_CREDENTIALS_FILE": os.devnull,
        }

    def path(self, key):
        return "/vsis3/%s/%s" % (self.bucket, key)

    def upload(self, local_path, key):
        """Puts the file's bytes at KEY through GDAL's own /vsis3/ writer."""
        with open(local_path, "rb") as source:
            data = source.read()
        with config_options(self.gdal_options()):
            target = gdal.VSIFOpenL(self.path(key), "wb")
            if target is None:
                raise RuntimeError("cannot write %s" % self.path(key))
            try:
                if data and gdal.VSIFWriteL(data, 1, len(data), target) != len(data):
                    raise RuntimeError("short write to %s" % self.path(key))
            finally:
                if gdal.VSIFCloseL(target) != 0:
                    raise RuntimeError("cannot finish %s" % self.path(key))

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *_):
        self.stop()


class FaultyHttpServer:
    """An HTTP/1.1 server on 127.0.0.1 that serves FILES (a name to its bytes and how it misbehaves) with range
    requests, and answers 404 for any other name. Ways to misbehave:
      ("ok", None)        serve the bytes
      ("cut", offset)     answer a range that reaches past offset with its full length announced, send the bytes
                          before offset, and close the connection
      ("stall", offset)   the same, but then send nothing more until the server stops or STALL_SECONDS pass
    """

    STALL_SECONDS = 60

    def __init__(self, files):
        self.files = files
        self.stopping = threading.Event()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *_):
                pass

            def do_HEAD(self):
                self.answer(with_body=False)

            def do_GET(self):
                self.answer(with_body=True)

            def answer(self, with_body):
                found = server.files.get(self.path.lstrip("/"))
                if found is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                data, (behaviour, offset) = found
                first, last = self.asked_range(len(data))
                self.send_response(206 if self.headers.get("Range") else 200)
                self.send_header("Accept-Ranges", "bytes")
                self.send_header("Content-Length", str(last + 1 - first))
                if self.headers.get("Range"):
                    self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(data)))
                self.end_headers()
                if not with_body:
                    return
                if behaviour == "ok" or last < offset:
                    self.wfile.write(data[first:last + 1])
                    return
                self.wfile.write(data[first:max(first, offset)])
                self.wfile.flush()
                if behaviour == "stall":
                    server.stopping.wait(FaultyHttpServer.STALL_SECONDS)
                self.close_connection = True

            def asked_range(self, length):
                asked = self.headers.get("Range", "")
                if not asked.startswith("bytes="):
                    return 0, length - 1
                first, _, last = asked[len("bytes="):].partition("-")
                return int(first), min(int(last) if last else length - 1, length - 1)

        self.httpd = ThreadingHTTPServer((LOOPBACK, 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def url(self, name):
        return "http://%s:%d/%s" % (LOOPBACK, self.port, name)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(STOP_SECONDS)


class DaskCluster:
    """A Dask distributed cluster on 127.0.0.1: dask-scheduler and WORKERS dask-worker processes of one thread
    each, started as separate processes with ENVIRONMENT added to theirs (where GDAL finds the plug-in)."""

    def __init__(self, environment, workers=3):
        for program in ("dask-scheduler", "dask-worker"):
            if shutil.which(program) is None:
                raise ServerUnavailable("%s is not installed (Debian: python3-distributed)" % program)
        self.environment = dict(os.environ, **environment)
        self.worker_count = workers
        self.folder = tempfile.mkdtemp(prefix="geospot-dask-")
        self.scheduler_file = os.path.join(self.folder, "scheduler.json")
        self.processes = []
        self.client = None

    def start(self):
        from distributed import Client

        self.launch(["dask-scheduler", "--host", LOOPBACK, "--port", "0", "--no-dashboard",
                     "--scheduler-file", self.scheduler_file], "scheduler")
        wait_until(lambda: os.path.exists(self.scheduler_file), START_SECONDS, "the Dask scheduler started")
        for number in range(self.worker_count):
            self.launch(["dask-worker", "--scheduler-file", self.scheduler_file, "--host", LOOPBACK,
                         "--nthreads", "1", "--no-nanny", "--no-dashboard", "--name", "worker-%d" % number,
                         "--local-directory", os.path.join(self.folder, "worker-%d" % number),
                         "--death-timeout", "60"], "worker-%d" % number)
        self.client = Client(scheduler_file=self.scheduler_file, timeout=START_SECONDS)
        self.client.wait_for_workers(self.worker_count, timeout=START_SECONDS)
        return self

    def launch(self, command, name):
        log = open(os.path.join(self.folder, name + ".log"), "wb")
        self.processes.append(start_process(command, stdout=log, stderr=log, env=self.environment, cwd=self.folder))
        log.close()

    def worker_pids(self):
        return [process.pid for process in self.processes[1:]]

    def stop(self):
        if self.client is not None:
            self.client.close(timeout=STOP_SECONDS)
        # Workers first, so that none waits for a scheduler that has gone.
        for process in reversed(self.processes):
            stop_process(process)
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *_):
        self.stop()
