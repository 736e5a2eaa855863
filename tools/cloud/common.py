# Shared pieces of the local cloud server: the error every route raises, time stamps, input checks.
import datetime
import re
import time

PHONE_RE = re.compile(r"^1[3-9]\d{9}$")


class ApiError(Exception):
    """A refusal that becomes an envelope {code, message} with an HTTP status."""

    def __init__(self, status, code, message):
        super().__init__(message)
        self.status = status
        self.code = code
        self.message = message


def now():
    return time.time()


def iso(ts):
    """Seconds since 1970 as an ISO 8601 UTC text with milliseconds, e.g. 2024-05-01T08:00:00.000Z."""
    if ts is None:
        return None
    dt = datetime.datetime.fromtimestamp(ts, datetime.timezone.utc)
    return dt.isoformat(timespec="milliseconds").replace("+00:00", "Z")


def bad_request(message, code=40001):
    return ApiError(400, code, message)


def not_found(message="记录不存在"):
    return ApiError(404, 40400, message)


def forbidden(message):
    return ApiError(403, 40300, message)


def require_object(body):
    if not isinstance(body, dict):
        raise bad_request("请求体必须是 JSON 对象", 40000)
    return body


def text_field(body, name, default=None):
    """A member that must be a string when present; absent or null gives the default."""
    value = body.get(name)
    if value is None:
        return default
    if not isinstance(value, str):
        raise bad_request(f"参数 {name} 必须是文本")
    return value


def utf16_len(text):
    return len(text.encode("utf-16-le")) // 2


def check_password(password):
    if not isinstance(password, str) or not 6 <= utf16_len(password) <= 72:
        raise bad_request("密码长度需在 6-72 之间", 40004)
    return password


def check_phone(phone):
    if not isinstance(phone, str) or not PHONE_RE.match(phone.strip()):
        raise bad_request("请输入有效的手机号", 40002)
    return phone.strip()


def int_id(value):
    """An id given as a JSON integer (or a text of digits, which some clients send); None otherwise."""
    if isinstance(value, bool):
        return None
    if isinstance(value, int):
        return value
    if isinstance(value, str) and re.fullmatch(r"-?\d{1,18}", value.strip()):
        return int(value.strip())
    return None
