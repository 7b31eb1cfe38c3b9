// A block of int32 values kept in a checksummed data file (two copies, see
// engine/files/safe_data_file.h), optionally with a companion file of
// per-value numbers. The game keeps the grid on show after each main spin in
// one, so that a restart shows it again. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/files/safe_data_file.h"

class GridStore {
 public:
  // The values stay the caller's; numbers may be null (no companion file).
  GridStore(int32_t* data, int32_t* numbers, int32_t count);
  // Frees the store's file objects; the files on disk stay.
  ~GridStore();
  GridStore(const GridStore&) = delete;
  GridStore& operator=(const GridStore&) = delete;

  // Loads the data file named `name`; a missing, short or damaged one, or
  // one that `validate` rejects, is filled by `fill` and written. With
  // numbers, each number is drawn anew (10 to 100 in steps of 10) and kept
  // in the companion file, named with "_Num" before the extension.
  void Open(const char* name, SafeDefaultFill fill, SafeValidate validate = nullptr);
  // Writes the files; false when one could not be written.
  bool Save();

  SafeDataFile* DataFile() const { return dataFile_.get(); }
  SafeDataFile* NumbersFile() const { return numbersFile_.get(); }

 private:
  std::unique_ptr<SafeDataFile> dataFile_;
  std::unique_ptr<SafeDataFile> numbersFile_;
  int32_t* data_;
  int32_t* numbers_;
  int32_t count_;
};

// "Reels.dat" -> "Reels_Num.dat"; "Reels" -> "Reels_Num".
std::string CompanionFileName(const std::string& name);
