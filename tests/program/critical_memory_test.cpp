// Critical memory through the real program: the files that hold money (the
// open-play record "variable\HostPlay.dat", the compensation file
// "variable\Comp.dat") and the stored grid ("System\Reels.dat"), as a
// crashing machine, a full disk and a damaged memory leave them. Each moment
// is reached by choice: a kill right after the host opened a play, a file
// written by the test while the program is down, a directory where a save
// must go, a small file system filled up.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <zlib.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>

#include "gamemath/compensation.h"
#include "gamemath/planet_pots.h"
#include "tests/program/program_harness.h"

namespace {

using namespace program_test;  // NOLINT(google-build-using-namespace)

constexpr int kStakeIndex = 2;  // the opening stake, 100 pence
constexpr size_t kCompBlock = sizeof(CompRecord) * COMP_METER_COUNT;

// A stake balance (hundredths of a penny) that covers the commonest wins at
// this stake and lies below the levels at which features come often.
constexpr int64_t kWinBalance = 170000;

// The compensation records as they now lie in this process (GetCompRecords)
// written as the compensation file: the block, its byte sum and the sum's
// complement, twice.
void WriteCompRecords(const fs::path& folder) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(GetCompRecords());
  const std::vector<uint8_t> block(bytes, bytes + kCompBlock);
  uint8_t sum = 0;
  for (uint8_t v : block) sum = static_cast<uint8_t>(sum + v);
  std::vector<uint8_t> file;
  for (int copy = 0; copy < 2; ++copy) {
    file.insert(file.end(), block.begin(), block.end());
    file.push_back(sum);
    file.push_back(static_cast<uint8_t>(~sum));
  }
  FILE* f = std::fopen((folder / "variable" / "Comp.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// The meters' defaults with `balance` for the stake the game opens with.
void WriteCompBalance(const fs::path& folder, int64_t balance) {
  DefaultCompData(GetCompRecords(), static_cast<uint32_t>(kCompBlock));
  GetCompMeter(COMP_STAKE_IDX_0 + kStakeIndex)->Set(balance);
  WriteCompRecords(folder);
}

// Compensated play switched on in the play folder's configuration, with the
// compensation file holding `balance`.
void UseCompensation(const fs::path& folder, int64_t balance) {
  const fs::path config = folder / "GameConfig.xml";
  const std::vector<uint8_t> text = ReadFile(config);
  std::string xml(text.begin(), text.end());
  const std::string off = "<Comp>false</Comp>";
  const size_t at = xml.find(off);
  ASSERT_NE(at, std::string::npos) << "GameConfig.xml holds the compensation switch";
  xml.replace(at, off.size(), "<Comp>true</Comp>");
  fs::remove(config);  // a link to the shared data folder
  FILE* f = std::fopen(config.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(xml.data(), 1, xml.size(), f);
  std::fclose(f);
  WriteCompBalance(folder, balance);
}

std::string OutputOf(const fs::path& folder, const char* log = "program-output.txt") {
  const std::vector<uint8_t> bytes = ReadFile(folder / log);
  return std::string(bytes.begin(), bytes.end());
}

void WriteWholeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size()) << path;
  ASSERT_EQ(std::fclose(f), 0) << path;
}

// A meter's value in copy 1 of the compensation file, which must be sound.
int64_t CompValue(const fs::path& folder, int32_t meter) {
  const std::vector<uint8_t> bytes = ReadFile(folder / "variable" / "Comp.dat");
  EXPECT_EQ(bytes.size(), 2 * kCompBlock + 4) << "the compensation file";
  if (bytes.size() < kCompBlock + 2) return INT64_MIN;
  uint8_t sum = 0;
  for (size_t i = 0; i < kCompBlock; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  EXPECT_EQ(bytes[kCompBlock], sum) << "copy 1 of the compensation file is sound";
  int64_t v = 0;
  std::memcpy(&v, &bytes[static_cast<size_t>(meter) * sizeof(CompRecord)], sizeof v);
  return v;
}

// The stake balance (hundredths of a penny).
int64_t CompBalance(const fs::path& folder) { return CompValue(folder, COMP_STAKE_IDX_0 + kStakeIndex); }

// Sets each copy's 8-bit sum and complement after the copy of `length`
// bytes at 0 and at length + 2.
void Resum(std::vector<uint8_t>& bytes, size_t length) {
  for (size_t at : {size_t{0}, length + 2}) {
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bytes[at + i]);
    bytes[at + length] = sum;
    bytes[at + length + 1] = static_cast<uint8_t>(~sum);
  }
}

// The open-play record as the program's release before this one wrote it
// (the record {open, play id, win, layout 2, late count, 8 late plays}),
// holding one open play and no late ones.
void WriteSecondLayoutKeptPlay(const fs::path& folder, int32_t playId, int32_t win) {
  const int32_t record[13] = {1, playId, win, 2, 0};
  std::vector<uint8_t> bytes;
  for (int copy = 0; copy < 2; ++copy) {
    const auto* b = reinterpret_cast<const uint8_t*>(record);
    bytes.insert(bytes.end(), b, b + sizeof record);
    bytes.push_back(0);
    bytes.push_back(0);
  }
  Resum(bytes, sizeof record);
  WriteWholeFile(folder / "variable" / "HostPlay.dat", bytes);
}

// A change to copy 1 of a file that keeps its byte sum: one byte at `up`
// one more, one byte in [downFrom, downTo) one less, as a flipped bit pair
// of a failing memory would.
void DamageKeepingTheSum(const fs::path& path, size_t up, size_t downFrom, size_t downTo) {
  std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), downTo) << path;
  ASSERT_LT(bytes[up], 255) << path;
  size_t down = downFrom;
  while (down < downTo && bytes[down] == 0) ++down;
  ASSERT_LT(down, downTo) << path;
  ++bytes[up];
  --bytes[down];
  WriteWholeFile(path, bytes);
}

// One byte of a copy changed, so that its sum no longer matches.
void DamageCopy(const fs::path& path, size_t at) {
  std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), at) << path;
  bytes[at] ^= 0x5a;
  WriteWholeFile(path, bytes);
}

// The open-play record as the program keeps it: {open, play id, win,
// layout 3, late count, 8 late plays, stake}, then a CRC-32 of those bytes.
struct PlayRecord {
  int32_t open, playId, win, layout, lateCount, late[8], stake;
  uint32_t crc;
};
static_assert(sizeof(PlayRecord) == 60);

// The open-play record file of two copies, each with its CRC, byte sum and
// complement.
std::vector<uint8_t> PlayFile(PlayRecord copy1, PlayRecord copy2) {
  std::vector<uint8_t> bytes;
  for (PlayRecord* r : {&copy1, &copy2}) {
    r->crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(r), offsetof(PlayRecord, crc)));
    const auto* b = reinterpret_cast<const uint8_t*>(r);
    bytes.insert(bytes.end(), b, b + sizeof *r);
    bytes.insert(bytes.end(), {0, 0});
  }
  Resum(bytes, sizeof(PlayRecord));
  return bytes;
}

// The compensation file of two copies of the records, with their sums: copy
// 1 the records after `change`, copy 2 after `change2`, each applied to the
// records `sound` holds.
using CompChange = std::function<void()>;
std::vector<uint8_t> CompFile(const std::vector<uint8_t>& sound, const CompChange& change,
                              const CompChange& change2) {
  std::vector<uint8_t> bytes;
  for (const CompChange* c : {&change, &change2}) {
    std::memcpy(GetCompRecords(), sound.data(), kCompBlock);
    if (*c) (*c)();
    const auto* b = reinterpret_cast<const uint8_t*>(GetCompRecords());
    bytes.insert(bytes.end(), b, b + kCompBlock);
    bytes.insert(bytes.end(), {0, 0});
  }
  Resum(bytes, kCompBlock);
  return bytes;
}

void SpareWord(int32_t record, int32_t v) { std::memcpy(GetCompRecords()[record].reserved, &v, sizeof v); }

class CriticalMemory : public ProgramTest {
 protected:
  // START pressed until the host opens a play; the play's id. The program is
  // then killed while its reels spin: the play is open, its win undrained.
  int32_t StakeAndKill() {
    const int64_t jackpot = MoneyNow(folder_, host).Value(COMP_JACKPOT);
    if (!cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs)) {
      ADD_FAILURE() << "START lamp not lit";
      return -1;
    }
    std::string why;
    if (cabhost::PressStartUntilStake(host, &why, Player()) < 0) {
      ADD_FAILURE() << why;
      return -1;
    }
    if (!Eventually([&] { return host.OpenPlayId() >= 0; }, kStepMs)) {
      ADD_FAILURE() << "the host opened no play";
      return -1;
    }
    const int32_t playId = host.OpenPlayId();
    KeptPlay kept;
    EXPECT_TRUE(Eventually([&] { return ReadKeptPlay(folder_, kept) && kept.open && kept.playId == playId; },
                           kStepMs))
        << "the play is kept from its stake on";
    // The stake's JACKPOT share reaches the compensation file in the write
    // that feeds its balance: the kill comes after that write.
    EXPECT_TRUE(Eventually(
        [&] { return MoneyNow(folder_, host).Value(COMP_JACKPOT) == jackpot + kJackpotShare * kStake; },
        kStepMs))
        << "the stake's write of the compensation file";
    game.Kill();
    EXPECT_TRUE(host.WaitDisconnected(kStepMs));
    return playId;
  }

  // Compensated play on with `balance`, credit for a few games, and the
  // program killed once the host opened a play (StakeAndKill); the play
  // kept.
  ::testing::AssertionResult KillAnOpenPlay(int64_t balance, KeptPlay& kept, Money* before = nullptr) {
    host.SetStartWallet(2000, 0);
    UseCompensation(folder_, balance);
    if (before != nullptr) *before = MoneyNow(folder_, host);
    if (::testing::AssertionResult started = StartAndConnect(); !started) return started;
    const int32_t playId = StakeAndKill();
    if (playId < 0) return ::testing::AssertionFailure() << "no play to kill";
    if (!ReadKeptPlay(folder_, kept) || kept.playId != playId)
      return ::testing::AssertionFailure() << "play " << playId << " not kept";
    return ::testing::AssertionSuccess();
  }

  // Plays one game from its START to its end of play; `after` is where its
  // traffic starts.
  ::testing::AssertionResult PlayAGame(size_t& after) {
    if (!cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs))
      return ::testing::AssertionFailure() << "START lamp not lit";
    PlayedGame g;
    std::string why;
    if (!cabhost::PlayOneGame(host, g, &why, Player())) return ::testing::AssertionFailure() << why;
    after = g.newPlayFrame + 1;
    return ::testing::AssertionSuccess();
  }
};

// A kill while a play with a decided win is open: the restart drains the
// win from the balance of the stake it was played at, once, before it
// reports it, and counts it as paid. The record left is of the format of
// the program's release before this one, which is read once and rewritten;
// the first restart's report is refused, so the drain is also seen to
// survive the moment between itself and the report.
TEST_F(CriticalMemory, AWinReportedAfterAKillIsDrainedFromItsStakesBalanceOnce) {
  constexpr int32_t kWin = 2000;
  host.SetStartWallet(2000, 0);
  UseCompensation(folder_, 10051800);
  const Money money = MoneyNow(folder_, host);
  ASSERT_TRUE(StartAndConnect());
  const int32_t playId = StakeAndKill();
  ASSERT_GE(playId, 0);
  const int64_t before = CompBalance(folder_);
  WriteSecondLayoutKeptPlay(folder_, playId, kWin);

  cabhost::ReplyPolicy refuse;
  refuse.reply = cabhost::Reply::Fail;
  host.SetPolicy(cabhost::RequestKind::EndPlay, refuse);
  const size_t from = host.Frames().size();
  ASSERT_TRUE(StartAndConnect());
  const int refused = host.WaitFrame("endp", kOpenMs, from);
  ASSERT_GE(refused, 0) << "the restart reports the play";
  EXPECT_EQ(host.Frames()[static_cast<size_t>(refused)].text,
            "endp?pId=" + std::to_string(playId) + "&win=" + std::to_string(kWin));
  EXPECT_EQ(game.Wait(kStepMs), 1) << "a refused report ends the program with a failure";
  game.Kill();
  ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  EXPECT_EQ(CompBalance(folder_), before - int64_t{kWin} * 100) << "drained before it was reported";
  EXPECT_EQ(fs::file_size(folder_ / "variable" / "HostPlay.dat"), 124u) << "rewritten in today's format";

  host.SetPolicy(cabhost::RequestKind::EndPlay, cabhost::ReplyPolicy{});
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  Shot("after-the-report");
  size_t reports = 0;
  EXPECT_EQ(RestartReport(playId, &reports), kWin);
  EXPECT_EQ(reports, 2u) << "refused once, booked once";
  EXPECT_EQ(host.BookedWins(), kWin);
  TermAndExpectNormalExit();
  EXPECT_EQ(CompBalance(folder_), before - int64_t{kWin} * 100) << "drained once, not again at the report";
  const std::vector<int64_t> meters = ReadMeters(folder_);
  ASSERT_GT(meters.size(), 2u);
  EXPECT_EQ(meters[2], kWin) << "the cash-out meter counts the reported win";
  ExpectMoneyMovedOnce(money, folder_, host, {}, "from the stake to the booked report");
  std::string why;
  EXPECT_TRUE(host.EveryPlayEndedOnce(&why)) << why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
}

// A file that holds money and cannot be written stops play where the fault
// is met: a missing one that cannot be made, before any stake; one that
// fails in play, at that save, with nothing more shown or reported and no
// further stake. The program ends with a failure naming the file and the
// error; once the disk is freed, the next start reports the play the files
// kept, once. The stored grid holds no money: its failed save is told and
// play goes on.
TEST_F(CriticalMemory, ASaveThatFailsStopsPlayUnlessItIsTheStoredGrid) {
  struct MountGuard {
    fs::path at;
    ~MountGuard() {
      if (!at.empty()) ::umount2(at.c_str(), MNT_DETACH);
    }
  };
  enum class Stop { AtStart, InPlay, Never };
  const struct Row {
    const char* name;
    bool comp;            // compensated play on
    const char* blocked;  // a directory made at this path of the play folder
    bool fullDisk;        // "variable" a small file system, filled once START lights
    const char* told;     // in the program's output
    Stop stop;
  } rows[] = {
      {"open-play record", false, "variable/HostPlay.dat.tmp", false, "HostPlay.dat: Is a directory",
       Stop::AtStart},
      {"compensation file", true, "variable/Comp.dat.tmp", false, "Comp.dat: Is a directory", Stop::InPlay},
      {"full disk", true, nullptr, true, ": No space left on device", Stop::InPlay},
      {"stored grid", false, "System/Reels.dat.tmp", false, "Reels.dat: Is a directory", Stop::Never},
  };
  int32_t credit = 1000;
  bool compOn = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folder_ / "variable");
    fs::remove_all(folder_ / "System" / "Reels.dat.tmp");
    fs::create_directories(folder_ / "variable");
    MountGuard mounted;
    if (row.fullDisk) {
      if (::mount("tmpfs", (folder_ / "variable").c_str(), "tmpfs", 0, "size=64k") != 0) {
        ADD_FAILURE() << "a small file system cannot be mounted here (" << std::strerror(errno)
                      << "); the full disk is not tried";
        continue;
      }
      mounted.at = folder_ / "variable";
    }
    if (row.comp && !compOn) {
      UseCompensation(folder_, kWinBalance);
      compOn = true;
    } else if (row.comp) {
      WriteCompBalance(folder_, kWinBalance);
    }
    // Compensated play stays on from its first row: the stored grid's row
    // starts from the defaults of a first start.
    Money money;
    if (compOn) money = MoneyNow(folder_, host);
    if (row.blocked != nullptr) fs::create_directories(folder_ / row.blocked);
    fs::remove(folder_ / "program-output.txt");
    host.AddCredit(credit);
    const size_t stakes = host.FramesWith("newp").size();
    const size_t reports = host.FramesWith("endp").size();
    ASSERT_TRUE(StartAndConnect());
    if (row.stop == Stop::AtStart) {
      EXPECT_EQ(game.Wait(kOpenMs), 1) << "the program ends with a failure";
      EXPECT_EQ(host.FramesWith("newp").size(), stakes) << "no stake";
    } else {
      ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
      if (row.fullDisk) {
        FILE* f = std::fopen((folder_ / "variable" / "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
      }
      size_t after = 0;
      if (row.stop == Stop::Never) {
        ASSERT_TRUE(PlayAGame(after));
        ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kStepMs));
        ASSERT_TRUE(PlayAGame(after)) << "play goes on";
        TermAndExpectNormalExit();
        if (compOn) ExpectMoneyMovedOnce(money, folder_, host, {}, "after the games");
      } else {
        std::string why;
        ASSERT_GE(cabhost::PressStartUntilStake(host, &why, Player()), 0) << why;
        EXPECT_EQ(game.Wait(kGameMs), 1) << "the program ends with a failure in the game";
        EXPECT_EQ(host.FramesWith("newp").size(), stakes + 1) << "no stake after the fault";
        EXPECT_EQ(host.FramesWith("endp").size(), reports) << "nothing reported after the fault";
      }
    }
    game.Kill();
    const std::string output = OutputOf(folder_);
    EXPECT_NE(output.find(row.told), std::string::npos) << output;
    if (row.stop != Stop::Never) {
      EXPECT_NE(output.find("CRITICAL MEMORY FAULT - cannot save variable\\"), std::string::npos) << output;
      EXPECT_NE(output.find("velmorant: critical memory fault: cannot save variable\\"), std::string::npos)
          << output;
    } else {
      EXPECT_EQ(output.find("CRITICAL MEMORY FAULT"), std::string::npos) << output;
    }
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
    if (row.stop != Stop::Never) {
      // The disk freed: the next start reports what the open-play record
      // kept, once, and plays on.
      if (row.blocked != nullptr) fs::remove_all(folder_ / row.blocked);
      if (row.fullDisk) fs::remove(folder_ / "variable" / "filler");
      KeptPlay kept;
      const bool wasKept = ReadKeptPlay(folder_, kept) && kept.open;
      // On the full disk either file may be the first to fail.
      if (!row.fullDisk) {
        EXPECT_EQ(wasKept, row.comp) << "the play is kept when its record could be written";
      }
      ASSERT_TRUE(StartAndConnect());
      ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
      if (wasKept) {
        size_t n = 0;
        EXPECT_EQ(RestartReport(kept.playId, &n), kept.win) << "the kept play reported with its win";
        EXPECT_EQ(n, 1u) << "once";
      }
      TermAndExpectNormalExit();
      ASSERT_TRUE(host.WaitDisconnected(kStepMs));
      if (row.comp) {
        // The stake's feed was never written, or the stake never played
        // (its play stays with the host): nothing moved.
        MoneyMoves moves;
        moves.fedPlays = 0;
        moves.mayStayOpen = row.fullDisk ? 1 : 0;
        ExpectMoneyMovedOnce(money, folder_, host, moves, "after the fault and the restart");
      }
    }
    credit = 0;
  }
  // A play the game could not keep (the full disk's) stays with the host
  // until the next stake: the last row's games.
  std::string why;
  EXPECT_TRUE(host.EveryPlayEndedOnce(&why)) << why;
  ExpectLedgerWhole("after the faults");
}

// The saves of a file that holds money failing from the instant a winning
// game is decided (a directory where the save's temporary file goes): the
// game stops there and reports nothing that the file could not keep. The
// open-play record's failure leaves the play kept without its win, the
// compensation file's leaves the win kept and not drained. A start while the
// compensation file still cannot be written drains nothing and reports
// nothing; once the disk is freed, the next start drains the win once and
// reports the play once with the win kept, and the host takes it.
TEST_F(CriticalMemory, ASaveThatFailsAsAGameIsDecidedShowsAndReportsNothingItCouldNotKeep) {
  host.SetStartWallet(2000, 0);
  const struct Row {
    const char* moment;
    const char* file;
    bool comp;
  } rows[] = {{"open-play-save-fails", "HostPlay.dat", false}, {"comp-save-fails", "Comp.dat", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.moment);
    if (row.comp) UseCompensation(folder_, kWinBalance);
    const fs::path blocked = folder_ / "variable" / (std::string(row.file) + ".tmp");
    KeptPlay kept;
    size_t stoppedGameReports = 0, stakes = 0;
    int64_t balance = 0;
    int32_t said = -1;
    Money money;
    ASSERT_TRUE(KillAtMomentAndRestart(row.moment, said, [&] {
      ReadKeptPlay(folder_, kept);
      if (row.comp) money = MoneyBeforeTheKillChildsGame(folder_, host);
      RestartReport(kept.playId, &stoppedGameReports);
      stakes = host.FramesWith("newp").size();
      if (row.comp) balance = CompBalance(folder_);
      if (!row.comp) fs::remove_all(blocked);  // the disk freed
    }));
    EXPECT_TRUE(kept.open) << "the play is kept";
    EXPECT_EQ(said, kept.win);
    EXPECT_EQ(stoppedGameReports, 0u) << "the game whose save failed reported nothing";
    const std::string told = OutputOf(folder_, "kill-child-output.txt");
    EXPECT_NE(told.find(std::string("CRITICAL MEMORY FAULT - cannot save variable\\") + row.file),
              std::string::npos)
        << told;
    if (row.comp) {
      EXPECT_GT(kept.win, 0) << "the decided win is kept";
      EXPECT_EQ(game.Wait(kOpenMs), 1) << "a start that cannot write the drain ends with a failure";
      EXPECT_EQ(RestartReport(kept.playId), -1) << "a drain that could not be written is not reported";
      EXPECT_EQ(CompBalance(folder_), balance) << "nor taken for done";
      EXPECT_EQ(host.FramesWith("newp").size(), stakes) << "no stake";
      game.Kill();
      ASSERT_TRUE(host.WaitDisconnected(kStepMs));
      fs::remove_all(blocked);
      ASSERT_TRUE(StartAndConnect());
    } else {
      EXPECT_EQ(kept.win, 0) << "the win that could not be kept";
    }
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    Shot(std::string("after-the-disk-is-freed-") + row.moment);
    size_t reports = 0;
    EXPECT_EQ(RestartReport(kept.playId, &reports), kept.win) << "the restart reports the win kept";
    EXPECT_EQ(reports, 1u) << "once, and the host takes it";
    if (row.comp) {
      EXPECT_EQ(CompBalance(folder_), balance - int64_t{kept.win} * 100) << "drained once";
    }
    TermAndExpectNormalExit();
    if (row.comp)
      ExpectMoneyMovedOnce(money, folder_, host, {}, "from the game's start to the booked report");
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  }
  ExpectLedgerWhole("after the faults");
}

// A file that holds money found at start but unreadable (the open-play
// record a directory, the compensation file a link to itself, as a failing
// disk or a wrong hand leaves them; a mode of 000 would not stop root): the
// program stops before any stake, naming the file, and writes nothing over
// it. Once the file is mended, the next start reports the play it keeps,
// with its win, once, and drains the win from the balance the file keeps.
TEST_F(CriticalMemory, ACriticalFileThatCannotBeReadStopsPlayBeforeAnyStakeAndIsLeftAsItIs) {
  host.SetStartWallet(2000, 0);
  const struct Row {
    const char* file;
    bool comp;
    bool link;  // a link to itself, else a directory
    const char* told;
  } rows[] = {{"HostPlay.dat", false, false, "cannot read variable\\HostPlay.dat: Is a directory"},
              {"Comp.dat", true, true, "cannot read variable\\Comp.dat: Too many levels of symbolic links"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    if (row.comp) UseCompensation(folder_, kWinBalance);
    const fs::path file = folder_ / "variable" / row.file;
    const fs::path aside = folder_ / "variable" / (std::string(row.file) + ".aside");
    KeptPlay kept;
    int64_t balance = 0;
    int32_t said = -1;
    size_t stakes = 0;
    Money money;
    ASSERT_TRUE(KillAtMomentAndRestart("mid-spin", said, [&] {
      ReadKeptPlay(folder_, kept);
      if (row.comp) balance = CompBalance(folder_);
      if (row.comp) money = MoneyBeforeTheKillChildsGame(folder_, host);
      fs::rename(file, aside);
      if (row.link)
        fs::create_symlink(row.file, file);
      else
        fs::create_directory(file);
      fs::remove(folder_ / "program-output.txt");
      stakes = host.FramesWith("newp").size();
    }));
    ASSERT_TRUE(kept.open);
    EXPECT_GT(kept.win, 0);
    EXPECT_EQ(game.Wait(kOpenMs), 1) << "the program ends with a failure";
    game.Kill();
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
    EXPECT_EQ(host.FramesWith("newp").size(), stakes) << "no stake";
    EXPECT_EQ(RestartReport(kept.playId), -1) << "nothing reported";
    EXPECT_TRUE(row.link ? fs::is_symlink(file) : fs::is_directory(file)) << "nothing written over it";
    const std::string output = OutputOf(folder_);
    for (const std::string& line : {std::string("CRITICAL MEMORY FAULT - ") + row.told,
                                    std::string("velmorant: critical memory fault: ") + row.told})
      EXPECT_NE(output.find(line), std::string::npos) << line << " in:\n" << output;
    EXPECT_EQ(output.find("defaults used"), std::string::npos) << output;

    fs::remove(file);
    fs::rename(aside, file);
    ASSERT_TRUE(StartAndConnect());
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    size_t reports = 0;
    EXPECT_EQ(RestartReport(kept.playId, &reports), kept.win) << "the mended file's play is reported";
    EXPECT_EQ(reports, 1u) << "once";
    if (row.comp) {
      EXPECT_EQ(CompBalance(folder_), balance - int64_t{kept.win} * 100) << "from its balance";
    }
    Shot(std::string("after-the-file-is-mended-") + row.file);
    TermAndExpectNormalExit();
    if (row.comp)
      ExpectMoneyMovedOnce(money, folder_, host, {}, "from the game's start to the mended file's report");
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  }
  ExpectLedgerWhole("after the mended files");
}

// Damage a kill or a failing memory leaves: a change to copy 1 of the
// open-play record that keeps its byte sum, copy 1 of the compensation file
// and both copies of the stored grid. The restart reports the play as copy 2
// holds it, uses the compensation file's copy 2, shows a losing grid, and
// tells each in one line.
TEST_F(CriticalMemory, DamagedCopiesAreFoundAndTold) {
  KeptPlay kept;
  Money money;
  ASSERT_TRUE(KillAnOpenPlay(kWinBalance, kept, &money));
  const int32_t playId = kept.playId;
  // The win one penny more, the play id one less.
  DamageKeepingTheSum(folder_ / "variable" / "HostPlay.dat", 8, 4, 8);
  DamageCopy(folder_ / "variable" / "Comp.dat", 3);
  ASSERT_TRUE(fs::exists(folder_ / "System" / "Reels.dat"));
  DamageCopy(folder_ / "System" / "Reels.dat", 0);
  DamageCopy(folder_ / "System" / "Reels.dat", 38);
  fs::remove(folder_ / "program-output.txt");

  const size_t from = host.Frames().size();
  ASSERT_TRUE(StartAndConnect());
  const int report = host.WaitFrame("endp", kOpenMs, from);
  ASSERT_GE(report, 0) << "the restart reports the play";
  EXPECT_EQ(host.Frames()[static_cast<size_t>(report)].text,
            "endp?pId=" + std::to_string(playId) + "&win=" + std::to_string(kept.win))
      << "as the sound copy keeps it";
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  Shot("after-the-restart");
  TermAndExpectNormalExit();
  const std::string output = OutputOf(folder_);
  for (const char* line : {"variable\\HostPlay.dat: copy 1 damaged, copy 2 used and copy 1 rewritten",
                           "variable\\Comp.dat: copy 1 damaged, copy 2 used and copy 1 rewritten",
                           "System\\Reels.dat: both copies damaged, defaults used"})
    EXPECT_NE(output.find(line), std::string::npos) << line << " in:\n" << output;
  ExpectMoneyMovedOnce(money, folder_, host, {}, "from the stake to the restart on the sound copies");
  ExpectLedgerWhole("after the restart");
}

// The compensation file as a kill leaves it between a won repeat's funding
// and the stake that pays it: the maximum prize moved from JACKPOT into the
// stake's balance, the repeat kept with it. The next credited game shows the
// repeat won and pays it, once; the game after it is an ordinary one.
TEST_F(CriticalMemory, ARepeatWonAndFundedBeforeAKillIsPaidOnceAtTheNextCredit) {
  constexpr int32_t kPrize = 10000;  // category C's maximum prize
  constexpr int64_t kJackpotLeft = 77;
  UseCompensation(folder_, kWinBalance);
  DefaultCompData(GetCompRecords(), static_cast<uint32_t>(kCompBlock));
  GetCompMeter(COMP_STAKE_IDX_0 + kStakeIndex)->Set(kWinBalance + int64_t{kPrize} * 100);
  GetCompMeter(COMP_JACKPOT)->Set(kJackpotLeft);
  SetCompFundedRepeat(kPrize, COMP_STAKE_IDX_0 + kStakeIndex);
  WriteCompRecords(folder_);
  const Money money = MoneyNow(folder_, host);
  host.SetStartWallet(500, 0);
  const size_t started = host.Frames().size();
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  Shot("the-repeat-screen");
  PlayedGame repeat;
  std::string why;
  ASSERT_TRUE(cabhost::PlayOneGame(host, repeat, &why, Player(), nullptr, started)) << why;
  EXPECT_EQ(repeat.win, kPrize) << "the kept repeat is paid";
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kStepMs));
  size_t after = 0;
  ASSERT_TRUE(PlayAGame(after));
  const int ordinary = host.WaitFrame("endp", 0, after);
  ASSERT_GE(ordinary, 0);
  EXPECT_NE(ReportedWin(host.Frames()[static_cast<size_t>(ordinary)].text), kPrize) << "paid once";
  TermAndExpectNormalExit();
  const std::vector<uint8_t> bytes = ReadFile(folder_ / "variable" / "Comp.dat");
  ASSERT_GE(bytes.size(), kCompBlock);
  int64_t jackpot = 0;
  std::memcpy(&jackpot, &bytes[COMP_JACKPOT * sizeof(CompRecord)], sizeof jackpot);
  // The ordinary game's stake added 14 hundredths a penny to JACKPOT; the
  // repeat took nothing more from it.
  EXPECT_EQ(jackpot, kJackpotLeft + 14 * kStake) << "funded once";
  MoneyMoves moves;
  moves.repeatPlays = 1;
  ExpectMoneyMovedOnce(money, folder_, host, moves, "after the repeat and the game after it");
  ExpectLedgerWhole("after the repeat");
}

// The kill child's pots bonuses: a jackpot reserve of 50,000 pence makes the
// pot GOLD (JACKPOT gains the stake's 14 hundredths a penny, then pays the
// maximum prize); without one, both growing pots of the stake start full.
constexpr int32_t kPrize = 10000;  // category C's maximum prize
constexpr int64_t kGoldJackpot = 5000000 + 14 * kStake;

// A pots bonus ended at each step after its pot is decided, by a kill or by
// the host's "term": the restart reports the pot's win, once, and the pot's
// money has moved once in the compensation file: JACKPOT short of one
// maximum prize, a BRONZE or SILVER pot emptied and topped up to its
// minimum, not full to be won again. After GOLD the next credited game is
// the repeat it offered, which pays the maximum prize. The repeat screen
// stops by itself once its half minute is up and the game plays the repeat
// on its own: on a loaded machine the screenshots alone can outlast that,
// so the next credited game is the first stake after the restart, pressed
// for or not.
TEST_F(CriticalMemory, APotsBonusEndedAfterItsDecisionPaysThePotOnceAndThenItsRepeat) {
  host.SetStartWallet(200000, 0);
  UseCompensation(folder_, kWinBalance);
  const struct Row {
    const char* moment;
    bool gold;
  } rows[] = {{"gold-pot-decided", true},
              {"gold-pot-count-up", true},
              {"gold-pot-flash-term", true},
              {"full-pot-flash", false},
              {"full-pot-paid", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.moment);
    int32_t said = -1, pot = -1, open = -1;
    int64_t jackpot = 0;
    Money money;
    size_t restarted = 0;
    ASSERT_TRUE(EndAtMomentAndRestart(row.moment, said, pot, [&] {
      open = host.OpenPlayId();
      jackpot = CompValue(folder_, COMP_JACKPOT);
      money = MoneyBeforeTheKillChildsGame(folder_, host);
      restarted = host.Frames().size();
    }));
    ASSERT_GE(open, 0) << "the host holds the play open";
    ASSERT_EQ(pot == POT_GOLD, row.gold);
    const int32_t award = row.gold ? kPrize : PotConfigs[CATEGORY_C][pot].maximum;
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    Shot(std::string("after-the-restart-") + row.moment);
    size_t reports = 0;
    EXPECT_EQ(RestartReport(open, &reports), award) << "the pot the bonus showed is paid";
    EXPECT_EQ(reports, 1u) << "once";
    if (row.gold) {
      EXPECT_EQ(jackpot, kGoldJackpot - kPrize * 100) << "paid from JACKPOT as the pot was decided";
      PlayedGame repeat;
      std::string why;
      ASSERT_TRUE(cabhost::PlayOneGame(host, repeat, &why, Player(), nullptr, restarted)) << why;
      EXPECT_EQ(repeat.win, kPrize) << "the next credited game is the repeat, won";
      EXPECT_EQ(CompValue(folder_, COMP_JACKPOT), kGoldJackpot - 2 * kPrize * 100) << "the repeat paid once";
    } else {
      const PotConfig& config = PotConfigs[CATEGORY_C][pot];
      EXPECT_EQ(CompValue(folder_, config.potMeter + kStakeIndex), PotMinimums[kStakeIndex][pot])
          << "the pot paid is emptied and topped up, not full to be won again";
    }
    TermAndExpectNormalExit();
    MoneyMoves moves;
    if (row.gold) {
      moves.golds = moves.repeatsFunded = moves.repeatPlays = 1;
    } else {
      moves.potsWon = {pot};
    }
    ExpectMoneyMovedOnce(money, folder_, host, moves, "from the pots bonus's game to the end");
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  }
  ExpectLedgerWhole("after the pots bonuses");
}

// The instant between a pot's two writes: its money moved in the compensation
// file with the mark of the play's whole win, the open-play record not yet
// holding that win. The restart gives the play the win before it drains
// and reports it, once.
TEST_F(CriticalMemory, APotAwardKeptOnlyWithItsMoneyIsGivenToItsPlayAtTheRestart) {
  constexpr int32_t kPot = 2500;  // a full BRONZE pot at this stake
  KeptPlay kept;
  ASSERT_TRUE(KillAnOpenPlay(kWinBalance, kept));
  ASSERT_EQ(kept.win, 0) << "killed before anything was decided";
  const int32_t playId = kept.playId;
  // The pot collected into the stake's balance, emptied and topped up.
  DefaultCompData(GetCompRecords(), static_cast<uint32_t>(kCompBlock));
  GetCompMeter(COMP_STAKE_IDX_0 + kStakeIndex)->Set(kWinBalance + int64_t{kPot} * 100);
  SetCompPotAward(playId, kPot);
  WriteCompRecords(folder_);
  const Money money = MoneyNow(folder_, host);

  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  size_t reports = 0;
  EXPECT_EQ(RestartReport(playId, &reports), kPot) << "the play has the pot its money was moved for";
  EXPECT_EQ(reports, 1u);
  TermAndExpectNormalExit();
  EXPECT_EQ(CompBalance(folder_), kWinBalance) << "the pot's win drained once";
  ExpectMoneyMovedOnce(money, folder_, host, {}, "from the pot's write to the restart");
  ExpectLedgerWhole("after the restart");
}

// A host that numbers its plays again (after its own reset) opens a play
// under the id of one the game has drained before: the new play's win is
// drained as any, once. The kill child's first winning game is drained and
// killed in its count-up; its second, under the same id, is killed while
// its reels spin, its win kept and not yet drained.
TEST_F(CriticalMemory, APlayIdTheHostUsesAgainIsANewPlayWhoseWinIsDrained) {
  host.SetStartWallet(200000, 0);
  UseCompensation(folder_, kWinBalance);
  int32_t first = -1, firstWin = -1;
  Money money;
  ASSERT_TRUE(KillAtMomentAndRestart("mid-count-up", firstWin, [&] {
    first = host.OpenPlayId();
    money = MoneyBeforeTheKillChildsGame(folder_, host);
  }));
  ASSERT_GE(first, 0);
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  TermAndExpectNormalExit();
  ExpectMoneyMovedOnce(money, folder_, host, {}, "around the kill in the count-up");
  ASSERT_TRUE(host.WaitDisconnected(kStepMs));

  host.SetNextPlayId(first);
  int32_t again = -1, win = -1;
  int64_t balance = 0;
  ASSERT_TRUE(KillAtMomentAndRestart("mid-spin", win, [&] {
    again = host.OpenPlayId();
    balance = CompBalance(folder_);
    money = MoneyBeforeTheKillChildsGame(folder_, host);
  }));
  ASSERT_EQ(again, first) << "the host used the id again";
  EXPECT_GT(win, 0) << "the winning grid's win kept";
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  TermAndExpectNormalExit();
  EXPECT_EQ(CompBalance(folder_), balance - int64_t{win} * 100)
      << "the new play's win drained at the restart";
  ExpectMoneyMovedOnce(money, folder_, host, {}, "around the kill in the spin");
  std::string why;
  EXPECT_TRUE(host.EveryPlayEndedOnce(&why)) << why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
  EXPECT_EQ(host.BookedWins(), firstWin + win) << "each play's win booked once";
}

// The repeat a GOLD pot offers is kept from the award until the repeat
// screen has decided it, and from its decision (funded) until the stake
// that pays it: a kill or the host's "term" while the game waits for credit
// after the GOLD play, or a kill once the screen's pictures stopped on the
// repeat, and the next credited game after the restart is the repeat, which
// pays the maximum prize once, whether START or the screen's own time-out
// stopped its pictures.
TEST_F(CriticalMemory, ARepeatOfferedOrWonBeforeAKillIsPlayedAtTheNextCredit) {
  host.SetStartWallet(kStake, 0);  // the GOLD play takes the last credit; its win is banked
  UseCompensation(folder_, kWinBalance);
  const struct Row {
    const char* moment;
    int32_t creditBefore;  // added before the kill child plays
    int32_t creditAfter;   // added once the restarted game is open
    bool repeatFunded;     // as the kill leaves it
  } rows[] = {{"gold-wait", 0, kStake, false},
              {"gold-wait-term", kStake, kStake, false},
              {"repeat-stopped", 2 * kStake, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.moment);
    if (row.creditBefore > 0) host.AddCredit(row.creditBefore);
    int32_t said = -1;
    int64_t jackpot = 0;
    Money money;
    size_t restarted = 0;
    ASSERT_TRUE(KillAtMomentAndRestart(row.moment, said, [&] {
      jackpot = CompValue(folder_, COMP_JACKPOT);
      money = MoneyBeforeTheKillChildsGame(folder_, host);
      restarted = host.Frames().size();
    }));
    EXPECT_EQ(jackpot, kGoldJackpot - kPrize * 100 * (row.repeatFunded ? 2 : 1))
        << "the GOLD pot, and the repeat won, funded as they were decided";
    if (row.creditAfter > 0) {
      ASSERT_TRUE(cabhost::WaitLampLit(host, kExitInput, kOpenMs)) << "EXIT lit once open";
      host.AddCredit(row.creditAfter);
    }
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    Shot(std::string("the-repeat-after-") + row.moment);
    PlayedGame repeat;
    std::string why;
    ASSERT_TRUE(cabhost::PlayOneGame(host, repeat, &why, Player(), nullptr, restarted)) << why;
    EXPECT_EQ(repeat.win, kPrize) << "the next credited game is the repeat, won";
    EXPECT_EQ(CompValue(folder_, COMP_JACKPOT), kGoldJackpot - 2 * kPrize * 100) << "the repeat funded once";
    TermAndExpectNormalExit();
    MoneyMoves moves;
    moves.golds = moves.repeatsFunded = moves.repeatPlays = 1;
    ExpectMoneyMovedOnce(money, folder_, host, moves, "from the GOLD game to the repeat's");
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  }
  ExpectLedgerWhole("after the repeats");
}

// What the compensation file's spare bytes keep is checked before it is
// used: a copy 1 whose every spare word reads 2147483647, with its sum kept
// (damage the sums cannot see, another writer of the file), is a damaged
// copy that holds no repeat, no pot award and no drained play; copy 2, the
// same records without them, is used and the damage told. The first
// credited game is an ordinary one, and its win is drained from the balance
// as any win.
TEST_F(CriticalMemory, SpareBytesOutOfRangeHoldNoRepeatAndNoDrainedPlay) {
  UseCompensation(folder_, kWinBalance);
  DefaultCompData(GetCompRecords(), static_cast<uint32_t>(kCompBlock));
  GetCompMeter(COMP_STAKE_IDX_0 + kStakeIndex)->Set(kWinBalance);
  GetCompMeter(COMP_JACKPOT)->Set(0);  // no GOLD pot in the game
  const auto* records = reinterpret_cast<const uint8_t*>(GetCompRecords());
  const std::vector<uint8_t> sound(records, records + kCompBlock);
  const CompChange spare = [] {
    for (int32_t meter = 0; meter < COMP_METER_COUNT; ++meter) SpareWord(meter, 2147483647);
  };
  WriteWholeFile(folder_ / "variable" / "Comp.dat", CompFile(sound, spare, {}));
  host.SetStartWallet(500, 0);
  ASSERT_TRUE(StartAndConnect());
  size_t after = 0;
  ASSERT_TRUE(PlayAGame(after));
  Shot("after-the-first-game");
  const int report = host.WaitFrame("endp", 0, after);
  ASSERT_GE(report, 0);
  const int32_t win = ReportedWin(host.Frames()[static_cast<size_t>(report)].text);
  EXPECT_LT(win, kPrize) << "an ordinary game, not a repeat";
  TermAndExpectNormalExit();
  // The balance covers the commonest wins only: an ordinary game's win and
  // pots move far less than one maximum prize.
  EXPECT_GT(CompBalance(folder_), kWinBalance - int64_t{kPrize} * 100) << "no drain beyond the game's win";
  EXPECT_EQ(CompValue(folder_, COMP_JACKPOT), 14 * kStake) << "no repeat funded";
  const std::string output = OutputOf(folder_);
  EXPECT_NE(output.find("variable\\Comp.dat: copy 1 damaged, copy 2 used and copy 1 rewritten"),
            std::string::npos)
      << output;
  ExpectLedgerWhole("after the game");
}

// The pots bonus's decision, for a GOLD pot and a full BRONZE pot, ended
// between its two writes (a kill once the pot's money has moved in the
// compensation file with the mark of the play and its win, before the
// open-play record keeps the win) or with its saves of the compensation
// file failing (a directory where the save's temporary file goes: the game
// stops there, and nothing of the decision is kept with the open play,
// shown or reported; the disk is freed while the program is down). The
// restart books the decision with all its money moved or none of it: the
// pot's win once, drained once, with the pot emptied and at its minimum or
// JACKPOT short of the prize and the repeat owed, then paid once at the
// next credited game; or the play without the pot, whose money never
// moved: the full pot and JACKPOT as they were, no repeat owed.
TEST_F(CriticalMemory, APotsDecisionIsBookedWithAllItsMoneyOrNoneOfIt) {
  host.SetStartWallet(200000, 0);
  UseCompensation(folder_, kWinBalance);
  const struct Row {
    const char* moment;
    bool gold;
    bool made;  // the decision's first write made
  } rows[] = {{"gold-pot-between-writes", true, true},
              {"full-pot-between-writes", false, true},
              {"gold-pot-comp-save-fails", true, false},
              {"full-pot-comp-save-fails", false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.moment);
    int32_t said = -1, pot = -1, open = -1;
    Money before, left;
    size_t restarted = 0;
    ASSERT_TRUE(EndAtMomentAndRestart(row.moment, said, pot, [&] {
      open = host.OpenPlayId();
      before = MoneyBeforeTheKillChildsGame(folder_, host);
      left = MoneyNow(folder_, host);
      restarted = host.Frames().size();
      fs::remove_all(folder_ / "variable" / "Comp.dat.tmp");  // the disk freed
    }));
    ASSERT_GE(open, 0) << "the host holds the play open";
    ASSERT_EQ(pot, row.gold ? POT_GOLD : POT_BRONZE);
    EXPECT_EQ(said, 0) << "the pot's win is not kept with the open play";
    if (!row.made) {
      const std::string told = OutputOf(folder_, "kill-child-output.txt");
      EXPECT_NE(told.find("CRITICAL MEMORY FAULT - cannot save variable\\Comp.dat"), std::string::npos)
          << told;
    }
    const int32_t award = !row.made ? 0 : row.gold ? kPrize : PotConfigs[CATEGORY_C][POT_BRONZE].maximum;
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    Shot(std::string("after-the-restart-") + row.moment);
    size_t reports = 0;
    EXPECT_EQ(RestartReport(open, &reports), award)
        << (row.made ? "the play has the pot its money was moved for" : "the play booked without the pot");
    EXPECT_EQ(reports, 1u) << "once";
    // With credit the repeat a GOLD pot offers opens at once, and is funded
    // out of JACKPOT as it opens.
    const bool repeat = row.made && row.gold;
    EXPECT_EQ(CompBalance(folder_) - left.Value(COMP_STAKE_IDX_0 + kStakeIndex),
              (repeat ? kPrize * 100 : 0) - int64_t{award} * 100)
        << "drained once at the restart";
    MoneyMoves moves;
    if (repeat) {
      moves.golds = moves.repeatsFunded = 1;
      moves.repeatOwed = true;
    } else if (row.made) {
      moves.potsWon = {POT_BRONZE};
    } else if (row.gold) {
      EXPECT_EQ(CompValue(folder_, COMP_JACKPOT), kGoldJackpot) << "JACKPOT paid nothing";
    } else {
      EXPECT_EQ(CompValue(folder_, COMP_BRONZE_POT + kStakeIndex), PotConfigs[CATEGORY_C][POT_BRONZE].maximum)
          << "the pot is still full";
    }
    ExpectMoneyMovedOnce(before, folder_, host, moves, "from the game's start to the restart");
    if (repeat) {
      PlayedGame played;
      std::string why;
      ASSERT_TRUE(cabhost::PlayOneGame(host, played, &why, Player(), nullptr, restarted)) << why;
      EXPECT_EQ(played.win, kPrize) << "the next credited game is the repeat, won";
      moves.repeatPlays = 1;
      moves.repeatOwed = false;
      ExpectMoneyMovedOnce(before, folder_, host, moves, "after the repeat");
    }
    TermAndExpectNormalExit();
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  }
  ExpectLedgerWhole("after the restarts");
}

// What a money file holds is trusted only as far as it can be checked. Each
// file of the table has both copies alike, their sums and CRCs kept (damage
// the checks cannot see, another writer of the file): values no play
// reaches, a repeat no money backs, or no sound copy at all. The program
// stops before any stake, naming the file, and writes nothing over it; the
// host keeps the play open. Then copy 1 of each file absurd behind a sound
// copy 2: the restart uses copy 2 of each, tells each in one line, reports
// the play once with the win it kept and drains it from its balance once.
TEST_F(CriticalMemory, ValuesNoPlayReachesAndFilesWithNoSoundCopyStopPlay) {
  KeptPlay kept;
  ASSERT_TRUE(KillAnOpenPlay(kWinBalance, kept));
  const fs::path playPath = folder_ / "variable" / "HostPlay.dat";
  const fs::path compPath = folder_ / "variable" / "Comp.dat";
  const std::vector<uint8_t> playSound = ReadFile(playPath), compSound = ReadFile(compPath);
  ASSERT_EQ(playSound.size(), 2 * sizeof(PlayRecord) + 4);
  ASSERT_EQ(compSound.size(), 2 * kCompBlock + 4);
  PlayRecord record;
  std::memcpy(&record, playSound.data(), sizeof record);
  ASSERT_EQ(record.stake, kStake);
  const int64_t balance = CompBalance(folder_);
  auto play = [&](void (*change)(PlayRecord&)) {
    PlayRecord r = record;
    change(r);
    return PlayFile(r, r);
  };
  auto comp = [&](const CompChange& change) { return CompFile(compSound, change, change); };
  auto meter = [](int32_t m, int64_t v) {
    return [m, v] { std::memcpy(&GetCompRecords()[m].value, &v, 8); };
  };
  std::vector<uint8_t> playBroken = playSound, compBroken = compSound;
  for (size_t at : {size_t{8}, sizeof(PlayRecord) + 2 + 8}) playBroken[at] ^= 0x5a;
  for (size_t at : {size_t{3}, kCompBlock + 2 + 3}) compBroken[at] ^= 0x5a;
  const struct Row {
    const char* what;
    bool isComp;
    std::vector<uint8_t> file;
    const char* found;
  } rows[] = {
      {"a win above the maximum prize", false, play([](PlayRecord& r) { r.win = 10001; }),
       "both copies damaged"},
      {"a play id below 0", false, play([](PlayRecord& r) { r.playId = -5; }), "both copies damaged"},
      {"a stake the category does not offer", false, play([](PlayRecord& r) { r.stake = 200; }),
       "both copies damaged"},
      {"a late play id below 0", false, play([](PlayRecord& r) {
         r.lateCount = 1;
         r.late[0] = -1;
       }),
       "both copies damaged"},
      {"neither copy passing its checks", false, playBroken, "both copies damaged"},
      {"shorter than one copy", false, std::vector<uint8_t>(playSound.begin(), playSound.begin() + 40),
       "shorter than one copy"},
      {"a balance of -10^15", true, comp(meter(COMP_STAKE_IDX_0 + kStakeIndex, -1000000000000000)),
       "both copies damaged"},
      {"JACKPOT of INT64_MAX", true, comp(meter(COMP_JACKPOT, INT64_MAX)), "both copies damaged"},
      {"a BRONZE pot of INT64_MAX", true, comp(meter(COMP_BRONZE_POT + kStakeIndex, INT64_MAX)),
       "both copies damaged"},
      {"a reserve of -10^12", true, comp(meter(COMP_SILVER_RESERVE, -1000000000000)), "both copies damaged"},
      {"a funded repeat's prize without its tag, JACKPOT 0", true, comp([] {
         GetCompMeter(COMP_JACKPOT)->Set(0);
         SpareWord(COMP_JACKPOT, kPrize);
       }),
       "both copies damaged"},
      {"a funded repeat at a stake meter of 99", true, comp([] {
         SetCompFundedRepeat(kPrize, COMP_STAKE_IDX_0 + kStakeIndex);
         SpareWord(COMP_STAKE_IDX_0 + 1, 99);
       }),
       "both copies damaged"},
      {"every spare word 2147483647", true, comp([] {
         for (int32_t m = 0; m < COMP_METER_COUNT; ++m) SpareWord(m, 2147483647);
       }),
       "both copies damaged"},
      {"neither copy passing its sum", true, compBroken, "both copies damaged"},
      {"shorter than one copy", true, std::vector<uint8_t>(compSound.begin(), compSound.begin() + 300),
       "shorter than one copy"},
  };
  for (const Row& row : rows) {
    const fs::path& path = row.isComp ? compPath : playPath;
    const std::string name = row.isComp ? "variable\\Comp.dat" : "variable\\HostPlay.dat";
    SCOPED_TRACE(name + ": " + row.what);
    WriteWholeFile(playPath, row.isComp ? playSound : row.file);
    WriteWholeFile(compPath, row.isComp ? row.file : compSound);
    fs::remove(folder_ / "program-output.txt");
    const size_t from = host.Frames().size();
    ASSERT_TRUE(StartAndConnect());
    // A program that goes on lights START for the credit it has, or reports
    // the kept play: the wait ends there.
    int ended = INT_MIN;
    Eventually(
        [&] {
          ended = game.Wait(0);
          return ended != INT_MIN || cabhost::WaitLampLit(host, cabhost::kStartLamp, 0) ||
                 host.WaitFrame("endp", 0, from) >= 0;
        },
        kOpenMs);
    EXPECT_EQ(ended, 1) << "the program ends with a failure";
    game.Kill();
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
    EXPECT_EQ(host.WaitFrame("newp", 0, from), -1) << "no stake";
    EXPECT_EQ(RestartReport(kept.playId), -1) << "nothing reported";
    EXPECT_EQ(ReadFile(path), row.file) << "nothing written over it";
    const std::string fault = "no sound copy in " + name + ": " + row.found;
    const std::string output = OutputOf(folder_);
    for (const std::string& line :
         {"CRITICAL MEMORY FAULT - " + fault, "velmorant: critical memory fault: " + fault})
      EXPECT_NE(output.find(line), std::string::npos) << line << " in:\n" << output;
  }

  PlayRecord absurd = record;
  absurd.win = 1000000000;
  WriteWholeFile(playPath, PlayFile(absurd, record));
  WriteWholeFile(compPath, CompFile(compSound, meter(COMP_JACKPOT, INT64_MAX), {}));
  fs::remove(folder_ / "program-output.txt");
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  size_t reports = 0;
  EXPECT_EQ(RestartReport(kept.playId, &reports), kept.win) << "the play as copy 2 keeps it";
  EXPECT_EQ(reports, 1u) << "once";
  TermAndExpectNormalExit();
  EXPECT_EQ(CompBalance(folder_), balance - int64_t{kept.win} * 100) << "drained from copy 2's balance";
  int64_t jackpot = 0;
  std::memcpy(&jackpot, &compSound[COMP_JACKPOT * sizeof(CompRecord)], sizeof jackpot);
  EXPECT_EQ(CompValue(folder_, COMP_JACKPOT), jackpot) << "copy 2's JACKPOT";
  const std::string output = OutputOf(folder_);
  for (const char* line : {"variable\\HostPlay.dat: copy 1 damaged, copy 2 used and copy 1 rewritten",
                           "variable\\Comp.dat: copy 1 damaged, copy 2 used and copy 1 rewritten"})
    EXPECT_NE(output.find(line), std::string::npos) << line << " in:\n" << output;
  EXPECT_EQ(output.find("CRITICAL MEMORY FAULT"), std::string::npos) << output;
  ExpectLedgerWhole("after the sound copies are used");
}

}  // namespace
