// The host link's socket layer: plain TCP over the loopback, a wake-up event
// for a thread that sleeps in poll, and nothing else. The only place in the
// host link that touches the system's network calls; the cabinet-host
// emulator uses it too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostnet {

// An owned file descriptor; closed on destruction.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd() { Close(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  void Close();

 private:
  int fd_ = -1;
};

enum class ConnectResult { Connected, Refused, NoSocket };

// One blocking connect to host:port with TCP_NODELAY set. NoSocket when no
// socket could be made at all; Refused for every other failure.
ConnectResult ConnectTcp(const char* host, uint16_t port, Fd& out);

// A listening socket on host:port (port 0 picks a free one, reported in
// boundPort). False on failure.
bool ListenTcp(const char* host, uint16_t port, Fd& out, uint16_t& boundPort);

// Accepts one pending connection (TCP_NODELAY set); invalid Fd on failure.
Fd AcceptTcp(const Fd& listener);

// Sends without ever raising SIGPIPE; retries interrupted calls. Returns the
// bytes accepted, 0 when the socket would block, -1 on an error.
long SendSome(const Fd& fd, const void* data, size_t length);

// Receives at most length (> 0) bytes. Returns the count, 0 at end of file,
// -1 on an error, -2 when nothing is there (non-blocking).
long ReceiveSome(const Fd& fd, void* data, size_t length);

// Sends everything or fails, waiting for writability for at most timeoutMs in
// all. False when the time ran out or the socket failed.
bool SendAll(const Fd& fd, const void* data, size_t length, int timeoutMs);

// Aborts the connection with a reset instead of an orderly close.
void ResetAndClose(Fd& fd);

// Waits until one of up to two descriptors is readable or timeoutMs passes.
// Bits of the result: 1 the first is readable (or closed), 2 the second.
// Descriptors below 0 are not watched.
int WaitReadable(int first, int second, int timeoutMs);
// As above for three descriptors (bit 4 the third).
int WaitReadable3(int first, int second, int third, int timeoutMs);

// A wake-up event that another thread's poll can watch.
class WakeEvent {
 public:
  WakeEvent();
  int Get() const { return fd_.Get(); }
  void Signal();
  // Clears the event after a wake-up.
  void Drain();

 private:
  Fd fd_;
};

}  // namespace hostnet
