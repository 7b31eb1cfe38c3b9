// The game as the program runs it (its working folder the play folder, the
// folder locked, the host on CABHOST_PORT, two screens), but on this test
// program's private X server, on frames of chosen length and with outcomes
// chosen by seed: the whole-program kill tests start it to reach a moment
// by choice. It plays to the moment named on its command line, keeps
// screenshots of it, says so on the file descriptor it was given, and waits
// there, frozen, for its kill; the test then starts the real program on the
// folder it left.
//
//   program_kill_child <moment> <fd> <screenshot folder>
//
// Moments: "mid-spin" and "mid-count-up" (a few frames into the reels' spin
// and the win's count-up of a game whose grid wins a line), "line-show" (the
// winning lines of a winning grid on show), "asteroid-bonus", "pick-a-reel",
// "pots-bonus" (each after its first award, pick-a-reel after its second, all
// of them kept with the open play), "won-repeat" (a won repeat's prize kept
// from its stake, after a pots bonus that paid the GOLD pot). The pots
// bonus's own moments, with a jackpot reserve that makes the pot GOLD
// ("gold-pot-...") or with both growing pots of the stake full
// ("full-pot-..."): "-decided" (the first planet on offer), "-count-up" (a
// third of the value counted), "-flash" (the counted value flashing) and
// "-paid" (the frame after the value joined the game's win),
// "-between-writes" (inside the decision's frame, the pot's money written to
// the compensation file and its win not yet kept with the open play; for a
// kill, with no "-term" form) and
// "-comp-save-fails" (the decision's saves of the compensation file failing,
// played until the game stops or ends); after a GOLD pot, "repeat-stopped"
// (the repeat screen's pictures stopped on the repeat) and "gold-wait" (the
// GOLD play ended, the game waiting for credit); "free-spin-line-show" (a
// second into the line show of a winning free spin of pick-a-reel),
// "open-play-save-fails" and "comp-save-fails" (a winning game whose saves of
// the open-play record or of the compensation file fail from its decision on,
// played until the game stops or ends). A moment ending in "-term" is the
// moment before it, where the game is then left to obey the host's "term" and
// end as the program does. The compensation file as the moment's game starts,
// with the meters this program set for it, is kept as
// "kill-child-comp-before.dat". The line it writes is
// "<moment> <win> <pot>\n", the win kept with the open play at the moment
// and the pot the last pots bonus awarded or decided (-1 for none), with the
// WIN box's value after it for "free-spin-line-show"; it exits with a
// message on standard error when the moment cannot be reached.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/game_identity.h"
#include "engine/files/folder_lock.h"
#include "engine/testing/test_engine.h"
#include "game/common/game_state.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/features/pick_a_reel.h"
#include "game/features/planet_pots_bonus.h"
#include "game/features/repeat_feature.h"
#include "game/quit_request.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/forwarding_cabinet_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/kept_play_test_support.h"
#include "game/testing/screen_test_support.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"
#include "hostlink/hw_interface.h"

namespace {

namespace fs = std::filesystem;
using gametest::InState;

// The cabinet the program has, with its START button held down by this
// program instead of the host's player: every other call goes to the host
// link's cabinet as it would in the program (the play's id that the
// compensation file's marks name, the decided win the open-play record
// keeps, the reserved slots). While `onDecidedWin` is set, a decided win
// calls it instead of reaching the host link.
class Cabinet : public gametest::ForwardingCabinet {
 public:
  using ForwardingCabinet::ForwardingCabinet;
  bool startHeld = false;
  std::function<void(int32_t)> onDecidedWin;
  int32_t ReservedA() override { return inner->ReservedA(); }
  int32_t ReservedB() override { return inner->ReservedB(); }
  int32_t ReservedC() override { return inner->ReservedC(); }
  void NoteDecidedWin(int32_t win) override {
    if (onDecidedWin)
      onDecidedWin(win);
    else
      inner->NoteDecidedWin(win);
  }
  int32_t OpenPlayId() override { return inner->OpenPlayId(); }
  bool KeptOpenPlay(int32_t& playId, int32_t& win, int32_t& stakeAmount) override {
    return inner->KeptOpenPlay(playId, win, stakeAmount);
  }
  void SettleKeptPlays() override { inner->SettleKeptPlays(); }
  bool ReadInput(int32_t input) override {
    return (startHeld && (kStartInput >> input & 1u) != 0) || inner->ReadInput(input);
  }
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "program_kill_child: %s (state %u)\n", why.c_str(), GameState.current);
  std::fflush(stderr);
  _exit(2);
}

// A wait on frames is over once the game has had this much of its own time
// and at least four minutes have passed, for the host, which answers in real
// time: on a slow machine the frames come slower and the wait is as much
// longer.
constexpr double kGameSeconds = 1200;
constexpr auto kRealFloor = std::chrono::minutes(4);

// Frames of `dt` seconds of game time until `until` holds. Fails when it
// does not hold within the bounds above.
void FramesUntil(const std::function<bool()>& until, const std::string& what, float dt = 0.05f) {
  const auto start = std::chrono::steady_clock::now();
  double played = 0;
  while (!until()) {
    if (TestQuitSeen()) Fail("the game quit before " + what);
    if (played > kGameSeconds && std::chrono::steady_clock::now() - start > kRealFloor)
      Fail("no " + what + " in " + std::to_string(static_cast<int>(played)) + " s of game time");
    gametest::virtualTicks += static_cast<std::uint64_t>(static_cast<double>(dt) * 1e9);
    played += dt;
    RunTestFrames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

KeptPlay Kept() {
  KeptPlay kept;
  if (!ReadKeptPlayFile("variable/HostPlay.dat", kept)) kept = KeptPlay{};
  return kept;
}

// START held until the game leaves the wait for it (the stake is asked for).
void PressStart(Cabinet& cabinet) {
  FramesUntil([] { return InState(MG_WAITSTART); }, "wait for START");
  cabinet.startHeld = true;
  FramesUntil([] { return !InState(MG_WAITSTART); }, "start of a game");
  cabinet.startHeld = false;
}

// A stake balance that covers every prize, so that the outcome is the seed's.
void CoverEveryPrize() { GetCompMeter(COMP_STAKE_IDX_0 + GetStakeIndex())->Set(100000000); }

// The compensation file as a game starts, with the meters this program set
// for it, kept beside the play folder's files as "kill-child-comp-before.dat":
// the tests count the game's money from there.
void KeepCompBeforeTheGame() {
  if (!IsCompFileOpen()) return;
  GetCompMeter(COMP_JACKPOT);  // written whether or not this program changed a meter
  if (FlushComp() != 0) Fail("the compensation file could not be written before the game");
  std::error_code error;
  fs::copy_file("variable/Comp.dat", "kill-child-comp-before.dat", fs::copy_options::overwrite_existing,
                error);
  if (error) Fail("the compensation file could not be kept: " + error.message());
}

// A game started and, once its stake is taken, the generator seeded with
// the first seed from `from` that `find` gives; the seed used.
uint32_t StartSeededGame(Cabinet& cabinet, const std::function<uint32_t(uint32_t)>& find, uint32_t from) {
  CoverEveryPrize();
  KeepCompBeforeTheGame();
  PressStart(cabinet);
  FramesUntil([] { return InState(MG_PREDET); }, "stake");
  const uint32_t seed = find(from);
  if (seed == 0) Fail("no seed gives the outcome");
  SeedState(seed);
  return seed;
}

// A game with the feature `type` played until it has made `awards` kept
// awards while the feature's state `state` is on; the game is started from
// the next seed that gives the feature when one ends before. The win kept.
int32_t PlayFeatureToAward(Cabinet& cabinet, int32_t type, uint16_t state, int awards) {
  uint32_t seed = 0;
  for (int game = 0; game < 20; ++game) {
    seed = StartSeededGame(
        cabinet, [type](uint32_t from) { return gametest::FindFeatureSeed(type, from); }, seed + 1);
    FramesUntil([state] { return InState(state) || InState(MG_WAITSTART); }, "feature", 0.05f);
    if (GetFeatureType() != type) Fail("seed " + std::to_string(seed) + " gave another feature");
    int seen = 0;
    int32_t last = 0;
    FramesUntil(
        [&] {
          if (!InState(state)) return true;
          const KeptPlay kept = Kept();
          if (kept.open && kept.win > last) {
            last = kept.win;
            ++seen;
          }
          return seen >= awards;
        },
        "award", 0.1f);
    if (seen >= awards) return last;
    FramesUntil([] { return InState(MG_WAITSTART); }, "end of the game", 0.1f);
  }
  Fail("no seed's feature made the awards");
}

// A game started on a seed whose grid wins a line and draws no feature.
void StartWinningGame(Cabinet& cabinet) {
  const int32_t max = GlobalHWInterface->GetMaxPrize();
  StartSeededGame(
      cabinet,
      [max](uint32_t from) {
        return gametest::FindOutcomeSeed(
            [max](const int32_t* grid) {
              return !IsFeatureTriggered() && gametest::EvaluateGrid(grid, max) > 0;
            },
            from);
      },
      1);
}

// A few frames into the state `state` of a winning game, which must last
// longer than that; the win kept with the open play then.
int32_t InsideWinningGame(Cabinet& cabinet, uint16_t state, const std::string& what) {
  StartWinningGame(cabinet);
  FramesUntil([state] { return InState(state) || InState(MG_WAITSTART); }, what);
  if (!InState(state)) Fail("the winning game passed no " + what);
  int frames = 0;
  FramesUntil([&] { return ++frames > 5 || !InState(state); }, what);
  if (!InState(state)) Fail("the " + what + " ended within five frames");
  return Kept().win;
}

// The win kept with the open play once the winning lines of a winning grid
// are on show.
int32_t LineShow(Cabinet& cabinet) {
  StartWinningGame(cabinet);
  FramesUntil([] { return InState(MG_SHOWLINES) || InState(MG_WAITSTART); }, "line show");
  if (!InState(MG_SHOWLINES)) Fail("the winning grid's lines were not shown");
  // A second into the show, the first line on screen.
  int frames = 0;
  FramesUntil([&] { return ++frames > 20 || !InState(MG_SHOWLINES); }, "second of the line show");
  if (!InState(MG_SHOWLINES)) Fail("the line show ended within a second");
  return Kept().win;
}

// A second into the line show of a winning free spin of pick-a-reel (not
// the wild grid's, which no spin decides): the win kept with the open play
// then, and in `shown` what the WIN box shows.
int32_t FreeSpinLineShow(Cabinet& cabinet, int32_t& shown) {
  auto inShow = [] {
    return InState(MG_PICKAREEL) && GetPickAReelState().current == PAR_SHOWWIN &&
           GetPickAReelFeature().freeSpinActive != 0 && GetWinDisplayValue() > *GetGameWin();
  };
  uint32_t seed = 0;
  for (int game = 0; game < 20; ++game) {
    seed = StartSeededGame(
        cabinet, [](uint32_t from) { return gametest::FindFeatureSeed(FEATURE_PICKAREEL, from); }, seed + 1);
    FramesUntil([&] { return inShow() || InState(MG_WAITSTART); }, "free spin's line show", 0.1f);
    if (!inShow()) continue;
    int frames = 0;
    FramesUntil([&] { return ++frames > 20 || !inShow(); }, "second of the free spin's line show");
    if (inShow()) {
      shown = GetWinDisplayValue();
      return Kept().win;
    }
    FramesUntil([] { return InState(MG_WAITSTART); }, "end of the game", 0.1f);
  }
  Fail("no seed's free spin showed its lines for a second");
}

// A winning game whose saves of "variable/<file>" fail from its decision on
// (a directory made where the save's temporary file goes as the game
// reaches MG_PREDET), played until the game stops or ends; the win kept then.
int32_t SaveFailsFromTheDecision(Cabinet& cabinet, const std::string& file) {
  StartWinningGame(cabinet);
  fs::create_directories(fs::path("variable") / (file + ".tmp"));
  FramesUntil([] { return TestQuitSeen() || InState(MG_WAITSTART); }, "stop or end of the game", 0.1f);
  return Kept().win;
}

int32_t WonRepeat(Cabinet& cabinet) {
  // A jackpot reserve above the maximum prize: the pots bonus pays the GOLD
  // pot, and the repeat it offers is won.
  GetCompMeter(COMP_JACKPOT)->Set(5000000);
  PlayFeatureToAward(cabinet, FEATURE_GLINTROCK_POTS, MG_POTSBONUS, 1);
  const int32_t potsPlay = Kept().playId;
  FramesUntil([] { return InState(MG_REPEAT); }, "repeat screen", 0.1f);
  if (!GetOfferRepeat()) Fail("the pots bonus offered no repeat");
  cabinet.startHeld = true;
  FramesUntil([] { return GetRepeatFeatureState().stopRequested; }, "START on the repeat screen", 0.1f);
  cabinet.startHeld = false;
  FramesUntil(
      [potsPlay] {
        const KeptPlay kept = Kept();
        return kept.open && kept.playId != potsPlay && kept.win > 0;
      },
      "repeat's prize kept", 0.1f);
  return Kept().win;
}

// The pots bonus's meters before its game's stake: a jackpot reserve that
// makes the won pot GOLD (and the repeat it offers won), or none and both
// growing pots of the stake full, so that either pays above its minimum.
void PreparePots(bool gold) {
  GetCompMeter(COMP_JACKPOT)->Set(gold ? 5000000 : 0);
  if (gold) return;
  for (const PotConfig& pot : PotConfigs[GetMachineCategory()]) {
    GetCompMeter(pot.potMeter + GetStakeIndex())->Set(pot.maximum);
    GetCompMeter(pot.reserveMeter + GetStakeIndex())->Set(0);
  }
}

// A game whose seed draws the pots bonus, played to the frame before the
// bonus decides its pot.
void PotsBonusBeforeItsDecision(Cabinet& cabinet, bool gold) {
  PreparePots(gold);
  StartSeededGame(
      cabinet, [](uint32_t from) { return gametest::FindFeatureSeed(FEATURE_GLINTROCK_POTS, from); }, 1);
  FramesUntil([] { return InState(MG_POTSBONUS) || InState(MG_WAITSTART); }, "pots bonus");
  if (!InState(MG_POTSBONUS)) Fail("the seed's game played no pots bonus");
  if (GetPlanetPotsBonusState().sequence.current != POTS_DECIDE)
    Fail("the pots bonus decided before its frame");
}

// That game played until `at` holds in it; the win kept with the open play
// then.
int32_t PotsBonusUntil(Cabinet& cabinet, bool gold,
                       const std::function<bool(const PlanetPotsBonusState&)>& at, const std::string& what) {
  PotsBonusBeforeItsDecision(cabinet, gold);
  FramesUntil([&] { return !InState(MG_POTSBONUS) || at(GetPlanetPotsBonusState()); }, what);
  if (!InState(MG_POTSBONUS)) Fail("the pots bonus ended before " + what);
  if ((GetPlanetPotsBonusState().outcome == POT_GOLD) != gold) Fail("the pots bonus awarded another pot");
  return Kept().win;
}

// The pots bonus's decision with its saves of the compensation file failing
// (a directory where the save's temporary file goes), played until the
// game stops or ends; the win kept then.
int32_t PotsDecisionSaveFails(Cabinet& cabinet, bool gold) {
  PotsBonusBeforeItsDecision(cabinet, gold);
  fs::create_directories("variable/Comp.dat.tmp");
  FramesUntil([] { return TestQuitSeen() || InState(MG_WAITSTART); }, "stop or end of the game", 0.1f);
  return Kept().win;
}

[[noreturn]] void SayAndWait(int32_t win, int32_t pot, const std::string& extra = {});

// The pots bonus's decision, stopped between its two writes: the pot's
// money moved in the compensation file with the mark of the play's win, and
// the win not yet kept with the open play. Never returns: the moment is
// said from inside the frame, which waits there for the kill.
[[noreturn]] void PotsDecisionBetweenItsWrites(Cabinet& cabinet, bool gold) {
  PotsBonusBeforeItsDecision(cabinet, gold);
  cabinet.onDecidedWin = [](int32_t) { SayAndWait(Kept().win, GetPlanetPotsBonusState().outcome); };
  RunTestFrames(1);
  Fail("the pots bonus kept no win as it decided");
}

// The moments of the pots bonus by the step of its sequence.
bool PotsMoment(Cabinet& cabinet, const std::string& moment, int32_t& win) {
  const bool gold = moment.rfind("gold-pot-", 0) == 0;
  if (!gold && moment.rfind("full-pot-", 0) != 0) return false;
  const std::string step = moment.substr(9);
  if (step == "comp-save-fails") {
    win = PotsDecisionSaveFails(cabinet, gold);
    return true;
  }
  if (step == "between-writes") PotsDecisionBetweenItsWrites(cabinet, gold);
  std::function<bool(const PlanetPotsBonusState&)> at;
  if (step == "decided")
    at = [](const PlanetPotsBonusState& s) { return s.sequence.current == POTS_ZOOM; };
  else if (step == "count-up")
    at = [](const PlanetPotsBonusState& s) {
      return s.sequence.current == POTS_COUNTUP && s.counted > s.awardValue / 3;
    };
  else if (step == "flash")
    at = [](const PlanetPotsBonusState& s) { return s.sequence.current == POTS_FLASH; };
  else if (step == "paid")
    at = [](const PlanetPotsBonusState& s) { return s.sequence.current == POTS_END; };
  else
    Fail("no moment " + moment);
  win = PotsBonusUntil(cabinet, gold, at, moment);
  return true;
}

// A GOLD pot's play ended, the game at the repeat screen with credit, or
// waiting for credit without.
void AfterGold(Cabinet& cabinet, uint16_t state) {
  PotsBonusUntil(
      cabinet, true, [](const PlanetPotsBonusState& s) { return s.sequence.current == POTS_COUNTUP; },
      "the GOLD count-up");
  FramesUntil([state] { return InState(state) && !Kept().open; }, "the GOLD play's end", 0.1f);
}

int32_t RepeatStopped(Cabinet& cabinet) {
  AfterGold(cabinet, MG_REPEAT);
  cabinet.startHeld = true;
  FramesUntil([] { return GetRepeatFeatureState().stopRequested; }, "START on the repeat screen", 0.1f);
  cabinet.startHeld = false;
  FramesUntil([] { return GetRepeatFeatureState().sequence.current == REPEAT_RESULT; }, "the repeat's stop");
  if (!GetRepeatFeatureState().phase) Fail("the pictures stopped on no repeat");
  return Kept().win;
}

// The host's "term" obeyed from where the game stands, as the program obeys
// it: frames from its arrival until the game has quit. The test sends it
// once it has read the line; a test gone for half an hour sends none.
[[noreturn]] void EndOnTerm() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(30);
  while (!QuitRequested.load()) {
    if (std::chrono::steady_clock::now() > end) Fail("no term came");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FramesUntil([] { return TestQuitSeen(); }, "end after term");
  const int code = TestQuitCode();
  StopTestEngine();
  std::exit(code);
}

// The moment named on the command line, and where it is said.
struct Said {
  std::string named;
  bool term = false;
  int fd = -1;
  fs::path shots;
};
Said said;

// Screenshots of the moment, its line on the test's descriptor, and then
// the wait for the kill (or the host's "term", obeyed).
void SayAndWait(int32_t win, int32_t pot, const std::string& extra) {
  fs::create_directories(said.shots);
  for (int screen = 0; screen < 2; ++screen)
    gametest::SaveScreenshot(screen, said.shots / ("screen" + std::to_string(screen) + ".png"));
  const std::string line = said.named + " " + std::to_string(win) + " " + std::to_string(pot) + extra + "\n";
  if (write(said.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) Fail("the test is gone");
  if (said.term) EndOnTerm();
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: program_kill_child <moment> <fd> <screenshot folder>");
  said.named = argv[1];
  const std::string& named = said.named;
  said.term = named.size() > 5 && named.compare(named.size() - 5, 5, "-term") == 0;
  const std::string moment = said.term ? named.substr(0, named.size() - 5) : named;
  said.fd = std::atoi(argv[2]);
  said.shots = argv[3];
  std::string why;
  if (!LockDataFolder(&why)) Fail(why);
  InitGlobalHWInterface(kApplicationId, kGameVersion);
  if (GlobalHWInterface->StartFailed()) Fail("no host");
  SetCabinetInterface(GlobalHWInterface);
  if (!StartGameTestEngine(2)) Fail("the engine did not start");
  SetTestPixelsOnDemand(true);
  SetClockSource(gametest::VirtualClock);
  FramesUntil([] { return InState(MG_WAITSTART); }, "credit");
  // The game installs the host link's cabinet as it opens.
  Cabinet cabinet(GlobalHWInterface);
  SetCabinetInterface(&cabinet);

  int32_t win = 0;
  std::string extra;
  if (moment == "mid-spin")
    win = InsideWinningGame(cabinet, MG_SPIN, "spin");
  else if (moment == "mid-count-up")
    win = InsideWinningGame(cabinet, MG_COUNTUP, "count-up");
  else if (moment == "line-show")
    win = LineShow(cabinet);
  else if (moment == "asteroid-bonus")
    win = PlayFeatureToAward(cabinet, FEATURE_GLINTROCK, MG_GLINTROCKBONUS, 1);
  else if (moment == "pick-a-reel")
    win = PlayFeatureToAward(cabinet, FEATURE_PICKAREEL, MG_PICKAREEL, 2);
  else if (moment == "pots-bonus")
    win = PlayFeatureToAward(cabinet, FEATURE_GLINTROCK_POTS, MG_POTSBONUS, 1);
  else if (moment == "won-repeat")
    win = WonRepeat(cabinet);
  else if (moment == "repeat-stopped")
    win = RepeatStopped(cabinet);
  else if (moment == "gold-wait")
    AfterGold(cabinet, MG_WAITCREDIT);
  else if (moment == "open-play-save-fails")
    win = SaveFailsFromTheDecision(cabinet, "HostPlay.dat");
  else if (moment == "comp-save-fails")
    win = SaveFailsFromTheDecision(cabinet, "Comp.dat");
  else if (moment == "free-spin-line-show") {
    int32_t shown = 0;
    win = FreeSpinLineShow(cabinet, shown);
    extra = " " + std::to_string(shown);
  } else if (!PotsMoment(cabinet, moment, win))
    Fail("no moment " + moment);

  // The pot of a bonus stopped at its decision is the one it decided, shown
  // or not.
  const bool decided = moment.find("pot-comp-save-fails") != std::string::npos;
  const int32_t pot =
      GetPlanetPotsBonusState().offer >= 0 || decided ? GetPlanetPotsBonusState().outcome : -1;
  SayAndWait(win, pot, extra);
}
