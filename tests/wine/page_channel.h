// A test's side of the page channel: the window secret and port from a recorded page address,
// a page-command call made with them, and the events streamed to a window's page.
#pragma once
#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/app_internal_win.h"
#include "wine/capture.h"

namespace testing_support {

struct PageAddress {
  int port = 0;
  std::string secret;
};

// From "http://127.0.0.1:PORT/__w/SECRET/page.html".
inline PageAddress page_address(const std::string& url) {
  PageAddress a;
  a.port = std::stoi(url.substr(url.find(':', 7) + 1));
  const auto w = url.find("/__w/");
  a.secret = url.substr(w + 5, url.find('/', w + 5) - (w + 5));
  return a;
}

// Calls a page command as a page does, with `secret` in place of the page's own.
inline httplib::Result invoke_page(const PageAddress& a, const std::string& secret, const nlohmann::json& body) {
  httplib::Client c("127.0.0.1", a.port);
  c.set_read_timeout(10, 0);
  return c.Post("/__shell/invoke", {{"X-Shell-Secret", secret}}, body.dump(), "application/json");
}

inline httplib::Result invoke_page(const PageAddress& a, const nlohmann::json& body) {
  return invoke_page(a, a.secret, body);
}

// The events the page host streams to one window's page, collected on a thread of their own.
// The page is given a fresh secret for it (the old one no longer works).
class EventStream {
 public:
  EventStream(shell::App& app, const std::string& label) : app_(app), state_(std::make_shared<State>()) {
    const PageAddress a = page_address(app.pages.open_window(label, label + ".html"));
    std::thread([a, st = state_] {
      httplib::Client c("127.0.0.1", a.port);
      c.set_read_timeout(60, 0);
      c.Get(("/__shell/events?s=" + a.secret).c_str(), [st](const char* data, size_t n) {
        std::lock_guard g(st->lock);
        st->attached = true;
        st->received.append(data, n);
        return !st->stop;
      });
      st->done = true;
    }).detach();
  }
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;
  ~EventStream() {
    state_->stop = true;
    // The reader notices at its next event.
    wait_until([&] { return state_->done || !poke(); }, std::chrono::seconds(2));
  }

  // Emits a throw-away event until the stream is attached (it says nothing before the first).
  bool attached() {
    return wait_until([&] { return poke() && is_attached(); }, std::chrono::seconds(5));
  }
  bool wait_for(const std::string& part, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return wait_until([&] { return text().find(part) != std::string::npos; }, timeout);
  }
  std::string text() {
    std::lock_guard g(state_->lock);
    return state_->received;
  }

 private:
  struct State {
    std::mutex lock;
    std::string received;
    bool attached = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
  };
  bool poke() { return shell::emit(app_, "warmup", nullptr); }
  bool is_attached() {
    std::lock_guard g(state_->lock);
    return state_->attached;
  }
  shell::App& app_;
  std::shared_ptr<State> state_;
};

}  // namespace testing_support
