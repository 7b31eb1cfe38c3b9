// The statistics meters: signed 64-bit counters addressed by meter number,
// kept in "System\Game.mtr" (the meters as little-endian 64-bit values,
// meter 0 first, nothing else). The game's open loads and then resets them,
// so every run starts from zero; they are saved once, at process exit.
#pragma once

#include <cstdint>
#include <memory>

constexpr uint16_t kGameMeterCount = 185;

class MeterStore {
 public:
  // No values until the first Load: until then getters give 0 and setters
  // do nothing.
  constexpr explicit MeterStore(uint16_t count) noexcept : count_(count) {}
  MeterStore(const MeterStore&) = delete;
  MeterStore& operator=(const MeterStore&) = delete;
  // Saves when loaded.
  ~MeterStore();

  // All meters 0, then the file's values (a missing file is created full of
  // zeros; a short file leaves the missing meters, and a partial last one, at
  // 0; bytes past the meters are ignored).
  void Load();
  // Deletes the file, then loads: all meters 0 and a file of zeros.
  void Reset();
  // Writes all meters; false when not loaded or the file cannot be written
  // (the old file then stays as it was).
  bool Save();

  // Meter numbers at or above the count are ignored by every operation.
  int64_t Get(uint16_t meter) const;
  int32_t GetLow32(uint16_t meter) const;
  float GetFloat(uint16_t meter) const;
  void Set(uint16_t meter, int64_t value);
  void Add(uint16_t meter, int64_t amount);  // 32-bit amounts sign-extend
  void Increment(uint16_t meter);
  void StoreIfLower(uint16_t meter, int64_t value);
  void StoreIfHigher(uint16_t meter, int64_t value);

  uint16_t Count() const { return count_; }
  bool IsLoaded() const { return values_ != nullptr; }

 private:
  int64_t* Slot(uint16_t meter) const { return (values_ && meter < count_) ? &values_[meter] : nullptr; }

  std::unique_ptr<int64_t[]> values_;
  uint16_t count_;
};

extern MeterStore GameMeters;
