// The game's open and close on the generated data: what the open leaves in
// place, the moves of the pictures and button areas for the 1024-pixel
// screen, the cabinet lamp binding, a data folder missing its packs, and the
// compensation notice.
#include "game/flow/game_open.h"

#include <algorithm>
#include <filesystem>

#include "engine/graphics/buttons.h"
#include "engine/graphics/loading_screen.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/render/screen.h"
#include "game/common/game_fonts.h"
#include "game/common/meter_ids.h"
#include "game/common/stake_index.h"
#include "game/flow/credit.h"
#include "game/flow/dashboard_buttons.h"
#include "game/testing/forwarding_cabinet_test_support.h"
#include "game/testing/game_test_support.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"

namespace {

using gametest::GameTest;
using gametest::InState;

// Opens the whole game, checks what the open set up, then closes it inside the test so that the
// release can be checked too.
TEST_F(GameTest, OpenLeavesTheGameWaitingWithItsStakeAndPictures) {
  ASSERT_TRUE(Open());
  // The open ends by setting MG_OPENDONE; a game that has already moved on to waiting for credit
  // is accepted as well.
  EXPECT_TRUE(InState(MG_OPENDONE) || InState(MG_WAITCREDIT)) << GameState.current;
  EXPECT_TRUE(EngineRunning) << "the loading screen ended";
  EXPECT_EQ(GetCabinetInterface(), GlobalHWInterface);
  EXPECT_EQ(GlobalHWInterface->GetStake(), 100);
  EXPECT_EQ(GetStakeIndex(), 2);
  EXPECT_EQ(GetAutoplayGames(), 0);
  EXPECT_NE(GetMainGameFont(), nullptr);
  EXPECT_NE(GetNumbersFont(), nullptr);

  // The atlas is laid out 1365 pixels wide; its middle 1024 pixels show.
  int x = 0, y = 0;
  // ShiftAtlasSprites moves the picture from 962 to 792 and leaves y alone.
  GetSpritePosition(72, &x, &y);
  EXPECT_EQ(x, 962 - 170) << "START's picture";
  EXPECT_EQ(y, 676);
  // The hit areas move with them, through design pixels and back.
  struct Row {
    int button;
    int x0, y0;
  } rows[] = {{BTN_START, 790, 675}, {BTN_EXIT, 120, 675}, {BTN_STAKE, 566, 675}, {BTN_COLLECT, 233, 675}};
  // These are window pixels after the shift of 240 design pixels. The areas come from the button
  // rows and not from the pictures: START's begins at 790, two pixels left of its picture at 792.
  for (const Row& row : rows) {
    ButtonRect r;
    GetButton(row.button)->GetRect(r);
    EXPECT_EQ(r.x0, row.x0) << "button " << row.button;
    EXPECT_EQ(r.y0, row.y0) << "button " << row.button;
  }
  // Walks the same table that the binding walks, up to its -1 row, so a newly bound button is
  // checked without a change here.
  for (const CabinetButtonBinding* b = kCabinetButtonBindings; b->row >= 0; ++b) {
    const Button* button = GetButton(b->row);
    EXPECT_EQ(button->lampIndex, b->lamp) << "row " << b->row;
    EXPECT_EQ(button->inputIndex, b->input) << "row " << b->row;
    EXPECT_EQ(button->lampCallback, &SetCabinetLamp) << "row " << b->row;
  }

  Close();
  EXPECT_EQ(GetSprite(72), nullptr) << "the close frees the sprite table";
  EXPECT_EQ(GetMainGameFont(), nullptr);
}

// With compensated play off every start has fresh balances, which the last
// run's win never fed: a play it left open is reported and counted as paid,
// and nothing of its win is drained from this run's balance.
TEST_F(GameTest, AKeptPlayIsNotDrainedFromFreshBalancesWithoutACompensationFile) {
  ASSERT_TRUE(Open());
  ASSERT_FALSE(IsCompFileOpen()) << "the generated data keeps compensated play off";
  // Stands in front of the real cabinet and answers just the two calls about kept plays: one play,
  // with a win of 2000 at a stake of 100, is reported until it is settled.
  struct Kept : gametest::ForwardingCabinet {
    using ForwardingCabinet::ForwardingCabinet;
    bool settled = false;
    bool KeptOpenPlay(int32_t& playId, int32_t& win, int32_t& stakeAmount) override {
      if (settled) return false;
      playId = 1006;
      win = 2000;
      stakeAmount = 100;
      return true;
    }
    void SettleKeptPlays() override { settled = true; }
  } cabinet(GetCabinetInterface());
  CabinetInterface* before = GetCabinetInterface();
  SetCabinetInterface(&cabinet);
  // The balance of the stake in play, read before the settle so that a drain would show as a
  // difference.
  const int32_t meter = COMP_STAKE_IDX_0 + StakeTableIndex();
  const int64_t balance = GetCompMeter(meter)->Value();
  const int64_t cashOut = GameMeters.Get(kMeterCashOut);
  // With no compensation file open, both the pot award and the drain are skipped, yet the win is
  // still added to the cash-out meter before SettleKeptPlays is called.
  SettleKeptPlay();
  SetCabinetInterface(before);
  EXPECT_TRUE(cabinet.settled) << "the kept play is reported";
  EXPECT_EQ(GetCompMeter(meter)->Value(), balance) << "no drain from a balance the win never fed";
  EXPECT_EQ(GameMeters.Get(kMeterCashOut), cashOut + 2000) << "counted as paid";
}

// Each row drives lamp 5 and compares the request the host receives. States 2 to 6 become flash
// phases 0 to 4, so state 2 asks for phase 0 and state 6 for phase 4.
TEST_F(GameTest, LampReportsMapToTheCabinetsLampRequests) {
  ASSERT_TRUE(Open());
  struct Row {
    const char* name;
    int state;
    const char* request;  // nullptr: nothing is sent
  } rows[] = {
      {"on", 1, "sops?ops=32&state=3"},  {"state 7", 7, nullptr},
      {"state 9", 9, nullptr},           {"blink phase 0", 2, "sops?ops=32&state=5"},
      {"off", 0, "sops?ops=32&state=0"}, {"blink phase 4", 6, "sops?ops=32&state=1"},
      {"negative", -1, nullptr},
  };
  for (const Row& row : rows) {
    // The count of frames so far is the index of the next one, which keeps the search from
    // matching an earlier row's request.
    const size_t before = host().Frames().size();
    SetCabinetLamp(5, row.state);
    if (row.request) {
      const int at = host().WaitFrame("sops", 1000, before);
      ASSERT_GE(at, 0) << row.name;
      EXPECT_EQ(host().Frames()[at].text, row.request) << row.name;
    } else {
      // Silence is shown by sending a marker: if it lands at the index the next frame would take,
      // the lamp call sent nothing before it.
      const int marker = MarkSent();
      ASSERT_GE(marker, 0) << row.name;
      EXPECT_EQ(static_cast<size_t>(marker), before) << row.name;
    }
  }
}

TEST_F(GameTest, MissingPacksLeaveTheirPicturesOutAndPlayGoesOn) {
  namespace fs = std::filesystem;
  // A data folder whose category pack and atlas are gone.
  const fs::path full = fs::current_path();
  const fs::path bare = full / "bare";
  fs::create_directories(bare / "Graphics" / "bitmaps");
  // Everything under Graphics is linked except bitmaps, which gets only the two global files
  // below. The packs of both category branches are therefore absent, whichever category the
  // configuration selects.
  for (const auto& e : fs::directory_iterator(full / "Graphics"))
    if (e.path().filename() != "bitmaps")
      fs::create_directory_symlink(fs::canonical(e.path()), bare / "Graphics" / e.path().filename());
  for (const char* kept : {"globalbitmaps.tpk", "globalbitmaps.xml"})
    fs::create_symlink(fs::canonical(full / "Graphics" / "bitmaps" / kept),
                       bare / "Graphics" / "bitmaps" / kept);
  fs::create_directory_symlink(fs::canonical(full / "Sounds"), bare / "Sounds");
  fs::copy_file(full / "GameConfig.xml", bare / "GameConfig.xml");
  // These two folders start empty, so nothing saved in the full data folder is carried over.
  fs::create_directories(bare / "System");
  fs::create_directories(bare / "variable");
  // The game opens its packs by relative paths, so changing the working directory is what swaps
  // the data.
  fs::current_path(bare);

  // The wallet is filled before the open so that the game can get past waiting for credit to
  // MG_WAITSTART.
  host().SetStartWallet(500, 0);
  // A game that did not open has no frames to run.
  if (Open()) {
    EXPECT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); })) << "play goes on without the pictures";
    Frames(10);
    EXPECT_FALSE(TestQuitSeen());
  } else {
    // Records the failure without leaving the test, so that the working directory is still
    // restored and the folder removed below.
    ADD_FAILURE() << "the game did not open";
  }
  Close();
  // The working directory leaves the folder before it is deleted. remove_all deletes the links
  // themselves and not the data they point to.
  fs::current_path(full);
  fs::remove_all(bare);
}

// Draws the loading screen with and without the notice and takes the box around the pixels that
// differ as the notice's place.
TEST_F(GameTest, CompensationNoticeShowsInTheBottomAreaOfTheSecondScreen) {
  ASSERT_TRUE(StartGameTestEngine(2));
  engineRunning_ = true;
  ASSERT_EQ(GetScreenCount(), 2);
  const char* background = "Graphics\\Loading\\Loading.png";
  // Builds the image list afresh for each drawing, so the callback is the only difference between
  // the two, and returns the pixels of screen 1.
  auto draw = [&](LoadingCallback callback) {
    SetLoadingImages(nullptr, 0);
    AddLoadingBackground(background);
    AddLoadingBackground(background);
    SetLoadingCallback(callback);
    DrawLoadingScreen();
    int w = 0, h = 0;
    return ReadScreen(1, w, h);
  };
  const std::vector<uint8_t> plain = draw(nullptr);
  const std::vector<uint8_t> notice = draw(DrawCompNotice);
  SetLoadingCallback(nullptr);
  ASSERT_EQ(plain.size(), notice.size());
  // The loop below indexes a 1024 by 768 picture of 4 bytes a pixel, so any other size must stop
  // the test here.
  ASSERT_EQ(plain.size(), 1024u * 768u * 4u);
  // The box starts inside out: if no pixel differs, bottom stays -1 and the check after the loop
  // reports it.
  int top = 768, bottom = -1, left = 1024, right = -1;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      // Rows follow one another without gaps: x 10 on row 2 starts at byte (2 * 1024 + 10) * 4 =
      // 8232. Only the first three bytes of a pixel are compared.
      const size_t i = (static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 4;
      if (std::equal(&plain[i], &plain[i] + 3, &notice[i])) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  ASSERT_GE(bottom, 0) << "the notice drew nothing on the second screen";
  EXPECT_GT(top, 600) << "the notice sits in the bottom area";
  EXPECT_LE(bottom, 768);
  // The notice is centred by its text width, while the box holds only the pixels that changed,
  // hence the 16 pixels of tolerance.
  EXPECT_NEAR((left + right) / 2, 512, 16) << "centred";
  // The notice's font is kept between calls, so the -1 call is needed to free it.
  DrawCompNotice(-1);
}

}  // namespace
