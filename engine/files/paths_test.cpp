/*
 * Checks the path rewriting, the mapping of backslash paths to names on disk, and the reading
 * calls built on it. The pure string functions run through tables of input and expected output.
 * Tests that touch the disk first make a ScratchDir, which becomes the working folder, so their
 * relative names land there. The drive root outlives a test, so one that sets it puts it back with
 * SetDriveRoot(nullptr) at its end.
 */
#include "engine/files/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/memory_file.h"
#include "engine/files/test_support.h"

namespace fs = std::filesystem;

// In the table each "\\" is one backslash. "a\b\c\..\..\d" shows that removal repeats: the first
// ".." takes c, the second takes b, and a\d is left.
TEST(NormalisePath, Table) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"Graphics/Fonts//System.bff", "Graphics\\Fonts\\System.bff"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\\\server", "\\\\server"},
      {"a\\b\\..\\c", "a\\c"},
      {"a\\b\\c\\..\\..\\d", "a\\d"},
      {"a\\.\\b", "a\\b"},
      {"a\\b\\", "a\\b"},
      {"a\\b\\\\\\", "a\\b"},
      {"a\\..\\b", "a\\..\\b"},      // nothing before the first component
      {"\\a\\..\\b", "\\a\\..\\b"},  // the removed part would start the path
      {"a\\.b\\c", "a\\.b\\c"},      // a name beginning with a dot is a name
      {"a\\..b\\c", "a\\..b\\c"},
      {"x\\a\\..", "x"},
      {"C:\\a\\.\\b\\..\\f.txt", "C:\\a\\f.txt"},
      {"", ""},
  };
  for (const Row& r : rows) {
    char buf[kMaxPath];
    // NormalisePath works in place, so the literal is copied into a writable buffer first.
    std::strcpy(buf, r.in);
    NormalisePath(buf);
    EXPECT_STREQ(buf, r.out) << "input " << r.in;
  }
}

// An empty root still leaves one leading backslash, whether or not the source has its own after
// the macro: both Sounds rows give "\Sounds\x.wav". The "~" goes without leaving a separator.
TEST(ExpandPath, Table) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"$DATA_ROOT::Sounds\\x.wav", "\\Sounds\\x.wav"},
      {"$DATA_ROOT::\\Sounds\\x.wav", "\\Sounds\\x.wav"},
      {"$MY_DOCUMENTS::a/b", "\\a\\b"},
      {"$MY_APP_DOCUMENTS::a", "\\a"},
      {"$data_root::a", "$data_root::a"},  // macros are case-sensitive
      {"~Graphics\\a.tpk", "Graphics\\a.tpk"},
      {"Graphics/./bitmaps/../a.tpk", "Graphics\\a.tpk"},
  };
  for (const Row& r : rows) {
    char buf[kMaxPath];
    ExpandPath(r.in, buf);
    EXPECT_STREQ(buf, r.out) << "input " << r.in;
  }
  // An over-long source is cut, never overrun.
  std::string longPath(1000, 'a');
  // The 16 extra bytes make a write past the limit visible. Of the 1000 letters 259 are kept, the
  // terminator goes to index 259, and index 260 must still hold its 'Z'.
  char buf[kMaxPath + 16];
  std::memset(buf, 'Z', sizeof buf);
  ExpandPath(longPath.c_str(), buf);
  EXPECT_EQ(std::strlen(buf), kMaxPath - 1);
  EXPECT_EQ(buf[kMaxPath], 'Z');
}

// A drive letter becomes a lower-case folder under the drive root, and "C:x" is taken from the
// root of the drive. A path that starts with a separator but has no drive does not go under that
// root.
TEST(NativePath, MapsBackslashesAndDrives) {
  SetDriveRoot("/drv");
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"System\\Game.mtr", "System/Game.mtr"},
      {"variable\\Comp.dat", "variable/Comp.dat"},
      {"C:\\OrchardglowStats\\Pairpeel Stats.txt", "/drv/c/OrchardglowStats/Pairpeel Stats.txt"},
      {"d:/x", "/drv/d/x"},
      {"C:", "/drv/c"},
      {"C:x", "/drv/c/x"},
      {"/abs/path", "/abs/path"},
      {"\\root", "/root"},
      {"plain", "plain"},
  };
  for (const Row& r : rows) EXPECT_EQ(NativePath(r.in), r.out) << "input " << r.in;
  SetDriveRoot(nullptr);
}

TEST(FileSystem, DefaultDriveFolderIsInsideTheDataFolder) {
  ScratchDir dir;
  ::unsetenv("GAME_DRIVE_ROOT");
  // With the environment variable removed and no root set, the default applies: "drives" in the
  // current folder, here the scratch folder.
  SetDriveRoot(nullptr);
  EXPECT_EQ(fs::path(DriveRoot()), fs::current_path() / "drives");
  SetDriveRoot(nullptr);
}

TEST(MakeDirectories, CreatesFoldersNotTheFile) {
  ScratchDir dir;
  SetDriveRoot((dir.path() / "drives").c_str());
  MakeDirectories("System\\Game.mtr");
  EXPECT_TRUE(fs::is_directory("System"));
  EXPECT_FALSE(fs::exists("System/Game.mtr"));

  MakeDirectories("C:\\a\\b\\f.txt");
  EXPECT_TRUE(fs::is_directory(dir.path() / "drives/c/a/b"));
  EXPECT_FALSE(fs::exists(dir.path() / "drives/c/a/b/f.txt"));

  // An absolute path keeps its root: nothing appears in the working folder.
  const fs::path abs = dir.path() / "abs" / "deep";
  MakeDirectories((abs.string() + "/file").c_str());
  EXPECT_TRUE(fs::is_directory(abs));
  EXPECT_FALSE(fs::exists(dir.path() / "abs" / "deep" / "file"));

  // Many long components: no fixed limits.
  std::string longPath;
  // 40 names of 70 letters with their separators make 2840 characters, far more than kMaxPath,
  // while each single name stays short enough for common file systems.
  for (int i = 0; i < 40; ++i) longPath += std::string(70, static_cast<char>('a' + i % 26)) + "\\";
  longPath += "f";
  MakeDirectories(longPath.c_str());
  // Cutting two characters drops the final "f" and the backslash before it, which leaves the
  // deepest folder.
  EXPECT_TRUE(fs::is_directory(NativePath(longPath.substr(0, longPath.size() - 2))));

  MakeDirectories("x//y\\\\z\\f");
  EXPECT_TRUE(fs::is_directory("x/y/z"));
  // A backslash is an ordinary character in a POSIX file name, so a path that missed the mapping
  // would show up as an entry with a backslash in its name.
  EXPECT_TRUE(NoBackslashNames(dir.path()));
  SetDriveRoot(nullptr);
}

TEST(FileSystem, OperationsGoThroughTheMapping) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory("sub"));
  FILE* f = OpenFile("sub\\a.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);
  EXPECT_TRUE(fs::exists("sub/a.txt"));
  EXPECT_TRUE(PathExists("sub\\a.txt"));
  EXPECT_TRUE(IsDirectory("sub"));
  EXPECT_TRUE(RenameFile("sub\\a.txt", "sub\\b.txt"));
  EXPECT_TRUE(fs::exists("sub/b.txt"));
  // "C.H" has to match "*.h" and sort between "a.h" and "dir.h", so both matching and order ignore
  // case; in plain byte order it would come first.
  ScratchDir::Write("sub/C.H", "");
  ScratchDir::Write("sub/a.h", "");
  ASSERT_TRUE(MakeDirectory("sub\\dir.h"));
  auto entries = ListDirectory("sub", "*.h");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a.h");
  EXPECT_EQ(entries[1].name, "C.H");
  EXPECT_EQ(entries[2].name, "dir.h");
  EXPECT_TRUE(entries[2].isDirectory);
  EXPECT_TRUE(ListDirectory("missing", "*.h").empty());
  EXPECT_TRUE(RemoveFile("sub\\b.txt"));
  EXPECT_FALSE(RemoveFile("sub\\b.txt"));
  // This comes last because it moves the working folder, after which names such as "sub\b.txt"
  // would be looked up inside sub.
  EXPECT_TRUE(ChangeDirectory("sub"));
  EXPECT_EQ(fs::current_path(), dir.path() / "sub");
  EXPECT_TRUE(NoBackslashNames(dir.path()));
}

TEST(MemoryFile, OpenAndRead) {
  ScratchDir dir;
  ScratchDir::Write("Graphics/p.tpk", "abcdef");
  MemoryFile m;
  ASSERT_TRUE(m.Open("Graphics\\p.tpk"));
  EXPECT_TRUE(m.ownsData);
  ASSERT_EQ(m.size, 6u);
  char buf[8] = {};
  EXPECT_TRUE(m.Read(buf, 4));
  // A read is all or nothing: with 2 bytes left a request for 3 fails and the position stays at 4,
  // so the next read still gets "ef".
  EXPECT_FALSE(m.Read(buf, 3));  // one more than remains
  EXPECT_EQ(m.position, 4u);
  EXPECT_TRUE(m.Read(buf, 2));  // exactly what remains
  EXPECT_EQ(m.position, 6u);
  EXPECT_EQ(std::string(buf, 2), "ef");
  m.Close();
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.size, 0u);

  EXPECT_FALSE(m.Open(""));
  EXPECT_FALSE(m.Open("Graphics\\missing.tpk"));
  EXPECT_EQ(m.data, nullptr);

  ScratchDir::Write("empty.bin", "");
  // An empty file opens successfully; only reads of more than zero bytes fail on it.
  ASSERT_TRUE(m.Open("empty.bin"));
  EXPECT_EQ(m.size, 0u);
  EXPECT_FALSE(m.Read(buf, 1));
  EXPECT_TRUE(m.Read(buf, 0));
}

TEST(MemoryFile, ViewIsNotFreed) {
  static uint8_t block[4] = {1, 2, 3, 4};
  {
    // Only data and size are set; ownsData keeps its default, which marks the memory as someone
    // else's.
    MemoryFile view;
    view.data = block;
    view.size = sizeof block;
    uint8_t b[2];
    EXPECT_TRUE(view.Read(b, 2));
    EXPECT_EQ(b[1], 2);
  }  // the destructor must leave the block alone (ASan would object)
  EXPECT_EQ(block[3], 4);
}

TEST(OpenForRead, MissingAndDirectory) {
  ScratchDir dir;
  FileHandle h;
  EXPECT_FALSE(OpenForRead("nothing\\here", h));
  EXPECT_FALSE(h.IsValid());
  ScratchDir::Write("a/b.bin", "xyz");
  ASSERT_TRUE(OpenForRead("a\\b.bin", h));
  EXPECT_EQ(HandleFileSize(h), 3u);
  char buf[8];
  // Asking for 8 bytes of a 3-byte file is no error; the count tells how many arrived.
  EXPECT_EQ(ReadFromHandle(h, buf, sizeof buf), 3);
  CloseOverlappedFile(h);
  EXPECT_FALSE(h.IsValid());
  CloseOverlappedFile(h);  // harmless twice
}

TEST(ReadRestOfFile, AppendsWhatIsLeftFromThePositionOn) {
  ScratchDir dir;
  // Longer than one read chunk, with every byte value in it.
  std::string bytes(200000, '\0');
  // 7 and 256 share no factor, so every run of 256 bytes holds each value once.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  ScratchDir::Write("big.bin", bytes);
  const struct {
    long skip;
    std::string before;
  } rows[] = {{0, ""}, {0, "ab"}, {70001, "x"}, {200000, ""}};
  // The rows cover bytes already in the vector, which must stay in front, a start in mid-file, and
  // a start at the very end, where nothing is left and the call still succeeds.
  for (const auto& r : rows) {
    FILE* f = OpenFile("big.bin", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, r.skip, SEEK_SET), 0);
    std::vector<char> out(r.before.begin(), r.before.end());
    EXPECT_TRUE(ReadRestOfFile(f, out)) << r.skip;
    std::fclose(f);
    EXPECT_EQ(std::string(out.begin(), out.end()), r.before + bytes.substr(static_cast<size_t>(r.skip)))
        << r.skip;
  }
  std::vector<unsigned char> none;
  EXPECT_FALSE(ReadRestOfFile(nullptr, none));
}

TEST(ReadWholeFile, ReplacesTheBufferOnlyWithAWholeFile) {
  ScratchDir dir;
  ScratchDir::Write("small.bin", "abc");
  // The 'x' tells the outcomes apart: it must survive a failed read and be gone after a good one.
  std::vector<unsigned char> out = {'x'};
  bool opened = false;
  EXPECT_FALSE(ReadWholeFile("missing.bin", out, &opened));
  EXPECT_FALSE(opened) << "a missing file is not opened";
  EXPECT_EQ(out, std::vector<unsigned char>{'x'}) << "left as it was";
  EXPECT_TRUE(ReadWholeFile("small.bin", out, &opened));
  EXPECT_TRUE(opened);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abc") << "replaced, not appended to";
  EXPECT_TRUE(ReadWholeFile("small.bin", out)) << "without asking whether it opened";
}
