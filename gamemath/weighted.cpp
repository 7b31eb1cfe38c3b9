#include "gamemath/weighted.h"

#include <cstdint>

#include "engine/files/const_data.h"
#include "gamemath/random.h"

void CopyWeightedEntry(WeightedEntry& to, const WeightedEntry& from) { to = from; }

int32_t WeightedTable::WrapOutside(int32_t index) const {
  // A table of no stops holds only its terminator, the one entry to read.
  if (count_ <= 0) return 0;
  // The same result as adding or subtracting the count until the index lies
  // in the table, without a loop as long as the index is large.
  const int32_t r = index % count_;
  return r < 0 ? r + count_ : r;
}

void WeightedIndex::Build(const WeightedEntry* entries) {
  count_ = 0;
  uniform_ = false;
  summed_ = false;
  ascending_ = false;
  if (!entries) return;
  int64_t sum = 0;
  bool allOne = true, ascending = true, fits = true;
  for (; entries[count_].value != kWeightedTerminator; ++count_) {
    const int32_t weight = entries[count_].weight;
    allOne = allOne && weight == 1;
    ascending = ascending && weight >= 0;
    sum += weight;
    fits = fits && count_ < kSummedEntries && sum >= INT32_MIN && sum <= INT32_MAX;
    if (fits) sums_[count_] = static_cast<int32_t>(sum);
  }
  // The uniform draw stands in for the walk only when every weight is 1;
  // a total that merely equals the count (weights 2, 0, 1) must be walked.
  const WeightedEntry& end = entries[count_];
  uniform_ = allOne && end.weight == end.count;
  summed_ = fits;
  ascending_ = ascending;
  if (!summed_ || !ascending_ || count_ == 0) return;
  const int32_t highest = sums_[count_ - 1] > 1 ? sums_[count_ - 1] : 1;
  shift_ = 0;
  while (((highest - 1) >> shift_) >= kBuckets) ++shift_;
  int32_t first = 0;
  for (int32_t b = 0; b < kBuckets; ++b) {
    const int64_t smallest = (static_cast<int64_t>(b) << shift_) + 1;
    while (first < count_ && sums_[first] < smallest) ++first;
    bucketStart_[b] = static_cast<uint8_t>(first < count_ ? first : count_ - 1);
  }
}

// Inside Pick, which makes most of a game's draws.
[[gnu::always_inline]] inline int32_t WeightedIndex::EntryForDraw(const WeightedEntry* entries,
                                                                  int32_t r) const {
  // The walk subtracts each weight from the draw and stops at the entry that
  // takes it to 0 or below: the first entry whose running total reaches the
  // draw. A draw beyond every total ends on the last entry.
  if (!summed_) {
    int32_t i = 0;
    while (r > 0 && i < count_) r -= entries[i++].weight;
    return i - 1;
  }
  int32_t first = 0;
  if (ascending_ && count_ > 0) {
    // The bucket's first entry is at or before the one sought, mostly on it.
    const int32_t bucket = (r - 1) >> shift_;
    first = bucketStart_[bucket < kBuckets ? bucket : kBuckets - 1];
  }
  while (first < count_ && sums_[first] < r) ++first;
  return first < count_ ? first : count_ - 1;
}

void WeightedTable::Attached() {
  alternative_ = nullptr;
  count_ = Index().Count();
  if (count_ > 0) position_ = Wrap(position_);
}

void WeightedTable::Attach(const WeightedEntry* entries) {
  entries_ = entries;
  own_.Build(entries);
  shared_ = nullptr;
  Attached();
}

void WeightedTable::Reattach(const WeightedEntry* entries, const WeightedIndex& index) {
  entries_ = entries;
  shared_ = entries ? &index : nullptr;
  if (!entries) own_.Build(nullptr);
  Attached();
}

int32_t WeightedTable::Pick(bool weighted) {
  const WeightedIndex& index = Index();
  if (weighted && entries_ && !index.Uniform()) {
    const int32_t total = entries_[count_].weight;
    const int32_t r = total - GameRandom.RandomRange(0, total - 1);
    // A draw of 0 or less is taken by no entry: the walk ends before the first.
    return r > 0 ? index.EntryForDraw(entries_, r) : -1;
  }
  return GameRandom.Random(count_);
}

int32_t WeightedTable::PeekValue(int32_t index) const {
  if (!entries_) return kWeightedTerminator;
  const int32_t i = Wrap(index);
  return alternative_ ? alternative_[i] : entries_[i].value;
}

int32_t WeightedTable::ExtraAt(int32_t index) const {
  if (!entries_) return -1;
  return entries_[Wrap(index)].extra;
}

int32_t WeightedPick(const WeightedPickRow* table) {
  if (const void* copy = FindConstOverride(table)) table = static_cast<const WeightedPickRow*>(copy);
  int32_t sum = 0;
  for (const WeightedPickRow* row = table; row->value != -1; ++row) sum += row->weight;
  // The walk would return the row before the first when nothing is
  // subtracted; a table without weight gives its first row instead.
  if (sum <= 0) return table[0].value;
  int32_t r = sum - GameRandom.RandomRange(0, sum - 1);
  const WeightedPickRow* row = table;
  int32_t value = row->value;
  while (r > 0 && row->value != -1) {
    r -= row->weight;
    value = row->value;
    ++row;
  }
  return value;
}
