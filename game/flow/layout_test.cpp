// The layout of every screen the game shows: the real game is played through its states on
// two screens, and in each state one frame's drawing is recorded and judged (nothing cut by
// the window's edge, nothing on top of anything else unless the layout means it, every live
// hit area under a picture, every win line along the cells it pays). Each state's screens
// also go into one contact sheet, <build>/screenshots/contact-sheet.png.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/loading_screen.h"
#include "engine/graphics/sprites.h"
#include "engine/render/draw_record.h"
#include "engine/render/render_target.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/features/big_win.h"
#include "game/features/feature_intro.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/pick_a_reel.h"
#include "game/features/planet_pots_bonus.h"
#include "game/features/repeat_feature.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/demo_menu.h"
#include "game/flow/game_input.h"
#include "game/flow/main_game.h"
#include "game/reels/game_reels.h"
#include "game/screens/info_pages.h"
#include "game/simulation/simulation.h"
#include "game/testing/game_test_support.h"
#include "game/testing/layout_test_support.h"
#include "game/testing/screen_test_support.h"
#include "game/winshow/idle_lines.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/planet_pots.h"

namespace {

using gametest::GameTest;
using gametest::InState;
using gametest::LayoutAllowance;

constexpr uint32_t kStartInput = 1u << 7;
constexpr float kGameFrame = 1.0f / 20.0f;
constexpr int32_t kFirstWinLineSprite = 30;

const char* const kButtonNames[] = {
    "EXIT",       "HELP",       "STAKE",         "TRANSFER",  "GAMBLE",        "AUTOPLAY",       "COLLECT",
    "START",      "help NEXT",  "help PREVIOUS", "help EXIT", "offer COLLECT", "offer TRANSFER", "demo open",
    "demo close", "add credit", "simulate",      "screen",    "play game"};

// What the layout means to put on something else.
const LayoutAllowance kAllowances[] = {
    {LayoutAllowance::Overlap, "*", "ReelsBG", "[LH]P*", "a symbol on the reels' background"},
    {LayoutAllowance::Overlap, "*", "ReelsBG", "wild", "a symbol on the reels' background"},
    {LayoutAllowance::Overlap, "*", "ReelsBG", "Blank", "a symbol on the reels' background"},
    {LayoutAllowance::Overlap, "*", "ReelsBG", "clip *", "a symbol's clip on the reels' background"},
    {LayoutAllowance::Overlap, "help page*", "HelpScreen-*", "\"*\"", "a value on its page"},
    {LayoutAllowance::Overlap, "*", "Bronze", "*Value-Box", "a pot's value box over its planet's lower part"},
    {LayoutAllowance::Overlap, "*", "Silver", "*Value-Box", "a pot's value box over its planet's lower part"},
    {LayoutAllowance::Overlap, "*", "Gold", "*Value-Box", "a pot's value box over its planet's lower part"},
    {LayoutAllowance::Overlap, "*", "Bronze", "\"*\"", "a pot's value in its box over the planet"},
    {LayoutAllowance::Overlap, "*", "Silver", "\"*\"", "a pot's value in its box over the planet"},
    {LayoutAllowance::Overlap, "*", "Gold", "\"*\"", "a pot's value in its box over the planet"},
    {LayoutAllowance::Overlap, "*", "[LH]P*", "Winline-*", "a win line over the symbols it pays"},
    {LayoutAllowance::Overlap, "*", "wild", "Winline-*", "a win line over the symbols it pays"},
    {LayoutAllowance::Overlap, "*", "clip *", "Winline-*", "a win line over the symbols it pays"},
    {LayoutAllowance::Overlap, "*", "ReelsBG", "Winline-*", "a win line over the reels"},
    {LayoutAllowance::Overlap, "pick a reel*", "*", "PickFrames_*", "a highlight on its reel"},
    {LayoutAllowance::Overlap, "pick a reel*", "*", "HoldFrame_*", "a held reel's frame on it"},
    {LayoutAllowance::Overlap, "pick a reel*", "HoldFrame_*", "Hold", "the held tag on its frame"},
    {LayoutAllowance::Overlap, "pick a reel*", "wild", "Hold", "the held tag in its cell's bottom margin"},
    {LayoutAllowance::Overlap, "pick a reel*", "ReelsBG", "PickAReelPopup",
     "the ribbon on the frame's bottom edge"},
    {LayoutAllowance::Overlap, "*", "*", "BonusSpinPopup", "a passing announcement"},
    {LayoutAllowance::Overlap, "*", "*", "GlintrockPopup", "a passing announcement"},
    {LayoutAllowance::Overlap, "*", "*", "CommunityPopup", "a passing announcement"},
    {LayoutAllowance::Overlap, "*", "*", "PlanetPotsPopup", "a passing announcement"},
    {LayoutAllowance::Overlap, "*", "*", "InsertCredit", "the bouncing insert-credit message"},
    {LayoutAllowance::Overlap, "*", "*", "CollectorTransfer", "the bouncing collect-or-transfer message"},
    {LayoutAllowance::Overlap, "asteroid bonus *", "*", "CongratsPopup",
     "the award panel over the finished bonus"},
    {LayoutAllowance::Overlap, "planet pots *", "*", "CongratsPopup",
     "the award panel over the finished bonus"},
    {LayoutAllowance::Overlap, "big win*", "[!\"]*", "WM_Coin_*",
     "the celebration's coins fly over the game"},
    {LayoutAllowance::OnTop, "big win*", "\"*\"", "WM_Coin_*",
     "the celebration's coins fly over the game's values"},
    {LayoutAllowance::Edge, "big win*", "WM_Coin_*", "", "coins fly out of the window"},
    {LayoutAllowance::Overlap, "big win*", "*", "clip *win*", "the celebration over the dimmed game"},
    // The amount over the dimmed game; the coins pass behind its band, and may not show
    // through it.
    {LayoutAllowance::Overlap, "big win*", "[!W]*", "\"*\"", "the celebration's amount over the dimmed game"},
    {LayoutAllowance::Overlap, "big win*", "W[!M]*", "\"*\"",
     "the celebration's amount over the dimmed game"},
    {LayoutAllowance::Behind, "big win*", "WM_Coin_*", "\"\xC2\xA3*\"", "the coins pass behind the amount"},
    {LayoutAllowance::Overlap, "repeat*", "ReelsBG", "RepeatChancePopup",
     "the repeat's panel over the reels"},
    {LayoutAllowance::Overlap, "repeat*", "[LH]P*", "RepeatChancePopup", "the repeat's panel over the reels"},
    {LayoutAllowance::Overlap, "repeat*", "wild", "RepeatChancePopup", "the repeat's panel over the reels"},
    {LayoutAllowance::Overlap, "repeat*", "RepeatChancePopup", "Win", "a picture on its panel"},
    {LayoutAllowance::Overlap, "repeat*", "RepeatChancePopup", "Stop", "a picture on its panel"},
    {LayoutAllowance::Overlap, "demo menu", "*", "DemoMenu", "the operator's menu over the game"},
    {LayoutAllowance::Overlap, "demo menu", "DemoMenu", "\"*\"", "the menu's options on it"},
    {LayoutAllowance::Overlap, "asteroid bonus *", "*", "clip Shock_*",
     "the shock wave spreads over what it opens"},
    // Not meant, and not the pictures' to mend: the bouncing message starts anywhere in the
    // window, its size aside, and is cut by the edge until its first bounce brings it in.
    {LayoutAllowance::Edge, "waiting for credit", "InsertCredit", "", "the message's first bounce"},
    {LayoutAllowance::Edge, "waiting for credit", "CollectorTransfer", "", "the message's first bounce"},
    // Not meant, and not the pictures' to mend: the menu's rows are wider than the room beside
    // its picture's place, so a long option runs past the window (the menu is never offered).
    {LayoutAllowance::Edge, "demo menu", "\"3 X SHAMROCK*", "", "the menu's rows run past the window"},
    // Not meant, and not the pictures' to mend: the simulation leaves the dashboard's rows lit
    // under its statistics (a click there presses them instead of ending the run).
    {LayoutAllowance::HitArea, "simulation statistics*", "*", "", "rows the simulation leaves lit"},
};

// The box of each value and label the game prints on a picture: the window the data
// generator draws for it, in the pixels of the picture's art.
const gametest::TextBox kTextBoxes[] = {
    {"*", "Bank", "\"*\"", 140, 80, 10, 9, 130, 61, "the bank's window"},
    {"*", "Credit", "\"*\"", 140, 80, 10, 9, 130, 61, "the credit's window"},
    {"*", "LastWin", "\"*\"", 140, 80, 10, 9, 130, 61, "the win's window"},
    {"*", "Small-Value-Box", "\"*\"", 230, 130, 10, 9, 220, 83, "a pot's window"},
    {"*", "Centre-Value-Box", "\"*\"", 400, 152, 6, 9, 394, 105, "the jackpot's window"},
    {"*", "win_box", "\"*\"", 260, 84, 12, 11, 248, 73, "an opened asteroid's window"},
    {"*", "transfer_to_credit_panel", "\"*\"", 700, 320, 8, 242, 308, 308, "the offer's window"},
    // The stake's window in the dashboard band, between TRANSFER and STAKE (window x 462-562,
    // y 679-724).
    {"*", "Main-Game-Background", "\"*\"", 1920, 1080, 890, 955, 1030, 1018, "the stake's window"},
    {"*", "CongratsPopup", "\"*\"", 1000, 820, 309, 495, 668, 595, "the award's window"},
};

std::vector<std::string>& AllProblems() {
  static std::vector<std::string> problems;
  return problems;
}

gametest::ContactSheet& Sheet() {
  static gametest::ContactSheet sheet;
  return sheet;
}

std::filesystem::path BuildDir() {
  const char* build = std::getenv("GAME_BUILD_DIR");
  return build ? std::filesystem::path(build) : std::filesystem::temp_directory_path();
}

std::string AsteroidStep(uint16_t s) {
  static const std::map<uint16_t, const char*> names = {{AST_SETUP, "setup"},
                                                        {AST_FLYIN, "fly-in"},
                                                        {AST_PICK, "pick"},
                                                        {AST_EXPLODE, "explode"},
                                                        {AST_SHOW, "value"},
                                                        {AST_CHECK, "check"},
                                                        {AST_SHOCKVIDEO, "alien"},
                                                        {AST_SHOCKWAVE, "shock wave"},
                                                        {AST_WAVEEND, "wave end"},
                                                        {AST_PAUSE, "pause"},
                                                        {AST_COUNTUP, "count-up"},
                                                        {AST_AWARD, "award"},
                                                        {AST_POTSHANDOVER, "to the pots"},
                                                        {AST_DONE, "done"}};
  auto f = names.find(s);
  return f != names.end() ? f->second : "step " + std::to_string(s);
}

std::string PickAReelStep(uint16_t s) {
  static const std::map<uint16_t, const char*> names = {
      {PAR_START, "start"},          {PAR_SELECT, "select"},
      {PAR_MAKEWILD, "wild reel"},   {PAR_EVALUATE, "evaluate"},
      {PAR_SHOWWIN, "line show"},    {PAR_NEXTSPIN, "next spin"},
      {PAR_SPINSTART, "spin start"}, {PAR_SPINNING, "free spin"},
      {PAR_SPINDONE, "spin done"},   {PAR_END, "end"}};
  auto f = names.find(s);
  return f != names.end() ? f->second : "step " + std::to_string(s);
}

// The state a player sees, or "" for one that passes unseen.
std::string SeenState() {
  switch (GameState.current) {
    case MG_WAITCREDIT:
      return "waiting for credit";
    case MG_WAITSTART:
      return IsIdleCycleOn() ? "idle lines" : "waiting";
    case MG_SPIN:
      return "spin";
    case MG_SHOWLINES:
      return "line show";
    case MG_FEATURESELECT:
      return "feature intro " + std::to_string(GetFeatureIntroState());
    case MG_GLINTROCKBONUS:
      return "asteroid bonus " + AsteroidStep(GetGlintrockBonus().state.current);
    case MG_PICKAREEL:
      return "pick a reel " + PickAReelStep(GetPickAReelState().current);
    case MG_POTSBONUS:
      return "planet pots " + std::to_string(GetPlanetPotsBonusState().sequence.current);
    case MG_REPEAT:
      return "repeat " + std::to_string(GetRepeatFeatureState().sequence.current);
    case MG_HELP:
      return "help page " + std::to_string(GetInfoPage() + 1);
    case MG_BIGWINANIM:
      return "big win " + std::to_string(BigWin.step);
    default:
      return "";
  }
}

class Layout : public GameTest {
 protected:
  // As the program runs: without the operator's meter overlays.
  void SetUp() override {
    GameTest::SetUp();
    KioskMode = true;
  }
  void TearDown() override {
    GameTest::TearDown();
    KioskMode = false;
  }

  static void TearDownTestSuite() {
    const std::filesystem::path sheet = BuildDir() / "screenshots" / "contact-sheet.png";
    EXPECT_TRUE(Sheet().Write(sheet)) << sheet;
    // All that was found, for the people drawing the pictures.
    if (FILE* f = std::fopen((BuildDir() / "screenshots" / "layout-findings.txt").c_str(), "w")) {
      for (const std::string& p : AllProblems()) std::fprintf(f, "%s\n", p.c_str());
      std::fclose(f);
    }
    GameTest::TearDownTestSuite();
  }

  // Opens on two screens, recording the loading screen's last picture.
  bool OpenRecorded() {
    InitGlobalHWInterface("Velmorant.?", "1.0.15", gametest::TestSettings(host().Port()));
    if (!StartGameTestEngine(2)) return false;
    engineRunning_ = true;
    SetClockSource(gametest::VirtualClock);
    StartDrawRecord();
    // The loading screen as the program's start puts it up.
    static const LoadingImage kLoadingImages[] = {
        {416, 97, 427, 825, 0, "Graphics\\Loading\\loading_txt.png"}};
    SetLoadingImages(kLoadingImages, 1);
    for (int i = 0; i < GetScreenCount(); ++i) AddLoadingBackground("Graphics\\Loading\\Loading.png");
    SetLoadingText("1.0.15", 6, 760);
    DrawLoadingScreen();
    int w = 0, h = 0;
    const std::vector<uint8_t> loading = ReadScreen(0, w, h);
    Sheet().Add("loading (screen 1)", loading, w, h);
    std::filesystem::create_directories(BuildDir() / "screenshots" / "layout");
    gametest::WritePng(BuildDir() / "screenshots" / "layout" / "loading (screen 1).png", loading, w, h);
    SetTestPixelsOnDemand(true);
    Frames(1);
    std::vector<DrawnItem> drawn = StopDrawRecord();
    int32_t last = -1;
    for (const DrawnItem& i : drawn)
      if (i.kind == DrawnKind::Picture && i.text == "loading screen") last = std::max(last, i.paint);
    EXPECT_GE(last, 0) << "the loading screen was drawn";
    std::erase_if(drawn, [&](const DrawnItem& i) { return i.paint != last; });
    Judge("loading", drawn, false);
    return GameState.current != MG_OPEN;
  }

  // One frame of the state as it stands (no game time passes), recorded and judged, and its
  // screens added to the contact sheet.
  // The texts the frame drew are returned.
  std::vector<std::string> Check(const std::string& state) {
    StartDrawRecord();
    Frames(1, 0.0f);
    const std::vector<DrawnItem> drawn = StopDrawRecord();
    Judge(state, drawn, true);
    std::vector<std::string> texts;
    for (const DrawnItem& i : drawn)
      if (i.kind == DrawnKind::Text && !i.box.Empty()) texts.push_back(i.text);
    return texts;
  }

  void Judge(const std::string& state, const std::vector<DrawnItem>& drawn, bool look) {
    checked_.push_back(state);
    const int screens = GetScreenCount();
    gametest::CellGeometry cells{};
    for (int32_t c = 0; c < 9; ++c) GetCellPosition(c, cells.x[c], cells.y[c]);
    cells.width = static_cast<float>(GetSpriteWidth(kFirstSymbolSprite));
    cells.height = static_cast<float>(GetSpriteHeight(kFirstSymbolSprite));
    std::vector<gametest::WinLinePicture> lines;
    for (int32_t l = 0; l < kWinLineCount; ++l) lines.push_back({kFirstWinLineSprite + l, WinLines[l]});
    std::vector<gametest::LayoutChecker::ScreenPixels> pixels;
    for (int s = 0; look && s < screens; ++s) {
      gametest::LayoutChecker::ScreenPixels& p = pixels.emplace_back();
      p.rgba = ReadScreen(s, p.width, p.height);
      const std::string label = screens > 1 ? state + " (screen " + std::to_string(s + 1) + ")" : state;
      Sheet().Add(label, p.rgba, p.width, p.height);
      std::filesystem::create_directories(BuildDir() / "screenshots" / "layout");
      gametest::WritePng(BuildDir() / "screenshots" / "layout" / (label + ".png"), p.rgba, p.width, p.height);
    }
    const gametest::LayoutChecker checker(
        kAllowances, std::size(kAllowances),
        [](int row, const std::string& seen) {
          return (row == BTN_INFONEXT || row == BTN_INFOPREV || row == BTN_INFOEXIT) &&
                 seen.rfind("help page", 0) == 0;
        },
        kTextBoxes, std::size(kTextBoxes));
    const std::vector<std::string> problems =
        checker.Check(state, drawn, screens, lines, &cells, pixels, kButtonNames,
                      static_cast<int>(std::size(kButtonNames)));
    for (const std::string& p : problems) AllProblems().push_back(p);
    EXPECT_TRUE(problems.empty()) << [&] {
      std::string all;
      for (const std::string& p : problems) all += "\n  " + p;
      return all;
    }();
  }

  // Frames of `dt` until `done`, judging each state the player sees once it has been shown
  // for a few frames (the first time only); `act` plays the player's part each frame.
  template <typename Done, typename Act>
  bool Tour(Done done, Act act, float dt = kGameFrame, int realMs = 240000) {
    std::string current;
    int frames = 0;
    return FramesUntil(
        [&] {
          act();
          const std::string seen = SeenState();
          if (seen != current) {
            current = seen;
            frames = 0;
          }
          if (!seen.empty() && ++frames == 4 &&
              std::find(checked_.begin(), checked_.end(), seen) == checked_.end())
            Check(seen);
          return done();
        },
        realMs, dt);
  }

  static void FixMeters() {
    for (int32_t m = 0; m < COMP_METER_COUNT; ++m) GetCompMeter(m)->Set(0);
    GetCompMeter(COMP_STAKE_IDX_0 + GetStakeIndex())->Set(100000000);
  }

  // One game from START to its end of play; the player picks whatever a feature asks for.
  // With `lineWin` the outcome is seeded, as the game is about to decide it, to a grid that
  // wins on its lines without a feature.
  bool PlayGame(bool lineWin = false) {
    const size_t ends = Sent("endp").size();
    host().SetInputs(kStartInput);
    bool asked = false, seeded = !lineWin;
    const bool done = Tour([&] { return Sent("endp").size() > ends && InState(MG_WAITSTART); },
                           [&] {
                             if (!InState(MG_WAITSTART)) host().SetInputs(0);
                             if (!seeded && InState(MG_PREDET)) {
                               seeded = true;
                               SeedState(gametest::FindOutcomeSeed([](const int32_t* grid) {
                                 return gametest::EvaluateGrid(grid, GlobalHWInterface->GetMaxPrize()) > 0 &&
                                        !IsFeatureTriggered();
                               }));
                             }
                             PlayerPicks(asked);
                           });
    host().SetInputs(0);
    FramesUntil([] { return !IsCabinetKeyLatched(BTN_START); });
    return done;
  }

  // The player's picks, each once the screen that asks for it has been judged.
  void PlayerPicks(bool& asked) {
    if (std::find(checked_.begin(), checked_.end(), SeenState()) == checked_.end()) return;
    if (InState(MG_GLINTROCKBONUS)) {
      const GlintrockBonusState& b = GetGlintrockBonus();
      if (b.state.current != AST_PICK) {
        asked = false;
      } else if (b.pickArmed && b.pickedCell < 0 && !asked && b.blinkCount == 0) {
        asked = true;
        for (const AsteroidCell& c : b.cells)
          if (!c.revealed) {
            OnGlintrockBonusClick(c.centreX, c.centreY);
            break;
          }
      }
    }
    if (InState(MG_PICKAREEL)) {
      const PickAReelFeature& f = GetPickAReelFeature();
      if (GetPickAReelState().current == PAR_SELECT && f.pickedReel < 0) {
        int32_t reel = 1;
        while ((f.heldMask & (1u << reel)) != 0) reel = (reel + 1) % 3;
        float x = 0, y = 0;
        GetCellPosition(3 + reel, x, y);
        OnPickAReelClick(static_cast<int32_t>(x) + 10, static_cast<int32_t>(y) + 10);
      }
    }
  }

  std::vector<std::string> checked_;
};

TEST_F(Layout, FromTheLoadingScreenThroughWaitingSpinsLinesAndTheIdleLines) {
  host().SetStartWallet(0, 0);
  ASSERT_TRUE(OpenRecorded());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  Frames(10, kGameFrame);
  Check("waiting for credit");
  host().AddCredit(100000);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  FixMeters();
  Frames(10, kGameFrame);
  Check("waiting");
  StartPotBoost(POT_BRONZE);
  Frames(1, 0.08f);
  Check("pots boost");
  Frames(150, kGameFrame);
  // A game whose lines win, then the wait that cycles them.
  ASSERT_TRUE(PlayGame(true));
  Tour([&] { return std::find(checked_.begin(), checked_.end(), "idle lines") != checked_.end(); }, [] {},
       kGameFrame, 20000);
  for (const char* state : {"spin", "line show", "idle lines"})
    EXPECT_NE(std::find(checked_.begin(), checked_.end(), state), checked_.end()) << state << " reached";
}

TEST_F(Layout, TheHelpPages) {
  host().SetStartWallet(0, 0);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT) && IsButtonLit(BTN_HELP); }));
  OnHelpButton(BTN_HELP, 0, 0);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_HELP); }));
  for (int p = 0; p < kInfoPageCount; ++p) {
    Frames(5, kGameFrame);
    ASSERT_EQ(GetInfoPage(), p);
    Check("help page " + std::to_string(p + 1));
    ButtonRect r;
    GetButton(BTN_INFONEXT)->GetRect(r);
    OnInfoPagesClick((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  }
}

TEST_F(Layout, TheAsteroidBonusStepByStep) {
  host().SetStartWallet(100000, 0);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  GetCompMeter(COMP_STAKE_IDX_0 + GetStakeIndex())->Set(100000000);
  host().SetInputs(kStartInput);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_PREDET); }, 60000, 0.05f));
  const uint32_t seed = gametest::FindAsteroidSeed();
  ASSERT_NE(seed, 0u);
  SeedState(seed);
  const size_t ends = Sent("endp").size();
  bool asked = false;
  ASSERT_TRUE(Tour([&] { return Sent("endp").size() > ends && InState(MG_WAITSTART); },
                   [&] {
                     if (!InState(MG_PREDET) && !InState(MG_WAITSTART)) host().SetInputs(0);
                     PlayerPicks(asked);
                   }));
  host().SetInputs(0);
  for (const char* state : {"asteroid bonus pick", "asteroid bonus value", "asteroid bonus count-up"})
    EXPECT_NE(std::find(checked_.begin(), checked_.end(), state), checked_.end()) << state << " reached";
}

// Seed 1 with these meters draws pick-a-reel in a freshly opened game's first game.
TEST_F(Layout, PickAReelStepByStep) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  FixMeters();
  SeedState(1);
  ASSERT_TRUE(PlayGame());
  for (const char* state : {"pick a reel select", "pick a reel free spin", "pick a reel line show"})
    EXPECT_NE(std::find(checked_.begin(), checked_.end(), state), checked_.end()) << state << " reached";
}

// The game's first draws: no pot growth, class 6 and its pots-bonus path.
TEST_F(Layout, ThePlanetPotsBonus) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  GetCompMeter(COMP_STAKE_IDX_0 + 2)->Set(100000000);
  GameRandom.ClearRecorded();
  for (int32_t v : {999, 10000 - 9988, 199}) GameRandom.Record(v);
  GameRandom.StartPlayback();
  ASSERT_TRUE(PlayGame());
  EXPECT_NE(std::find_if(checked_.begin(), checked_.end(),
                         [](const std::string& s) { return s.rfind("planet pots", 0) == 0; }),
            checked_.end())
      << "the pots bonus reached";
}

TEST_F(Layout, TheBigWinTheRepeatTheDemoMenuAndSimulationStatistics) {
  host().SetStartWallet(0, 0);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  GlobalHWInterface->SetStake(25);
  SyncStakeOffset();
  BigWinFound = 0;
  StartBigWin(3000);
  GameState.Set(MG_BIGWINANIM);
  ASSERT_TRUE(Tour([] { return !InState(MG_BIGWINANIM); }, [] {}, 0.04f, 120000));
  GameState.Set(MG_WAITCREDIT);
  Frames(5, kGameFrame);

  // A GOLD pot's repeat, opened by the credit that comes next, played out.
  OfferRepeatAfterGold();
  host().AddCredit(500);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_REPEAT); }));
  ASSERT_TRUE(Tour([] { return InState(MG_WAITSTART); }, [] {}, kGameFrame, 120000));
  EXPECT_NE(std::find(checked_.begin(), checked_.end(), "repeat 1"), checked_.end())
      << "the repeat screen reached";

  gametest::CabinetView view(GetCabinetInterface());
  view.testMode = true;
  SetCabinetInterface(&view);
  if (!GlobalHWInterface->CanAffordStake()) host().AddCredit(500);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  OnDemoMenuButton(BTN_DEMOOPEN, 0, 0);
  ASSERT_TRUE(IsDemoMenuOpen());
  Frames(3, kGameFrame);
  Check("demo menu");
  OnDemoMenuButton(BTN_DEMOCLOSE, 0, 0);
  SetCabinetInterface(view.inner);

  Close();
  NewHost();
  host().SetStartWallet(5000, 0);
  const std::filesystem::path drives = std::filesystem::current_path() / "drives";
  SetDriveRoot(drives.c_str());
  setenv("GAME_SIMULATE", "3000", 1);
  const bool opened = Open(2);
  unsetenv("GAME_SIMULATE");
  ASSERT_TRUE(opened);
  ASSERT_TRUE(InState(MG_SIMULATION));
  Frames(2);
  // The statistics are texts of the system font, judged like any other.
  const std::vector<std::string> figures = Check("simulation statistics");
  EXPECT_GE(figures.size(), 5u) << "the statistics screen's texts were seen";
  Frames(5);
  Check("simulation statistics, run complete");
  SendTestClick(0, 1010, 750);
  FramesUntil([] { return TestQuitSeen(); }, 60000);
}

// Every value at the widest it can show: credit and bank at £99,999.99, the win and the jackpot
// at category B3's maximum prize (the largest), the pots at the largest maximum any category
// gives them, at every stake. The displays' digits are all of one width, so these are the
// widest texts each box takes.
TEST_F(Layout, EveryValueAtItsWidest) {
  host().SetCategory("B3");
  host().SetStartWallet(9999999, 9999999);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  const int32_t maxPrize = GlobalHWInterface->GetMaxPrize();
  ASSERT_EQ(maxPrize, 50000) << "category B3 in force";
  int32_t widestPot[kGrowingPotCount] = {};
  for (const auto& category : PotConfigs)
    for (int32_t pot = 0; pot < kGrowingPotCount; ++pot)
      widestPot[pot] = std::max(widestPot[pot], category[pot].maximum);
  for (int32_t i = 0; i < StakeCount(); ++i) {
    GlobalHWInterface->SetStake(GetStakeList()[i]);
    SyncStakeOffset();
    ASSERT_EQ(GetStakeIndex(), i);
    GetCompMeter(COMP_BRONZE_POT + i)->Set(widestPot[POT_BRONZE]);
    GetCompMeter(COMP_SILVER_POT + i)->Set(widestPot[POT_SILVER]);
    SetWinDisplayValue(maxPrize);
    Frames(2, kGameFrame);
    const std::vector<std::string> texts = Check("widest values, stake " + std::to_string(GetStakeList()[i]));
    for (const char* widest : {"\xA3"
                               "99999.99",
                               "\xA3"
                               "500.00",
                               "\xA3"
                               "60.00",
                               "\xA3"
                               "150.00"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), widest), texts.end()) << widest << " shown";
  }
  // The asteroid bonus's award panel with the largest total it pays.
  GlintrockBonusState& bonus = GetGlintrockBonus();
  EnableSprites(kMainBackgroundSprite, false);
  EnableSprites(kAsteroidBackgroundSprite, true);
  SetReelsVisible(false);
  DisableDashboardButtons();
  GameState.Set(MG_GLINTROCKBONUS);
  bonus.state.Set(AST_AWARD);
  bonus.totalWin = bonus.shownWin = maxPrize;
  Check("asteroid bonus award, the widest total");
  bonus.state.Set(AST_SETUP);
  bonus.totalWin = bonus.shownWin = 0;
  EnableSprites(kMainBackgroundSprite, true);
  EnableSprites(kAsteroidBackgroundSprite, false);
  SetReelsVisible(true);
  GameState.Set(MG_WAITSTART);
  Frames(2, kGameFrame);
  // A game of an autoplay, with the AUTOPLAY button lit in its running picture.
  OnAutoplayButton(BTN_AUTOPLAY, 0, 0);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_SPIN); }, 60000, kGameFrame));
  Frames(3, kGameFrame);
  Check("autoplay, a game under way");
  OnMainGameKey(KEY_A);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }, 120000, kGameFrame));
}

// Each win line's picture drawn where the line show draws it, against the cells it pays.
TEST_F(Layout, EveryWinLineRunsAlongTheCellsItPays) {
  host().SetStartWallet(0, 0);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  for (int32_t l = 0; l < kWinLineCount; ++l) {
    SelectRenderTarget(0);
    LoadSpriteImage(kFirstWinLineSprite + l);
    StartDrawRecord();
    DrawSpriteHome(kFirstWinLineSprite + l);
    const std::vector<DrawnItem> drawn = StopDrawRecord();
    ASSERT_EQ(drawn.size(), 1u) << "line " << l + 1;
    Judge("win line " + std::to_string(l + 1), drawn, false);
  }
}

}  // namespace
