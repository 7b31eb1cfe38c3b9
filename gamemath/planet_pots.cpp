#include "gamemath/planet_pots.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

#include "engine/files/trace.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "hostlink/cabinet_interface.h"

const char* const PotNames[kPotCount] = {"BRONZE", "SILVER", "GOLD"};

// Each pot overflows into a reserve of its own, so the reserve that a
// collect moves in is always the pot's own growth.
const PotConfig PotConfigs[3][kGrowingPotCount] = {
    {{250, 2500, 500, COMP_BRONZE_POT, COMP_BRONZE_RESERVE, COMP_BRONZE_POT},
     {250, 6000, 1000, COMP_SILVER_POT, COMP_SILVER_RESERVE, COMP_SILVER_POT}},
    {{100, 5000, 1000, COMP_BRONZE_POT, COMP_BRONZE_RESERVE, COMP_BRONZE_POT},
     {100, 15000, 2000, COMP_SILVER_POT, COMP_SILVER_RESERVE, COMP_SILVER_POT}},
    {{100, 6000, 1000, COMP_BRONZE_POT, COMP_BRONZE_RESERVE, COMP_BRONZE_POT},
     {100, 6000, 1000, COMP_SILVER_POT, COMP_SILVER_RESERVE, COMP_SILVER_POT}},
};

const int32_t PotMinimums[4][kGrowingPotCount] = {{500, 1000}, {1000, 2000}, {2000, 4000}, {4000, 8000}};

const int32_t GoldChance[4] = {750, 800, 1000, 1000};

namespace {

constexpr int32_t kEveryTime = 1000;
constexpr int32_t kGrowthCap = 100;  // pence a growth adds at most
constexpr int32_t kGrowthChanceBase = 2000;
// The chance in 1000 of a growth for each amount it adds (1 to the cap): the
// base over the amount, looked up, since every game asks and a division
// costs more than the rest of the test.
constexpr auto kGrowthChance = [] {
  std::array<int32_t, kGrowthCap + 1> chance{};
  for (int32_t amount = 1; amount <= kGrowthCap; ++amount) chance[amount] = kGrowthChanceBase / amount;
  return chance;
}();
constexpr int32_t kJackpotShare = 14;   // hundredths of a penny per penny staked
constexpr int32_t kSilverChance = 400;  // in 1000, when GOLD is not chosen
constexpr float kBoostSeconds = 2.0f;
constexpr float kFlashSeconds = 0.075f;

std::optional<PlanetPot> Pots[kPotCount];
bool Visible[kPotCount] = {true, true, true};
int32_t GrowthCounter = 0;
int32_t BoostPot = -1;
GameTimer BoostTimer;
GameTimer FlashTimer;
bool FlashPhase = false;
int32_t OfferCount = 0;
int32_t OffersShown = 0;
RepeatOfferHook RepeatHook = nullptr;
PotBoostSoundHook BoostSound = nullptr;

CompMeter& Meter(int32_t meter) { return GetCompMeters()[meter]; }
CompMeter& StakeMeter() { return Meter(COMP_STAKE_IDX_0 + StakeTableIndex()); }

int32_t Stake() {
  CabinetInterface* cabinet = GetCabinetInterface();
  return cabinet ? cabinet->GetStake() : 0;
}

// Money sums and differences saturate at the int64 limits instead of
// wrapping: what memory holds is within bounds once the file's copy was
// checked, but a sum is never allowed to be undefined.
int64_t Minus(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return b > 0 ? INT64_MIN : INT64_MAX;
  return r;
}

// Pence of a pot as hundredths of a penny on the stake's balance, in 64
// bits.
void ChangeStakeMeter(int64_t pence) {
  CompMeter& stake = StakeMeter();
  int64_t hundredths;
  if (__builtin_mul_overflow(pence, int64_t{100}, &hundredths))
    hundredths = pence < 0 ? INT64_MIN : INT64_MAX;
  stake.Set(CompSaturatingAdd(stake.Value(), hundredths));
}

// A pot or reserve meter changed by pence, in 64 bits.
void ChangeMeter(int32_t meter, int64_t pence) {
  Meter(meter).Set(CompSaturatingAdd(Meter(meter).Value(), pence));
}

bool GrowingPot(int32_t pot) { return pot == POT_BRONZE || pot == POT_SILVER; }

}  // namespace

int32_t PlanetPot::PotMeter() const { return config_ ? config_->potMeter + StakeTableIndex() : -1; }
int32_t PlanetPot::ReserveMeter() const { return config_ ? config_->reserveMeter + StakeTableIndex() : -1; }
int32_t PlanetPot::ReceivingMeter() const {
  return config_ ? config_->receivingMeter + StakeTableIndex() : -1;
}

bool PlanetPot::TryGrow() {
  if (!config_) return false;
  const int32_t amount = std::min(Stake(), kGrowthCap);
  // Without a stake there is nothing to grow by (and no chance to look up).
  if (amount <= 0) return false;
  if (config_->growthValue != kEveryTime && GameRandom.Random(1000) >= kGrowthChance[amount]) {
    return false;
  }
  // A growth still waiting for its boost's end is booked before a new one
  // takes its place.
  ApplyPending();
  const int64_t potRoom = Minus(config_->maximum, Meter(PotMeter()).Value());
  if (std::min<int64_t>(amount, potRoom) > 0) {
    pendingGrowth_ = static_cast<int32_t>(std::min<int64_t>(amount, potRoom));
    pendingTarget_ = PotMeter();
    return true;
  }
  const int64_t reserveRoom = Minus(config_->maximum, Meter(ReserveMeter()).Value());
  if (std::min<int64_t>(amount, reserveRoom) > 0) {
    pendingGrowth_ = static_cast<int32_t>(std::min<int64_t>(amount, reserveRoom));
    pendingTarget_ = ReserveMeter();
    ApplyPending();
  }
  return false;
}

void PlanetPot::Add(int32_t amount, int32_t meter) {
  if (!config_ || meter < 0 || meter >= COMP_METER_COUNT) return;
  if (amount < 0 || Meter(meter).Value() > Minus(config_->maximum, amount)) return;
  ChangeStakeMeter(-static_cast<int64_t>(amount));
  Meter(meter).Add(amount);
}

void PlanetPot::ApplyPending() {
  if (pendingGrowth_ > 0) Add(pendingGrowth_, pendingTarget_);
  pendingGrowth_ = 0;
}

void PlanetPot::TopUp(int32_t minimum) {
  if (!config_) return;
  const int64_t v = Meter(PotMeter()).Value();
  if (v >= minimum) return;
  const int64_t shortfall = Minus(minimum, v);
  ChangeStakeMeter(-shortfall);
  ChangeMeter(ReceivingMeter(), shortfall);
}

int32_t PlanetPot::Collect() {
  if (!config_) return 0;
  // A pot pays what it holds, at most the maximum prize (a pot holds no more
  // unless memory was damaged), and exactly that moves back into the
  // stake's balance; anything above it stays in the pot.
  const int64_t paid = std::clamp<int64_t>(Meter(PotMeter()).Value(), 0, std::max(MaxPrize(), 0));
  if (paid > 0) {
    ChangeMeter(PotMeter(), -paid);
    ChangeStakeMeter(paid);
  }
  MoveReserveIn();
  return static_cast<int32_t>(paid);
}

void PlanetPot::MoveReserveIn() {
  if (!config_) return;
  const int64_t r = Meter(ReserveMeter()).Value();
  const int64_t room = Minus(config_->maximum, Meter(ReceivingMeter()).Value());
  const int64_t moved = std::min(r, room);
  if (moved <= 0) return;
  ChangeMeter(ReserveMeter(), -moved);
  ChangeMeter(ReceivingMeter(), moved);
}

void PlanetPot::Init() {
  if (!config_) return;
  if (config_->resetValue > Meter(PotMeter()).Value() && Meter(ReserveMeter()).Value() > 0) MoveReserveIn();
  const int64_t d = Minus(config_->resetValue, Meter(PotMeter()).Value());
  if (d > 0) Add(static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX)), PotMeter());
}

int32_t PlanetPot::DisplayValue() const {
  if (override_ >= 0) return override_;
  if (!config_) return 0;
  const int64_t v = Meter(PotMeter()).Value();
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void CreatePots() {
  if (PotsExist()) DestroyPots();
  int32_t category = GetMachineCategory();
  if (category < 0 || category > 2) category = CATEGORY_C;
  Pots[POT_BRONZE].emplace(&PotConfigs[category][POT_BRONZE]);
  Pots[POT_SILVER].emplace(&PotConfigs[category][POT_SILVER]);
  Pots[POT_GOLD].emplace(nullptr);
  Pots[POT_BRONZE]->Init();
  Pots[POT_SILVER]->Init();
  for (bool& v : Visible) v = true;
  GrowthCounter = 0;
  BoostPot = -1;
}

void DestroyPots() {
  for (auto& pot : Pots) pot.reset();
  BoostPot = -1;
}

bool PotsExist() { return Pots[POT_GOLD].has_value(); }

PlanetPot* GetPlanetPot(int32_t pot) {
  if (pot < 0 || pot >= kPotCount || !Pots[pot]) return nullptr;
  return &*Pots[pot];
}

void ContributeToPots() {
  if (PlanetPot* pot = GetPlanetPot(GrowthCounter); pot && pot->TryGrow()) StartPotBoost(GrowthCounter);
  GrowthCounter = GrowthCounter == 0 ? 1 : 0;
  const int32_t j = Stake() * kJackpotShare;
  if (j > 0) TransferComp(j, COMP_JACKPOT, COMP_STAKE_IDX_0 + StakeTableIndex());
  if (GetCompSimulationFlag() && BoostPot >= 0) {
    if (PlanetPot* pot = GetPlanetPot(BoostPot)) pot->ApplyPending();
    BoostPot = -1;
  }
  TopUpPots();
}

void TopUpPots() {
  for (int32_t i = 0; i < kGrowingPotCount; ++i) {
    if (PlanetPot* pot = GetPlanetPot(i)) {
      pot->TopUp(PotMinimums[StakeTableIndex()][i]);
      pot->SetOverride(-1);
    }
  }
}

int32_t AwardPot(int32_t pot) {
  if (pot == POT_GOLD) {
    const int32_t prize = MaxPrize();
    TransferComp(prize * 100, COMP_STAKE_IDX_0 + StakeTableIndex(), COMP_JACKPOT);
    return prize;
  }
  PlanetPot* p = GrowingPot(pot) ? GetPlanetPot(pot) : nullptr;
  if (!p) return 0;
  const int32_t v = p->Collect();
  p->TopUp(PotMinimums[StakeTableIndex()][pot]);
  return v;
}

int32_t ChoosePotOutcome() {
  OfferCount = CosmeticRandom.RandomRange(4, 7);
  OffersShown = 0;
  int32_t outcome = POT_BRONZE;
  bool gold = GetJackpotReadyFlag();
  if (!gold) gold = IsJackpotReady() && GameRandom.Random(1000) < GoldChance[StakeTableIndex()];
  if (gold) {
    outcome = POT_GOLD;
  } else if (GameRandom.Random(1000) < kSilverChance) {
    outcome = POT_SILVER;
  }
  if (outcome == POT_GOLD && RepeatHook) RepeatHook();
  TraceLog("Outcome = %d (%s) - Offer Repeat = %s\n", outcome, PotNames[outcome],
           outcome == POT_GOLD ? "Yes" : "No");
  return outcome;
}

int32_t GetPotOfferCount() { return OfferCount; }
int32_t& PotOffersShown() { return OffersShown; }
void SetRepeatOfferHook(RepeatOfferHook hook) { RepeatHook = hook; }

int32_t PotDisplayValue(int32_t pot) {
  const int32_t maxPrize = MaxPrize();
  PlanetPot* p = GetPlanetPot(pot);
  if (!p) return pot == POT_GOLD ? maxPrize : 0;
  if (pot == POT_GOLD && !p->HasOverride()) return maxPrize;
  return std::clamp(p->DisplayValue(), 0, std::max(maxPrize, 0));
}

void SetPotOverride(int32_t pot, int32_t value) {
  if (PlanetPot* p = GetPlanetPot(pot)) p->SetOverride(value);
}

void StartPotBoost(int32_t pot) {
  if (pot < 0 || pot >= kPotCount) return;
  BoostTimer.Start(kBoostSeconds);
  FlashTimer.Start(kFlashSeconds);
  if (BoostPot >= 0) {
    Visible[BoostPot] = true;
    if (PlanetPot* p = GetPlanetPot(BoostPot)) p->ApplyPending();
  }
  BoostPot = pot;
  if (!GetCompSimulationFlag() && BoostSound) BoostSound();
}

void UpdatePotBoost(float t) {
  if (BoostPot < 0) return;
  if (!BoostTimer.Advance(t)) {
    Visible[BoostPot] = true;
    if (PlanetPot* p = GetPlanetPot(BoostPot)) p->ApplyPending();
    BoostPot = -1;
  } else if (!FlashTimer.Advance(t)) {
    FlashTimer.Reset();
    FlashPhase = !FlashPhase;
    Visible[BoostPot] = FlashPhase;
  }
}

int32_t GetBoostPot() { return BoostPot; }
bool IsPotDisplayVisible(int32_t pot) { return pot >= 0 && pot < kPotCount && Visible[pot]; }
void SetPotBoostSoundHook(PotBoostSoundHook hook) { BoostSound = hook; }
int32_t GetPotGrowthCounter() { return GrowthCounter; }
