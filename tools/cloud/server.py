#!/usr/bin/env python3
# Local stand-in for the cloud server: serves the whole endpoint catalogue under "/api" and the web
# site's pages at the root, on 127.0.0.1, with its data in one SQLite file.
#
#   python3 tools/cloud/server.py --port 18650 --db PATH [--seed-demo] [--test-mode]
#
# The first line on standard output is "cloud: listening on http://127.0.0.1:PORT/api"; with
# --port 0 the system picks the port.
import argparse
import collections
import itertools
import json
import os
import signal
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import accounts  # noqa: E402
import demo  # noqa: E402
import faults  # noqa: E402
import routes  # noqa: E402
import testchannel  # noqa: E402
import website  # noqa: E402
from common import ApiError  # noqa: E402
from db import Store  # noqa: E402

HOST = "127.0.0.1"
MAX_BODY = 8 * 1024 * 1024
REQUEST_LOG_SIZE = 2000
ALLOWED_METHODS = "GET, POST, PUT, PATCH, DELETE, OPTIONS"
ALLOWED_HEADERS = "Authorization, Content-Type"


class App:
    """What every request thread shares: the store, the faults, the test-mode logs."""

    def __init__(self, store, test_mode, verbose):
        self.store = store
        self.test_mode = test_mode
        self.verbose = verbose
        self.faults = faults.FaultBoard()
        self.routes = routes.build(self)
        self._lock = threading.Lock()
        self._sms = collections.deque(maxlen=500)
        self._requests = collections.deque(maxlen=REQUEST_LOG_SIZE)
        self._seq = itertools.count(1)

    def deliver_sms(self, phone, purpose, code):
        # This server's console is the SMS gateway: the code is shown there so that a person can
        # register by hand, and kept for the test channel.
        print(f"cloud: SMS to {phone} ({purpose}): {code}", file=sys.stderr, flush=True)
        with self._lock:
            self._sms.append({"phone": phone, "purpose": purpose, "sms_code": code,
                              "sent_at": time.time()})

    def sms_outbox(self):
        with self._lock:
            return list(self._sms)

    def note_request(self, req):
        if not self.test_mode:
            return None
        entry = {"seq": next(self._seq), "method": req.method, "path": req.path,
                 "query": req.raw_query, "headers": dict(req.headers.items()),
                 "body": req.body.decode("utf-8", "replace"), "status": None,
                 "time": time.time()}
        with self._lock:
            self._requests.append(entry)
        return entry

    def request_log(self):
        with self._lock:
            return [dict(e) for e in self._requests]

    def clear_request_log(self):
        with self._lock:
            self._requests.clear()

    def clear_logs(self):
        with self._lock:
            self._requests.clear()
            self._sms.clear()


class Request:
    def __init__(self, method, target, headers, body):
        url = urllib.parse.urlsplit(target)
        self.method = method
        self.path = urllib.parse.unquote(url.path) or "/"
        self.raw_query = url.query
        self.query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query,
                                                                 keep_blank_values=True).items()}
        self.headers = headers
        self.body = body
        self.user = None
        self._json = None

    def json(self):
        """The body as JSON; an empty body reads as {}."""
        if self._json is None:
            if not self.body.strip():
                self._json = {}
            else:
                try:
                    self._json = json.loads(self.body.decode("utf-8"))
                except (UnicodeDecodeError, json.JSONDecodeError):
                    raise ApiError(400, 40000, "请求体不是有效的 JSON") from None
        return self._json


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelmarinthCloud/1"
    # Headers and body leave in separate writes; with Nagle's algorithm the body would wait for
    # the client's delayed acknowledgement (about 40 ms a request), which servers in production
    # switch off as well.
    disable_nagle_algorithm = True
    app = None       # set on the class built by serve()
    site_only = False

    # ---- plumbing ---------------------------------------------------------------------------

    def log_message(self, fmt, *args):
        if self.app.verbose:
            sys.stderr.write("cloud: %s %s\n" % (self.address_string(), fmt % args))

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            chunks, size = [], 0
            while True:
                line = self.rfile.readline(1024)
                length = int(line.split(b";")[0].strip() or b"0", 16)
                if length == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                size += length
                if size > MAX_BODY:
                    raise ApiError(413, 41300, "请求体过大")
                chunks.append(self.rfile.read(length))
                self.rfile.readline(1024)
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY:
            raise ApiError(413, 41300, "请求体过大")
        return self.rfile.read(length) if length > 0 else b""

    def _cors_headers(self):
        origin = self.headers.get("Origin")
        if not origin:
            return []
        return [("Access-Control-Allow-Origin", origin),
                ("Access-Control-Allow-Credentials", "true"),
                ("Vary", "Origin")]

    def _send(self, status, content_type, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in list(self._cors_headers()) + list(extra):
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _send_json(self, status, payload):
        self._send(status, "application/json; charset=utf-8",
                   json.dumps(payload, ensure_ascii=False).encode("utf-8"))

    def _send_envelope(self, status, code, message, data=None):
        self._send_json(status, {"code": code, "message": message, "data": data})

    def _drop(self):
        """Ends the connection without a byte of answer."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _send_truncated(self, status, content_type, body):
        """Announces the whole body, sends half of it and hangs up."""
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in self._cors_headers():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body[:len(body) // 2])
        self.wfile.flush()
        self._drop()

    def _send_stalled(self, status, content_type, body, stall_s):
        """Announces the whole body, sends half of it, waits, then sends the rest."""
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in self._cors_headers():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body[:len(body) // 2])
        self.wfile.flush()
        time.sleep(stall_s)
        try:
            self.wfile.write(body[len(body) // 2:])
            self.wfile.flush()
        except OSError:
            self.close_connection = True  # the client gave up waiting

    # ---- one request ------------------------------------------------------------------------

    def _handle(self):
        try:
            body = self._read_body()
        except (ApiError, ValueError) as err:
            self.close_connection = True
            status, code, msg = ((err.status, err.code, err.message) if isinstance(err, ApiError)
                                 else (400, 40000, "请求体无法读取"))
            self._send_envelope(status, code, msg)
            return
        req = Request(self.command, self.path, self.headers, body)
        api_path = req.path[4:] if req.path.startswith("/api/") else None

        test_path = api_path if api_path is not None else req.path
        if test_path == "/__test" or test_path.startswith("/__test/"):
            if self.app.test_mode and not self.site_only:
                if req.method == "OPTIONS":
                    self._preflight()
                else:
                    self._answer(lambda: testchannel.handle(self.app, req, test_path[7:]))
            else:
                self._not_found()
            return

        entry = self.app.note_request(req)
        fault = self.app.faults.take(req.method, req.path, req.query)
        if fault is not None:
            if fault["hold"]:
                self.app.faults.hold(fault, req.method, req.path)
            if fault["delay_ms"]:
                time.sleep(fault["delay_ms"] / 1000.0)
            answer = faults.answer_of(fault)
            if fault["drop"]:
                self._drop()
                return
            if fault["truncate"] or fault["stall_ms"]:
                status, ctype, payload = answer or (200, "application/json; charset=utf-8",
                                                    b'{"code":0,"message":"ok","data":{}}')
                self._note(entry, status)
                if fault["truncate"]:
                    self._send_truncated(status, ctype, payload)
                else:
                    self._send_stalled(status, ctype, payload, fault["stall_ms"] / 1000.0)
                return
            if answer is not None:
                self._note(entry, answer[0])
                self._send(*answer)
                return

        if req.method == "OPTIONS":
            self._preflight()
            self._note(entry, 204)
            return
        if api_path is None or self.site_only:
            self._note(entry, self._site(req))
            return
        self._note(entry, self._api(req, api_path))

    @staticmethod
    def _note(entry, status):
        if entry is not None:
            entry["status"] = status

    def _preflight(self):
        asked = self.headers.get("Access-Control-Request-Headers")
        extra = [("Access-Control-Allow-Methods", ALLOWED_METHODS),
                 ("Access-Control-Allow-Headers", asked or ALLOWED_HEADERS),
                 ("Access-Control-Max-Age", "600")]
        if self.headers.get("Access-Control-Request-Private-Network"):
            extra.append(("Access-Control-Allow-Private-Network", "true"))
        self._send(204, "text/plain; charset=utf-8", b"", extra)

    def _not_found(self):
        self._send_envelope(404, 40400, "接口不存在")
        return 404

    def _site(self, req):
        page = website.page(req.path) if req.method in ("GET", "HEAD") else None
        if page is None:
            return self._not_found()
        self._send(200, "text/html; charset=utf-8", page)
        return 200

    def _answer(self, produce):
        """Runs produce() and sends its result in the envelope, or its refusal."""
        try:
            data = produce()
        except ApiError as err:
            self._send_envelope(err.status, err.code, err.message)
            return err.status
        except Exception as err:  # noqa: BLE001 - a fault of this server must still answer
            print(f"cloud: internal error: {err!r}", file=sys.stderr, flush=True)
            self._send_envelope(500, 50000, "服务器内部错误")
            return 500
        self._send_envelope(200, 0, "ok", data)
        return 200

    def _api(self, req, api_path):
        found = routes.find(self.app.routes, req.method, api_path)
        if found is None:
            return self._not_found()
        if found == "method":
            self._send_envelope(405, 40500, "请求方法不被支持")
            return 405
        bearer, fn, groups = found

        def produce():
            if bearer:
                req.user = accounts.authenticate(self.app.store, req.headers.get("Authorization"))
            return fn(req, *groups)

        return self._answer(produce)

    def _dispatch(self):
        try:
            self._handle()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_OPTIONS = do_HEAD = _dispatch


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128   # the native panel starts several requests at once


def serve(app, port, site_only=False):
    handler = type("BoundHandler", (Handler,), {"app": app, "site_only": site_only})
    return Server((HOST, port), handler)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Local stand-in for the cloud server.")
    parser.add_argument("--port", type=int, default=18650, help="0 picks a free port")
    parser.add_argument("--db", required=True, help="SQLite file (created when missing)")
    parser.add_argument("--seed-demo", action="store_true", help="create the demo account")
    parser.add_argument("--test-mode", action="store_true", help="open the /__test channel")
    parser.add_argument("--site-port", type=int, default=None,
                        help="also serve the site pages alone on this port (the clients open "
                             "the site of a loopback server on port 8082)")
    parser.add_argument("--verbose", action="store_true", help="log every request to stderr")
    args = parser.parse_args(argv)

    store = Store(args.db)
    app = App(store, args.test_mode, args.verbose)
    httpd = serve(app, args.port)
    lines = [f"cloud: listening on http://{HOST}:{httpd.server_address[1]}/api"]
    site_httpd = None
    if args.site_port is not None:
        try:
            site_httpd = serve(app, args.site_port, site_only=True)
            lines.append(f"cloud: site pages on http://{HOST}:{site_httpd.server_address[1]}/")
        except OSError as err:
            lines.append(f"cloud: site port {args.site_port} not available ({err.strerror})")
    if args.test_mode:
        lines.append("cloud: test channel open under /__test")
    if args.seed_demo:
        lines.extend(demo.seed(store))
    print("\n".join(lines), flush=True)

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    if site_httpd is not None:
        threading.Thread(target=site_httpd.serve_forever, daemon=True).start()
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        httpd.server_close()
        if site_httpd is not None:
            site_httpd.shutdown()
            site_httpd.server_close()
        store.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
