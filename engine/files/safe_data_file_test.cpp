/*
 * Checks what a load makes of a file's bytes, what it leaves on disk, and what it reports.
 * Expected images are built by hand from small blocks and compared with the file, the block and
 * the captured standard error. The SafeDataFile constructor already loads, and may write, so a
 * test has to put its file in place before creating the object. The critical memory fault outlives
 * the object, so tests that raise it clear it before each row and at their end.
 */
#include "engine/files/safe_data_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/files/critical_memory.h"
#include "engine/files/file_system_testing.h"
#include "engine/files/test_support.h"

namespace fs = std::filesystem;

namespace {

using Block = std::array<uint8_t, 6>;
// The sum is 21 (0x15) and its inverse 0xEA, so one copy on disk is 01 02 03 04 05 06 15 EA.
constexpr Block kStored = {1, 2, 3, 4, 5, 6};
// The nines fail SmallBytes although Copy gives the block a matching sum, so it serves as a copy
// that only the owner's check can reject.
constexpr Block kOther = {9, 9, 9, 2, 2, 2};
// Sevens are still in range for SmallBytes and occur in neither block above, so finding them shows
// that FillDefaults ran.
constexpr Block kDefaults = {7, 7, 7, 7, 7, 7};

// Adds up the bytes itself instead of calling SafeChecksum, so the expected images do not depend
// on the code they test. The inverse is computed as an int, and the cast keeps its low 8 bits.
std::string Copy(const Block& b) {
  std::string s(b.begin(), b.end());
  uint8_t sum = 0;
  for (uint8_t v : b) sum = static_cast<uint8_t>(sum + v);
  s += static_cast<char>(sum);
  s += static_cast<char>(~sum);
  return s;
}

// Has to produce the same bytes as kDefaults, which the tables compare with.
void FillDefaults(void* block, uint32_t length) { std::memset(block, 7, length); }
// Every byte of a valid block is below 8 (like the symbols of a reel grid).
bool SmallBytes(const void* block, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i)
    if (static_cast<const uint8_t*>(block)[i] >= 8) return false;
  return true;
}

// Flipping one bit moves a byte by 64 up or down, which always changes an 8-bit sum. The string is
// taken by value, so the caller's image stays intact.
std::string Flip(std::string s, size_t at) {
  s[at] = static_cast<char>(s[at] ^ 0x40);
  return s;
}

}  // namespace

TEST(SafeDataFile, LoadsFileImages) {
  // 16 bytes: copy 1 at 0 to 5 with its check bytes at 6 and 7, copy 2 at 8 to 13 with its own at
  // 14 and 15. The positions used in the rows follow from this; the byte replaced at 10, for
  // example, is the third of copy 2.
  const std::string good = Copy(kStored) + Copy(kStored);
  struct Row {
    const char* what;
    bool present;
    // The cuts sit at the limits. 5 bytes are fewer than the block's 6, so the file is short; 6
    // bytes hold a block without its check bytes, so it is damaged; 15 bytes lack only the last
    // check byte of copy 2. Sixteen zero bytes have a matching sum of 0 but fail on the inverse,
    // which would have to be 0xFF.
    std::string file;
    SafeLoadResult result;
    Block block;
    std::string after;  // the file after the load
    const char* told;   // the line on standard error after the file's path; "" none
  } rows[] = {
      {"both valid", true, good, SAFE_LOAD_OK, kStored, good, ""},
      {"missing", false, "", SAFE_LOAD_SHORT, kDefaults, Copy(kDefaults) + Copy(kDefaults), ""},
      {"empty", true, "", SAFE_LOAD_SHORT, kDefaults, Copy(kDefaults) + Copy(kDefaults),
       ": shorter than one copy, defaults used"},
      {"shorter than a copy", true, good.substr(0, 5), SAFE_LOAD_SHORT, kDefaults,
       Copy(kDefaults) + Copy(kDefaults), ": shorter than one copy, defaults used"},
      {"copy 1 without its check bytes", true, good.substr(0, 6), SAFE_LOAD_DAMAGED, kDefaults,
       Copy(kDefaults) + Copy(kDefaults), ": both copies damaged, defaults used"},
      {"copy 1 damaged", true, Flip(Copy(kOther), 1) + Copy(kStored), SAFE_LOAD_OK, kStored, good,
       ": copy 1 damaged, copy 2 used and copy 1 rewritten"},
      {"copy 1 check byte damaged", true, Flip(Copy(kOther), 7) + Copy(kStored), SAFE_LOAD_OK, kStored, good,
       ": copy 1 damaged, copy 2 used and copy 1 rewritten"},
      {"copy 2 damaged: kept until the next save", true, Copy(kStored) + Flip(Copy(kOther), 0), SAFE_LOAD_OK,
       kStored, Copy(kStored) + Flip(Copy(kOther), 0), ": copy 2 damaged, kept until the next save"},
      {"both damaged", true, Flip(good, 2).replace(10, 1, "\x55"), SAFE_LOAD_DAMAGED, kDefaults,
       Copy(kDefaults) + Copy(kDefaults), ": both copies damaged, defaults used"},
      {"copy 2 cut short", true, Flip(good, 2).substr(0, 15), SAFE_LOAD_DAMAGED, kDefaults,
       Copy(kDefaults) + Copy(kDefaults), ": both copies damaged, defaults used"},
      {"all zero bytes", true, std::string(16, '\0'), SAFE_LOAD_DAMAGED, kDefaults,
       Copy(kDefaults) + Copy(kDefaults), ": both copies damaged, defaults used"},
      {"out of range in copy 1", true, Copy(kOther) + Copy(kStored), SAFE_LOAD_OK, kStored, good,
       ": copy 1 damaged, copy 2 used and copy 1 rewritten"},
      {"out of range in both", true, Copy(kOther) + Copy(kOther), SAFE_LOAD_DAMAGED, kDefaults,
       Copy(kDefaults) + Copy(kDefaults), ": both copies damaged, defaults used"},
      {"longer than the image", true, good + "tail", SAFE_LOAD_OK, kStored, good + "tail", ""},
  };
  for (const Row& r : rows) {
    ScratchDir dir;
    if (r.present) ScratchDir::Write("System/Grid.dat", r.file);
    Block block{};
    ::testing::internal::CaptureStderr();
    SafeDataFile file("Grid", block.data(), block.size(), FillDefaults, SmallBytes);
    const std::string told = ::testing::internal::GetCapturedStderr();
    // The whole output is compared, so a second line would fail too. The path is told as the
    // object keeps it, with a backslash, not as it is named on disk.
    EXPECT_EQ(told, *r.told ? std::string("System\\Grid.dat") + r.told + "\n" : "") << r.what;
    EXPECT_EQ(file.LastResult(), r.result) << r.what;
    EXPECT_EQ(block, r.block) << r.what;
    // When copy 1 is good the load writes nothing, so a damaged copy 2 or a tail after the image
    // is still there.
    EXPECT_EQ(ScratchDir::Read("System/Grid.dat"), r.after) << r.what;
    // Saves go through this temporary name, and none may remain after a repair or after writing
    // defaults.
    EXPECT_FALSE(fs::exists("System/Grid.dat.tmp")) << r.what;
  }
}

TEST(SafeDataFile, ZeroDefaultsAndChecksum) {
  ScratchDir dir;
  // The block starts filled so that the zeros expected below prove the load cleared it.
  Block block = kStored;
  SafeDataFile file("Zeros", block.data(), block.size());
  EXPECT_EQ(file.LastResult(), SAFE_LOAD_SHORT);
  EXPECT_EQ(block, Block{});
  EXPECT_EQ(file.Checksum(), 0);
  // A block of zeros has sum 0 and complement 0xFF.
  EXPECT_EQ(ScratchDir::Read("System/Zeros.dat"), std::string("\0\0\0\0\0\0\0\xff\0\0\0\0\0\0\0\xff", 16));
  block = kStored;
  // 1 + 2 + 3 + 4 + 5 + 6 = 21: the sum is taken from the block as it is now, not from the file,
  // which still holds zeros here.
  EXPECT_EQ(file.Checksum(), 21);
  ASSERT_TRUE(file.Save());
  // Clear touches only the memory, so the load that follows can bring the saved bytes back.
  file.Clear();
  EXPECT_EQ(block, Block{});
  EXPECT_EQ(file.Load(), SAFE_LOAD_OK);
  EXPECT_EQ(block, kStored);

  // With a null block the load stops before opening the file, and a save is refused, whatever the
  // length says.
  SafeDataFile none("None", nullptr, 4);
  EXPECT_EQ(none.LastResult(), SAFE_LOAD_NO_BLOCK);
  EXPECT_FALSE(none.Save());
}

TEST(SafeDataFile, Paths) {
  ScratchDir dir;
  // Only a backslash counts as a folder given by the caller, so "a/b" still goes under System. The
  // extension is looked for anywhere in the path, and "x.database" already contains ".dat".
  struct Row {
    const char* name;
    const char* path;
  } rows[] = {
      {"Reels", "System\\Reels.dat"},
      {"variable\\Comp.dat", "variable\\Comp.dat"},
      {"x.database", "System\\x.database"},
      {"a/b", "System\\a/b.dat"},
  };
  for (const Row& r : rows) {
    uint8_t b[2] = {};
    SafeDataFile file(r.name, b, sizeof b);
    EXPECT_EQ(file.Path(), r.path) << r.name;
  }
  // The files exist because each load found none and wrote its zero defaults.
  EXPECT_TRUE(fs::exists("System/Reels.dat"));
  EXPECT_TRUE(fs::exists("variable/Comp.dat"));
  EXPECT_TRUE(fs::exists("System/a/b.dat"));
  EXPECT_TRUE(NoBackslashNames(dir.path()));
}

TEST(SafeDataFile, UnusableFileStillGivesDefaults) {
  ScratchDir dir;
  fs::create_directories("System/Locked.dat");  // a folder: cannot be read as the file
  Block block{};
  SafeDataFile file("Locked", block.data(), block.size(), FillDefaults);
  EXPECT_EQ(file.LastResult(), SAFE_LOAD_NO_FILE);
  EXPECT_EQ(block, kDefaults);
  EXPECT_TRUE(fs::is_directory("System/Locked.dat"));
  // A plain file does not block its own saves after a read error, so this one really tries and
  // fails on the folder.
  EXPECT_FALSE(file.Save());
  EXPECT_FALSE(file.LastWriteOk());
  EXPECT_FALSE(file.SaveWithRetry());
  EXPECT_EQ(file.LastError(), EISDIR) << "the error is kept for whoever tells it";

  // A missing file that cannot be written (its save's temporary name is taken
  // by a folder, which stops root too): not created either.
  fs::create_directories("Blocked/x.dat.tmp");
  Block b2{};
  SafeDataFile blocked("Blocked\\x.dat", b2.data(), b2.size(), FillDefaults);
  // The load first counts the missing file as SAFE_LOAD_SHORT; the failed write, with still no
  // file there, turns that into SAFE_LOAD_NO_FILE.
  EXPECT_EQ(blocked.LastResult(), SAFE_LOAD_NO_FILE);
  EXPECT_EQ(b2, kDefaults);
  EXPECT_FALSE(blocked.LastWriteOk());
  EXPECT_FALSE(fs::exists("Blocked/x.dat"));
}

// A file that holds money and exists but cannot be opened (a link to
// itself) or read (a directory) is a critical memory fault naming the file,
// never written over; one that does not exist and cannot be made is one too,
// at the load. A plain file's are told as before (above).
TEST(SafeDataFile, ACriticalFileThatCannotBeReadOrMadeIsAFault) {
  const struct Row {
    const char* what;
    // Runs inside the scratch folder once System exists. A link's target is resolved from the
    // link's own folder, so "Money.dat" there points at itself.
    void (*make)();
    // What ReadError() must give. It is 0 for the missing file, because ENOENT means a first start
    // and not a failed read.
    int error;
    const char* fault;
  } rows[] = {
      {"a link to itself", [] { fs::create_symlink("Money.dat", "System/Money.dat"); }, ELOOP,
       "cannot read System\\Money.dat: Too many levels of symbolic links"},
      {"a directory", [] { fs::create_directories("System/Money.dat"); }, EISDIR,
       "cannot read System\\Money.dat: Is a directory"},
      {"missing, its save's temporary name a directory",
       [] { fs::create_directories("System/Money.dat.tmp"); }, 0,
       "cannot save System\\Money.dat: Is a directory"},
  };
  for (const Row& r : rows) {
    ScratchDir dir;
    fs::create_directories("System");
    r.make();
    ClearCriticalMemoryFault();
    Block block = kStored;
    ::testing::internal::CaptureStderr();
    SafeDataFile file("Money", block.data(), block.size(), FillDefaults, nullptr, true,
                      SafeFileRole::kCritical);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(file.LastResult(), SAFE_LOAD_NO_FILE) << r.what;
    EXPECT_EQ(file.ReadError(), r.error) << r.what;
    EXPECT_EQ(block, kDefaults) << r.what << ": the block never keeps what was in it";
    EXPECT_TRUE(CriticalMemoryFailed()) << r.what;
    EXPECT_EQ(CriticalMemoryFaultText(), r.fault) << r.what;
    EXPECT_EQ(told.find("defaults used"), std::string::npos) << r.what << ": " << told;
    // After a read error a save is refused before it reaches the disk, and LastError() repeats the
    // error of the load. The row with the missing file has no such error and is left out.
    if (r.error != 0) {
      EXPECT_FALSE(file.SaveWithRetry()) << r.what << ": never written over";
      EXPECT_EQ(file.LastError(), r.error) << r.what;
      EXPECT_TRUE(fs::is_symlink("System/Money.dat") || fs::is_directory("System/Money.dat")) << r.what;
    }
    EXPECT_FALSE(fs::exists("System/Money.dat.tmp") && !fs::is_directory("System/Money.dat.tmp")) << r.what;
  }
  ClearCriticalMemoryFault();
}

// A file that holds money and is there with no sound copy (neither copy
// passes, or less than one copy) is a critical memory fault naming the file
// and what was found; it is never written over and the block holds the
// defaults. One sound copy goes on, told in one line. A file of an earlier
// layout that its owner carries over is written over with what it carried.
TEST(SafeDataFile, ACriticalFileWithNoSoundCopyIsAFault) {
  const std::string good = Copy(kStored) + Copy(kStored);
  const struct Row {
    const char* what;
    std::string file;
    SafeFileRole role;
    const char* fault;  // "" none
    Block block;
  } rows[] = {
      {"empty", "", SafeFileRole::kCritical, "no sound copy in System\\Money.dat: shorter than one copy",
       kDefaults},
      {"shorter than a copy", good.substr(0, 5), SafeFileRole::kCritical,
       "no sound copy in System\\Money.dat: shorter than one copy", kDefaults},
      {"both damaged", Flip(good, 2).replace(10, 1, "\x55"), SafeFileRole::kCritical,
       "no sound copy in System\\Money.dat: both copies damaged", kDefaults},
      {"out of range in both", Copy(kOther) + Copy(kOther), SafeFileRole::kCritical,
       "no sound copy in System\\Money.dat: both copies damaged", kDefaults},
      {"out of range in copy 1", Copy(kOther) + Copy(kStored), SafeFileRole::kCritical, "", kStored},
      {"an earlier layout carried over", Copy(kOther) + Copy(kOther), SafeFileRole::kCriticalReplacingLayout,
       "", kDefaults},
  };
  for (const Row& r : rows) {
    ScratchDir dir;
    ScratchDir::Write("System/Money.dat", r.file);
    ClearCriticalMemoryFault();
    // Starts with the stored values, so a block that was left alone would not pass for one holding
    // the defaults.
    Block block = kStored;
    ::testing::internal::CaptureStderr();
    // The notice is switched off for the earlier layout: both its copies are rejected, and the
    // line about the defaults would otherwise be told and fail the check below.
    SafeDataFile file("Money", block.data(), block.size(), FillDefaults, SmallBytes,
                      r.role != SafeFileRole::kCriticalReplacingLayout, r.role);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(block, r.block) << r.what;
    EXPECT_EQ(CriticalMemoryFaultText(), r.fault) << r.what;
    EXPECT_EQ(told.find("defaults used"), std::string::npos) << r.what << ": " << told;
    // A fault leaves the file byte for byte as it was. Without one the file ends with two equal
    // copies, either repaired from copy 2 or filled from the defaults.
    if (*r.fault) {
      EXPECT_TRUE(file.NoSoundCopy()) << r.what;
      EXPECT_FALSE(file.SaveWithRetry()) << r.what << ": never written over";
      EXPECT_EQ(ScratchDir::Read("System/Money.dat"), r.file) << r.what;
    } else {
      EXPECT_FALSE(file.NoSoundCopy()) << r.what;
      EXPECT_EQ(ScratchDir::Read("System/Money.dat"), Copy(r.block) + Copy(r.block)) << r.what;
    }
  }
  ClearCriticalMemoryFault();
}

// A save that dies after any number of bytes leaves a file whose load
// gives a valid copy: the one saved before.
TEST(SafeDataFile, InterruptedSaveKeepsAValidCopy) {
  ScratchDir dir;
  Block block = kStored;
  SafeDataFile file("Crash", block.data(), block.size(), FillDefaults);
  // Needed again because the load found no file and put the defaults into the block.
  block = kStored;
  ASSERT_TRUE(file.Save());
  const size_t image = 2 * block.size() + 4;
  // Runs from 0 to 16 inclusive, so the last round stops after the whole image is written but
  // before it replaces the file.
  for (size_t cut = 0; cut <= image; ++cut) {
    block = kOther;
    files_testing::SetWriteCrashAfter(static_cast<long>(cut));
    EXPECT_FALSE(file.Save()) << "cut at " << cut;
    // Switched off before the load, which may itself write.
    files_testing::SetWriteCrashAfter(-1);
    // Emptied so that kStored can only come back from the file.
    block = {};
    EXPECT_EQ(file.Load(), SAFE_LOAD_OK) << "cut at " << cut;
    EXPECT_EQ(block, kStored) << "cut at " << cut;
  }
  // A full save must still work after all the interrupted ones and leave no temporary file behind.
  block = kOther;
  ASSERT_TRUE(file.Save());
  block = {};
  EXPECT_EQ(file.Load(), SAFE_LOAD_OK);
  EXPECT_EQ(block, kOther);
  EXPECT_FALSE(fs::exists("System/Crash.dat.tmp"));
}
