// The cabinet interface for the cabinet host, against the emulator over real
// loopback TCP, each test on its own free port with short waits.
#include "hostlink/hw_interface.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/files/critical_memory.h"
#include "engine/files/safe_data_file.h"
#include "game/quit_request.h"
#include "gamemath/category.h"
#include "hostlink/eventually_test_support.h"
#include "tools/cabhost/host_emulator.h"

namespace {

using cabhost::HostEmulator;
using cabhost::Reply;
using cabhost::ReplyPolicy;
using cabhost::RequestKind;

// Starts from the defaults and shortens the waits. Tests that need a play kept across a restart
// set openPlayFile themselves afterwards, each with a folder of its own.
HostLinkSettings TestSettings(uint16_t port) {
  HostLinkSettings s;
  s.port = port;
  s.timeouts.handOverMs = 2000;
  // The emulator in this process answers at once; only the requests it is
  // told to leave unanswered wait this out. Half a second was too little for
  // a start-up answer under the sanitizers on two busy cores.
  s.timeouts.answerMs = 2000;
  s.timeouts.sendMs = 500;
  s.timeouts.payingMs = 500;
  s.openPlayFile.clear();
  return s;
}

// Quit flags, machine category and RTP belong to the whole process, so the fixture resets them
// around each test. The emulator is a member and the interface a local of the test body, so the
// interface is gone before the emulator is.
class HWInterfaceTest : public ::testing::Test {
 protected:
  // The assertion is fatal: when the emulator has no port, the test body is skipped instead of
  // waiting out its timeouts.
  void SetUp() override {
    ASSERT_TRUE(host.Listening());
    QuitRequested = false;
    QuitForFault = false;
    SetMachineCategory(CATEGORY_C);
  }
  void TearDown() override {
    // A test that stopped inside a play must not leave the next one held.
    ReleaseCategoryChanges();
    SetMachineCategory(CATEGORY_C);
    // Some tests push an RTP of 85, which would otherwise carry over into the next test.
    SetHostRtp(88);
    QuitRequested = false;
    QuitForFault = false;
  }
  // The constructor runs the start-up exchange before it returns, so a test sets the wallet,
  // category, RTP and pay time on the host before it calls this.
  std::unique_ptr<HWInterface> Open() {
    return std::make_unique<HWInterface>("Velmorant.?", "1.0.15", TestSettings(host.Port()));
  }
  HostEmulator host{0};
};

TEST_F(HWInterfaceTest, StartUpExchangeAndLamps) {
  host.SetStartWallet(250, 60);
  auto cab = Open();
  EXPECT_FALSE(QuitRequested);
  EXPECT_EQ(cab->CreditCopy(), 250) << "bound at start-up";
  EXPECT_EQ(cab->BankCopy(), 60);
  ASSERT_GE(host.WaitFrame("sops", 1000), 0);
  auto frames = host.Frames();
  ASSERT_EQ(frames.size(), 2u);
  // The literal is split after \x02 because a hex escape takes every hex digit that follows:
  // "\x021" would be read as one escape, not as the start byte and a 1.
  EXPECT_EQ(frames[0].raw,
            "\x02"
            "1/ini?ver=1.0.15&appId=Velmorant.?&\x03");
  // ops is a bit mask of lamps. 268435455 is 2^28 - 1, so this one frame sets 28 outputs to state
  // 0.
  EXPECT_EQ(frames[1].raw,
            "\x02"
            "0/sops?ops=268435455&state=0\x03");

  // The rows share one interface and run in order, each starting from the lamp states left by
  // those before: "on again" sends nothing only because "on" came first. The mask is 1 shifted by
  // the lamp number, so lamp 7 gives 128, lamp 5 gives 32 and lamp 0 gives 1. Lamps 8 and -1 are
  // out of range and must send nothing.
  struct Row {
    const char* name;
    void (*call)(HWInterface&);
    const char* frame;  // nullptr: nothing is sent
  } rows[] = {
      {"flash phase 0", [](HWInterface& c) { c.LampFlash(7, 0); }, "sops?ops=128&state=5"},
      {"flash phase 1 again", [](HWInterface& c) { c.LampFlash(7, 1); }, nullptr},
      {"flash phase 2", [](HWInterface& c) { c.LampFlash(7, 2); }, "sops?ops=128&state=1"},
      {"flash phase 4 again", [](HWInterface& c) { c.LampFlash(7, 4); }, nullptr},
      {"on", [](HWInterface& c) { c.LampOn(5); }, "sops?ops=32&state=3"},
      {"on again", [](HWInterface& c) { c.LampOn(5); }, nullptr},
      {"off", [](HWInterface& c) { c.LampOff(5); }, "sops?ops=32&state=0"},
      {"off when off", [](HWInterface& c) { c.LampOff(1); }, nullptr},
      {"lamp 8", [](HWInterface& c) { c.LampOn(8); }, nullptr},
      {"lamp -1", [](HWInterface& c) { c.LampFlash(-1, 0); }, nullptr},
      {"flash phase 3", [](HWInterface& c) { c.LampFlash(0, 3); }, "sops?ops=1&state=1"},
  };
  for (const Row& row : rows) {
    // Counted before the call, so that the wait below cannot be satisfied by a sops frame of an
    // earlier row.
    const size_t before = host.Frames().size();
    row.call(*cab);
    if (row.frame != nullptr) {
      const int at = host.WaitFrame("sops", 1000, before);
      ASSERT_GE(at, 0) << row.name;
      EXPECT_EQ(host.Frames()[at].text, row.frame) << row.name;
    }
    // Gives an unwanted extra frame time to arrive before the exact count is checked; for the
    // silent rows this is the whole test.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(host.Frames().size(), before + (row.frame ? 1 : 0)) << row.name;
  }
  // Lamp 7 was last sent state 1, by "flash phase 2"; the phase 4 row sent nothing and the later
  // rows use other lamps.
  EXPECT_EQ(host.LampState(7), 1u);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(host.ProtocolErrors().empty()) << host.ProtocolErrors().front();
}

// Each row builds an emulator and an interface of its own, and checks three things together:
// whether the game quits, whether the start counts as failed, and the exact line on standard
// error.
TEST_F(HWInterfaceTest, StartUpChecksQuitTheGame) {
  struct Row {
    const char* name;
    const char* version;
    ReplyPolicy ini;
    bool quits;
    // What the program's line on standard error says of the version; null:
    // no such line.
    const char* says;
  } rows[] = {
      {"QVX.5", "QVX.5", {}, false, nullptr},
      {"QVX-12", "QVX-12", {}, false, nullptr},
      {"QVX.4", "QVX.4", {}, true, "the cabinet host's version QVX.4 is refused"},
      {"ABC.9", "ABC.9", {}, true, "the cabinet host's version ABC.9 is refused"},
      {"no ver=", "", {}, true, "the cabinet host gave no version at start-up"},
      {"no number", "QVX.x", {}, true, "the cabinet host's version \"QVX.x\" cannot be read"},
      {"too short", "Q", {}, true, "the cabinet host's version \"Q\" cannot be read"},
      // The start-up request is handed over, and its answer waited for in
      // vain: the gate finds no version.
      {"no answer", "QVX.5", {}, true, "the cabinet host gave no version at start-up"},
      {"term in the answer", "QVX.5", {}, true, nullptr},
  };
  // These indexes pick the "no answer" and "term in the answer" rows; a row added above them
  // shifts both.
  rows[7].ini.reply = Reply::Never;
  rows[8].ini.termAfter = true;
  for (const Row& row : rows) {
    QuitRequested = false;
    QuitForFault = false;
    HostEmulator h(0);
    h.SetVersion(row.version);
    h.SetPolicy(RequestKind::Ini, row.ini);
    // Only one capture of standard error can be open at a time, so each row ends its own right
    // after the constructor, which is where the line is written.
    testing::internal::CaptureStderr();
    std::string said;
    {
      HWInterface cab("Velmorant.?", "1.0.15", TestSettings(h.Port()));
      said = testing::internal::GetCapturedStderr();
      // The quit is given half a second, since a term that follows the answer may be handled after
      // the constructor has returned.
      if (row.quits)
        EXPECT_TRUE(Eventually([] { return QuitRequested.load(); }, 500)) << row.name;
      else
        EXPECT_FALSE(QuitRequested) << row.name;
      // A term also ends the game but is no failed start: that row quits with StartFailed() false.
      EXPECT_EQ(cab.StartFailed(), row.says != nullptr) << row.name;
    }
    if (row.says != nullptr) {
      EXPECT_EQ(
          said,
          std::string("velmorant: ") + row.says +
              "; this game accepts QVX.5 or later (QVX, one separator, a number of at least 5); ending\n")
          << row.name;
    } else {
      EXPECT_EQ(said.find("version"), std::string::npos) << row.name << ": " << said;
    }
  }
  // Nobody listening at all.
  QuitRequested = false;
  QuitForFault = false;
  uint16_t port;
  {
    // Lives just long enough to learn a free port; once it is destroyed, connecting to that port
    // finds no listener.
    HostEmulator gone(0);
    port = gone.Port();
  }
  HWInterface cab("Velmorant.?", "1.0.15", TestSettings(port));
  EXPECT_TRUE(QuitRequested);
  // The result is the amount missing. Without a host there is no credit, so the whole 25 is
  // missing.
  EXPECT_EQ(cab.TakeStake(25), 25) << "nothing to stake with";
  cab.LampOn(3);
  EXPECT_FALSE(cab.CanCollect());
}

TEST_F(HWInterfaceTest, StakesAndWins) {
  host.SetStartWallet(80, 0);
  auto cab = Open();
  cab->SetStake(100);
  EXPECT_FALSE(cab->CanAffordStake());
  // 80 of credit against a stake of 100 leaves 20 missing. A shortfall is found from the local
  // credit copy, so no newp frame goes out.
  EXPECT_EQ(cab->TakeStake(100), 20) << "the shortfall";
  EXPECT_TRUE(host.FramesWith("newp").empty());

  host.AddCredit(20);
  // The I/O thread writes the credit copy: no refresh needed.
  ASSERT_TRUE(Eventually([&] { return cab->CanAffordStake(); }));
  EXPECT_EQ(cab->TakeStake(100), 0);
  EXPECT_EQ(cab->CreditCopy(), 0);
  ASSERT_EQ(host.FramesWith("newp").size(), 1u);
  EXPECT_EQ(host.FramesWith("newp")[0].text, "newp?spend=100");

  // AddWin returns what it really added, here 10000 of the 30000 asked for.
  EXPECT_EQ(cab->AddWin(30000), 10000) << "capped at category C's maximum prize";
  EXPECT_EQ(cab->GameWin(), 10000);
  EXPECT_EQ(cab->GetBank(), 10000);
  // The argument is 0, yet the frame below carries 10000: the report takes the win gathered
  // through AddWin.
  EXPECT_TRUE(cab->EndPlay(0));
  EXPECT_EQ(host.FramesWith("endp")[0].text, "endp?pId=1000&win=10000");
  EXPECT_TRUE(Eventually([&] { return cab->GetBank() == 10000 && cab->CanCollect() && cab->CanTransfer(); }));
  EXPECT_EQ(cab->AddCredit(500), 0) << "demo credit outside a play reaches nothing";
  EXPECT_EQ(cab->GetBank(), 10000);

  // A refused stake plays no game.
  host.AddCredit(100);
  ASSERT_TRUE(Eventually([&] { return cab->CanAffordStake(); }));
  ReplyPolicy refuse;
  refuse.reply = Reply::Fail;
  host.SetPolicy(RequestKind::NewPlay, refuse);
  // The credit covers the stake this time, so the 1 is no shortfall but the sign that no play was
  // opened. Callers must treat any result other than 0 as no game.
  EXPECT_EQ(cab->TakeStake(100), 1);
  EXPECT_FALSE(cab->EndPlay(0)) << "no answered stake: refused, and the game quits";
  EXPECT_TRUE(QuitRequested);
  EXPECT_TRUE(QuitForFault) << "a refused report ends the program with a failure";
  std::string why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
}

TEST_F(HWInterfaceTest, CollectTransferAndPaying) {
  host.SetStartWallet(0, 700);
  // Long enough for the polling below to catch the paying state, and short enough to see it end.
  host.SetPayTime(100);
  auto cab = Open();
  EXPECT_TRUE(cab->CanTransfer());
  EXPECT_EQ(cab->TransferBankToCredit(), 700);
  EXPECT_EQ(cab->CreditCopy(), 700);
  // The local copy is right as soon as the transfer returns, while the host's side is waited for.
  EXPECT_TRUE(Eventually([&] { return host.Credit() == 700 && cab->GetBalance() == 700; }));
  EXPECT_FALSE(cab->CanTransfer());
  // With the bank empty the call returns 0 and sends nothing, so the count below stays at the one
  // transfer frame.
  EXPECT_EQ(cab->TransferBankToCredit(), 0);
  EXPECT_EQ(host.FramesWith("transfer").size(), 1u);

  cab->SetStake(100);
  // Credit goes from 700 to 600 and the win puts 300 in the bank. The 300 paid out below shows
  // that Collect pays the bank and leaves the credit alone.
  ASSERT_EQ(cab->TakeStake(100), 0);
  cab->AddWin(300);
  ASSERT_TRUE(cab->EndPlay(300));
  ASSERT_TRUE(Eventually([&] { return cab->CanCollect(); }));
  EXPECT_EQ(cab->Collect(0), 0);
  EXPECT_TRUE(Eventually([&] { return cab->IsPaying(); }));
  EXPECT_TRUE(Eventually([&] { return !cab->IsPaying(); }));
  EXPECT_EQ(host.PaidOut(), 300);
  std::string why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
  EXPECT_TRUE(host.ProtocolErrors().empty()) << host.ProtocolErrors().front();
}

TEST_F(HWInterfaceTest, SettingsInputsAndTerm) {
  host.SetCategory("B4");
  host.SetRtp(85);
  auto cab = Open();
  EXPECT_EQ(cab->GetMaxPrize(), 40000);
  EXPECT_STREQ(cab->GetCategoryName(), "B4");
  EXPECT_EQ(GetRtp(), 85);
  EXPECT_EQ(cab->GetRtpPercent(), 85);
  host.PushSettings("category=B3&rtp=99");
  EXPECT_TRUE(Eventually([&] { return cab->GetMaxPrize() == 50000; }));
  EXPECT_STREQ(cab->GetCategoryName(), "B3");
  // Two values are kept apart: GetRtp() stays at the last one accepted, 85, while GetRtpPercent()
  // shows what the host sent, 99.
  EXPECT_EQ(GetRtp(), 85) << "99 is outside what the mathematics keep";
  EXPECT_EQ(cab->GetRtpPercent(), 99);
  EXPECT_EQ(cab->GetIdleTimeout(true), 180);
  EXPECT_EQ(cab->GetIdleTimeout(false), 60);
  EXPECT_STREQ(cab->GetCurrencyCode(), "GBP");
  EXPECT_FALSE(cab->IsTestMode());
  EXPECT_FALSE(cab->IsBankPlay());

  // The emulator lets the input go again by itself, so the test has to see it both on and off.
  host.Press(7, 100);
  EXPECT_TRUE(Eventually([&] { return cab->ReadInput(7); }));
  EXPECT_TRUE(Eventually([&] { return !cab->ReadInput(7); }));
  // Checked before the term, to show that the input pressed above does not count as a request to
  // exit.
  EXPECT_FALSE(cab->IsExitRequested());
  EXPECT_FALSE(QuitRequested);
  host.Term();
  EXPECT_TRUE(Eventually([] { return QuitRequested.load(); }));
  EXPECT_TRUE(cab->IsExitRequested());
}

TEST_F(HWInterfaceTest, CategoryChangeWaitsForTheEndOfThePlay) {
  host.SetCategory("B4");
  host.SetStartWallet(1000, 0);
  auto cab = Open();
  ASSERT_EQ(GetMachineCategory(), CATEGORY_B4);
  // 200 is a stake B4 admits and C does not; the refusal further down depends on this.
  cab->SetStake(200);
  ASSERT_EQ(cab->TakeStake(200), 0);

  host.PushSettings("category=C");
  // Answers are handled in order: once the later one is seen, the category
  // has been dealt with.
  host.PushSettings("rtp=85");
  ASSERT_TRUE(Eventually([] { return GetRtp() == 85; }));
  EXPECT_EQ(GetMachineCategory(), CATEGORY_B4) << "the 200p play is decided and paid under B4";
  EXPECT_STREQ(cab->GetCategoryName(), "B4");
  // 30000 lies under B4's 40000 and passes whole; under C it would have been cut to 10000.
  EXPECT_EQ(cab->AddWin(30000), 30000) << "capped at B4's maximum prize, not C's";
  EXPECT_TRUE(cab->EndPlay(30000));
  // Read without waiting: EndPlay puts the held change in force before it returns.
  EXPECT_EQ(GetMachineCategory(), CATEGORY_C) << "in force once the play is over";
  EXPECT_EQ(cab->GetMaxPrize(), 10000);

  // A stake the category no longer admits is not taken at all.
  ASSERT_TRUE(Eventually([&] { return cab->GetBalance() >= 200; }));
  EXPECT_EQ(cab->TakeStake(200), 1);
  EXPECT_EQ(host.FramesWith("newp").size(), 1u);
  host.PushSettings("category=B3");
  EXPECT_TRUE(Eventually([] { return GetMachineCategory() == CATEGORY_B3; })) << "no play open: at once";
  EXPECT_FALSE(QuitRequested);
  std::string why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
}

TEST_F(HWInterfaceTest, HostGoneMidGame) {
  host.SetStartWallet(100, 0);
  auto cab = Open();
  cab->SetStake(25);
  ASSERT_EQ(cab->TakeStake(25), 0);
  // Held on, not pressed for a moment, so that the input reading off after the close is due to the
  // lost connection alone.
  host.SetInputs(1u << 7);
  ASSERT_TRUE(Eventually([&] { return cab->ReadInput(7); }));
  host.Close();
  EXPECT_TRUE(Eventually([] { return QuitRequested.load(); }));
  EXPECT_FALSE(cab->ReadInput(7));
  cab->AddWin(50);
  EXPECT_FALSE(cab->EndPlay(50)) << "not booked";
  EXPECT_EQ(cab->GetBank(), 50) << "the win is still shown";
  // 75 of credit would cover this stake; it is refused because there is no host to open the play.
  EXPECT_EQ(cab->TakeStake(25), 1);
}

// Each row runs the game twice against one emulator. The first run leaves play 1000 open with a
// win of 400 in the file, the file is then rewritten or damaged as the row asks, and the second
// run must book 400 exactly as kept.
TEST_F(HWInterfaceTest, UnbookedWinIsReportedAtTheNextStart) {
  struct Row {
    const char* name;
    bool refuseReport;  // else the host ends the game before the report
    int layout;         // 1, 2: the file is rewritten as that earlier layout kept it; 0 as it is
    bool damaged;       // copy 1 changed as its byte sum stays: win one more, play id one less
  } rows[] = {{"refused report", true, 0, false},
              {"term mid-game", false, 0, false},
              {"file of the first layout", true, 1, false},
              {"file of the second layout", true, 2, false},
              {"copy 1 damaged keeping its sum", true, 0, true}};
  for (const Row& row : rows) {
    // mkdtemp writes the real name over the X's in place, so the string must be writable and holds
    // the folder's path afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "hostlink-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    HostEmulator h(0);
    h.SetStartWallet(100, 0);
    HostLinkSettings settings = TestSettings(h.Port());
    settings.openPlayFile = folder + "/HostPlay.dat";
    // The setting is given with backslashes, as the game writes its paths. It reaches the same
    // file that the checks below open with forward slashes.
    std::replace(settings.openPlayFile.begin(), settings.openPlayFile.end(), '/', '\\');
    {
      // The report is left unanswered, so EndPlay waits out answerMs and then returns false.
      ReplyPolicy never;
      never.reply = Reply::Never;
      h.SetPolicy(RequestKind::EndPlay, never);
      QuitRequested = false;
      QuitForFault = false;
      HWInterface cab("Velmorant.?", "1.0.15", settings);
      cab.SetStake(100);
      ASSERT_EQ(cab.TakeStake(100), 0) << row.name;
      cab.AddWin(400);
      if (row.refuseReport) {
        EXPECT_FALSE(cab.EndPlay(400)) << row.name;
      } else {
        // EndPlay is not called on this path, so the 400 reported later can only come from what
        // AddWin had kept.
        h.Term();
        EXPECT_TRUE(Eventually([] { return QuitRequested.load(); })) << row.name;
      }
    }
    // The host must have seen the first connection end before the second run connects.
    ASSERT_TRUE(h.WaitDisconnected(2000)) << row.name;
    EXPECT_EQ(h.BookedWins(), 0) << row.name;
    if (row.layout != 0) {
      // {open, play id, win, unused} and {open, play id, win, 2, late count,
      // 8 late plays}, kept twice with their sums.
      std::filesystem::remove(folder + "/HostPlay.dat");
      // 13 words are 52 bytes, the second layout; the first uses only the leading 4 words, 16
      // bytes. With two bytes of sums after each copy the files are 2 * 16 + 4 = 36 and 2 * 52 + 4
      // = 108 bytes long.
      int32_t record[13] = {};
      const uint32_t size = row.layout == 1 ? 16 : 52;
      SafeDataFile old(settings.openPlayFile.c_str(), record, size, nullptr, nullptr, false);
      record[0] = 1, record[1] = 1000, record[2] = 400, record[3] = row.layout == 1 ? 0 : 2;
      ASSERT_TRUE(old.Save()) << row.name;
      ASSERT_EQ(std::filesystem::file_size(folder + "/HostPlay.dat"), 2 * size + 4) << row.name;
    }
    if (row.damaged) {
      std::fstream f(folder + "/HostPlay.dat", std::ios::in | std::ios::out | std::ios::binary);
      char id = 0, win = 0;
      // Byte 4 is the low byte of the play id and byte 8 that of the win. 1000 becomes 999 and 400
      // becomes 401, so the byte sum is unchanged and only a stronger check can tell that the copy
      // is damaged.
      f.seekg(4);
      f.get(id);
      f.seekg(8);
      f.get(win);
      f.seekp(4);
      f.put(static_cast<char>(id - 1));
      f.seekp(8);
      f.put(static_cast<char>(win + 1));
      ASSERT_TRUE(f.good()) << row.name;
    }

    h.SetPolicy(RequestKind::EndPlay, ReplyPolicy{});
    QuitRequested = false;
    QuitForFault = false;
    HWInterface cab("Velmorant.?", "1.0.15", settings);
    // The game reports it once its balances are loaded.
    cab.SettleKeptPlays();
    EXPECT_FALSE(QuitRequested) << row.name;
    // Taken after SettleKeptPlays, which sends the report. The last two frames must therefore be
    // the lamp reset of the start-up and then the endp.
    auto frames = h.Frames();
    ASSERT_GE(frames.size(), 3u) << row.name;
    const size_t n = frames.size();
    EXPECT_EQ(frames[n - 1].text, "endp?pId=1000&win=400") << row.name << ": reported right after start-up";
    EXPECT_EQ(frames[n - 2].text, "sops?ops=268435455&state=0") << row.name;
    EXPECT_EQ(h.BookedWins(), 400) << row.name;
    EXPECT_EQ(h.OpenPlayId(), -1) << row.name;
    EXPECT_EQ(std::filesystem::file_size(folder + "/HostPlay.dat"), 124u) << row.name << ": today's layout";
    EXPECT_TRUE(Eventually([&] { return cab.GetBank() == 400; })) << row.name;
    std::string why;
    EXPECT_TRUE(h.AccountsBalance(&why)) << row.name << ": " << why;
    EXPECT_TRUE(h.ProtocolErrors().empty()) << row.name << ": " << h.ProtocolErrors().front();
    std::filesystem::remove_all(folder);
  }
}

// Once a save of a file that holds money has failed, the open play keeps
// nothing more: a win decided or added after the fault is not kept, and
// the next start reports the play with the win kept before it.
TEST_F(HWInterfaceTest, NothingMoreIsKeptWithTheOpenPlayAfterACriticalMemoryFault) {
  std::string folder = (std::filesystem::temp_directory_path() / "hostlink-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  host.SetStartWallet(100, 0);
  HostLinkSettings settings = TestSettings(host.Port());
  settings.openPlayFile = folder + "/HostPlay.dat";
  std::replace(settings.openPlayFile.begin(), settings.openPlayFile.end(), '/', '\\');
  {
    HWInterface cab("Velmorant.?", "1.0.15", settings);
    cab.SetStake(100);
    ASSERT_EQ(cab.TakeStake(100), 0);
    cab.NoteDecidedWin(300);
    // Raises the fault directly, without a real failed save. It is state of the whole process, and
    // everything after it in this block must leave the kept 300 alone.
    ReportCriticalMemoryFault("variable\\Comp.dat", ENOSPC);
    cab.NoteDecidedWin(700);
    cab.AddWin(700);
    EXPECT_FALSE(cab.EndPlay(700)) << "nothing reported";
  }
  // Must come before the second interface is built, or the fault would still be in force for it.
  ClearCriticalMemoryFault();
  ASSERT_TRUE(host.WaitDisconnected(2000));
  QuitRequested = false;
  QuitForFault = false;
  HWInterface cab("Velmorant.?", "1.0.15", settings);
  int32_t playId = -1, win = -1, stake = -1;
  // Read before SettleKeptPlays, which reports the play and so closes it.
  ASSERT_TRUE(cab.KeptOpenPlay(playId, win, stake));
  EXPECT_EQ(win, 300) << "the win kept before the fault";
  cab.SettleKeptPlays();
  EXPECT_EQ(host.BookedWins(), 300);
  std::filesystem::remove_all(folder);
}

// Waits for one byte from the child; false when it does not come in time.
bool ReadStep(int fd, char expected, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  char got = 0;
  // poll also returns 1 when the other end has closed; read then returns 0, so a child that died
  // gives false at once.
  return poll(&p, 1, timeoutMs) == 1 && read(fd, &got, 1) == 1 && got == expected;
}

// The first stake's answer is held back until the child has given up on it and begun a second
// play. The answer is then released and the child killed, which leaves two plays for the restart
// to end: 1000 without a win and 1001 with 40.
TEST_F(HWInterfaceTest, LateStakeAnswerJustBeforeAKillIsEndedAfterTheRestart) {
  std::string folder = (std::filesystem::temp_directory_path() / "hostlink-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  HostEmulator h(0);
  h.SetStartWallet(500, 0);
  ReplyPolicy held;
  held.delayMs = 60000;  // until the test lets it go
  h.SetPolicy(RequestKind::NewPlay, held);
  HostLinkSettings settings = TestSettings(h.Port());
  settings.openPlayFile = folder + "/HostPlay.dat";
  std::replace(settings.openPlayFile.begin(), settings.openPlayFile.end(), '/', '\\');

  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  // The game's side runs in a process of its own, started afresh from this
  // program (a fork of a process with threads may not start threads), and is
  // killed outright at the end.
  const std::string role = "HOSTLINK_LATE_CHILD=" + std::to_string(h.Port()) + ":" +
                           std::to_string(toChild[0]) + ":" + std::to_string(toParent[1]) + ":" +
                           settings.openPlayFile;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  // Only the pointer is stored, so role must live until the spawn has been made.
  env.push_back(const_cast<char*>(role.c_str()));
  env.push_back(nullptr);
  char filter[] = "--gtest_filter=LateStakeChild.DISABLED_GameSideUntilKilled";
  char disabled[] = "--gtest_also_run_disabled_tests";
  char self[] = "/proc/self/exe";
  char* argv[] = {self, filter, disabled, nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, env.data()), 0);
  // With the parent's copies of the child's ends closed, the child's death shows as end of file on
  // the pipe instead of a full timeout.
  close(toParent[1]);
  close(toChild[0]);
  EXPECT_TRUE(ReadStep(toParent[0], 'a', 10000)) << "the first stake was not left late";
  // Changed before the child is told to go on, so the second stake is answered at once, while the
  // first answer stays held.
  h.SetPolicy(RequestKind::NewPlay, ReplyPolicy{});
  const char go = 'g';
  EXPECT_EQ(write(toChild[1], &go, 1), 1);
  EXPECT_TRUE(ReadStep(toParent[0], 'b', 10000)) << "the second play did not start";
  EXPECT_EQ(h.DeliverDelayedNow(), 1);
  // Killed as soon as the child has the late answer, before it plays on.
  EXPECT_TRUE(ReadStep(toParent[0], 'c', 5000)) << "the late answer was not kept";
  // SIGKILL runs no destructors, so the file stays as it was when the child wrote 'c'.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
  close(toParent[0]);
  close(toChild[1]);
  ASSERT_TRUE(h.WaitDisconnected(2000));
  EXPECT_EQ(h.BookedWins(), 0);

  {
    HWInterface cab("Velmorant.?", "1.0.15", settings);
    // One call ends both kept plays, the late one with a win of 0.
    cab.SettleKeptPlays();
    EXPECT_FALSE(QuitRequested);
    EXPECT_TRUE(Eventually([&] { return cab.GetBank() == 40; }));
  }
  const std::vector<cabhost::PlayEntry> plays = h.Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].id, 1000);
  EXPECT_EQ(plays[0].win, 0) << "the late play, never played";
  EXPECT_EQ(plays[1].id, 1001);
  EXPECT_EQ(plays[1].win, 40) << "the play under way when the game was killed";
  std::string why;
  EXPECT_TRUE(h.EveryPlayEndedOnce(&why)) << why;
  EXPECT_TRUE(h.AccountsBalance(&why)) << why;
  EXPECT_TRUE(h.ProtocolErrors().empty()) << h.ProtocolErrors().front();
  std::filesystem::remove_all(folder);
}

// The game's side of the test above, run only in the process it starts
// (disabled, so that a run of the tests neither runs nor skips it): each
// step is told to the test through a pipe, and nothing here returns once it
// has begun.
TEST(LateStakeChild, DISABLED_GameSideUntilKilled) {
  const char* role = std::getenv("HOSTLINK_LATE_CHILD");
  ASSERT_NE(role, nullptr) << "started by LateStakeAnswerJustBeforeAKillIsEndedAfterTheRestart";
  int port = 0, fromParent = -1, toParent = -1, used = 0;
  // %n stores how many characters were read and is not counted in the result, so 3 is a full match
  // and role + used is where the path starts.
  if (std::sscanf(role, "%d:%d:%d:%n", &port, &fromParent, &toParent, &used) != 3) _exit(4);
  HostLinkSettings settings = TestSettings(static_cast<uint16_t>(port));
  settings.openPlayFile = role + used;
  auto step = [&](char c) {
    if (write(toParent, &c, 1) != 1) _exit(3);
  };
  HWInterface cab("Velmorant.?", "1.0.15", settings);
  cab.SetStake(100);
  // The answer is held for longer than answerMs, so the call gives up and returns 1 although the
  // host has opened the play.
  if (cab.TakeStake(100) != 1) _exit(1);  // the first answer must be late
  step('a');
  if (!ReadStep(fromParent, 'g', 10000)) _exit(2);
  cab.SetStake(50);
  if (cab.TakeStake(50) != 0) _exit(1);
  // No EndPlay follows: the play has to be still open, with its 40 kept, when the process is
  // killed.
  cab.AddWin(40);
  step('b');
  while (cab.Client()->LatePlayCount() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  step('c');
  // Returning would destroy the interface and end the process in the ordinary way; the test needs
  // it to end by the signal.
  for (;;) pause();
}

// A second InitGlobalHWInterface keeps the existing object. The shutdown also clears the cabinet
// interface pointer, which would otherwise point at a destroyed object.
TEST_F(HWInterfaceTest, GlobalInterfaceIsBuiltOnce) {
  EXPECT_EQ(GlobalHWInterface, nullptr);
  InitGlobalHWInterface("Velmorant.?", "1.0.15", TestSettings(host.Port()));
  HWInterface* first = GlobalHWInterface;
  ASSERT_NE(first, nullptr);
  InitGlobalHWInterface("Velmorant.?", "1.0.15", TestSettings(host.Port()));
  EXPECT_EQ(GlobalHWInterface, first);
  SetCabinetInterface(GlobalHWInterface);
  EXPECT_EQ(GetCabinetInterface(), first);
  ShutdownGlobalHWInterface();
  EXPECT_EQ(GlobalHWInterface, nullptr);
  EXPECT_EQ(GetCabinetInterface(), nullptr);
}

}  // namespace
