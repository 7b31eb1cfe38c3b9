// A block of the owner's memory kept twice in one file, each copy followed by
// the 8-bit sum of its bytes and that sum inverted, so that a damaged copy is
// found and the other one used. File: copy, sum, ~sum, copy, sum, ~sum
// (2n + 4 bytes for an n-byte block). Saves replace the file whole, so an
// interrupted save leaves the previous file.
#pragma once

#include <cstdint>
#include <string>

// Writes the owner's defaults into the block.
using SafeDefaultFill = void (*)(void* block, uint32_t length);
// Checks a copy whose sum matched, already placed in the block; false treats
// it as damaged.
using SafeValidate = bool (*)(const void* block, uint32_t length);

enum SafeLoadResult : int {
  SAFE_LOAD_OK = 0,        // copy 1 or copy 2 was valid; the block holds it
  SAFE_LOAD_NO_BLOCK = 1,  // no block; nothing done
  SAFE_LOAD_SHORT = 3,     // less than one copy (or no file): defaults written
  SAFE_LOAD_NO_FILE = 4,   // cannot be read or created: defaults in memory only (ReadError()
                           // tells the one that exists)
  SAFE_LOAD_DAMAGED = 5,   // neither copy valid: defaults written
};

// What a file that cannot be used means to its owner.
enum class SafeFileRole : uint8_t {
  // One that exists and cannot be read is told and its defaults used; saves
  // may write over it.
  kPlain,
  // It holds money (critical memory): one that exists and cannot be opened
  // or read, or holds no sound copy (neither copy passes, or less than one
  // copy), is a critical memory fault and is never written over by this
  // object; a load that cannot write the file it needs is one too. Only a
  // file that does not exist gets the defaults written.
  kCritical,
  // Critical, for a file the owner has found in an earlier layout of its
  // own and read itself: finding no copy of today's layout is no fault, and
  // the defaults (what the owner carried over) are written over it.
  kCriticalReplacingLayout,
};

class SafeDataFile {
 public:
  // Sets the paths and loads; the result is kept in LastResult(). The block
  // stays the owner's. `fill` null: defaults are zeros. `validate` null: a
  // matching sum is enough. `tellDamage`: a file that exists with a bad copy
  // (or none good) is told in one line (standard error and the game log).
  SafeDataFile(const char* name, void* block, uint32_t length, SafeDefaultFill fill = nullptr,
               SafeValidate validate = nullptr, bool tellDamage = true,
               SafeFileRole role = SafeFileRole::kPlain);
  SafeDataFile(const SafeDataFile&) = delete;
  SafeDataFile& operator=(const SafeDataFile&) = delete;

  // "System\" + name when the name holds no backslash, ".dat" added when the
  // path does not contain it; the path's folders are created.
  void SetPaths(const char* name);
  SafeLoadResult Load();
  // Write the block out (both copies). False when it could not be written;
  // the file then still holds what it held before.
  bool Save();
  bool Write();
  // Save, and once more when that failed, so that a passing error does not
  // count; false when both failed (LastError() says why).
  bool SaveWithRetry();
  uint8_t Checksum() const;
  void Clear();

  SafeLoadResult LastResult() const { return lastResult_; }
  // False after a failed write (the defaults of a load included), until a
  // write succeeds.
  bool LastWriteOk() const { return lastWriteOk_; }
  // The errno of the last failed write, 0 after a good one.
  int LastError() const { return lastError_; }
  // The errno of the last load's file when it exists and could not be
  // opened or read; 0 otherwise.
  int ReadError() const { return readError_; }
  // A critical file found with no sound copy at the last load: kept as it
  // was found, never written over.
  bool NoSoundCopy() const { return noSoundCopy_; }
  const std::string& Path() const { return path_; }

  // Flush each save to the disk (the default). The bulk simulation, which
  // saves once per simulated game, may turn it off.
  static void SetSyncToDisk(bool sync);

 private:
  SafeDefaultFill fill_;
  SafeValidate validate_;
  uint8_t* data_;
  uint32_t length_;
  std::string path_;
  SafeLoadResult lastResult_ = SAFE_LOAD_NO_BLOCK;
  bool lastWriteOk_ = true;
  int lastError_ = 0;
  int readError_ = 0;
  bool noSoundCopy_ = false;
  bool tellDamage_ = true;
  SafeFileRole role_ = SafeFileRole::kPlain;
};

// The 8-bit sum of a block's bytes.
uint8_t SafeChecksum(const void* block, uint32_t length);
