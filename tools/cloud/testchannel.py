# The test channel under "/__test", open only when the server was started with --test-mode: the
# SMS outbox and captcha answers, quick accounts, session states, faults, the release on offer,
# settings, the log of received requests, and a full reset.
import re

import accounts
import website
from faults import path_matches
from common import bad_request, check_password, check_phone, not_found, require_object, text_field


def _sms(app, req):
    phone, purpose = req.query.get("phone"), req.query.get("purpose")
    for entry in reversed(app.sms_outbox()):
        if entry["phone"] == phone and (not purpose or entry["purpose"] == purpose):
            return entry
    raise not_found("没有发往该手机号的验证码")


def _captcha(app, req):
    cid = accounts.captcha_id(app.store, req.query.get("token", ""))
    row = None
    if cid:
        with app.store.tx() as c:
            row = c.execute("SELECT question, answer FROM captchas WHERE id=?", (cid,)).fetchone()
    if row is None:
        raise not_found("没有这个图形验证码")
    return {"question": row["question"], "answer": row["answer"]}


def _account(app, req):
    body = require_object(req.json())
    phone = check_phone(body.get("phone"))
    password = check_password(body.get("password"))
    name = text_field(body, "name", "").strip() or None
    with app.store.tx() as c:
        user = accounts.create_owner(c, phone, password, name)
        return {"user": accounts.user_json(c, user)}


def _session(app, req):
    body = require_object(req.json())
    token = text_field(body, "token", "")
    state = body.get("state")
    if state not in accounts.SESSION_STATES:
        raise bad_request("state 只能是 " + " / ".join(accounts.SESSION_STATES))
    with app.store.tx() as c:
        changed = c.execute("UPDATE sessions SET state=? WHERE token_hash=?",
                            (state, accounts.token_hash(token))).rowcount
    if not changed:
        raise not_found("没有这个 token")
    return {"state": state}


def _config(app, req):
    body = require_object(req.json())
    for key, value in body.items():
        if key not in app.store.settings:
            raise bad_request(f"未知的设置：{key}")
        if isinstance(value, bool) or not isinstance(value, int) or value < 0:
            raise bad_request(f"设置 {key} 必须是非负整数")
    app.store.settings.update(body)
    return dict(app.store.settings)


def _remove_fault(app, req, fault_id):
    if not app.faults.remove(int(fault_id)):
        raise not_found("没有这个故障")
    return None


def _release(app, req):
    body = require_object(req.json())
    fault_id = body.get("id")
    if fault_id is not None and (isinstance(fault_id, bool) or not isinstance(fault_id, int)):
        raise bad_request("id 必须是整数")
    return {"released": app.faults.release(fault_id)}


def _requests(app, req):
    method = (req.query.get("method") or "").upper()
    path = req.query.get("path")
    return [entry for entry in app.request_log()
            if (not method or entry["method"] == method) and path_matches(path, entry["path"])]


def _reset(app, req):
    app.store.wipe()
    app.faults.clear()
    website.set_release({})
    app.clear_logs()
    return None


ROUTES = [
    ("GET", r"/sms", _sms),
    ("GET", r"/captcha", _captcha),
    ("POST", r"/accounts", _account),
    ("POST", r"/session", _session),
    ("POST", r"/fault", lambda app, req: app.faults.add(req.json())),
    ("GET", r"/faults", lambda app, req: app.faults.list()),
    ("DELETE", r"/faults", lambda app, req: app.faults.clear()),
    ("DELETE", r"/faults/(\d+)", _remove_fault),
    ("GET", r"/held", lambda app, req: app.faults.held()),
    ("POST", r"/release", _release),
    ("GET", r"/app-version", lambda app, req: website.release()),
    ("POST", r"/app-version", lambda app, req: website.set_release(require_object(req.json()))),
    ("DELETE", r"/app-version", lambda app, req: website.set_release({})),
    ("GET", r"/config", lambda app, req: dict(app.store.settings)),
    ("POST", r"/config", _config),
    ("GET", r"/requests", _requests),
    ("DELETE", r"/requests", lambda app, req: app.clear_request_log()),
    ("POST", r"/reset", _reset),
]
_COMPILED = [(m, re.compile(p), fn) for m, p, fn in ROUTES]


def handle(app, req, sub_path):
    """The `data` of a test-channel request; sub_path follows "/__test"."""
    for method, pattern, fn in _COMPILED:
        match = pattern.fullmatch(sub_path)
        if match and method == req.method:
            return fn(app, req, *match.groups())
    raise not_found("测试接口不存在")
