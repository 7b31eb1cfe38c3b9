// The answer parser on its own: one message body at a time, no socket.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hostlink/cab_client.h"

namespace {

// Both start at -1, a value no row expects here, so a match proves that the handler ran. SetUp
// does not reset them.
std::atomic<int32_t> lastCategory{-1};
std::atomic<int32_t> lastRtp{-1};
void TakeCategory(int32_t c) { lastCategory = c; }
void TakeRtp(int32_t r) { lastRtp = r; }

struct ParserTest : ::testing::Test {
  CabClient client{LINK_LOOPBACK, 24, 32, "127.0.0.1", 0};
  void SetUp() override {
    client.SetCategoryHandler(TakeCategory);
    client.SetRtpHandler(TakeRtp);
  }
};

// The rows run top to bottom on one client, and many expect what an earlier row left behind. The
// overflowing spendable and the one made of letters both leave the earlier 120, and the row with
// pid and Bank still finds play id 77 and bank 2, since keys are case-sensitive. Moving or
// removing a row can break ones further down.
TEST_F(ParserTest, KeysAndValues) {
  struct Row {
    const char* message;
    std::function<bool(const CabClient&)> check;
  } rows[] = {
      {"0/ips?closed=5", [](const CabClient& c) { return c.GetBankWithWin() == 0; }},
      {"0/wallet?spendable=120&credit=120&bank=30",
       [](const CabClient& c) {
         return c.GetSpendable() == 120 && c.GetCredit() == 120 && c.GetBank() == 30;
       }},
      {"0/wallet?spendable=99999999999", [](const CabClient& c) { return c.GetSpendable() == 120; }},
      {"0/wallet?bank=-5&collectable=-1&transferable=-1",
       [](const CabClient& c) {
         return c.GetBank() == 30 && c.GetCollectable() == 0 && c.GetTransferable() == 0;
       }},
      {"0/wallet?spendable=abc", [](const CabClient& c) { return c.GetSpendable() == 120; }},
      {"0/wallet?category=B3", [](const CabClient& c) { return c.GetCategory() == 2 && lastCategory == 2; }},
      {"0/wallet?category=b4", [](const CabClient& c) { return c.GetCategory() == 1 && lastCategory == 1; }},
      {"0/wallet?category=B", [](const CabClient& c) { return c.GetCategory() == 1; }},
      {"0/wallet?category=C", [](const CabClient& c) { return c.GetCategory() == 0 && lastCategory == 0; }},
      {"0/wallet?category=B4&category=", [](const CabClient& c) { return c.GetCategory() == 0; }},
      {"0/wallet?rtp=99", [](const CabClient& c) { return c.GetRtp() == 99 && lastRtp == 99; }},
      {"0/wallet?rtp=85", [](const CabClient& c) { return c.GetRtp() == 85 && lastRtp == 85; }},
      {"0/wallet?varsRoot=C:\\Data", [](const CabClient& c) { return c.GetVarsRoot() == "C:\\Data\\"; }},
      {"0/wallet?varsRoot=C:\\Data\\&bank=1",
       [](const CabClient& c) { return c.GetVarsRoot() == "C:\\Data\\"; }},
      {"0/wallet?varsRoot=", [](const CabClient& c) { return c.GetVarsRoot() == "\\"; }},
      {"0/ini?ver=QVX.7",
       [](const CabClient& c) {
         // The text splits into letters, a separator and a number; the next row shows that a dash
         // separates as well as a dot.
         return c.GetHostVersionLetters() == "QVX" && c.GetHostVersionNumber() == 7;
       }},
      {"0/ini?ver=QVX-12&bank=2", [](const CabClient& c) { return c.GetHostVersionNumber() == 12; }},
      {"0/ini?ver=Q",
       [](const CabClient& c) { return c.GetHostVersionLetters().empty() && c.GetHostVersionText() == "Q"; }},
      {"0/ini?ver=QVX.x\x01",
       [](const CabClient& c) {
         // With no number after the separator the letters are dropped too; only the text is kept,
         // its control byte shown as a question mark.
         return c.GetHostVersionLetters().empty() && c.GetHostVersionNumber() == 0 &&
                c.GetHostVersionText() == "QVX.x?";
       }},
      {"0/ini?ver=QVX.99999999999", [](const CabClient& c) { return c.GetHostVersionNumber() == 0; }},
      {"0/wallet?mId=40", [](const CabClient& c) { return c.GetNextId() == 40; }},
      {"0/wallet?mId=-1", [](const CabClient& c) { return c.GetNextId() == 40; }},
      {"0/wallet?mId=0", [](const CabClient& c) { return c.GetNextId() == 40; }},
      {"0/wallet?mId=2147483647", [](const CabClient& c) { return c.GetNextId() == 40; }},
      {"0/wallet?pId=77", [](const CabClient& c) { return c.GetPlayId() == 77; }},
      {"0/wallet?pId=-3", [](const CabClient& c) { return c.GetPlayId() == 77; }},
      {"0/wallet?mode=kiosk\x01&platformId=pf&action=a&reason=r",
       [](const CabClient& c) {
         return c.GetMode() == "kiosk?" && c.GetPlatformId() == "pf" && c.GetAction() == "a" &&
                c.GetReason() == "r";
       }},
      {"0/wallet?cursor=1&border=1&gsounds=40",
       [](const CabClient& c) { return c.IsCursorShown() && c.GetBorder() && c.GetGameSounds() == 40; }},
      {"0/wallet?cursor=x&border=0", [](const CabClient& c) { return !c.IsCursorShown() && !c.GetBorder(); }},
      {"0/wallet?pid=5&Bank=9&userpwd=secret&username=me",
       [](const CabClient& c) { return c.GetPlayId() == 77 && c.GetBank() == 2; }},
      {"0/wallet? bank=9", [](const CabClient& c) { return c.GetBank() == 9; }},
      {"wallet?varsRoot=C:/x&bank=10",
       [](const CabClient& c) { return c.GetBank() == 10 && c.GetVarsRoot() == "C:/x\\"; }},
      {"0/fail", [](const CabClient& c) { return c.IsFailFlagSet() && !c.IsTerminated(); }},
      {"0/term?bank=11", [](const CabClient& c) { return c.IsTerminated() && c.GetBank() == 11; }},
  };
  for (const Row& row : rows) {
    client.ProcessResponse(row.message);
    EXPECT_TRUE(row.check(client)) << "row: " << row.message;
  }
}

TEST_F(ParserTest, InputsFromClosed) {
  client.ProcessResponse("0/ips?closed=5");
  // Each bit of the value stands for one input: 5 is binary 101, so inputs 0 and 2 read closed.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(client.ReadInput(i, -1), i == 0 || i == 2) << "input " << i;
  client.ProcessResponse("0/ips?closed=abc");
  // A value that is not a number leaves no input closed, not even 0 and 2 from before.
  for (int i = 0; i < 24; ++i) EXPECT_FALSE(client.ReadInput(i, -1)) << "input " << i;
  // A latch reports once.
  EXPECT_FALSE(client.ReadInput(3, 1));
  // The call before passed 1, which set input 3 but returned its earlier state, false. This read
  // returns true and clears it, so the three calls only work in this order.
  EXPECT_TRUE(client.ReadInput(3, -1));
  EXPECT_FALSE(client.ReadInput(3, -1));
  EXPECT_FALSE(client.ReadInput(-1, -1));
  EXPECT_FALSE(client.ReadInput(24, -1));
}

TEST_F(ParserTest, PairLimitAndIds) {
  std::string many = "9/wallet?";
  // Each pair overwrites the same key, so the final bank tells how far the parser got: values 0 to
  // 255 are 256 pairs, and 256 to 299 are ignored.
  for (int i = 0; i < 300; ++i) many += "bank=" + std::to_string(i) + "&";
  EXPECT_EQ(client.ProcessResponse(many), 9);
  EXPECT_EQ(client.GetBank(), 255) << "only the first 256 pairs are read";
  EXPECT_NE(client.GetLastAnsweredId(), 9) << "a cut message does not count as an answer";

  EXPECT_EQ(client.ProcessResponse("  12 / ini"), 12);
  EXPECT_EQ(client.GetLastAnsweredId(), 12);
  // The result is -1 without a leading id, with one too large for 32 bits and for an empty body.
  EXPECT_EQ(client.ProcessResponse("ini?bank=1"), -1);
  EXPECT_EQ(client.ProcessResponse("99999999999/ini"), -1);
  EXPECT_EQ(client.ProcessResponse(""), -1);
}

TEST_F(ParserTest, StreamReassembly) {
  const std::string stx(1, '\x02'), etx(1, '\x03');
  // The 16 bytes are the STX and the 15 characters after it. The temporary string dies with this
  // statement, so the unfinished part has to be kept by the client itself.
  client.ReceiveBytes((stx + "0/wallet?bank=3").data(), 16);
  EXPECT_EQ(client.GetBank(), 0) << "nothing parsed before the ETX";
  const std::string rest =
      "&spendable=4" + etx + stx + "3/newp?spendable=0&bank=0" + etx + stx + "4/endp" + etx;
  // This chunk ends the first message and brings two whole ones, handled in order: spendable
  // becomes 4, message 3 sets it to 0, and message 4 is the last answered.
  client.ReceiveBytes(rest.data(), rest.size());
  EXPECT_EQ(client.GetSpendable(), 0);
  EXPECT_EQ(client.GetLastAnsweredId(), 4);
}

TEST_F(ParserTest, WinLimitIsInertAndWinsNeedAPlay) {
  EXPECT_EQ(client.AddWin(500), 0);
  EXPECT_EQ(client.GetWinUnderLimit(), 0);
  CabClient::OpenPlayRecord open;
  open.open = true;
  open.playId = 5;
  // Restoring a record marked open is enough to have a play in progress, and the same AddWin now
  // returns the full 500.
  client.RestoreOpenPlay(open);
  EXPECT_EQ(client.AddWin(500), 500);
  EXPECT_EQ(client.GetWinUnderLimit(), 0);
}

}  // namespace
