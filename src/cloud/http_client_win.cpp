// HTTP over WinHTTP: one session per request, no proxy, and a deadline carried into every
// blocking step (renewed for the body when the request asks for a limit of its own there).
#include "cloud/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <fmt/format.h>

#include "common/text_win.h"
#include "config/identity.h"

namespace cloud {

namespace {

using Clock = std::chrono::steady_clock;

// Runs one blocking HTTP exchange over WinHTTP and turns each outcome into an HttpResponse.
// http_request checks headers and URL, opens session, connection and request, sends, waits for the
// head, then reads the body until none is left. Before the send, the wait for the head and each
// body read, arm hands WinHTTP the time left to one shared deadline. Failures with a system code
// pass through describe, which makes the user's text. InternetHandle owns one handle and closes it
// on every return path; handles declared later close first, so a request goes before its
// connection and session.
struct InternetHandle {
  HINTERNET h = nullptr;
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET v) : h(v) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() { if (h) WinHttpCloseHandle(h); }
  explicit operator bool() const { return h != nullptr; }
};

// Known codes get a fixed text and the rest the system's own; both end with the number, so a
// report stays traceable.
std::string describe(DWORD code) {
  const char* what = nullptr;
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: what = "请求超时"; break;
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: what = "网址无效"; break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: what = "无法解析服务器名称"; break;
    case ERROR_WINHTTP_CANNOT_CONNECT: what = "无法与服务器建立连接"; break;
    case ERROR_WINHTTP_CONNECTION_ERROR: what = "与服务器的连接已中断"; break;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: what = "服务器的响应无效"; break;
    case ERROR_WINHTTP_SECURE_FAILURE: what = "安全连接（TLS）失败"; break;
    case ERROR_WINHTTP_REDIRECT_FAILED: what = "重定向失败"; break;
    default: break;
  }
  if (what) return fmt::format("{}（错误 {}）", what, code);
  return fmt::format("{}（错误 {}）", vel::win_error_text(code), code);
}

// Status stays 0 and the body empty here; failures after the head get their status from
// body_failure.
HttpResponse failure(HttpError kind, std::string text) {
  HttpResponse r;
  r.error = kind;
  r.error_text = std::move(text);
  return r;
}

bool is_timeout_code(DWORD code) {
  // Windows reports 12002; Wine's receive time-outs surface as the socket's 10060.
  return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT;
}

// Classifies a failed step; past the deadline every failure is the time-out.
HttpResponse step_failure(DWORD code, Clock::time_point deadline, HttpError otherwise) {
  // A connection that breaks just as the limit runs out may carry some other code; the clock test
  // still makes it a Timeout.
  if (is_timeout_code(code) || Clock::now() >= deadline) return failure(HttpError::Timeout, describe(ERROR_WINHTTP_TIMEOUT));
  if (code == ERROR_WINHTTP_INVALID_URL || code == ERROR_WINHTTP_UNRECOGNIZED_SCHEME)
    return failure(HttpError::BadUrl, describe(code));
  return failure(otherwise, describe(code));
}

// Gives the next blocking step what is left of the overall limit. False when nothing is left.
bool arm(HINTERNET request, Clock::time_point deadline) {
  // Rounds down to whole milliseconds, so less than one left counts as nothing. Zero must not
  // reach WinHttpSetTimeouts, which takes it as no time limit.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  const int ms = static_cast<int>(std::min<long long>(left, 0x7FFFFFFF));
  // Resolve, connect, send and receive each get the whole remainder: with 60000 ms allowed and
  // 45000 gone, 15000 apiece.
  WinHttpSetTimeouts(request, ms, ms, ms, ms);
  // WinHttpSetTimeouts alone does not bound the wait for the response headers under Wine.
  DWORD value = static_cast<DWORD>(ms);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &value, sizeof(value));
  return true;
}

// The unsigned char matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and fail
// the test for control characters.
bool url_is_plain(std::string_view url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return !url.empty();
}

// Asks for the size first, then for the text. Sizes are in bytes and only the first counts the
// terminator: "OK" needs 6 bytes, then reports 4, so the final resize leaves two characters. A
// missing or empty header gives an empty string.
std::wstring query_text(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return {};
  text.resize(size / sizeof(wchar_t));
  return text;
}

}  // namespace

HttpResponse http_request(const HttpRequest& req) {
  if (std::optional<std::string> why = refused_header(req)) return failure(HttpError::BadHeader, std::move(*why));
  // Counting starts before the session is opened, so set-up uses up part of the limit too.
  Clock::time_point deadline = Clock::now() + req.timeout;

  const std::wstring agent = vel::wide(fmt::format("{}/{}", config::kProductName, config::kVersion));
  InternetHandle session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return failure(HttpError::Init, describe(GetLastError()));

  if (!url_is_plain(req.url)) return failure(HttpError::BadUrl, "网址为空或含有空白、控制字符");
  const std::wstring url = vel::wide(req.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // A length of -1 with a null pointer makes WinHttpCrackUrl point into `url` instead of copying.
  // The parts are not terminated, so they are read by length, and `url` must outlive them.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
    return failure(HttpError::BadUrl, describe(GetLastError()));
  if ((parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || parts.dwHostNameLength == 0)
    return failure(HttpError::BadUrl, describe(ERROR_WINHTTP_INVALID_URL));
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
  // The query comes apart from the path and has to be joined again: "/a" and "?b=1" become
  // "/a?b=1".
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  InternetHandle connect(WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
  // Connect is only the fallback kind; step_failure puts an expired deadline or a URL code first.
  if (!connect) return step_failure(GetLastError(), deadline, HttpError::Connect);
  const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  InternetHandle request(WinHttpOpenRequest(connect.h, vel::wide(req.method).c_str(), path.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) return step_failure(GetLastError(), deadline, HttpError::Init);

  for (const HttpHeader& h : req.headers) {
    const std::wstring line = vel::wide(h.name + ": " + h.value);
    // ADD with REPLACE means a later header of the same name takes the place of an earlier one
    // instead of standing beside it.
    if (!WinHttpAddRequestHeaders(request.h, line.c_str(), static_cast<DWORD>(line.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return failure(HttpError::Init, describe(GetLastError()));
    }
  }

  if (!arm(request.h, deadline)) return failure(HttpError::Timeout, describe(ERROR_WINHTTP_TIMEOUT));
  const DWORD body_size = static_cast<DWORD>(req.body.size());
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          body_size ? const_cast<char*>(req.body.data()) : WINHTTP_NO_REQUEST_DATA, body_size,
                          body_size, 0)) {
    return step_failure(GetLastError(), deadline, HttpError::Connect);
  }
  // Armed again because the send has used up some of the time; the old values would let the wait
  // for the head start from the full amount.
  if (!arm(request.h, deadline)) return failure(HttpError::Timeout, describe(ERROR_WINHTTP_TIMEOUT));
  if (!WinHttpReceiveResponse(request.h, nullptr)) return step_failure(GetLastError(), deadline, HttpError::Transport);

  HttpResponse res;
  DWORD status = 0, size = sizeof(status);
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return step_failure(GetLastError(), deadline, HttpError::Transport);
  }
  res.status = static_cast<int>(status);
  res.status_text = vel::narrow(query_text(request.h, WINHTTP_QUERY_STATUS_TEXT));
  // Replaces the deadline rather than extending it: with a 10 s limit, a head after 3 s and 60 s
  // for the body, the exchange may last until about 63 s.
  if (req.body_timeout) deadline = Clock::now() + *req.body_timeout;
  // Past the head, a failure keeps the status, so a reader can tell a lost body from no answer.
  const auto body_failure = [&res](HttpResponse f) {
    f.status = res.status;
    f.status_text = res.status_text;
    return f;
  };

  for (;;) {
    if (!arm(request.h, deadline)) return body_failure(failure(HttpError::Timeout, describe(ERROR_WINHTTP_TIMEOUT)));
    // A stalled or cut body fails here; it must not end the loop as if the body were complete.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available))
      return body_failure(step_failure(GetLastError(), deadline, HttpError::Transport));
    // Zero bytes available after a successful query is WinHTTP's mark for the end of the body.
    if (available == 0) break;
    const size_t at = res.body.size();
    res.body.resize(at + available);
    DWORD got = 0;
    if (!WinHttpReadData(request.h, res.body.data() + at, available, &got))
      return body_failure(step_failure(GetLastError(), deadline, HttpError::Transport));
    // The read may deliver less than was announced; trimming to `got` keeps filler zeros out of
    // the body and puts the next piece right behind this one.
    res.body.resize(at + got);
  }

  // A connection closed before the announced length is a cut body, not a short success.
  DWORD length = 0;
  // The status query used `size` as an in-out value, so it is set again for this one.
  size = sizeof(length);
  // These responses may announce a length without carrying a body, and would otherwise count as
  // cut. A response with no Content-Length fails the query below and skips the comparison; 700
  // bytes of an announced 1000 become a Transport failure.
  const bool bodiless = req.method == "HEAD" || res.status == 204 || res.status == 304;
  if (!bodiless &&
      WinHttpQueryHeaders(request.h, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX) &&
      res.body.size() < length) {
    return body_failure(
        failure(HttpError::Transport, fmt::format("响应不完整（收到 {} / {} 字节）", res.body.size(), length)));
  }
  return res;
}

}  // namespace cloud
