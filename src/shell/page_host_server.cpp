// The stream that reads a request's body against its deadline, the serving of one request, and
// the read that drops a refused body after its answer.
#include "shell/page_host_server.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Set by a handler of the request being served on this thread.
thread_local bool t_discard_after_answer = false;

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

// The answer is out: no more is sent, and what the caller still sends is read and dropped until
// it stops, or the time or the amount runs out. Closing with unread bytes would reset the
// connection, and a caller still sending would lose the answer with it.
void discard_rest(socket_t sock, milliseconds time, size_t most) {
#ifdef _WIN32
  ::shutdown(sock, SD_SEND);
#else
  ::shutdown(sock, SHUT_WR);
#endif
  std::vector<char> buffer(64 * 1024);
  const auto until = Clock::now() + time;
  size_t dropped = 0;
  while (dropped < most) {
    const auto now = Clock::now();
    if (now >= until) break;
    const auto ms = std::chrono::duration_cast<milliseconds>(until - now).count() + 1;
    if (httplib::detail::select_read(sock, ms / 1000, (ms % 1000) * 1000) <= 0) break;
    const ssize_t n = httplib::detail::read_socket(sock, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    dropped += static_cast<size_t>(n);
  }
}

}  // namespace

// The library ends a streamed answer once it sees its own listening socket gone. The listening
// socket here is the door's, so the server carries a mark in that place instead, from its making
// until the host stops.
HostServer::HostServer(ServeLimits limits) : limits_(limits) { svr_sock_ = static_cast<socket_t>(0); }

void HostServer::shut() { svr_sock_ = INVALID_SOCKET; }

void HostServer::discard_body_after_answer() { t_discard_after_answer = true; }

void HostServer::serve(ArrivedRequest request) {
  t_discard_after_answer = false;
  {
    DeadlineStream stream(request.sock, std::move(request.bytes), Clock::now() + limits_.body_deadline,
                          read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
    bool closed = false;
    // Every answer ends its connection: an idle connection kept for a next request would hold
    // a worker while other connections wait for one.
    process_request(stream, /*close_connection=*/true, closed, nullptr);
  }
  if (t_discard_after_answer) discard_rest(request.sock, limits_.discard_time, limits_.discard_most);
  t_discard_after_answer = false;
  close_connection(request.sock);
}

}  // namespace shell
