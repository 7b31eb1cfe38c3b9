// Game paths to file-system paths, and the thin wrappers every file
// operation of the program goes through.
#include "engine/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

constexpr const char* kDriveRootEnv = "GAME_DRIVE_ROOT";
constexpr const char* kDefaultDriveFolder = "drives";

// Held for the whole run, also by static destructors that save files.
std::string& DriveRootSetting() {
  static std::string* root = new std::string;
  return *root;
}

// Two characters are enough, so "C:" and "C:x" count as well as "C:\x". The cast is needed because
// isalpha is undefined for negative char values.
bool IsDriveName(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

}  // namespace

// An empty setting means "not chosen yet": the next DriveRoot call works out the default again.
void SetDriveRoot(const char* folder) { DriveRootSetting() = folder ? folder : ""; }

std::string DriveRoot() {
  std::string& root = DriveRootSetting();
  if (root.empty()) {
    // Fixed on first use, so a later change of directory cannot move the
    // drives.
    const char* env = std::getenv(kDriveRootEnv);
    if (env && *env) {
      root = env;
    } else {
      const std::string cwd = CurrentDirectory();
      // When the working directory cannot be read, the drive folder stays relative.
      root = cwd.empty() ? std::string(kDefaultDriveFolder) : cwd + "/" + kDefaultDriveFolder;
    }
  }
  return root;
}

// With the drive root "/data/drives", "C:\Stats\x.txt" becomes "/data/drives/c/Stats/x.txt". Only
// the drive letter is lowered; the rest keeps its case.
std::string NativePath(std::string_view gamePath) {
  std::string out;
  out.reserve(gamePath.size() + 16);
  if (IsDriveName(gamePath)) {
    out = DriveRoot();
    out += '/';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(gamePath[0])));
    gamePath.remove_prefix(2);
    // "C:x" (relative to the drive's current folder) is taken as "C:\x": the
    // program keeps no current folder per drive.
    while (!gamePath.empty() && (gamePath.front() == '\\' || gamePath.front() == '/'))
      gamePath.remove_prefix(1);
    // A bare "C:" or "C:\" ends at the letter, without a trailing slash.
    if (!gamePath.empty()) out += '/';
  }
  for (char c : gamePath) out += (c == '\\') ? '/' : c;
  return out;
}

FILE* OpenFile(const char* gamePath, const char* mode) {
  if (!gamePath || !*gamePath) {
    // fopen is not reached for an empty name, so errno is set here for callers that report it.
    errno = ENOENT;
    return nullptr;
  }
  return std::fopen(NativePath(gamePath).c_str(), mode);
}

bool RemoveFile(const char* gamePath) {
  if (!gamePath || !*gamePath) return false;
  return ::unlink(NativePath(gamePath).c_str()) == 0;
}

bool RenameFile(const char* fromGamePath, const char* toGamePath) {
  if (!fromGamePath || !toGamePath) return false;
  return std::rename(NativePath(fromGamePath).c_str(), NativePath(toGamePath).c_str()) == 0;
}

static bool MakeNativeDirectories(const std::string& native) {
  // Every level from the top, so a drive folder appears on first use.
  for (size_t pos = 1; pos <= native.size(); ++pos) {
    // Stops at each slash and at the end: "/a/b" creates "/a", then "/a/b". Starting at position 1
    // keeps the leading slash from giving an empty prefix.
    if (pos != native.size() && native[pos] != '/') continue;
    const std::string prefix = native.substr(0, pos);
    // An existing level is fine, but EEXIST also comes back for a plain file, which is why the
    // stat below has the last word.
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const char* gamePath) {
  if (!gamePath || !*gamePath) return false;
  std::string_view p(gamePath);
  const std::string native = NativePath(p);
  if (IsDriveName(p)) {
    // Nothing but slashes after the colon means the drive itself. "C:\a" is not bare, so only its
    // last level is created and the drive's folder must already be there.
    bool bare = true;
    for (char c : p.substr(2)) bare = bare && (c == '\\' || c == '/');
    if (bare) return MakeNativeDirectories(native);
  }
  if (::mkdir(native.c_str(), 0777) != 0 && errno != EEXIST) return false;
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const char* gamePath) {
  if (!gamePath || !*gamePath) return false;
  struct stat st;
  return ::stat(NativePath(gamePath).c_str(), &st) == 0;
}

bool IsDirectory(const char* gamePath) {
  if (!gamePath || !*gamePath) return false;
  struct stat st;
  return ::stat(NativePath(gamePath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ChangeDirectory(const char* gamePath) {
  if (!gamePath || !*gamePath) return false;
  return ::chdir(NativePath(gamePath).c_str()) == 0;
}

std::string CurrentDirectory() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      // The string is as long as the buffer; this cuts it at the null that getcwd wrote.
      buf.resize(std::char_traits<char>::length(buf.c_str()));
      return buf;
    }
    // Only a buffer that is too small is worth another try. Doubling from 256 bytes ends once a
    // buffer above 1 MiB has failed too.
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

std::string FullNativePath(const char* gamePath) {
  if (!gamePath) return {};
  std::string native = NativePath(gamePath);
  // A drive path is not absolute when the drive root was set to a relative folder; it then gets
  // the working directory put in front like any other.
  if (!native.empty() && native.front() == '/') return native;
  const std::string cwd = CurrentDirectory();
  if (cwd.empty()) return {};
  // Joining with "/" here as well would give "//name".
  if (cwd == "/") return "/" + native;
  return native.empty() ? cwd : cwd + "/" + native;
}

std::vector<DirEntry> ListDirectory(const char* gamePath, const char* pattern) {
  std::vector<DirEntry> out;
  const std::string folder = (gamePath && *gamePath) ? NativePath(gamePath) : std::string(".");
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    // A null pattern lists everything.
    if (pattern && ::fnmatch(pattern, e->d_name, FNM_CASEFOLD) != 0) continue;
    DirEntry entry;
    entry.name = e->d_name;
    struct stat st;
    const std::string full = folder + "/" + entry.name;
    // stat follows links, so a link to a folder counts as a folder. An entry that cannot be
    // examined is still listed, as not a directory.
    entry.isDirectory = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
    const int c = ::strcasecmp(a.name.c_str(), b.name.c_str());
    // "A.h" and "a.h" are equal without case; the plain comparison settles their order, which
    // would otherwise depend on the order readdir gave.
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return out;
}

namespace {

// Byte must be one byte wide, since fread is asked for sizeof chunk items of size 1.
template <typename Byte>
bool ReadRest(FILE* file, std::vector<Byte>& out) {
  if (!file) return false;
  struct stat st {};
  const long at = std::ftell(file);
  // The size is only a hint for reserving: a 100-byte file read up to 40 reserves 60 more. A pipe
  // skips this, and the loop reads to the end either way.
  if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size > at)
    out.reserve(out.size() + static_cast<size_t>(st.st_size - at));
  Byte chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.insert(out.end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  return std::ferror(file) == 0;
}

}  // namespace

bool ReadRestOfFile(FILE* file, std::vector<unsigned char>& out) { return ReadRest(file, out); }
bool ReadRestOfFile(FILE* file, std::vector<char>& out) { return ReadRest(file, out); }

bool ReadWholeFile(const char* gamePath, std::vector<unsigned char>& out, bool* opened) {
  FILE* f = OpenFile(gamePath, "rb");
  if (opened != nullptr) *opened = f != nullptr;
  if (f == nullptr) return false;
  // Reads into a local buffer so that a failed read leaves the caller's `out` as it was.
  std::vector<unsigned char> bytes;
  const bool ok = ReadRestOfFile(f, bytes);
  std::fclose(f);
  if (ok) out = std::move(bytes);
  return ok;
}

bool SyncFile(FILE* file) {
  if (!file) return false;
  // fsync knows nothing of bytes still in the stdio buffer, so they must be handed to the system
  // first.
  if (std::fflush(file) != 0) return false;
  return ::fsync(::fileno(file)) == 0;
}

bool SyncDirectoryOf(const char* gamePath) {
  if (!gamePath) return false;
  std::string native = NativePath(gamePath);
  const size_t slash = native.find_last_of('/');
  // "x.txt" gives ".", "/x.txt" gives "/" and "d/x.txt" gives "d".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

namespace files_testing {
// A negative value turns the simulation off. From 0 up, replacements write at most that many bytes
// and then fail, leaving the ".tmp" file behind as a dead process would.
long writeCrashAfter = -1;
void SetWriteCrashAfter(long bytes) { writeCrashAfter = bytes; }
}  // namespace files_testing

bool ReplaceFileContents(const char* gamePath, const void* bytes, size_t n, bool sync) {
  if (!gamePath || !*gamePath || (!bytes && n)) return false;
  const std::string target = NativePath(gamePath);
  // The temporary file sits in the target's own folder because rename cannot move a file across
  // file systems.
  const std::string temp = target + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  size_t toWrite = n;
  const bool crash = files_testing::writeCrashAfter >= 0;
  if (crash && static_cast<size_t>(files_testing::writeCrashAfter) < n)
    toWrite = static_cast<size_t>(files_testing::writeCrashAfter);
  // With nothing to write `bytes` may be null, so fwrite is not called.
  bool ok = toWrite == 0 || std::fwrite(bytes, 1, toWrite, f) == toWrite;
  if (crash) {
    // A simulated crash: the process dies before the rename.
    std::fclose(f);
    return false;
  }
  ok = ok && std::fflush(f) == 0;
  if (ok && sync) ok = ::fsync(::fileno(f)) == 0;
  // fclose comes first in the expression so that the file is closed even after an earlier error;
  // its own failure also counts, since it can report a late write error.
  ok = (std::fclose(f) == 0) && ok;
  // The rename is tried only when everything before it worked, so the old file stays in place
  // until the new one is complete.
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    // The caller names the error: the clean-up must not change it.
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return false;
  }
  if (sync) SyncDirectoryOf(gamePath);
  return true;
}
