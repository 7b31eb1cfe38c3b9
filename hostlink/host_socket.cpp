/*
 * Connects, listens, sends, receives and waits on IPv4 TCP sockets, reporting failure through
 * return values. New sockets are built in a local Fd and moved to the caller only on success, so
 * after a failure the caller's Fd is closed. The sockets stay in blocking mode: connecting and
 * accepting may wait, while each transfer asks not to. SendAll builds on SendSome and adds a
 * deadline.
 */
#include "hostlink/host_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace hostnet {

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test a self-move would close the descriptor before releasing it.
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int Fd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void Fd::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Makes a second Close do nothing; the system may already have given the old number to another
    // file.
    fd_ = -1;
  }
}

namespace {

bool MakeAddress(const char* host, uint16_t port, sockaddr_in& address) {
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Only dotted IPv4 text passes; a host name such as localhost fails, and ConnectTcp then answers
  // Refused.
  return host != nullptr && ::inet_pton(AF_INET, host, &address.sin_addr) == 1;
}

// Small frames must not wait for Nagle and delayed acknowledgements.
void SetNoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

ConnectResult ConnectTcp(const char* host, uint16_t port, Fd& out) {
  out.Close();
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return ConnectResult::NoSocket;
  sockaddr_in address;
  if (!MakeAddress(host, port, address)) return ConnectResult::Refused;
  int rc;
  do {
    rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return ConnectResult::Refused;
  SetNoDelay(fd.Get());
  out = std::move(fd);
  return ConnectResult::Connected;
}

bool ListenTcp(const char* host, uint16_t port, Fd& out, uint16_t& boundPort) {
  out.Close();
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return false;
  int one = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address;
  if (!MakeAddress(host, port, address)) return false;
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  if (::listen(fd.Get(), 4) != 0) return false;
  // For port 0 the system picks a free port, so the real one is read back.
  socklen_t size = sizeof address;
  if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  boundPort = ntohs(address.sin_port);
  out = std::move(fd);
  return true;
}

Fd AcceptTcp(const Fd& listener) {
  int fd;
  do {
    fd = ::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) SetNoDelay(fd);
  return Fd(fd);
}

long SendSome(const Fd& fd, const void* data, size_t length) {
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // could end the process.
    ssize_t n = ::send(fd.Get(), data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

long ReceiveSome(const Fd& fd, void* data, size_t length) {
  // A zero-length read could return 0, which here means that the peer closed. For the same reason
  // "nothing yet" is -2.
  if (length == 0) return -1;
  for (;;) {
    ssize_t n = ::recv(fd.Get(), data, length, MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
    return -1;
  }
}

bool SendAll(const Fd& fd, const void* data, size_t length, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const char* bytes = static_cast<const char*>(data);
  size_t sent = 0;
  while (sent < length) {
    long n = SendSome(fd, bytes + sent, length - sent);
    if (n < 0) return false;
    sent += static_cast<size_t>(n);
    if (sent == length) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The first send is tried even with a timeout of 0. On a false return part of the data may
    // already have gone out.
    if (left <= 0) return false;
    pollfd p{fd.Get(), POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left > 10 ? 10 : left)) < 0 && errno != EINTR) return false;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
  }
  return true;
}

void ResetAndClose(Fd& fd) {
  if (!fd.Valid()) return;
  // Lingering for zero seconds makes close drop unsent data and reset the connection.
  linger hard{1, 0};
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  fd.Close();
}

int WaitReadable3(int first, int second, int third, int timeoutMs) {
  pollfd fds[3];
  int bits[3];
  nfds_t count = 0;
  const int given[3] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    if (given[i] >= 0) {
      fds[count] = {given[i], POLLIN, 0};
      // The bit follows the argument's place, not the packed slot: with first at -1 and only third
      // readable, third sits in slot 1 but the result is 4.
      bits[count] = 1 << i;
      ++count;
    }
  }
  if (count == 0) {
    ::poll(nullptr, 0, timeoutMs);
    return 0;
  }
  if (::poll(fds, count, timeoutMs) <= 0) return 0;
  int result = 0;
  for (nfds_t i = 0; i < count; ++i)
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) result |= bits[i];
  return result;
}

int WaitReadable(int first, int second, int timeoutMs) { return WaitReadable3(first, second, -1, timeoutMs); }

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void WakeEvent::Signal() {
  uint64_t one = 1;
  // Signals add up in the eventfd's counter, and one read in Drain sets it back to zero, so
  // several signals need only one Drain.
  ssize_t n;
  do {
    n = ::write(fd_.Get(), &one, sizeof one);
  } while (n < 0 && errno == EINTR);
}

void WakeEvent::Drain() {
  uint64_t value;
  ssize_t n;
  do {
    n = ::read(fd_.Get(), &value, sizeof value);
  } while (n < 0 && errno == EINTR);
}

}  // namespace hostnet
