// The page host's door: a worker takes a new connection and reads its request's head for a
// moment; a connection whose head is not in by then waits here instead, on one thread for all of
// them and without a worker, until its head has arrived, and is cut when that takes longer than
// the head's deadline. The worker that serves a request reads its body under a deadline of its
// own. A slow or silent neighbour so holds a worker for a moment at most, never for as long as it
// likes.
#pragma once
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace shell {

struct GateLimits {
  // How long a worker that takes a new connection waits for its head before leaving it to the door.
  std::chrono::milliseconds head_on_worker{50};
  // From the connection's arrival at the door to the end of its head (request line and header
  // fields).
  std::chrono::milliseconds head_deadline{5'000};
  // From a worker taking the request to the end of its body.
  std::chrono::milliseconds body_deadline{10'000};
  // Bytes of a head at most; a longer one is cut.
  size_t head_limit = 64 * 1024;
  // Connections waiting for their head at most; a new one pushes out the one waiting longest.
  size_t waiting_limit = 256;
  // The door's thread ends once no connection has waited for this long; the next one starts it.
  std::chrono::milliseconds idle_limit{30'000};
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

// Collects the heads of admitted connections; hands each complete one to `arrived`, on the door's
// thread, and closes the connections that break the limits.
class HeadGate {
 public:
  HeadGate(GateLimits limits, std::function<void(ArrivedRequest)> arrived);
  ~HeadGate();
  HeadGate(const HeadGate&) = delete;
  HeadGate& operator=(const HeadGate&) = delete;

  // Takes over a connection with the part of its head read so far. After `stop`, closes it at once.
  void admit(ArrivedRequest partial);
  // Closes every connection still waiting and ends the thread; `arrived` is not called after it
  // returns.
  void stop();
  // Connections waiting for their head now (admitted, not yet handed on or closed).
  size_t waiting() const;

 private:
  struct Waiting {
    socket_t sock;
    std::chrono::steady_clock::time_point deadline;
    std::string bytes;
  };
  void run();
  void wake();

  const GateLimits limits_;
  const std::function<void(ArrivedRequest)> arrived_;
  mutable std::mutex lock_;
  std::deque<Waiting> admitted_;  // not yet taken by the thread
  size_t waiting_ = 0;            // admitted and held by the thread
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
  // A datagram socket connected to itself: one byte sent wakes the thread's wait.
  socket_t wake_ = INVALID_SOCKET;
};

// The HTTP server with the door beside its workers: a worker reads a new connection's head for a
// moment and serves it, or leaves it to the door, whose complete heads `run_job` hands back to the
// workers; a request's body is read under the body's deadline. `stop_gate` belongs to the
// server's shutdown, before the workers stop.
class GatedServer final : public httplib::Server {
 public:
  GatedServer(GateLimits limits, std::function<void(std::function<void()>)> run_job);
  void stop_gate() { gate_.stop(); }
  size_t waiting() const { return gate_.waiting(); }

 private:
  bool process_and_close_socket(socket_t sock) override;
  void serve(ArrivedRequest request);

  const GateLimits limits_;
  const std::function<void(std::function<void()>)> run_job_;
  HeadGate gate_;
};

}  // namespace shell
