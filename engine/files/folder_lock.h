// One running program per data folder: two programs on one folder would
// rewrite each other's play record, meters and balances. The lock is an
// advisory lock on a file in the folder, which the kernel drops when its
// holder ends, however it ends, so a killed program never leaves a stale lock.
#pragma once

#include <string>

// The lock file in the data folder; its contents are never read or written.
inline constexpr const char* kDataFolderLockFile = "Game.lock";

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on the file at the game path (made, empty, when missing),
  // without waiting. False, with the reason in *why, when another holder has
  // it (another process, or another FolderLock of this one) or the file
  // cannot be opened; nothing is then changed.
  bool Take(const char* gamePath, std::string* why);
  bool Held() const { return fd_ >= 0; }
  // The last Take failed because the file could not be made or opened for
  // writing (permissions, a read-only file system), not because it is held.
  bool LastTakeUnwritable() const { return unwritable_; }
  void Release();

 private:
  int fd_ = -1;
  bool unwritable_ = false;
};

// Takes the data folder (the working directory) for this process until it
// ends; to be called at start-up before anything in the folder is written.
// False, with a message that names the folder, when another running program
// has it, or when the folder (or its System or variable folder) cannot be
// written.
bool LockDataFolder(std::string* why);
