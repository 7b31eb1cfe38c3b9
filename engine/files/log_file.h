// Named event logs: printf-style lines to a file of their own, each line
// optionally echoed to the trace. A log's first line of a run replaces an old
// file; later lines append.
#pragma once

#include <memory>

#include "engine/files/paths.h"
#include "engine/files/trace.h"

class LogFile {
 public:
  // No file: the log only echoes to the trace.
  constexpr LogFile() noexcept : echo_(true) {}
  // `path` (a game path, null for none) is cut at 259 characters; its folders
  // are created now. A log without a file always echoes.
  LogFile(const char* path, bool echo);
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Writes one formatted text (no line end added) to the file, then to the
  // trace when echoing. A log without a file and with the trace off returns
  // at once.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Deletes the log's file; nothing when the log has no file.
  void Delete();

  // True when Printf would write anything: callers on hot paths test this
  // inline before a call whose arguments cost more than the test.
  bool Active() const { return enabled_ || (echo_ && TraceOn()); }
  const char* Path() const { return path_; }
  bool HasFile() const { return enabled_; }

 private:
  char path_[kMaxPath] = {};
  bool written_ = false;
  bool echo_ = true;
  bool enabled_ = false;
  // The file's absolute place, fixed at construction so that a change of
  // directory cannot move the log.
  std::unique_ptr<char[]> fullPath_;
};

// The game's event lines; no file.
extern LogFile GameLog;
// One line per simulated game; no file.
extern LogFile SimulationLog;
