# Faults a test arms through the test channel: for one path (or every path), optionally one
# method and query parameters of given values, the next N requests (or all until cleared) are held until the test releases them,
# delayed, answered with a chosen status or body or with a value nested too deep for any client,
# cut off half-way, stalled half-way, or dropped without an answer.
import itertools
import json
import threading

from common import bad_request, require_object

_FIELDS = ("path", "method", "query", "status", "json", "body", "content_type", "delay_ms", "drop",
           "truncate", "stall_ms", "times", "hold", "deep", "deep_kind")

# Deeper than this the answer would only cost the stand-in memory: clients refuse far less.
DEEP_LIMIT = 1_000_000

# A held request that nobody releases still ends, so a test that forgot it cannot leave a
# request thread behind for the rest of the run.
HOLD_LIMIT_S = 300


def _api_relative(path):
    return path[4:] if path == "/api" or path.startswith("/api/") else path


def path_matches(pattern, path):
    """"*" or no pattern: every path. A pattern ending in "*" is a prefix. The "/api" prefix is
    optional on both sides, so "/replies" and "/api/replies" name the same endpoint."""
    if pattern in (None, "", "*"):
        return True
    pattern, path = _api_relative(pattern), _api_relative(path)
    if pattern.endswith("*"):
        return path.startswith(pattern[:-1])
    return path == pattern


class FaultBoard:
    def __init__(self):
        self._lock = threading.Lock()
        self._faults = []
        self._ids = itertools.count(1)
        # Requests waiting for their release: (fault id, method, path, event), oldest first.
        self._held = []

    def add(self, rule):
        rule = require_object(rule)
        unknown = set(rule) - set(_FIELDS)
        if unknown:
            raise bad_request("未知的故障字段：" + ", ".join(sorted(unknown)))
        fault = {key: rule.get(key) for key in _FIELDS}
        status = fault["status"]
        if status is not None and (not isinstance(status, int) or not 100 <= status <= 599):
            raise bad_request("status 必须是 100 到 599 的整数")
        times = fault["times"]
        if times is not None and (not isinstance(times, int) or times < 1):
            raise bad_request("times 必须是正整数")
        delay = fault["delay_ms"] or 0
        if not isinstance(delay, (int, float)) or delay < 0:
            raise bad_request("delay_ms 必须是非负数")
        if fault["body"] is not None and not isinstance(fault["body"], str):
            raise bad_request("body 必须是文本")
        stall = fault["stall_ms"] or 0
        if not isinstance(stall, (int, float)) or isinstance(stall, bool) or stall < 0:
            raise bad_request("stall_ms 必须是非负数")
        deep = fault["deep"]
        if deep is not None and (not isinstance(deep, int) or isinstance(deep, bool)
                                 or not 1 <= deep <= DEEP_LIMIT):
            raise bad_request(f"deep 必须是 1 到 {DEEP_LIMIT} 的整数")
        if fault["deep_kind"] not in (None, "array", "object"):
            raise bad_request("deep_kind 必须是 array 或 object")
        if fault["hold"] is not None and not isinstance(fault["hold"], bool):
            raise bad_request("hold 必须是 true 或 false")
        fault["hold"] = bool(fault["hold"])
        fault["delay_ms"] = delay
        fault["stall_ms"] = stall
        fault["method"] = fault["method"].upper() if isinstance(fault["method"], str) else None
        query = fault["query"]
        if query is not None and (not isinstance(query, dict)
                                  or not all(isinstance(v, str) for v in query.values())):
            raise bad_request("query 必须是参数名到文本的对象")
        with self._lock:
            fault["id"] = next(self._ids)
            fault["hits"] = 0
            self._faults.append(fault)
        return dict(fault)

    def take(self, method, path, query=None):
        """The first armed fault that matches, counted as used once; None when none matches.
        A preflight (OPTIONS) is only hit by a fault that names that method; a fault naming
        query parameters only by a request that carries each of them with that value."""
        query = query or {}
        with self._lock:
            for fault in self._faults:
                wanted = fault["method"]
                if wanted is None and method == "OPTIONS" or wanted and wanted != method:
                    continue
                if not path_matches(fault["path"], path):
                    continue
                if any(query.get(k) != v for k, v in (fault["query"] or {}).items()):
                    continue
                fault["hits"] += 1
                if fault["times"] is not None:
                    fault["times"] -= 1
                    if fault["times"] == 0:
                        self._faults.remove(fault)
                return dict(fault)
        return None

    def list(self):
        with self._lock:
            return [dict(f) for f in self._faults]

    def remove(self, fault_id):
        with self._lock:
            before = len(self._faults)
            self._faults = [f for f in self._faults if f["id"] != fault_id]
            removed = before != len(self._faults)
        self.release(fault_id)
        return removed

    def clear(self):
        with self._lock:
            self._faults = []
        self.release()

    def hold(self, fault, method, path):
        """Blocks the calling request thread until the test releases it (or the limit passes)."""
        entry = (fault["id"], method, path, threading.Event())
        with self._lock:
            self._held.append(entry)
        try:
            entry[3].wait(HOLD_LIMIT_S)
        finally:
            with self._lock:
                if entry in self._held:
                    self._held.remove(entry)

    def held(self):
        """The requests held now, oldest first: [{id (of the fault), method, path}]."""
        with self._lock:
            return [{"id": fid, "method": m, "path": p} for fid, m, p, _ in self._held]

    def release(self, fault_id=None):
        """Lets every request held by that fault (or by any fault) go on; their number."""
        with self._lock:
            going = [e for e in self._held if fault_id is None or e[0] == fault_id]
            for entry in going:
                self._held.remove(entry)
        for entry in going:
            entry[3].set()
        return len(going)


def deep_answer(depth, kind):
    """A success envelope whose data.user is `depth` arrays (or objects) nested in each other,
    written out by hand: the json module itself would give up long before."""
    if kind == "object":
        value = '{"a":' * (depth - 1) + "{}" + "}" * (depth - 1)
    else:
        value = "[" * depth + "]" * depth
    return ('{"code":0,"message":"ok","data":{"user":' + value + "}}").encode("utf-8")


def answer_of(fault):
    """(status, content type, body bytes) of a fault that answers, or None for faults that only
    hold or delay the request."""
    if fault["deep"] is not None:
        return (fault["status"] or 200, fault["content_type"] or "application/json; charset=utf-8",
                deep_answer(fault["deep"], fault["deep_kind"]))
    if fault["status"] is None and fault["json"] is None and fault["body"] is None:
        return None
    status = fault["status"] or (200 if fault["json"] is not None or fault["body"] is not None
                                 else 500)
    if fault["body"] is not None:
        return (status, fault["content_type"] or "text/html; charset=utf-8",
                fault["body"].encode("utf-8"))
    payload = fault["json"]
    if payload is None:
        payload = {"code": status * 100, "message": f"模拟故障（HTTP {status}）", "data": None}
    return (status, fault["content_type"] or "application/json; charset=utf-8",
            json.dumps(payload, ensure_ascii=False).encode("utf-8"))
