/*
 * Checks the meter file's exact bytes and the rules of the operations. LE64 and Image build the
 * expected bytes separately from the store's own encoder, so a mistake there shows up as a
 * difference. In each test the ScratchDir is declared before the store; the store is therefore
 * destroyed first, and its saving destructor runs while the directory object still exists.
 */
#include "engine/files/meter_store.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/files/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string LE64(int64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
  return s;
}

// Pads with zero meters up to the count, so Image({}) is 185 * 8 = 1480 zero bytes.
std::string Image(std::initializer_list<int64_t> first, size_t count = kGameMeterCount) {
  std::string s;
  for (int64_t v : first) s += LE64(v);
  while (s.size() < count * 8) s += LE64(0);
  return s;
}

}  // namespace

TEST(MeterStore, LoadsFileImages) {
  // The full row cuts the image to 184 meters (1472 bytes) and appends 77 as the last one, meter
  // 184. The short row has 11 bytes: eight make meter 0, and the other three are dropped.
  struct Row {
    const char* what;
    bool present;
    std::string file;
    int64_t m0, m1, m184;
  } rows[] = {
      {"missing", false, "", 0, 0, 0},
      {"empty", true, "", 0, 0, 0},
      {"full", true, Image({5, -2}).substr(0, 184 * 8) + LE64(77), 5, -2, 77},
      {"short: one meter and a half", true, LE64(9) + std::string("\x01\x02\x03", 3), 9, 0, 0},
      {"oversized", true, Image({1}) + LE64(123) + "junk", 1, 0, 0},
      {"large values", true, LE64(INT64_MIN) + LE64(INT64_MAX), INT64_MIN, INT64_MAX, 0},
  };
  for (const Row& r : rows) {
    ScratchDir dir;
    if (r.present) ScratchDir::Write("System/Game.mtr", r.file);
    MeterStore m(kGameMeterCount);
    m.Load();
    EXPECT_EQ(m.Get(0), r.m0) << r.what;
    EXPECT_EQ(m.Get(1), r.m1) << r.what;
    EXPECT_EQ(m.Get(184), r.m184) << r.what;
    if (!r.present) {
      // Read while the store is still alive, so the file comes from Load and not from the
      // destructor's save.
      EXPECT_EQ(ScratchDir::Read("System/Game.mtr"), Image({})) << r.what;
    }
    EXPECT_TRUE(NoBackslashNames(dir.path())) << r.what;
  }
}

TEST(MeterStore, SaveIsByteExactAndResetZeroes) {
  ScratchDir dir;
  {
    MeterStore m(kGameMeterCount);
    m.Load();
    // Eight different bytes, so any slip in their order is seen.
    m.Set(0, 0x0102030405060708);
    m.Add(1, -5);
    m.Set(184, -1);
    EXPECT_TRUE(m.Save());
    std::string expect = Image({0x0102030405060708, -5});
    expect.replace(184 * 8, 8, LE64(-1));
    EXPECT_EQ(ScratchDir::Read("System/Game.mtr"), expect);
    EXPECT_FALSE(fs::exists("System/Game.mtr.tmp"));

    m.Reset();
    EXPECT_EQ(m.Get(0), 0);
    EXPECT_EQ(ScratchDir::Read("System/Game.mtr"), std::string(1480, '\0'));
    m.Increment(3);
    m.Increment(3);
  }  // the destructor saves
  // Just the two increments made after the reset survive.
  EXPECT_EQ(ScratchDir::Read("System/Game.mtr"), Image({0, 0, 0, 2}));
}

TEST(MeterStore, Operations) {
  ScratchDir dir;
  MeterStore m(kGameMeterCount);
  // Before the first load nothing happens and nothing breaks.
  m.Add(5, 1);
  m.StoreIfHigher(181, 3);
  EXPECT_EQ(m.Get(5), 0);
  EXPECT_FALSE(m.Save());
  EXPECT_FALSE(fs::exists("System/Game.mtr"));

  m.Load();
  // The last valid number is 184, so 185 is the first one refused.
  m.Add(185, 9);  // past the end
  EXPECT_EQ(m.Get(185), 0);
  EXPECT_EQ(m.Get(65535), 0);

  m.Add(2, int32_t{-7});
  EXPECT_EQ(m.Get(2), -7) << "32-bit amounts sign-extend";

  m.Set(86, 100);
  m.StoreIfHigher(86, 100);
  EXPECT_EQ(m.Get(86), 100);
  m.StoreIfHigher(86, 101);
  EXPECT_EQ(m.Get(86), 101);
  m.StoreIfLower(182, -5);
  EXPECT_EQ(m.Get(182), -5);

  // The high-water mark compares all 64 bits: a mark past 2^31 stays.
  m.Set(181, int64_t{3} << 31);
  // The low 32 bits of 3 * 2^31 are 0x80000000, negative as a 32-bit int; a narrower comparison
  // would let 5 replace the mark.
  m.StoreIfHigher(181, 5);
  EXPECT_EQ(m.Get(181), int64_t{3} << 31);

  m.Set(7, 0x1'8000'0001);
  EXPECT_EQ(m.GetLow32(7), static_cast<int32_t>(0x80000001u));
  // 2^24 + 1 has no exact float and rounds to the even neighbour, 2^24.
  m.Set(8, 16777217);
  EXPECT_EQ(m.GetFloat(8), 16777216.0f);
}

TEST(MeterStore, UnreadableFileIsNotReplaced) {
  ScratchDir dir;
  fs::create_directories("System/Game.mtr");  // a folder where the file should be
  MeterStore m(kGameMeterCount);
  m.Load();
  EXPECT_EQ(m.Get(0), 0);
  EXPECT_TRUE(fs::is_directory("System/Game.mtr"));
  // Save ends in a rename, which cannot put a file over a folder.
  EXPECT_FALSE(m.Save());
  EXPECT_TRUE(fs::is_directory("System/Game.mtr"));
}
