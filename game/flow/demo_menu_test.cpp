// The demo-options menu in the whole game: shut on a cabinet in play, and in
// the cabinet's test mode opened by its button, storing an option's stops
// and starting a game. Its open button is enabled by nothing in the live
// flow, so the tests press it through its handler.
#include "game/flow/demo_menu.h"

#include <string>

#include "engine/graphics/buttons.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/main_game.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screen_test_support.h"
#include "gamemath/outcome.h"

namespace {

using gametest::CabinetView;
using gametest::GameTest;
using gametest::InState;

class DemoMenu : public GameTest {
 protected:
  void TearDown() override {
    if (view_) SetCabinetInterface(view_->inner);
    view_.reset();
    GetDemoStops()[0] = 14;
    GetDemoStops()[1] = 11;
    GetDemoStops()[2] = 7;
    GetForcedSpins() = 0;
    GameTest::TearDown();
  }

  // The cabinet as the game sees it from now on, in or out of test mode.
  CabinetView& View(bool testMode) {
    view_ = std::make_unique<CabinetView>(GetCabinetInterface());
    view_->testMode = testMode;
    SetCabinetInterface(view_.get());
    return *view_;
  }

  static std::vector<int32_t> Stops() { return {GetDemoStops()[0], GetDemoStops()[1], GetDemoStops()[2]}; }

  std::unique_ptr<CabinetView> view_;
};

TEST_F(DemoMenu, OnACabinetInPlayItNeitherOpensNorPays) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  CabinetView& cabinet = View(false);
  const std::vector<int32_t> before = Stops();
  OnDemoMenuButton(BTN_DEMOOPEN, 0, 0);
  EXPECT_FALSE(IsDemoMenuOpen()) << "the open button does nothing outside test mode";
  // Even an option reached some other way touches neither the wallet nor the game.
  DemoBigWin(6);
  OnDemoMenuClick(DemoMenuItems[6].left + 5, DemoMenuItems[6].top + 5);
  Frames(5);
  EXPECT_TRUE(cabinet.addedCredit.empty()) << "no credit added";
  EXPECT_EQ(Stops(), before) << "no stops stored";
  EXPECT_EQ(GetForcedSpins(), 0);
  EXPECT_TRUE(InState(MG_WAITCREDIT)) << "no game started";
  EXPECT_TRUE(Sent("newp").empty());
}

TEST_F(DemoMenu, InTestModeAnOptionStoresItsStopsAndStartsAGame) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  CabinetView& cabinet = View(true);
  OnDemoMenuButton(BTN_DEMOOPEN, 0, 0);
  EXPECT_FALSE(IsDemoMenuOpen()) << "without the stake's worth of credit the button does nothing";

  host().AddCredit(500);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  OnDemoMenuButton(BTN_DEMOOPEN, 0, 0);
  ASSERT_TRUE(IsDemoMenuOpen());
  EXPECT_TRUE(IsButtonEnabled(BTN_DEMOCLOSE));
  Frames(2);
  EXPECT_TRUE(gametest::SaveScreenshot(0, gametest::ScreenshotDir("demo_menu") / "menu_open.png"));
  for (int i = 0; i < kDemoMenuOptions; ++i) {
    const DemoMenuItem& item = DemoMenuItems[i];
    EXPECT_TRUE(item.visible) << i;
    EXPECT_GT(item.y, item.top) << "label " << i << " inside its row";
    EXPECT_LE(item.y, item.bottom) << "label " << i << " inside its row";
  }
  for (int i = kDemoMenuOptions; i < kDemoMenuSlots; ++i) EXPECT_FALSE(DemoMenuItems[i].visible) << i;
  OnDemoMenuButton(BTN_DEMOCLOSE, 0, 0);
  EXPECT_FALSE(IsDemoMenuOpen()) << "the close button closes";
  OnDemoMenuButton(BTN_DEMOOPEN, 0, 0);
  ASSERT_TRUE(IsDemoMenuOpen());

  // The line slots 0 and 1 share belongs to the upper one.
  const DemoMenuItem& first = DemoMenuItems[0];
  ASSERT_EQ(first.bottom, DemoMenuItems[1].top);
  const size_t games = Sent("newp").size();
  OnDemoMenuClick(first.left + 10, first.bottom);
  EXPECT_EQ(Stops(), (std::vector<int32_t>{-1, 18, 11})) << "the first option's stops";
  EXPECT_EQ(GetForcedSpins(), 1);
  EXPECT_FALSE(IsDemoMenuOpen());
  EXPECT_FALSE(IsButtonEnabled(BTN_DEMOCLOSE));
  EXPECT_TRUE(InState(MG_TAKECREDIT));
  EXPECT_TRUE(cabinet.addedCredit.empty()) << "the stake was affordable";
  ASSERT_TRUE(FramesUntil([&] { return Sent("endp").size() > 0 && InState(MG_WAITSTART); }));
  EXPECT_EQ(Sent("newp").size(), games + 1) << "one game played";
}

TEST_F(DemoMenu, InTestModeAnOptionShortOfCreditFirstAddsOneStake) {
  host().SetStartWallet(100, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  CabinetView& cabinet = View(true);
  OnDemoMenuButton(BTN_DEMOOPEN, 0, 0);
  ASSERT_TRUE(IsDemoMenuOpen());
  // The credit falls below the stake while the menu is open.
  GlobalHWInterface->SetStake(200);
  const DemoMenuItem& bigWin = DemoMenuItems[6];
  OnDemoMenuClick((bigWin.left + bigWin.right) / 2, (bigWin.top + bigWin.bottom) / 2);
  EXPECT_EQ(Stops(), (std::vector<int32_t>{8, 17, 10}));
  EXPECT_EQ(cabinet.addedCredit, (std::vector<int32_t>{200})) << "one stake of credit added";
  EXPECT_TRUE(InState(MG_TAKECREDIT));
  GlobalHWInterface->SetStake(100);
}

}  // namespace
