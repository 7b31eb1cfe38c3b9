/*
 * Holds the meters in memory and moves them to and from their file as a whole. Load allocates and
 * fills the array, the operations touch memory alone, and Save writes everything out. Access to a
 * single meter goes through Slot, whose null result turns an early call or a bad number into a
 * no-op or a 0. Nothing here locks, so threads that share a store must order their calls
 * themselves.
 */
#include "engine/files/meter_store.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/files/file_system.h"

namespace {
constexpr const char* kMetersFolder = "System";
constexpr const char* kMetersPath = "System\\Game.mtr";

// Shifts work on the unsigned value, so the file's byte order does not depend on the machine: -2
// becomes FE and then seven FF bytes.
void PutLE64(uint8_t* out, int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}
int64_t GetLE64(const uint8_t* in) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(in[i]) << (8 * i);
  return static_cast<int64_t>(u);
}
}  // namespace

// The constexpr constructor lets this be initialised before any dynamic initialiser runs; its
// destructor does the save at exit.
MeterStore GameMeters(kGameMeterCount);

MeterStore::~MeterStore() {
  if (values_) Save();
}

void MeterStore::Load() {
  values_.reset(new int64_t[count_]());
  MakeDirectory(kMetersFolder);
  std::vector<uint8_t> bytes(static_cast<size_t>(count_) * 8, 0);
  FILE* f = OpenFile(kMetersPath, "rb");
  if (!f) {
    // Only a missing file is created; one that exists but cannot be read is
    // left alone.
    if (errno == ENOENT) ReplaceFileContents(kMetersPath, bytes.data(), bytes.size(), false);
    return;
  }
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // Whole meters only: a partial last meter stays 0.
  for (size_t i = 0; i < got / 8; ++i) values_[i] = GetLE64(&bytes[i * 8]);
}

void MeterStore::Reset() {
  // Removal comes first, or Load would read the old values back.
  RemoveFile(kMetersPath);
  Load();
}

bool MeterStore::Save() {
  if (!values_) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(count_) * 8);
  for (size_t i = 0; i < count_; ++i) PutLE64(&bytes[i * 8], values_[i]);
  // Saved once at exit and zeroed at the next open, so no disk flush.
  return ReplaceFileContents(kMetersPath, bytes.data(), bytes.size(), false);
}

int64_t MeterStore::Get(uint16_t meter) const {
  const int64_t* p = Slot(meter);
  return p ? *p : 0;
}

int32_t MeterStore::GetLow32(uint16_t meter) const {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Get(meter))));
}

// A float holds 24 significant bits, so values beyond 2^24 may be rounded.
float MeterStore::GetFloat(uint16_t meter) const { return static_cast<float>(Get(meter)); }

void MeterStore::Set(uint16_t meter, int64_t value) {
  if (int64_t* p = Slot(meter)) *p = value;
}

void MeterStore::Add(uint16_t meter, int64_t amount) {
  // Wraps on overflow instead of being undefined.
  if (int64_t* p = Slot(meter))
    *p = static_cast<int64_t>(static_cast<uint64_t>(*p) + static_cast<uint64_t>(amount));
}

void MeterStore::Increment(uint16_t meter) { Add(meter, 1); }

void MeterStore::StoreIfLower(uint16_t meter, int64_t value) {
  // Meters start at 0, so a positive value is stored only after the meter has been raised above
  // it.
  if (int64_t* p = Slot(meter); p && value < *p) *p = value;
}

void MeterStore::StoreIfHigher(uint16_t meter, int64_t value) {
  if (int64_t* p = Slot(meter); p && value > *p) *p = value;
}
