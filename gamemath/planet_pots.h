// The three prize pots. BRONZE and SILVER are kept per stake: they grow by
// chance with play, are topped up to a minimum and, once full, overflow into
// a reserve. GOLD shows and pays the maximum prize, funded by JACKPOT with 14
// hundredths of a penny per penny of every stake. All pot money lives in the
// compensation meters and is charged to, or paid back into, the current
// stake's balance (100 hundredths per penny of a pot). Pot operations change
// the meters without marking the compensation file dirty. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

enum PotIndex : int32_t { POT_BRONZE = 0, POT_SILVER = 1, POT_GOLD = 2 };
inline constexpr int32_t kPotCount = 3;
inline constexpr int32_t kGrowingPotCount = 2;
// "BRONZE", "SILVER", "GOLD".
extern const char* const PotNames[kPotCount];

// One growing pot of a machine category, in pence. The meters are bases to
// which the current stake index is added; the receiving meter is the one a
// top-up or a reserve move credits.
struct PotConfig {
  int32_t growthValue;  // 1000: every contribution grows the pot
  int32_t maximum;
  int32_t resetValue;
  int32_t potMeter;
  int32_t reserveMeter;
  int32_t receivingMeter;
};
// By category (C, B4, B3), then BRONZE and SILVER.
extern const PotConfig PotConfigs[3][kGrowingPotCount];
// By stake index, then BRONZE and SILVER, in pence.
extern const int32_t PotMinimums[4][kGrowingPotCount];
// The GOLD chance of a ready jackpot by stake index, in 1000.
extern const int32_t GoldChance[4];

class PlanetPot {
 public:
  // GOLD has no configuration.
  explicit PlanetPot(const PotConfig* config = nullptr) : config_(config) {}

  // May start a growth by chance (true: it shows with a boost and is applied
  // when the boost ends). A full pot grows its reserve at once instead.
  bool TryGrow();
  // Moves the amount from the stake's balance into the meter when the meter
  // stays within the maximum; otherwise nothing changes.
  void Add(int32_t amount, int32_t meter);
  void ApplyPending();
  // Game open: the reserve moves in when the pot lies below its reset value,
  // then the pot is filled up to it.
  void Init();
  void TopUp(int32_t minimum);
  // Pays the pot back into the stake's balance and moves the reserve in;
  // returns the pot's value in pence.
  int32_t Collect();
  // The reserve moves into the receiving meter as far as the maximum allows;
  // the rest waits in the reserve.
  void MoveReserveIn();

  // The override when set (0 or more), else the pot meter's value.
  int32_t DisplayValue() const;
  bool HasOverride() const { return override_ >= 0; }
  void SetOverride(int32_t value) { override_ = value; }

  const PotConfig* Config() const { return config_; }
  int32_t PendingGrowth() const { return pendingGrowth_; }
  int32_t PendingTarget() const { return pendingTarget_; }
  // The meters of the current stake (-1 for GOLD).
  int32_t PotMeter() const;
  int32_t ReserveMeter() const;
  int32_t ReceivingMeter() const;

 private:
  const PotConfig* config_;
  int32_t pendingGrowth_ = 0;
  int32_t pendingTarget_ = 0;
  int32_t override_ = -1;
};

// Builds the three pots for the category in force and fills BRONZE and
// SILVER up to their reset values (the game's open); again rebuilds them.
void CreatePots();
void DestroyPots();
bool PotsExist();
// Null while the pots do not exist or for an index outside 0..2.
PlanetPot* GetPlanetPot(int32_t pot);

// Once per taken stake and per simulated game: one pot (BRONZE and SILVER in
// turn) may grow, the stake's share moves to JACKPOT and the growing pots are
// topped up.
void ContributeToPots();
void TopUpPots();
// The amount won in pence; GOLD pays the maximum prize out of JACKPOT.
int32_t AwardPot(int32_t pot);
// Chooses the pot the pots bonus awards, and the number of offers it shows
// (CosmeticRandom, 4 to 7). A GOLD outcome offers a repeat through the hook.
int32_t ChoosePotOutcome();
int32_t GetPotOfferCount();
// Offers shown so far, kept by the pots bonus; 0 after each choice.
int32_t& PotOffersShown();
using RepeatOfferHook = void (*)();
void SetRepeatOfferHook(RepeatOfferHook hook);

// The value shown for a pot in pence, within 0 and the maximum prize.
int32_t PotDisplayValue(int32_t pot);
void SetPotOverride(int32_t pot, int32_t value);

// The booster flash of a pot: 2 s, its value blinking every 0.075 s; the
// pending growth is applied when it ends.
void StartPotBoost(int32_t pot);
// The boost's part of the per-frame update.
void UpdatePotBoost(float t);
// -1 when no boost is in progress.
int32_t GetBoostPot();
// Whether the pot's display (planet and value) is drawn; false only in the
// dark phase of a boost.
bool IsPotDisplayVisible(int32_t pot);
// Played at each boost outside the simulation; the game installs the sound.
using PotBoostSoundHook = void (*)();
void SetPotBoostSoundHook(PotBoostSoundHook hook);
// Which pot the next contribution tries (0 BRONZE, 1 SILVER).
int32_t GetPotGrowthCounter();
