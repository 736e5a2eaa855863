// The page host over cpp-httplib: asset serving with the look-up rules, the script interface,
// the call endpoint and the event stream, with the checks that keep other pages and sites out.
#include "shell/page_host.h"

#include <httplib.h>

#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "common/json_text.h"
#include "common/log.h"
#include "common/text.h"
#include "shell/page_host_gate.h"
#include "shell/page_host_server.h"
#include "shell/page_host_workers.h"

namespace shell {

namespace {

constexpr char kInvokePath[] = "/__shell/invoke";
constexpr char kEventsPath[] = "/__shell/events";
// The head fields of a call that carries its one text argument as the body.
constexpr char kTextCallCommand[] = "X-Shell-Command";
constexpr char kTextCallArgument[] = "X-Shell-Text";
constexpr char kWindowPrefix[] = "/__w/";
// Threads that serve connections at most; an event stream takes a thread of its own besides them.
// A worker that has had nothing to do for a while ends, and a new one starts with the next call.
constexpr size_t kWorkerCount = 8;
constexpr std::chrono::milliseconds kWorkerIdleLimit{30'000};
// Requests whose heads are in and that wait for a worker at most; the door refuses the next ones
// at once, so a flood costs the host a bounded amount of memory and sockets.
constexpr size_t kQueuedRequestLimit = 256;
// What a call with a body above the limit is refused with; the page shows it after its own words.
constexpr std::string_view kCallTooLarge = "请求内容过大（超过 64 MB）";

std::string make_secret() {
  std::random_device rd;  // the OS's cryptographic source on both platforms
  std::string out;
  static constexpr char hex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    uint32_t v = rd();
    for (int b = 0; b < 8; ++b) {
      out.push_back(hex[v & 0xF]);
      v >>= 4;
    }
  }
  return out;
}

// A command's or an argument's name in a text call's head: a plain identifier.
bool plain_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

struct PageCall {
  std::string command;
  nlohmann::json args;
};

// The call a whole body carries. Usually the body is JSON, `{"cmd": …, "args": {…}}`. A call
// whose one argument is a text (a data document to save above all) comes as that text itself,
// its command and the argument's name in the head, so that neither side escapes or reads
// megabytes of JSON for one string. Nothing for JSON that is malformed, too deep or no call, a
// text call with a name that is no plain identifier, or a text that is not UTF-8.
std::optional<PageCall> call_from_body(const httplib::Request& req, std::string text) {
  if (req.has_header(kTextCallCommand)) {
    const std::string command = req.get_header_value(kTextCallCommand);
    const std::string key = req.get_header_value(kTextCallArgument);
    if (!plain_name(command) || !plain_name(key) || !vel::is_valid_utf8(text)) return std::nullopt;
    PageCall call{command, nlohmann::json::object()};
    call.args[key] = std::move(text);
    return call;
  }
  std::optional<nlohmann::json> body = vel::parse_json(text);
  if (!body || !body->is_object() || !body->contains("cmd") || !body->at("cmd").is_string()) return std::nullopt;
  PageCall call{body->at("cmd").get<std::string>(), body->value("args", nlohmann::json::object())};
  if (call.args.is_null()) call.args = nlohmann::json::object();
  return call;
}

void answer_json(httplib::Response& res, int status, std::string_view error) {
  res.status = status;
  res.set_content(nlohmann::json{{"ok", false}, {"error", std::string(error)}}.dump(), "application/json");
}

struct EventStream {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::string> queue;
  bool closed = false;   // end now (the host stops)
  bool closing = false;  // the window is gone: deliver what is queued, the notice last, then end
  std::string label;
};

}  // namespace

struct PageHostState {
  std::unique_ptr<HostServer> server;
  std::unique_ptr<HostWorkers> workers;
  std::unique_ptr<Door> door;
  std::thread thread;  // the door's
  int port = 0;
  std::span<const config::Asset> assets;
  PageInvoke invoke;
  PageHostOptions options;
  std::mutex lock;
  std::map<std::string, std::string> secret_to_label;
  std::vector<std::shared_ptr<EventStream>> streams;
  std::atomic<bool> stopping{false};

  std::optional<std::string> label_for(const std::string& secret) {
    if (secret.empty()) return std::nullopt;
    std::lock_guard g(lock);
    auto it = secret_to_label.find(secret);
    if (it == secret_to_label.end()) return std::nullopt;
    return it->second;
  }

  // The request came to this host by its loopback name and port, from a page of its own origin.
  bool trusted_request(const httplib::Request& req) const {
    const std::string host = req.get_header_value("Host");
    const std::string port_text = std::to_string(port);
    if (host != "127.0.0.1:" + port_text && host != "localhost:" + port_text) return false;
    if (req.has_header("Origin")) {
      const std::string o = req.get_header_value("Origin");
      if (o != "http://127.0.0.1:" + port_text && o != "http://localhost:" + port_text) return false;
    }
    return true;
  }

  // Everything decided from the head alone, before any body is read: a stranger's request, a
  // call without its window's secret, a body too long for a call, and every request that no
  // handler here takes with a body. False when the request may go on; `res` holds the refusal.
  bool refused_by_head(const httplib::Request& req, httplib::Response& res) {
    if (!trusted_request(req)) {
      res.status = 403;
      res.set_content("forbidden", "text/plain");
      return true;
    }
    if (req.method == "GET" || req.method == "HEAD") return false;
    if (req.method != "POST" || req.path != kInvokePath) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return true;
    }
    if (!label_for(req.get_header_value("X-Shell-Secret"))) {
      answer_json(res, 403, "forbidden");
      return true;
    }
    if (req.has_header("Content-Length") &&
        req.get_header_value<uint64_t>("Content-Length") > options.call_body_limit) {
      answer_json(res, 413, kCallTooLarge);
      HostServer::discard_body_after_answer();
      return true;
    }
    return false;
  }
};

std::string page_global_script(std::string_view secret) {
  const nlohmann::json s = std::string(secret);
  std::string js = R"JS((function () {
  if (window.@G@) return;
  var secret = @S@;
  var handlers = {};
  var source = null;
  function text(e) { return typeof e === 'string' ? e : String((e && e.message) || e); }
  var plain = /^[A-Za-z_][A-Za-z0-9_]{0,63}$/;
  // The page's window is gone: the page goes too (or is blanked where a script may not close it).
  function putAway() {
    if (source) source.close();
    try { window.close(); } catch (e) {}
    setTimeout(function () { location.replace('about:blank'); }, 0);
  }
  function connect() {
    if (source) return;
    source = new EventSource('/__shell/events?s=' + encodeURIComponent(secret));
    source.onmessage = function (m) {
      var ev;
      try { ev = JSON.parse(m.data); } catch (e) { return; }
      if (ev && ev.closing === true) { putAway(); return; }
      (handlers[ev.event] || []).slice().forEach(function (h) {
        try { h({ event: ev.event, payload: ev.payload }); } catch (e) { console.error(e); }
      });
    };
  }
  Object.defineProperty(window, '@G@', { configurable: false, writable: false, value: Object.freeze({
    invoke: function (name, args) {
      // A call whose one argument is a text sends the text itself, its names in the head; any
      // other goes as JSON. The body goes as a Blob: the engine hands a large one (a data
      // document to save) to its network side several times faster than the same text as a string.
      var cmd = String(name);
      var keys = args && typeof args === 'object' && !Array.isArray(args) ? Object.keys(args) : [];
      var headers = { 'X-Shell-Secret': secret };
      var body;
      if (keys.length === 1 && typeof args[keys[0]] === 'string' && plain.test(cmd) && plain.test(keys[0])) {
        headers['Content-Type'] = 'text/plain;charset=UTF-8';
        headers['X-Shell-Command'] = cmd;
        headers['X-Shell-Text'] = keys[0];
        body = new Blob([args[keys[0]]]);
      } else {
        headers['Content-Type'] = 'application/json';
        body = new Blob([JSON.stringify({ cmd: cmd, args: args === undefined ? {} : args })]);
      }
      return fetch('/__shell/invoke', {
        method: 'POST', cache: 'no-store', referrerPolicy: 'no-referrer', headers: headers, body: body
      }).then(function (r) {
        return r.json().catch(function () { throw 'HTTP ' + r.status; });
      }, function (e) { throw text(e); }).then(function (r) {
        if (r && r.ok) return r.value === undefined ? null : r.value;
        throw (r && typeof r.error === 'string') ? r.error : text(r && r.error);
      });
    },
    listen: function (name, handler) {
      (handlers[name] = handlers[name] || []).push(handler);
      connect();
      return Promise.resolve(function () {
        var list = handlers[name] || [];
        var i = list.indexOf(handler);
        if (i >= 0) list.splice(i, 1);
      });
    }
  }) });
  connect();
})();)JS";
  for (auto [key, value] : {std::pair<std::string_view, std::string>{"@G@", std::string(kPageGlobal)},
                            {"@S@", s.dump()}}) {
    for (size_t p = js.find(key); p != std::string::npos; p = js.find(key, p + value.size()))
      js.replace(p, key.size(), value);
  }
  return js;
}

std::string inject_into_html(std::string_view html, std::string_view script, std::string_view nonce) {
  const std::string open = nonce.empty() ? std::string("<script>") : "<script nonce=\"" + std::string(nonce) + "\">";
  const std::string tag = "<meta name=\"referrer\" content=\"no-referrer\">" + open + std::string(script) + "</script>";
  std::string lower(html);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  size_t at = 0;
  size_t head = lower.find("<head");
  if (head != std::string::npos) {
    const size_t close = lower.find('>', head);
    if (close != std::string::npos) at = close + 1;
  } else if (lower.starts_with("<!doctype")) {
    const size_t close = lower.find('>');
    if (close != std::string::npos) at = close + 1;
  }
  std::string out(html);
  out.insert(at, tag);
  return out;
}

int page_port_from(std::optional<std::string_view> value) {
  if (!value || value->empty() || value->size() > 5) return kDefaultPagePort;
  int port = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), port);
  if (ec != std::errc() || end != value->data() + value->size() || port < 0 || port > 65535) return kDefaultPagePort;
  return port;
}

std::string page_policy(std::string_view nonce, std::span<const std::string> connect_origins) {
  std::string connect = "'self'";
  for (const std::string& origin : connect_origins) {
    // An origin is one source expression: anything that could end it or start another is dropped.
    if (origin.empty() || origin.find_first_of(" ;,'\"\r\n\t") != std::string::npos) continue;
    connect += " " + origin;
  }
  return "default-src 'self'; script-src 'self' 'nonce-" + std::string(nonce) + "'; connect-src " + connect +
         "; img-src 'self' data:; style-src 'self' 'unsafe-inline'; object-src 'none'; frame-src 'none'; "
         "base-uri 'none'; form-action 'none'";
}

PageHost::PageHost() : state_(std::make_unique<PageHostState>()) {}
PageHost::~PageHost() { stop(); }

bool PageHost::start(std::span<const config::Asset> assets, PageInvoke invoke, std::string& error,
                     PageHostOptions options) {
  auto* st = state_.get();
  st->assets = assets;
  st->invoke = std::move(invoke);
  st->options = std::move(options);
  try {
    st->workers = std::make_unique<HostWorkers>(kWorkerCount, kWorkerIdleLimit, kQueuedRequestLimit);
  } catch (const std::system_error& e) {
    error = std::string("cannot start the page host's workers: ") + e.what();
    return false;
  }
  ServeLimits serve_limits;
  serve_limits.body_deadline = st->options.body_deadline;
  st->server = std::make_unique<HostServer>(serve_limits);
  auto& srv = *st->server;
  DoorLimits door_limits;
  door_limits.head_deadline = st->options.head_deadline;
  st->door = std::make_unique<Door>(
      door_limits,
      [st](ArrivedRequest& arrived) {
        auto request = std::make_shared<ArrivedRequest>(std::move(arrived));
        if (st->workers->enqueue([st, request] { st->server->serve(std::move(*request)); })) return true;
        arrived = std::move(*request);
        return false;
      },
      st->options.accept_fault);

  // Both run once the head is in and before any of the body is read; a client that asked to be
  // invited before sending its body is refused instead.
  srv.set_pre_routing_handler([st](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
    return st->refused_by_head(req, res) ? httplib::Server::HandlerResponse::Handled
                                         : httplib::Server::HandlerResponse::Unhandled;
  });
  srv.set_expect_100_continue_handler([st](const httplib::Request& req, httplib::Response& res) {
    return st->refused_by_head(req, res) ? res.status : 100;
  });

  srv.Post(kInvokePath, [st](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    const auto label = st->label_for(req.get_header_value("X-Shell-Secret"));
    if (!label) return answer_json(res, 403, "forbidden");
    // A body without a length (chunked) is bounded as it arrives; one with a length (below the
    // limit, or the head would have been refused) is read into room made for it at once.
    std::string text;
    if (req.has_header("Content-Length"))
      text.reserve(std::min<uint64_t>(req.get_header_value<uint64_t>("Content-Length"), st->options.call_body_limit));
    bool too_large = false;
    const bool whole = read([&](const char* data, size_t n) {
      if (n > st->options.call_body_limit - text.size()) {
        too_large = true;
        return false;
      }
      text.append(data, n);
      return true;
    });
    if (too_large) {
      HostServer::discard_body_after_answer();
      return answer_json(res, 413, kCallTooLarge);
    }
    // Cut short (its deadline passed, or the caller left), or no call.
    std::optional<PageCall> call = whole ? call_from_body(req, std::move(text)) : std::nullopt;
    if (!call) return answer_json(res, 400, "bad request");
    const PageInvokeResult r = st->invoke(*label, call->command, std::move(call->args));
    nlohmann::json out = r.resolved ? nlohmann::json{{"ok", true}, {"value", r.value}}
                                    : nlohmann::json{{"ok", false}, {"error", r.value}};
    res.set_header("Cache-Control", "no-store");
    if (r.resolved && !r.value_text.empty()) {
      res.set_content(R"({"ok":true,"value":)" + r.value_text + "}", "application/json");
      return;
    }
    res.set_content(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
  });

  srv.Get(kEventsPath, [st](const httplib::Request& req, httplib::Response& res) {
    auto label = st->label_for(req.get_param_value("s"));
    if (!label) {
      res.status = 403;
      return;
    }
    // The stream lives as long as its page: it must not keep a worker from the calls.
    HostWorkers::hand_over();
    auto stream = std::make_shared<EventStream>();
    stream->label = *label;
    {
      std::lock_guard g(st->lock);
      st->streams.push_back(stream);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [st, stream](size_t, httplib::DataSink& sink) {
          std::unique_lock g(stream->lock);
          stream->wake.wait_for(g, std::chrono::seconds(15),
                                [&] { return stream->closed || st->stopping || stream->closing || !stream->queue.empty(); });
          if (stream->closed || st->stopping) return false;
          std::string chunk;
          if (stream->queue.empty() && !stream->closing) chunk = ": keep-alive\n\n";
          while (!stream->queue.empty()) {
            chunk += "data: " + stream->queue.front() + "\n\n";
            stream->queue.pop_front();
          }
          const bool last = stream->closing;
          if (last) chunk += "data: " + std::string(kClosingNotice) + "\n\n";
          g.unlock();
          if (!sink.write(chunk.data(), chunk.size())) return false;
          if (last) sink.done();
          return true;
        },
        [st, stream](bool) {
          std::lock_guard g(st->lock);
          std::erase(st->streams, stream);
        });
  });

  srv.Get(R"(/.*)", [st](const httplib::Request& req, httplib::Response& res) {
    std::string path = req.path;
    std::string secret;
    if (path.starts_with(kWindowPrefix)) {
      const size_t end = path.find('/', sizeof(kWindowPrefix) - 1);
      secret = path.substr(sizeof(kWindowPrefix) - 1, end == std::string::npos ? std::string::npos
                                                                                : end - (sizeof(kWindowPrefix) - 1));
      path = end == std::string::npos ? "/" : path.substr(end);
    }
    const config::Asset* asset = config::find_asset(st->assets, path);
    if (!asset) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    const std::string type(config::content_type(asset->path, asset->body));
    if (type.starts_with("text/html")) {
      res.set_header("Cache-Control", "no-store");
      const std::string nonce = make_secret().substr(0, 32);
      const auto origins = st->options.connect_origins ? st->options.connect_origins() : std::vector<std::string>{};
      res.set_header("Content-Security-Policy", page_policy(nonce, origins));
      if (st->label_for(secret)) {
        res.set_content(inject_into_html(asset->body, page_global_script(secret), nonce), type.c_str());
        return;
      }
    }
    res.set_content(std::string(asset->body), type.c_str());
  });

  const int wanted = st->options.port;
  st->port = wanted > 0 ? st->door->listen(wanted) : 0;
  if (st->port == 0) {
    const int picked = st->door->listen(0);
    if (picked <= 0) {
      error = "cannot listen on 127.0.0.1";
      return false;
    }
    st->port = picked;
    if (wanted > 0) vel::logf("[shell] 页面端口 {} 不可用，改用 {}：页面存储从空开始", wanted, picked);
  }
  try {
    st->thread = std::thread([st] { st->door->run(); });
  } catch (const std::system_error& e) {
    error = std::string("cannot start the page host's door: ") + e.what();
    return false;
  }
  return true;
}

void PageHost::stop() {
  if (!state_ || !state_->thread.joinable()) return;
  state_->stopping = true;
  {
    std::lock_guard g(state_->lock);
    for (auto& s : state_->streams) {
      std::lock_guard sg(s->lock);
      s->closed = true;
      s->wake.notify_all();
    }
  }
  state_->server->shut();
  // The door first, so that no request arrives for workers that are gone; the requests already
  // queued are still served.
  state_->door->stop();
  state_->thread.join();
  state_->workers->shutdown();
}

int PageHost::port() const { return state_->port; }
std::string PageHost::origin() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

std::string PageHost::open_window(const std::string& label, std::string_view page) {
  const std::string secret = make_secret();
  {
    std::lock_guard g(state_->lock);
    std::erase_if(state_->secret_to_label, [&](const auto& kv) { return kv.second == label; });
    state_->secret_to_label[secret] = label;
  }
  std::string p(page);
  if (!p.empty() && p.front() == '/') p.erase(0, 1);
  return origin() + kWindowPrefix + secret + "/" + p;
}

void PageHost::close_window(const std::string& label) {
  std::lock_guard g(state_->lock);
  std::erase_if(state_->secret_to_label, [&](const auto& kv) { return kv.second == label; });
  for (auto& s : state_->streams) {
    if (s->label != label) continue;
    std::lock_guard sg(s->lock);
    s->closing = true;
    s->wake.notify_all();
  }
}

void PageHost::emit(std::string_view name, const nlohmann::json& payload) {
  const std::string data =
      nlohmann::json{{"event", std::string(name)}, {"payload", payload}}.dump(-1, ' ', false,
                                                                               nlohmann::json::error_handler_t::replace);
  std::lock_guard g(state_->lock);
  for (auto& s : state_->streams) {
    std::lock_guard sg(s->lock);
    s->queue.push_back(data);
    s->wake.notify_all();
  }
}

}  // namespace shell
