// The dashboard's money texts, their currency and their pixels on screen,
// the message lines, the buttons' lamps and handlers by state, and the keys
// and touches of the game, in the running game.
#include "game/dashboard/dashboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "engine/core/game_hooks.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/buttons.h"
#include "engine/render/render_target.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard_messages.h"
#include "game/flow/credit.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/game_input.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screenshot_test_support.h"
#include "game/winshow/win_show.h"
#include "gamemath/test_cabinet.h"

namespace {

using gametest::GameTest;
using gametest::InState;

// Runs Format without a font, so only the text rules count. Mode 0 writes pence below 100 and two
// decimals from there on; mode 1 drops the decimals of whole pounds, so 1000 gives 10; mode 2
// writes pounds even for small amounts, so 5 gives 0.05. Mode 7 prints the bare number.
TEST(ValueDisplayFormat, EveryModeInPoundsAndEuros) {
  struct Row {
    const char* name;
    int32_t format;
    bool euro;
    int32_t pence;
    // The currency sign stands in a literal of its own because a hex escape takes in every hex
    // digit after it: written together, the 20 of 20.00 would become part of the sign's escape.
    const char* text;
  } rows[] = {
      {"mode 0 one digit", 0, false, 5, "5p"},
      {"mode 0 two digits", 0, false, 25, "25p"},
      {"mode 0 ten", 0, false, 10, "10p"},
      {"mode 0 pounds", 0, false, 2000,
       "\xA3"
       "20.00"},
      {"mode 0 pound and pence", 0, false, 150,
       "\xA3"
       "1.50"},
      {"mode 0 zero", 0, false, 0, "0p"},
      {"mode 0 negative prints as pence", 0, false, -250, "-250p"},
      {"mode 1 nine, no leading space", 1, false, 9, "9p"},
      {"mode 1 99", 1, false, 99, "99p"},
      {"mode 1 whole pounds", 1, false, 100,
       "\xA3"
       "1"},
      {"mode 1 ten pounds", 1, false, 1000,
       "\xA3"
       "10"},
      {"mode 1 pounds and pence", 1, false, 150,
       "\xA3"
       "1.50"},
      {"mode 2 pence as pounds", 2, false, 5,
       "\xA3"
       "0.05"},
      {"mode 2 pounds", 2, false, 12345,
       "\xA3"
       "123.45"},
      {"other mode bare number", 7, false, 2500, "2500"},
      {"win choice: no symbols, mode 0", kNoSymbols, false, 2500, "25.00"},
      {"win choice small", kNoSymbols, false, 25, "25"},
      {"euro mode 0 cents", 0, true, 25, "25c"},
      {"euro mode 0", 0, true, 2000,
       "\x80"
       "20.00"},
      {"euro mode 1 whole", 1, true, 500,
       "\x80"
       "5"},
      {"euro mode 2", 2, true, 7,
       "\x80"
       "0.07"},
      {"largest value", 2, false, 2147483647,
       "\xA3"
       "21474836.47"},
  };
  for (const Row& row : rows) {
    ValueDisplay d(nullptr, 10, 20, 100, 0, row.format);
    // A display starts with the pound pair; the euro rows swap the symbols before formatting.
    if (row.euro) d.SetSymbols(kEuroSymbols);
    d.Format(row.pence);
    EXPECT_STREQ(d.Text(), row.text) << row.name;
    EXPECT_EQ(d.CentringOffset(), 0) << row.name << ": no font, no centring";
    // The bound holds for the largest int32_t too: 2147483647 becomes 21474836.47 plus its sign,
    // 12 characters.
    EXPECT_LE(std::strlen(d.Text()), 31u) << row.name;
  }
}

// kNoSymbols is a flag combined with a mode. Here mode 1 still drops the decimals of 300 to give
// 3, and neither the pence unit nor the pound prefix comes back on the second Format.
TEST(ValueDisplayFormat, NoSymbolsStaysOffAfterAnotherFormat) {
  ValueDisplay d(nullptr, 0, 0, 50, 0, kNoSymbols | 1);
  d.Format(5);
  EXPECT_STREQ(d.Text(), "5");
  d.Format(300);
  EXPECT_STREQ(d.Text(), "3") << "mode 1 whole pounds without a prefix";
}

TEST(ValueDisplayFormat, PlacementAndVisibility) {
  ValueDisplay d(nullptr, 100, 50, 80, 0, 0);
  // Move adds to the position, 100 - 170 = -70 and 50 + 5 = 55, and may go negative; SetPosition
  // replaces it.
  d.Move(-170, 5);
  EXPECT_EQ(d.X(), -70);
  EXPECT_EQ(d.Y(), 55);
  d.SetPosition(3, 4);
  EXPECT_EQ(d.X(), 3);
  EXPECT_TRUE(d.IsVisible());
  d.SetVisible(false);
  EXPECT_FALSE(d.IsVisible());
  d.Draw();  // hidden and without a font: nothing to do, nothing to crash
}

// A cabinet whose money and currency the test sets, installed over the
// host's while the game runs.
class MoneyCabinet : public TestCabinet {
 public:
  int32_t bank = 0;
  int32_t winUnderLimit = 0;
  const char* currency = "GBP";
  int32_t GetBank() override { return bank; }
  int32_t GetWinUnderLimit() override { return winUnderLimit; }
  const char* GetCurrencyCode() override { return currency; }
  int32_t GetIdleTimeout(bool) override { return 100000; }
  // Stays true at a balance of 0, which is what every row of the screen test has except those for
  // the credit display.
  bool CanAffordStake() override { return true; }
};

// The match ignores case but takes the whole code: eur selects the euro, while EURO and an empty
// code keep the pound. The prefix and the unit must change together.
TEST(SelectCurrency, EurInAnyCaseSelectsTheEuroPair) {
  struct Row {
    const char* code;
    bool euro;
  } rows[] = {{"EUR", true}, {"eur", true}, {"Eur", true}, {"GBP", false}, {"EURO", false}, {"", false}};
  for (const Row& row : rows) {
    MoneyCabinet cabinet;
    cabinet.currency = row.code;
    SelectCurrency();
    EXPECT_EQ(IsEuroCurrency(), row.euro) << row.code;
    const CurrencySymbols s = GetCurrencySymbols();
    EXPECT_EQ(s.prefix, row.euro ? '\x80' : '\xA3') << row.code;
    EXPECT_EQ(s.unit, row.euro ? 'c' : 'p') << row.code;
  }
}

struct Box {
  // Starts inverted, so the first differing pixel sets both the minimum and the maximum. With no
  // difference count stays 0 and the corners mean nothing, so check count first.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int count = 0;
  int nonGreen = 0;
};

// The pixels that differ between two screens inside a band of rows.
Box Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int yTop, int yBottom) {
  Box box;
  // yBottom is included, and the band is clipped to rows 0 to 767, so a box near the screen's edge
  // may ask for rows beyond it.
  for (int y = std::max(0, yTop); y <= yBottom && y < 768; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t o = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
      // Compares red, green and blue only; a difference in alpha alone does not count as a change.
      if (std::memcmp(&a[o], &b[o], 3) == 0) continue;
      ++box.count;
      box.x0 = std::min(box.x0, x);
      box.x1 = std::max(box.x1, x);
      box.y0 = std::min(box.y0, y);
      box.y1 = std::max(box.y1, y);
      // The value colour is (0.2, 1, 0) over whatever lies beneath.
      if (!(b[o + 1] > b[o] && b[o + 1] > b[o + 2])) ++box.nonGreen;
    }
  return box;
}

class Dashboard : public GameTest {
 protected:
  // Also records the width that Changed needs as its row length, so read a screen before using
  // width_.
  std::vector<uint8_t> Screen() {
    int w = 0, h = 0;
    auto rgba = ReadScreen(0, w, h);
    width_ = w;
    return rgba;
  }
  int width_ = 0;
};

// Each display in pounds and euros across its format: the text, then on
// screen the text's pixels (the difference against the same frame without
// that display) lie centred in the display's box, in the value colour.
TEST_F(Dashboard, ValuesOnScreenInPoundsAndEuros) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  struct Row {
    const char* name;
    int32_t display;
    const char* currency;
    int32_t pence;
    const char* text;
  } rows[] = {
      {"stake 25p", DISPLAY_STAKE, "GBP", 25, "25p"},
      {"stake pound", DISPLAY_STAKE, "GBP", 100,
       "\xA3"
       "1"},
      {"stake 50c", DISPLAY_STAKE, "EUR", 50, "50c"},
      {"stake one euro", DISPLAY_STAKE, "eur", 100,
       "\x80"
       "1"},
      {"win 5p", DISPLAY_WIN, "GBP", 5, "5p"},
      {"win pounds", DISPLAY_WIN, "GBP", 1250,
       "\xA3"
       "12.50"},
      {"win euros", DISPLAY_WIN, "EUR", 1250,
       "\x80"
       "12.50"},
      {"credit pence", DISPLAY_CREDIT, "GBP", 75, "75p"},
      {"credit pounds", DISPLAY_CREDIT, "GBP", 10000,
       "\xA3"
       "100.00"},
      {"credit euros", DISPLAY_CREDIT, "EUR", 999,
       "\x80"
       "9.99"},
      {"bank pounds", DISPLAY_BANK, "GBP", 2000,
       "\xA3"
       "20.00"},
      {"bank cents", DISPLAY_BANK, "EUR", 9, "9c"},
  };
  MoneyCabinet cabinet;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cabinet.currency = row.currency;
    // Only the display under test gets the row's amount. The others get 0, except the stake, which
    // falls back to 100.
    cabinet.balance = row.display == DISPLAY_CREDIT ? row.pence : 0;
    cabinet.bank = row.display == DISPLAY_BANK ? row.pence : 0;
    cabinet.winUnderLimit = row.display == DISPLAY_WIN ? row.pence : 0;
    cabinet.stake = row.display == DISPLAY_STAKE ? row.pence : 100;
    SelectRenderTarget(0);
    // The dashboard is reopened after the cabinet's money and currency change, and the display
    // pointer is fetched after that, because one taken earlier would belong to the closed
    // dashboard.
    CloseDashboard();
    OpenDashboard();
    ValueDisplay* d = GetDashboardDisplay(row.display);
    ASSERT_NE(d, nullptr);
    Frames(1);
    EXPECT_STREQ(d->Text(), row.text);
    const auto with = Screen();
    gametest::SaveScreenshot(row.name);
    // Hiding this one display for a frame gives the background, so the difference between the two
    // screens is the text alone. It is shown again before the next row.
    d->SetVisible(false);
    Frames(1);
    const auto without = Screen();
    d->SetVisible(true);
    BitmapFont* font = d->GetBitmapFont();
    ASSERT_NE(font, nullptr);
    const int textWidth = font->TextWidth(row.text);
    ASSERT_GT(textWidth, 0);
    // The stake's box is 92 pixels wide and the other boxes are 85. For a text 40 wide the offset
    // is 26 in the stake's box and 22 in the others, as the half pixel is dropped.
    EXPECT_EQ(d->CentringOffset(), (row.display == DISPLAY_STAKE ? 92 - textWidth : 85 - textWidth) / 2);
    const int left = d->X() + d->CentringOffset();
    // The text stands above the print position, so the band reaches up one line height, with 8
    // rows to spare at both ends.
    const Box box = Changed(without, with, width_, d->Y() - font->LineHeight() - 8, d->Y() + 8);
    ASSERT_GT(box.count, 10) << "the text drew pixels";
    // Two pixels of slack at either end allow for glyph edges that blend outside the measured
    // width.
    EXPECT_GE(box.x0, left - 2) << "starts at the centred position";
    EXPECT_LE(box.x1, left + textWidth + 2) << "ends within the text's width";
    EXPECT_GE(box.x1 - box.x0 + 1, textWidth / 2) << "spans the text";
    // Fewer than a fifth of the changed pixels may fail the green test: of 200 changed pixels, at
    // most 39.
    EXPECT_LT(box.nonGreen * 5, box.count) << "drawn in the value colour (edges blend)";
  }
  // The same amount in the two currencies draws different prefixes.
  auto draw = [&](const char* currency) {
    cabinet.currency = currency;
    cabinet.balance = 2000;
    SelectRenderTarget(0);
    CloseDashboard();
    OpenDashboard();
    Frames(1);
    return Screen();
  };
  const auto pounds = draw("GBP");
  const auto euros = draw("EUR");
  // Fetched after the last reopen, so its centring offset is that of the euro text.
  ValueDisplay* credit = GetDashboardDisplay(DISPLAY_CREDIT);
  const Box diff = Changed(pounds, euros, width_, credit->Y() - 40, credit->Y() + 8);
  EXPECT_GT(diff.count, 0) << "pound and euro signs differ on screen";
  // The digits are the same in both texts, so the differences must end within 30 pixels of where
  // the text starts. A change further right would mean that the amount had moved or changed too.
  EXPECT_LT(diff.x1, credit->X() + credit->CentringOffset() + 30) << "only the prefix differs";
  // Puts the game's own interface back before the local cabinet goes out of scope, then reopens
  // the dashboard on it.
  SetCabinetInterface(GlobalHWInterface);
  SelectRenderTarget(0);
  CloseDashboard();
  OpenDashboard();
}

TEST_F(Dashboard, OverridesAndTheOfferDisplay) {
  // The wallet is 1000 of credit and 300 of bank, in pence, which the displays show as 10.00 and
  // 3.00.
  host().SetStartWallet(1000, 300);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  Frames(2);
  EXPECT_STREQ(GetDashboardDisplay(DISPLAY_BANK)->Text(),
               "\xA3"
               "3.00")
      << "the host's bank";
  EXPECT_STREQ(GetDashboardDisplay(DISPLAY_CREDIT)->Text(),
               "\xA3"
               "10.00");
  EXPECT_STREQ(GetDashboardDisplay(DISPLAY_STAKE)->Text(),
               "\xA3"
               "1");
  // The override replaces the host's 300 at the next frame, so a frame must run before the text is
  // read.
  SetBankDisplayOverride(true, 4550);
  Frames(1);
  EXPECT_STREQ(GetDashboardDisplay(DISPLAY_BANK)->Text(),
               "\xA3"
               "45.50")
      << "the override while on";
  SetBankDisplayVisible(false);
  EXPECT_FALSE(GetDashboardDisplay(DISPLAY_BANK)->IsVisible());
  SetBankDisplayVisible(true);
  // Switches the override off again, so the bank display goes back to the cabinet's amount.
  SetBankDisplayOverride(false, 0);
  SetWinDisplayValue(75);
  EXPECT_EQ(GetWinDisplayValue(), 75);
  // Read without a frame in between: setting the win value formats its text at once.
  EXPECT_STREQ(GetDashboardDisplay(DISPLAY_WIN)->Text(), "75p");
  SetWinDisplayValue(0);
  // Positions: the given ones moved to the window, 170 pixels left.
  struct Place {
    // The numbers are window positions after the shift, so 466 for the stake stands for a given
    // 636.
    int32_t display, x, y;
  } places[] = {{DISPLAY_STAKE, 466, 718},
                {DISPLAY_WIN, 196, 42},
                {DISPLAY_CREDIT, 842, 42},
                {DISPLAY_BANK, 91, 42},
                {DISPLAY_WINCHOICE, 420, 359}};
  for (const Place& p : places) {
    EXPECT_EQ(GetDashboardDisplay(p.display)->X(), p.x) << "display " << p.display;
    EXPECT_EQ(GetDashboardDisplay(p.display)->Y(), p.y) << "display " << p.display;
  }
  gametest::SaveScreenshot("wait-start-with-bank");
}

TEST_F(Dashboard, MessageLinesStayEmptyAndDrawNothing) {
  ASSERT_TRUE(Open());
  // With no start wallet the game settles in MG_WAITCREDIT; the 30 frames after that let the
  // per-state rule update the lines.
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  Frames(30);
  for (int line = 0; line < 2; ++line) {
    DashboardMessage* m = GetDashboardMessage(line);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->visible, 1) << "steady lines are visible";
    EXPECT_EQ(m->texts[0][0], 0) << "but have no text";
    EXPECT_EQ(m->alignment, line);
  }
  EXPECT_EQ(GetDashboardMessage(0)->x, 364);
  EXPECT_EQ(GetDashboardMessage(1)->x, 1002);
  // Blinking and alternating with a hide time: the modes as the record has
  // them, the line emptied when its time runs out.
  DashboardMessage* m = GetDashboardMessage(0);
  std::strcpy(m->texts[0], "A");
  std::strcpy(m->texts[1], "B");
  // MSG_STEADY is left out, so visibility follows the blink phase alone, which starts at 1.
  m->mode = MSG_BLINK | MSG_ALTERNATE;
  m->blinkTimer.Start(0.5f);
  m->alternateTimer.Start(0.3f);
  m->timed = 1;
  m->hideTimer.Start(1.0f);
  // After 0.4 s the alternate timer of 0.3 s has run out and the blink timer of 0.5 s has not, so
  // the second text shows.
  m->Update(0.4f);
  EXPECT_EQ(m->currentText, 1) << "alternated after 0.3 s";
  EXPECT_EQ(m->visible, 1);
  // At 0.6 s in all the blink time has passed and the phase turns to 0.
  m->Update(0.2f);
  EXPECT_EQ(m->visible, 0) << "blinked off after 0.5 s";
  // At 1.1 s in all the hide time of 1.0 s is over, and Reset undoes the mode and the timing set
  // above.
  m->Update(0.5f);
  EXPECT_EQ(m->texts[0][0], 0) << "emptied when the hide time ran out";
  EXPECT_EQ(m->mode, MSG_STEADY);
  EXPECT_EQ(m->timed, 0);
}

// The STAKE lamp follows the stake choice rule in MG_WAITSTART.
TEST_F(Dashboard, StakeLampFollowsTheStakeChoiceRule) {
  // The lamp is lit when pressing STAKE could change the stake. At index 0 the credit must be
  // above the second stake of 50, so 50 is dark and 51 is lit; at index 1 a credit of 30 can still
  // go back to the first stake.
  struct Row {
    const char* name;
    int32_t credit;
    int32_t stakeIndex;
    bool lit;
  } rows[] = {
      {"50 at index 0: not above the second stake", 50, 0, false},
      {"51 at index 0", 51, 0, true},
      {"30 at index 1: back to the first stake", 30, 1, true},
      {"25 at index 0", 25, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a game of its own, because the wallet is set before the game opens.
    NewHost();
    host().SetStartWallet(row.credit, 0);
    ASSERT_TRUE(Open());
    GlobalHWInterface->SetStake(GetStakeList()[row.stakeIndex]);
    // The stake is set at the cabinet directly, so the game's stake index has to be brought into
    // line with it before the frames run.
    SyncStakeOffset();
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART) || InState(MG_WAITCREDIT); }));
    Frames(3);
    // A low credit may leave the game in MG_WAITCREDIT, where the row's own light is not checked;
    // the cabinet's lamp is checked either way.
    if (InState(MG_WAITSTART)) {
      EXPECT_EQ(IsButtonLit(BTN_STAKE), row.lit);
    }
    // Lamp 5 is STAKE, 3 is on and 0 is off. The change takes some frames to reach the host, so it
    // is waited for.
    EXPECT_TRUE(FramesUntil([&] { return host().LampState(5) == (row.lit ? 3u : 0u); }, 2000))
        << "STAKE lamp at the cabinet";
    Close();
  }
}

// Each handler acts only while its row is lit; HELP, ADD CREDIT, SIMULATE
// and PLAY GAME act regardless.
TEST_F(Dashboard, HandlersActOnlyWhileTheirRowIsLit) {
  // The bank of 300 gives COLLECT and TRANSFER something to act on, so a dark press that leaves it
  // unchanged proves that the handler refused.
  host().SetStartWallet(1000, 300);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  Frames(2);
  struct Row {
    const char* name;
    int row;
    ButtonHandler handler;
  } rows[] = {
      {"EXIT", BTN_EXIT, OnExitButton},
      {"STAKE", BTN_STAKE, OnStakeButton},
      {"TRANSFER", BTN_TRANSFER, OnTransferButton},
      {"GAMBLE", BTN_GAMBLE, OnGambleButton},
      {"AUTOPLAY", BTN_AUTOPLAY, OnAutoplayButton},
      {"COLLECT", BTN_COLLECT, OnCollectButton},
      {"START", BTN_START, OnStartButton},
  };
  const int32_t stakeIndex = GetStakeIndex();
  const bool gamble = IsGambleEnabled();
  for (const Row& row : rows) {
    // No frame runs between darkening the row and calling its handler, since the waiting rule
    // would light the row again.
    SetButtonOff(row.row);
    row.handler(row.row, 0, 0);
    EXPECT_TRUE(InState(MG_WAITSTART)) << row.name << " dark: the state stays";
    // A state change may be queued instead of made at once, so the pushed state is checked as well
    // as the current one.
    EXPECT_EQ(GameState.pushed, 0) << row.name;
  }
  EXPECT_EQ(GetStakeIndex(), stakeIndex) << "dark STAKE changes nothing";
  EXPECT_EQ(IsGambleEnabled(), gamble) << "dark gamble area changes nothing";
  EXPECT_FALSE(IsAutoplayOn()) << "dark AUTOPLAY changes nothing";
  EXPECT_EQ(host().Bank(), 300) << "dark COLLECT and TRANSFER change nothing";
  EXPECT_TRUE(Sent("collect").empty());
  EXPECT_TRUE(Sent("transfer").empty());
  Frames(2);  // the waiting rule lights them again
  ASSERT_TRUE(IsButtonLit(BTN_GAMBLE));
  OnGambleButton(BTN_GAMBLE, 0, 0);
  EXPECT_NE(IsGambleEnabled(), gamble) << "lit gamble area toggles";
  // The second press restores the gamble choice that the test started with.
  OnGambleButton(BTN_GAMBLE, 0, 0);
  ASSERT_TRUE(IsButtonLit(BTN_STAKE));
  OnStakeButton(BTN_STAKE, 0, 0);
  EXPECT_NE(GetStakeIndex(), stakeIndex) << "lit STAKE steps the stake";
  ASSERT_TRUE(IsButtonLit(BTN_AUTOPLAY));
  OnAutoplayButton(BTN_AUTOPLAY, 0, 0);
  EXPECT_TRUE(IsAutoplayOn()) << "lit AUTOPLAY starts autoplay";
  // The same button stops autoplay, so no game starts by itself in the frames that follow.
  OnAutoplayButton(BTN_AUTOPLAY, 0, 0);
  EXPECT_FALSE(IsAutoplayOn());
  // The four without the lit test.
  SetButtonOff(BTN_ADDCREDIT);
  OnAddCreditButton(BTN_ADDCREDIT, 0, 0);
  EXPECT_TRUE(InState(MG_WAITSTART)) << "ADD CREDIT only logs";
  SetButtonOff(BTN_PLAYGAME);
  OnPlayGameButton(BTN_PLAYGAME, 0, 0);
  EXPECT_TRUE(InState(MG_OPENDONE)) << "PLAY GAME acts unlit";
  // PLAY GAME has moved the state on, so it is set back by hand, and one frame lets the rule light
  // COLLECT again.
  GameState.Set(MG_WAITSTART);
  Frames(1);
  ASSERT_TRUE(IsButtonLit(BTN_COLLECT));
  OnCollectButton(BTN_COLLECT, 0, 0);
  // The request reaches the host some frames after the press. COLLECT comes last because paying
  // out empties the bank that the earlier checks rely on.
  EXPECT_TRUE(FramesUntil([&] { return !Sent("collect").empty(); })) << "lit COLLECT pays out the bank";
}

// Keys and touches by state: the waiting keys, the playing keys and the
// touch that skips the line show.
TEST_F(Dashboard, KeysAndTouchesByState) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  struct Row {
    const char* name;
    uint16_t state;
    uint32_t key;
    bool autoplayBefore;
    bool autoplayAfter;
    // Starting autoplay sets the count to 10000, and cancelling leaves it there: only the on flag
    // changes.
    int32_t gamesAfter;
  } rows[] = {
      {"A while waiting starts autoplay", MG_WAITSTART, KEY_A, false, true, 10000},
      {"A while waiting cancels autoplay", MG_WAITSTART, KEY_A, true, false, 10000},
      {"A while playing cancels autoplay", MG_SHOWLINES, KEY_A, true, false, 10000},
      {"A while playing does not start it", MG_SHOWLINES, KEY_A, false, false, 0},
      {"space while playing: slam stop only", MG_SPIN, KEY_SPACE, true, true, 10000},
  };
  for (const Row& row : rows) {
    SetAutoplayOn(row.autoplayBefore);
    SetAutoplayGames(row.autoplayBefore ? 10000 : 0);
    // The state is written straight into current and no frame runs before it is put back, so only
    // the key handler sees it.
    GameState.current = row.state;
    OnMainGameKey(row.key);
    EXPECT_EQ(IsAutoplayOn(), row.autoplayAfter) << row.name;
    // A row that is playing with autoplay off skips the count, as the key has nothing to start or
    // cancel there.
    if (row.state == MG_WAITSTART || row.autoplayBefore) {
      EXPECT_EQ(GetAutoplayGames(), row.gamesAfter) << row.name;
    }
    GameState.current = MG_WAITSTART;
  }
  SetAutoplayOn(false);
  SetAutoplayGames(0);
  // Arrows move the help texts in every state.
  const InfoTextShift before = InfoTextOffset;
  OnMainGameKey(KEY_RIGHT);
  OnMainGameKey(KEY_DOWN);
  // LEFT is pressed in another state than RIGHT and still cancels it, so x ends where it began,
  // while the single DOWN leaves y one higher.
  GameState.current = MG_SPIN;
  OnMainGameKey(KEY_LEFT);
  GameState.current = MG_WAITSTART;
  EXPECT_EQ(InfoTextOffset.x, before.x);
  EXPECT_EQ(InfoTextOffset.y, before.y + 1);
  // S steps the stake while waiting.
  const int32_t stake = GetStakeIndex();
  OnMainGameKey(KEY_S);
  EXPECT_NE(GetStakeIndex(), stake);
  // A touch on START's area during the line show skips it; elsewhere not;
  // in another state the touch does nothing to the show.
  Button* start = GetButton(BTN_START);
  // The touches are worked out from START's own rectangle, so they stay right if the button moves.
  // Its corner (x0, y0) belongs to the area and x0 - 1 is the first column outside.
  ButtonRect r;
  start->GetRect(r);
  struct Touch {
    const char* name;
    uint16_t state;
    int x, y;
    bool skip;
  } touches[] = {
      {"START's centre in the line show", MG_SHOWLINES, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, true},
      {"START's corner", MG_SHOWLINES, r.x0, r.y0, true},
      {"outside START", MG_SHOWLINES, r.x0 - 1, r.y0, false},
      {"START while waiting", MG_WAITSTART, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, false},
  };
  for (const Touch& t : touches) {
    // Cleared before each touch, or a skip from the row before would pass for this one's.
    WinShow.skip = 0;
    GameState.current = t.state;
    // The skip goes by START's area and not by its light, so the row is darkened to show that the
    // touch still works.
    SetButtonOff(BTN_START);  // dark during the show
    OnMainGameClick(GetRenderTargetWindow(0), t.x, t.y);
    EXPECT_EQ(WinShow.skip != 0, t.skip) << t.name;
  }
  WinShow.skip = 0;
  GameState.current = MG_WAITSTART;
  // An unknown state is only logged.
  GameState.current = 31;
  OnMainGameClick(GetRenderTargetWindow(0), 10, 10);
  GameState.current = MG_WAITSTART;
  // Frames run again only after the state is back to MG_WAITSTART, and the game must still be
  // waiting afterwards.
  Frames(2);
  EXPECT_TRUE(InState(MG_WAITSTART));
}

}  // namespace

namespace {

// The cabinet lamps per main state: EXIT 0, COLLECT 1, TRANSFER 2, STAKE 5,
// START 7; 0 off, 3 on, 1 flashing. Each change reaches the host once.
TEST_F(Dashboard, LampsPerStateReachTheHostOncePerChange) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  struct Expect {
    int lamp;
    uint32_t state;
  };
  // Polls each lamp until it reaches the wanted state, because the reports arrive over several
  // frames. On failure the message gives the state the host last had.
  auto check = [&](const char* name, std::initializer_list<Expect> lamps) {
    for (const Expect& e : lamps)
      EXPECT_TRUE(FramesUntil([&] { return host().LampState(e.lamp) == e.state; }, 3000))
          << name << ": lamp " << e.lamp << " is " << host().LampState(e.lamp) << ", want " << e.state;
  };
  check("waiting for credit", {{0, 3}, {7, 0}, {1, 0}, {2, 0}});
  // The credit arrives while the game waits for it, which moves the game on to MG_WAITSTART, where
  // START flashes and STAKE is lit.
  host().AddCredit(1000);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  check("waiting for start", {{0, 3}, {7, 1}, {5, 3}, {1, 0}});
  host().SetInputs(kStartInput);
  // Any of the three states will do, because a game without a win may pass the line show too
  // quickly to be caught there.
  ASSERT_TRUE(FramesUntil([] { return InState(MG_SHOWLINES) || InState(MG_TIDYUP) || InState(MG_SETTLE); }));
  // START is let go during the game: a key held on would stay latched, and its input must be seen
  // open before it can act again.
  host().SetInputs(0);
  check("playing", {{0, 0}, {7, 0}, {5, 0}, {1, 0}});
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }, 15000));
  check("waiting again", {{0, 3}, {7, 1}, {5, 3}});
  // Extra frames in a settled state would bring out a lamp that is reported again without having
  // changed.
  Frames(60);
  ASSERT_GE(MarkSent(), 0) << "every request of the frames arrived";
  // No two reports in a row of the same lamp in the same state.
  std::map<std::string, std::string> last;
  // A report splits at the ampersand: the part before it names the lamp and serves as the map's
  // key, the rest is the state. Reports of different lamps may come in between without hiding a
  // repeat.
  for (const auto& f : host().FramesWith("sops?")) {
    const size_t amp = f.text.find('&');
    const std::string ops = f.text.substr(0, amp), state = f.text.substr(amp + 1);
    if (ops == "sops?ops=268435455") continue;  // every lamp off at start-up
    EXPECT_NE(last[ops], state) << "repeated " << f.text;
    last[ops] = state;
  }
}

}  // namespace
