#include "gamemath/outcome.h"

#include <cinttypes>

#include "engine/files/log_file.h"
#include "engine/files/meter_store.h"
#include "engine/files/trace.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/weighted.h"
#include "gamemath/win_eval.h"
#include "hostlink/cabinet_interface.h"

const int32_t ClassCaps[kOutcomeClassCount] = {0, 100, 200, 400, 800, 1000, 2000, 4000, 10000};
const int32_t StakeMultiplier[4] = {1, 2, 4, 8};
const int32_t BigWinStops[3][3] = {{-1, 17, 9}, {8, 9, 9}, {13, 12, 14}};

namespace {

constexpr uint16_t kMeterSearches = 8;
constexpr int32_t kReelSetIndex = 0;  // the game has one reel set

}  // namespace

const WeightedPickRow OutcomeClassTable[kOutcomeClassCount + 1] = {
    {0, 9278, 0}, {1, 397, 0}, {2, 88, 0}, {3, 94, 0}, {4, 69, 0},
    {5, 21, 0},   {6, 41, 0},  {7, 7, 0},  {8, 5, 0},  {-1, -1, -1},
};

namespace {

class BuiltInReels final : public OutcomeReels {
 public:
  WeightedTable& BandView(int32_t reel) override { return views_[reel]; }
  void SetHeld(int32_t, bool) override {}
  void SetNoWindUp(int32_t) override {}
  void ClearExpandingReels() override {}

 private:
  WeightedTable views_[3];
};

BuiltInReels BuiltIn;
OutcomeReels* Reels = &BuiltIn;

int32_t BandSetInUse = 0;
bool ForcedBigWinFlag = false;
bool JackpotReadyFlag = false;
bool ForceBonusFlag = false;
bool ForceBonusPotsFlag = false;
int32_t DemoStops[3] = {14, 11, 7};
int32_t ForcedSpins = 0;
int32_t DrawnClass = 0;
int32_t PlayedClass = 0;
int32_t DrawLimit = kSearchDrawLimit;
int64_t SearchDraws = 0;

// The reels' views of the search in hand, asked of the reels once when it
// begins: a search makes several draws, each reading every view twice.
WeightedTable* SearchViews[3] = {};

void ReadViews(WeightedTable* const* views, int32_t* grid) {
  for (int32_t q = 0; q < 3; ++q) views[q]->ReadColumn(grid + q, 3, 3);
}

// Every search starts the same way: its set in force, one search counted,
// the set copied into the working bands and each reel's view attached to its
// band, which no draw of the search changes.
void BeginSearch(int32_t set, const char* search) {
  BandSetInUse = set;
  if (GameLog.Active()) GameLog.Printf("%s - Reel band set = %d\n", search, set);
  GameMeters.Increment(kMeterSearches);
  LoadReelBandSet(set, true, kReelSetIndex);
  for (int32_t r = 0; r < 3; ++r) {
    SearchViews[r] = &Reels->BandView(r);
    AttachToWorkingBand(*SearchViews[r], r);
  }
}

// One search draw: each reel given the fixed stop or one picked by weight,
// then the grid read and evaluated. The reels are told that they stop
// without a wind-up once, when their search ends (EndSearch).
void SearchDraw(int32_t* grid, const int32_t* fixedStops) {
  const bool logging = GameLog.Active();
  for (int32_t r = 0; r < 3; ++r) {
    WeightedTable& view = *SearchViews[r];
    const int32_t stop = fixedStops && fixedStops[r] >= 0 ? fixedStops[r] : view.Pick(true);
    if (logging) GameLog.Printf("Endpos for reel %d = %d\n", r + 1, stop);
    view.SetPositions(view.Position(), stop);
  }
  ++SearchDraws;
  ReadViews(SearchViews, grid);
  WinCheck(grid, false);
}

// The reels stop where the search left them, without a wind-up.
void EndSearch() {
  for (int32_t r = 0; r < 3; ++r) Reels->SetNoWindUp(r);
}

// The last resort of a search whose draws found no fit within the bound:
// every stop triple of the working bands, from the current one on, until one
// fits. Reached only under a table where a fit is absent or vanishingly rare,
// so its cost does not matter; it draws no random numbers. When nothing fits
// the reels go back to the triple they stood on. Returns whether one fitted.
template <typename Fits>
bool ScanForFit(int32_t* grid, bool mark, Fits fits) {
  OutcomeReels& reels = *Reels;
  WeightedTable* views[3] = {&reels.BandView(0), &reels.BandView(1), &reels.BandView(2)};
  int32_t count[3];
  int32_t start[3];
  for (int32_t r = 0; r < 3; ++r) {
    views[r]->Attach(WorkingBands[r]);
    count[r] = views[r]->Count();
    start[r] = views[r]->Stop();
    if (count[r] <= 0) return false;
    if (start[r] < 0 || start[r] >= count[r]) start[r] = 0;
  }
  for (int32_t a = 0; a < count[0]; ++a) {
    for (int32_t b = 0; b < count[1]; ++b) {
      for (int32_t c = 0; c < count[2]; ++c) {
        const int32_t stops[3] = {(start[0] + a) % count[0], (start[1] + b) % count[1],
                                  (start[2] + c) % count[2]};
        for (int32_t r = 0; r < 3; ++r) views[r]->SetPositions(views[r]->Position(), stops[r]);
        ++SearchDraws;
        ReadSearchGrid(grid);
        WinCheck(grid, mark);
        if (fits(CurrentWin())) return true;
      }
    }
  }
  for (int32_t r = 0; r < 3; ++r) views[r]->SetPositions(views[r]->Position(), start[r]);
  ReadSearchGrid(grid);
  WinCheck(grid, mark);
  return false;
}

}  // namespace

void SetOutcomeReels(OutcomeReels* reels) { Reels = reels ? reels : &BuiltIn; }

OutcomeReels& GetOutcomeReels() { return *Reels; }

void ReadSearchGrid(int32_t* grid) {
  OutcomeReels& reels = *Reels;
  WeightedTable* views[3] = {&reels.BandView(0), &reels.BandView(1), &reels.BandView(2)};
  ReadViews(views, grid);
}

void ForceLosingSpin(int32_t* grid) {
  const int32_t set = WeightedPick(BandSetWeightsInForce());
  BeginSearch(set, "FORCE LOSING SPIN");
  for (int32_t draw = 0; draw < DrawLimit; ++draw) {
    SearchDraw(grid, nullptr);
    if (CurrentWin() == 0) return EndSearch();
  }
  // A losing game must not pay: find a losing triple outright. Should no
  // triple of these bands lose, the last draw stands.
  if (!ScanForFit(grid, false, [](int32_t win) { return win == 0; })) {
    TraceLog("FORCE LOSING SPIN - no losing position\n");
  }
  EndSearch();
}

void ForceCappedWin(int32_t* grid, int32_t cap) {
  BeginSearch(0, "FORCE BIG WIN");
  for (int32_t draw = 0; draw < DrawLimit; ++draw) {
    SearchDraw(grid, nullptr);
    const int32_t win = CurrentWin();
    if (win == 0) continue;
    if (win > cap && GameRandom.Random(1000) < 200) continue;
    return EndSearch();
  }
  // Under a paytable on which no line can win, no draw ever fits. Look for a
  // win under the cap outright; failing that the last draw stands, which is a
  // losing grid (the class cannot be shown, so the game pays nothing) or a
  // win above the cap of the kind the search accepts anyway.
  if (!ScanForFit(grid, false, [cap](int32_t win) { return win > 0 && win <= cap; })) {
    TraceLog("FORCE CAPPED WIN - no win under %d\n", cap);
  }
  EndSearch();
}

void ForceBigWin(int32_t* grid) {
  BeginSearch(0, "FORCE BIG WIN");
  const int32_t* stops;
  if (GameRandom.Random(1000) < 330) {
    stops = BigWinStops[0];
  } else if (GameRandom.Random(1000) < 500) {
    stops = BigWinStops[1];
  } else {
    stops = BigWinStops[2];
  }
  SearchDraw(grid, stops);
  EndSearch();
}

void PredetermineOutcome(int32_t* grid) {
  int32_t cls = WeightedPick(OutcomeClassTable);
  DrawnClass = cls;
  JackpotReadyFlag = false;
  ForcedBigWinFlag = false;
  const int32_t stakeIndex = StakeTableIndex();
  const int32_t cap = ClassCaps[cls] * StakeMultiplier[stakeIndex];
  const int64_t balance = GetCompValue(stakeIndex) / 100;
  // Every game passes here: a silent trace costs the flag test alone.
  const bool tracing = TraceOn();
  if (tracing) TraceLog("Comp Value - %" PRId64 "\n", balance);
  if (cls > 0 && cap > balance) {
    if (tracing) TraceLog("MaxWin %d - Block? ", cap);
    if (cls > 6 || GameRandom.Random(1000) < 950) {
      cls = 0;
      if (tracing) TraceLog("YES\n");
    } else {
      if (tracing) TraceLog("NO\n");
    }
  }
  PlayedClass = cls;
  switch (cls) {
    case 1:
    case 2:
    case 3:
    case 5:
      ForceCappedWin(grid, cap);
      break;
    case 4:
      if (GameRandom.Random(1000) < 500) {
        ForceCappedWin(grid, cap);
      } else {
        ForceLosingSpin(grid);
        ForceBonusFlag = true;
      }
      break;
    case 6:
    case 7:
      if (IsJackpotReady() || GameRandom.Random(1000) < 200) {
        ForceLosingSpin(grid);
        ForceBonusPotsFlag = true;
      } else {
        ForcedBigWinFlag = true;
        ForceBigWin(grid);
      }
      break;
    case 8:
      if (IsJackpotReady()) JackpotReadyFlag = true;
      ForceLosingSpin(grid);
      ForceBonusPotsFlag = true;
      break;
    default:
      ForceLosingSpin(grid);
      break;
  }
}

void FreeSpinOutcome(int32_t* grid, uint16_t heldMask) {
  const int32_t set = WeightedPick(BandSetWeightsInForce());
  BandSetInUse = set;
  if (GameLog.Active()) GameLog.Printf("Reel band set = %d\n", set);
  GameMeters.Increment(kMeterSearches);
  CabinetInterface* cabinet = GetCabinetInterface();
  const bool forced = cabinet && cabinet->IsTestMode() && ForcedSpins > 0;
  if (forced) BandSetInUse = 0;
  LoadReelBandSet(BandSetInUse, true, kReelSetIndex);

  OutcomeReels& reels = *Reels;
  for (int32_t r = 0; r < 3; ++r) {
    WeightedTable& view = reels.BandView(r);
    int32_t stop;
    if (forced) {
      AttachToWorkingBand(view, r);
      stop = DemoStops[r] >= 0 ? DemoStops[r] : view.Pick(true);
    } else if (heldMask & (1u << r)) {
      // The held reel keeps its stop, but its view is attached to the band
      // just reloaded: a view still counting the previous set's length would
      // read past the end of a shorter band.
      stop = view.Stop();
      AttachToWorkingBand(view, r);
      const int32_t count = view.Count();
      if (count > 0) {
        stop %= count;
        if (stop < 0) stop += count;
      }
      reels.SetHeld(r, true);
    } else {
      AttachToWorkingBand(view, r);
      stop = view.Pick(true);
    }
    if (GameLog.Active()) GameLog.Printf("Endpos for reel %d = %d\n", r + 1, stop);
    view.SetPositions(view.Position(), stop);
    reels.SetNoWindUp(r);
  }
  ++SearchDraws;
  ReadSearchGrid(grid);
  ExpandWilds(grid);
  if (GameLog.Active() && CurrentWin() != 0) GameLog.Printf("Win = %d\n", CurrentWin());
  // The caller gets the band symbols; the reels show the expansion themselves.
  ReadSearchGrid(grid);
  if (ForcedSpins > 0) --ForcedSpins;
  reels.ClearExpandingReels();
}

void MakeLosingStartGrid(void* block, uint32_t) {
  int32_t* grid = static_cast<int32_t*>(block);
  BandSetInUse = 0;
  LoadReelBandSet(0, true, kReelSetIndex);
  RandomSource temporary;
  OutcomeReels& reels = *Reels;
  for (int32_t r = 0; r < 3; ++r) AttachToWorkingBand(reels.BandView(r), r);
  for (int32_t draw = 0; draw < DrawLimit; ++draw) {
    for (int32_t r = 0; r < 3; ++r) {
      WeightedTable& view = reels.BandView(r);
      int32_t stop = view.Pick(true);
      if (stop == 0) stop = temporary.Random(view.Count());
      view.SetPositions(view.Position(), stop);
    }
    ++SearchDraws;
    ReadSearchGrid(grid);
    WinCheck(grid, true);
    if (CurrentWin() == 0) return;
  }
  ScanForFit(grid, true, [](int32_t win) { return win == 0; });
}

void ResetOutcome() { BandSetInUse = 0; }

void SetSearchDrawLimit(int32_t limit) { DrawLimit = limit >= 0 ? limit : kSearchDrawLimit; }

int32_t GetBandSetInUse() { return BandSetInUse; }
bool GetForcedBigWinFlag() { return ForcedBigWinFlag; }
bool GetJackpotReadyFlag() { return JackpotReadyFlag; }
bool& GetForceBonusFlag() { return ForceBonusFlag; }
bool& GetForceBonusPotsFlag() { return ForceBonusPotsFlag; }
int32_t* GetDemoStops() { return DemoStops; }
int32_t& GetForcedSpins() { return ForcedSpins; }
int32_t GetDrawnOutcomeClass() { return DrawnClass; }
int32_t GetPlayedOutcomeClass() { return PlayedClass; }
int64_t GetSearchDrawCount() { return SearchDraws; }
