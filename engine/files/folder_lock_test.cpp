/*
 * Checks that a folder's lock has one holder at a time, within one process and between processes.
 * Forked children play the second program and answer through their exit status, since a gtest
 * failure recorded in a child would not reach the parent's result. The parent waits for each child
 * before it judges the outcome, so no two steps race.
 */
#include "engine/files/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/files/test_support.h"

namespace {

// Whether a separate process can take the lock, as a second program would.
bool OtherProcessTakes(const char* gamePath) {
  // The child inherits the parent's descriptors, but its own Take opens the file anew. flock
  // counts that as a separate holder, so the child is refused while the parent holds the lock.
  const pid_t child = ::fork();
  if (child == 0) {
    FolderLock lock;
    ::_exit(lock.Take(gamePath, nullptr) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that died of a signal has no exit status and counts as not having taken the lock.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(FolderLock, OneHolderAtATimeAndTheFileKeepsItsContents) {
  ScratchDir dir;
  ScratchDir::Write("variable/Game.lock", "kept");
  FolderLock first;
  ASSERT_TRUE(first.Take("variable\\Game.lock", nullptr));
  EXPECT_TRUE(first.Held());

  std::string why;
  FolderLock second;
  EXPECT_FALSE(second.Take("variable\\Game.lock", &why)) << "a second holder in the same process";
  EXPECT_FALSE(second.Held());
  EXPECT_NE(why.find("held by another running game"), std::string::npos) << why;
  EXPECT_NE(why.find("Game.lock"), std::string::npos) << why;
  EXPECT_FALSE(OtherProcessTakes("variable\\Game.lock")) << "another process";

  first.Release();
  EXPECT_TRUE(OtherProcessTakes("variable\\Game.lock")) << "free once released";
  EXPECT_TRUE(second.Take("variable\\Game.lock", &why));
  // Take opens with O_CREAT but without O_TRUNC, so locking leaves existing bytes in place.
  EXPECT_EQ(ScratchDir::Read("variable/Game.lock"), "kept");
}

TEST(FolderLock, ARunThatEndsFreesTheLockAndAMissingFolderIsAReason) {
  ScratchDir dir;
  {
    FolderLock lock;
    ASSERT_TRUE(lock.Take("Game.lock", nullptr));
  }
  EXPECT_TRUE(OtherProcessTakes("Game.lock")) << "released when the holder goes";
  EXPECT_EQ(ScratchDir::Read("Game.lock"), "") << "made empty when missing";

  std::string why;
  FolderLock lock;
  EXPECT_FALSE(lock.Take("missing\\Game.lock", &why));
  EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
}

TEST(FolderLock, TheDataFolderIsTakenOnceAndNamedWhenInUse) {
  ScratchDir dir;
  // LockDataFolder keeps its lock in a function static until the process ends. Called in the
  // parent, it would stay held for the later tests, so only the child calls it.
  const pid_t child = ::fork();
  if (child == 0) {
    // A second program on the folder while this one holds it.
    std::string why;
    FolderLock held;
    // Status 3 tells a failed setup apart from status 1, a wrong answer.
    if (!held.Take(kDataFolderLockFile, nullptr)) ::_exit(3);
    const bool refused = !LockDataFolder(&why) &&
                         why.find(dir.path().filename().string()) != std::string::npos &&
                         why.find("in use") != std::string::npos;
    // The static lock can be taken only once this one is gone; the second call then returns early
    // through Held().
    held.Release();
    ::_exit(refused && LockDataFolder(&why) && LockDataFolder(&why) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "refused while held, named the folder, then taken (and taken again)";
  EXPECT_TRUE(OtherProcessTakes(kDataFolderLockFile)) << "the holder's end frees it";
}
