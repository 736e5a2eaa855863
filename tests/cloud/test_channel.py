# What browsers and tests need around the endpoints: CORS, armed faults, the request log, and a
# test channel that only a test-mode start opens.
import http.client
import json
import os
import tempfile
import threading
import time
import unittest
import urllib.error

from harness import CloudServer, ServerTestCase

ORIGIN = "http://127.0.0.1:5555"


class Cors(ServerTestCase, unittest.TestCase):
    def preflight(self, path, method, headers=None):
        hdrs = {"Origin": ORIGIN, "Access-Control-Request-Method": method}
        hdrs.update(headers or {})
        return self.srv.request("OPTIONS", path, headers=hdrs)

    def test_preflight(self):
        for path, method in [("/replies", "POST"), ("/replies/7", "PUT"), ("/replies/7", "DELETE"),
                             ("/auth/subaccounts/3", "PATCH"), ("/auth/me", "GET"),
                             ("/auth/login", "POST")]:
            with self.subTest(path=path, method=method):
                resp = self.preflight(path, method, {
                    "Access-Control-Request-Headers": "authorization,content-type"})
                self.assertIn(resp.status, (200, 204))
                self.assertEqual(resp.headers["Access-Control-Allow-Origin"], ORIGIN)
                self.assertIn(method, resp.headers["Access-Control-Allow-Methods"])
                allowed = resp.headers["Access-Control-Allow-Headers"].lower()
                self.assertIn("authorization", allowed)
                self.assertIn("content-type", allowed)
                self.assertEqual(resp.headers["Access-Control-Allow-Credentials"], "true")
        default = self.preflight("/replies", "POST").headers["Access-Control-Allow-Headers"]
        self.assertEqual(default, "Authorization, Content-Type")

    def test_answers_carry_the_origin_so_a_page_can_read_them(self):
        _, token = self.srv.owner()
        cases = [("GET", "/replies/version", token, 200), ("GET", "/replies/version", None, 401),
                 ("GET", "/nothing", None, 404), ("GET", "/auth/captcha", None, 200)]
        for method, path, tok, status in cases:
            with self.subTest(path=path, status=status):
                resp = self.srv.request(method, path, token=tok, headers={"Origin": ORIGIN})
                self.assertEqual(resp.status, status)
                self.assertEqual(resp.headers["Access-Control-Allow-Origin"], ORIGIN)
        self.srv.test("POST", "/__test/fault", {"path": "/replies/version", "status": 503,
                                                "times": 1})
        resp = self.srv.request("GET", "/replies/version", token=token,
                                headers={"Origin": ORIGIN})
        self.assertEqual((resp.status, resp.headers["Access-Control-Allow-Origin"]),
                         (503, ORIGIN))
        self.assertIsNone(self.srv.request("GET", "/replies/version", token=token)
                          .headers["Access-Control-Allow-Origin"])


class Faults(ServerTestCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        _, cls.token = cls.srv.owner()

    def tearDown(self):
        self.srv.test("DELETE", "/__test/faults")

    def arm(self, **rule):
        return self.srv.test("POST", "/__test/fault", rule)

    def version(self, **kw):
        return self.srv.request("GET", "/replies/version", token=self.token, **kw)

    def test_answers(self):
        cases = [
            ("status alone", dict(status=500), 500, None, "application/json"),
            ("status and raw body", dict(status=502, body="<html>Bad Gateway</html>"), 502,
             b"<html>Bad Gateway</html>", "text/html"),
            ("status and JSON", dict(status=401, json={"code": 40101, "message": ""}), 401,
             b'{"code": 40101, "message": ""}', "application/json"),
            ("JSON alone", dict(json={"code": 0}), 200, b'{"code": 0}', "application/json"),
            ("own content type", dict(status=200, body="oops", content_type="text/plain"), 200,
             b"oops", "text/plain"),
        ]
        for name, rule, status, body, ctype in cases:
            with self.subTest(name):
                self.arm(path="/replies/version", times=1, **rule)
                resp = self.version()
                self.assertEqual(resp.status, status)
                self.assertTrue(resp.headers["Content-Type"].startswith(ctype))
                if body is not None:
                    self.assertEqual(resp.body, body)
                else:
                    self.assertNotEqual(resp.code, 0)
                self.assertEqual(self.version().code, 0, "the fault was for one request")

    def test_a_deep_answer(self):
        cases = [
            ("arrays", dict(deep=3), '{"code":0,"message":"ok","data":{"user":[[[]]]}}', 200),
            ("objects", dict(deep=3, deep_kind="object"),
             '{"code":0,"message":"ok","data":{"user":{"a":{"a":{}}}}}', 200),
            ("with a status", dict(deep=1, status=503), '{"code":0,"message":"ok","data":{"user":[]}}', 503),
        ]
        for name, rule, body, status in cases:
            with self.subTest(name):
                self.arm(path="/replies/version", times=1, **rule)
                resp = self.version()
                self.assertEqual((resp.status, resp.body.decode()), (status, body))
                self.assertTrue(resp.headers["Content-Type"].startswith("application/json"))
        self.arm(path="/replies/version", times=1, deep=20000)
        resp = self.version()
        self.assertEqual(resp.body.count(b"["), 20000)
        self.assertTrue(resp.body.endswith(b"]" * 20000 + b"}}"))
        self.assertEqual(self.version().code, 0, "the fault was for one request")

    def test_which_requests_a_fault_hits(self):
        cases = [
            ("its path only", dict(path="/replies/version"),
             [("GET", "/replies/version", True), ("GET", "/categories", False)]),
            ("the /api prefix is optional", dict(path="/api/categories"),
             [("GET", "/categories", True)]),
            ("a prefix", dict(path="/replies*"),
             [("GET", "/replies?page=1&page_size=100", True), ("GET", "/replies/version", True),
              ("GET", "/categories", False)]),
            ("every path", dict(path="*"),
             [("GET", "/categories", True), ("GET", "/portal.html", True)]),
            ("one method", dict(path="/categories", method="post"),
             [("GET", "/categories", False), ("POST", "/categories", True)]),
            ("query parameters", dict(path="/replies", query={"page": "2", "page_size": "100"}),
             [("GET", "/replies?page=2&page_size=100", True), ("GET", "/replies?page_size=100&page=2", True),
              ("GET", "/replies?page=1&page_size=100", False), ("GET", "/replies?page=2", False),
              ("GET", "/replies?page=20&page_size=100", False)]),
        ]
        for name, rule, probes in cases:
            with self.subTest(name):
                self.arm(status=418, **rule)
                for method, path, hit in probes:
                    root = path.endswith(".html")
                    resp = self.srv.request(method, path, {"name": "x"} if method == "POST" else
                                            None, self.token, root=root)
                    self.assertEqual(resp.status == 418, hit, f"{method} {path}")
                self.srv.test("DELETE", "/__test/faults")

    def test_count_and_clearing(self):
        self.arm(path="/replies/version", status=500, times=2)
        self.assertEqual([self.version().status for _ in range(3)], [500, 500, 200])

        fault = self.arm(path="/replies/version", status=500)
        self.assertEqual([self.version().status for _ in range(3)], [500, 500, 500])
        self.assertEqual(self.srv.test("GET", "/__test/faults")[0]["hits"], 3)
        self.srv.test("DELETE", f"/__test/faults/{fault['id']}")
        self.assertEqual(self.version().status, 200)

    def test_a_preflight_is_only_hit_when_named(self):
        self.arm(path="*", status=500)
        headers = {"Origin": ORIGIN, "Access-Control-Request-Method": "GET"}
        self.assertEqual(self.srv.request("OPTIONS", "/replies/version", headers=headers).status,
                         204)
        self.arm(path="*", method="OPTIONS", status=500)
        self.assertEqual(self.srv.request("OPTIONS", "/replies/version", headers=headers).status,
                         500)

    def test_a_delayed_request_blocks_no_other(self):
        self.arm(path="/app/version", delay_ms=3000, times=1)
        slow = {}
        thread = threading.Thread(target=lambda: slow.update(
            resp=self.srv.request("GET", "/app/version?current=1.0.7")))
        thread.start()
        try:
            self.assertEqual(self.version().code, 0)
            self.assertTrue(thread.is_alive(), "the other request was answered first")
        finally:
            thread.join(10)
        self.assertEqual(slow["resp"].code, 0, "after its delay the request is answered normally")

    def test_a_held_request_waits_for_its_release(self):
        def until(what, check):
            deadline = time.monotonic() + 10
            while not check():
                self.assertLess(time.monotonic(), deadline, what)
                time.sleep(0.02)

        cases = [
            ("released by its fault", lambda f: self.srv.test("POST", "/__test/release",
                                                             {"id": f["id"]})["released"] == 1),
            ("released by any fault", lambda f: self.srv.test("POST", "/__test/release", {})),
            ("released by clearing the faults", lambda f: self.srv.test("DELETE",
                                                                       "/__test/faults")),
        ]
        for name, release in cases:
            with self.subTest(name):
                fault = self.arm(path="/replies/version", hold=True,
                                 json={"code": 0, "data": {"v": "held"}}, times=1)
                answers = {}
                thread = threading.Thread(target=lambda: answers.update(resp=self.version()))
                thread.start()
                try:
                    until("the request is held", lambda: self.srv.test("GET", "/__test/held") == [
                        {"id": fault["id"], "method": "GET", "path": "/api/replies/version"}])
                    self.assertNotEqual(self.version().data["v"], "held",
                                        "the next request is not held")
                    self.assertTrue(thread.is_alive(), "held until released")
                    release(fault)
                finally:
                    thread.join(10)
                self.assertEqual(answers["resp"].data, {"v": "held"},
                                 "then answered as the rule says")
                self.assertEqual(self.srv.test("GET", "/__test/held"), [])

    def test_a_dropped_connection_gets_no_answer(self):
        self.arm(path="/replies/version", drop=True, times=1)
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError,
                                urllib.error.URLError)):
            self.version()
        self.assertEqual(self.version().code, 0)

    def test_a_truncated_body(self):
        self.arm(path="/replies/version", truncate=True, times=1)
        with self.assertRaises(http.client.IncompleteRead):
            self.version()
        self.assertEqual(self.version().code, 0)

    def test_a_stalled_body(self):
        self.arm(path="/replies/version", stall_ms=1500, json={"code": 0, "data": {"v": 7}},
                 times=1)
        conn = http.client.HTTPConnection(self.srv.base.split("//")[1].split("/")[0], timeout=10)
        try:
            start = time.monotonic()
            conn.request("GET", "/api/replies/version",
                         headers={"Authorization": "Bearer " + self.token})
            resp = conn.getresponse()
            head_after = time.monotonic() - start
            body = resp.read()
            body_after = time.monotonic() - start
        finally:
            conn.close()
        self.assertEqual(resp.status, 200)
        self.assertLess(head_after, 1.0, "the head comes at once")
        self.assertGreaterEqual(body_after, 1.4, "the body waits")
        self.assertEqual(json.loads(body), {"code": 0, "data": {"v": 7}})
        self.assertEqual(self.version().code, 0)

    def test_bad_fault_rules(self):
        for rule in ({"status": 99}, {"status": "500"}, {"times": 0}, {"delay_ms": -1},
                     {"stall_ms": -5}, {"stall_ms": "1"}, {"hold": 1}, {"deep": 0},
                     {"deep": True}, {"deep": 1000001}, {"deep": 5, "deep_kind": "tree"},
                     {"colour": "red"}, {"body": {"x": 1}}, {"query": "page=2"},
                     {"query": {"page": 2}}):
            with self.subTest(rule=rule):
                resp = self.srv.request("POST", "/__test/fault", rule, root=True)
                self.assertEqual(resp.status, 400)
        self.assertEqual(self.srv.test("GET", "/__test/faults"), [])


class RequestLogAndReset(ServerTestCase, unittest.TestCase):
    def test_request_log(self):
        _, token = self.srv.owner()
        self.srv.test("DELETE", "/__test/requests")
        self.srv.ok("POST", "/categories", {"name": "日志"}, token)
        self.srv.ok("GET", "/replies?page=1&page_size=100", token=token)
        log = self.srv.test("GET", "/__test/requests")
        self.assertEqual([(e["method"], e["path"], e["query"], e["status"]) for e in log],
                         [("POST", "/api/categories", "", 200),
                          ("GET", "/api/replies", "page=1&page_size=100", 200)])
        self.assertEqual(log[0]["body"], '{"name": "日志"}')
        self.assertEqual(log[0]["headers"]["Authorization"], "Bearer " + token)
        only = self.srv.test("GET", "/__test/requests?path=/replies&method=get")
        self.assertEqual([e["path"] for e in only], ["/api/replies"])

    def test_reset_forgets_everything(self):
        phone, token = self.srv.owner(password="secret123")
        self.srv.test("POST", "/__test/reset")
        self.assertEqual(self.srv.request("GET", "/auth/me", token=token).status, 401)
        self.assertEqual(self.srv.request("POST", "/auth/login", {
            "phone": phone, "password": "secret123"}).code, 40003)


class ClosedWithoutTestMode(ServerTestCase, unittest.TestCase):
    test_mode = False
    server_args = ("--seed-demo",)

    def test_every_test_path_is_404(self):
        probes = [("GET", "/__test/sms?phone=13800000000"), ("POST", "/__test/fault"),
                  ("POST", "/__test/accounts"), ("POST", "/__test/reset"),
                  ("GET", "/__test/requests"), ("GET", "/api/__test/config"), ("GET", "/__test")]
        for method, path in probes:
            with self.subTest(f"{method} {path}"):
                resp = self.srv.request(method, path, {} if method == "POST" else None,
                                        root=True)
                self.assertEqual(resp.status, 404)
        token = self.srv.login("13800000000", "demo1234")
        self.assertEqual(self.srv.request("GET", "/replies/version", token=token).code, 0)

    def test_the_demo_account(self):
        self.assertIn("cloud: demo owner log-in: phone 13800000000, member code 1001, "
                      "password demo1234\n", self.srv.lines)
        owner = self.srv.login("13800000000", "demo1234")
        member = self.srv.login("13800000000", "demo1234", code="1002")
        owner_cats = self.srv.ok("GET", "/categories", token=owner)
        self.assertEqual({c["scope"] for c in owner_cats}, {"shared", "private"})
        self.assertTrue(self.srv.all_replies(owner))
        private = {c["id"] for c in owner_cats if c["scope"] == "private"}
        self.assertFalse(private & {c["id"] for c in self.srv.ok("GET", "/categories",
                                                                  token=member)})


class SeedingTwice(unittest.TestCase):
    def test_a_second_start_on_the_same_file_keeps_the_demo_library(self):
        with tempfile.TemporaryDirectory() as folder:
            db = os.path.join(folder, "run.db")
            counts = []
            for _ in range(2):
                srv = CloudServer(test_mode=False, extra_args=("--seed-demo",), db=db)
                try:
                    self.assertIn("member code 1001, password demo1234", "".join(srv.lines))
                    counts.append(len(srv.all_replies(srv.login("13800000000", "demo1234"))))
                finally:
                    srv.stop()
        self.assertEqual(counts[0], counts[1])
        self.assertGreater(counts[0], 0)


if __name__ == "__main__":
    unittest.main()
