// The host client against the cabinet-host emulator over real loopback TCP,
// each test on its own free port, with short waits.
#include "hostlink/cab_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "hostlink/eventually_test_support.h"
#include "tools/cabhost/host_emulator.h"

namespace {

using cabhost::Frame;
using cabhost::HostEmulator;
using cabhost::Reply;
using cabhost::ReplyPolicy;
using cabhost::RequestKind;

// The frame marks are strings, not chars, so the expected raw frames can be built with plus signs
// around literals, as in STX + "2/newp?spend=100" + ETX.
const std::string STX(1, '\x02');
const std::string ETX(1, '\x03');

ReplyPolicy Policy(Reply reply) {
  ReplyPolicy p;
  p.reply = reply;
  return p;
}
ReplyPolicy Split(int pieces, int gapMs) {
  ReplyPolicy p;
  p.splitInto = pieces;
  p.splitGapMs = gapMs;
  return p;
}
ReplyPolicy Coalesced() {
  ReplyPolicy p;
  p.coalesce = true;
  return p;
}
ReplyPolicy Custom(const std::string& text) {
  ReplyPolicy p = Policy(Reply::Custom);
  p.custom = text;
  return p;
}

// The waits bound what a failing case costs: a stake or report that gets no answer returns after
// answerMs, 600 ms here, and IsPaying stops reporting a pay-out after payingMs, 400 ms. Tests that
// need an answer to arrive late pick a delay relative to answerMs, so changing it means checking
// those delays too.
CabClientTimeouts ShortTimeouts() {
  CabClientTimeouts t;
  t.handOverMs = 2000;
  t.answerMs = 600;
  t.sendMs = 500;
  t.payingMs = 400;
  return t;
}

// Atomic because the client raises errors from its I/O thread, for example when it parses "term",
// while the test thread reads the count. It stands at file scope because the callback takes no
// context argument.
std::atomic<int> errorCalls{0};
void CountError() { ++errorCalls; }

// Each test gets its own emulator, and the client is a local of the test body, so the client is
// destroyed before the host it talks to. The usual order is to set the host's wallet and policies,
// then Connect, then any record hook, then Start.
class CabClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Listening());
    // The counter is shared by the whole program, so counts left by an earlier test are cleared
    // here.
    errorCalls = 0;
  }
  // Uses EXPECT and not ASSERT for the connection, since ASSERT can only be used in functions
  // returning void.
  std::unique_ptr<CabClient> Connect(const CabClientTimeouts& timeouts = ShortTimeouts()) {
    auto client = std::make_unique<CabClient>(LINK_CONNECTED, 24, 32, "127.0.0.1", host.Port(), timeouts);
    client->SetErrorCallback(CountError);
    EXPECT_TRUE(host.WaitConnected(2000));
    return client;
  }
  // Sends the "ini" request and waits for its answer, which uses up request id 1. The first stake
  // after it therefore goes out as id 2, a number that later expectations rely on.
  void Start(CabClient& client) {
    const char* params[] = {"ver=1.0.15", "appId=Velmorant.?"};
    ASSERT_TRUE(client.Initialise(2, params));
  }
  HostEmulator host{0};
};

// Checks the exact bytes of the first two requests. Initialise puts "&" after each parameter,
// which is why the text ends in "?&"; with "1/" in front and the two frame marks the first message
// is 37 bytes. The lamp request goes out under id 0 because nobody waits for its answer.
TEST_F(CabClientTest, StartUpBytesIdsAndLampInit) {
  host.SetStartWallet(500, 40);
  host.SetCategory("B4");
  host.SetRtp(85);
  auto client = Connect();
  Start(*client);
  // The answer is in before Initialise returns.
  EXPECT_EQ(client->GetSpendable(), 500);
  EXPECT_EQ(client->GetBank(), 40);
  EXPECT_EQ(client->GetHostVersionLetters(), "QVX");
  EXPECT_EQ(client->GetHostVersionNumber(), 5);
  // ReadCategory looks at two characters: a leading B gives 1, and only "B3" gives 2, so "B4"
  // reads as 1.
  EXPECT_EQ(client->GetCategory(), 1);
  EXPECT_EQ(client->GetRtp(), 85);
  EXPECT_FALSE(client->IsHostIncompatible("QVX", 5));

  int32_t all[28];
  for (int i = 0; i < 28; ++i) all[i] = i;
  // Forcing puts all 28 outputs in the mask whatever state is recorded for them. Bits 0 to 27 set
  // make 2^28 - 1 = 268435455, the number in the expected text.
  EXPECT_TRUE(client->OutputArray(OUTPUT_OFF, 28, all, true));
  ASSERT_GE(host.WaitFrame("sops", 1000), 0);
  auto frames = host.Frames();
  ASSERT_EQ(frames.size(), 2u);
  const std::string ini =
      "\x02"
      "1/ini?ver=1.0.15&appId=Velmorant.?&\x03";
  EXPECT_EQ(frames[0].raw, ini);
  EXPECT_EQ(frames[0].raw.size(), 37u);
  EXPECT_EQ(frames[1].raw,
            "\x02"
            "0/sops?ops=268435455&state=0\x03");
  // The id-less request still used up id 2.
  EXPECT_EQ(client->GetNextId(), 3);

  // Deduplication, out-of-range outputs, and the state each lamp ends in.
  int32_t lamp7 = 7, lamp32 = 32, minus = -1;
  // OutputArray returns false when no bit is left in its mask. Lamp 7 was recorded as off by the
  // request above, and outputs outside the valid range are skipped, so none of these three calls
  // sends anything.
  EXPECT_FALSE(client->Output(OUTPUT_OFF, 1, &lamp7)) << "already off";
  EXPECT_FALSE(client->Output(OUTPUT_ON, 1, &lamp32)) << "output 32";
  EXPECT_FALSE(client->Output(OUTPUT_ON, 1, &minus)) << "output -1";
  EXPECT_TRUE(client->Output(OUTPUT_FLASH1, 1, &lamp7));
  EXPECT_FALSE(client->Output(OUTPUT_FLASH1, 1, &lamp7)) << "repeat";
  // Lamp 7 alone is bit 7, hence 1 << 7 = 128. The state is recorded only after a successful send,
  // which is what makes the repeat above a duplicate.
  ASSERT_GE(host.WaitFrame("sops?ops=128&state=5", 1000), 0);
  EXPECT_EQ(host.LampState(7), 5u);
  EXPECT_TRUE(host.ProtocolErrors().empty()) << host.ProtocolErrors().front();
}

// The number is read from the fifth character on, after three letters and one separator of any
// kind. So the dash in "QVX-12" is not a sign and the version is 12. "QV" is shorter than five
// characters and is stored as empty letters with version 0, which fails the comparison of the
// letters.
TEST_F(CabClientTest, VersionGate) {
  struct Row {
    const char* version;
    bool compatible;
  } rows[] = {
      {"QVX.5", true}, {"QVX-12", true}, {"QVX.4", false}, {"ABC.9", false}, {"", false}, {"QV", false},
  };
  for (const Row& row : rows) {
    HostEmulator h(0);
    h.SetVersion(row.version);
    CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", h.Port(), ShortTimeouts());
    const char* params[] = {"ver=1.0.15", "appId=Velmorant.?"};
    // Start-up succeeds even with a host the game cannot use: an answer of any version satisfies
    // Initialise, and the caller has to ask IsHostIncompatible separately.
    ASSERT_TRUE(client.Initialise(2, params)) << row.version;
    EXPECT_EQ(!client.IsHostIncompatible("QVX", 5), row.compatible) << "version '" << row.version << "'";
  }
}

TEST_F(CabClientTest, NoHostListening) {
  uint16_t port = host.Port();
  {
    // A port with nobody behind it: take a free one and let it go.
    HostEmulator gone(0);
    port = gone.Port();
  }
  CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", port, ShortTimeouts());
  EXPECT_EQ(client.GetLinkMode(), LINK_FAILED);
  const char* params[] = {"ver=1.0.15", "appId=Velmorant.?"};
  EXPECT_FALSE(client.Initialise(2, params)) << "a request that cannot leave is not handed over";
  // With no answer the version letters are still empty, so a host that was not reached counts as
  // incompatible too.
  EXPECT_TRUE(client.IsHostIncompatible("QVX", 5));
  EXPECT_FALSE(client.SendNewPlay(100));
}

// Follows one play through its ids and sums. The requests take ids 1 (ini), 2 (newp) and 3 (endp),
// while 1000 is the play id the host named in its answer; the end of play must carry that one.
TEST_F(CabClientTest, OneGameWithIdsAndAccounts) {
  host.SetStartWallet(300, 0);
  auto client = Connect();
  Start(*client);
  ASSERT_TRUE(client->SendNewPlay(100));
  EXPECT_EQ(client->GetSpendable(), 200) << "the answer arrived before the stake counted";
  EXPECT_EQ(client->GetPlayId(), 1000);
  // AddWin returns the bank plus the pending win, here 0 + 250. Refused amounts return the same
  // sum unchanged, so the return value alone does not tell whether a win was taken.
  EXPECT_EQ(client->AddWin(250), 250);
  EXPECT_EQ(client->AddWin(-40), 250) << "a negative win is refused";
  ASSERT_TRUE(client->SendEndPlay());
  EXPECT_EQ(client->GetPendingWin(), 0);
  EXPECT_EQ(client->GetBank(), 250);
  EXPECT_EQ(client->AddWin(10), 250) << "no win outside a play";
  // The stake's answered flag is still set after the play was booked, so the call passes that
  // check, and SettleOpenPlay finds nothing to report and returns true. The single "endp" frame
  // asserted below confirms it.
  EXPECT_TRUE(client->SendEndPlay()) << "a second report with no play open sends nothing";

  auto newp = host.FramesWith("newp");
  auto endp = host.FramesWith("endp");
  ASSERT_GE(newp.size(), 1u);
  ASSERT_EQ(endp.size(), 1u);
  EXPECT_EQ(newp[0].raw, STX + "2/newp?spend=100" + ETX);
  EXPECT_EQ(endp[0].raw, STX + "3/endp?pId=1000&win=250" + ETX);
  EXPECT_EQ(host.Bank(), 250);

  // The host may hand out the next id.
  host.PushSettings("mId=50");
  // The push is parsed on the I/O thread, so the stake has to wait for it; sent too early it would
  // go out as id 4, the next in the client's own count.
  ASSERT_TRUE(Eventually([&] { return client->GetNextId() == 50; }));
  ASSERT_TRUE(client->SendNewPlay(25));
  EXPECT_EQ(host.FramesWith("newp").back().id, 50);
  std::string why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
  EXPECT_TRUE(host.ProtocolErrors().empty()) << host.ProtocolErrors().front();
}

// A stake is taken only if the answer matches the request, is not a refusal and names a play. The
// last row gets a proper answer without "pId=", which still must not open a play.
TEST_F(CabClientTest, StakeOnlyCountsOnceTheHostAccepts) {
  struct Row {
    const char* name;
    ReplyPolicy policy;
    bool taken;
  } rows[] = {
      {"at once", Policy(Reply::AtOnce), true},
      {"split in three", Split(3, 15), true},
      {"coalesced with a push", Coalesced(), true},
      {"refused", Policy(Reply::Fail), false},
      {"never", Policy(Reply::Never), false},
      {"wrong id", Policy(Reply::WrongId), false},
      {"no play id", Custom("newp?spendable=0"), false},
  };
  for (const Row& row : rows) {
    HostEmulator h(0);
    h.SetStartWallet(100, 0);
    h.SetPolicy(RequestKind::NewPlay, row.policy);
    CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", h.Port(), ShortTimeouts());
    const char* params[] = {"ver=1.0.15", "appId=Velmorant.?"};
    ASSERT_TRUE(client.Initialise(2, params)) << row.name;
    if (row.policy.coalesce) {
      // The held answer goes out with the next message the host sends.
      std::thread push([&] {
        h.WaitFrame("newp", 1000);
        h.SetInputs(0);
      });
      EXPECT_EQ(client.SendNewPlay(100), row.taken) << row.name;
      push.join();
    } else {
      EXPECT_EQ(client.SendNewPlay(100), row.taken) << row.name;
    }
    EXPECT_EQ(client.HasOpenPlay(), row.taken) << row.name;
    // Passing -1 reads the flag, and any other value stores it. The flag is shared by all clients
    // in the process; each row sees its own result because a failed stake stores a refusal over
    // the previous row's success.
    EXPECT_EQ(NewPlayAnswered(-1), row.taken) << row.name;
  }
}

TEST_F(CabClientTest, RefusedEndOfPlayKeepsTheWinUntilBooked) {
  host.SetStartWallet(100, 0);
  host.SetPolicy(RequestKind::EndPlay, Policy(Reply::Never));
  CabClient::OpenPlayRecord saved;
  // Values no play would have, so a hook that was not called cannot be mistaken for one that was.
  saved.playId = -2;
  saved.win = -2;
  auto hook = [](void* ctx, const CabClient::OpenPlayRecord& r) {
    *static_cast<CabClient::OpenPlayRecord*>(ctx) = r;
  };
  {
    // The inner scope plays the part of one run of the game: when it ends the client is gone, and
    // only the record in saved carries the play over to the next run.
    auto client = Connect();
    client->SetPlayRecordHook(hook, &saved);
    Start(*client);
    ASSERT_TRUE(client->SendNewPlay(100));
    client->AddWin(400);
    EXPECT_TRUE(saved.open);
    EXPECT_EQ(saved.win, 400);
    EXPECT_FALSE(client->SendEndPlay()) << "no answer: not booked";
    EXPECT_EQ(client->GetPendingWin(), 400);
    // SendNewPlay settles the open play before it stakes, so this call reports the play again,
    // waits out another answerMs and gives up without sending a stake.
    EXPECT_FALSE(client->SendNewPlay(25)) << "no new play while the last win is unbooked";
    EXPECT_TRUE(saved.open);
  }
  ASSERT_TRUE(host.WaitDisconnected(2000));
  // The next start reports the kept play before anything else.
  host.SetPolicy(RequestKind::EndPlay, Policy(Reply::AtOnce));
  auto client = Connect();
  client->SetPlayRecordHook(hook, &saved);
  // The record's win becomes the pending win again, so the report after the restart names play
  // 1000 with 400 from the record alone.
  client->RestoreOpenPlay(saved);
  Start(*client);
  const size_t before = host.Frames().size();
  // SettleOpenPlay is called directly because SendEndPlay first asks whether a stake was answered,
  // which says nothing about a play restored from a record.
  EXPECT_TRUE(client->SettleOpenPlay());
  auto frames = host.Frames();
  ASSERT_GT(frames.size(), before);
  EXPECT_EQ(frames[before].text, "endp?pId=1000&win=400");
  EXPECT_FALSE(saved.open);
  EXPECT_EQ(host.Bank(), 400);
  EXPECT_EQ(host.OpenPlayId(), -1);
  std::string why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
}

// A refused report quits the game; one left unanswered is resent at the next
// stake instead. Either way the play stays kept with its win.
TEST_F(CabClientTest, RefusedEndOfPlayQuitsTheGameAndAnUnansweredOneDoesNot) {
  struct Row {
    const char* name;
    Reply reply;
    bool quits;
  } rows[] = {{"refused", Reply::Fail, true}, {"unanswered", Reply::Never, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostEmulator h(0);
    h.SetStartWallet(100, 0);
    h.SetPolicy(RequestKind::EndPlay, Policy(row.reply));
    // Both rows share the counter, so it has to start from zero in each for the comparison with
    // quits to hold.
    errorCalls = 0;
    CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", h.Port(), ShortTimeouts());
    client.SetErrorCallback(CountError);
    const char* params[] = {"ver=1.0.15", "appId=Velmorant.?"};
    ASSERT_TRUE(client.Initialise(2, params));
    ASSERT_TRUE(client.SendNewPlay(100));
    client.AddWin(300);
    EXPECT_FALSE(client.SendEndPlay());
    // Only a refusal reaches RaiseRefusal in EndOnePlay. A report that times out merely returns
    // false, which leaves the client running and able to send it again.
    EXPECT_EQ(client.IsTerminated(), row.quits);
    EXPECT_EQ(errorCalls.load() > 0, row.quits) << "the game is told to quit";
    EXPECT_TRUE(client.HasOpenPlay()) << "the play is kept until the host books it";
    EXPECT_EQ(client.GetPendingWin(), 300);
  }
}

// "term" while the report waits for its answer ends the wait: the play is
// kept, and the next start reports it.
TEST_F(CabClientTest, TermEndsTheWaitForAnUnansweredEndOfPlay) {
  host.SetStartWallet(100, 0);
  host.SetPolicy(RequestKind::EndPlay, Policy(Reply::Never));
  // An answer wait far longer than the test's bound below.
  CabClientTimeouts timeouts = ShortTimeouts();
  timeouts.answerMs = 120000;
  CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", host.Port(), timeouts);
  client.SetErrorCallback(CountError);
  Start(client);
  ASSERT_TRUE(client.SendNewPlay(100));
  client.AddWin(200);
  // Waiting for the "endp" frame makes sure that "term" arrives while the report is already
  // waiting, not before it is sent.
  std::thread term([&] {
    if (host.WaitFrame("endp", 10000) >= 0) host.Term();
  });
  auto report = std::async(std::launch::async, [&] { return client.SendEndPlay(); });
  // The answer wait is 120 s, so a return within 30 s can only come from the "term" and not from
  // the timeout.
  const bool returned = report.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Joined before the assertion, because a failed ASSERT leaves the function and destroying a
  // thread that is still joinable ends the program.
  term.join();
  ASSERT_TRUE(returned) << "the report still waits for its answer after term";
  EXPECT_FALSE(report.get()) << "not booked";
  EXPECT_TRUE(client.IsTerminated());
  EXPECT_TRUE(client.HasOpenPlay());
  EXPECT_EQ(client.GetPendingWin(), 200);
}

// A win the game has decided but not yet added (it is still counting it up)
// is kept with the open play, so a run that ends there pays it at the next
// start; once added it is the play's win as before, never paid twice.
TEST_F(CabClientTest, DecidedWinIsKeptUntilAddedAndPaidAfterARestart) {
  // Covers exactly the two stakes of 100 this test makes.
  host.SetStartWallet(200, 0);
  CabClient::OpenPlayRecord saved;
  auto hook = [](void* ctx, const CabClient::OpenPlayRecord& r) {
    *static_cast<CabClient::OpenPlayRecord*>(ctx) = r;
  };
  {
    auto client = Connect();
    client->SetPlayRecordHook(hook, &saved);
    Start(*client);
    // Settled normally: the decided win, then the same win added.
    ASSERT_TRUE(client->SendNewPlay(100));
    client->NoteDecidedWin(200);
    EXPECT_TRUE(saved.open);
    EXPECT_EQ(saved.win, 200) << "the decided win is kept with the play";
    EXPECT_EQ(client->GetPendingWin(), 0) << "but is not pending: the bank does not show it yet";
    // The record holds pending plus decided win. AddWin moves the amount into the pending win and
    // clears the decided one, so the sum stays 200; without that clearing the record would show
    // 400.
    client->AddWin(200);
    EXPECT_EQ(saved.win, 200) << "added: the same win, once";
    ASSERT_TRUE(client->SendEndPlay());
    EXPECT_EQ(host.Bank(), 200);
    // With no play open NoteDecidedWin returns before it calls the hook, so saved still holds what
    // the settlement wrote.
    client->NoteDecidedWin(500);
    EXPECT_FALSE(saved.open) << "no play open: nothing is kept";
    // The next play's run ends while its win is counted up.
    ASSERT_TRUE(client->SendNewPlay(100));
    client->NoteDecidedWin(300);
    EXPECT_EQ(saved.win, 300);
  }
  ASSERT_TRUE(host.WaitDisconnected(2000));
  auto client = Connect();
  client->SetPlayRecordHook(hook, &saved);
  // Only the record's total comes back: the decided 300 is restored as the pending win, and the
  // settlement below pays it like an added one.
  client->RestoreOpenPlay(saved);
  Start(*client);
  EXPECT_TRUE(client->SettleOpenPlay());
  const auto endp = host.FramesWith("endp");
  // The host's frame list spans both connections, so the first run's report is counted here along
  // with the one after the restart. Together they bring the bank to 200 + 300 = 500.
  ASSERT_EQ(endp.size(), 2u);
  EXPECT_EQ(endp[0].text, "endp?pId=1000&win=200");
  EXPECT_EQ(endp[1].text, "endp?pId=1001&win=300") << "the decided win is paid after the restart";
  EXPECT_EQ(host.Bank(), 500);
  EXPECT_FALSE(saved.open);
  std::string why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
}

TEST_F(CabClientTest, LateStakeAnswerClosesThePlayItOpened) {
  host.SetStartWallet(200, 0);
  // The host sends the answer on its own time, long after the client's
  // answer wait has run out.
  ReplyPolicy late;
  // Five times the 600 ms answer wait, so SendNewPlay has long given up when the answer comes.
  late.delayMs = 3000;
  host.SetPolicy(RequestKind::NewPlay, late);
  auto client = Connect();
  Start(*client);
  EXPECT_FALSE(client->SendNewPlay(100));
  // The late play is kept a moment after its id is read; a stake sent in
  // between would go before that play's end and the host would refuse it.
  ASSERT_TRUE(Eventually([&] { return client->LatePlayCount() == 1; }, 10000));
  EXPECT_EQ(client->GetPlayId(), 1000);
  host.SetPolicy(RequestKind::NewPlay, ReplyPolicy{});
  // This stake first ends the late play 1000 with no win and only then goes out, so the host opens
  // it as play 1001.
  ASSERT_TRUE(client->SendNewPlay(50));
  auto endp = host.FramesWith("endp");
  ASSERT_EQ(endp.size(), 1u);
  EXPECT_EQ(endp[0].text, "endp?pId=1000&win=0");
  EXPECT_EQ(client->GetPlayId(), 1001);
  std::string why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
  EXPECT_TRUE(host.ProtocolErrors().empty()) << host.ProtocolErrors().front();
}

// What the open-play record was told, from either thread.
struct RecordSeen {
  // The hook runs on the I/O thread when a late play is noted and on the calling thread when a
  // play is opened, won or settled.
  std::mutex mutex;
  CabClient::OpenPlayRecord last;
  // The highest count seen. The last record ends at zero once everything is booked, so it alone
  // could not show that a late play had been recorded.
  int32_t mostLate = 0;
};
// The client calls this while it holds its play lock, so it only copies values and must not call
// back into methods such as HasOpenPlay that take the same lock.
void SeeRecord(void* context, const CabClient::OpenPlayRecord& record) {
  auto* seen = static_cast<RecordSeen*>(context);
  std::lock_guard lock(seen->mutex);
  seen->last = record;
  seen->mostLate = std::max(seen->mostLate, record.lateCount);
}

TEST_F(CabClientTest, LateStakeAnswersEndEveryPlayOnce) {
  // The first stake's answer is held past the client's wait and let go at a
  // chosen point; every play the host opened must be ended once, the late
  // ones with no win.
  enum class Lands { BeforeNextStake, WhileNextStakeInFlight, AfterNextPlayEnded, TwoBeforeNextStake };
  struct Played {
    int32_t id;
    int32_t win;
  };
  struct Row {
    const char* name;
    Lands lands;
    std::vector<Played> ledger;  // what the host must have booked, in order of opening
  } rows[] = {
      {"before the next stake", Lands::BeforeNextStake, {{1000, 0}, {1001, 30}}},
      {"while the next stake is in flight", Lands::WhileNextStakeInFlight, {{1000, 0}, {1001, 30}}},
      {"after the next play ended", Lands::AfterNextPlayEnded, {{1000, 0}, {1001, 30}, {1002, 0}}},
      {"two late answers before the next stake",
       Lands::TwoBeforeNextStake,
       {{1000, 0}, {1001, 0}, {1002, 10}}},
  };
  for (const Row& row : rows) {
    HostEmulator h(0);
    h.SetStartWallet(1000, 0);
    ReplyPolicy held;
    held.delayMs = 60000;  // until the test lets it go
    h.SetPolicy(RequestKind::NewPlay, held);
    CabClientTimeouts timeouts = ShortTimeouts();
    // Long enough for the in-flight case, where the late answer has to land and the second stake's
    // own answer has to be let go before that stake gives up.
    timeouts.answerMs = 1000;
    CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", h.Port(), timeouts);
    RecordSeen seen;
    client.SetPlayRecordHook(SeeRecord, &seen);
    const char* params[] = {"ver=1.0.15", "appId=Velmorant.?"};
    ASSERT_TRUE(client.Initialise(2, params)) << row.name;
    ASSERT_FALSE(client.SendNewPlay(100)) << row.name << ": its answer is late";

    // Lets go of held answers and waits until the I/O thread has kept their plays. The second
    // argument is the total number of late plays expected afterwards, not the increase.
    auto land = [&](int count, int32_t lateAfter) {
      EXPECT_EQ(h.DeliverDelayedNow(count), count) << row.name;
      EXPECT_TRUE(Eventually([&] { return client.LatePlayCount() == lateAfter; })) << row.name;
    };
    // One whole play. Its stake first ends any late plays, and its end reports the play's own win
    // before any late plays that arrived meanwhile.
    auto play = [&](int32_t stake, int32_t win) {
      ASSERT_TRUE(client.SendNewPlay(stake)) << row.name;
      client.AddWin(win);
      ASSERT_TRUE(client.SendEndPlay()) << row.name;
    };
    switch (row.lands) {
      case Lands::BeforeNextStake:
        land(1, 1);
        h.SetPolicy(RequestKind::NewPlay, ReplyPolicy{});
        play(50, 30);
        break;
      case Lands::WhileNextStakeInFlight: {
        // The next stake's answer is held as well, and goes once the late one
        // has landed.
        bool taken = false;
        std::thread stake([&] { taken = client.SendNewPlay(50); });
        // The first answer may only be released once the host has the second stake; otherwise this
        // case would turn into the one before it.
        EXPECT_TRUE(Eventually([&] { return h.FramesWith("newp").size() == 2; })) << row.name;
        land(1, 1);
        EXPECT_EQ(h.DeliverDelayedNow(1), 1) << row.name;
        stake.join();
        ASSERT_TRUE(taken) << row.name;
        client.AddWin(30);
        // Reports play 1001 with its 30 first and the late play 1000 with 0 after it. The ledger
        // still lists 1000 first, because it follows the order of opening.
        ASSERT_TRUE(client.SendEndPlay()) << row.name;
        break;
      }
      case Lands::AfterNextPlayEnded:
        h.SetPolicy(RequestKind::NewPlay, ReplyPolicy{});
        play(50, 30);
        // The late play arrives with no play open and stays kept until the next stake, which ends
        // it. It is play 1000 although 1001 was answered and ended earlier, since the host numbers
        // plays as the stakes reach it.
        land(1, 1);
        play(25, 0);
        break;
      case Lands::TwoBeforeNextStake:
        // The answers are still held, so this stake times out as well and leaves two abandoned
        // requests. The next play then ends 1000 and 1001 with no win before it opens 1002.
        ASSERT_FALSE(client.SendNewPlay(50)) << row.name << ": late as well";
        land(2, 2);
        h.SetPolicy(RequestKind::NewPlay, ReplyPolicy{});
        play(25, 10);
        break;
    }

    const std::vector<cabhost::PlayEntry> plays = h.Plays();
    ASSERT_EQ(plays.size(), row.ledger.size()) << row.name;
    for (size_t i = 0; i < plays.size(); ++i) {
      EXPECT_EQ(plays[i].id, row.ledger[i].id) << row.name << ", play " << i;
      EXPECT_EQ(plays[i].ends, 1) << row.name << ", play " << plays[i].id << " ended this often";
      EXPECT_EQ(plays[i].win, row.ledger[i].win) << row.name << ", play " << plays[i].id;
    }
    std::string why;
    EXPECT_TRUE(h.EveryPlayEndedOnce(&why)) << row.name << ": " << why;
    EXPECT_TRUE(h.AccountsBalance(&why)) << row.name << ": " << why;
    EXPECT_TRUE(h.ProtocolErrors().empty()) << row.name << ": " << h.ProtocolErrors().front();
    EXPECT_FALSE(client.HasOpenPlay()) << row.name;
    // The client is still alive here, so its I/O thread could still call the hook while the record
    // is read.
    std::lock_guard lock(seen.mutex);
    EXPECT_GE(seen.mostLate, 1) << row.name << ": the late play was kept in the record";
    EXPECT_EQ(seen.last.lateCount, 0) << row.name << ": and left it once booked";
    EXPECT_FALSE(seen.last.open) << row.name;
  }
}

// Without an accepted stake there is no play id to report. SendEndPlay raises the refusal itself,
// which terminates the client and calls the error callback, and no "endp" leaves for the host.
TEST_F(CabClientTest, EndOfPlayWithoutAnAnsweredStakeIsRefused) {
  auto client = Connect();
  Start(*client);
  EXPECT_FALSE(client->SendEndPlay());
  EXPECT_TRUE(client->IsTerminated());
  EXPECT_EQ(errorCalls, 1);
  EXPECT_TRUE(host.FramesWith("endp").empty());
}

TEST_F(CabClientTest, TermAndDroppedConnection) {
  host.SetStartWallet(100, 0);
  auto client = Connect();
  Start(*client);
  host.Term();
  // The client marks itself terminated a moment before it tells the game,
  // so the wait covers both.
  ASSERT_TRUE(Eventually([&] { return client->IsTerminated() && errorCalls > 0; }));
  EXPECT_EQ(errorCalls, 1);
  client.reset();
  ASSERT_TRUE(host.WaitDisconnected(2000));

  auto second = Connect();
  Start(*second);
  host.SetInputs(1u << 7);
  // Passing -1 reads the input; any other value sets a latch that the next read consumes. Nothing
  // is latched here, so true means that the host's mask arrived.
  ASSERT_TRUE(Eventually([&] { return second->ReadInput(7, -1); }));
  host.Reset();
  ASSERT_TRUE(Eventually([&] { return second->IsLinkLost(); }));
  EXPECT_FALSE(second->ReadInput(7, -1)) << "inputs are cleared when the link dies";
  // The count runs on from the first client: one call for the "term", and at least one more for
  // the lost connection.
  EXPECT_GE(errorCalls, 2);
  EXPECT_FALSE(second->SendNewPlay(25));
  int32_t lamp = 0;
  EXPECT_FALSE(second->Output(OUTPUT_ON, 1, &lamp)) << "sending on a dead link reports failure";
}

TEST_F(CabClientTest, HostileStream) {
  host.SetStartWallet(0, 0);
  auto client = Connect();
  Start(*client);
  const std::string longBody(1500, 'x');
  std::string burst;
  // Repeats small input frames until they exceed 2100 bytes. They leave the credit alone, so only
  // the wallet frame sent after them can complete the row.
  for (int i = 0; burst.size() < 2100; ++i)
    burst += HostEmulator::Framed(0, "ips?closed=" + std::to_string(i % 2));
  struct Row {
    const char* name;
    std::vector<std::string> pieces;
    // A different credit in every row, so that no row can pass on the value left by the row before
    // it.
    int32_t credit;
  } rows[] = {
      {"junk before", {"junk" + HostEmulator::Framed(0, "wallet?spendable=11")}, 11},
      {"lone ETX and ETX pair", {ETX + ETX + HostEmulator::Framed(0, "wallet?spendable=12")}, 12},
      {"STX without ETX, then a frame",
       {STX + "0/wallet?spend", HostEmulator::Framed(0, "wallet?spendable=13")},
       13},
      {"split in the middle", {STX + "0/wallet?spen", "dable=14" + ETX}, 14},
      {"merged",
       {HostEmulator::Framed(0, "wallet?spendable=1") + HostEmulator::Framed(0, "wallet?spendable=15")},
       15},
      {"over-long then a frame", {STX + longBody + ETX + HostEmulator::Framed(0, "wallet?spendable=16")}, 16},
      {"2 KB burst", {burst + HostEmulator::Framed(0, "wallet?spendable=17")}, 17},
      {"NUL inside",
       {STX + "0/wallet?spendable=9" + std::string(1, '\0') + "&bank=5" + ETX,
        HostEmulator::Framed(0, "wallet?spendable=18")},
       18},
  };
  for (const Row& row : rows) {
    // Each piece is sent separately with a 15 ms gap, so a frame can reach the client in parts.
    host.SendPieces(row.pieces, 15);
    EXPECT_TRUE(Eventually([&] { return client->GetSpendable() == row.credit; }))
        << row.name << ": credit " << client->GetSpendable();
  }
  EXPECT_EQ(client->GetBank(), 0) << "text after a NUL is not read";
  EXPECT_GE(client->DroppedMessages(), 1);
  EXPECT_FALSE(client->IsLinkLost());
  // The link still works both ways.
  host.AddCredit(100);
  // The wallet frames above were raw text and did not touch the host's own account, so adding 100
  // to its empty wallet reports 100 and not 118.
  ASSERT_TRUE(Eventually([&] { return client->GetSpendable() == 100; }));
  ASSERT_TRUE(client->SendNewPlay(25));
}

TEST_F(CabClientTest, UnansweredRequestsDoNotFillTheWaitList) {
  host.SetStartWallet(100, 500);
  host.SetPolicy(RequestKind::Transfer, Policy(Reply::Never));
  host.SetStrict(false);
  auto client = Connect();
  Start(*client);
  // SendTransfer does not wait for an answer, so without a bound on the wait list each of these
  // requests could leave an entry behind.
  for (int i = 0; i < 300; ++i) client->SendTransfer();
  EXPECT_LE(client->WaitListCount(), 1);
  EXPECT_FALSE(TransferAnswered(-1));
  EXPECT_TRUE(client->SendNewPlay(25)) << "a stake is still awaited and confirmed";
}

TEST_F(CabClientTest, PayingIsBounded) {
  auto client = Connect();
  Start(*client);
  host.PushSettings("paying=1");
  // The pay-out shows as active only during the 400 ms after "paying" first turned nonzero. The
  // stored value stays 1 after that; IsPaying compares the elapsed time and returns 0.
  ASSERT_TRUE(Eventually([&] { return client->IsPaying() != 0; }));
  // The host never ends the pay-out: the client stops counting it.
  EXPECT_TRUE(Eventually([&] { return client->IsPaying() == 0; }, 3000));
}

}  // namespace
