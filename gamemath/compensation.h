// Compensation meters: the money bookkeeping behind the return to player.
// Each stake keeps a balance that its stakes feed and its wins drain; the
// outcome draw blocks prize classes the balance cannot cover. Further meters
// hold the jackpot reserve and the BRONZE and SILVER pots and reserves. With
// compensated play on, the records persist in "variable\Comp.dat".
#pragma once

#include <cstdint>

// Meter indices; every caller passes these.
enum CompMeterIndex : int32_t {
  COMP_STAKE_IDX_0 = 0,  // balances of stake index 0..3, hundredths of a penny
  COMP_JACKPOT = 4,      // jackpot reserve, hundredths of a penny
  COMP_BRONZE_POT = 5,   // + stake index, pence
  COMP_SILVER_POT = 9,
  COMP_BRONZE_RESERVE = 13,
  COMP_SILVER_RESERVE = 17,
  COMP_METER_COUNT = 21,
};

// Hundredths of a penny (GBP 100,000,000) that no balance passes either way
// and JACKPOT stays under in real play: a stake feeds at most 98 % of 200
// pence and a win drains at most a maximum prize, so play would need some
// 50 million games at the top stake, all lost, to reach it.
inline constexpr int64_t kCompMoneyLimit = 1'000'000'000'000;

// The persisted part of a meter, 16 bytes, little-endian in the file.
struct CompRecord {
  int64_t value;
  int32_t level;  // 0..9
  uint8_t reserved[4];
};
static_assert(sizeof(CompRecord) == 16);

// A bound equal to INT64_MIN means no bound.
struct CompMeterDef {
  int32_t levelDivisor;
  int64_t lowerBound;
  int64_t upperBound;
};

class CompMeter {
 public:
  constexpr CompMeter(const char* name, const CompMeterDef& def, CompRecord& record)
      : name_(name),
        levelDivisor_(def.levelDivisor),
        lowerBound_(def.lowerBound),
        upperBound_(def.upperBound),
        record_(&record) {}

  // Change the value, then clamp and derive the level. Sums saturate at the
  // int64 limits rather than wrap (a damaged file can hold any value).
  void Add(int32_t amount);
  void Subtract(int32_t amount);
  void Set(int64_t value);
  int64_t Value() const { return record_->value; }
  int32_t Level() const { return record_->level; }
  const char* Name() const { return name_; }

  void Clamp();
  void UpdateLevel();

 private:
  const char* name_;
  int32_t levelDivisor_;
  int64_t lowerBound_;
  int64_t upperBound_;
  CompRecord* record_;
};

// The values real play leaves in a meter; a copy of the file holding one
// outside them is damaged. Balances lie within kCompMoneyLimit either way,
// JACKPOT within 0 and it. A pot and its reserve hold 0 (a pot emptied
// before its top-up) up to the pot's largest maximum in any category, which
// is above its minimum at every stake (the top-up has no limit): the host
// can change the category, and the pots keep what they hold.
int64_t CompMeterHighest(int32_t meter);
int64_t CompMeterLowest(int32_t meter);

// The level a value gives under a divisor: 4 down to 0 for negative values,
// 5 up to 9 for the others, one step per divisor.
int32_t CompLevelFor(int64_t value, int32_t divisor);

// a + b, held at the int64 limits instead of wrapping: every money sum on
// the meters goes through it.
int64_t CompSaturatingAdd(int64_t a, int64_t b);

// Set while the bulk simulation runs: a taken win or a transfer is then not
// flushed.
void SetCompSimulationFlag(bool on);
bool GetCompSimulationFlag();

// Change a meter and mark the records dirty.
void AddToComp(int32_t amount, int32_t meter);
void SubtractFromComp(int32_t amount, int32_t meter);
// Moves the amount from meter `from` to meter `to`, then flushes outside the
// simulation; returns the flush result (0 in the simulation).
int32_t TransferComp(int32_t amount, int32_t to, int32_t from);

// The meter, for a caller that changes it directly; marks the records dirty.
// A meter index outside 0..20 yields null.
CompMeter* GetCompMeter(int32_t meter);
// The table of all 21 meters, in index order.
CompMeter* GetCompMeters();
// The record block (336 bytes), the file's data.
CompRecord* GetCompRecords();

int64_t GetCompValue(int32_t meter);          // 0 for an unknown meter
int32_t GetCompLevel(int32_t meter);          // 0 for an unknown meter
const char* GetCompMeterName(int32_t meter);  // "" for an unknown meter
int32_t GetStakeCompLevel();                  // level of the stake meter

// JACKPOT / 100 above the cabinet's maximum prize.
bool IsJackpotReady();
// Drains the stake meter by the win (pence) and flushes outside the simulation.
void TakeWinFromComp(int32_t win);
// The simulation's stake feed: the stake meter gains stake x return to
// player; meter 181 keeps the highest stake meter value.
void FeedStakeComp();

// A play's win drained from a stake meter (pence), with the play's id kept
// in the same records, so that one write of the file holds both: a play
// whose id is kept was drained, whatever ended the run after that write.
// Clears a pot award's mark (its win is in the drain). Flushes outside the
// simulation.
void TakePlayWinFromComp(int32_t win, int32_t playId, int32_t stakeMeter);
// Whether the win of play `playId` was drained last. A mark of the layout
// before the flag (the id alone, 0 for none) is read as it was written.
bool IsCompPlayDrained(int32_t playId);
// A new play's stake is taken: no win of it is drained or awarded yet, so
// the marks of the play before go (a host may open a play under an id it
// used before). Marks the records dirty; the caller's write keeps it.
void ClearCompPlayMarks();
// A pot awarded in play `playId`, whose whole win with the pot is `win`
// (pence): kept in the write that moves the pot's money, before the win is
// kept with the open play, so that a restart can give the play the win
// the pot's money was moved for. Marks the records dirty.
void SetCompPotAward(int32_t playId, int32_t win);
void ClearCompPotAward();
// The kept award of play `playId`: its whole win, 0..the maximum prize; -1
// when none is kept for that play.
int32_t GetCompPotAward(int32_t playId);
// A repeat offered by a GOLD award and not yet decided by the repeat
// screen; kept with the GOLD award's money. Marks the records dirty.
void SetCompRepeatPending(bool pending);
bool IsCompRepeatPending();
// A repeat won and funded (its prize moved from JACKPOT into `stakeMeter`)
// but not yet paid, kept in the records from its funding on; prize 0 clears
// it. Marks the records dirty; the caller's write keeps it.
void SetCompFundedRepeat(int32_t prize, int32_t stakeMeter);
// Pence; 0 when none, or when what the records hold is not exactly the
// maximum prize (a damaged or foreign file is never paid from).
int32_t GetCompFundedRepeatPrize();
int32_t GetCompFundedRepeatMeter();  // the stake meter it sits in
// The funded repeat's money moves to `stakeMeter` when it sits in another
// (the stake changed between its funding and its play); nothing when none.
void MoveCompFundedRepeat(int32_t stakeMeter);

// Opens "variable\Comp.dat" when compensated play is on: the records take a
// sound stored copy (its values within what play reaches, its marks as the
// game writes them), or the defaults when there is no file (written at
// once). A file there with no sound copy is a critical memory fault; it is
// left as it is and the records hold the defaults in memory only.
void OpenCompFile();
// Releases the store without a final write.
void CloseCompFile();
// 0 when clean or written; 1 when dirty with no file (the flag stays set);
// 2 when the file could not be written (twice): the flag stays set and a
// critical memory fault is reported.
int32_t FlushComp();
// True while "variable\Comp.dat" keeps the records (compensated play on).
bool IsCompFileOpen();
// The default fill of the record block (the file's default filler).
void DefaultCompData(void* block, uint32_t length);
bool IsCompDirty();

// Switch of the meter list of the statistics overlay (on at start).
void SetCompMeterDisplay(bool on);
bool GetCompMeterDisplay();
// One line of the meter list: "%s - %lld L%d\n". Returns the length written
// (truncated to the buffer), 0 for an unknown meter.
int FormatCompMeterLine(int32_t meter, char* out, int size);
