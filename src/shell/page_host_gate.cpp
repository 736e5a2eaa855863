// The first look at a head on a worker, the door's thread, which waits on every connection at
// once for its head, and the stream that reads a request's body against its deadline.
#include "shell/page_host_gate.h"

#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kHeadEnd = "\r\n\r\n";

int poll_sockets(std::vector<pollfd>& fds, int timeout_ms) {
#ifdef _WIN32
  return WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeout_ms);
#else
  return httplib::detail::handle_EINTR([&] { return ::poll(fds.data(), fds.size(), timeout_ms); });
#endif
}

void close_connection(socket_t sock) {
  httplib::detail::shutdown_socket(sock);
  httplib::detail::close_socket(sock);
}

// A datagram socket on the loopback address connected to itself, or INVALID_SOCKET.
socket_t make_wake_socket() {
  const socket_t s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(at);
  if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0 ||
      ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0) {
    httplib::detail::close_socket(s);
    return INVALID_SOCKET;
  }
  return s;
}

int millis_until(Clock::time_point t, Clock::time_point now) {
  if (t <= now) return 0;
  // One more, so that a wait does not end a little before the moment it waits for.
  return static_cast<int>(std::min<int64_t>(std::chrono::duration_cast<milliseconds>(t - now).count() + 1, 60'000));
}

// Reads a request's body no longer than its deadline allows; the head's bytes the door read come
// first. Writes go to the socket as the library's own stream writes them.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(socket_t sock, std::string already, Clock::time_point deadline, time_t read_sec, time_t read_usec,
                 time_t write_sec, time_t write_usec)
      : sock_(sock), buffer_(std::move(already)), deadline_(deadline),
        read_timeout_(milliseconds(read_sec * 1000 + read_usec / 1000)),
        writer_(sock, read_sec, read_usec, write_sec, write_usec) {}

  bool is_readable() const override {
    if (at_ < buffer_.size()) return true;
    const auto now = Clock::now();
    if (now >= deadline_) return false;
    const auto wait = std::min(std::chrono::duration_cast<milliseconds>(deadline_ - now), read_timeout_);
    const auto ms = static_cast<time_t>(wait.count());
    return httplib::detail::select_read(sock_, ms / 1000, (ms % 1000) * 1000) > 0;
  }

  ssize_t read(char* ptr, size_t size) override {
    // Once the head's bytes are used up, the body goes straight into the reader's buffer.
    if (at_ >= buffer_.size()) {
      if (!is_readable()) return -1;
      return httplib::detail::read_socket(sock_, ptr, size, CPPHTTPLIB_RECV_FLAGS);
    }
    const size_t n = std::min(size, buffer_.size() - at_);
    std::memcpy(ptr, buffer_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

  bool is_writable() const override { return writer_.is_writable(); }
  ssize_t write(const char* ptr, size_t size) override { return writer_.write(ptr, size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { writer_.get_remote_ip_and_port(ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { writer_.get_local_ip_and_port(ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  socket_t sock_;
  std::string buffer_;
  size_t at_ = 0;
  Clock::time_point deadline_;
  milliseconds read_timeout_;
  httplib::detail::SocketStream writer_;
};

}  // namespace

HeadRead read_head_part(socket_t sock, std::string& bytes, size_t limit) {
  const size_t before = bytes.size();
  if (before >= limit) return HeadRead::Closed;
  bytes.resize(before + std::min<size_t>(16 * 1024, limit - before));
  const ssize_t n = httplib::detail::read_socket(sock, bytes.data() + before, bytes.size() - before, 0);
  bytes.resize(before + (n > 0 ? static_cast<size_t>(n) : 0));
  if (n <= 0) return HeadRead::Closed;
  // The end may straddle the bytes read before.
  const size_t from = before >= kHeadEnd.size() - 1 ? before - (kHeadEnd.size() - 1) : 0;
  if (std::string_view(bytes).find(kHeadEnd, from) != std::string_view::npos) return HeadRead::Complete;
  if (bytes.size() >= limit) return HeadRead::Closed;  // too long to be a head of ours
  return HeadRead::More;
}

HeadGate::HeadGate(GateLimits limits, std::function<void(ArrivedRequest)> arrived)
    : limits_(limits), arrived_(std::move(arrived)) {}

HeadGate::~HeadGate() {
  stop();
  if (wake_ != INVALID_SOCKET) httplib::detail::close_socket(wake_);
}

void HeadGate::admit(ArrivedRequest partial) {
  std::thread finished;
  {
    std::lock_guard g(lock_);
    if (stopping_) {
      close_connection(partial.sock);
      return;
    }
    if (wake_ == INVALID_SOCKET) wake_ = make_wake_socket();
    admitted_.push_back({partial.sock, Clock::now() + limits_.head_deadline, std::move(partial.bytes)});
    if (!running_) {
      // The thread that ended when idle is joined before a new one starts.
      finished = std::move(thread_);
      running_ = true;
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        running_ = false;
        for (const Waiting& w : admitted_) close_connection(w.sock);
        admitted_.clear();
      }
    }
  }
  if (finished.joinable()) finished.join();
  wake();
}

void HeadGate::wake() {
  if (wake_ == INVALID_SOCKET) return;
  const char byte = 0;
  httplib::detail::send_socket(wake_, &byte, 1, 0);
}

void HeadGate::stop() {
  std::thread running;
  {
    std::lock_guard g(lock_);
    stopping_ = true;
    running = std::move(thread_);
  }
  wake();
  if (running.joinable()) running.join();
  std::lock_guard g(lock_);
  for (const Waiting& w : admitted_) close_connection(w.sock);
  admitted_.clear();
}

size_t HeadGate::waiting() const {
  std::lock_guard g(lock_);
  return admitted_.size() + waiting_;
}

void HeadGate::run() {
  std::vector<Waiting> waiting;
  std::vector<pollfd> fds;
  auto idle_since = Clock::now();
  while (true) {
    {
      std::lock_guard g(lock_);
      if (stopping_) break;
      for (Waiting& w : admitted_) waiting.push_back(std::move(w));
      admitted_.clear();
      if (waiting.empty() && Clock::now() - idle_since >= limits_.idle_limit) {
        running_ = false;
        waiting_ = 0;
        return;
      }
      // The ones waiting longest make room for the newest.
      while (waiting.size() > limits_.waiting_limit) {
        close_connection(waiting.front().sock);
        waiting.erase(waiting.begin());
      }
      waiting_ = waiting.size();
    }

    fds.clear();
    fds.push_back({wake_, POLLIN, 0});
    auto next = Clock::now() + limits_.idle_limit;
    for (const Waiting& w : waiting) {
      fds.push_back({w.sock, POLLIN, 0});
      next = std::min(next, w.deadline);
    }
    // Without a wake socket, new connections are looked at a few times a second.
    const int timeout = wake_ == INVALID_SOCKET ? std::min(millis_until(next, Clock::now()), 100)
                                                : millis_until(next, Clock::now());
    if (poll_sockets(fds, timeout) < 0) {
      // Nothing is read on a failed wait (a read of a socket without data would block the door);
      // the deadlines still pass.
      for (pollfd& f : fds) f.revents = 0;
      std::this_thread::sleep_for(milliseconds(10));
    }
    if (fds[0].revents) {
      char drain[64];
      while (httplib::detail::select_read(wake_, 0, 0) > 0 &&
             httplib::detail::read_socket(wake_, drain, sizeof(drain), 0) > 0) {
      }
    }

    std::vector<ArrivedRequest> complete;
    const auto now = Clock::now();
    std::vector<Waiting> still;
    still.reserve(waiting.size());
    for (size_t i = 0; i < waiting.size(); ++i) {
      Waiting& w = waiting[i];
      HeadRead read = HeadRead::More;
      if (fds[i + 1].revents) read = read_head_part(w.sock, w.bytes, limits_.head_limit);
      if (read == HeadRead::Complete) {
        complete.push_back({w.sock, std::move(w.bytes)});
      } else if (read == HeadRead::Closed || now >= w.deadline) {
        close_connection(w.sock);
      } else {
        still.push_back(std::move(w));
      }
    }
    waiting = std::move(still);
    {
      std::lock_guard g(lock_);
      waiting_ = waiting.size();
    }
    if (!waiting.empty() || !complete.empty()) idle_since = now;
    for (ArrivedRequest& r : complete) arrived_(std::move(r));
  }
  for (const Waiting& w : waiting) close_connection(w.sock);
  std::lock_guard g(lock_);
  waiting_ = 0;
  running_ = false;
}

GatedServer::GatedServer(GateLimits limits, std::function<void(std::function<void()>)> run_job)
    : limits_(limits), run_job_(std::move(run_job)),
      gate_(limits, [this](ArrivedRequest r) {
        auto request = std::make_shared<ArrivedRequest>(std::move(r));
        run_job_([this, request] { serve(std::move(*request)); });
      }) {}

bool GatedServer::process_and_close_socket(socket_t sock) {
  // Most heads are in at once: read here, as the worker would anyway; only a slow one goes to the
  // door and leaves the worker free.
  ArrivedRequest request{sock, {}};
  const auto until = Clock::now() + limits_.head_on_worker;
  while (true) {
    const int wait = millis_until(until, Clock::now());
    const ssize_t ready = httplib::detail::select_read(sock, wait / 1000, (wait % 1000) * 1000);
    if (ready < 0) {
      close_connection(sock);
      return true;
    }
    if (ready == 0) {
      if (Clock::now() < until) continue;  // woken early without data
      gate_.admit(std::move(request));
      return true;
    }
    switch (read_head_part(sock, request.bytes, limits_.head_limit)) {
      case HeadRead::Complete:
        serve(std::move(request));
        return true;
      case HeadRead::Closed:
        close_connection(sock);
        return true;
      case HeadRead::More:
        break;
    }
  }
}

void GatedServer::serve(ArrivedRequest request) {
  {
    DeadlineStream stream(request.sock, std::move(request.bytes), Clock::now() + limits_.body_deadline,
                          read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
    bool closed = false;
    // Every answer ends its connection: an idle connection kept for a next request would hold
    // a worker while other connections wait for one.
    process_request(stream, /*close_connection=*/true, closed, nullptr);
  }
  close_connection(request.sock);
}

}  // namespace shell
