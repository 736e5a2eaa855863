// The page host's door: the listening socket and the one thread that accepts every connection and
// waits on all of them at once for their requests' heads, handing each complete head on. A silent
// or slow connection so costs the door a place among the waiting, never a worker; the waiting are
// bounded (the oldest make room for the newest) and cut at the head's deadline. A failed accept is
// a pause, not an end: the door logs it, backs off briefly and accepts again, and a listening
// socket that is gone is made anew on the same port.
#pragma once
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/page_host.h"

namespace shell {

struct DoorLimits {
  // From the connection's arrival to the end of its head (request line and header fields).
  std::chrono::milliseconds head_deadline{5'000};
  // Bytes of a head at most; a longer one is cut.
  size_t head_limit = 64 * 1024;
  // Connections waiting for their head at most; a new one pushes out the one waiting longest.
  size_t waiting_limit = 256;
  // After a failed accept the door accepts again after this pause, doubled with each further
  // failure in a row up to the longest; a listening socket that cannot be made anew is tried
  // again at the same pace.
  std::chrono::milliseconds backoff_first{10};
  std::chrono::milliseconds backoff_longest{1'000};
};

// A connection whose head has arrived, with every byte read from it so far (the head, and
// whatever of the body came with it).
struct ArrivedRequest {
  socket_t sock = INVALID_SOCKET;
  std::string bytes;
};

// What a read of a head brought: more of it to wait for, all of it, or the end of the connection
// (closed, failed, or longer than a head may be).
enum class HeadRead { More, Complete, Closed };
// Reads what the connection has now into `bytes`, never past `limit` bytes in all.
HeadRead read_head_part(socket_t sock, std::string& bytes, size_t limit);

// Shuts the connection down both ways and closes it.
void close_connection(socket_t sock);

class Door {
 public:
  // `arrived` takes each complete head on the door's thread: true when it took the connection
  // over, false to refuse it (the door then closes it at once). `fault` (tests) is asked before
  // every accept.
  Door(DoorLimits limits, std::function<bool(ArrivedRequest&)> arrived, std::function<AcceptFault()> fault = {});
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Listens on 127.0.0.1 on `port` (0: one the system picks); no other program can share the
  // port. The port listened on, or 0 when it cannot be had.
  int listen(int port);
  // Accepts and collects heads on the calling thread until `stop`; then closes every connection
  // still waiting and the listening socket.
  void run();
  // From any thread: `run` returns soon after, and `arrived` is not called once it has.
  void stop();

 private:
  struct Waiting {
    socket_t sock;
    std::chrono::steady_clock::time_point deadline;
    std::string bytes;
  };
  struct Failures;
  bool stopping() const;
  // Takes what the listener holds; a failure starts or lengthens a pause.
  void accept_ready(std::vector<Waiting>& waiting, Failures& failures);
  // A failed accept: the pause before the next one, the line that says so at the start of a run
  // of them, and the end of a listening socket that the failure says is gone.
  void note_failure(int code, Failures& failures, std::chrono::steady_clock::time_point now);
  // Makes the listening socket anew on the same port, or pauses until the next attempt.
  void listen_again(Failures& failures, std::chrono::steady_clock::time_point now);
  void wake();

  const DoorLimits limits_;
  const std::function<bool(ArrivedRequest&)> arrived_;
  const std::function<AcceptFault()> fault_;
  mutable std::mutex lock_;
  bool stopping_ = false;
  int port_ = 0;
  socket_t listener_ = INVALID_SOCKET;  // only the door's thread changes it once `run` has begun
  // A datagram socket connected to itself: one byte sent wakes the thread's wait.
  socket_t wake_ = INVALID_SOCKET;
};

}  // namespace shell
