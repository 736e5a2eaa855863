# The endpoint table under "/api": method, path pattern, whether a bearer token is needed, and the
# function that answers with the envelope's `data`.
import re

import accounts
import ai
import library
import website


def _api(app):
    store = app.store
    owner = accounts.require_owner

    def clear_all(req):
        owner(req.user)
        return library.clear_all(store, req.user)

    def delete_member(req, mid):
        return accounts.delete_member(store, req.user, mid, library.drop_private_library)

    return [
        # account and log-in
        ("GET", r"/auth/captcha", False, lambda req: accounts.new_captcha(store)),
        ("POST", r"/auth/send-code", False,
         lambda req: accounts.send_code(store, req.json(), app.deliver_sms)),
        ("POST", r"/auth/verify-code", False, lambda req: accounts.verify_code(store, req.json())),
        ("POST", r"/auth/complete-register", False,
         lambda req: accounts.complete_register(store, req.json())),
        ("POST", r"/auth/reset-password", False,
         lambda req: accounts.reset_password(store, req.json())),
        ("POST", r"/auth/login", False, lambda req: accounts.login(store, req.json())),
        ("POST", r"/auth/logout", False,
         lambda req: accounts.logout(store, req.headers.get("Authorization"))),
        ("GET", r"/auth/me", True, lambda req: accounts.me(store, req.user)),
        # team members (owner only)
        ("GET", r"/auth/subaccounts", True, lambda req: accounts.list_members(store, req.user)),
        ("POST", r"/auth/subaccounts", True,
         lambda req: accounts.create_members(store, req.user, req.json())),
        ("PATCH", r"/auth/subaccounts/([^/]+)", True,
         lambda req, mid: accounts.set_member_status(store, req.user, mid, req.json())),
        ("DELETE", r"/auth/subaccounts/([^/]+)", True, delete_member),
        # library
        ("GET", r"/categories", True, lambda req: library.list_categories(store, req.user)),
        ("POST", r"/categories", True,
         lambda req: library.create_category(store, req.user, req.json())),
        ("PUT", r"/categories/([^/]+)", True,
         lambda req, cid: library.rename_category(store, req.user, cid, req.json())),
        ("DELETE", r"/categories/([^/]+)", True,
         lambda req, cid: library.delete_category(store, req.user, cid)),
        ("GET", r"/replies/version", True, lambda req: library.version(store, req.user)),
        ("POST", r"/replies/importBulk", True,
         lambda req: library.import_bulk(store, req.user, req.json(),
                                         store.settings["max_bulk_items"])),
        ("POST", r"/replies/clearAll", True, clear_all),
        ("GET", r"/replies", True, lambda req: library.list_replies(store, req.user, req.query)),
        ("POST", r"/replies", True, lambda req: library.create_reply(store, req.user, req.json())),
        ("PUT", r"/replies/([^/]+)", True,
         lambda req, rid: library.update_reply(store, req.user, rid, req.json())),
        ("DELETE", r"/replies/([^/]+)", True,
         lambda req, rid: library.delete_reply(store, req.user, rid)),
        # application and AI
        ("GET", r"/app/version", False,
         lambda req: website.version_answer(req.query.get("current", ""))),
        ("POST", r"/ai/generate", True, lambda req: ai.generate(req.json())),
        ("POST", r"/ai/custom", True, lambda req: ai.custom(req.json())),
    ]


def build(app):
    return [(method, re.compile(pattern + r"/?"), bearer, fn)
            for method, pattern, bearer, fn in _api(app)]


def find(table, method, path):
    """(bearer, fn, groups) of the route, "method" when only the method is wrong, or None."""
    path_known = False
    for route_method, pattern, bearer, fn in table:
        match = pattern.fullmatch(path)
        if match is None:
            continue
        if route_method == method:
            return bearer, fn, match.groups()
        path_known = True
    return "method" if path_known else None
