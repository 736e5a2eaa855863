// Stand-ins for the panel's request and post functions in host tests: canned answers by path (a
// queue per path, its last answer repeating), every request recorded in order; the messages
// posted, waited for.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/api_envelope.h"
#include "library/library_pull.h"
#include "library/panel_msg.h"

namespace testing_support {

struct FakePanelServer {
  struct Seen {
    std::string method, path;
    std::optional<nlohmann::json> body;
  };
  std::mutex lock;
  std::map<std::string, std::vector<cloud::ApiResult>, std::less<>> answers;
  std::map<std::string, size_t, std::less<>> served;
  std::vector<Seen> seen;

  static cloud::ApiResult ok(nlohmann::json data) { return {true, std::move(data), ""}; }
  static cloud::ApiResult fail(std::string text) { return {false, nullptr, std::move(text)}; }

  void answer(const std::string& path, std::vector<cloud::ApiResult> queue) { answers[path] = std::move(queue); }

  cloud::ApiResult handle(std::string_view method, std::string_view path, std::optional<nlohmann::json> body) {
    std::lock_guard g(lock);
    seen.push_back({std::string(method), std::string(path), std::move(body)});
    const auto it = answers.find(path);
    if (it == answers.end() || it->second.empty()) return fail("no answer for " + std::string(path));
    size_t& n = served[std::string(path)];
    const cloud::ApiResult& r = it->second[std::min(n, it->second.size() - 1)];
    ++n;
    return r;
  }
  library::PanelRequest request() {
    return [this](std::string_view m, std::string_view p, std::optional<nlohmann::json> b) {
      return handle(m, p, std::move(b));
    };
  }
  std::vector<std::string> paths() {
    std::lock_guard g(lock);
    std::vector<std::string> out;
    for (const Seen& s : seen) out.push_back(s.path);
    return out;
  }
};

// The messages the workers posted, in order.
struct Posted {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<library::PanelMsg> messages;

  std::function<void(library::PanelMsg)> sink() {
    return [this](library::PanelMsg m) {
      // Notified under the lock, so a test that has seen its last message may end at once.
      std::lock_guard g(lock);
      messages.push_back(std::move(m));
      changed.notify_all();
    };
  }
  bool wait_for(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock g(lock);
    return changed.wait_for(g, limit, [&] { return messages.size() >= n; });
  }
};

}  // namespace testing_support
