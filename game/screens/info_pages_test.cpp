// The help pages in the whole game: opened with HELP while waiting, leafed
// through with the page areas, closed by the exit area and by the time-out,
// with the maximum prize and the return to player on the first page.
#include "game/screens/info_pages.h"

#include <string>

#include "engine/graphics/buttons.h"
#include "game/common/money_text.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/game_input.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screen_test_support.h"
#include "gamemath/category.h"

namespace {

using gametest::GameTest;
using gametest::InState;

// The centre of a row's hit rectangle in window pixels.
std::pair<int, int> Centre(int row) {
  ButtonRect r;
  GetButton(row)->GetRect(r);
  return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

class HelpPages : public GameTest {
 protected:
  // Clicks the middle of a row. The messages are pumped before the frame runs, so that the frame
  // can already act on the click.
  void Click(int row) {
    const auto [x, y] = Centre(row);
    SendTestClick(0, x, y);
    PumpTestMessages(200);
    Frames(1);
  }

  // HELP is clicked only once the game waits for credit with the row lit; the result is false if
  // that wait, or the one for MG_HELP, fails.
  bool OpenHelp() {
    if (!FramesUntil([] { return InState(MG_WAITCREDIT) && IsButtonLit(BTN_HELP); })) return false;
    Click(BTN_HELP);
    return FramesUntil([] { return InState(MG_HELP); });
  }

  // The extra frame draws the state left by the last click before the picture is saved.
  void Shot(const std::string& name) {
    Frames(1);
    EXPECT_TRUE(gametest::SaveScreenshot(0, gametest::ScreenshotDir("info_pages") / (name + ".png"))) << name;
  }

  // White pixels of the value texts around their places on the first page.
  static int ValueInk(int x, int y) {
    // The box reaches from 40 pixels above the print position to 4 below and is 90 wide: with no
    // shift, the prize at (447, 603) is sought in x 447..537 and y 563..607.
    return gametest::CountColour(0, x + InfoTextOffset.x, y + InfoTextOffset.y - 40,
                                 x + InfoTextOffset.x + 90, y + InfoTextOffset.y + 4, 255, 255, 255, 30);
  }
};

TEST_F(HelpPages, HelpButtonOpensPagesThatLeafBothWaysAndExitReturnsToTheWait) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(OpenHelp());
  EXPECT_EQ(GetInfoPage(), 0);
  for (int row : {BTN_INFONEXT, BTN_INFOPREV, BTN_INFOEXIT})
    EXPECT_TRUE(IsButtonLit(row)) << "page area " << row;
  for (int row : {BTN_EXIT, BTN_HELP, BTN_STAKE, BTN_START})
    EXPECT_FALSE(IsButtonEnabled(row)) << "row " << row;
  // The page is checked before each click, so the last pass clicks next on the last page and the
  // check after the loop sees the wrap to 0.
  for (int p = 0; p < kInfoPageCount; ++p) {
    EXPECT_EQ(GetInfoPage(), p) << "next walks the pages in order";
    Shot("page" + std::to_string(p));
    Click(BTN_INFONEXT);
  }
  EXPECT_EQ(GetInfoPage(), 0) << "next on the last page shows the first";
  Click(BTN_INFOPREV);
  EXPECT_EQ(GetInfoPage(), kInfoPageCount - 1) << "previous on the first page shows the last";
  // A second press shows that previous steps back by one after the wrap, rather than staying on
  // the last page.
  Click(BTN_INFOPREV);
  EXPECT_EQ(GetInfoPage(), kInfoPageCount - 2);
  EXPECT_TRUE(InState(MG_HELP));
  Click(BTN_INFOEXIT);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); })) << "exit returns to the pushed state";
  for (int row : {BTN_INFONEXT, BTN_INFOPREV, BTN_INFOEXIT})
    EXPECT_FALSE(IsButtonEnabled(row)) << "row " << row;
  // Lighting may take some frames after the state returns, so this waits instead of checking at
  // once.
  EXPECT_TRUE(FramesUntil([] { return IsButtonLit(BTN_HELP); })) << "the wait lights its rows again";
}

TEST_F(HelpPages, PagesCloseAfterTwentySecondsWithoutAPageChange) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(OpenHelp());
  Frames(30, 0.5f);  // 15 s
  ASSERT_TRUE(InState(MG_HELP));
  Click(BTN_INFONEXT);
  // Without the restart at the page change the pages would have closed 20 s after the open, so
  // still being in MG_HELP here proves it.
  Frames(36, 0.5f);  // 18 s after the press, 33 s after the open
  EXPECT_TRUE(InState(MG_HELP)) << "a page change gives another 20 s";
  // Another 3 s makes 21 s since the press, just past the limit.
  Frames(6, 0.5f);
  EXPECT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); })) << "20 s without a press close the pages";
}

struct ValueCase {
  const char* name;
  const char* category;
  int32_t rtp;
  const char* maxPrize;
  const char* rtpText;
};

TEST_F(HelpPages, FirstPageShowsTheMaximumPrizeAndReturnOfTheCategory) {
  const ValueCase cases[] = {
      {"category C", "C", 92, "100", "92%"},
      {"category B4", "B4", 88, "400", "88%"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    host().SetCategory(c.category);
    host().SetRtp(c.rtp);
    ASSERT_TRUE(Open());
    // The rate set on the host has to reach the game first; until then the page could show another
    // percentage.
    ASSERT_TRUE(FramesUntil([&] { return GetRtp() == c.rtp; }));
    ASSERT_TRUE(OpenHelp());
    char text[16];
    EXPECT_STREQ(FormatMaxPrizeText(text, sizeof text), c.maxPrize);
    EXPECT_STREQ(FormatRtpText(text, sizeof text), c.rtpText);
    Frames(1);
    EXPECT_GT(ValueInk(kMaxPrizeTextX, kMaxPrizeTextY), 20) << "the maximum prize is printed";
    EXPECT_GT(ValueInk(kRtpTextX, kRtpTextY), 20) << "the return to player is printed";
    // The colour is the stake text's 0.2, 1.0, 0.0 on a scale of 255, and the box surrounds the
    // stake display at x 466..558.
    EXPECT_GT(gametest::CountColour(0, 460, 680, 570, 722, 51, 255, 0, 40), 20) << "the stake stays in view";
    Shot(std::string("values_") + c.category);
    Close();
    NewHost();
    ASSERT_TRUE(host().Listening());
    // The framework calls SetUp once per test, so each category closes the game, takes a new host
    // and repeats the set-up by hand. This also runs after the last case, leaving the fixture set
    // up for its normal end.
    SetUp();
  }
}

TEST_F(HelpPages, StakeTextsInBothCurrencies) {
  ASSERT_TRUE(Open());
  struct StakeText {
    int32_t pence;
    const char* pounds;
    const char* euros;
  };
  // Amounts under 100 use the small unit, and whole pounds or euros drop the decimals. The sign
  // and digits are separate literals because a hex escape would take the following digits as part
  // of itself.
  const StakeText cases[] = {
      {5, "5p", "5c"},
      {25, "25p", "25c"},
      {100,
       "\xA3"
       "1",
       "\x80"
       "1"},
      {150,
       "\xA3"
       "1.50",
       "\x80"
       "1.50"},
      {200,
       "\xA3"
       "2",
       "\x80"
       "2"},
  };
  // The view wraps the cabinet in use and changes the currency it reports; its inner pointer is
  // the way back.
  gametest::CabinetView euro(GetCabinetInterface());
  euro.currency = "EUR";
  char text[32];
  for (const StakeText& c : cases) {
    EXPECT_STREQ(FormatStakeText(text, sizeof text, c.pence), c.pounds) << c.pence;
    SetCabinetInterface(&euro);
    EXPECT_STREQ(FormatStakeText(text, sizeof text, c.pence), c.euros) << c.pence;
    // The real cabinet is put back in every pass: the next pounds check needs it, and the local
    // view must not stay installed after the test.
    SetCabinetInterface(euro.inner);
  }
}

}  // namespace
