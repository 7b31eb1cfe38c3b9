/*
 * Keeps one process-wide fault state: a flag and the text of the first fault. The report functions
 * word their fault and hand it to one shared routine, which stores and prints the first and sends
 * later ones to the game log only.
 */
#include "engine/files/critical_memory.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/files/log_file.h"

namespace {

std::atomic<bool> failed{false};
std::mutex textMutex;
std::string firstText;

void Tell(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  GameLog.Printf("%s\n", line.c_str());
}

void Report(const std::string& what) {
  const std::string line = "CRITICAL MEMORY FAULT - " + what + " - play stops, no new stake";
  bool first;
  {
    // Testing and storing under one lock lets just one of several failing threads be the first.
    // The lock is released before the slower output.
    std::lock_guard lock(textMutex);
    first = firstText.empty();
    if (first) firstText = what;
  }
  // Set after the text is stored, so code that sees the flag can already fetch the text.
  failed = true;
  if (first) {
    Tell(line);
  } else {
    GameLog.Printf("%s\n", line.c_str());
  }
}

}  // namespace

void ReportCriticalMemoryFault(const std::string& path, int error) {
  Report("cannot save " + path + ": " + (error != 0 ? std::strerror(error) : "write failed"));
}

void ReportCriticalMemoryReadFault(const std::string& path, int error) {
  Report("cannot read " + path + ": " + (error != 0 ? std::strerror(error) : "read failed"));
}

void ReportCriticalMemoryDamageFault(const std::string& path, const std::string& found) {
  Report("no sound copy in " + path + ": " + found);
}

bool CriticalMemoryFailed() { return failed.load(); }

std::string CriticalMemoryFaultText() {
  std::lock_guard lock(textMutex);
  return firstText;
}

void ClearCriticalMemoryFault() {
  std::lock_guard lock(textMutex);
  firstText.clear();
  failed = false;
}

void ReportDataFileNotice(const std::string& text) { Tell(text); }
