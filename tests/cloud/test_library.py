# The reply library: categories and their scopes, what team members see, replies and paging,
# bulk import, clear-all and the version text.
import unittest

from harness import ServerTestCase


class Categories(ServerTestCase, unittest.TestCase):
    def setUp(self):
        self.phone, self.token = self.srv.owner()

    def categories(self, token=None):
        return self.srv.ok("GET", "/categories", token=token or self.token)

    def test_create_list_rename_delete(self):
        shared = self.srv.ok("POST", "/categories", {"name": " 售前 "}, self.token)
        private = self.srv.ok("POST", "/categories", {"name": "私房", "scope": "private"},
                              self.token)
        self.assertEqual(shared["scope"], "shared", "shared is the default scope")
        self.assertEqual(private["scope"], "private")
        self.assertEqual([(c["id"], c["name"], c["scope"]) for c in self.categories()],
                         [(shared["id"], "售前", "shared"), (private["id"], "私房", "private")])

        self.srv.ok("PUT", f"/categories/{shared['id']}", {"name": "售前咨询"}, self.token)
        self.assertEqual(self.categories()[0]["name"], "售前咨询")

        reply = self.srv.reply(self.token, shared["id"], "欢迎")
        gone = self.srv.ok("DELETE", f"/categories/{shared['id']}", token=self.token)
        self.assertEqual(gone["deletedReplies"], 1)
        self.assertEqual([c["id"] for c in self.categories()], [private["id"]])
        self.assertEqual(self.srv.request("PUT", f"/replies/{reply}", {"title": "x"},
                                          token=self.token).status, 404,
                         "the category's replies went with it")

    def test_a_name_seen_in_the_same_scope_gives_back_that_category(self):
        first = self.srv.category(self.token, "售后")
        self.assertEqual(self.srv.category(self.token, "  售后 "), first)
        self.assertEqual(self.srv.category(self.token, "Ab"), self.srv.category(self.token, "aB"))
        self.assertNotEqual(self.srv.category(self.token, "售后", "private"), first)
        self.assertEqual(len([c for c in self.categories() if c["name"] == "售后"]), 2)

    def test_refusals(self):
        cid = self.srv.category(self.token, "甲")
        self.srv.category(self.token, "乙")
        cases = [
            ("empty name", "POST", "/categories", {"name": "  "}, 400),
            ("name missing", "POST", "/categories", {"scope": "shared"}, 400),
            ("unknown scope", "POST", "/categories", {"name": "丙", "scope": "team"}, 400),
            ("name not text", "POST", "/categories", {"name": 5}, 400),
            ("body not an object", "POST", "/categories", ["甲"], 400),
            ("rename onto a sibling", "PUT", f"/categories/{cid}", {"name": "乙"}, 400),
            ("rename unknown", "PUT", "/categories/999999", {"name": "丁"}, 404),
            ("delete unknown", "DELETE", "/categories/999999", None, 404),
            ("delete non-numeric", "DELETE", "/categories/abc", None, 404),
        ]
        for name, method, path, body, status in cases:
            with self.subTest(name):
                resp = self.srv.request(method, path, body, self.token)
                self.assertEqual(resp.status, status, resp)
                self.assertNotEqual(resp.code, 0)
                self.assertTrue(resp.message)
        self.assertEqual([c["name"] for c in self.categories()], ["甲", "乙"])


class MemberVisibility(ServerTestCase, unittest.TestCase):
    """An owner's private categories and their replies never reach a team member; a member's own
    private category is the member's alone."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        srv = cls.srv
        cls.phone, cls.owner = srv.owner()
        cls.code, cls.member_id, cls.member = srv.member(cls.phone, cls.owner)
        cls.shared = srv.category(cls.owner, "团队")
        cls.private = srv.category(cls.owner, "私人", "private")
        cls.shared_reply = srv.reply(cls.owner, cls.shared, "共享话术")
        cls.private_reply = srv.reply(cls.owner, cls.private, "私人话术")
        cls.loose_reply = srv.reply(cls.owner, None, "未分类话术")
        cls.member_private = srv.category(cls.member, "我的", "private")
        cls.member_reply = srv.reply(cls.member, cls.member_private, "员工私人话术")

    def seen(self, token):
        cats = {c["id"] for c in self.srv.ok("GET", "/categories", token=token)}
        page = self.srv.ok("GET", "/replies?page=1&page_size=100", token=token)
        self.assertEqual(page["total"], len(page["list"]))
        return cats, {r["id"] for r in page["list"]}

    def test_lists(self):
        self.assertEqual(self.seen(self.member),
                         ({self.shared, self.member_private},
                          {self.shared_reply, self.loose_reply, self.member_reply}))
        self.assertEqual(self.seen(self.owner),
                         ({self.shared, self.private},
                          {self.shared_reply, self.private_reply, self.loose_reply}))

    def test_a_member_cannot_reach_the_owners_private_records(self):
        cases = [
            ("edit a private reply", "PUT", f"/replies/{self.private_reply}", {"title": "改"}, 404),
            ("delete a private reply", "DELETE", f"/replies/{self.private_reply}", None, 404),
            ("write into a private category", "POST", "/replies",
             {"title": "新", "content": "", "category_id": self.private}, 400),
            ("move a reply into it", "PUT", f"/replies/{self.shared_reply}",
             {"category_id": self.private}, 400),
            ("rename the private category", "PUT", f"/categories/{self.private}", {"name": "x"},
             404),
            ("delete the private category", "DELETE", f"/categories/{self.private}", None, 404),
        ]
        for name, method, path, body, status in cases:
            with self.subTest(name):
                resp = self.srv.request(method, path, body, self.member)
                self.assertEqual(resp.status, status, resp)
        result = self.srv.ok("POST", "/replies/importBulk", {"items": [
            {"title": "导入", "content": "", "categoryId": self.private}]}, self.member)
        self.assertEqual(result, {"ok": 0, "skipped": 0, "failed": 1})
        self.assertEqual(self.seen(self.owner)[1],
                         {self.shared_reply, self.private_reply, self.loose_reply})

    def test_a_member_works_on_the_shared_library(self):
        reply = self.srv.reply(self.member, self.shared, "员工新增")
        self.srv.ok("PUT", f"/replies/{reply}", {"content": "改过"}, self.member)
        owner_view = {r["id"]: r for r in self.srv.all_replies(self.owner)}
        self.assertEqual(owner_view[reply]["content"], "改过")
        self.srv.ok("DELETE", f"/replies/{reply}", token=self.member)


class Replies(ServerTestCase, unittest.TestCase):
    def setUp(self):
        _, self.token = self.srv.owner()
        self.cat = self.srv.category(self.token, "常用")
        self.other = self.srv.category(self.token, "其他")

    def get(self, reply_id):
        return next(r for r in self.srv.all_replies(self.token) if r["id"] == reply_id)

    def test_create_update_delete(self):
        created = self.srv.ok("POST", "/replies", {"title": " 问候 ", "content": "您好\n在的",
                                                   "category_id": self.cat}, self.token)
        reply = self.get(created["id"])
        self.assertEqual((reply["title"], reply["content"], reply["category_id"]),
                         ("问候", "您好\n在的", self.cat))
        self.assertRegex(reply["created_at"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")

        with self.subTest("members left out keep their values"):
            self.srv.ok("PUT", f"/replies/{created['id']}", {"content": "新内容"}, self.token)
            reply = self.get(created["id"])
            self.assertEqual((reply["title"], reply["content"], reply["category_id"]),
                             ("问候", "新内容", self.cat))
        with self.subTest("moved to another category, then to none"):
            self.srv.ok("PUT", f"/replies/{created['id']}",
                        {"title": "问候", "content": "x", "category_id": self.other}, self.token)
            self.assertEqual(self.get(created["id"])["category_id"], self.other)
            self.srv.ok("PUT", f"/replies/{created['id']}", {"category_id": None}, self.token)
            self.assertIsNone(self.get(created["id"])["category_id"])
        with self.subTest("deleted"):
            self.srv.ok("DELETE", f"/replies/{created['id']}", token=self.token)
            self.assertEqual(self.srv.request("DELETE", f"/replies/{created['id']}",
                                              token=self.token).status, 404)

    def test_refusals(self):
        reply = self.srv.reply(self.token, self.cat, "原标题")
        cases = [
            ("no title", "POST", "/replies", {"content": "x", "category_id": self.cat}, 400),
            ("blank title", "POST", "/replies", {"title": "  ", "category_id": self.cat}, 400),
            ("title too long", "POST", "/replies", {"title": "长" * 201, "category_id": None}, 400),
            ("content not text", "POST", "/replies", {"title": "t", "content": 3}, 400),
            ("unknown category", "POST", "/replies", {"title": "t", "category_id": 999999}, 400),
            ("category id not a number", "POST", "/replies", {"title": "t", "category_id": "x"},
             400),
            ("blank the title of a reply", "PUT", f"/replies/{reply}", {"title": ""}, 400),
            ("unknown reply", "PUT", "/replies/999999", {"title": "t"}, 404),
        ]
        for name, method, path, body, status in cases:
            with self.subTest(name):
                resp = self.srv.request(method, path, body, self.token)
                self.assertEqual(resp.status, status, resp)
                self.assertTrue(resp.message)
        with self.subTest("a body that is not JSON"):
            resp = self.srv.request("POST", "/replies", token=self.token, raw=b"{title:",
                                    headers={"Content-Type": "application/json"})
            self.assertEqual((resp.status, resp.code), (400, 40000))
        self.assertEqual([r["title"] for r in self.srv.all_replies(self.token)], ["原标题"])

    def test_paging(self):
        items = [{"title": f"第{i:03d}条", "content": str(i), "categoryId": self.cat}
                 for i in range(250)]
        self.assertEqual(self.srv.ok("POST", "/replies/importBulk", {"items": items},
                                     self.token)["ok"], 250)
        sizes, seen = [], []
        for page in (1, 2, 3, 4):
            data = self.srv.ok("GET", f"/replies?page={page}&page_size=100", token=self.token)
            self.assertEqual((data["total"], data["page"], data["page_size"]), (250, page, 100))
            sizes.append(len(data["list"]))
            seen.extend(r["title"] for r in data["list"])
        self.assertEqual(sizes, [100, 100, 50, 0])
        self.assertEqual(seen, [item["title"] for item in items], "server order, no repeats")

        capped = self.srv.ok("GET", "/replies?page=1&page_size=500", token=self.token)
        self.assertEqual((len(capped["list"]), capped["page_size"]), (100, 100))
        self.assertEqual(self.srv.request("GET", "/replies?page=x", token=self.token).status, 400)


class BulkImportAndClear(ServerTestCase, unittest.TestCase):
    def setUp(self):
        self.phone, self.token = self.srv.owner()
        self.cat = self.srv.category(self.token, "甲")
        self.other = self.srv.category(self.token, "乙")
        self.srv.reply(self.token, self.cat, "已有")

    def test_counts(self):
        items = [
            {"title": "新的", "content": "1", "categoryId": self.cat},          # ok
            {"title": "已有", "content": "2", "categoryId": self.cat},          # on the server
            {"title": "新的", "content": "3", "categoryId": self.cat},          # earlier here
            {"title": "已有", "content": "4", "categoryId": self.other},        # other category
            {"title": "另一条", "content": "5", "category_id": self.other},     # other spelling
            {"title": "", "content": "6", "categoryId": self.cat},              # no title
            {"title": "无类", "content": "7", "categoryId": 999999},            # unknown category
            "不是对象",
            {"title": "坏内容", "content": ["x"], "categoryId": self.cat},
        ]
        result = self.srv.ok("POST", "/replies/importBulk", {"items": items}, self.token)
        self.assertEqual(result, {"ok": 3, "skipped": 2, "failed": 4})
        stored = {(r["category_id"], r["title"], r["content"])
                  for r in self.srv.all_replies(self.token)}
        self.assertEqual(stored, {(self.cat, "已有", "内容"), (self.cat, "新的", "1"),
                                  (self.other, "已有", "4"), (self.other, "另一条", "5")})

    def test_request_limits(self):
        too_many = [{"title": f"t{i}", "content": "", "categoryId": self.cat} for i in range(1001)]
        cases = [("more than 1000 items", {"items": too_many}),
                 ("items missing", {}),
                 ("items not a list", {"items": {"title": "x"}})]
        for name, body in cases:
            with self.subTest(name):
                resp = self.srv.request("POST", "/replies/importBulk", body, self.token)
                self.assertEqual(resp.status, 400)
        self.assertEqual(len(self.srv.all_replies(self.token)), 1)

    def test_clear_all(self):
        self.srv.reply(self.token, self.other, "二")
        self.srv.reply(self.token, None, "三")
        _, _, member = self.srv.member(self.phone, self.token)
        self.srv.reply(member, self.srv.category(member, "员工私人", "private"), "四")

        resp = self.srv.request("POST", "/replies/clearAll", {}, member)
        self.assertEqual(resp.status, 403, "only the owner may clear the library")
        self.assertEqual(len(self.srv.all_replies(self.token)), 3)

        data = self.srv.ok("POST", "/replies/clearAll", {}, self.token)
        self.assertEqual(data["deletedReplies"], 4)
        for token in (self.token, member):
            self.assertEqual(self.srv.all_replies(token), [])
            self.assertEqual(self.srv.ok("GET", "/categories", token=token), [])


class Version(ServerTestCase, unittest.TestCase):
    def test_every_change_moves_the_version_and_nothing_else_does(self):
        phone, token = self.srv.owner()
        _, _, member = self.srv.member(phone, token)
        state = {}

        def create_category():
            state["cat"] = self.srv.category(token, "甲")

        def create_reply():
            state["reply"] = self.srv.reply(token, state["cat"], "一")

        changes = [
            ("create a category", create_category),
            ("rename it", lambda: self.srv.ok("PUT", f"/categories/{state['cat']}",
                                              {"name": "乙"}, token)),
            ("create a reply", create_reply),
            ("edit the reply", lambda: self.srv.ok("PUT", f"/replies/{state['reply']}",
                                                   {"content": "改"}, token)),
            ("import one", lambda: self.srv.ok("POST", "/replies/importBulk", {"items": [
                {"title": "二", "content": "", "categoryId": state["cat"]}]}, token)),
            ("a member edits", lambda: self.srv.ok("PUT", f"/replies/{state['reply']}",
                                                   {"content": "员工改"}, member)),
            ("delete the reply", lambda: self.srv.ok("DELETE", f"/replies/{state['reply']}",
                                                     token=token)),
            ("delete the category", lambda: self.srv.ok("DELETE", f"/categories/{state['cat']}",
                                                        token=token)),
            ("clear all", lambda: (self.srv.reply(token, None, "三"),
                                   self.srv.ok("POST", "/replies/clearAll", {}, token))),
        ]
        unchanged = [
            ("reads", lambda: (self.srv.ok("GET", "/categories", token=token),
                               self.srv.ok("GET", "/replies?page=1&page_size=100", token=token))),
            ("an import that stores nothing", lambda: self.srv.ok(
                "POST", "/replies/importBulk", {"items": [{"title": ""}]}, token)),
            ("a refused write", lambda: self.srv.request("PUT", "/replies/999999",
                                                         {"title": "x"}, token)),
            ("an existing category asked for again", lambda: self.srv.category(token, "丙")),
        ]
        seen = {self.version(token)}
        for name, change in changes:
            with self.subTest(name):
                change()
                v = self.version(token)
                self.assertNotIn(v, seen)
                self.assertEqual(self.version(member), v, "the team shares the version")
                seen.add(v)
        self.srv.category(token, "丙")
        for name, action in unchanged:
            with self.subTest(name):
                before = self.version(token)
                action()
                self.assertEqual(self.version(token), before)

    def version(self, token):
        v = self.srv.ok("GET", "/replies/version", token=token)["v"]
        self.assertIsInstance(v, str)
        return v


if __name__ == "__main__":
    unittest.main()
