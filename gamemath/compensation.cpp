#include "gamemath/compensation.h"

#include <bit>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/files/critical_memory.h"
#include "engine/files/meter_store.h"
#include "engine/files/safe_data_file.h"
#include "gamemath/category.h"
#include "gamemath/game_config.h"
#include "hostlink/cabinet_interface.h"

// The file holds the records as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int64_t kNoBound = std::numeric_limits<int64_t>::min();
constexpr const char* kCompFileName = "variable\\Comp.dat";
constexpr uint16_t kMeterHighestStakeComp = 181;

constexpr CompMeterDef Def(int32_t divisor) { return {divisor, kNoBound, kNoBound}; }

// The divisors by meter: the four stake-indexed columns repeat 2..5 x 100000.
constexpr CompMeterDef kDefs[COMP_METER_COUNT] = {
    Def(200000), Def(300000), Def(400000), Def(500000), Def(200000),  // stakes, JACKPOT
    Def(200000), Def(300000), Def(400000), Def(500000),               // BRONZE POT
    Def(200000), Def(300000), Def(400000), Def(500000),               // SILVER POT
    Def(200000), Def(300000), Def(400000), Def(500000),               // BRONZE RESERVE
    Def(200000), Def(300000), Def(400000), Def(500000),               // SILVER RESERVE
};

// The pot meters' defaults, the pots' minimums by stake index.
constexpr int32_t kBronzeMinimums[4] = {500, 1000, 2000, 4000};
constexpr int32_t kSilverMinimums[4] = {1000, 2000, 4000, 8000};

CompRecord Records[COMP_METER_COUNT];

constinit CompMeter Meters[COMP_METER_COUNT] = {
    {"STAKE_IDX_0", kDefs[0], Records[0]},
    {"STAKE_IDX_1", kDefs[1], Records[1]},
    {"STAKE_IDX_2", kDefs[2], Records[2]},
    {"STAKE_IDX_3", kDefs[3], Records[3]},
    {"JACKPOT", kDefs[4], Records[4]},
    {"BRONZE POT 25", kDefs[5], Records[5]},
    {"BRONZE POT 50", kDefs[6], Records[6]},
    {"BRONZE POT 100", kDefs[7], Records[7]},
    {"BRONZE POT 200", kDefs[8], Records[8]},
    {"SILVER POT 25", kDefs[9], Records[9]},
    {"SILVER POT 50", kDefs[10], Records[10]},
    {"SILVER POT 100", kDefs[11], Records[11]},
    {"SILVER POT 200", kDefs[12], Records[12]},
    {"BRONZE RESERVE 25", kDefs[13], Records[13]},
    {"BRONZE RESERVE 50", kDefs[14], Records[14]},
    {"BRONZE RESERVE 100", kDefs[15], Records[15]},
    {"BRONZE RESERVE 200", kDefs[16], Records[16]},
    {"SILVER RESERVE 25", kDefs[17], Records[17]},
    {"SILVER RESERVE 50", kDefs[18], Records[18]},
    {"SILVER RESERVE 100", kDefs[19], Records[19]},
    {"SILVER RESERVE 200", kDefs[20], Records[20]},
};

bool Dirty = false;
bool SimulationFlag = false;
bool MeterDisplay = true;
std::unique_ptr<SafeDataFile> Store;

bool ValidMeter(int32_t meter) { return meter >= 0 && meter < COMP_METER_COUNT; }

}  // namespace

int64_t CompSaturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return sum;
}

int32_t CompLevelFor(int64_t value, int32_t divisor) {
  if (divisor <= 0) {
    return value < 0 ? 4 : 5;
  }
  // Every balance change sets its level: the quotient, capped at 4, is
  // counted by comparisons instead of a 64-bit division. A negative value
  // counts the multiples of the divisor below zero that it reaches, as
  // truncating -v / d would, without negating it.
  const int64_t d = divisor;
  if (value < 0) return 4 - (value <= -d) - (value <= -2 * d) - (value <= -3 * d) - (value <= -4 * d);
  return 5 + (value >= d) + (value >= 2 * d) + (value >= 3 * d) + (value >= 4 * d);
}

void CompMeter::Clamp() {
  int64_t& v = record_->value;
  if (lowerBound_ != kNoBound && v < lowerBound_) {
    v = lowerBound_;
  } else if (upperBound_ != kNoBound && v > upperBound_) {
    v = upperBound_;
  }
}

void CompMeter::UpdateLevel() { record_->level = CompLevelFor(record_->value, levelDivisor_); }

void CompMeter::Add(int32_t amount) {
  record_->value = CompSaturatingAdd(record_->value, amount);
  Clamp();
  UpdateLevel();
}

void CompMeter::Subtract(int32_t amount) {
  record_->value = CompSaturatingAdd(record_->value, -static_cast<int64_t>(amount));
  Clamp();
  UpdateLevel();
}

void CompMeter::Set(int64_t value) {
  record_->value = value;
  Clamp();
  UpdateLevel();
}

void SetCompSimulationFlag(bool on) { SimulationFlag = on; }
bool GetCompSimulationFlag() { return SimulationFlag; }

void AddToComp(int32_t amount, int32_t meter) {
  if (!ValidMeter(meter)) return;
  Meters[meter].Add(amount);
  Dirty = true;
}

void SubtractFromComp(int32_t amount, int32_t meter) {
  if (!ValidMeter(meter)) return;
  Meters[meter].Subtract(amount);
  Dirty = true;
}

int32_t TransferComp(int32_t amount, int32_t to, int32_t from) {
  SubtractFromComp(amount, from);
  AddToComp(amount, to);
  // The bulk simulation writes the balances at intervals of its own: a
  // rewrite of the file for every simulated stake would dominate the run.
  return SimulationFlag ? 0 : FlushComp();
}

CompMeter* GetCompMeter(int32_t meter) {
  if (!ValidMeter(meter)) return nullptr;
  Dirty = true;
  return &Meters[meter];
}

CompMeter* GetCompMeters() { return Meters; }

CompRecord* GetCompRecords() { return Records; }

int64_t GetCompValue(int32_t meter) { return ValidMeter(meter) ? Meters[meter].Value() : 0; }

int32_t GetCompLevel(int32_t meter) { return ValidMeter(meter) ? Meters[meter].Level() : 0; }

const char* GetCompMeterName(int32_t meter) { return ValidMeter(meter) ? Meters[meter].Name() : ""; }

int32_t GetStakeCompLevel() { return Meters[StakeTableIndex()].Level(); }

bool IsJackpotReady() { return Meters[COMP_JACKPOT].Value() / 100 > MaxPrize(); }

void TakeWinFromComp(int32_t win) {
  // win x 100 in 64 bits: a win near the int32 limit must not wrap.
  CompMeter* meter = GetCompMeter(StakeTableIndex());
  meter->Set(CompSaturatingAdd(meter->Value(), -static_cast<int64_t>(win) * 100));
  if (!SimulationFlag) {
    FlushComp();
  }
}

namespace {

// The records' reserved bytes (their content is ours to choose) keep what
// must be written together with the balances it concerns, one 32-bit word
// each: the play whose win was drained last, a pot award not yet kept with
// its play, a repeat pending after GOLD and a funded repeat not yet paid.
// Each mark has a word of its own holding a tag, so that no value of the
// words it qualifies means "none"; a copy whose words hold anything but a
// mark with its tag, or nothing (zeros), is damaged (CompBlockValid).
constexpr int32_t kDrainedPlayRecord = COMP_STAKE_IDX_0;
constexpr int32_t kRepeatMeterRecord = COMP_STAKE_IDX_0 + 1;
constexpr int32_t kDrainedTagRecord = COMP_STAKE_IDX_0 + 2;
constexpr int32_t kRepeatPendingRecord = COMP_STAKE_IDX_0 + 3;
constexpr int32_t kRepeatPrizeRecord = COMP_JACKPOT;
constexpr int32_t kPotPlayRecord = COMP_BRONZE_POT;
constexpr int32_t kPotWinRecord = COMP_BRONZE_POT + 1;
constexpr int32_t kPotTagRecord = COMP_BRONZE_POT + 2;
constexpr int32_t kFundedTagRecord = COMP_BRONZE_POT + 3;
// The words after the last mark's hold nothing.
constexpr int32_t kFirstUnusedRecord = kFundedTagRecord + 1;
constexpr int32_t kDrainedTag = 0x44524E44;
constexpr int32_t kPendingTag = 0x50455052;
constexpr int32_t kPotTag = 0x504F5441;
constexpr int32_t kFundedTag = 0x46554E44;

int32_t Kept(int32_t record) {
  int32_t v;
  std::memcpy(&v, Records[record].reserved, sizeof v);
  return v;
}

void Keep(int32_t record, int32_t v) {
  std::memcpy(Records[record].reserved, &v, sizeof v);
  Dirty = true;
}

bool StakeMeterIndex(int32_t meter) { return meter >= COMP_STAKE_IDX_0 && meter <= COMP_STAKE_IDX_0 + 3; }

// Hundredths of a penny of `pence` on a meter, in 64 bits.
void ChangeMeter(int32_t meter, int64_t pence) {
  CompMeter* m = GetCompMeter(meter);
  m->Set(CompSaturatingAdd(m->Value(), pence * 100));
}

}  // namespace

void TakePlayWinFromComp(int32_t win, int32_t playId, int32_t stakeMeter) {
  if (!StakeMeterIndex(stakeMeter)) stakeMeter = StakeTableIndex();
  Keep(kDrainedPlayRecord, playId);
  Keep(kDrainedTagRecord, kDrainedTag);
  ClearCompPotAward();
  ChangeMeter(stakeMeter, -static_cast<int64_t>(win));
  if (!SimulationFlag) FlushComp();
}

bool IsCompPlayDrained(int32_t playId) {
  if (Kept(kDrainedTagRecord) == kDrainedTag) return Kept(kDrainedPlayRecord) == playId;
  // The layout before the tag kept the id alone, 0 for none.
  return playId != 0 && Kept(kDrainedPlayRecord) == playId;
}

void ClearCompPlayMarks() {
  Keep(kDrainedPlayRecord, 0);
  Keep(kDrainedTagRecord, 0);
  ClearCompPotAward();
}

void SetCompPotAward(int32_t playId, int32_t win) {
  Keep(kPotPlayRecord, playId);
  Keep(kPotWinRecord, win);
  Keep(kPotTagRecord, kPotTag);
}

void ClearCompPotAward() {
  for (int32_t record : {kPotPlayRecord, kPotWinRecord, kPotTagRecord}) Keep(record, 0);
}

int32_t GetCompPotAward(int32_t playId) {
  const int32_t win = Kept(kPotWinRecord);
  if (Kept(kPotTagRecord) != kPotTag || Kept(kPotPlayRecord) != playId || win < 0 || win > MaxPrize())
    return -1;
  return win;
}

void SetCompRepeatPending(bool pending) { Keep(kRepeatPendingRecord, pending ? kPendingTag : 0); }

bool IsCompRepeatPending() { return Kept(kRepeatPendingRecord) == kPendingTag; }

void SetCompFundedRepeat(int32_t prize, int32_t stakeMeter) {
  Keep(kRepeatPrizeRecord, prize > 0 ? prize : 0);
  Keep(kRepeatMeterRecord, prize > 0 ? stakeMeter : 0);
  Keep(kFundedTagRecord, prize > 0 ? kFundedTag : 0);
}

int32_t GetCompFundedRepeatPrize() {
  // Only the prize a repeat pays is ever kept here; anything else was not
  // written as a repeat and pays nothing.
  const int32_t prize = Kept(kRepeatPrizeRecord);
  return Kept(kFundedTagRecord) == kFundedTag && prize > 0 && prize == MaxPrize() ? prize : 0;
}

int32_t GetCompFundedRepeatMeter() {
  const int32_t meter = Kept(kRepeatMeterRecord);
  return StakeMeterIndex(meter) ? meter : StakeTableIndex();
}

void MoveCompFundedRepeat(int32_t stakeMeter) {
  const int32_t prize = GetCompFundedRepeatPrize();
  const int32_t from = GetCompFundedRepeatMeter();
  if (prize == 0 || from == stakeMeter || !StakeMeterIndex(stakeMeter)) return;
  ChangeMeter(from, -static_cast<int64_t>(prize));
  ChangeMeter(stakeMeter, prize);
  Keep(kRepeatMeterRecord, stakeMeter);
}

void FeedStakeComp() {
  // The stake feeds its balance whether or not the balances persist: the
  // game's stake taking feeds it the same way, and a simulation without the
  // feed would only ever drain the balance and measure a different game.
  CabinetInterface* cabinet = GetCabinetInterface();
  const int32_t stake = cabinet ? cabinet->GetStake() : 0;
  CompMeter* meter = GetCompMeter(StakeTableIndex());
  meter->Set(CompSaturatingAdd(meter->Value(), static_cast<int64_t>(stake) * GetRtp()));
  // The high-water mark is kept on all 64 bits; a 32-bit reading of it would
  // break once a balance passes 2^31 hundredths.
  GameMeters.StoreIfHigher(kMeterHighestStakeComp, meter->Value());
}

void DefaultCompData(void* block, uint32_t length) {
  std::memset(block, 0, length);
  // The block is the meters' own record table; other blocks only get zeros.
  if (block != Records || length < sizeof(Records)) return;
  for (int32_t i = 0; i < 4; ++i) {
    GetCompMeter(COMP_BRONZE_POT + i)->Set(kBronzeMinimums[i]);
    GetCompMeter(COMP_SILVER_POT + i)->Set(kSilverMinimums[i]);
  }
  for (int32_t meter = COMP_BRONZE_RESERVE; meter < COMP_METER_COUNT; ++meter) {
    GetCompMeter(meter)->Set(0);
  }
}

namespace {

// The pots' tables live with the pots, which build on these meters: the
// pots' test holds these to them.
constexpr int64_t kBronzeHighest = 6000;   // B3's maximum
constexpr int64_t kSilverHighest = 15000;  // B4's maximum

}  // namespace

int64_t CompMeterHighest(int32_t meter) {
  if (!ValidMeter(meter)) return 0;
  if (meter <= COMP_JACKPOT) return kCompMoneyLimit;
  const bool bronze = (meter >= COMP_BRONZE_POT && meter < COMP_SILVER_POT) ||
                      (meter >= COMP_BRONZE_RESERVE && meter < COMP_SILVER_RESERVE);
  return bronze ? kBronzeHighest : kSilverHighest;
}

int64_t CompMeterLowest(int32_t meter) { return meter < COMP_JACKPOT ? -kCompMoneyLimit : 0; }

namespace {

// A copy's spare words, as CompBlockValid reads them.
struct CompMarks {
  int32_t words[COMP_METER_COUNT];
  int32_t operator[](int32_t record) const { return words[record]; }
};

// Each mark is there with its tag and what it qualifies in range, or not
// there at all (zeros); the words after the marks hold nothing. A repeat is
// one only as the game writes it: pending after a GOLD award, or funded
// with exactly the maximum prize in the balance of a stake the category
// offers (JACKPOT, which paid it, within its bounds like every meter), never
// both.
bool CompMarksValid(const CompMarks& m) {
  const bool drained = m[kDrainedTagRecord] == kDrainedTag;
  // The layout before the drained play's tag kept the play's id alone.
  if (!drained && m[kDrainedTagRecord] != 0) return false;
  if (m[kDrainedPlayRecord] < -1) return false;
  if (m[kRepeatPendingRecord] != 0 && m[kRepeatPendingRecord] != kPendingTag) return false;
  if (m[kPotTagRecord] == kPotTag) {
    if (m[kPotPlayRecord] < -1 || m[kPotWinRecord] < 0 || m[kPotWinRecord] > MaxPrize()) return false;
  } else if (m[kPotTagRecord] != 0 || m[kPotPlayRecord] != 0 || m[kPotWinRecord] != 0) {
    return false;
  }
  if (m[kFundedTagRecord] == kFundedTag) {
    const int32_t stake = m[kRepeatMeterRecord] - COMP_STAKE_IDX_0;
    if (m[kRepeatPrizeRecord] != MaxPrize() || stake < 0 || stake >= StakeCount() ||
        m[kRepeatPendingRecord] != 0)
      return false;
  } else if (m[kFundedTagRecord] != 0 || m[kRepeatPrizeRecord] != 0 || m[kRepeatMeterRecord] != 0) {
    return false;
  }
  for (int32_t record = kFirstUnusedRecord; record < COMP_METER_COUNT; ++record)
    if (m[record] != 0) return false;
  return true;
}

// An 8-bit sum passes one damaged copy in 256, and the file is outside
// input: a copy with a level that is not 0..9 (they index tables), a value
// no play reaches or a mark that is not as the game writes it is damaged
// too, so that the other copy takes its place, or play stops when neither
// is sound.
// The copy may lie anywhere in the loader's buffer, so it is read bytewise.
bool CompBlockValid(const void* block, uint32_t length) {
  if (length != sizeof(Records)) return false;
  const auto* bytes = static_cast<const uint8_t*>(block);
  CompMarks marks;
  for (int32_t i = 0; i < COMP_METER_COUNT; ++i) {
    CompRecord r;
    std::memcpy(&r, bytes + static_cast<size_t>(i) * sizeof(CompRecord), sizeof r);
    if (r.level < 0 || r.level > 9) return false;
    if (r.value < CompMeterLowest(i) || r.value > CompMeterHighest(i)) return false;
    std::memcpy(&marks.words[i], r.reserved, sizeof(int32_t));
  }
  return CompMarksValid(marks);
}

}  // namespace

void OpenCompFile() {
  if (!CompMode) return;
  Store = std::make_unique<SafeDataFile>(kCompFileName, Records, static_cast<uint32_t>(sizeof(Records)),
                                         &DefaultCompData, &CompBlockValid, true, SafeFileRole::kCritical);
}

void CloseCompFile() { Store.reset(); }

int32_t FlushComp() {
  if (!Dirty) return 0;
  if (!Store) return 1;
  if (!Store->SaveWithRetry()) {
    // The balances on disk are now older than the ones in play: never taken
    // for a success, and play stops.
    ReportCriticalMemoryFault(Store->Path(), Store->LastError());
    return 2;
  }
  Dirty = false;
  return 0;
}

bool IsCompDirty() { return Dirty; }

bool IsCompFileOpen() { return Store != nullptr; }

void SetCompMeterDisplay(bool on) { MeterDisplay = on; }

bool GetCompMeterDisplay() { return MeterDisplay; }

int FormatCompMeterLine(int32_t meter, char* out, int size) {
  if (!ValidMeter(meter) || size <= 0) return 0;
  const int n = std::snprintf(out, static_cast<size_t>(size), "%s - %" PRId64 " L%d\n", Meters[meter].Name(),
                              Meters[meter].Value(), Meters[meter].Level());
  return n < 0 ? 0 : (n < size ? n : size - 1);
}
