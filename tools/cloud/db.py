# The server's SQLite file: schema, one connection shared by all request threads behind a lock,
# and the settings a test may change at run time.
import contextlib
import secrets
import sqlite3
import threading

SCHEMA = """
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    phone TEXT NOT NULL UNIQUE,
    next_member_code INTEGER NOT NULL DEFAULT 1002,
    version INTEGER NOT NULL DEFAULT 1,
    created_at REAL NOT NULL);
CREATE TABLE IF NOT EXISTS users(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL,
    member_code TEXT NOT NULL,
    role TEXT NOT NULL,
    name TEXT NOT NULL,
    password TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'active',
    created_at REAL NOT NULL,
    UNIQUE(account_id, member_code));
CREATE TABLE IF NOT EXISTS sessions(
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL,
    plat TEXT NOT NULL,
    device_id TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL,
    created_at REAL NOT NULL,
    expires_at REAL NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id, plat);
CREATE TABLE IF NOT EXISTS categories(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL,
    creator_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    scope TEXT NOT NULL,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL);
CREATE INDEX IF NOT EXISTS categories_account ON categories(account_id);
CREATE TABLE IF NOT EXISTS replies(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL,
    creator_id INTEGER NOT NULL,
    category_id INTEGER,
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL);
CREATE INDEX IF NOT EXISTS replies_account ON replies(account_id, id);
CREATE INDEX IF NOT EXISTS replies_category ON replies(category_id);
CREATE TABLE IF NOT EXISTS captchas(
    id TEXT PRIMARY KEY,
    question TEXT NOT NULL,
    answer TEXT NOT NULL,
    expires_at REAL NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sms_codes(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    phone TEXT NOT NULL,
    purpose TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    sent_at REAL NOT NULL,
    expires_at REAL NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS temp_tokens(
    token_hash TEXT PRIMARY KEY,
    phone TEXT NOT NULL,
    purpose TEXT NOT NULL,
    expires_at REAL NOT NULL,
    used INTEGER NOT NULL DEFAULT 0);
"""

TABLES = ("accounts", "users", "sessions", "categories", "replies", "captchas", "sms_codes",
          "temp_tokens")

DEFAULT_SETTINGS = {
    "token_ttl_s": 30 * 24 * 3600,   # life of a log-in token
    "captcha_ttl_s": 300,
    "sms_ttl_s": 300,
    "sms_cooldown_s": 60,            # least time between two SMS codes to one phone and purpose
    "temp_token_ttl_s": 600,
    "max_subaccounts": 50,
    "max_bulk_items": 1000,
}


class Store:
    def __init__(self, path):
        self._lock = threading.RLock()
        self._conn = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self._conn.row_factory = sqlite3.Row
        self._conn.execute("PRAGMA journal_mode=WAL")
        self._conn.execute("PRAGMA foreign_keys=OFF")
        self._conn.executescript(SCHEMA)
        self.settings = dict(DEFAULT_SETTINGS)
        self.secret = self._meta_secret()

    def _meta_secret(self):
        row = self._conn.execute("SELECT value FROM meta WHERE key='secret'").fetchone()
        if row:
            return bytes.fromhex(row["value"])
        secret = secrets.token_bytes(32)
        self._conn.execute("INSERT INTO meta(key, value) VALUES('secret', ?)", (secret.hex(),))
        return secret

    @contextlib.contextmanager
    def tx(self):
        """One transaction; every request thread goes through here, one at a time."""
        with self._lock:
            self._conn.execute("BEGIN IMMEDIATE")
            try:
                yield self._conn
            except BaseException:
                self._conn.execute("ROLLBACK")
                raise
            else:
                self._conn.execute("COMMIT")

    def wipe(self):
        """Forgets every account and record (the signing secret stays) and restores the settings."""
        with self.tx() as c:
            for table in TABLES:
                c.execute(f"DELETE FROM {table}")
        self.settings = dict(DEFAULT_SETTINGS)

    def close(self):
        with self._lock:
            self._conn.close()
