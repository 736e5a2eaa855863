// The page host over cpp-httplib: asset serving with the look-up rules, the script interface,
// the call endpoint and the event stream, with the checks that keep other pages and sites out.
#include "shell/page_host.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace shell {

namespace {

constexpr char kInvokePath[] = "/__shell/invoke";
constexpr char kEventsPath[] = "/__shell/events";
constexpr char kWindowPrefix[] = "/__w/";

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

struct EventStream {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::string> queue;
  bool closed = false;
  std::string label;
};

}  // namespace

struct PageHostState {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::span<const config::Asset> assets;
  PageInvoke invoke;
  std::mutex lock;
  std::map<std::string, std::string> secret_to_label;
  std::vector<std::shared_ptr<EventStream>> streams;
  std::atomic<bool> stopping{false};
  std::atomic<bool> listener_ended{false};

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
};

std::string page_global_script(std::string_view secret) {
  const nlohmann::json s = std::string(secret);
  std::string js = R"JS((function () {
  if (window.@G@) return;
  var secret = @S@;
  var handlers = {};
  var source = null;
  function text(e) { return typeof e === 'string' ? e : String((e && e.message) || e); }
  function connect() {
    if (source) return;
    source = new EventSource('/__shell/events?s=' + encodeURIComponent(secret));
    source.onmessage = function (m) {
      var ev;
      try { ev = JSON.parse(m.data); } catch (e) { return; }
      (handlers[ev.event] || []).slice().forEach(function (h) {
        try { h({ event: ev.event, payload: ev.payload }); } catch (e) { console.error(e); }
      });
    };
  }
  Object.defineProperty(window, '@G@', { configurable: false, writable: false, value: Object.freeze({
    invoke: function (name, args) {
      return fetch('/__shell/invoke', {
        method: 'POST', cache: 'no-store', referrerPolicy: 'no-referrer',
        headers: { 'Content-Type': 'application/json', 'X-Shell-Secret': secret },
        body: JSON.stringify({ cmd: String(name), args: args === undefined ? {} : args })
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
})();)JS";
  for (auto [key, value] : {std::pair<std::string_view, std::string>{"@G@", std::string(kPageGlobal)},
                            {"@S@", s.dump()}}) {
    for (size_t p = js.find(key); p != std::string::npos; p = js.find(key, p + value.size()))
      js.replace(p, key.size(), value);
  }
  return js;
}

std::string inject_into_html(std::string_view html, std::string_view script) {
  const std::string tag = std::string("<meta name=\"referrer\" content=\"no-referrer\"><script>") +
                          std::string(script) + "</script>";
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

PageHost::PageHost() : state_(std::make_unique<PageHostState>()) {}
PageHost::~PageHost() { stop(); }

bool PageHost::start(std::span<const config::Asset> assets, PageInvoke invoke, std::string& error) {
  auto* st = state_.get();
  st->assets = assets;
  st->invoke = std::move(invoke);
  auto& srv = st->server;
  // The accept loop wakes once per idle interval even when nobody calls. The library's Windows
  // default is 10 ms: a hundred socket polls a second for the whole run, a large part of what the
  // idle program cost, and a thread that busy when the process ends can hang Wine's exit.
  // stop() closes the socket, which ends the wait (under Wine at once, at the latest after one
  // interval), so the longer interval costs nothing.
  srv.set_idle_interval(std::chrono::seconds(1));

  srv.set_pre_routing_handler([st](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (!st->trusted_request(req)) {
      res.status = 403;
      res.set_content("forbidden", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  srv.Post(kInvokePath, [st](const httplib::Request& req, httplib::Response& res) {
    auto label = st->label_for(req.get_header_value("X-Shell-Secret"));
    if (!label) {
      res.status = 403;
      res.set_content(R"({"ok":false,"error":"forbidden"})", "application/json");
      return;
    }
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("cmd") || !body["cmd"].is_string()) {
      res.status = 400;
      res.set_content(R"({"ok":false,"error":"bad request"})", "application/json");
      return;
    }
    nlohmann::json args = body.value("args", nlohmann::json::object());
    if (args.is_null()) args = nlohmann::json::object();
    const PageInvokeResult r = st->invoke(*label, body["cmd"].get<std::string>(), args);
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
                                [&] { return stream->closed || !stream->queue.empty(); });
          if (stream->closed || st->stopping) return false;
          std::string chunk;
          if (stream->queue.empty()) chunk = ": keep-alive\n\n";
          while (!stream->queue.empty()) {
            chunk += "data: " + stream->queue.front() + "\n\n";
            stream->queue.pop_front();
          }
          g.unlock();
          return sink.write(chunk.data(), chunk.size());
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
      if (st->label_for(secret)) {
        res.set_content(inject_into_html(asset->body, page_global_script(secret)), type.c_str());
        return;
      }
    }
    res.set_content(std::string(asset->body), type.c_str());
  });

  st->port = srv.bind_to_any_port("127.0.0.1");
  if (st->port <= 0) {
    error = "cannot listen on 127.0.0.1";
    return false;
  }
  st->thread = std::thread([st] {
    st->server.listen_after_bind();
    st->listener_ended = true;
  });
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
  // The server counts as running only once its thread has started listening, and a stop asked
  // before that is lost: the join would then wait for ever. Wait for the start, or for the end
  // of a listener that gave up on its own.
  while (!state_->server.is_running() && !state_->listener_ended)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  state_->server.stop();
  state_->thread.join();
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
    s->closed = true;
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
