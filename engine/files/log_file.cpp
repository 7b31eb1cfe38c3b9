#include "engine/files/log_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/files/file_system.h"
#include "engine/files/trace.h"

LogFile GameLog;
LogFile SimulationLog;

LogFile::LogFile(const char* path, bool echo) {
  enabled_ = path != nullptr;
  if (path) {
    std::strncpy(path_, path, kMaxPath - 1);
    path_[kMaxPath - 1] = '\0';
  }
  echo_ = enabled_ ? echo : true;
  if (enabled_) {
    const std::string full = FullNativePath(path_);
    if (!full.empty()) {
      fullPath_.reset(new char[full.size() + 1]);
      std::memcpy(fullPath_.get(), full.c_str(), full.size() + 1);
      MakeDirectories(fullPath_.get());
    }
  }
  written_ = false;
}

namespace {
std::mutex fileMutex;
}  // namespace

void LogFile::Printf(const char* format, ...) {
  // The bulk simulation and the reel searches write here constantly with
  // no file and the trace off: that costs these tests and nothing else.
  if (!Active()) return;
  va_list args;
  va_start(args, format);
  if (enabled_) {
    // The host link's thread writes the game log too (a critical memory
    // fault): one writer at a time, so that no line is lost to a first
    // write's truncation.
    std::lock_guard lock(fileMutex);
    const char* mode = written_ ? "a" : "w";
    FILE* f = fullPath_ ? std::fopen(fullPath_.get(), mode) : OpenFile(path_, mode);
    if (f) {
      va_list fileArgs;
      va_copy(fileArgs, args);
      std::vfprintf(f, format, fileArgs);
      va_end(fileArgs);
      std::fclose(f);
      written_ = true;
    }
  }
  if (echo_) TraceLogV(format, args);
  va_end(args);
}

void LogFile::Delete() {
  if (!path_[0]) return;
  if (fullPath_) {
    std::remove(fullPath_.get());
  } else {
    RemoveFile(path_);
  }
}
