// The page host: serves the embedded pages on 127.0.0.1 to a browser engine, installs the
// shell's script interface in every page, carries page-command calls to the program and
// streams events back. Each web window's page gets a secret of its own; calls without it fail.
// Connections wait in one queue for a fixed set of workers and every answer ends its
// connection, so a burst is served in full; each event stream runs on a thread of its own.
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/assets.h"

namespace shell {

// The global object every page finds, installed before the page's own scripts; the pages use
// `invoke(name, args)` (a promise) and `listen(name, handler)` of it.
inline constexpr std::string_view kPageGlobal = "__velmarinthShell";

struct PageInvokeResult {
  bool resolved = true;
  nlohmann::json value;  // the result, or the rejection text as a JSON string
  std::string value_text;  // when not empty: the result as ready JSON text, sent instead of `value`
};

// Called on a host thread for every authorised call; the answer goes back to the page.
using PageInvoke = std::function<PageInvokeResult(const std::string& window_label, const std::string& command,
                                                  const nlohmann::json& args)>;

struct PageHostState;

class PageHost {
 public:
  PageHost();
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // Listens on 127.0.0.1 on a port the system picks; false with `error` when it cannot.
  bool start(std::span<const config::Asset> assets, PageInvoke invoke, std::string& error);
  void stop();
  int port() const;
  std::string origin() const;  // "http://127.0.0.1:PORT"

  // Gives the window a fresh secret and returns the address of its page.
  std::string open_window(const std::string& label, std::string_view page);
  // Revokes the window's secret and ends its event streams.
  void close_window(const std::string& label);
  // Queues the event for every open event stream, in emit order.
  void emit(std::string_view name, const nlohmann::json& payload);

 private:
  std::unique_ptr<PageHostState> state_;
};

// The script installed at the top of every page served with a window's secret.
std::string page_global_script(std::string_view secret);
// Inserts `script` right after the opening <head> tag (or at the start when there is none).
std::string inject_into_html(std::string_view html, std::string_view script);

}  // namespace shell
