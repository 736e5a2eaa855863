# The client-version answer, the site pages and the AI endpoints.
import unittest
import urllib.parse

from harness import ServerTestCase

STYLES = ["安抚式", "专业式", "简洁式", "拉近式", "行动式"]


class AppVersion(ServerTestCase, unittest.TestCase):
    def tearDown(self):
        self.srv.test("DELETE", "/__test/app-version")

    def check(self, current):
        return self.srv.ok("GET", "/app/version?current=" + urllib.parse.quote(current))

    def test_without_a_configured_release_the_shipped_version_is_current(self):
        data = self.check("1.0.7")
        self.assertEqual(data, {"has_update": False, "must_update": False, "version": "1.0.7",
                                "notes": "", "download_url": "", "page_url": ""})

    def test_configured_release(self):
        release = {"version": "1.0.10", "notes": "修复若干问题\n新增表情",
                   "download_url": "http://127.0.0.1:1/setup.exe",
                   "page_url": "http://127.0.0.1:1/download.html"}
        self.srv.test("POST", "/__test/app-version", release)
        for current, has_update in [("1.0.7", True), ("1.0.9", True), ("1.0.10", False),
                                    ("1.1", False), ("", True), ("v1.0.9", True)]:
            with self.subTest(current=current):
                data = self.check(current)
                self.assertEqual((data["has_update"], data["must_update"]), (has_update, False))
                self.assertEqual({k: data[k] for k in release}, release)

    def test_required_updates(self):
        cases = [
            ({"version": "2.0.0", "must_update": True}, "1.0.7", True),
            ({"version": "2.0.0"}, "1.0.7", False),
            ({"version": "2.0.0", "min_version": "1.0.8"}, "1.0.7", True),
            ({"version": "2.0.0", "min_version": "1.0.8"}, "1.0.8", False),
            ({"version": "1.0.7", "has_update": True, "must_update": True}, "1.0.7", True),
        ]
        for release, current, must in cases:
            with self.subTest(release=release, current=current):
                self.srv.test("POST", "/__test/app-version", release)
                data = self.check(current)
                self.assertTrue(data["has_update"])
                self.assertEqual(data["must_update"], must)


class SitePages(ServerTestCase, unittest.TestCase):
    def test_pages(self):
        self.srv.test("POST", "/__test/app-version",
                      {"version": "1.2.0", "notes": "<b>粗体</b>",
                       "download_url": "http://127.0.0.1:1/setup.exe"})
        try:
            page = self.srv.request("GET", "/download.html", root=True)
            self.assertEqual(page.status, 200)
            self.assertTrue(page.headers["Content-Type"].startswith("text/html"))
            text = page.body.decode("utf-8")
            self.assertIn("v1.2.0", text)
            self.assertIn("&lt;b&gt;粗体&lt;/b&gt;", text)
            self.assertIn('href="http://127.0.0.1:1/setup.exe"', text)
        finally:
            self.srv.test("DELETE", "/__test/app-version")
        for path, status in [("/portal.html", 200), ("/profile.html", 200),
                             ("/nothing.html", 404), ("/api/portal.html", 404)]:
            with self.subTest(path):
                self.assertEqual(self.srv.request("GET", path, root=True).status, status)


class Ai(ServerTestCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        _, cls.token = cls.srv.owner()

    def generate(self, body):
        return self.srv.request("POST", "/ai/generate", body, self.token)

    def test_generate_honours_count(self):
        for count, expected in [(None, 5), (0, 1), (-4, 1), (3, 3), (9, 5), ("2", 2), (2.0, 2),
                                ("多", 5)]:
            with self.subTest(count=count):
                body = {"message": "太贵了", "scenario": ""}
                if count is not None:
                    body["count"] = count
                replies = self.generate(body).data["replies"]
                self.assertEqual([r["tag"] for r in replies], STYLES[:expected])

    def test_generate_content_comes_from_message_and_scenario(self):
        plain = self.generate({"message": "  什么时候发货？ ", "count": 5}).data["replies"]
        self.assertEqual(plain[2], {"tag": "简洁式", "content": "收到，「什么时候发货？」马上为您处理。"})
        for reply in plain:
            self.assertIn("「什么时候发货？」", reply["content"])
        scenario = "对方身份：新客户；场景：售前"
        with_scenario = self.generate({"message": "什么时候发货？", "scenario": scenario,
                                       "count": 5}).data["replies"]
        self.assertEqual([r["content"] for r in with_scenario],
                         [r["content"] + f"（{scenario}）" for r in plain])
        self.assertEqual(self.generate({"message": "什么时候发货？"}).data["replies"], plain)

    def test_custom(self):
        data = self.srv.ok("POST", "/ai/custom", {"prompt": " 改得礼貌些 ", "text": " 快点付款 "},
                           self.token)
        self.assertEqual(data, {"text": "快点付款（按要求：改得礼貌些）"})

    def test_refusals(self):
        cases = [
            ("/ai/generate", {"message": " \n", "count": 3}, self.token, 400),
            ("/ai/generate", {"count": 3}, self.token, 400),
            ("/ai/custom", {"prompt": "x", "text": "   "}, self.token, 400),
            ("/ai/custom", {"prompt": "", "text": "x"}, self.token, 400),
            ("/ai/generate", {"message": "你好"}, None, 401),
            ("/ai/custom", {"prompt": "x", "text": "y"}, None, 401),
        ]
        for path, body, token, status in cases:
            with self.subTest(path=path, body=body, token=bool(token)):
                resp = self.srv.request("POST", path, body, token)
                self.assertEqual(resp.status, status)
                self.assertNotEqual(resp.code, 0)
                self.assertTrue(resp.message)
        self.assertEqual(self.srv.request("POST", "/ai/custom", {"prompt": "x", "text": ""},
                                          self.token).message, "参数不能为空")


if __name__ == "__main__":
    unittest.main()
