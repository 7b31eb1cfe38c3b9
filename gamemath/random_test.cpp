/*
 * Checks the generator against the standard library's MT19937 and known reference words, then the
 * seeding, ranges, recording, logging and tracing of the sources. All sources share one MT19937
 * state, so a test that needs a known sequence calls SeedState or builds a source under a fixed
 * clock first. GameRandom and CosmeticRandom outlive each test, so a mode, log or trace switched
 * on has to be switched off before the test ends.
 */
#include "gamemath/random.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/files/log_file.h"
#include "engine/files/test_support.h"
#include "gamemath/crt_rand.h"

namespace {

uint32_t FixedSeconds() { return 1700000000u; }
uint32_t FixedTicks() { return 123456u; }

// Fixes both clocks and leaves the entropy function null, so the entropy words are zeros and the
// key is just time, C values and ticks. TearDown puts the system clocks back for the tests that
// follow.
class FixedClock : public ::testing::Test {
 protected:
  void SetUp() override { SetSeedClock({&FixedSeconds, &FixedTicks}); }
  void TearDown() override { SetSeedClock({nullptr, nullptr}); }
};

}  // namespace

TEST(MersenneTwister, SeededWithAValueMatchesTheReferenceGenerator) {
  SeedState(5489u);
  EXPECT_EQ(NextStateWord(), 3499211612u);
  // Across several refills, against the standard library's own MT19937.
  for (uint32_t seed : {5489u, 0u, 1u, 4294967295u}) {
    SeedState(seed);
    std::mt19937 reference(seed);
    // 2000 words take four refills, before words 0, 624, 1248 and 1872, so regeneration from an
    // already regenerated state is compared too.
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(NextStateWord(), reference()) << "seed " << seed << " word " << i;
    }
  }
}

TEST(MersenneTwister, SeededByArrayMatchesTheReferenceOutput) {
  const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  SeedStateByArray(key);
  const std::array<uint32_t, 10> expected = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                                             3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(NextStateWord(), expected[i]) << "word " << i;
}

TEST(MersenneTwister, RealIsTheReference53BitRealOfTwoWords) {
  SeedState(42u);
  std::mt19937 reference(42u);
  MTRand53 gen;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t a = reference() >> 5, b = reference() >> 6;
    const double expected = (a * 67108864.0 + b) / 9007199254740992.0;
    // Exact equality holds because the divisor is 2^53: dividing by it and multiplying by its
    // reciprocal both change only the exponent. The numerator stays below 2^53, so it is exact as
    // well.
    ASSERT_EQ(gen.Next(), expected) << "draw " << i;
  }
}

TEST(MersenneTwister, GeneratorRecordsAndPlaysBackRealsThenDrawsAgain) {
  SeedState(7u);
  MTRand53 gen;
  gen.SetRecording(true);
  const double a = gen.Next(), b = gen.Next();
  // Off before the third draw, so the list holds a and b while the state has moved on by three
  // reals.
  gen.SetRecording(false);
  const double c = gen.Next();
  gen.StartPlayback();
  EXPECT_EQ(gen.Next(), a);
  EXPECT_EQ(gen.Next(), b);
  // Used up: back to the generator, which continues after c.
  const double d = gen.Next();
  EXPECT_NE(d, c);
  SeedState(7u);
  MTRand53 fresh;
  fresh.Next(), fresh.Next(), fresh.Next();
  EXPECT_EQ(fresh.Next(), d);
}

TEST_F(FixedClock, ConstructionSeedsByArrayFromTimeCGeneratorAndTicks) {
  RandomSource source;
  std::array<uint32_t, 5> drawn;
  for (uint32_t& w : drawn) w = NextStateWord();

  // Repeats the constructor's order: srand first, then the C values for key words 1 and 3.
  // Swapping those two would give another key.
  CrtSrand(FixedSeconds());
  uint32_t key[4];
  key[0] = FixedSeconds();
  key[1] = static_cast<uint32_t>(CrtRand());
  key[2] = FixedTicks();
  key[3] = static_cast<uint32_t>(CrtRand());
  SeedStateByArray(key);
  for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], NextStateWord()) << "word " << i;
}

TEST_F(FixedClock, EveryConstructionReseedsTheSharedState) {
  RandomSource first;
  const int32_t a = GameRandom.Random(1000000);
  const int32_t b = GameRandom.Random(1000000);
  // Under the fixed clock this builds the same key as first did, so the sequence seen through
  // GameRandom starts over at a.
  RandomSource temporary;
  EXPECT_EQ(GameRandom.Random(1000000), a) << "the temporary source re-seeded the shared state";
  EXPECT_EQ(GameRandom.Random(1000000), b);
}

void FixedEntropy(uint32_t words[4]) {
  const uint32_t fixed[4] = {0xdeadbeefu, 0x01234567u, 0x89abcdefu, 0x0badf00du};
  for (int i = 0; i < 4; ++i) words[i] = fixed[i];
}

TEST(RandomSource, SeedKeyMixesTheSeamEntropyIntoEveryWordInOrder) {
  SetSeedClock({&FixedSeconds, &FixedTicks, &FixedEntropy});
  RandomSource source;
  std::array<uint32_t, 5> drawn;
  for (uint32_t& w : drawn) w = NextStateWord();
  SetSeedClock({nullptr, nullptr});

  uint32_t entropy[4];
  FixedEntropy(entropy);
  CrtSrand(FixedSeconds());
  uint32_t key[4];
  key[0] = FixedSeconds() ^ entropy[0];
  key[1] = static_cast<uint32_t>(CrtRand()) ^ entropy[1];
  key[2] = FixedTicks() ^ entropy[2];
  key[3] = static_cast<uint32_t>(CrtRand()) ^ entropy[3];
  SeedStateByArray(key);
  for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], NextStateWord()) << "word " << i;
}

TEST(RandomSource, SystemClockSeedsDifferEvenWithinOneTick) {
  // Two sources built back to back mostly share the second and the tick;
  // only the system's entropy tells their seeds apart then.
  int equal = 0;
  for (int i = 0; i < 8; ++i) {
    { RandomSource a; }
    const uint32_t first = NextStateWord();
    { RandomSource b; }
    if (NextStateWord() == first) ++equal;
  }
  EXPECT_EQ(equal, 0) << "sources built in the same tick drew the same sequence";
}

TEST(RandomSource, IntegerRangesHitBothEndsAndNothingOutside) {
  SeedState(99u);
  RandomSource& r = GameRandom;
  bool low = false, high = false;
  for (int i = 0; i < 200000; ++i) {
    const int32_t v = r.RandomRange(0, 9999);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 9999);
    low |= v == 0;
    high |= v == 9999;
  }
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(r.Random(1), 0);
    ASSERT_EQ(r.Random(0), 0);
    ASSERT_EQ(r.RandomRange(0, -1), 0);
  }
  // The widest range neither overflows nor leaves int32.
  for (int i = 0; i < 1000; ++i) r.RandomRange(INT32_MIN, INT32_MAX);
}

TEST(RandomSource, NegativeRangeTruncatesTowardZero) {
  SeedState(3u);
  std::map<int32_t, int> counts;
  const int draws = 70000;
  for (int i = 0; i < draws; ++i) ++counts[GameRandom.RandomRange(-3, 3)];
  // trunc(u*7 - 3): -3 needs u = 0 exactly; 0 gathers (-1, 1), two sevenths.
  EXPECT_EQ(counts[-3], 0);
  // Zero expects 20000 draws with a standard deviation near 120, the other values 10000 with one
  // near 93, so both margins are more than five deviations wide.
  EXPECT_NEAR(counts[0], draws * 2 / 7, 700);
  for (int v : {-2, -1, 1, 2, 3}) EXPECT_NEAR(counts[v], draws / 7, 500) << "value " << v;
  EXPECT_EQ(counts.count(4), 0u);
}

TEST(RandomSource, CRandModeScalesTheFifteenBitGenerator) {
  RandomSource& r = CosmeticRandom;
  r.SetCRandMode(true);
  CrtSrand(2024u);
  std::array<int32_t, 2000> raw;
  for (int32_t& v : raw) v = CrtRand();
  SeedState(11u);
  const uint32_t mtNext = NextStateWord();
  // Rewinds both generators: the C values replay raw in order, and the MT19937 state again stands
  // just before mtNext.
  SeedState(11u);
  CrtSrand(2024u);
  for (size_t i = 0; i < raw.size(); i += 4) {
    // Each draw takes one C value, hence the stride of four. Integer division truncates as the
    // draw does: a raw 16384 gives 500 here and 6 from the range 4 to 7.
    EXPECT_EQ(r.Random(1000), raw[i] * 1000 / 32768) << "draw " << i;
    EXPECT_EQ(r.RandomRange(4, 7), raw[i + 1] * 4 / 32768 + 4) << "draw " << i + 1;
    EXPECT_DOUBLE_EQ(r.RandomReal(2.0), raw[i + 2] / 32768.0 * 2.0) << "draw " << i + 2;
    EXPECT_FLOAT_EQ(r.RandomRange(-1.0f, 1.0f), static_cast<float>(raw[i + 3] / 32768.0 * 2.0 - 1.0))
        << "draw " << i + 3;
  }
  EXPECT_EQ(NextStateWord(), mtNext) << "C-rand draws consumed the MT19937 sequence";
  r.SetCRandMode(false);
}

TEST(RandomSource, RecordsAndPlaysBackWhateverTheBoundsThenSwitchesOff) {
  SeedState(5u);
  RandomSource& r = GameRandom;
  r.SetRecording(true);
  const int32_t a = r.Random(100);
  const int32_t b = r.RandomRange(10, 20);
  const float f = r.RandomRange(0.0f, 1.0f);
  r.SetRecording(false);
  ASSERT_EQ(r.Recorded().size(), 3u);
  r.StartPlayback();
  // Playback ignores the bounds, so a value below 100 comes back from the range 500 to 600.
  EXPECT_EQ(r.RandomRange(500, 600), a);
  EXPECT_EQ(r.Random(2), b);
  // The float was stored as its bits, so it returns unchanged; taking this last entry ends
  // playback.
  EXPECT_EQ(r.RandomRange(5.0f, 6.0f), f);
  EXPECT_FALSE(r.Playback()) << "playback must end when the recorded draws are used up";
  const int32_t fresh = r.RandomRange(500, 600);
  EXPECT_GE(fresh, 500);
  EXPECT_LE(fresh, 600);
}

TEST(RandomSource, RealsStayInTheirRanges) {
  SeedState(8u);
  for (int i = 0; i < 10000; ++i) {
    const double x = GameRandom.RandomReal(3.5);
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 3.5);
    const float f = GameRandom.RandomRange(-2.0f, 2.0f);
    ASSERT_GE(f, -2.0f);
    // The upper end is allowed here: a double just under 2 can round to 2.0f when narrowed to
    // float.
    ASSERT_LE(f, 2.0f);
  }
}

TEST(RandomSource, LogsEveryDrawToItsOwnLog) {
  ScratchDir dir;
  SeedState(12u);
  RandomSource& r = GameRandom;
  r.SetLog(std::make_unique<LogFile>("draws.log", false));
  const int32_t a = r.Random(10);
  const int32_t b = r.RandomRange(1, 6);
  r.SetCRandMode(true);
  // RandomRangeNoted returns ahead of its logging line when C-rand mode is on, so the file keeps
  // just the two earlier draws.
  r.RandomRange(1, 6);  // not logged in C-rand mode
  r.SetCRandMode(false);
  // Destroys the log the source owns before the file is read, and the next draw goes unlogged.
  r.SetLog(nullptr);
  r.Random(10);
  const std::string expected =
      "(10)->" + std::to_string(a) + "\nRandomRange(1,6)->" + std::to_string(b) + "\n";
  EXPECT_EQ(ScratchDir::Read(dir.path() / "draws.log"), expected);
}

TEST(RandomSource, TraceRecordsEveryKindOfDrawWithItsRangeUntilSwitchedOff) {
  SeedState(77u);
  RandomSource& r = GameRandom;
  std::vector<RandomDraw> trace;
  r.SetDrawTrace(&trace);
  const int32_t a = r.Random(24);
  const int32_t b = r.RandomRange(3, 8);
  const double c = r.RandomReal(5.0);
  r.SetCRandMode(true);
  const int32_t d = r.RandomRange(4, 7);
  r.SetCRandMode(false);
  // The source keeps only a pointer to the list, so tracing must stop before the vector goes out
  // of scope.
  r.SetDrawTrace(nullptr);
  r.Random(10);
  // The second field is a width, not an upper end: 3 to 8 gives 8 - 3 + 1 = 6. The C-rand draw is
  // traced as well.
  const std::vector<RandomDraw> expected = {
      {0, 24, double(a)}, {3, 6, double(b)}, {0, 5.0, c}, {4, 4, double(d)}};
  EXPECT_EQ(trace, expected);

  // The same generator step gives the same record whichever call takes it.
  SeedState(77u);
  std::vector<RandomDraw> viaRange;
  r.SetDrawTrace(&viaRange);
  r.RandomRange(0, 23);
  r.SetDrawTrace(nullptr);
  ASSERT_EQ(viaRange.size(), 1u);
  EXPECT_EQ(viaRange[0], trace[0]);
}
