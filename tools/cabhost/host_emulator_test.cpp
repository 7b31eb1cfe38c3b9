// What the game needs of its host beyond the messages, as the emulator does
// it: an answer to every end-of-play report (a play whose report goes
// unanswered stays open in the host's books, and the game reports it again
// until one comes), and a report repeated for one play id (the game killed at
// the instant it went out reports it again at its next start) confirmed and
// booked once; a play id used again for a new play books the new play. The
// game's side is the real host client over loopback TCP.
#include "tools/cabhost/host_emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "hostlink/cab_client.h"
#include "tools/cabhost/cabhost_test_support.h"

namespace {

using cabhost::HostEmulator;

using cabhost_test::Eventually;

CabClientTimeouts Short() {
  CabClientTimeouts t;
  t.handOverMs = 2000;
  t.answerMs = 600;
  t.sendMs = 500;
  return t;
}

TEST(HostEmulator, AnswersEveryEndOfPlayAndBooksARepeatedReportOnce) {
  HostEmulator host(0);
  ASSERT_TRUE(host.Listening());
  host.SetStartWallet(500, 0);
  CabClient client(LINK_CONNECTED, 24, 32, "127.0.0.1", host.Port(), Short());
  const char* const ini[] = {"ver=1.0.15", "appId=Velmorant.?"};
  ASSERT_TRUE(client.Initialise(2, ini));
  ASSERT_TRUE(Eventually([&] { return client.GetSpendable() == 500; }));

  // A report the host leaves unanswered: the play stays open in its books
  // and the game's, and the next report of it books it.
  cabhost::ReplyPolicy never;
  never.reply = cabhost::Reply::Never;
  host.SetPolicy(cabhost::RequestKind::EndPlay, never);
  ASSERT_TRUE(client.SendNewPlay(100));
  const int32_t first = client.GetPlayId();
  client.AddWin(25);
  EXPECT_FALSE(client.SendEndPlay()) << "no answer, not booked";
  EXPECT_EQ(host.GetLedger().openPlay, first);
  EXPECT_TRUE(client.HasOpenPlay()) << "kept to be reported again";
  host.SetPolicy(cabhost::RequestKind::EndPlay, cabhost::ReplyPolicy{});
  EXPECT_TRUE(client.SettleOpenPlay()) << "the report again, answered";
  EXPECT_EQ(host.GetLedger().openPlay, -1);
  EXPECT_EQ(host.BookedWins(), 25);

  // A report sent again for a play booked already: answered, booked once.
  ASSERT_TRUE(client.SendNewPlay(100));
  const int32_t second = client.GetPlayId();
  client.AddWin(40);
  ASSERT_TRUE(client.SendEndPlay());
  const std::string again = "endp?pId=" + std::to_string(second) + "&win=40";
  const CabClient::QueryResult repeated = client.QueryWithAnswer(again.c_str(), true, nullptr, false);
  EXPECT_GE(repeated.id, 0);
  EXPECT_EQ(repeated.answer.outcome, 1) << "the repeated report is answered, not refused";

  const HostEmulator::Ledger l = host.GetLedger();
  EXPECT_EQ(l.bookedPlays, 2);
  EXPECT_EQ(l.wins, 65) << "each play's win booked once";
  EXPECT_EQ(l.repeatedReports, 1);
  std::string why;
  EXPECT_TRUE(host.EveryPlayEndedOnce(&why)) << why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
  EXPECT_TRUE(host.ProtocolErrors().empty());
  EXPECT_EQ(host.FramesWith("endp").size(), 4u) << "every report reached the host";

  // A host that numbers its plays again: the id of a booked play comes
  // again for a new one, whose report books the new play.
  host.SetNextPlayId(second);
  ASSERT_TRUE(client.SendNewPlay(100));
  EXPECT_EQ(client.GetPlayId(), second);
  client.AddWin(15);
  ASSERT_TRUE(client.SendEndPlay());
  EXPECT_EQ(host.GetLedger().bookedPlays, 3);
  EXPECT_EQ(host.BookedWins(), 80) << "the new play's win booked";
  EXPECT_TRUE(host.EveryPlayEndedOnce(&why)) << why;
  EXPECT_TRUE(host.AccountsBalance(&why)) << why;
  EXPECT_TRUE(host.ProtocolErrors().empty());
}

// A game that closes its connection and opens the next at once, while the
// host is busy: both reach the host in one wake-up, and the new connection
// is the one that counts, not a second one beside the old.
TEST(HostEmulator, AConnectionOpenedAsTheLastClosesIsAnswered) {
  HostEmulator host(0);
  ASSERT_TRUE(host.Listening());
  host.SetStartWallet(500, 0);
  const char* const ini[] = {"ver=1.0.15", "appId=Velmorant.?"};
  {
    CabClient first(LINK_CONNECTED, 24, 32, "127.0.0.1", host.Port(), Short());
    ASSERT_TRUE(first.Initialise(2, ini));
    host.HoldIoFor(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the hold has begun
  }
  CabClientTimeouts patient = Short();
  patient.answerMs = 5000;  // past the hold, on a loaded machine too
  CabClient second(LINK_CONNECTED, 24, 32, "127.0.0.1", host.Port(), patient);
  EXPECT_TRUE(second.Initialise(2, ini)) << "the start-up of the next connection is answered";
  EXPECT_TRUE(host.ProtocolErrors().empty())
      << (host.ProtocolErrors().empty() ? "" : host.ProtocolErrors()[0]);
  EXPECT_EQ(host.Connections(), 2);
}

}  // namespace
