// One blocking HTTP exchange as plain records: what to send, what came back or why nothing did.
// Every request gets a fresh client of its own, no proxy (neither the system's settings nor
// proxy variables), TLS from the system, and one time limit for the whole exchange or, when
// asked, one up to the response head and another for the body.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace cloud {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;                  // absolute http:// or https:// URL
  std::vector<HttpHeader> headers;  // sent in this order
  std::string body;                 // sent as is
  std::chrono::milliseconds timeout{60000};  // connect, send, headers and body together
  // When set, `timeout` ends once the response head has arrived, and the body gets this long
  // from then on.
  std::optional<std::chrono::milliseconds> body_timeout;
};

enum class HttpError {
  None,
  Init,       // the client could not be made
  BadUrl,     // not an http(s) URL with a host, or it holds white space or control characters
  BadHeader,  // a header value holds CR, LF or NUL; nothing was sent
  Connect,    // the server could not be reached (name, refused connection, TLS)
  Timeout,    // the time limit ran out
  Transport,  // the exchange broke off: dropped connection, short or malformed response
};

struct HttpResponse {
  HttpError error = HttpError::None;
  std::string error_text;   // the transport's own description when `error` is set
  int status = 0;           // the HTTP status; 0 when no response head arrived (kept when the
                            // body then failed)
  std::string status_text;  // the reason phrase as the server sent it
  std::string body;         // the whole body, only when it arrived complete

  bool ok() const { return error == HttpError::None; }
};

// A header value goes onto the wire as it is: a CR or LF in it would end its line and start
// headers (or a body) of the value's own making, a NUL would cut it short. Gives the error text
// for the first header whose value holds one of them, or nothing when every value is safe. The
// value itself (a token, say) never appears in the text.
std::optional<std::string> refused_header(const HttpRequest& request);

// Blocks the calling thread until the exchange ends or `timeout` runs out. Any thread; nothing
// is shared between calls.
// A request with a refused header fails with BadHeader before any connection is made.
HttpResponse http_request(const HttpRequest& request);

}  // namespace cloud
