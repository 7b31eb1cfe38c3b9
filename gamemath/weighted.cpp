#include "gamemath/weighted.h"

#include <algorithm>

#include "engine/files/const_data.h"
#include "gamemath/random.h"

void CopyWeightedEntry(WeightedEntry& to, const WeightedEntry& from) { to = from; }

int32_t WeightedTable::Wrap(int32_t index) const {
  // A table of no stops holds only its terminator, the one entry to read.
  if (count_ <= 0) return 0;
  // The same result as adding or subtracting the count until the index lies
  // in the table, without a loop as long as the index is large.
  const int32_t r = index % count_;
  return r < 0 ? r + count_ : r;
}

void WeightedTable::Attach(const WeightedEntry* entries) {
  alternative_ = nullptr;
  entries_ = entries;
  count_ = 0;
  uniform_ = false;
  ascending_ = true;
  if (!entries_) return;
  int64_t sum = 0;
  bool allOne = true;
  for (; entries_[count_].value != kWeightedTerminator; ++count_) {
    const int32_t weight = entries_[count_].weight;
    allOne = allOne && weight == 1;
    ascending_ = ascending_ && weight >= 0;
    sum += weight;
    if (count_ < kSummedEntries) sums_[count_] = sum;
  }
  // The uniform draw stands in for the walk only when every weight is 1;
  // a total that merely equals the count (weights 2, 0, 1) must be walked.
  const WeightedEntry& end = entries_[count_];
  uniform_ = allOne && end.weight == end.count;
  if (count_ > 0) position_ = Wrap(position_);
}

void WeightedTable::SetPositions(int32_t position, int32_t stop) {
  if (position >= 0 && position < count_) position_ = position;
  if (stop >= 0 && stop < count_) stop_ = stop;
}

int32_t WeightedTable::EntryForDraw(int32_t r) const {
  // The walk subtracts each weight from the draw and stops at the entry that
  // takes it to 0 or below: the first entry whose running total reaches the
  // draw. A draw beyond every total ends on the last entry.
  if (count_ > kSummedEntries) {
    int32_t i = 0;
    while (r > 0 && i < count_) r -= entries_[i++].weight;
    return i - 1;
  }
  const int64_t* end = sums_ + count_;
  const int64_t* hit;
  if (ascending_) {
    hit = std::lower_bound(sums_, end, static_cast<int64_t>(r));
  } else {
    hit = std::find_if(sums_, end, [r](int64_t sum) { return sum >= r; });
  }
  return hit == end ? count_ - 1 : static_cast<int32_t>(hit - sums_);
}

int32_t WeightedTable::Pick(bool weighted) {
  if (weighted && entries_ && !uniform_) {
    const int32_t total = entries_[count_].weight;
    const int32_t r = total - GameRandom.RandomRange(0, total - 1);
    // A draw of 0 or less is taken by no entry: the walk ends before the first.
    return r > 0 ? EntryForDraw(r) : -1;
  }
  return GameRandom.Random(count_);
}

int32_t WeightedTable::PeekValue(int32_t index) const {
  if (!entries_) return kWeightedTerminator;
  const int32_t i = Wrap(index);
  return alternative_ ? alternative_[i] : entries_[i].value;
}

int32_t WeightedTable::ValueAt(int32_t index) const {
  if (!entries_) return -1;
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
