// The trace writer. It opens and closes the file for every message, so a crash
// loses nothing that was traced.
#include "engine/files/trace.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/files/file_system.h"

uint8_t TraceFlags = 0;

namespace {

constexpr const char* kTraceFileName = "Trace.txt";
constexpr const char* kTraceOpenError = "ERROR - UNABLE TO OPEN TRACE FILE\n";
constexpr size_t kMessageSize = 4096;

bool firstWrite = true;
bool stampPending = true;
// Fixed on the first file write; held for the whole run, so static
// constructors and destructors may trace.
std::string& TraceFilePath() {
  static std::string* path = new std::string;
  return *path;
}

// The debugger stand-in: standard error, one write per text so lines from
// the host link's thread never interleave inside a message.
void ToDebugger(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void BuildStamp(char* stamp, size_t size) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  std::snprintf(stamp, size, "%d/%d/%d %d:%02d.%02d.%03d : ", utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900,
                utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
}

}  // namespace

void TraceLog(const char* format, ...) {
  if (!(TraceFlags & TRACE_ON)) return;
  va_list args;
  va_start(args, format);
  TraceLogV(format, args);
  va_end(args);
}

void TraceLogV(const char* format, va_list args) {
  if (!(TraceFlags & TRACE_ON) || !format) return;
  char message[kMessageSize];
  std::vsnprintf(message, sizeof message, format, args);
  char stamp[64] = "";
  const uint8_t flags = TraceFlags;
  const bool timestamps = (flags & TRACE_TIMESTAMP) != 0;
  if (std::strchr(format, '\n')) {
    stampPending = true;
    if (timestamps) BuildStamp(stamp, sizeof stamp);
  }

  if (flags & TRACE_CONSOLE) {
    if (timestamps && stampPending) {
      std::fputs(stamp, stdout);
      if (!(flags & TRACE_DEBUGGER)) stampPending = false;
    }
    std::fputs(message, stdout);
    std::fflush(stdout);
  }

  if (flags & TRACE_DEBUGGER) {
    if (timestamps && stampPending) {
      ToDebugger(stamp);
      stampPending = false;
    }
    ToDebugger(message);
    return;
  }

  // The console switch alone also writes the file: a cabinet has no console
  // anybody reads, so what is meant for it must not be lost.
  std::string& traceFilePath = TraceFilePath();
  if (traceFilePath.empty()) {
    traceFilePath = FullNativePath(kTraceFileName);
    if (traceFilePath.empty()) traceFilePath = kTraceFileName;
  }
  const char* mode = "a";
  if ((flags & TRACE_TRUNCATE) && firstWrite) {
    mode = "w";
    firstWrite = false;
  }
  // The path is already a file-system path fixed on first use.
  if (FILE* f = std::fopen(traceFilePath.c_str(), mode)) {
    if (timestamps && stampPending) {
      std::fputs(stamp, f);
      stampPending = false;
    }
    std::fputs(message, f);
    std::fflush(f);
    std::fclose(f);
  } else {
    ToDebugger(kTraceOpenError);
    if (timestamps && stampPending) {
      ToDebugger(stamp);
      stampPending = false;
    }
    ToDebugger(message);
  }
}

void MoveConsoleWindow(int x, int y) {
  // A terminal cannot be moved from here; the program has no console window.
  (void)x;
  (void)y;
}

void ResetTraceRun() {
  firstWrite = true;
  stampPending = true;
  TraceFilePath().clear();
}
