#include "engine/files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/files/file_system.h"

bool FolderLock::Take(const char* gamePath, std::string* why) {
  Release();
  unwritable_ = false;
  const std::string path = NativePath(gamePath);
  // Close-on-exec: a program the game starts must not keep the folder
  // locked after the game has gone.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    unwritable_ = errno == EACCES || errno == EPERM || errno == EROFS;
    if (why) *why = "cannot open the lock file " + FullNativePath(gamePath) + ": " + std::strerror(errno);
    return false;
  }
  // flock, not fcntl: its lock belongs to this open file, so a second
  // FolderLock in the same process is refused as another process would be.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (why) {
      *why = error == EWOULDBLOCK
                 ? "the lock file " + FullNativePath(gamePath) + " is held by another running game"
                 : "cannot lock " + FullNativePath(gamePath) + ": " + std::strerror(error);
    }
    return false;
  }
  fd_ = fd;
  return true;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

namespace {

// A folder the game writes its records to that it may not write: the game
// would run and lose every record. Empty when all can be written.
std::string UnwritableFolder() {
  for (const char* folder : {".", "System", "variable"}) {
    const std::string path = NativePath(folder);
    if (::access(path.c_str(), F_OK) != 0) continue;  // made when first written
    if (::access(path.c_str(), W_OK) != 0) {
      const int error = errno;
      return std::string(folder[0] == '.' ? "the folder itself" : path) + ": " + std::strerror(error);
    }
  }
  return {};
}

}  // namespace

bool LockDataFolder(std::string* why) {
  static FolderLock lock;
  if (lock.Held()) return true;
  std::string reason;
  if (!lock.Take(kDataFolderLockFile, &reason)) {
    if (why)
      *why = "the data folder " + CurrentDirectory() +
             (lock.LastTakeUnwritable() ? " cannot be written (" : " is in use (") + reason + ")";
    return false;
  }
  reason = UnwritableFolder();
  if (reason.empty()) return true;
  lock.Release();
  if (why) *why = "the data folder " + CurrentDirectory() + " cannot be written (" + reason + ")";
  return false;
}
