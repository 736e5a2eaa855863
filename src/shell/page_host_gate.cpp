// The door's thread: one wait over the listening socket and every connection whose head is still
// coming, the accepts with their back-off, and the listening socket made anew when it is gone.
#include "shell/page_host_gate.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <thread>
#include <vector>

#include "common/log.h"

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kHeadEnd = "\r\n\r\n";
// Connections taken from the listening socket in one round at most, so that the heads already
// waiting are read between the accepts of a flood.
constexpr int kAcceptsPerRound = 256;
// The longest single wait; the door's own wake-up socket ends any wait at once.
constexpr int kLongestWaitMs = 60'000;

int poll_sockets(std::vector<pollfd>& fds, int timeout_ms) {
#ifdef _WIN32
  return WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeout_ms);
#else
  return httplib::detail::handle_EINTR([&] { return ::poll(fds.data(), fds.size(), timeout_ms); });
#endif
}

int last_socket_error() {
#ifdef _WIN32
  return WSAGetLastError();
#else
  return errno;
#endif
}

// Codes that say there is nothing more to accept or read now, or that a signal cut the call short.
bool nothing_now(int code) {
#ifdef _WIN32
  return code == WSAEWOULDBLOCK || code == WSAEINTR;
#else
  return code == EAGAIN || code == EWOULDBLOCK || code == EINTR;
#endif
}

// Codes that say the listening socket itself is gone or unusable; every other failure is the
// system's shortage of the moment (connections, buffers, handles) or one connection's fault.
bool listener_gone(int code) {
#ifdef _WIN32
  return code == WSAENOTSOCK || code == WSAEINVAL || code == WSAENETDOWN;
#else
  return code == ENOTSOCK || code == EBADF || code == EINVAL;
#endif
}

#ifdef _WIN32
constexpr int kShortageCode = WSAENOBUFS;
constexpr int kListenerGoneCode = WSAENOTSOCK;
#else
constexpr int kShortageCode = ENOBUFS;
constexpr int kListenerGoneCode = ENOTSOCK;
#endif

// What a test's fault stands for.
int fault_code(AcceptFault fault) { return fault == AcceptFault::Temporary ? kShortageCode : kListenerGoneCode; }

bool set_blocking(socket_t sock, bool blocking) {
#ifdef _WIN32
  u_long on = blocking ? 0 : 1;
  return ioctlsocket(sock, FIONBIO, &on) == 0;
#else
  const int flags = fcntl(sock, F_GETFL, 0);
  return flags >= 0 && fcntl(sock, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
#endif
}

socket_t new_tcp_socket() {
#ifdef _WIN32
  // Not inherited: the program starts other processes, which must not hold the page port.
  const socket_t s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s != INVALID_SOCKET) return s;
#endif
  return ::socket(AF_INET, SOCK_STREAM, 0);
}

// A non-blocking listening socket on 127.0.0.1:port and the port it got, or INVALID_SOCKET and
// the system's error code. One listener per port: a second program on the same port must fail to
// bind rather than share the connections (POSIX SO_REUSEPORT, or Windows SO_REUSEADDR without
// exclusivity, would let it).
socket_t make_listener(int port, int& bound, int& error) {
  const socket_t s = new_tcp_socket();
  if (s == INVALID_SOCKET) {
    error = last_socket_error();
    return s;
  }
  int yes = 1;
#ifdef _WIN32
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*>(&yes), sizeof(yes));
#else
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<void*>(&yes), sizeof(yes));
#endif
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(at);
  if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 || ::listen(s, SOMAXCONN) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0 || !set_blocking(s, false)) {
    error = last_socket_error();
    httplib::detail::close_socket(s);
    return INVALID_SOCKET;
  }
  bound = ntohs(at.sin_port);
  return s;
}

// A connection whose head is in, as the server's reads and writes expect it: blocking (on Windows
// it takes the listener's non-blocking mode, which the door's reads after a wait do not mind),
// each receive and send bounded in time. Done only for the connections handed on: under a flood
// of silent ones, every call a connection costs the door counts (under Wine each is a round trip
// to the wineserver).
void prepare_connection(socket_t sock) {
  set_blocking(sock, true);
#ifdef _WIN32
  const DWORD read_ms = CPPHTTPLIB_READ_TIMEOUT_SECOND * 1000, write_ms = CPPHTTPLIB_WRITE_TIMEOUT_SECOND * 1000;
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&read_ms), sizeof(read_ms));
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&write_ms), sizeof(write_ms));
#else
  const timeval read_tv{CPPHTTPLIB_READ_TIMEOUT_SECOND, 0}, write_tv{CPPHTTPLIB_WRITE_TIMEOUT_SECOND, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &read_tv, sizeof(read_tv));
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &write_tv, sizeof(write_tv));
#endif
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
  return static_cast<int>(std::min<int64_t>(std::chrono::duration_cast<milliseconds>(t - now).count() + 1, kLongestWaitMs));
}

}  // namespace

// A run of failed accepts, or of attempts to listen again: how long the door pauses before it
// tries again, and how many there were, for the line that says the run is over.
struct Door::Failures {
  int count = 0;
  milliseconds pause{0};
  Clock::time_point resume{};  // nothing is accepted, nor the listener made anew, before this
  bool relisten_said = false;  // the first attempt to listen again that failed was logged
};

HeadRead read_head_part(socket_t sock, std::string& bytes, size_t limit) {
  const size_t before = bytes.size();
  if (before >= limit) return HeadRead::Closed;
  bytes.resize(before + std::min<size_t>(16 * 1024, limit - before));
  const ssize_t n = httplib::detail::read_socket(sock, bytes.data() + before, bytes.size() - before, 0);
  bytes.resize(before + (n > 0 ? static_cast<size_t>(n) : 0));
  // A connection the door has not yet made blocking may have nothing to read after all.
  if (n < 0 && nothing_now(last_socket_error())) return HeadRead::More;
  if (n <= 0) return HeadRead::Closed;
  // The end may straddle the bytes read before.
  const size_t from = before >= kHeadEnd.size() - 1 ? before - (kHeadEnd.size() - 1) : 0;
  if (std::string_view(bytes).find(kHeadEnd, from) != std::string_view::npos) return HeadRead::Complete;
  if (bytes.size() >= limit) return HeadRead::Closed;  // too long to be a head of ours
  return HeadRead::More;
}

void close_connection(socket_t sock) {
  httplib::detail::shutdown_socket(sock);
  httplib::detail::close_socket(sock);
}

Door::Door(DoorLimits limits, std::function<bool(ArrivedRequest&)> arrived, std::function<AcceptFault()> fault)
    : limits_(limits), arrived_(std::move(arrived)), fault_(std::move(fault)), wake_(make_wake_socket()) {}

Door::~Door() {
  if (listener_ != INVALID_SOCKET) httplib::detail::close_socket(listener_);
  if (wake_ != INVALID_SOCKET) httplib::detail::close_socket(wake_);
}

int Door::listen(int port) {
  int bound = 0, error = 0;
  const socket_t s = make_listener(port, bound, error);
  if (s == INVALID_SOCKET) return 0;
  if (listener_ != INVALID_SOCKET) httplib::detail::close_socket(listener_);
  listener_ = s;
  port_ = bound;
  return bound;
}

bool Door::stopping() const {
  std::lock_guard g(lock_);
  return stopping_;
}

void Door::stop() {
  {
    std::lock_guard g(lock_);
    stopping_ = true;
  }
  wake();
}

void Door::wake() {
  if (wake_ == INVALID_SOCKET) return;
  const char byte = 0;
  httplib::detail::send_socket(wake_, &byte, 1, 0);
}

void Door::note_failure(int code, Failures& failures, Clock::time_point now) {
  ++failures.count;
  failures.pause = failures.count == 1 ? limits_.backoff_first : std::min(failures.pause * 2, limits_.backoff_longest);
  failures.resume = now + failures.pause;
  if (failures.count == 1)
    vel::logf("[shell] 页面服务接受连接失败（错误 {}），{} 毫秒后重试", code, failures.pause.count());
  if (listener_gone(code) && listener_ != INVALID_SOCKET) {
    vel::logf("[shell] 页面服务的监听已失效（错误 {}），在端口 {} 上重新监听", code, port_);
    httplib::detail::close_socket(listener_);
    listener_ = INVALID_SOCKET;
    failures.relisten_said = false;
  }
}

void Door::listen_again(Failures& failures, Clock::time_point now) {
  int bound = 0, error = 0;
  listener_ = make_listener(port_, bound, error);
  if (listener_ != INVALID_SOCKET) {
    vel::logf("[shell] 页面服务已在端口 {} 上重新监听", port_);
    return;
  }
  // Tried again at the pace of the failed accepts.
  ++failures.count;
  failures.pause = std::clamp(failures.pause * 2, limits_.backoff_first, limits_.backoff_longest);
  failures.resume = now + failures.pause;
  if (!failures.relisten_said) vel::logf("[shell] 页面端口 {} 暂时无法重新监听（错误 {}），稍后再试", port_, error);
  failures.relisten_said = true;
}

void Door::accept_ready(std::vector<Waiting>& waiting, Failures& failures) {
  for (int i = 0; i < kAcceptsPerRound && listener_ != INVALID_SOCKET; ++i) {
    const AcceptFault fault = fault_ ? fault_() : AcceptFault::None;
    const socket_t sock = fault == AcceptFault::None ? ::accept(listener_, nullptr, nullptr) : INVALID_SOCKET;
    const auto now = Clock::now();
    if (sock != INVALID_SOCKET) {
      if (failures.count > 0) vel::logf("[shell] 页面服务恢复接受连接（此前连续失败 {} 次）", failures.count);
      failures = {};
      waiting.push_back({sock, now + limits_.head_deadline, {}});
      continue;
    }
    const int code = fault == AcceptFault::None ? last_socket_error() : fault_code(fault);
    if (nothing_now(code) || stopping()) return;
    note_failure(code, failures, now);
    return;
  }
}

void Door::run() {
  std::vector<Waiting> waiting;  // the longest waiting first
  std::vector<pollfd> fds;
  Failures failures;
  while (!stopping()) {
    auto now = Clock::now();
    if (listener_ == INVALID_SOCKET && now >= failures.resume) listen_again(failures, now);

    // The wake socket first, then the listener while the door accepts, then the waiting.
    fds.clear();
    if (wake_ != INVALID_SOCKET) fds.push_back({wake_, POLLIN, 0});
    const bool accepting = listener_ != INVALID_SOCKET && now >= failures.resume;
    if (accepting) fds.push_back({listener_, POLLIN, 0});
    const size_t first_waiting = fds.size();
    auto next = now + milliseconds(kLongestWaitMs);
    if (!accepting) next = std::min(next, failures.resume);
    for (const Waiting& w : waiting) {
      fds.push_back({w.sock, POLLIN, 0});
      next = std::min(next, w.deadline);
    }
    // Without a wake socket, a stop is noticed a few times a second.
    const int wait = millis_until(next, now);
    if (poll_sockets(fds, wake_ == INVALID_SOCKET ? std::min(wait, 100) : wait) < 0) {
      // Nothing is read on a failed wait (a read of a socket without data would block the door);
      // it counts as a failed accept, so the door pauses, and the deadlines still pass.
      const int code = last_socket_error();
      for (pollfd& f : fds) f.revents = 0;
      if (accepting) note_failure(code, failures, Clock::now());
      std::this_thread::sleep_for(milliseconds(10));
    }
    if (wake_ != INVALID_SOCKET && fds.front().revents) {
      char drain[64];
      while (httplib::detail::select_read(wake_, 0, 0) > 0 &&
             httplib::detail::read_socket(wake_, drain, sizeof(drain), 0) > 0) {
      }
    }
    if (stopping()) break;

    now = Clock::now();
    std::vector<Waiting> still;
    still.reserve(waiting.size() + kAcceptsPerRound);
    for (size_t i = 0; i < waiting.size(); ++i) {
      Waiting& w = waiting[i];
      HeadRead read = HeadRead::More;
      if (fds[first_waiting + i].revents) read = read_head_part(w.sock, w.bytes, limits_.head_limit);
      if (read == HeadRead::Complete) {
        prepare_connection(w.sock);
        ArrivedRequest request{w.sock, std::move(w.bytes)};
        if (!arrived_(request)) httplib::detail::close_socket(request.sock);
      } else if (read == HeadRead::Closed || now >= w.deadline) {
        httplib::detail::close_socket(w.sock);
      } else {
        still.push_back(std::move(w));
      }
    }
    waiting = std::move(still);

    const short listened = accepting ? fds[first_waiting - 1].revents : 0;
    if (listened & (POLLERR | POLLNVAL)) {
      note_failure(kListenerGoneCode, failures, now);
    } else if (listened) {
      accept_ready(waiting, failures);
    }
    // The ones waiting longest make room for the newest.
    if (waiting.size() > limits_.waiting_limit) {
      const size_t excess = waiting.size() - limits_.waiting_limit;
      for (size_t i = 0; i < excess; ++i) httplib::detail::close_socket(waiting[i].sock);
      waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(excess));
    }
  }
  for (const Waiting& w : waiting) httplib::detail::close_socket(w.sock);
  if (listener_ != INVALID_SOCKET) httplib::detail::close_socket(listener_);
  listener_ = INVALID_SOCKET;
}

}  // namespace shell
