// The paytable on the second screen of the whole game: its texts are the
// three-of-a-kind prizes of the paytable in force for every category and
// stake, in the cabinet's currency, and follow a stake change at once.
#include "game/screens/paytable_display.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/bitmap_font.h"
#include "game/common/game_fonts.h"
#include "game/common/money_text.h"
#include "game/common/stake_index.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/game_open.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screen_test_support.h"
#include "gamemath/category.h"

namespace {

using gametest::GameTest;
using gametest::InState;

// The texts' colour, 0.22 / 0.22 / 0.2 of full.
constexpr int kInkR = 56, kInkG = 56, kInkB = 51;

std::string Money(char prefix, int32_t pence) {
  char text[24];
  std::snprintf(text, sizeof text, "%c%d.%02d", prefix, pence / 100, pence % 100);
  return text;
}

class PaytableScreen : public GameTest {
 protected:
  // The prize of each symbol's three of a kind in the paytable the game pays by.
  static int32_t PaidPrize(int32_t symbol) {
    const PaytableRow* rows = GetPaytable();
    for (int r = 0; r < kPaytableRows; ++r)
      if (rows[r].symbol == symbol && rows[r].count == 3) return rows[r].prize;
    return 0;
  }

  // Every text against the paytable in force, and each count-3 text found on
  // screen 1 at its place with the width the font gives it.
  void CheckTexts(char prefix, const std::string& shot) {
    Frames(1);
    EXPECT_TRUE(gametest::SaveScreenshot(1, gametest::ScreenshotDir("paytable_display") / (shot + ".png")));
    BitmapFont* font = GetPaytableFont();
    ASSERT_NE(font, nullptr);
    for (int32_t s = 0; s < kPaytableSymbols; ++s) {
      SCOPED_TRACE("symbol " + std::to_string(s));
      const int32_t three = s * 3 + 2;
      ASSERT_GT(PaidPrize(s), 0);
      EXPECT_EQ(Paytable.prizes[three], PaidPrize(s)) << "the prize the game pays";
      EXPECT_EQ(Paytable.prizes[s * 3 + 1], 0) << "no two-of-a-kind prize";
      const std::string expected = Money(prefix, PaidPrize(s));
      EXPECT_EQ(std::string(Paytable.texts[three].text), expected);
      const PaytableText& t = Paytable.texts[three];
      font->SetScale(s < 4 ? 1.0f : 1.2f, s < 4 ? 1.0f : 1.2f);
      const int width = font->TextWidth(expected.c_str());
      const int height = font->LineHeight();
      const auto [x0, x1] =
          gametest::InkColumns(1, t.x - 10, t.y - height, t.x + width + 20, t.y + 2, kInkR, kInkG, kInkB, 12);
      EXPECT_GT(x1 - x0, width / 2) << "the text is drawn at its place (ink " << x0 << ".." << x1 << ")";
      // The bold glyphs of the scaled rows reach a little past their advances.
      EXPECT_LE(x1 - x0, width * 5 / 4 + 4) << "and no wider than its text";
    }
  }
};

struct StakeCase {
  const char* name;
  const char* category;
  int32_t category_id;
  int32_t stakes;  // the stakes the category offers
};

TEST_F(PaytableScreen, TextsAreThePrizesInForceForEveryCategoryAndStake) {
  const StakeCase cases[] = {
      {"C", "C", CATEGORY_C, 3},
      {"B4", "B4", CATEGORY_B4, 4},
  };
  for (const StakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    host().SetCategory(c.category);
    host().SetStartWallet(5000, 0);
    ASSERT_TRUE(Open(2));
    ASSERT_EQ(GetMachineCategory(), c.category_id);
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
    std::vector<int32_t> seen;
    for (int press = 0; press <= c.stakes; ++press) {
      const int32_t index = GetStakeIndex();
      seen.push_back(index);
      EXPECT_EQ(Paytable.stakeIndex, index) << "built for the stake in force";
      CheckTexts('\xA3', std::string("pounds_") + c.name + "_stake" + std::to_string(index));
      host().SetInputs(kStakeInput);
      ASSERT_TRUE(FramesUntil([&] { return GetStakeIndex() != index; })) << "STAKE steps the stake";
      // The texts follow in the same frame as the stake.
      EXPECT_EQ(Paytable.stakeIndex, GetStakeIndex());
      EXPECT_EQ(std::string(Paytable.texts[2].text), Money('\xA3', PaidPrize(0)));
      host().SetInputs(0);
      ASSERT_TRUE(FramesUntil([] { return !IsCabinetKeyLatched(BTN_STAKE); })) << "STAKE let go";
    }
    EXPECT_EQ(static_cast<int32_t>(std::set<int32_t>(seen.begin(), seen.end()).size()), c.stakes)
        << "every stake was shown";
    Close();
    NewHost();
    SetUp();
  }
}

TEST_F(PaytableScreen, EuroCabinetShowsTheEuroSign) {
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  gametest::CabinetView euro(GetCabinetInterface());
  euro.currency = "eur";
  SetCabinetInterface(&euro);
  ResetPaytableDisplay();
  CheckTexts('\x80', "euros_C_stake" + std::to_string(GetStakeIndex()));
  SetCabinetInterface(euro.inner);
  ResetPaytableDisplay();
  EXPECT_EQ(Paytable.texts[2].text[0], '\xA3');
}

TEST_F(PaytableScreen, StakeIndexZeroInPoundsAndTheTablesBounds) {
  // The texts of the first stake, each at its count-3 place.
  const char* expected[] = {
      "\xA3"
      "0.10",
      "\xA3"
      "0.20",
      "\xA3"
      "0.50",
      "\xA3"
      "0.80",
      "\xA3"
      "1.00",
      "\xA3"
      "1.50",
      "\xA3"
      "4.00"};
  char text[kPaytableTextSize];
  for (int32_t s = 0; s < kPaytableSymbols; ++s) {
    EXPECT_STREQ(FormatMoneyText(text, sizeof text, PaytablePrize(CATEGORY_C, 0, s)), expected[s])
        << "symbol " << s;
  }
  EXPECT_EQ(PaytablePrize(CATEGORY_B4, 3, 6), 2000);
  EXPECT_EQ(PaytablePrize(CATEGORY_B3, 3, 6), 1000) << "B3's 200-pence row is what B3 pays there";
  EXPECT_EQ(PaytablePrize(CATEGORY_C, 4, 6), 0) << "no row outside the table";
  EXPECT_EQ(PaytablePrize(CATEGORY_C, -1, 6), 0);
  EXPECT_STREQ(FormatMoneyText(text, sizeof text, 99999999),
               "\xA3"
               "999999.99")
      << "long prizes fit";
}

}  // namespace
