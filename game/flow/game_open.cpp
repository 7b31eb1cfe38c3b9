#include "game/flow/game_open.h"

#include <memory>

#include "engine/audio/sound.h"
#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/core/game_hooks.h"
#include "engine/files/critical_memory.h"
#include "engine/files/game_consts.h"
#include "engine/files/log_file.h"
#include "engine/files/meter_store.h"
#include "engine/files/trace.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/loading_screen.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_font.h"
#include "engine/graphics/texture_pack.h"
#include "engine/render/render_target.h"
#include "engine/render/screen.h"
#include "game/common/game_fonts.h"
#include "game/common/game_state.h"
#include "game/common/media_names.h"
#include "game/common/meter_ids.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/dashboard/dashboard_messages.h"
#include "game/dashboard/pots_display.h"
#include "game/features/big_win.h"
#include "game/features/feature_intro.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/pick_a_reel.h"
#include "game/features/planet_pots_bonus.h"
#include "game/features/repeat_feature.h"
#include "game/flow/credit.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/demo_menu.h"
#include "game/flow/flow_sounds.h"
#include "game/flow/game_input.h"
#include "game/quit_request.h"
#include "game/reels/game_reels.h"
#include "game/screens/info_pages.h"
#include "game/screens/paytable_display.h"
#include "game/simulation/simulation.h"
#include "game/winshow/idle_lines.h"
#include "game/winshow/win_show.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/game_config.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/win_eval.h"
#include "hostlink/hw_interface.h"

const CabinetButtonBinding kCabinetButtonBindings[] = {
    {BTN_START, 7, 7},   {BTN_STAKE, 5, 5},    {BTN_EXIT, 0, 0},
    {BTN_COLLECT, 1, 1}, {BTN_TRANSFER, 2, 2}, {-1, -1, -1},
};

namespace {

constexpr const char* kGlobalPack = "Graphics\\bitmaps\\globalbitmaps.tpk";
constexpr const char* kGlobalAtlas = "Graphics\\bitmaps\\globalbitmaps.xml";
constexpr const char* kPackC = "Graphics\\bitmaps\\bitmapsC.tpk";
constexpr const char* kAtlasC = "Graphics\\bitmaps\\bitmapsC.xml";
constexpr const char* kPackB4 = "Graphics\\bitmaps\\bitmapsB4.tpk";
constexpr const char* kAtlasB4 = "Graphics\\bitmaps\\bitmapsB4.xml";

constexpr int32_t kOpeningStake = 100;
constexpr int kAtlasShiftPixels = 170;
constexpr int kRectShiftDesign = 240;
// Each row's hit rectangle in design pixels, kept from its first binding:
// every binding moves the rows from these, so that a game opened again in the
// same run (as tests do) does not move its buttons a second time.
struct DesignRect {
  bool kept = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
DesignRect designRects[kGameButtonRows];

// Sprites of the second screen.
constexpr int32_t kSecondScreenSprites[] = {kSecondScreenBackgroundSprite};

std::unique_ptr<BitmapFont> noticeFont;

}  // namespace

void OpenMainGame() {
  CosmeticRandom.SetCRandMode(true);
  GameMeters.Load();
  GameLog.Delete();
  MoveConsoleWindow(ScreenMetrics.windowWidth + 100, 100);
  SetCabinetInterface(GlobalHWInterface);
  CabinetInterface* cabinet = GetCabinetInterface();
  ReadGameConfig();
  UpdateMachineCategory();
  if (cabinet) cabinet->SetStake(kOpeningStake);
  SyncStakeOffset();
  if (CompMode) SetLoadingCallback(DrawCompNotice);
  LoadGamePacks();
  LoadMainGameFonts();
  OpenPaytable();
  OpenReels();
  LoadButtonSprites();
  OpenDashboard();
  ResetOutcome();
  OpenFindPay();
  OpenWinShow();
  EmptySymbolVideoPool();
  InitInfoPages();
  OpenDemoMenu();
  InitInsertCreditAnim();
  OpenBigWin();
  OpenDashboardMessages();
  OpenGlintrockBonus();
  OpenPots();
  OpenPlanetPotsBonus();
  OpenPickAReel();
  LoadFeatureSelect();
  OpenRepeatFeature();
  OpenGameIndexFiles();
  OpenCompFile();
  FinishMainGameOpen();
  SettleKeptPlay();
  SetInputCallback(INPUT_KEYDOWN, OnMainGameKey);
  LoadGameConstOverrides();
  TraceLog("Game mode = %d\n", Game::Mode);
  EndLoading();
  // The operator's simulation entry replaces the normal flow.
  GameState.Set(ReadSimulationRequest() ? MG_SIMULATION : MG_OPENDONE);
  if (!cabinet) {
    TraceLog("No cabinet interface - the game cannot take stakes\n");
    RequestQuit();
  }
}

namespace {

// The compensation meter of a stake in pence (the row of its index in the
// stake tables); the current stake's when no category offers the amount (a
// record of an earlier layout keeps none).
int32_t StakeMeterOf(int32_t stake) {
  for (const CategoryStakes& offered : kCategoryStakes)
    for (int32_t i = 0; i < offered.count; ++i)
      if (offered.pence[i] == stake) return COMP_STAKE_IDX_0 + i;
  return COMP_STAKE_IDX_0 + StakeTableIndex();
}

// A pot whose money the compensation file moved for the kept play, with
// the play's whole win marked, before the run kept that win with the play:
// the play is given the win now, before it is drained and reported. The win
// the play then has.
int32_t KeepPotAwardOf(CabinetInterface& cabinet, int32_t playId, int32_t win) {
  const int32_t awarded = GetCompPotAward(playId);
  if (awarded <= win) return win;
  cabinet.AddWin(awarded - win);
  GameLog.Printf("MAIN GAME OPEN - PLAY %d LEFT OPEN, POT AWARD KEPT, WIN %d\n", playId, awarded);
  return awarded;
}

}  // namespace

void SettleKeptPlay() {
  CabinetInterface* cabinet = GetCabinetInterface();
  // After a critical memory fault (a file that holds money could not be
  // read or written) nothing is drained or reported: the play stays kept
  // for a start that can.
  if (!cabinet || CriticalMemoryFailed()) return;
  int32_t playId = -1, win = 0, stake = 0;
  const bool kept = cabinet->KeptOpenPlay(playId, win, stake);
  if (kept && IsCompFileOpen()) win = KeepPotAwardOf(*cabinet, playId, win);
  // A pot's win the open-play record could not keep is not drained or
  // reported either.
  if (CriticalMemoryFailed()) return;
  // Without a compensation file every start has fresh balances, which the
  // last run's win never fed: there is nothing of it to drain.
  if (kept && IsCompFileOpen() && !IsCompPlayDrained(playId)) {
    // The last run ended before its drain reached the compensation file:
    // the win is drained now, from the balance of the stake it was played
    // at, in one write with the play's id, before it is reported.
    const int32_t meter = StakeMeterOf(stake);
    if (win > 0 && GetCompFundedRepeatPrize() > 0) {
      // The play paid a funded repeat (no other play follows its funding
      // before that one is booked): its money comes along and it is paid.
      MoveCompFundedRepeat(meter);
      SetCompFundedRepeat(0, 0);
    }
    TakePlayWinFromComp(win, playId, meter);
    // A drain that could not be written is not reported as done.
    if (CriticalMemoryFailed()) return;
    GameLog.Printf("MAIN GAME OPEN - PLAY %d LEFT OPEN, WIN %d DRAINED FROM STAKE %d\n", playId, win, stake);
  }
  // Counted as its settle would have counted it: this run's meters began at
  // the open.
  if (kept) GameMeters.Add(kMeterCashOut, win);
  cabinet->SettleKeptPlays();
  // A repeat won and funded that no play has paid yet: the next credited
  // game shows it won and pays it. One offered by a GOLD award that no
  // repeat screen has decided yet: the next credited game opens the screen.
  if (GetCompFundedRepeatPrize() > 0) {
    RestoreFundedRepeat(GetCompFundedRepeatPrize());
  } else if (IsCompRepeatPending()) {
    OfferRepeatAfterGold();
  }
}

void FinishMainGameOpen() {
  ArmIdleTimer();
  CabinetInterface* cabinet = GetCabinetInterface();
  if (cabinet && cabinet->IsTestMode()) cabinet->ResetGameWin();
  SetAutoplayGames(0);
  ResetPaytableDisplay();
  GameMeters.Reset();
  LoadSystemFont();
  LoadMainGameSounds();
  LoadSpriteImage(kPlayGameButtonSprite);
  SetSpriteScreen(kSecondScreenBackgroundSprite, 1);
  ResetCabinetKeys();
  BindCabinetButtons();
  SetSwapInterval(true);
  GameLog.Printf("MAIN GAME OPEN - COMPLETE\n");
}

void LoadGamePacks() {
  InitSprites(kGameSpriteDefs, kGameSpriteDefCount, kGameSpriteSlots);
  LoadTexturePack(kGlobalPack);
  LoadSpriteAtlas(kGlobalAtlas, kGameSpriteSources);
  if (GetMachineCategory() == CATEGORY_C) {
    LoadTexturePack(kPackC);
    LoadSpriteAtlas(kAtlasC, kGameSpriteSources);
  } else {
    LoadTexturePack(kPackB4);
    LoadSpriteAtlas(kAtlasB4, kGameSpriteSources);
  }
  for (int32_t id : kSecondScreenSprites) SetSpriteScreen(id, 1);
  ShiftAtlasSprites();
}

void FreeGamePacks() {
  FreeSprites();
  FreePackTextures();
}

void ShiftAtlasSprites() {
  int missing = 0;
  for (const SpriteSource* row = kGameSpriteSources; static_cast<int16_t>(row->id) >= 0; ++row) {
    const int id = static_cast<int16_t>(row->id);
    // A picture the packs did not hold leaves its slot empty.
    if (GetSprite(id) == nullptr) {
      ++missing;
      continue;
    }
    int x = 0, y = 0;
    GetSpritePosition(id, &x, &y);
    SetSpritePosition(id, x - kAtlasShiftPixels, y);
  }
  if (missing) TraceLog("%d atlas pictures missing from the texture packs\n", missing);
}

void BindCabinetButtons() {
  for (const CabinetButtonBinding* b = kCabinetButtonBindings; b->row >= 0; ++b) {
    Button* row = GetButton(b->row);
    if (!row) continue;
    row->SetEnabled(true);
    row->SetInputSource(b->input, ReadCabinetInput);
    row->SetLampCallback(b->lamp, SetCabinetLamp);
  }
  const float scaleX = ScreenMetrics.scaleX > 0.0f ? ScreenMetrics.scaleX : 1.0f;
  const float scaleY = ScreenMetrics.scaleY > 0.0f ? ScreenMetrics.scaleY : 1.0f;
  for (int i = 0; i < kGameButtonRows; ++i) {
    Button* row = GetButton(i);
    if (!row) continue;
    DesignRect& d = designRects[i];
    if (!d.kept) {
      ButtonRect r;
      row->GetRect(r);
      d = {true, static_cast<int>(static_cast<float>(r.x0) / scaleX),
           static_cast<int>(static_cast<float>(r.y0) / scaleY),
           static_cast<int>(static_cast<float>(r.x1) / scaleX),
           static_cast<int>(static_cast<float>(r.y1) / scaleY)};
    }
    const int x0 = d.x0 - kRectShiftDesign;
    const int x1 = d.x1 - kRectShiftDesign;
    row->SetRect(x0, d.y0, x1 - x0, d.y1 - d.y0);
  }
}

void SetCabinetLamp(int lamp, int state) {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (!cabinet) return;
  const int32_t l = static_cast<int16_t>(lamp);
  if (state == 0)
    cabinet->LampOff(l);
  else if (state == 1)
    cabinet->LampOn(l);
  else if (state >= 2 && state <= 6)
    cabinet->LampFlash(l, state - 2);
}

bool ReadCabinetInput(int input) {
  CabinetInterface* cabinet = GetCabinetInterface();
  return cabinet && cabinet->ReadInput(static_cast<int16_t>(input));
}

void DrawCompNotice(int screen) {
  if (screen == 1) {
    if (!noticeFont) noticeFont = std::make_unique<BitmapFont>(kButtonLegendsFontName);
    const int x = (ScreenMetrics.windowWidth - noticeFont->TextWidth(kCompNoticeText)) / 2;
    noticeFont->Print(kCompNoticeText, x, kCompNoticeY);
  } else if (screen == -1) {
    noticeFont.reset();
  }
}

void ShutdownMainGame() {
  ReleaseMainGameSounds();
  FreeSystemFont();
  CloseMainGame();
}

void CloseMainGame() {
  FreeAllSounds();
  FWShutdown();
  CloseGameIndexFiles();
  CloseCompFile();
  CloseDashboardMessages();
  CloseGlintrockBonus();
  ClosePots();
  ClosePlanetPotsBonus();
  ClosePickAReel();
  FreeFeatureSelect();
  CloseRepeatFeature();
  CloseBigWin();
  FreeSymbolVideos();
  CloseWinShow();
  CloseInfoPages();
  FreeButtonSprites();
  FreeMainGameFonts();
  CloseDashboard();
  CloseReels();
  FreeGamePacks();
}
