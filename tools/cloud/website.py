# The client-version answer (the newest release is a setting a test can change) and the web site's
# pages that the program opens in the browser.
import html
import re
import threading

DEFAULT_RELEASE = {
    "version": "1.0.7",
    "notes": "",
    "download_url": "",
    "page_url": "",
    "must_update": False,   # every client older than `version` must update
    "min_version": "",      # clients older than this must update
    "has_update": None,     # true or false overrides the comparison with the client's version
}

_lock = threading.Lock()
_release = dict(DEFAULT_RELEASE)


def set_release(values):
    """Replaces the release with the defaults overlaid by the known members of `values`."""
    global _release
    fresh = dict(DEFAULT_RELEASE)
    for key, value in values.items():
        if key in fresh:
            fresh[key] = value
    with _lock:
        _release = fresh
    return release()


def release():
    with _lock:
        return dict(_release)


def _parts(version):
    parts = []
    for piece in str(version or "").strip().lstrip("vV").split("."):
        match = re.match(r"\d+", piece)
        parts.append(int(match.group()) if match else 0)
    while parts and parts[-1] == 0:
        parts.pop()
    return parts


def newer(a, b):
    """True when version text a is above b, comparing dotted numbers (1.0.10 > 1.0.9)."""
    return _parts(a) > _parts(b)


def version_answer(current):
    rel = release()
    if rel["has_update"] is None:
        has_update = newer(rel["version"], current)
    else:
        has_update = bool(rel["has_update"])
    must = has_update and (bool(rel["must_update"]) or
                           bool(rel["min_version"]) and newer(rel["min_version"], current))
    return {"has_update": has_update, "must_update": must, "version": str(rel["version"]),
            "notes": str(rel["notes"] or ""), "download_url": str(rel["download_url"] or ""),
            "page_url": str(rel["page_url"] or "")}


_PAGE = """<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>{title} · Tessavine</title>
<style>body{{font-family:"Microsoft YaHei",sans-serif;max-width:640px;margin:40px auto;color:#333}}
h1{{color:#5561d8}} .notes{{white-space:pre-wrap;background:#f2f5ff;padding:12px;border-radius:8px}}
</style></head><body><h1>{title}</h1>{body}</body></html>
"""


def _download_page():
    rel = release()
    body = [f"<p>最新版本：v{html.escape(str(rel['version']))}</p>"]
    if rel["notes"]:
        body.append(f"<div class=\"notes\">{html.escape(str(rel['notes']))}</div>")
    if rel["download_url"]:
        body.append(f"<p><a id=\"download\" href=\"{html.escape(str(rel['download_url']))}\">"
                    "下载安装包</a></p>")
    else:
        body.append("<p>安装包暂未发布，请联系客服获取。</p>")
    return "下载客户端", "".join(body)


PAGES = {
    "/download.html": _download_page,
    "/portal.html": lambda: ("用户中心", "<p>欢迎使用 Tessavine。在这里管理账号、团队成员和话术库。</p>"
                             "<p><a href=\"/download.html\">下载客户端</a></p>"),
    "/profile.html": lambda: ("个人中心", "<p>账号资料请在客户端的「管理 → 账号」中查看。</p>"
                              "<p><a href=\"/portal.html\">返回用户中心</a></p>"),
}
PAGES["/"] = PAGES["/portal.html"]
PAGES["/index.html"] = PAGES["/portal.html"]


def page(path):
    """The page's HTML as bytes, or None when the site has no such page."""
    make = PAGES.get(path)
    if make is None:
        return None
    title, body = make()
    return _PAGE.format(title=title, body=body).encode("utf-8")
