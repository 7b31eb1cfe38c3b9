// Weighted tables: every weighted choice of the game. WeightedEntry tables are
// the reel bands, one entry per stop, ended by a terminator that carries the
// number of entries and their total weight; a WeightedTable is a view over one
// (a reel's position and stop, wrapped reads, a pick by weight). WeightedPick
// draws a value from a constant table of WeightedPickRow rows. All draws use
// GameRandom.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The value of a terminator entry.
inline constexpr int32_t kWeightedTerminator = INT32_MIN;

struct WeightedEntry {
  int32_t value = 0;
  int32_t weight = 1;
  int32_t extra = 0;  // a per-stop companion value for the reel read-out
  int32_t count = 1;  // 1 for a stop; the number of stops in a terminator

  constexpr WeightedEntry() = default;
  constexpr WeightedEntry(int32_t v, int32_t w, int32_t e) : value(v), weight(w), extra(e) {}
  constexpr explicit WeightedEntry(int32_t v) : value(v) {}
};

void CopyWeightedEntry(WeightedEntry& to, const WeightedEntry& from);

// A table of N stops and its terminator {kWeightedTerminator, total weight, 0,
// N}. The terminator is worked out when the table is compiled, so no other
// table's construction can disturb it.
template <size_t N>
using WeightedEntryTable = std::array<WeightedEntry, N + 1>;

template <size_t N>
constexpr WeightedEntryTable<N> MakeWeightedTable(const std::array<WeightedEntry, N>& stops) {
  WeightedEntryTable<N> table{};
  int32_t total = 0;
  for (size_t i = 0; i < N; ++i) {
    table[i] = stops[i];
    table[i].count = 1;
    total += stops[i].weight;
  }
  table[N] = WeightedEntry(kWeightedTerminator, total, 0);
  table[N].count = static_cast<int32_t>(N);
  return table;
}

// What a pick needs of a table, worked out once from its entries: the count,
// whether a weighted pick is a uniform one, and the running totals of the
// weights. Whoever rewrites a table builds its index again.
class WeightedIndex {
 public:
  void Build(const WeightedEntry* entries);
  int32_t Count() const { return count_; }
  // Every weight is 1 and the terminator's total is its count.
  bool Uniform() const { return uniform_; }
  // The entry a weighted draw of r (1 to the total) lands on: the first whose
  // running total reaches r, the last when none does; -1 for no entries.
  int32_t EntryForDraw(const WeightedEntry* entries, int32_t r) const;

 private:
  // Longer tables, and totals beyond 32 bits, are picked by walking.
  static constexpr int32_t kSummedEntries = 160;
  static constexpr int32_t kBuckets = 256;

  int32_t count_ = 0;
  bool uniform_ = false;
  bool summed_ = false;     // sums_ holds every running total
  bool ascending_ = false;  // no weight below 0, so the totals never fall
  int32_t sums_[kSummedEntries] = {};
  // With ascending totals, draws are cut into buckets of 2^shift_ values;
  // bucketStart_[b] is the entry of the bucket's smallest draw, where the
  // search for any draw of the bucket (or beyond the last) begins.
  int32_t shift_ = 0;
  uint8_t bucketStart_[kBuckets] = {};
};

// A view over a WeightedEntry table; each reel's band view is one.
class WeightedTable {
 public:
  // Views the table (null for none): alternative values cleared, count taken
  // from the terminator, position wrapped into the table; the stop is kept.
  // The weights are read here, once (into the view's own index, or from the
  // index given, which must be the table's and outlive the view's use): a
  // pick sees the table as it was when attached, so a view is attached again
  // after its table is rewritten.
  void Attach(const WeightedEntry* entries);
  void Attach(const WeightedEntry* entries, const WeightedIndex& index) {
    // Every search attaches each view again, mostly to the table and index it
    // holds already: then there is nothing to change, the position being in
    // range for the same count.
    if (entries && entries == entries_ && shared_ == &index && !alternative_ && count_ == index.Count())
      return;
    Reattach(entries, index);
  }
  // Stores each value that lies in [0, count) and leaves the other as it was.
  void SetPositions(int32_t position, int32_t stop) {
    if (position >= 0 && position < count_) position_ = position;
    if (stop >= 0 && stop < count_) stop_ = stop;
  }
  int32_t Position() const { return position_; }
  int32_t Stop() const { return stop_; }
  int32_t Count() const { return count_; }
  const WeightedEntry* Entries() const { return entries_; }

  // Index of a drawn entry: by weight when asked for and the weights are not
  // all 1, else uniform. -1 when the weights add up to 0 or less.
  int32_t Pick(bool weighted);
  // A weighted pick is a uniform one (see WeightedIndex).
  bool Uniform() const { return Index().Uniform(); }

  // Reads at an index wrapped into the table. With nothing attached, PeekValue
  // gives kWeightedTerminator and ValueAt and ExtraAt give -1.
  int32_t PeekValue(int32_t index) const;
  int32_t ValueAt(int32_t index) const {
    if (!entries_) return -1;
    const int32_t i = Wrap(index);
    return alternative_ ? alternative_[i] : entries_[i].value;
  }
  int32_t ExtraAt(int32_t index) const;
  // The values a reel's column shows from the stop down, ValueAt(stop + row)
  // for each of the rows with one count taken off a row past the end, written
  // `stride` apart: how a grid reads its reels.
  void ReadColumn(int32_t* out, int32_t rows, int32_t stride) const;

  // Values read instead of the entries' own (null for none); Attach clears it.
  void SetAlternativeValues(const int32_t* values) { alternative_ = values; }

 private:
  int32_t Wrap(int32_t index) const {
    // An index inside the table, as every read of a grid is, needs no division.
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(count_)) return index;
    return WrapOutside(index);
  }
  int32_t WrapOutside(int32_t index) const;
  void Attached();
  void Reattach(const WeightedEntry* entries, const WeightedIndex& index);
  const WeightedIndex& Index() const { return shared_ ? *shared_ : own_; }

  int32_t position_ = 0;
  int32_t stop_ = 0;
  int32_t count_ = 0;
  const int32_t* alternative_ = nullptr;
  const WeightedEntry* entries_ = nullptr;
  WeightedIndex own_;                      // built by Attach(entries)
  const WeightedIndex* shared_ = nullptr;  // given to Attach(entries, index)
};

inline void WeightedTable::ReadColumn(int32_t* out, int32_t rows, int32_t stride) const {
  // A stop inside a band longer than the column, as every search's is, passes
  // the end at most once: each row's index is picked without a branch to guess.
  // The view's fields are read once, since `out` could otherwise alias them.
  const int32_t stop = stop_, count = count_;
  const int32_t* alternative = alternative_;
  const WeightedEntry* entries = entries_;
  if (entries && count >= rows && static_cast<uint32_t>(stop) < static_cast<uint32_t>(count)) {
    const auto index = [stop, count](int32_t r) {
      const int32_t p = stop + r;
      return p >= count ? p - count : p;
    };
    // Unrolled: for three rows the loop's own test would cost as much as the reads.
    if (alternative) {
#pragma GCC unroll 4
      for (int32_t r = 0; r < rows; ++r) out[r * stride] = alternative[index(r)];
    } else {
#pragma GCC unroll 4
      for (int32_t r = 0; r < rows; ++r) out[r * stride] = entries[index(r)].value;
    }
    return;
  }
  for (int32_t r = 0; r < rows; ++r) {
    int32_t position = stop_ + r;
    if (position >= count_) position -= count_;
    out[r * stride] = ValueAt(position);
  }
}

// A row of a pick table; tables end with a row whose fields are all -1.
struct WeightedPickRow {
  int32_t value;
  int32_t weight;
  int32_t unused;
};
inline constexpr WeightedPickRow kPickTableEnd = {-1, -1, -1};

// Draws a value with the rows' weights (from the table's const-data override
// when one was loaded). A table whose weights add up to 0 gives its first
// row's value.
int32_t WeightedPick(const WeightedPickRow* table);
