// The local cloud stand-in as the tests reach it: its base address from VELMARINTH_API, its
// test channel (reset, accounts, session states, faults, held requests, the log of received
// requests) and a log-in that gives a real token.
#pragma once
#include <httplib.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace testing_support {

struct Cloud {
  std::string base;  // http://127.0.0.1:PORT/api
  int port = 0;

  static Cloud from_environment() {
    Cloud c;
    wchar_t buf[512];
    const DWORD n = GetEnvironmentVariableW(L"VELMARINTH_API", buf, 512);
    for (DWORD i = 0; i < n && i < 512; ++i) c.base += static_cast<char>(buf[i]);
    const auto colon = c.base.find(':', 7);
    if (colon != std::string::npos) c.port = std::atoi(c.base.c_str() + colon + 1);
    return c;
  }
  bool usable() const { return port > 0; }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    return c;
  }

  // The `data` of a test-channel or API call whose envelope says success; a failed test otherwise.
  nlohmann::json call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr) const {
    auto c = client();
    httplib::Result r = method == "GET"      ? c.Get(path)
                        : method == "DELETE" ? c.Delete(path)
                                             : c.Post(path, body.dump(), "application/json");
    if (!r) {
      ADD_FAILURE() << method << " " << path << ": no answer";
      return nullptr;
    }
    auto doc = nlohmann::json::parse(r->body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.value("code", -1) != 0) {
      ADD_FAILURE() << method << " " << path << ": " << r->status << " " << r->body;
      return nullptr;
    }
    return doc.value("data", nlohmann::json(nullptr));
  }

  void reset() const { call("POST", "/__test/reset"); }
  void fault(const nlohmann::json& spec) const { call("POST", "/__test/fault", spec); }

  // Arms a fault that keeps each matching request waiting until release(id); its fault id. A
  // request a test wants to catch in flight is held this way rather than delayed by a fixed time.
  long long hold(nlohmann::json spec) const {
    spec["hold"] = true;
    const auto armed = call("POST", "/__test/fault", spec);
    return armed.is_object() ? armed.value("id", -1LL) : -1;
  }
  // Waits until a request is held by fault `id`.
  bool wait_held(long long id, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const auto held = call("GET", "/__test/held");
      if (held.is_array())
        for (const auto& h : held)
          if (h.value("id", -2LL) == id) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void release(long long id) const { call("POST", "/__test/release", {{"id", id}}); }
  void mark_session(const std::string& token, const char* state) const {
    call("POST", "/__test/session", {{"token", token}, {"state", state}});
  }
  nlohmann::json requests(const std::string& path) const { return call("GET", "/__test/requests?path=" + path); }

  // Waits until the server has received a request for `path`.
  bool wait_for_request(const std::string& path, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const auto seen = requests(path);
      if (seen.is_array() && !seen.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  struct Login {
    std::string token;
    nlohmann::json user;
  };
  // A new owner account, logged in on the desktop slot.
  Login login(const std::string& phone, const std::string& name = "小李") const {
    call("POST", "/__test/accounts", {{"phone", phone}, {"password", "secret123"}, {"name", name}});
    const auto data = call("POST", "/api/auth/login",
                           {{"phone", phone}, {"password", "secret123"}, {"accountCode", "1001"},
                            {"plat", "desktop"}, {"deviceId", "wine-test"}});
    if (!data.is_object()) return {};
    return {data.value("token", ""), data.value("user", nlohmann::json::object())};
  }
};

}  // namespace testing_support
