#include "game/flow/main_game.h"

#include <cstdio>
#include <new>

#include "engine/audio/sound.h"
#include "engine/core/engine.h"
#include "engine/core/game_hooks.h"
#include "engine/files/critical_memory.h"
#include "engine/files/log_file.h"
#include "engine/files/meter_store.h"
#include "engine/files/trace.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "engine/platform/platform_window.h"
#include "game/common/meter_ids.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/cursor_request.h"
#include "game/dashboard/dashboard.h"
#include "game/dashboard/pots_display.h"
#include "game/features/big_win.h"
#include "game/features/feature_intro.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/pick_a_reel.h"
#include "game/features/planet_pots_bonus.h"
#include "game/features/repeat_feature.h"
#include "game/flow/credit.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/flow_sounds.h"
#include "game/flow/game_open.h"
#include "game/quit_request.h"
#include "game/reels/game_reels.h"
#include "game/reels/reel_set.h"
#include "game/screens/info_pages.h"
#include "game/screens/paytable_display.h"
#include "game/simulation/simulation.h"
#include "game/winshow/idle_lines.h"
#include "game/winshow/win_show.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/game_config.h"
#include "gamemath/outcome.h"
#include "gamemath/win_eval.h"
#include "hostlink/cabinet_interface.h"

namespace {

constexpr float kFallbackFrameTime = 0.02f;
constexpr float kStartGapSeconds = 0.2f;

CountUpState countUp;
// The first step of MG_SHOWLINES counts the winning game; StateVar::Entered
// belongs to the dashboard there, so the state machine keeps its own mark.
bool showLinesCounted = false;

// Every state after the open runs with the cabinet interface installed
// (RunState makes sure of it).
CabinetInterface& Cabinet() { return *GetCabinetInterface(); }

int32_t& GameWin() { return *GetGameWin(); }

bool Waiting(uint16_t state) {
  return state == MG_OPENDONE || state == MG_WAITCREDIT || state == MG_WAITSTART || state == MG_REPEAT ||
         state == MG_HELP || state == MG_SELECTMODE;
}

// The host's category changes only between games (the host link holds a
// change from the stake to the end of play). A change that leaves the stake
// in use out of the category's range selects the highest stake it admits, so
// the player can play on instead of the program ending.
void KeepStakeValid() {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (!cabinet || IsStakeValid()) return;
  cabinet->SetStake(HighestValidStake());
  SyncStakeOffset();
  GameLog.Printf("STAKE NOT VALID IN CATEGORY %s - STAKE NOW %d\n", cabinet->GetCategoryName(),
                 cabinet->GetStake());
}

void EnterCountUp() {
  countUp.phase = COUNTUP_START;
  GameState.Set(MG_COUNTUP);
}

void RunWaitCredit(float t) {
  if (GameState.Entered()) {
    HideInsertCreditAnim();
    ArmIdleTimer();
  }
  if (!SecondScreenModeTimer.Advance(t)) {
    SetSecondScreenMode(1);
    SecondScreenModeTimer.Start(10.0f);
  }
  UpdateDashboardButtons(t);
  if (Cabinet().IsExitRequested() || IdleExitTimer.Expired()) {
    GameLog.Printf("MAIN GAME - WAITFORCREDIT - GAME EXIT CALLED\n");
    RequestQuit();
    return;
  }
  WaitCredit(t);
}

void StartFromWait() {
  SetButtonOff(BTN_STAKE);
  SetButtonOff(BTN_EXIT);
  SetButtonOff(BTN_HELP);
  SetButtonOff(Cabinet().IsBankPlay() ? BTN_COLLECT : BTN_TRANSFER);
}

void RunWaitStart(float t) {
  if (GameState.Entered()) ArmIdleTimer();
  StartGapTimer.Advance(t);
  CabinetInterface& cabinet = Cabinet();
  if (cabinet.IsExitRequested() || IdleExitTimer.Expired()) {
    RequestQuit();
    GameLog.Printf("MAIN GAME - WAIT START - GAME EXIT CALLED\n");
    return;
  }
  if (!IsAutoplayOn() || StartGapTimer.Expired()) {
    if (IsAutoplayOn()) PlaySpinButtonSound();
    UpdateDashboardButtons(t);
    WaitStart(false, t);
    if (cabinet.IsTestMode() && SpaceStartRequest && cabinet.CanAffordStake()) {
      GameLog.Printf("MAIN GAME - WAIT START - SPACE BAR STARTED GAME, GOING TO TAKE CREDIT\n");
      OnStartKey();
      StartFromWait();
    } else if (!AutoplayUsesCounter() && IsButtonLit(BTN_START) && !IsCabinetKeyLatched(BTN_START) &&
               PollButtonInput(BTN_START) && cabinet.CanAffordStake()) {
      GameLog.Printf("MAIN GAME - WAIT START - STARTED GAME, GOING TO TAKE CREDIT\n");
      GameState.Set(MG_TAKECREDIT);
      // A START held down starts one game: it must be let go before the
      // next game can start from it.
      LatchCabinetKey(BTN_START);
      StartFromWait();
    }
  }
  CycleIdleLines(t);
}

void RunTakeCredit(float t) {
  // A category the host sent between games may no longer admit the stake:
  // the stake is chosen again and the player starts again.
  if (!IsStakeValid()) {
    KeepStakeValid();
    GameState.Set(MG_WAITCREDIT);
    return;
  }
  if (CriticalMemoryFailed()) {
    GameState.Set(MG_WAITCREDIT);  // no stake: the game ends from there
    return;
  }
  Cabinet().ResetGameWin();
  if (!GetOfferRepeat()) GameWin() = 0;
  ClearWinShow();
  UpdateDashboardButtons(t);
  TakeCredit(t);
  // A won repeat pays its prize with this stake and no spin.
  if (GameState.Get() == MG_TIDYUP) KeepShownWin(GameWin());
  GameLog.Printf("MAIN GAME - TAKE CREDIT DONE\n");
}

void RunPredet(float t) {
  // The stake is taken and the category held until the end of play, so the
  // tables the outcome reads fit the stake; should they not, nothing is
  // decided out of their range (the host link keeps the open play).
  if (!IsStakeValid()) {
    RequestQuit();
    return;
  }
  PredetermineOutcome(GetResultGrid());
  DecideWildTeaser(GetResultGrid());
  // The grid and its win are decided before the reels spin: the win is the
  // player's from here, whatever ends the run before the play settles.
  KeepShownWin(CurrentWin());
  GameState.Set(MG_SPIN);
  GameMeters.Increment(kMeterGames);
  UpdateDashboardButtons(t);
  showLinesCounted = false;
  GameLog.Printf("MAIN GAME - PREDET DONE\n");
}

void RunGambleCheck(float t) {
  UpdateDashboardButtons(t);
  if (IsGambleEnabled()) {
    GameLog.Printf("GAMBLE ALLOWED - GOING TO SHOW WINNING LINES\n");
    GameState.Set(MG_SHOWLINES);
    return;
  }
  const int32_t w = CurrentWin();
  GameLog.Printf("GAMBLE NOT ALLOWED - CHECKING BIG WIN\n");
  if (CheckBigWin(w)) {
    BigWinFound = 1;
    BigWinAmount = w;
    GameLog.Printf("GAMBLE NOT ALLOWED - DO BIG WIN\n");
  } else {
    GameLog.Printf("GAMBLE NOT ALLOWED - NO BIG WINM, GOING TO SHOW WINNING LINES\n");
    GameState.Set(MG_SHOWLINES);
  }
}

void RunShowLines(float t) {
  UpdateDashboardButtons(t);
  const int32_t win = CurrentWin();
  if (win != 0) {
    if (!showLinesCounted) {
      GameMeters.Increment(kMeterWinningGames);
      showLinesCounted = true;
    }
    GameWin() = win;
    // The main game keeps no running total: only the shown total can end
    // the show early.
    int32_t runningTotal = 0;
    if (ShowWinningLines(t, &runningTotal)) {
      GameLog.Printf("SHOW LINES FINISHED\n");
      GameWin() = CurrentWin();
      GameLog.Printf("SHOW WINNING LINES GOING TO TIDY UP AFTER LINE WINS\n");
      GameState.Set(MG_TIDYUP);
    }
    return;
  }
  GameLog.Printf("SHOW WINNING LINES GOING TO TIDY UP\n");
  GameState.Set(IsFeatureTriggered() ? MG_FEATURESELECT : MG_TIDYUP);
}

void RunBigWinShake(float t) {
  UpdateDashboardButtons(t);
  if (BigWinShakeTimer.Advance(t)) {
    UpdateReelShake(t);
    return;
  }
  GameLog.Printf("BIG WIN SHAKE DONE - NOW TO DO ANIM\n");
  StartBigWin(BigWinAmount);
  GameState.Set(MG_BIGWINANIM);
  StopReelShake();
}

void ShowMainScreen() {
  EnableSprites(kMainBackgroundSprite, true);
  EnableSprites(kAsteroidBackgroundSprite, false);
  SetReelsVisible(true);
}

void RunFeatureSelect(float t) {
  if (!UpdateFeatureIntro(t)) return;
  switch (GetFeatureType()) {
    case FEATURE_PICKAREEL:
      GameState.Set(MG_PICKAREEL);
      break;
    case FEATURE_GLINTROCK:
    case FEATURE_GLINTROCK_POTS:
      EnableSprites(kMainBackgroundSprite, false);
      EnableSprites(kAsteroidBackgroundSprite, true);
      SetReelsVisible(false);
      GameState.Set(MG_GLINTROCKBONUS);
      break;
    default:
      GameState.Set(MG_TIDYUP);
      break;
  }
}

void RunOfferCollect(float t) {
  if (GameState.Entered()) {
    UpdateDashboardButtons(t);
    WinChoice = 0;
  }
  if (WinChoice == 0) return;
  for (int row = BTN_EXIT; row <= BTN_START; ++row) EnableButton(row);
  for (int row : {BTN_EXIT, BTN_HELP, BTN_STAKE, BTN_COLLECT, BTN_TRANSFER, BTN_START}) SetButtonOff(row);
  SetButtonOn(BTN_GAMBLE);
  if (IsAutoplayOn())
    SetButtonOn(BTN_AUTOPLAY);
  else
    SetButtonOff(BTN_AUTOPLAY);
  GameState.Set(MG_PAYOUT);
}

void RunTidyUp() {
  WinChoice = 2;
  const int32_t win = GameWin();
  if (win != 0) {
    // The win is final here; kept with the open play until it is added at
    // settle, so a run ended during the count-up still pays it. It is kept
    // before the drain, so the next start reports what was drained.
    Cabinet().NoteDecidedWin(win);
    // A win the open-play record could not keep is not drained either: the
    // game stops here (UpdateMainGame).
    if (CriticalMemoryFailed()) return;
    // The drained play's id goes into the same write as the drain: the next
    // start drains a reported win only when this write did not happen.
    TakePlayWinFromComp(win, Cabinet().OpenPlayId(), StakeTableIndex());
    if (ShouldOfferCollect(win)) {
      WinChoice = 0;
      GameState.Set(MG_OFFERCOLLECT);
      GameLog.Printf("OFFER TRANSFER OR COLLECT\n");
    } else {
      GameState.Set(MG_PAYOUT);
    }
  } else {
    GameState.Set(MG_PAYOUT);
  }
  BigWinFound = 0;
  StartGapTimer.Start(kStartGapSeconds);
}

void RunPayout(float t) {
  UpdateDashboardButtons(t);
  if (GameWin() > 0 && WinChoice != 1)
    EnterCountUp();
  else
    GameState.Set(MG_SETTLE);
}

void RunSettle(float t) {
  CabinetInterface& cabinet = Cabinet();
  UpdateDashboardButtons(t);
  IdleExitTimer.Reset();
  GameState.Set(MG_WAITCREDIT);
  SpaceStartRequest = 0;
  const int32_t win = GameWin();
  GameMeters.Add(kMeterCashOut, win);
  BigWinFound = 0;
  SetWinDisplayValue(0);
  SetBankDisplayOverride(false, 0);
  StartGapTimer.Start(kStartGapSeconds);
  FlushComp();
  if (win != 0) cabinet.AddWin(win);
  // A refused report quits the game through the host link; the play and its
  // win stay kept there until the host takes them.
  cabinet.EndPlay(win);
  SecondScreenModeTimer.Start(5.0f);
  if (WinChoice == 1) {
    cabinet.Collect(win);
    CollectWaitTimer.Start(kCollectWaitSeconds);
    GameState.Set(MG_WAITCOLLECT);
  } else {
    GameWin() = 0;
    if (cabinet.IsExitRequested()) RequestQuit();
  }
}

void RunWaitCollect(float t) {
  // The frames go on while the cabinet pays, so the screen, the host's
  // "term" and the other quit reasons are served; a pay-out that never ends
  // stops being waited for.
  if (Cabinet().IsPaying() && CollectWaitTimer.Advance(t)) return;
  if (CollectWaitTimer.Expired()) GameLog.Printf("COLLECT NOT FINISHED - NO LONGER WAITING\n");
  GameWin() = 0;
  GameState.Set(MG_WAITCREDIT);
  if (Cabinet().IsExitRequested()) RequestQuit();
}

void RunCountUp(float t) {
  CabinetInterface& cabinet = Cabinet();
  CountUpTimer.AdvanceRemaining(t);
  const int32_t win = GameWin();
  switch (countUp.phase) {
    case COUNTUP_START:
      countUp.remaining = win;
      CountUpTimer.Start(countUp.remaining > 50 ? 0.032f : 0.06f);
      SetBankDisplayOverride(true, cabinet.GetBank());
      PlaySoundClip(GetFlowSounds().countUp);
      SetSoundClipLooping(GetFlowSounds().countUp, true);
      countUp.bankShown = 1;
      countUp.phase = COUNTUP_TICK;
      break;
    case COUNTUP_TICK:
      if (!CountUpTimer.Expired()) break;
      if (countUp.remaining > 0) {
        CountUpTimer.Rewind();
        countUp.step = CountUpStep(countUp.remaining);
        countUp.remaining = countUp.remaining < countUp.step ? 0 : countUp.remaining - countUp.step;
        SetBankDisplayOverride(true, cabinet.GetBank() + (win - countUp.remaining));
        SetWinDisplayValue(countUp.remaining);
      }
      if (countUp.remaining <= 0) {
        SetBankDisplayOverride(true, cabinet.GetBank() + win);
        SetWinDisplayValue(0);
        countUp.phase = COUNTUP_FLASH;
        CountUpTimer.Start(0.8f);
        WinFlashTimer.Start(0.1f);
        StopSoundClip(GetFlowSounds().countUp);
        PlaySoundClip(GetFlowSounds().flash);
      }
      break;
    case COUNTUP_FLASH:
      if (CountUpTimer.Expired()) {
        SetBankDisplayVisible(true);
        countUp.phase = COUNTUP_DONE;
      } else if (!WinFlashTimer.Advance(t)) {
        countUp.bankShown = countUp.bankShown ? 0 : 1;
        SetBankDisplayVisible(countUp.bankShown != 0);
        WinFlashTimer.Reset();
      }
      break;
    case COUNTUP_DONE:
    default:
      countUp.phase = COUNTUP_START;
      GameState.Set(MG_SETTLE);
      break;
  }
}

void RunHelp(float t) {
  IdleExitTimer.Reset();
  UpdateDashboardButtons(t);
  if (UpdateInfoPages(t)) {
    GameLog.Printf("EXIT FROM HELP SCREENS\n");
    GameState.Pop(0);
  }
}

void RunBigWinAnim(float t) {
  if (!UpdateBigWin(t)) return;
  GameLog.Printf("BIG WIN ANIM DONE\n");
  if (BigWinFound) {
    GameLog.Printf("BIG WIN GOING TO SHOW LINES\n");
    GameState.Set(MG_SHOWLINES);
  } else {
    GameLog.Printf("BIG WIN GOING TO TIDY UP\n");
    GameState.Set(MG_TIDYUP);
  }
}

// The program's exit status: 0 for a normal end, 1 when the game could not
// open or quit for a fault (QuitForFault), so that whoever restarts a
// cabinet's game does not take the failure for a normal end.
int quitCode = 0;
bool openFailed = false;

// Memory running out while the packs, fonts and screens load fails the open
// as any failed start fails: what was loaded is released (which frees the
// memory the messages and the shutdown need), the reason is told and the
// program ends with nothing of the game written.
void OpenOrFail() {
  try {
    OpenMainGame();
  } catch (const std::bad_alloc&) {
    CloseMainGame();
    std::fputs("Failed to open the game: out of memory\n", stdout);
    std::fflush(stdout);
    openFailed = true;
    quitCode = 1;
    GameState.Set(MG_QUIT);
  }
}

void RunSelectMode(float t) { UpdateDashboardButtons(t); }

void RunOpenDone(float t) {
  EnableSprites(kMainBackgroundSprite, true);
  EnableSprites(kBankPanelSprite, true);
  SetReelsVisible(true);
  if (Button* b = GetButton(BTN_PLAYGAME)) b->SetEnabled(false);
  if (Button* b = GetButton(BTN_SIMULATE)) b->SetEnabled(false);
  for (int row = BTN_EXIT; row <= BTN_START; ++row)
    if (Button* b = GetButton(row)) b->SetEnabled(true);
  UpdateDashboardButtons(t);
  GameLog.Printf("MAIN GAME - OPEN GAME COMPLETE, GOING TO WAIT FOR CREDIT\n");
  GameState.Set(MG_WAITCREDIT);
}

void RunSimulationMode(float) {
  if (GameState.Entered()) StartSimulation();
  GameLog.Printf("MAIN GAME - SIMULATION RUNNING\n");
  if (RunSimulationBatch()) GameState.Set(MG_QUIT);
}

void RunRepeat(float t) {
  UpdateDashboardButtons(t);
  if (RunRepeatFeature(t)) GameState.Set(GetOfferRepeat() ? MG_TAKECREDIT : MG_WAITSTART);
}

void RunAsteroidBonus(float t) {
  if (!RunGlintrockBonus(t)) return;
  if (GetFeatureType() == FEATURE_GLINTROCK_POTS) {
    GameState.Set(MG_POTSBONUS);
  } else {
    ShowMainScreen();
    GameState.Set(MG_TIDYUP);
  }
}

void RunFreeSpins(float t) {
  if (RunPickAReel(t)) GameState.Set(GetFeatureType() == FEATURE_GLINTROCK_POTS ? MG_POTSBONUS : MG_TIDYUP);
}

void RunPotsBonus(float t) {
  if (!RunPlanetPotsBonus(t)) return;
  SetReelsVisible(true);
  GameState.Set(MG_TIDYUP);
}

void RunFeatureDone(float t) {
  UpdateDashboardButtons(t);
  GameState.Set(MG_TIDYUP);
  GameMeters.Increment(kMeterFeatures);
}

void RunQuit(float) { PostQuitMessage(QuitForFault.load() ? 1 : quitCode); }

// Each state's handler, by state; the unused values have none.
using StateHandler = void (*)(float t);
struct StateRow {
  MainGameState state;
  StateHandler run;
};
constexpr StateRow kStateRows[] = {
    {MG_OPEN, [](float) { OpenOrFail(); }},
    {MG_SELECTMODE, RunSelectMode},
    {MG_OPENDONE, RunOpenDone},
    {MG_SIMULATION, RunSimulationMode},
    {MG_WAITCREDIT, RunWaitCredit},
    {MG_WAITSTART, RunWaitStart},
    {MG_REPEAT, RunRepeat},
    {MG_TAKECREDIT, RunTakeCredit},
    {MG_PREDET, RunPredet},
    {MG_SPIN, UpdateReelSpin},
    {MG_GAMBLECHECK, RunGambleCheck},
    {MG_SHOWLINES, RunShowLines},
    {MG_BIGWINSHAKE, RunBigWinShake},
    {MG_FEATURESELECT, RunFeatureSelect},
    {MG_GLINTROCKBONUS, RunAsteroidBonus},
    {MG_PICKAREEL, RunFreeSpins},
    {MG_POTSBONUS, RunPotsBonus},
    {MG_FEATUREDONE, RunFeatureDone},
    {MG_OFFERCOLLECT, RunOfferCollect},
    {MG_TIDYUP, [](float) { RunTidyUp(); }},
    {MG_PAYOUT, RunPayout},
    {MG_SETTLE, RunSettle},
    {MG_WAITCOLLECT, RunWaitCollect},
    {MG_COUNTUP, RunCountUp},
    {MG_HELP, RunHelp},
    {MG_BIGWINANIM, RunBigWinAnim},
    {MG_QUIT, RunQuit},
};
constexpr int32_t kStateCount = MG_QUIT + 1;
struct StateTable {
  StateHandler run[kStateCount] = {};
};
constexpr StateTable MakeStateTable() {
  StateTable table;
  for (const StateRow& row : kStateRows) table.run[row.state] = row.run;
  return table;
}
constexpr StateTable kStateTable = MakeStateTable();

void RunState(uint16_t state, float t) {
  if (state != MG_OPEN && state != MG_QUIT && GetCabinetInterface() == nullptr) {
    // Without the cabinet there is no money to play with.
    TraceLog("No cabinet interface - the game ends\n");
    RequestQuit();
    return;
  }
  if (state < kStateCount && kStateTable.run[state]) kStateTable.run[state](t);
}

}  // namespace

const CountUpState& GetCountUpState() { return countUp; }

int32_t CountUpStep(int32_t remaining) {
  if (remaining > 10000) return 1000;
  if (remaining > 4000) return 500;
  if (remaining >= 1000) return 100;
  if (remaining > 100) return 20;
  return 5;
}

bool CheckBigWin(int32_t win) {
  if (!IsBigWin(win)) return false;
  PlaySoundClip(GetFlowSounds().bell);
  GameState.Set(MG_BIGWINSHAKE);
  StartReelShake();
  GameLog.Printf("CHECK BIG WIN RETURNING TRUE\n");
  return true;
}

void StartReelShake() {
  const int32_t offsets[4] = {-10, -10, 10, 10};
  GetReelSet(GetReelSetIndex()).SetShake(-1, offsets, 0.03f, 1, 1);
  BigWinShakeTimer.Start(2.5f);
}
void StopReelShake() { GetReelSet(GetReelSetIndex()).EnableShake(0); }
void UpdateReelShake(float t) { GetReelSet(GetReelSetIndex()).UpdateShake(t); }

namespace {

// The host's "cursor=": the cursor is hidden (the display count brought
// below 0), then for a request to show it, shown once, so that it shows
// whether the program had hidden it or the host had shown it before.
void ApplyHostCursorRequest() {
  const int request = TakeHostCursorRequest();
  if (request < 0) return;
  while (CursorDisplayCount() >= 0) ShowCursor(false);
  if (request > 0) ShowCursor(true);
}

}  // namespace

void UpdateMainGame(WindowHandle, float t, float) {
  IdleExitTimer.AdvanceRemaining(t);
  if (t <= 0.0f || t > 0.5f) {
    TraceLog("FRAME SCALE ERROR - %f\n", static_cast<double>(t));
    t = kFallbackFrameTime;
  }

  RunState(GameState.Get(), t);
  // Nothing of a game that did not open is updated.
  if (openFailed) {
    PostQuitMessage(quitCode);
    return;
  }

  UpdatePots(t);
  ResetSecondScreenMode();
  UpdateWildExpand(t);
  PollCabinetKeys();
  ApplyHostCursorRequest();
  UpdatePaytable(t);

  const uint16_t state = GameState.Get();
  // Critical memory that cannot be written or read: the game stops in the
  // frame of the fault, in whatever state, before anything shows or reports
  // what the files could not keep; the program ends with a failure, and the
  // next start goes on from what the files hold.
  if (CriticalMemoryFailed() && !QuitForFault.load()) {
    GameLog.Printf("MAIN GAME - CRITICAL MEMORY FAULT - %s - GAME ENDS\n", CriticalMemoryFaultText().c_str());
    std::fprintf(stderr, "velmorant: critical memory fault: %s; no new stake taken; ending\n",
                 CriticalMemoryFaultText().c_str());
    std::fflush(stderr);
    RequestFaultQuit();
  }
  if (Waiting(state)) {
    KeepStakeValid();
  } else if (state != MG_QUIT && !IsStakeValid()) {
    RequestQuit();
  }
  if (IsButtonLit(BTN_EXIT) && PollButtonInput(BTN_EXIT)) RequestQuit();
  if (QuitRequested.load(std::memory_order_relaxed)) GameState.Set(MG_QUIT);
}
