# Log-in, registration and reset by SMS code, sessions and their 401 codes.
import re
import sqlite3
import unittest

from harness import ServerTestCase, fresh_phone


def solve(question):
    a, op, b = re.fullmatch(r"(\d+) ([-+×]) (\d+) = \?", question).groups()
    a, b = int(a), int(b)
    return str({"+": a + b, "-": a - b, "×": a * b}[op])


class AuthFlows(ServerTestCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.srv.test("POST", "/__test/config", {"sms_cooldown_s": 0})

    def captcha(self):
        data = self.srv.ok("GET", "/auth/captcha")
        return data["token"], solve(data["question"])

    def send_code(self, phone, purpose, answer=None, token=None):
        if token is None:
            token, right = self.captcha()
            answer = right if answer is None else answer
        return self.srv.request("POST", "/auth/send-code", {
            "phone": phone, "captcha": answer, "captchaToken": token, "purpose": purpose})

    def sms(self, phone, purpose):
        return self.srv.test("GET", f"/__test/sms?phone={phone}&purpose={purpose}")["sms_code"]

    def temp_token(self, phone, purpose):
        self.assertEqual(self.send_code(phone, purpose).code, 0)
        return self.srv.ok("POST", "/auth/verify-code", {
            "phone": phone, "code": self.sms(phone, purpose), "purpose": purpose})["tempToken"]

    def register(self, phone, password="first123"):
        return self.srv.ok("POST", "/auth/complete-register", {
            "tempToken": self.temp_token(phone, "register"), "password": password,
            "deviceFingerprint": "fp", "plat": "desktop", "deviceId": "fp"})

    def test_registration_logs_the_new_owner_in(self):
        phone = fresh_phone()
        data = self.register(phone)
        user = data["user"]
        self.assertEqual((user["phone"], user["role"], user["account_code"]),
                         (phone, "owner", "1001"))
        me = self.srv.ok("GET", "/auth/me", token=data["token"])
        self.assertEqual(me["user"]["phone"], phone)
        self.srv.login(phone, "first123")

    def test_send_code_refusals(self):
        registered = fresh_phone()
        self.register(registered)
        token, answer = self.captcha()
        wrong = str(int(answer) + 1)
        cases = [
            ("phone not a mobile number", dict(phone="12345678901", purpose="register"), 40002),
            ("unknown purpose", dict(phone=fresh_phone(), purpose="login"), 40001),
            ("wrong captcha answer", dict(phone=fresh_phone(), purpose="register", answer=wrong,
                                          token=token), 40011),
            ("forged captcha token", dict(phone=fresh_phone(), purpose="register", answer="1",
                                          token=token.split(".")[0] + ".0000"), 40010),
            ("register a taken phone", dict(phone=registered, purpose="register"), 40020),
            ("reset an unknown phone", dict(phone=fresh_phone(), purpose="reset"), 40021),
        ]
        for name, args, code in cases:
            with self.subTest(name):
                resp = self.send_code(**args)
                self.assertEqual((resp.status, resp.code), (400, code), resp)
                self.assertTrue(resp.message)
        with self.subTest("nothing was sent"):
            resp = self.srv.request("GET", f"/__test/sms?phone={registered}&purpose=reset",
                                    root=True)
            self.assertEqual(resp.status, 404)

    def test_captcha_is_used_once_and_dies_after_five_wrong_answers(self):
        token, answer = self.captcha()
        self.assertEqual(self.send_code(fresh_phone(), "register", answer, token).code, 0)
        self.assertEqual(self.send_code(fresh_phone(), "register", answer, token).code, 40010)

        token, answer = self.captcha()
        wrong = str(int(answer) + 1)
        for _ in range(5):
            self.assertEqual(self.send_code(fresh_phone(), "register", wrong, token).code, 40011)
        self.assertEqual(self.send_code(fresh_phone(), "register", answer, token).code, 40010)

    def test_a_refusal_after_the_captcha_keeps_it(self):
        registered = fresh_phone()
        self.register(registered)
        token, answer = self.captcha()
        self.assertEqual(self.send_code(registered, "register", answer, token).code, 40020)
        self.assertEqual(self.send_code(fresh_phone(), "register", answer, token).code, 0)

    def test_sms_cooldown(self):
        self.srv.test("POST", "/__test/config", {"sms_cooldown_s": 60})
        try:
            phone = fresh_phone()
            self.assertEqual(self.send_code(phone, "register").code, 0)
            resp = self.send_code(phone, "register")
            self.assertEqual((resp.status, resp.code), (429, 42900))
        finally:
            self.srv.test("POST", "/__test/config", {"sms_cooldown_s": 0})

    def test_verify_code(self):
        phone = fresh_phone()
        self.assertEqual(self.send_code(phone, "register").code, 0)
        code = self.sms(phone, "register")
        wrong = f"{(int(code) + 1) % 10 ** 6:06d}"
        with self.subTest("the code of the other purpose"):
            resp = self.srv.request("POST", "/auth/verify-code",
                                    {"phone": phone, "code": code, "purpose": "reset"})
            self.assertEqual(resp.code, 40012)
        with self.subTest("a wrong code, then the right one"):
            resp = self.srv.request("POST", "/auth/verify-code",
                                    {"phone": phone, "code": wrong, "purpose": "register"})
            self.assertEqual((resp.code, resp.message), (40013, "验证码错误"))
            self.srv.ok("POST", "/auth/verify-code",
                        {"phone": phone, "code": code, "purpose": "register"})
        with self.subTest("a used code"):
            resp = self.srv.request("POST", "/auth/verify-code",
                                    {"phone": phone, "code": code, "purpose": "register"})
            self.assertEqual(resp.code, 40012)
        with self.subTest("five wrong codes end it"):
            phone = fresh_phone()
            self.send_code(phone, "register")
            code = self.sms(phone, "register")
            wrong = f"{(int(code) + 1) % 10 ** 6:06d}"
            for _ in range(5):
                self.srv.request("POST", "/auth/verify-code",
                                 {"phone": phone, "code": wrong, "purpose": "register"})
            resp = self.srv.request("POST", "/auth/verify-code",
                                    {"phone": phone, "code": code, "purpose": "register"})
            self.assertEqual(resp.code, 40012)

    def test_password_length_at_registration(self):
        for password, accepted in [("a" * 5, False), ("a" * 6, True), ("好" * 72, True),
                                   ("a" * 73, False), ("😀" * 36, True), ("😀" * 37, False)]:
            with self.subTest(length=len(password)):
                phone = fresh_phone()
                resp = self.srv.request("POST", "/auth/complete-register", {
                    "tempToken": self.temp_token(phone, "register"), "password": password,
                    "plat": "desktop"})
                self.assertEqual(resp.code == 0, accepted, resp)
                if not accepted:
                    self.assertEqual(resp.message, "密码长度需在 6-72 之间")

    def test_temp_token_is_single_use_and_bound_to_its_purpose(self):
        phone = fresh_phone()
        temp = self.temp_token(phone, "register")
        body = {"tempToken": temp, "password": "first123", "plat": "desktop"}
        resp = self.srv.request("POST", "/auth/reset-password", body)
        self.assertEqual(resp.code, 40030)
        self.srv.ok("POST", "/auth/complete-register", body)
        resp = self.srv.request("POST", "/auth/complete-register", body)
        self.assertEqual(resp.code, 40030)

    def test_reset_sets_the_password_and_ends_the_sessions(self):
        phone = fresh_phone()
        old_token = self.register(phone, "first123")["token"]
        code, _, member_token = self.srv.member(phone, old_token, password="member123")

        self.srv.ok("POST", "/auth/reset-password", {
            "tempToken": self.temp_token(phone, "reset"), "password": "second123",
            "plat": "desktop"})
        resp = self.srv.request("GET", "/auth/me", token=old_token)
        self.assertEqual((resp.status, resp.code), (401, 40100))
        self.assertEqual(self.srv.request("POST", "/auth/login", {
            "phone": phone, "password": "first123", "accountCode": "1001"}).code, 40003)
        self.srv.login(phone, "second123")
        # The team member's password and session are untouched by the owner's reset.
        self.srv.ok("GET", "/auth/me", token=member_token)

        self.srv.ok("POST", "/auth/reset-password", {
            "tempToken": self.temp_token(phone, "reset"), "password": "member456",
            "accountCode": code})
        self.srv.login(phone, "member456", code=code)


class LogIn(ServerTestCase, unittest.TestCase):
    def test_refusals(self):
        phone, token = self.srv.owner(password="secret123")
        code, member_id, _ = self.srv.member(phone, token, password="member123")
        disabled_code, disabled_id, _ = self.srv.member(phone, token, password="member123")
        self.srv.ok("PATCH", f"/auth/subaccounts/{disabled_id}", {"status": "disabled"}, token)
        cases = [
            ("wrong password", dict(phone=phone, password="secret124", accountCode="1001"),
             400, 40003),
            ("unknown phone", dict(phone=fresh_phone(), password="secret123"), 400, 40003),
            ("unknown member code", dict(phone=phone, password="member123", accountCode="1999"),
             400, 40003),
            ("member password for the owner", dict(phone=phone, password="member123",
                                                   accountCode="1001"), 400, 40003),
            ("phone not a mobile number", dict(phone="2380000000", password="x"), 400, 40002),
            ("empty password", dict(phone=phone, password="", accountCode="1001"), 400, 40005),
            ("disabled member", dict(phone=phone, password="member123",
                                     accountCode=disabled_code), 403, 40301),
        ]
        for name, body, status, code_expected in cases:
            with self.subTest(name):
                resp = self.srv.request("POST", "/auth/login", dict(body, plat="desktop"))
                self.assertEqual((resp.status, resp.code), (status, code_expected), resp)
                self.assertNotIn("token", resp.data or {})
        with self.subTest("a member logs in with the owner's phone and its code"):
            user = self.srv.ok("POST", "/auth/login", {
                "phone": phone, "password": "member123", "accountCode": code,
                "plat": "desktop"})["user"]
            self.assertEqual((user["role"], user["account_code"], user["phone"]),
                             ("member", code, phone))

    def test_missing_member_code_means_the_owner(self):
        phone, _ = self.srv.owner(password="secret123")
        user = self.srv.ok("POST", "/auth/login", {"phone": phone, "password": "secret123"})["user"]
        self.assertEqual(user["account_code"], "1001")


class Sessions(ServerTestCase, unittest.TestCase):
    def me(self, token):
        return self.srv.request("GET", "/auth/me", token=token)

    def test_a_new_log_in_displaces_the_older_session_on_the_same_platform_only(self):
        phone, first = self.srv.owner(password="secret123")
        mobile = self.srv.login(phone, "secret123", plat="mobile")
        self.assertEqual(self.me(first).code, 0, "a mobile log-in leaves the desktop alone")
        second = self.srv.login(phone, "secret123", plat="desktop")
        resp = self.me(first)
        self.assertEqual((resp.status, resp.code, resp.message),
                         (401, 40101, "该账号已在另一台设备登录，请重新登录"))
        self.assertEqual(self.me(second).code, 0)
        self.assertEqual(self.me(mobile).code, 0)

    def test_members_and_owner_hold_their_own_sessions(self):
        phone, owner = self.srv.owner(password="secret123")
        code, _, member = self.srv.member(phone, owner, password="member123")
        self.srv.login(phone, "member123", code=code)
        self.assertEqual(self.me(owner).code, 0)
        self.assertEqual(self.me(member).code, 40101)

    def test_refused_tokens(self):
        phone, token = self.srv.owner(password="secret123")
        exchange = self.srv.login(phone, "secret123", plat="web")
        expired = self.srv.login(phone, "secret123", plat="mobile")
        self.srv.test("POST", "/__test/session", {"token": exchange, "state": "exchange"})
        self.srv.test("POST", "/__test/session", {"token": expired, "state": "expired"})
        cases = [
            ("needs exchange", {"Authorization": "Bearer " + exchange}, 40102,
             "系统已升级，请重新登录一次"),
            ("expired", {"Authorization": "Bearer " + expired}, 40100, "登录已过期，请重新登录"),
            ("unknown", {"Authorization": "Bearer " + token[:-2] + "xx"}, 40100,
             "登录已过期，请重新登录"),
            ("no header", {}, 40100, "请先登录"),
            ("empty bearer", {"Authorization": "Bearer "}, 40100, "请先登录"),
            ("another scheme", {"Authorization": "Basic " + token}, 40100, "请先登录"),
        ]
        for name, headers, code, message in cases:
            with self.subTest(name):
                resp = self.srv.request("GET", "/replies/version", headers=headers)
                self.assertEqual((resp.status, resp.code, resp.message), (401, code, message))
        self.assertEqual(self.me(token).code, 0)

    def test_log_out_ends_the_token(self):
        _, token = self.srv.owner()
        self.srv.ok("POST", "/auth/logout", token=token)
        self.assertEqual(self.me(token).status, 401)

    def test_secrets_are_not_stored_readably(self):
        phone_a, token_a = self.srv.owner(password="same-password-1")
        phone_b, _ = self.srv.owner(password="same-password-1")
        with sqlite3.connect(self.srv.db) as db:
            rows = dict(db.execute("SELECT a.phone, u.password FROM users u JOIN accounts a "
                                   "ON a.id=u.account_id WHERE a.phone IN (?, ?)",
                                   (phone_a, phone_b)).fetchall())
            dump = "\n".join(db.iterdump())
        self.assertNotIn("same-password-1", dump)
        self.assertNotIn(token_a, dump)
        self.assertNotEqual(rows[phone_a], rows[phone_b], "each password hash has its own salt")


if __name__ == "__main__":
    unittest.main()
