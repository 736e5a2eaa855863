# The account's reply library: categories ("shared" for the whole team, "private" for their creator
# alone), replies with paging, bulk import, clear-all, and the version text that moves with every
# change.
from common import ApiError, bad_request, int_id, iso, not_found, now, require_object, text_field

SCOPES = ("shared", "private")
MAX_PAGE_SIZE = 100
DEFAULT_PAGE_SIZE = 20
MAX_TITLE = 200
MAX_CONTENT = 20000
MAX_CATEGORY_NAME = 50

# Categories (alias c) and replies (alias r) that a user may see: the account's shared categories
# and the user's own private ones; a reply without category is seen by the whole team.
_VISIBLE_CATEGORY = "c.account_id=:account AND (c.scope='shared' OR c.creator_id=:user)"
_VISIBLE_REPLY = ("r.account_id=:account AND (r.category_id IS NULL OR r.category_id IN "
                  "(SELECT c.id FROM categories c WHERE " + _VISIBLE_CATEGORY + "))")


def _who(user):
    return {"account": user["account_id"], "user": user["id"]}


def _bump(c, account_id):
    c.execute("UPDATE accounts SET version=version+1 WHERE id=?", (account_id,))


def category_json(row):
    return {"id": row["id"], "name": row["name"], "scope": row["scope"],
            "created_at": iso(row["created_at"]), "updated_at": iso(row["updated_at"])}


def reply_json(row):
    return {"id": row["id"], "category_id": row["category_id"], "title": row["title"],
            "content": row["content"], "created_at": iso(row["created_at"]),
            "updated_at": iso(row["updated_at"])}


def _visible_category(c, user, category_id):
    if category_id is None:
        return None
    return c.execute("SELECT * FROM categories c WHERE c.id=:id AND " + _VISIBLE_CATEGORY,
                     dict(_who(user), id=category_id)).fetchone()


def _visible_reply(c, user, reply_id):
    reply_id = int_id(reply_id)
    row = None
    if reply_id is not None:
        row = c.execute("SELECT * FROM replies r WHERE r.id=:id AND " + _VISIBLE_REPLY,
                        dict(_who(user), id=reply_id)).fetchone()
    if row is None:
        raise not_found("话术不存在")
    return row


def _name_key(name):
    return name.strip().casefold()


# ---- categories -----------------------------------------------------------------------------

def list_categories(store, user):
    with store.tx() as c:
        rows = c.execute("SELECT * FROM categories c WHERE " + _VISIBLE_CATEGORY +
                         " ORDER BY c.id", _who(user)).fetchall()
    return [category_json(r) for r in rows]


def _category_name(body):
    name = text_field(body, "name", "").strip()
    if not name:
        raise bad_request("分类名称不能为空")
    if len(name) > MAX_CATEGORY_NAME:
        raise bad_request(f"分类名称不能超过 {MAX_CATEGORY_NAME} 个字")
    return name


def _same_name(c, user, name, scope, exclude_id=None):
    rows = c.execute("SELECT * FROM categories c WHERE c.scope=:scope AND " + _VISIBLE_CATEGORY,
                     dict(_who(user), scope=scope)).fetchall()
    for row in rows:
        if row["id"] != exclude_id and _name_key(row["name"]) == _name_key(name):
            return row
    return None


def create_category(store, user, body):
    """A name that the user already sees in that scope gives back that category, unchanged."""
    body = require_object(body)
    name = _category_name(body)
    scope = text_field(body, "scope", "") or "shared"
    if scope not in SCOPES:
        raise bad_request("scope 只能是 shared 或 private")
    with store.tx() as c:
        existing = _same_name(c, user, name, scope)
        if existing is not None:
            return category_json(existing)
        t = now()
        cid = c.execute("INSERT INTO categories(account_id, creator_id, name, scope, created_at, "
                        "updated_at) VALUES(?, ?, ?, ?, ?, ?)",
                        (user["account_id"], user["id"], name, scope, t, t)).lastrowid
        _bump(c, user["account_id"])
        return category_json(c.execute("SELECT * FROM categories WHERE id=?", (cid,)).fetchone())


def rename_category(store, user, category_id, body):
    name = _category_name(require_object(body))
    with store.tx() as c:
        row = _visible_category(c, user, int_id(category_id))
        if row is None:
            raise not_found("分类不存在")
        if _same_name(c, user, name, row["scope"], exclude_id=row["id"]) is not None:
            raise bad_request("分类名称已存在", 40902)
        c.execute("UPDATE categories SET name=?, updated_at=? WHERE id=?", (name, now(), row["id"]))
        _bump(c, user["account_id"])
        return category_json(c.execute("SELECT * FROM categories WHERE id=?",
                                       (row["id"],)).fetchone())


def delete_category(store, user, category_id):
    """The category goes with every reply in it."""
    with store.tx() as c:
        row = _visible_category(c, user, int_id(category_id))
        if row is None:
            raise not_found("分类不存在")
        gone = c.execute("DELETE FROM replies WHERE category_id=?", (row["id"],)).rowcount
        c.execute("DELETE FROM categories WHERE id=?", (row["id"],))
        _bump(c, user["account_id"])
    return {"deletedReplies": gone}


def drop_private_library(c, member):
    """The private categories of a member who leaves the team, with their replies."""
    ids = [r["id"] for r in c.execute(
        "SELECT id FROM categories WHERE creator_id=? AND scope='private'", (member["id"],))]
    for cid in ids:
        c.execute("DELETE FROM replies WHERE category_id=?", (cid,))
        c.execute("DELETE FROM categories WHERE id=?", (cid,))
    if ids:
        _bump(c, member["account_id"])


# ---- replies --------------------------------------------------------------------------------

def _page_arg(query, name, default):
    raw = query.get(name)
    if raw is None or raw == "":
        return default
    try:
        return int(raw)
    except ValueError:
        raise bad_request(f"参数 {name} 必须是整数") from None


def list_replies(store, user, query):
    page = max(1, _page_arg(query, "page", 1))
    size = min(MAX_PAGE_SIZE, max(1, _page_arg(query, "page_size", DEFAULT_PAGE_SIZE)))
    with store.tx() as c:
        total = c.execute("SELECT COUNT(*) AS n FROM replies r WHERE " + _VISIBLE_REPLY,
                          _who(user)).fetchone()["n"]
        rows = c.execute("SELECT * FROM replies r WHERE " + _VISIBLE_REPLY +
                         " ORDER BY r.id LIMIT :limit OFFSET :offset",
                         dict(_who(user), limit=size, offset=(page - 1) * size)).fetchall()
    return {"list": [reply_json(r) for r in rows], "total": total, "page": page,
            "page_size": size}


def _reply_category(c, user, body, current=None):
    """The category id a reply body names (either spelling), checked against what the user sees."""
    key = "category_id" if "category_id" in body else "categoryId" if "categoryId" in body else None
    if key is None:
        return current
    raw = body[key]
    if raw is None:
        return None
    cid = int_id(raw)
    if cid is None or _visible_category(c, user, cid) is None:
        raise bad_request("分类不存在", 40050)
    return cid


def _reply_title(body, current=None):
    title = text_field(body, "title", current)
    title = (title or "").strip()
    if not title:
        raise bad_request("标题不能为空")
    if len(title) > MAX_TITLE:
        raise bad_request(f"标题不能超过 {MAX_TITLE} 个字")
    return title


def _reply_content(body, current=""):
    content = text_field(body, "content", current)
    if len(content) > MAX_CONTENT:
        raise bad_request(f"内容不能超过 {MAX_CONTENT} 个字")
    return content


def create_reply(store, user, body):
    body = require_object(body)
    title, content = _reply_title(body), _reply_content(body)
    with store.tx() as c:
        cid = _reply_category(c, user, body)
        t = now()
        rid = c.execute("INSERT INTO replies(account_id, creator_id, category_id, title, content, "
                        "created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?)",
                        (user["account_id"], user["id"], cid, title, content, t, t)).lastrowid
        _bump(c, user["account_id"])
        return reply_json(c.execute("SELECT * FROM replies WHERE id=?", (rid,)).fetchone())


def update_reply(store, user, reply_id, body):
    """Members left out of the body keep their stored values."""
    body = require_object(body)
    with store.tx() as c:
        row = _visible_reply(c, user, reply_id)
        title = _reply_title(body, row["title"])
        content = _reply_content(body, row["content"])
        cid = _reply_category(c, user, body, row["category_id"])
        c.execute("UPDATE replies SET title=?, content=?, category_id=?, updated_at=? WHERE id=?",
                  (title, content, cid, now(), row["id"]))
        _bump(c, user["account_id"])
        return reply_json(c.execute("SELECT * FROM replies WHERE id=?", (row["id"],)).fetchone())


def delete_reply(store, user, reply_id):
    with store.tx() as c:
        row = _visible_reply(c, user, reply_id)
        c.execute("DELETE FROM replies WHERE id=?", (row["id"],))
        _bump(c, user["account_id"])
    return None


def import_bulk(store, user, body, max_items):
    """Stores what it can: a title already held by the item's category (on the server or earlier in
    the same request) is skipped; an item that is malformed or names an unknown category fails."""
    items = require_object(body).get("items")
    if not isinstance(items, list):
        raise bad_request("items 必须是数组")
    if len(items) > max_items:
        raise bad_request(f"单次最多导入 {max_items} 条", 40013)
    ok = skipped = failed = 0
    with store.tx() as c:
        seen = {}     # category id -> titles it holds

        def titles_of(cid):
            if cid not in seen:
                if cid is None:
                    rows = c.execute("SELECT title FROM replies WHERE account_id=? AND "
                                     "category_id IS NULL", (user["account_id"],))
                else:
                    rows = c.execute("SELECT title FROM replies WHERE category_id=?", (cid,))
                seen[cid] = {r["title"] for r in rows}
            return seen[cid]

        t = now()
        for item in items:
            try:
                if not isinstance(item, dict):
                    raise bad_request("条目格式不正确")
                title, content = _reply_title(item), _reply_content(item)
                cid = _reply_category(c, user, item)
            except ApiError:    # a refused item only counts as failed
                failed += 1
                continue
            titles = titles_of(cid)
            if title in titles:
                skipped += 1
                continue
            titles.add(title)
            c.execute("INSERT INTO replies(account_id, creator_id, category_id, title, content, "
                      "created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?)",
                      (user["account_id"], user["id"], cid, title, content, t, t))
            ok += 1
        if ok:
            _bump(c, user["account_id"])
    return {"ok": ok, "skipped": skipped, "failed": failed}


def clear_all(store, user):
    """Every reply and category of the account, the members' private ones included."""
    with store.tx() as c:
        replies = c.execute("DELETE FROM replies WHERE account_id=?",
                            (user["account_id"],)).rowcount
        categories = c.execute("DELETE FROM categories WHERE account_id=?",
                               (user["account_id"],)).rowcount
        if replies or categories:
            _bump(c, user["account_id"])
    return {"deletedReplies": replies, "deletedCategories": categories}


def version(store, user):
    with store.tx() as c:
        v = c.execute("SELECT version FROM accounts WHERE id=?",
                      (user["account_id"],)).fetchone()["version"]
    return {"v": str(v)}
