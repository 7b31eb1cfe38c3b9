// Path expansion, normalisation, folder creation and the read-only open.
#include "engine/files/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/files/file_system.h"
#include "engine/files/trace.h"

namespace {

struct PathMacro {
  const char* name;
  const char* root;
};
// The roots are settings that this program leaves empty.
constexpr PathMacro kMacros[] = {
    {"$DATA_ROOT::", ""},
    {"$MY_DOCUMENTS::", ""},
    {"$MY_APP_DOCUMENTS::", ""},
};
constexpr const char* kTildeRoot = "";

constexpr int kLockRetries = 50;
constexpr auto kLockRetryPause = std::chrono::milliseconds(100);

bool IsSep(char c) { return c == '\\' || c == '/'; }

// True when s[pos] starts a whole component equal to `dots` ("." or "..").
bool WholeDotComponent(const std::string& s, size_t pos, size_t dots) {
  for (size_t i = 0; i < dots; ++i)
    if (pos + i >= s.size() || s[pos + i] != '.') return false;
  return pos + dots == s.size() || s[pos + dots] == '\\';
}

void Normalise(std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '/') c = '\\';
    if (c == '\\' && !out.empty() && out.back() == '\\' && out.size() != 1) continue;
    out += c;
  }
  s.swap(out);

  // Only whole "." and ".." components are resolved: a name that merely
  // begins with dots is a name.
  for (;;) {
    size_t pos = 0;
    bool found = false;
    while ((pos = s.find('\\', pos)) != std::string::npos) {
      if (WholeDotComponent(s, pos + 1, 2)) {
        found = true;
        break;
      }
      ++pos;
    }
    if (!found || pos == 0) break;
    const size_t prev = s.rfind('\\', pos - 1);
    if (prev == std::string::npos || prev == 0) break;
    // A leading "\\" pair is a root, not a component to remove.
    if (prev == 1 && s[0] == '\\') break;
    s.erase(prev, pos + 3 - prev);
  }

  size_t pos = 0;
  while ((pos = s.find('\\', pos)) != std::string::npos) {
    if (WholeDotComponent(s, pos + 1, 1)) {
      s.erase(pos, 2);
    } else {
      ++pos;
    }
  }

  while (!s.empty() && s.back() == '\\') s.pop_back();
}

void CopyOut(const std::string& s, char* destination) {
  const size_t n = s.size() < kMaxPath - 1 ? s.size() : kMaxPath - 1;
  std::memcpy(destination, s.data(), n);
  destination[n] = '\0';
}

}  // namespace

void NormalisePath(char* path) {
  if (!path) return;
  std::string s(path);
  Normalise(s);
  // Never longer than the input, so it fits where it came from.
  std::memcpy(path, s.c_str(), s.size() + 1);
}

void ExpandPath(const char* source, char* destination) {
  if (!destination) return;
  if (!source) {
    destination[0] = '\0';
    return;
  }
  std::string s;
  if (source[0] == '~') {
    s = kTildeRoot;
    s += source + 1;
  } else {
    s = source;
  }
  Normalise(s);
  for (const PathMacro& m : kMacros) {
    const size_t len = std::strlen(m.name);
    if (s.compare(0, len, m.name) == 0) {
      std::string rest = s.substr(len);
      s = m.root;
      if (rest.empty() || rest[0] != '\\') s += '\\';
      s += rest;
      break;
    }
  }
  Normalise(s);
  CopyOut(s, destination);
}

void MakeDirectories(const char* path) {
  if (!path) return;
  const std::string p(path);
  size_t i = 0;
  std::string prefix;
  // Keep the root of an absolute path; a leading pair marks a network root.
  while (i < p.size() && IsSep(p[i])) ++i;
  if (i == 1) prefix = "\\";
  if (i >= 2) prefix = "\\\\";

  // Built in a string: no limit on the number or length of components.
  while (i < p.size()) {
    size_t end = i;
    while (end < p.size() && !IsSep(p[end])) ++end;
    size_t next = end;
    while (next < p.size() && IsSep(p[next])) ++next;
    if (end == p.size()) break;  // the last component is the file
    prefix.append(p, i, end - i);
    // A drive maps to a folder of its own, which may not exist yet: it is
    // made like any other.
    MakeDirectory(prefix.c_str());
    prefix += '\\';
    i = next;
  }
}

bool OpenForRead(const char* path, FileHandle& out) {
  out.fd = -1;
  if (!path) return false;
  char expanded[kMaxPath];
  ExpandPath(path, expanded);
  const std::string native = NativePath(expanded);
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
      out.fd = fd;
      return true;
    }
    // Linux has no mandatory locks, but a file held busy by another process
    // waits here as a locked file did, for a bounded time.
    if (errno != EAGAIN && errno != EBUSY && errno != EINTR) return false;
    if (attempt + 1 >= kLockRetries) {
      TraceLog("OpenForRead - \"%s\" still locked, giving up\n", expanded);
      return false;
    }
    if (errno != EINTR) std::this_thread::sleep_for(kLockRetryPause);
  }
}

void CloseOverlappedFile(FileHandle& handle) {
  if (handle.fd >= 0) ::close(handle.fd);
  handle.fd = -1;
}

int64_t ReadFromHandle(FileHandle& handle, void* destination, size_t n) {
  if (handle.fd < 0) return -1;
  auto* dst = static_cast<uint8_t*>(destination);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(handle.fd, dst + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}

uint64_t HandleFileSize(const FileHandle& handle) {
  struct stat st;
  if (handle.fd < 0 || ::fstat(handle.fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}
