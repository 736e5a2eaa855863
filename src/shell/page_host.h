// The page host: serves the embedded pages on 127.0.0.1 to a browser engine, installs the
// shell's script interface in every page, carries page-command calls to the program and
// streams events back. Each web window's page gets a secret of its own; calls without it fail.
// One door accepts every connection and waits on all of them for their heads; a complete head
// goes to a bounded queue for a fixed set of workers, and every answer ends its connection. So a
// burst is served in full, and neither slow nor silent connections nor a failing accept keep the
// calls out for long; each event stream runs on a thread of its own. A call's body is read only
// once its window's secret and its size have passed; it is JSON, or, for a call whose one
// argument is a text, that text itself. Every HTML answer carries a content security policy.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Called on a host thread for every authorised call; the answer goes back to the page. The
// arguments are handed over, so that a large one (a data document to save) is not copied on its
// way to the command.
using PageInvoke = std::function<PageInvokeResult(const std::string& window_label, const std::string& command,
                                                  nlohmann::json args)>;

// Page storage is kept per origin, so the pages are served on one fixed loopback port: a port
// the system picks anew at every start would leave them an empty storage each time.
inline constexpr int kDefaultPagePort = 18660;

// The largest body of a page call: well above the data document of a big library, which
// `storage_save` carries whole. A longer one is answered 413 and not taken; what the page still
// sends of it is read away for a moment, so that the page gets the answer.
inline constexpr size_t kCallBodyLimit = 64 * 1024 * 1024;

// What a test makes the next accept of the page host do instead of accepting: nothing, fail as
// the system does when it has no room for another connection, or fail as a listening socket that
// is gone.
enum class AcceptFault { None, Temporary, ListenerGone };

struct PageHostOptions {
  int port = kDefaultPagePort;  // 0: the system picks one
  // Origins besides the host's own that pages may connect to (the cloud server); asked for
  // every page served.
  std::function<std::vector<std::string>()> connect_origins;
  // A request's head must have arrived about this long after its connection, its body this long
  // after a worker took it; a connection that is slower is cut.
  std::chrono::milliseconds head_deadline{5'000};
  std::chrono::milliseconds body_deadline{10'000};
  size_t call_body_limit = kCallBodyLimit;
  // Tests: asked before every accept.
  std::function<AcceptFault()> accept_fault;
};

// The port setting from the text of VELMARINTH_PAGE_PORT: decimal digits from 0 to 65535; no
// value, or any other text, gives the default port.
int page_port_from(std::optional<std::string_view> value);

// The content security policy of a page: its own scripts and the injected interface (by
// `nonce`), connections to its origin and `connect_origins`, pictures from its origin and data:
// addresses, inline styles; no objects, frames, base address or form targets.
std::string page_policy(std::string_view nonce, std::span<const std::string> connect_origins);

struct PageHostState;

class PageHost {
 public:
  PageHost();
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // Listens on 127.0.0.1 on the options' port. When that port cannot be had, on one the system
  // picks, saying so in a log line; false with `error` when neither works. The port stays the
  // host's for the whole run: a listener that fails is made anew on it.
  bool start(std::span<const config::Asset> assets, PageInvoke invoke, std::string& error,
             PageHostOptions options = {});
  void stop();
  int port() const;
  std::string origin() const;  // "http://127.0.0.1:PORT"

  // Gives the window a fresh secret and returns the address of its page.
  std::string open_window(const std::string& label, std::string_view page);
  // Revokes the window's secret; its event streams carry a closing notice, then end.
  void close_window(const std::string& label);
  // Queues the event for every open event stream, in emit order.
  void emit(std::string_view name, const nlohmann::json& payload);

 private:
  std::unique_ptr<PageHostState> state_;
};

// What an event stream carries when its window is gone; the interface then puts the page away.
inline constexpr std::string_view kClosingNotice = R"({"closing":true})";

// The script installed at the top of every page served with a window's secret.
std::string page_global_script(std::string_view secret);
// Inserts `script` right after the opening <head> tag (or at the start when there is none), as
// a script element carrying `nonce` when one is given.
std::string inject_into_html(std::string_view html, std::string_view script, std::string_view nonce = {});

}  // namespace shell
