# Team members: listing, creation with server-assigned codes, disabling, deleting, and the
# endpoints only an owner may use.
import sqlite3
import unittest

from harness import ServerTestCase


class TeamMembers(ServerTestCase, unittest.TestCase):
    def setUp(self):
        self.phone, self.token = self.srv.owner()

    def create(self, *names, password="member123"):
        return self.srv.ok("POST", "/auth/subaccounts", {
            "accounts": [{"name": n, "password": password} for n in names]}, self.token)["accounts"]

    def listing(self):
        return self.srv.ok("GET", "/auth/subaccounts", token=self.token)

    def test_listing_shape(self):
        self.assertEqual(self.listing(), {"subaccounts": [], "max": 50})
        self.create("小李")
        member = self.listing()["subaccounts"][0]
        self.assertEqual((member["account_code"], member["name"], member["status"]),
                         ("1002", "小李", "active"))
        self.assertIsInstance(member["id"], int)
        self.assertNotIn("password", member)

    def test_codes_follow_the_request_order_and_are_never_reused(self):
        created = self.create("甲", "", "丙")
        self.assertEqual(created, [
            {"id": created[0]["id"], "account_code": "1002", "name": "甲"},
            {"id": created[1]["id"], "account_code": "1003", "name": "员工1003"},
            {"id": created[2]["id"], "account_code": "1004", "name": "丙"},
        ])
        self.srv.ok("DELETE", f"/auth/subaccounts/{created[2]['id']}", token=self.token)
        self.assertEqual(self.create("丁")[0]["account_code"], "1005")
        self.assertEqual([m["account_code"] for m in self.listing()["subaccounts"]],
                         ["1002", "1003", "1005"])
        _, other = self.srv.owner()
        self.assertEqual(self.srv.ok("POST", "/auth/subaccounts", {
            "accounts": [{"name": "", "password": "member123"}]}, other)["accounts"][0]
            ["account_code"], "1002", "each account counts on its own")

    def test_creation_refusals_create_nothing(self):
        row = {"name": "a", "password": "member123"}
        cases = [
            ("no rows", {"accounts": []}),
            ("accounts missing", {}),
            ("21 rows", {"accounts": [row] * 21}),
            ("short password in row 2", {"accounts": [row, {"name": "b", "password": "12345"}]}),
            ("password of 73", {"accounts": [{"name": "b", "password": "x" * 73}]}),
            ("row not an object", {"accounts": ["b"]}),
        ]
        for name, body in cases:
            with self.subTest(name):
                resp = self.srv.request("POST", "/auth/subaccounts", body, self.token)
                self.assertEqual(resp.status, 400, resp)
                self.assertTrue(resp.message)
        self.assertIn("第 2 行", self.srv.request("POST", "/auth/subaccounts", cases[3][1],
                                                 self.token).message)
        self.assertEqual(self.listing()["subaccounts"], [])
        self.assertEqual(len(self.create(*["x"] * 20)), 20)

    def test_the_member_limit(self):
        self.srv.test("POST", "/__test/config", {"max_subaccounts": 3})
        try:
            self.create("一", "二")
            resp = self.srv.request("POST", "/auth/subaccounts", {"accounts": [
                {"name": "三", "password": "member123"}, {"name": "四", "password": "member123"}]},
                self.token)
            self.assertEqual(resp.status, 400)
            self.assertEqual(self.listing()["max"], 3)
            self.assertEqual(len(self.listing()["subaccounts"]), 2)
            self.create("三")
        finally:
            self.srv.test("POST", "/__test/config", {"max_subaccounts": 50})

    def test_disable_and_enable(self):
        code, member_id, member = self.srv.member(self.phone, self.token, password="member123")
        self.srv.ok("PATCH", f"/auth/subaccounts/{member_id}", {"status": "disabled"}, self.token)
        self.assertEqual(self.listing()["subaccounts"][0]["status"], "disabled")
        resp = self.srv.request("GET", "/auth/me", token=member)
        self.assertEqual((resp.status, resp.code), (401, 40103))
        resp = self.srv.request("POST", "/auth/login", {
            "phone": self.phone, "password": "member123", "accountCode": code})
        self.assertEqual((resp.status, resp.code), (403, 40301))

        self.srv.ok("PATCH", f"/auth/subaccounts/{member_id}", {"status": "active"}, self.token)
        self.srv.ok("GET", "/auth/me", token=member)
        self.srv.login(self.phone, "member123", code=code)

        for status in ("frozen", None, ""):
            with self.subTest(status=status):
                resp = self.srv.request("PATCH", f"/auth/subaccounts/{member_id}",
                                        {"status": status}, self.token)
                self.assertEqual(resp.status, 400)

    def test_delete(self):
        code, member_id, member = self.srv.member(self.phone, self.token, password="member123")
        private = self.srv.category(member, "员工私人", "private")
        self.srv.reply(member, private, "私人")
        kept = self.srv.reply(member, self.srv.category(self.token, "共享"), "共享的")

        self.srv.ok("DELETE", f"/auth/subaccounts/{member_id}", token=self.token)
        self.assertEqual(self.listing()["subaccounts"], [])
        self.assertEqual(self.srv.request("GET", "/auth/me", token=member).status, 401)
        self.assertEqual(self.srv.request("POST", "/auth/login", {
            "phone": self.phone, "password": "member123", "accountCode": code}).code, 40003)
        self.assertEqual([r["id"] for r in self.srv.all_replies(self.token)], [kept],
                         "the team's shared replies stay")
        with sqlite3.connect(self.srv.db) as db:
            left = db.execute("SELECT COUNT(*) FROM categories WHERE id=?", (private,)).fetchone()
            left += db.execute("SELECT COUNT(*) FROM replies WHERE category_id=?",
                               (private,)).fetchone()
        self.assertEqual(left, (0, 0), "the member's private library is gone")
        self.assertEqual(self.srv.request("DELETE", f"/auth/subaccounts/{member_id}",
                                          token=self.token).status, 404)

    def test_an_owner_reaches_only_the_own_members(self):
        _, member_id, _ = self.srv.member(self.phone, self.token)
        _, stranger = self.srv.owner()
        for method, body in (("PATCH", {"status": "disabled"}), ("DELETE", None)):
            with self.subTest(method):
                resp = self.srv.request(method, f"/auth/subaccounts/{member_id}", body, stranger)
                self.assertEqual(resp.status, 404)
        self.assertEqual(self.listing()["subaccounts"][0]["status"], "active")

    def test_owner_only_endpoints_refuse_members(self):
        _, member_id, member = self.srv.member(self.phone, self.token)
        self.srv.reply(self.token, None, "留着")
        cases = [
            ("GET", "/auth/subaccounts", None),
            ("POST", "/auth/subaccounts", {"accounts": [{"name": "x", "password": "member123"}]}),
            ("PATCH", f"/auth/subaccounts/{member_id}", {"status": "disabled"}),
            ("DELETE", f"/auth/subaccounts/{member_id}", None),
            ("POST", "/replies/clearAll", {}),
        ]
        for method, path, body in cases:
            with self.subTest(f"{method} {path}"):
                resp = self.srv.request(method, path, body, member)
                self.assertEqual((resp.status, resp.code), (403, 40300), resp)
        self.assertEqual(len(self.listing()["subaccounts"]), 1)
        self.assertEqual(self.listing()["subaccounts"][0]["status"], "active")
        self.assertEqual(len(self.srv.all_replies(self.token)), 1)


if __name__ == "__main__":
    unittest.main()
