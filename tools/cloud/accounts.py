# Accounts, log-in and sessions: password hashes, the arithmetic captcha, SMS codes for register and
# reset, bearer tokens with one session per user and platform, and the owner's team members.
import base64
import hashlib
import hmac
import secrets

from common import (ApiError, bad_request, check_password, check_phone, forbidden, int_id, iso,
                    not_found, now, require_object, text_field, utf16_len)

OWNER_CODE = "1001"
PURPOSES = ("register", "reset")
MAX_ROWS_PER_CREATE = 20

MSG_NO_TOKEN = "请先登录"
MSG_EXPIRED = "登录已过期，请重新登录"
MSG_DISPLACED = "该账号已在另一台设备登录，请重新登录"
MSG_EXCHANGE = "系统已升级，请重新登录一次"
MSG_DISABLED = "该子账号已停用，请联系主账号"
MSG_BAD_LOGIN = "手机号、工号或密码错误"
MSG_OWNER_ONLY = "仅主账号可以执行此操作"

# Session states; only "active" lets a request through.
SESSION_CODES = {
    "displaced": (40101, MSG_DISPLACED),
    "exchange": (40102, MSG_EXCHANGE),
    "expired": (40100, MSG_EXPIRED),
    "revoked": (40100, MSG_EXPIRED),
}
SESSION_STATES = ("active",) + tuple(SESSION_CODES)

_SCRYPT = {"n": 2 ** 14, "r": 8, "p": 1}


# ---- passwords and tokens -------------------------------------------------------------------

def hash_password(password):
    salt = secrets.token_bytes(16)
    digest = hashlib.scrypt(password.encode("utf-8"), salt=salt, dklen=32, **_SCRYPT)
    return "scrypt${n}${r}${p}${salt}${digest}".format(
        salt=base64.b64encode(salt).decode(), digest=base64.b64encode(digest).decode(), **_SCRYPT)


def verify_password(password, stored):
    try:
        _, n, r, p, salt, digest = stored.split("$")
        calc = hashlib.scrypt(password.encode("utf-8"), salt=base64.b64decode(salt), dklen=32,
                              n=int(n), r=int(r), p=int(p))
    except (ValueError, TypeError):
        return False
    return hmac.compare_digest(calc, base64.b64decode(digest))


_DUMMY_HASH = hash_password("not-a-password")


def token_hash(token):
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


def _sign(store, text):
    return hmac.new(store.secret, text.encode(), hashlib.sha256).hexdigest()[:24]


# ---- records as the clients read them -------------------------------------------------------

def user_json(c, user):
    phone = c.execute("SELECT phone FROM accounts WHERE id=?", (user["account_id"],)).fetchone()
    return {
        "id": user["id"],
        "phone": phone["phone"] if phone else "",
        "name": user["name"],
        "role": user["role"],
        "account_code": user["member_code"],
        "status": user["status"],
        "created_at": iso(user["created_at"]),
    }


def member_json(user):
    return {"id": user["id"], "account_code": user["member_code"], "name": user["name"],
            "status": user["status"], "created_at": iso(user["created_at"])}


# ---- account creation -----------------------------------------------------------------------

def create_owner(c, phone, password, name=None):
    if c.execute("SELECT 1 FROM accounts WHERE phone=?", (phone,)).fetchone():
        raise bad_request("该手机号已注册，请直接登录", 40020)
    t = now()
    account_id = c.execute("INSERT INTO accounts(phone, created_at) VALUES(?, ?)",
                           (phone, t)).lastrowid
    user_id = c.execute(
        "INSERT INTO users(account_id, member_code, role, name, password, created_at) "
        "VALUES(?, ?, 'owner', ?, ?, ?)",
        (account_id, OWNER_CODE, name or f"用户{phone[-4:]}", hash_password(password), t)).lastrowid
    return c.execute("SELECT * FROM users WHERE id=?", (user_id,)).fetchone()


def _open_session(store, c, user, plat, device_id):
    """A new token for the user on the platform; the user's older session there is displaced."""
    token = secrets.token_urlsafe(32)
    t = now()
    c.execute("UPDATE sessions SET state='displaced' WHERE user_id=? AND plat=? AND state='active'",
              (user["id"], plat))
    c.execute("INSERT INTO sessions(token_hash, user_id, plat, device_id, state, created_at, "
              "expires_at) VALUES(?, ?, ?, ?, 'active', ?, ?)",
              (token_hash(token), user["id"], plat, device_id, t,
               t + store.settings["token_ttl_s"]))
    return token


def _plat(body):
    plat = text_field(body, "plat", "") or "desktop"
    if len(plat) > 32:
        raise bad_request("plat 无效")
    return plat


def _device(body):
    device = body.get("deviceId") or body.get("deviceFingerprint") or ""
    return device[:128] if isinstance(device, str) else ""


# ---- bearer authorisation -------------------------------------------------------------------

def authenticate(store, header):
    """The user row behind an "Authorization: Bearer ..." header, or an HTTP 401 refusal."""
    if not header or not header.startswith("Bearer ") or not header[7:].strip():
        raise ApiError(401, 40100, MSG_NO_TOKEN)
    with store.tx() as c:
        session = c.execute("SELECT * FROM sessions WHERE token_hash=?",
                            (token_hash(header[7:]),)).fetchone()
        if session is None:
            raise ApiError(401, 40100, MSG_EXPIRED)
        state = session["state"]
        if state == "active" and session["expires_at"] <= now():
            state = "expired"
        if state != "active":
            code, message = SESSION_CODES[state]
            raise ApiError(401, code, message)
        user = c.execute("SELECT * FROM users WHERE id=?", (session["user_id"],)).fetchone()
        if user is None:
            raise ApiError(401, 40100, MSG_EXPIRED)
        if user["status"] != "active":
            raise ApiError(401, 40103, MSG_DISABLED)
        return user


def require_owner(user):
    if user["role"] != "owner":
        raise forbidden(MSG_OWNER_ONLY)


# ---- captcha and SMS ------------------------------------------------------------------------

def new_captcha(store):
    op = secrets.choice("+-×")
    a, b = secrets.randbelow(20) + 1, secrets.randbelow(20) + 1
    if op == "-" and b > a:
        a, b = b, a
    if op == "×":
        a, b = secrets.randbelow(9) + 1, secrets.randbelow(9) + 1
    answer = {"+": a + b, "-": a - b, "×": a * b}[op]
    question = f"{a} {op} {b} = ?"
    cid = secrets.token_urlsafe(12)
    with store.tx() as c:
        c.execute("INSERT INTO captchas(id, question, answer, expires_at) VALUES(?, ?, ?, ?)",
                  (cid, question, str(answer), now() + store.settings["captcha_ttl_s"]))
    return {"question": question, "token": f"{cid}.{_sign(store, cid)}",
            "expires_in": store.settings["captcha_ttl_s"]}


def captcha_id(store, token):
    """The captcha behind a signed token, or None when the token was not made here."""
    if not isinstance(token, str) or "." not in token:
        return None
    cid, sig = token.rsplit(".", 1)
    return cid if hmac.compare_digest(sig, _sign(store, cid)) else None


def _captcha_error(store, c, token, answer):
    """None when the answer is right; else the refusal. A wrong answer is counted (5 end it)."""
    cid = captcha_id(store, token)
    row = c.execute("SELECT * FROM captchas WHERE id=?", (cid,)).fetchone() if cid else None
    if row is None or row["used"] or row["expires_at"] <= now():
        return bad_request("图形验证码已失效，请点击刷新", 40010)
    if str(answer).strip() != row["answer"]:
        attempts = row["attempts"] + 1
        c.execute("UPDATE captchas SET attempts=?, used=? WHERE id=?",
                  (attempts, 1 if attempts >= 5 else 0, cid))
        return bad_request("图形验证码错误", 40011)
    return None


def _sms_error(store, c, phone, purpose):
    registered = c.execute("SELECT 1 FROM accounts WHERE phone=?", (phone,)).fetchone()
    if purpose == "register" and registered:
        return bad_request("该手机号已注册，请直接登录", 40020)
    if purpose == "reset" and not registered:
        return bad_request("该手机号未注册", 40021)
    last = c.execute("SELECT MAX(sent_at) AS t FROM sms_codes WHERE phone=? AND purpose=?",
                     (phone, purpose)).fetchone()["t"]
    wait = store.settings["sms_cooldown_s"] - (now() - last) if last else 0
    if wait > 0:
        return ApiError(429, 42900, f"发送太频繁，请 {int(wait) + 1} 秒后再试")
    return None


def _purpose(body):
    purpose = body.get("purpose")
    if purpose not in PURPOSES:
        raise bad_request("purpose 只能是 register 或 reset")
    return purpose


def send_code(store, body, outbox):
    """Checks the captcha and "sends" a six-digit code; outbox(phone, purpose, code) delivers it.
    The captcha is used up only when a code goes out, so a refusal for another reason keeps it."""
    body = require_object(body)
    phone = check_phone(body.get("phone"))
    purpose = _purpose(body)
    code = f"{secrets.randbelow(10 ** 6):06d}"
    token = body.get("captchaToken")
    # Refusals are returned, not raised, inside the transaction so that counted attempts stay.
    with store.tx() as c:
        error = _captcha_error(store, c, token, body.get("captcha", ""))
        error = error or _sms_error(store, c, phone, purpose)
        if error is None:
            t = now()
            c.execute("UPDATE captchas SET used=1 WHERE id=?", (captcha_id(store, token),))
            c.execute("UPDATE sms_codes SET used=1 WHERE phone=? AND purpose=?", (phone, purpose))
            c.execute("INSERT INTO sms_codes(phone, purpose, code_hash, sent_at, expires_at) "
                      "VALUES(?, ?, ?, ?, ?)",
                      (phone, purpose, token_hash(code), t, t + store.settings["sms_ttl_s"]))
    if error:
        raise error
    outbox(phone, purpose, code)
    return {"expires_in": store.settings["sms_ttl_s"]}


def verify_code(store, body):
    """The SMS code of the phone and purpose gives a short-lived token for the password step."""
    body = require_object(body)
    phone = check_phone(body.get("phone"))
    purpose = _purpose(body)
    code = body.get("code")
    code = code.strip() if isinstance(code, str) else str(code or "")
    temp = secrets.token_urlsafe(24)
    with store.tx() as c:
        row = c.execute("SELECT * FROM sms_codes WHERE phone=? AND purpose=? AND used=0 "
                        "ORDER BY id DESC LIMIT 1", (phone, purpose)).fetchone()
        if row is None or row["expires_at"] <= now():
            error = bad_request("验证码已失效，请重新获取", 40012)
        elif not hmac.compare_digest(token_hash(code), row["code_hash"]):
            attempts = row["attempts"] + 1
            c.execute("UPDATE sms_codes SET attempts=?, used=? WHERE id=?",
                      (attempts, 1 if attempts >= 5 else 0, row["id"]))
            error = bad_request("验证码错误" if attempts < 5 else "验证码错误次数过多，请重新获取",
                                40013)
        else:
            error = None
            c.execute("UPDATE sms_codes SET used=1 WHERE id=?", (row["id"],))
            c.execute("INSERT INTO temp_tokens(token_hash, phone, purpose, expires_at) "
                      "VALUES(?, ?, ?, ?)", (token_hash(temp), phone, purpose,
                                             now() + store.settings["temp_token_ttl_s"]))
    if error:
        raise error
    return {"tempToken": temp}


def _take_temp_token(c, token, purpose):
    row = None
    if isinstance(token, str) and token:
        row = c.execute("SELECT * FROM temp_tokens WHERE token_hash=?",
                        (token_hash(token),)).fetchone()
    if row is None or row["used"] or row["expires_at"] <= now() or row["purpose"] != purpose:
        raise bad_request("验证已过期，请重新获取验证码", 40030)
    c.execute("UPDATE temp_tokens SET used=1 WHERE token_hash=?", (row["token_hash"],))
    return row["phone"]


def complete_register(store, body):
    body = require_object(body)
    password = check_password(body.get("password"))
    plat, device = _plat(body), _device(body)
    with store.tx() as c:
        phone = _take_temp_token(c, body.get("tempToken"), "register")
        user = create_owner(c, phone, password)
        token = _open_session(store, c, user, plat, device)
        return {"token": token, "user": user_json(c, user)}


def reset_password(store, body):
    """Sets a new password; every session of that user ends. The owner unless a member code is given."""
    body = require_object(body)
    password = check_password(body.get("password"))
    code = text_field(body, "accountCode", "").strip() or OWNER_CODE
    with store.tx() as c:
        phone = _take_temp_token(c, body.get("tempToken"), "reset")
        user = c.execute("SELECT u.* FROM users u JOIN accounts a ON a.id=u.account_id "
                         "WHERE a.phone=? AND u.member_code=?", (phone, code)).fetchone()
        if user is None:
            raise bad_request("工号不存在", 40022)
        c.execute("UPDATE users SET password=? WHERE id=?", (hash_password(password), user["id"]))
        c.execute("UPDATE sessions SET state='revoked' WHERE user_id=? AND state='active'",
                  (user["id"],))
    return None


def login(store, body):
    body = require_object(body)
    phone = check_phone(body.get("phone"))
    password = body.get("password")
    if not isinstance(password, str) or password == "":
        raise bad_request("请输入密码", 40005)
    code = text_field(body, "accountCode", "").strip() or OWNER_CODE
    plat, device = _plat(body), _device(body)
    with store.tx() as c:
        user = c.execute("SELECT u.* FROM users u JOIN accounts a ON a.id=u.account_id "
                         "WHERE a.phone=? AND u.member_code=?", (phone, code)).fetchone()
        if user is None:
            verify_password(password, _DUMMY_HASH)   # same cost as a wrong password
            raise bad_request(MSG_BAD_LOGIN, 40003)
        if not verify_password(password, user["password"]):
            raise bad_request(MSG_BAD_LOGIN, 40003)
        if user["status"] != "active":
            raise ApiError(403, 40301, MSG_DISABLED)
        token = _open_session(store, c, user, plat, device)
        return {"token": token, "user": user_json(c, user)}


def logout(store, header):
    if header and header.startswith("Bearer "):
        with store.tx() as c:
            c.execute("UPDATE sessions SET state='revoked' WHERE token_hash=?",
                      (token_hash(header[7:]),))
    return None


def me(store, user):
    with store.tx() as c:
        return {"user": user_json(c, user)}


# ---- team members ---------------------------------------------------------------------------

def list_members(store, user):
    require_owner(user)
    with store.tx() as c:
        rows = c.execute("SELECT * FROM users WHERE account_id=? AND role='member' ORDER BY id",
                         (user["account_id"],)).fetchall()
    return {"subaccounts": [member_json(r) for r in rows], "max": store.settings["max_subaccounts"]}


def create_members(store, user, body):
    """Creates 1 to 20 members at once, all or none; codes follow the account's counter."""
    require_owner(user)
    rows = require_object(body).get("accounts")
    if not isinstance(rows, list) or not rows:
        raise bad_request("请至少添加一个子账号")
    if len(rows) > MAX_ROWS_PER_CREATE:
        raise bad_request(f"一次最多创建 {MAX_ROWS_PER_CREATE} 个")
    wanted = []
    for i, row in enumerate(rows, 1):
        if not isinstance(row, dict):
            raise bad_request(f"第 {i} 行格式不正确")
        name = text_field(row, "name", "").strip()
        if len(name) > 32:
            raise bad_request(f"第 {i} 行昵称过长")
        password = row.get("password")
        if not isinstance(password, str) or not 6 <= utf16_len(password) <= 72:
            raise bad_request(f"第 {i} 行密码长度需在 6-72 之间", 40004)
        wanted.append((name, password))
    hashes = [hash_password(p) for _, p in wanted]
    with store.tx() as c:
        count = c.execute("SELECT COUNT(*) AS n FROM users WHERE account_id=? AND role='member'",
                          (user["account_id"],)).fetchone()["n"]
        limit = store.settings["max_subaccounts"]
        if count + len(wanted) > limit:
            raise bad_request(f"子账号数量已达上限（最多 {limit} 个，已有 {count} 个）", 40040)
        next_code = c.execute("SELECT next_member_code FROM accounts WHERE id=?",
                              (user["account_id"],)).fetchone()["next_member_code"]
        created = []
        for (name, _), pw_hash in zip(wanted, hashes):
            code = str(next_code)
            next_code += 1
            name = name or f"员工{code}"
            member_id = c.execute(
                "INSERT INTO users(account_id, member_code, role, name, password, created_at) "
                "VALUES(?, ?, 'member', ?, ?, ?)",
                (user["account_id"], code, name, pw_hash, now())).lastrowid
            created.append({"id": member_id, "account_code": code, "name": name})
        c.execute("UPDATE accounts SET next_member_code=? WHERE id=?",
                  (next_code, user["account_id"]))
    return {"accounts": created}


def _member(c, owner, member_id):
    member_id = int_id(member_id)
    row = None
    if member_id is not None:
        row = c.execute("SELECT * FROM users WHERE id=? AND account_id=? AND role='member'",
                        (member_id, owner["account_id"])).fetchone()
    if row is None:
        raise not_found("子账号不存在")
    return row


def set_member_status(store, user, member_id, body):
    require_owner(user)
    status = require_object(body).get("status")
    if status not in ("active", "disabled"):
        raise bad_request("status 只能是 active 或 disabled")
    with store.tx() as c:
        member = _member(c, user, member_id)
        c.execute("UPDATE users SET status=? WHERE id=?", (status, member["id"]))
        member = c.execute("SELECT * FROM users WHERE id=?", (member["id"],)).fetchone()
        return member_json(member)


def delete_member(store, user, member_id, drop_private_library):
    """Removes the member, its sessions and its private categories; its code is never reused."""
    require_owner(user)
    with store.tx() as c:
        member = _member(c, user, member_id)
        c.execute("DELETE FROM sessions WHERE user_id=?", (member["id"],))
        c.execute("DELETE FROM users WHERE id=?", (member["id"],))
        drop_private_library(c, member)
    return None
