# Starts the local cloud server as a child process on a free port with a fresh database, and talks
# to it over HTTP with urllib, as the clients do.
import itertools
import json
import os
import subprocess
import sys
import tempfile
import threading
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER = os.path.join(ROOT, "tools", "cloud", "server.py")

_phones = itertools.count(1)


def fresh_phone():
    """A phone number no other test of this run uses."""
    return f"139{os.getpid() % 10000:04d}{next(_phones):04d}"


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body
        try:
            self.json = json.loads(body.decode("utf-8")) if body else None
        except (UnicodeDecodeError, json.JSONDecodeError, RecursionError):
            # Not JSON, or nested deeper than the json module reads (a fault's deep answer).
            self.json = None

    @property
    def code(self):
        return self.json.get("code") if isinstance(self.json, dict) else None

    @property
    def data(self):
        return self.json.get("data") if isinstance(self.json, dict) else None

    @property
    def message(self):
        return self.json.get("message") if isinstance(self.json, dict) else None

    def __repr__(self):
        return f"<{self.status} {self.body[:300]!r}>"


class CloudServer:
    def __init__(self, test_mode=True, extra_args=(), db=None):
        self._dir = tempfile.TemporaryDirectory(prefix="cloud-test-")
        self.db = db or os.path.join(self._dir.name, "cloud.db")
        args = [sys.executable, SERVER, "--port", "0", "--db", self.db, *extra_args]
        if test_mode:
            args.append("--test-mode")
        self._stderr = open(os.path.join(self._dir.name, "stderr.log"), "wb")
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self._stderr)
        self.lines = []
        first = self._read_line(timeout=15)
        prefix = "cloud: listening on "
        if not first.startswith(prefix):
            self.stop()
            raise RuntimeError(f"server did not start: {first!r}")
        self.base = first[len(prefix):].strip()          # http://127.0.0.1:PORT/api
        self.root = self.base[:-len("/api")]
        threading.Thread(target=self._drain, daemon=True).start()

    def _read_line(self, timeout):
        box = []
        reader = threading.Thread(target=lambda: box.append(self.proc.stdout.readline()),
                                  daemon=True)
        reader.start()
        reader.join(timeout)
        line = box[0].decode("utf-8", "replace") if box else ""
        self.lines.append(line)
        return line

    def _drain(self):
        for line in self.proc.stdout:
            self.lines.append(line.decode("utf-8", "replace"))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self._stderr.close()
        self._dir.cleanup()

    # ---- requests -----------------------------------------------------------------------------

    def request(self, method, path, body=None, token=None, headers=None, raw=None, root=False,
                timeout=15):
        """One request to base + path (or root + path); never raises for an HTTP status."""
        url = (self.root if root else self.base) + path
        hdrs = dict(headers or {})
        data = raw
        if body is not None:
            data = json.dumps(body, ensure_ascii=False).encode("utf-8")
            hdrs.setdefault("Content-Type", "application/json")
        if token is not None:
            hdrs["Authorization"] = "Bearer " + token
        req = urllib.request.Request(url, data=data, method=method, headers=hdrs)
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                return Response(resp.status, resp.headers, resp.read())
        except urllib.error.HTTPError as err:
            with err:
                return Response(err.code, err.headers, err.read())

    def ok(self, method, path, body=None, token=None, **kw):
        """The `data` of a request that must succeed."""
        resp = self.request(method, path, body, token, **kw)
        if resp.status != 200 or resp.code != 0:
            raise AssertionError(f"{method} {path} failed: {resp!r}")
        return resp.data

    def test(self, method, path, body=None):
        """A test-channel request that must succeed."""
        return self.ok(method, path, body, root=True)

    # ---- accounts -----------------------------------------------------------------------------

    def owner(self, password="secret123", plat="desktop"):
        """A new owner account, logged in: (phone, token)."""
        phone = fresh_phone()
        self.test("POST", "/__test/accounts", {"phone": phone, "password": password})
        return phone, self.login(phone, password, plat=plat)

    def login(self, phone, password, code="1001", plat="desktop"):
        return self.ok("POST", "/auth/login", {"phone": phone, "password": password,
                                               "accountCode": code, "plat": plat,
                                               "deviceId": "test-device"})["token"]

    def member(self, phone, owner_token, password="member123", name="员工"):
        """A new team member of the owner, logged in: (member code, id, token)."""
        created = self.ok("POST", "/auth/subaccounts",
                          {"accounts": [{"name": name, "password": password}]}, owner_token)
        code = created["accounts"][0]["account_code"]
        listed = self.ok("GET", "/auth/subaccounts", token=owner_token)["subaccounts"]
        member_id = next(m["id"] for m in listed if m["account_code"] == code)
        return code, member_id, self.login(phone, password, code=code)

    def category(self, token, name, scope="shared"):
        return self.ok("POST", "/categories", {"name": name, "scope": scope}, token)["id"]

    def reply(self, token, category_id, title, content="内容"):
        return self.ok("POST", "/replies", {"title": title, "content": content,
                                            "category_id": category_id}, token)["id"]

    def all_replies(self, token):
        items, page = [], 1
        while True:
            data = self.ok("GET", f"/replies?page={page}&page_size=100", token=token)
            items.extend(data["list"])
            if len(items) >= data["total"] or not data["list"]:
                return items
            page += 1


class ServerTestCase:
    """Mixin: one server for the whole test class."""

    server_args = ()
    test_mode = True

    @classmethod
    def setUpClass(cls):
        cls.srv = CloudServer(test_mode=cls.test_mode, extra_args=cls.server_args)

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()
