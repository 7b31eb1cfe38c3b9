/*
 * Ties a caller's arrays to their files on disk; Open creates the file objects, and until it has
 * run Save writes nothing and returns true.
 */
#include "game/reels/grid_store.h"

#include "gamemath/random.h"

GridStore::GridStore(int32_t* data, int32_t* numbers, int32_t count)
    : data_(data), numbers_(numbers), count_(count) {}

GridStore::~GridStore() = default;

std::string CompanionFileName(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.find_last_of('.');
  // A dot that stands before the last slash belongs to a folder, so "a.b/Reels" gives
  // "a.b/Reels_Num".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + "_Num";
  return name.substr(0, dot) + "_Num" + name.substr(dot);
}

void GridStore::Open(const char* name, SafeDefaultFill fill, SafeValidate validate) {
  const uint32_t bytes = static_cast<uint32_t>(count_) * sizeof(int32_t);
  dataFile_ = std::make_unique<SafeDataFile>(name, data_, bytes, fill, validate);
  numbersFile_.reset();
  if (numbers_) {
    for (int32_t i = 0; i < count_; ++i) numbers_[i] = (GameRandom.Random(10) + 1) * 10;
    numbersFile_ = std::make_unique<SafeDataFile>(CompanionFileName(name).c_str(), numbers_, bytes);
  }
}

bool GridStore::Save() {
  bool ok = true;
  if (dataFile_) ok = dataFile_->Save() && ok;
  // The call stands left of &&, so this file is written even after the first one failed.
  if (numbersFile_) ok = numbersFile_->Save() && ok;
  return ok;
}
