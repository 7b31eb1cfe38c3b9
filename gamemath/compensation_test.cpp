#include "gamemath/compensation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/files/critical_memory.h"
#include "engine/files/meter_store.h"
#include "gamemath/category.h"
#include "gamemath/game_config.h"
#include "gamemath/test_cabinet.h"

namespace {

int32_t TestStakeIndexValue = 0;

namespace fs = std::filesystem;

// The meters as the game defines them, written out again here.
struct MeterRow {
  const char* name;
  int32_t divisor;
};
const MeterRow kMeterTable[COMP_METER_COUNT] = {
    {"STAKE_IDX_0", 200000},
    {"STAKE_IDX_1", 300000},
    {"STAKE_IDX_2", 400000},
    {"STAKE_IDX_3", 500000},
    {"JACKPOT", 200000},
    {"BRONZE POT 25", 200000},
    {"BRONZE POT 50", 300000},
    {"BRONZE POT 100", 400000},
    {"BRONZE POT 200", 500000},
    {"SILVER POT 25", 200000},
    {"SILVER POT 50", 300000},
    {"SILVER POT 100", 400000},
    {"SILVER POT 200", 500000},
    {"BRONZE RESERVE 25", 200000},
    {"BRONZE RESERVE 50", 300000},
    {"BRONZE RESERVE 100", 400000},
    {"BRONZE RESERVE 200", 500000},
    {"SILVER RESERVE 25", 200000},
    {"SILVER RESERVE 50", 300000},
    {"SILVER RESERVE 100", 400000},
    {"SILVER RESERVE 200", 500000},
};

constexpr const char* kCompPath = "variable/Comp.dat";

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A record's spare word, as the marks keep them.
void SpareWord(int32_t record, int32_t v) { std::memcpy(GetCompRecords()[record].reserved, &v, sizeof v); }

uint8_t ByteSum(const uint8_t* p, size_t n) {
  uint8_t s = 0;
  for (size_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + p[i]);
  return s;
}

// Every test starts from zeroed records, a clean flag, no file and a fresh
// working directory of its own.
class CompTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/comp_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
    // Back to clean records: a flush through a throwaway store clears the
    // flag, which has no setter of its own.
    CloseCompFile();
    CompMode = true;
    OpenCompFile();
    FlushComp();
    CloseCompFile();
    fs::remove_all("variable");
    std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
    SetCabinetInterface(&cabinet_);
    SetStakeIndexSource(&TestStakeIndexValue);
    TestStakeIndexValue = 0;
    SetCompSimulationFlag(false);
    CompMode = false;
    GameMeters.Load();
    GameMeters.Reset();
  }
  void TearDown() override {
    CloseCompFile();
    SetCabinetInterface(nullptr);
    CompMode = false;
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void OpenWithComp() {
    CompMode = true;
    OpenCompFile();
  }

  TestCabinet cabinet_;
  fs::path dir_, old_;
};

TEST_F(CompTest, MeterTableNamesAndDivisors) {
  for (int32_t i = 0; i < COMP_METER_COUNT; ++i) {
    EXPECT_STREQ(GetCompMeterName(i), kMeterTable[i].name) << "meter " << i;
    // The divisor shows in the level: one divisor below is the top of level 5.
    CompMeter* meter = GetCompMeter(i);
    meter->Set(kMeterTable[i].divisor - 1);
    EXPECT_EQ(meter->Level(), 5) << "meter " << i;
    meter->Set(kMeterTable[i].divisor);
    EXPECT_EQ(meter->Level(), 6) << "meter " << i;
    meter->Set(-kMeterTable[i].divisor);
    EXPECT_EQ(meter->Level(), 3) << "meter " << i;
  }
  EXPECT_STREQ(GetCompMeterName(21), "");
  EXPECT_STREQ(GetCompMeterName(-1), "");
  EXPECT_EQ(GetCompMeter(21), nullptr);
  EXPECT_EQ(GetCompValue(21), 0);
  EXPECT_EQ(GetCompMeters(), GetCompMeter(0));
}

TEST_F(CompTest, LevelRule) {
  struct Row {
    int64_t value;
    int32_t divisor;
    int32_t level;
  } rows[] = {
      {-200000, 200000, 3},   {-199999, 200000, 4},   {-1, 200000, 4},       {0, 200000, 5},
      {199999, 200000, 5},    {200000, 200000, 6},    {799999, 200000, 8},   {800000, 200000, 9},
      {1000000, 200000, 9},   {-800000, 200000, 0},   {-5000000, 200000, 0}, {-600000, 200000, 1},
      {INT64_MIN, 200000, 0}, {INT64_MAX, 500000, 9}, {-299999, 300000, 4},  {1500000, 500000, 8},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CompLevelFor(row.value, row.divisor), row.level)
        << "value " << row.value << " divisor " << row.divisor;
  }
}

TEST_F(CompTest, OperationsAndDirtyFlag) {
  CompMeter* meters = GetCompMeters();
  meters[0].Add(500);
  meters[0].Subtract(200);
  EXPECT_EQ(meters[0].Value(), 300);
  EXPECT_EQ(meters[0].Level(), 5);
  EXPECT_FALSE(IsCompDirty()) << "meter operations leave the flag";

  AddToComp(-7, 1);  // a negative amount is sign-extended
  EXPECT_EQ(GetCompValue(1), -7);
  EXPECT_EQ(GetCompLevel(1), 4);
  EXPECT_TRUE(IsCompDirty());
  EXPECT_EQ(FlushComp(), 1) << "dirty with no file";
  EXPECT_TRUE(IsCompDirty()) << "the flag stays set without a file";

  SubtractFromComp(100, 2);
  EXPECT_EQ(GetCompValue(2), -100);

  // Transfer: from, then to, then a flush.
  AddToComp(10000, 0);
  EXPECT_EQ(TransferComp(1400, COMP_JACKPOT, 0), 1);
  EXPECT_EQ(GetCompValue(0), 300 + 10000 - 1400);
  EXPECT_EQ(GetCompValue(COMP_JACKPOT), 1400);

  // Sums saturate instead of wrapping.
  meters[3].Set(INT64_MAX - 5);
  meters[3].Add(100);
  EXPECT_EQ(meters[3].Value(), INT64_MAX);
  meters[3].Set(INT64_MIN + 5);
  meters[3].Subtract(100);
  EXPECT_EQ(meters[3].Value(), INT64_MIN);
  EXPECT_EQ(meters[3].Level(), 0);
}

TEST_F(CompTest, StakeMeterFollowsStakeIndex) {
  GetCompMeter(2)->Set(400000);  // level 6 under divisor 400000
  TestStakeIndexValue = 2;
  EXPECT_EQ(GetStakeCompLevel(), 6);
  TestStakeIndexValue = 0;
  EXPECT_EQ(GetStakeCompLevel(), 0) << "a meter never changed keeps level 0";

  TestStakeIndexValue = 2;
  TakeWinFromComp(250);
  EXPECT_EQ(GetCompValue(2), 400000 - 25000);
  EXPECT_EQ(GetCompValue(0), 0);
}

TEST_F(CompTest, JackpotReadyBoundary) {
  struct Row {
    int32_t maxPrize;
    int64_t jackpot;
    bool ready;
  } rows[] = {
      {10000, 1000000, false}, {10000, 1000099, false}, {10000, 1000100, true},
      {40000, 4000100, true},  {40000, 4000099, false}, {50000, -5000100, false},
  };
  for (const Row& row : rows) {
    cabinet_.maxPrize = row.maxPrize;
    GetCompMeter(COMP_JACKPOT)->Set(row.jackpot);
    EXPECT_EQ(IsJackpotReady(), row.ready) << "max " << row.maxPrize << " jackpot " << row.jackpot;
  }
}

TEST_F(CompTest, FeedStakeCompWithoutCompModeAndHighWaterOn64Bits) {
  // The feed runs with compensated play off too.
  cabinet_.SetStake(100);
  SetHostRtp(90);
  TestStakeIndexValue = 2;
  FeedStakeComp();
  EXPECT_EQ(GetCompValue(2), 100 * GetRtp());
  EXPECT_EQ(GameMeters.Get(181), 100 * GetRtp());

  // Past 2^31 hundredths the high-water mark still follows.
  GetCompMeter(2)->Set(3000000000LL);
  FeedStakeComp();
  EXPECT_EQ(GameMeters.Get(181), 3000000000LL + 100 * GetRtp());
  // A lower value leaves it.
  GetCompMeter(2)->Set(-50);
  FeedStakeComp();
  EXPECT_EQ(GameMeters.Get(181), 3000000000LL + 100 * GetRtp());
  EXPECT_EQ(GetCompValue(2), -50 + 100 * GetRtp());
}

TEST_F(CompTest, DefaultFillBytes) {
  DefaultCompData(GetCompRecords(), sizeof(CompRecord) * COMP_METER_COUNT);
  const int64_t values[COMP_METER_COUNT] = {0,    0,    0, 0, 0, 500, 1000, 2000, 4000, 1000, 2000,
                                            4000, 8000, 0, 0, 0, 0,   0,    0,    0,    0};
  for (int32_t i = 0; i < COMP_METER_COUNT; ++i) {
    EXPECT_EQ(GetCompValue(i), values[i]) << "meter " << i;
    EXPECT_EQ(GetCompLevel(i), i < 5 ? 0 : 5) << "meter " << i;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(GetCompRecords());
  const uint8_t record5[16] = {0xf4, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + 5 * 16, record5, 16), 0);
  EXPECT_EQ(ByteSum(bytes, 336), 0x86);
  EXPECT_TRUE(IsCompDirty()) << "the fill goes through the meter accessor";

  // A foreign block only gets zeros.
  uint8_t other[32];
  std::memset(other, 0xAB, sizeof(other));
  DefaultCompData(other, sizeof(other));
  for (uint8_t b : other) EXPECT_EQ(b, 0);
}

TEST_F(CompTest, FileCreatedWithDefaultsAndSurvivesRestart) {
  OpenWithComp();
  std::vector<uint8_t> file = ReadAll(kCompPath);
  ASSERT_EQ(file.size(), 676u);
  EXPECT_EQ(file[336], 0x86);
  EXPECT_EQ(file[337], 0x79);
  EXPECT_EQ(std::memcmp(file.data(), file.data() + 338, 338), 0) << "two equal copies";
  EXPECT_EQ(GetCompValue(COMP_SILVER_POT + 3), 8000);

  // A game: the stake's jackpot contribution writes the file.
  AddToComp(88 * 25, 0);
  EXPECT_EQ(TransferComp(25 * 14, COMP_JACKPOT, 0), 0);
  EXPECT_FALSE(IsCompDirty());
  // A game that won nothing: the settle finds the records clean and does not
  // write (the file removed here does not come back).
  fs::remove(kCompPath);
  EXPECT_EQ(FlushComp(), 0);
  EXPECT_FALSE(fs::exists(kCompPath));
  TakeWinFromComp(10);  // outside the simulation this writes at once
  EXPECT_TRUE(fs::exists(kCompPath));
  const int64_t stakeValue = GetCompValue(0);
  EXPECT_EQ(stakeValue, 88 * 25 - 25 * 14 - 1000);

  // Restart: the records come back from the file.
  CloseCompFile();
  std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
  OpenWithComp();
  EXPECT_EQ(GetCompValue(0), stakeValue);
  EXPECT_EQ(GetCompValue(COMP_JACKPOT), 25 * 14);
  EXPECT_EQ(GetCompValue(COMP_BRONZE_POT), 500);
}

// A write that fails twice is never taken for a success: the records stay
// dirty and a critical memory fault names the file; the next write that
// works clears them. A drained play's id and a funded repeat are written
// with the balances they concern and come back with them.
TEST_F(CompTest, AFailedWriteIsAFaultAndWhatIsKeptRidesWithTheBalances) {
  ClearCriticalMemoryFault();
  OpenWithComp();
  const std::string temp = std::string(kCompPath) + ".tmp";
  fs::create_directories(temp);  // where each save writes first
  AddToComp(100, 0);
  EXPECT_EQ(FlushComp(), 2);
  EXPECT_TRUE(IsCompDirty()) << "the records are still to be written";
  EXPECT_TRUE(CriticalMemoryFailed());
  EXPECT_EQ(CriticalMemoryFaultText(), "cannot save variable\\Comp.dat: Is a directory");
  fs::remove_all(temp);

  SetCompFundedRepeat(10000, 2);
  TakePlayWinFromComp(7, 1234, 1);
  EXPECT_FALSE(IsCompDirty()) << "the drain wrote the file";
  CloseCompFile();
  std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
  OpenWithComp();
  EXPECT_EQ(GetCompValue(0), 100);
  EXPECT_EQ(GetCompValue(1), -700) << "drained from the play's stake";
  EXPECT_TRUE(IsCompPlayDrained(1234));
  EXPECT_EQ(GetCompFundedRepeatPrize(), 10000);
  EXPECT_EQ(GetCompFundedRepeatMeter(), 2);
  // The stake changed before the repeat's play: its money follows.
  GetCompMeter(2)->Set(1000000);
  MoveCompFundedRepeat(0);
  EXPECT_EQ(GetCompValue(2), 0);
  EXPECT_EQ(GetCompValue(0), 100 + 1000000);
  EXPECT_EQ(GetCompFundedRepeatMeter(), 0);
  SetCompFundedRepeat(0, 0);
  EXPECT_EQ(GetCompFundedRepeatPrize(), 0);
  ClearCriticalMemoryFault();
}

// The marks the spare bytes keep name the play they concern, whatever its
// id: play 0 drained is not "none", a new play's stake takes the last
// play's marks away (a host may use an id again), a pot award is the
// award of its own play only, and a funded repeat is one only at exactly
// the maximum prize. A mark of the layout before the tags (the drained id
// alone, 0 for none) is read as written.
TEST_F(CompTest, TheKeptMarksNameTheirPlayAndHoldNothingElse) {
  const int32_t max = cabinet_.maxPrize;
  EXPECT_FALSE(IsCompPlayDrained(0)) << "zeroed records drained nothing";
  TakePlayWinFromComp(5, 0, 0);
  EXPECT_TRUE(IsCompPlayDrained(0)) << "play 0 is a play";
  EXPECT_FALSE(IsCompPlayDrained(1));
  SetCompPotAward(7, 2500);
  EXPECT_EQ(GetCompPotAward(7), 2500);
  EXPECT_EQ(GetCompPotAward(8), -1) << "another play's";
  ClearCompPlayMarks();
  EXPECT_FALSE(IsCompPlayDrained(0)) << "a new play's stake: nothing of it drained";
  EXPECT_EQ(GetCompPotAward(7), -1);
  SetCompPotAward(7, 2500);
  TakePlayWinFromComp(2500, 7, 0);
  EXPECT_EQ(GetCompPotAward(7), -1) << "the drain holds the award's win";
  SetCompPotAward(7, max + 1);
  EXPECT_EQ(GetCompPotAward(7), -1) << "more than a play can win";

  // The layout before the tags: the drained id in the first record alone.
  ClearCompPlayMarks();
  const int32_t legacy = 1234;
  std::memcpy(GetCompRecords()[0].reserved, &legacy, sizeof legacy);
  EXPECT_TRUE(IsCompPlayDrained(1234));
  EXPECT_FALSE(IsCompPlayDrained(0));

  SetCompRepeatPending(true);
  EXPECT_TRUE(IsCompRepeatPending());
  SetCompRepeatPending(false);
  EXPECT_FALSE(IsCompRepeatPending());
  for (const int32_t prize : {max, max - 1, max + 1, INT32_MAX}) {
    SetCompFundedRepeat(prize, 1);
    EXPECT_EQ(GetCompFundedRepeatPrize(), prize == max ? max : 0) << prize;
  }
  // Bytes of no mark: every spare word 2147483647.
  const int32_t spare = INT32_MAX;
  for (int32_t meter = 0; meter < COMP_METER_COUNT; ++meter)
    std::memcpy(GetCompRecords()[meter].reserved, &spare, sizeof spare);
  EXPECT_FALSE(IsCompPlayDrained(1000));
  EXPECT_FALSE(IsCompRepeatPending());
  EXPECT_EQ(GetCompPotAward(spare), -1);
  EXPECT_EQ(GetCompFundedRepeatPrize(), 0);
  const int64_t before = GetCompValue(0);
  MoveCompFundedRepeat(0);
  EXPECT_EQ(GetCompValue(0), before) << "nothing moves for no repeat";
}

TEST_F(CompTest, SimulationTakesWinsWithoutWriting) {
  OpenWithComp();
  fs::remove(kCompPath);
  SetCompSimulationFlag(true);
  TakeWinFromComp(40);
  EXPECT_FALSE(fs::exists(kCompPath));
  EXPECT_TRUE(IsCompDirty());
  EXPECT_EQ(FlushComp(), 0);
  EXPECT_TRUE(fs::exists(kCompPath));
}

TEST_F(CompTest, SimulationTransfersWithoutWriting) {
  // Every simulated stake moves the jackpot share: that must not rewrite the
  // file each game; the records wait, dirty, for the run's own flush.
  OpenWithComp();
  fs::remove(kCompPath);
  SetCompSimulationFlag(true);
  EXPECT_EQ(TransferComp(25 * 14, COMP_JACKPOT, 0), 0);
  EXPECT_FALSE(fs::exists(kCompPath)) << "no write per simulated game";
  EXPECT_TRUE(IsCompDirty());
  EXPECT_EQ(GetCompValue(COMP_JACKPOT), 25 * 14);
  EXPECT_EQ(FlushComp(), 0);
  EXPECT_TRUE(fs::exists(kCompPath));
}

TEST_F(CompTest, DamagedFiles) {
  OpenWithComp();
  GetCompMeter(1)->Set(123456);
  FlushComp();
  CloseCompFile();
  const std::vector<uint8_t> good = ReadAll(kCompPath);
  ASSERT_EQ(good.size(), 676u);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t meter1;     // what meter 1 holds after the open
    const char* fault;  // the critical memory fault; "" none
  };
  std::vector<uint8_t> copy1Bad = good;
  copy1Bad.at(20) ^= 0x40;
  std::vector<uint8_t> bothBad = copy1Bad;
  bothBad.at(338 + 20) ^= 0x40;
  std::vector<uint8_t> shortFile(good.begin(), good.begin() + 336);
  // Without a sound copy the file is a critical memory fault: left as it is
  // found, the records at their defaults in memory only.
  const Case cases[] = {
      {"copy 1 damaged", copy1Bad, 123456, ""},
      {"both copies damaged", bothBad, 0, "no sound copy in variable\\Comp.dat: both copies damaged"},
      {"only copy 1 data", shortFile, 0, "no sound copy in variable\\Comp.dat: both copies damaged"},
      {"empty file", {}, 0, "no sound copy in variable\\Comp.dat: shorter than one copy"},
  };
  for (const Case& c : cases) {
    WriteAll(kCompPath, c.bytes);
    std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
    ClearCriticalMemoryFault();
    OpenWithComp();
    EXPECT_EQ(GetCompValue(1), c.meter1) << c.what;
    EXPECT_EQ(GetCompValue(COMP_BRONZE_POT + 1), 1000) << c.what;
    EXPECT_EQ(CriticalMemoryFaultText(), c.fault) << c.what;
    const std::vector<uint8_t> after = ReadAll(kCompPath);
    if (*c.fault) {
      EXPECT_EQ(after, c.bytes) << c.what << ": nothing written over it";
      EXPECT_EQ(FlushComp(), 2) << c.what << ": nor later";
      EXPECT_EQ(ReadAll(kCompPath), c.bytes) << c.what;
    } else {
      ASSERT_EQ(after.size(), 676u) << c.what;
      EXPECT_EQ(std::memcmp(after.data(), after.data() + 338, 338), 0)
          << c.what << ": both copies good again";
    }
    CloseCompFile();
  }
  ClearCriticalMemoryFault();
}

TEST_F(CompTest, CopyWithLevelOutsideRangeIsDamaged) {
  // Copies whose sums are right: one with levels that are not 0..9, one good.
  auto copyOf = [](int64_t value0, int32_t level0) {
    std::vector<uint8_t> block(336, 0);
    std::memcpy(&block[0], &value0, 8);
    std::memcpy(&block[8], &level0, 4);
    const uint8_t sum = ByteSum(block.data(), block.size());
    block.push_back(sum);
    block.push_back(static_cast<uint8_t>(~sum));
    return block;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> copy1, copy2;
    int64_t value0;
    int32_t level0;
  };
  const Case cases[] = {
      {"bad level in copy 1, copy 2 good", copyOf(250000, 77), copyOf(260000, 6), 260000, 6},
      {"negative level in copy 1, copy 2 good", copyOf(250000, -3), copyOf(-700000, 1), -700000, 1},
      {"bad levels in both copies", copyOf(250000, 10), copyOf(250000, 12), 0, 0},
  };
  fs::create_directories("variable");
  for (const Case& c : cases) {
    std::vector<uint8_t> file = c.copy1;
    file.insert(file.end(), c.copy2.begin(), c.copy2.end());
    WriteAll(kCompPath, file);
    std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
    OpenWithComp();
    EXPECT_EQ(GetCompValue(0), c.value0) << c.what;
    EXPECT_EQ(GetCompLevel(0), c.level0) << c.what;
    for (int32_t i = 0; i < COMP_METER_COUNT; ++i) {
      EXPECT_TRUE(GetCompLevel(i) >= 0 && GetCompLevel(i) <= 9) << c.what << " meter " << i;
    }
    CloseCompFile();
  }
  ClearCriticalMemoryFault();
}

// Copies whose sums hold and whose values or marks no play leaves: each is
// a damaged copy. Behind a sound copy 2 that copy is used; in both copies
// the file is a critical memory fault, left as it is. The edges real play
// reaches are sound.
TEST_F(CompTest, CopyOutsideWhatPlayReachesIsDamaged) {
  constexpr int64_t kBalance = 4321;  // copy 2's balance of stake index 0
  using Change = void (*)();
  struct Row {
    const char* what;
    Change change;
    bool sound;
  } rows[] = {
      {"a balance at the limit", [] { GetCompMeter(0)->Set(kCompMoneyLimit); }, true},
      {"a balance at minus the limit", [] { GetCompMeter(3)->Set(-kCompMoneyLimit); }, true},
      {"a balance past the limit", [] { GetCompMeter(0)->Set(kCompMoneyLimit + 1); }, false},
      {"a balance of INT64_MIN", [] { GetCompMeter(1)->Set(INT64_MIN); }, false},
      {"JACKPOT 0", [] { GetCompMeter(COMP_JACKPOT)->Set(0); }, true},
      {"JACKPOT below 0", [] { GetCompMeter(COMP_JACKPOT)->Set(-1); }, false},
      {"JACKPOT of INT64_MAX", [] { GetCompMeter(COMP_JACKPOT)->Set(INT64_MAX); }, false},
      {"a pot emptied before its top-up", [] { GetCompMeter(COMP_BRONZE_POT)->Set(0); }, true},
      {"a pot at the largest maximum", [] { GetCompMeter(COMP_SILVER_POT + 1)->Set(15000); }, true},
      {"a pot at a stake's minimum above C's maximum", [] { GetCompMeter(COMP_SILVER_POT + 3)->Set(8000); },
       true},
      {"a pot below 0", [] { GetCompMeter(COMP_BRONZE_POT + 2)->Set(-1); }, false},
      {"a pot above every maximum", [] { GetCompMeter(COMP_BRONZE_POT)->Set(6001); }, false},
      {"a pot of INT64_MAX", [] { GetCompMeter(COMP_BRONZE_POT + 2)->Set(INT64_MAX); }, false},
      {"a reserve full", [] { GetCompMeter(COMP_SILVER_RESERVE)->Set(15000); }, true},
      {"a reserve below 0", [] { GetCompMeter(COMP_BRONZE_RESERVE + 1)->Set(-1000000000000); }, false},
      {"a reserve above every maximum", [] { GetCompMeter(COMP_BRONZE_RESERVE)->Set(6001); }, false},
      {"a funded repeat as the game keeps it", [] { SetCompFundedRepeat(10000, COMP_STAKE_IDX_0 + 2); },
       true},
      {"a funded repeat's prize without its tag", [] { SpareWord(COMP_JACKPOT, 10000); }, false},
      {"a funded repeat of another prize",
       [] {
         SetCompFundedRepeat(10000, COMP_STAKE_IDX_0 + 2);
         SpareWord(COMP_JACKPOT, 40000);
       },
       false},
      {"a funded repeat at a stake meter of 99",
       [] {
         SetCompFundedRepeat(10000, COMP_STAKE_IDX_0 + 2);
         SpareWord(COMP_STAKE_IDX_0 + 1, 99);
       },
       false},
      {"a funded repeat at a stake C does not offer",
       [] { SetCompFundedRepeat(10000, COMP_STAKE_IDX_0 + 3); }, false},
      {"a repeat pending and funded at once",
       [] {
         SetCompFundedRepeat(10000, 0);
         SetCompRepeatPending(true);
       },
       false},
      {"a pending repeat", [] { SetCompRepeatPending(true); }, true},
      {"a pending repeat's word not its tag", [] { SpareWord(COMP_STAKE_IDX_0 + 3, 1); }, false},
      {"a pot award above the maximum prize", [] { SetCompPotAward(1000, 10001); }, false},
      {"a pot award's win without its tag", [] { SpareWord(COMP_BRONZE_POT + 1, 2500); }, false},
      {"a drained play", [] { TakePlayWinFromComp(0, 0, 0); }, true},
      {"a drained play's tag word another value", [] { SpareWord(COMP_STAKE_IDX_0 + 2, 7); }, false},
      {"a word after the marks", [] { SpareWord(COMP_SILVER_RESERVE + 3, 1); }, false},
  };
  auto image = [](Change change) {
    DefaultCompData(GetCompRecords(), sizeof(CompRecord) * COMP_METER_COUNT);
    GetCompMeter(0)->Set(kBalance);
    if (change) change();
    const auto* b = reinterpret_cast<const uint8_t*>(GetCompRecords());
    std::vector<uint8_t> copy(b, b + 336);
    const uint8_t sum = ByteSum(copy.data(), copy.size());
    copy.push_back(sum);
    copy.push_back(static_cast<uint8_t>(~sum));
    return copy;
  };
  fs::create_directories("variable");
  for (const Row& r : rows) {
    for (bool both : {false, true}) {
      const std::string what = std::string(r.what) + (both ? " in both copies" : " in copy 1");
      std::vector<uint8_t> file = image(r.change);
      const std::vector<uint8_t> copy2 = both ? file : image(nullptr);
      file.insert(file.end(), copy2.begin(), copy2.end());
      WriteAll(kCompPath, file);
      std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT);
      ClearCriticalMemoryFault();
      ::testing::internal::CaptureStderr();
      OpenWithComp();
      const std::string told = ::testing::internal::GetCapturedStderr();
      if (r.sound) {
        EXPECT_EQ(told, "") << what;
        EXPECT_FALSE(CriticalMemoryFailed()) << what;
      } else if (!both) {
        EXPECT_EQ(GetCompValue(0), kBalance) << what << ": copy 2 used";
        EXPECT_FALSE(CriticalMemoryFailed()) << what;
        EXPECT_EQ(told, "variable\\Comp.dat: copy 1 damaged, copy 2 used and copy 1 rewritten\n") << what;
      } else {
        EXPECT_EQ(CriticalMemoryFaultText(), "no sound copy in variable\\Comp.dat: both copies damaged")
            << what;
        EXPECT_EQ(GetCompValue(0), 0) << what << ": the defaults in memory";
        EXPECT_EQ(ReadAll(kCompPath), file) << what << ": left as it is";
      }
      CloseCompFile();
    }
  }
  ClearCriticalMemoryFault();
}

TEST_F(CompTest, CompModeOffKeepsEverythingInMemory) {
  OpenCompFile();
  AddToComp(5, 0);
  EXPECT_EQ(FlushComp(), 1);
  EXPECT_FALSE(fs::exists("variable"));
}

TEST_F(CompTest, MeterLine) {
  GetCompMeter(4)->Set(-1234567890123LL);
  char line[64];
  const int n = FormatCompMeterLine(4, line, sizeof(line));
  EXPECT_STREQ(line, "JACKPOT - -1234567890123 L0\n");
  EXPECT_EQ(n, static_cast<int>(std::strlen(line)));
  EXPECT_EQ(FormatCompMeterLine(21, line, sizeof(line)), 0);
  char tiny[8];
  EXPECT_EQ(FormatCompMeterLine(4, tiny, sizeof(tiny)), 7);
  EXPECT_TRUE(GetCompMeterDisplay());
}

}  // namespace
