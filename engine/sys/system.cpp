#include "engine/sys/system.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

constexpr std::uint64_t kNanosPerSecond = 1000000000ull;

std::atomic<ClockSourceFn> clockSource{nullptr};

std::uint64_t RealClock() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * kNanosPerSecond + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::mutex errorMutex;
std::string lastErrorText;

}  // namespace

std::uint64_t QueryClockTicks() {
  ClockSourceFn fn = clockSource.load(std::memory_order_relaxed);
  return fn ? fn() : RealClock();
}

std::uint64_t QueryClockFrequency() { return kNanosPerSecond; }

void SetClockSource(ClockSourceFn fn) { clockSource.store(fn, std::memory_order_relaxed); }

bool ReadSystemEntropy(void* out, std::size_t length) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = getrandom(bytes + done, length - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::memset(out, 0, length);
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::uint32_t GetTickCountMs() { return static_cast<std::uint32_t>(QueryClockTicks() / 1000000ull); }

void SleepMs(std::uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void SleepUntilTicks(std::uint64_t ticks) {
  // A replaced clock does not follow the real one, so sleeping on it would
  // either never end or mean nothing: only the real clock is waited on.
  if (clockSource.load(std::memory_order_relaxed)) return;
  timespec ts{static_cast<time_t>(ticks / kNanosPerSecond), static_cast<long>(ticks % kNanosPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void ShowMessageBox(unsigned long /*owner*/, const char* text, const char* caption, std::uint32_t /*icon*/) {
  // Some captions end in a line feed; the report stays on one line.
  std::string c = caption ? caption : "";
  while (!c.empty() && (c.back() == '\n' || c.back() == '\r')) c.pop_back();
  std::fprintf(stderr, "%s: %s\n", c.c_str(), text ? text : "");
  std::fflush(stderr);
}

const char* LastSystemErrorText() {
  std::lock_guard<std::mutex> lock(errorMutex);
  // The string lives until the next error is recorded; callers log it at once.
  static thread_local std::string copy;
  copy = lastErrorText;
  return copy.c_str();
}

void SetLastSystemErrorText(const char* text) {
  std::lock_guard<std::mutex> lock(errorMutex);
  lastErrorText = text ? text : "";
}
