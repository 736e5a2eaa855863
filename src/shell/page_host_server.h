// The page host's serving of one request whose head the door collected: its body read under a
// deadline, every answer ending its connection, and a body refused from its head read away for a
// moment after the answer, so that the caller, still sending, gets the answer instead of a reset.
#pragma once
#include <httplib.h>

#include <chrono>
#include <cstddef>

#include "shell/page_host_gate.h"

namespace shell {

struct ServeLimits {
  // From a worker taking the request to the end of its body.
  std::chrono::milliseconds body_deadline{10'000};
  // How long, and how many bytes at most, a refused body is read and dropped after the answer:
  // time for a page to send the whole of a body somewhat above the call limit, and no more.
  std::chrono::milliseconds discard_time{5'000};
  size_t discard_most = 256 * 1024 * 1024;
};

// The HTTP library's routing and handlers over the connections the door hands on; its own
// accept loop is never run.
class HostServer final : public httplib::Server {
 public:
  explicit HostServer(ServeLimits limits);
  // Ends the streamed answers under way (event streams) at their next piece, as the host stops.
  void shut();
  // Serves the request on the calling thread and closes its connection.
  void serve(ArrivedRequest request);
  // Called by a handler that answers without reading a body the caller is still sending: once
  // the answer is out, the rest is read and dropped within the limits before the connection
  // closes. Does nothing outside `serve`.
  static void discard_body_after_answer();

 private:
  const ServeLimits limits_;
};

}  // namespace shell
