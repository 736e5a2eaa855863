// A test's side of the page channel: the window secret and port from a recorded page address,
// and a page-command call made with them.
#pragma once
#include <httplib.h>

#include <string>

#include <nlohmann/json.hpp>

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

}  // namespace testing_support
