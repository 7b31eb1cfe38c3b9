#include "engine/files/safe_data_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/files/critical_memory.h"
#include "engine/files/file_system.h"
#include "engine/files/paths.h"

namespace {
constexpr const char* kDefaultFolder = "System\\";
constexpr const char* kExtension = ".dat";
bool syncToDisk = true;
}  // namespace

uint8_t SafeChecksum(const void* block, uint32_t length) {
  const auto* p = static_cast<const uint8_t*>(block);
  uint8_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + p[i]);
  return sum;
}

void SafeDataFile::SetSyncToDisk(bool sync) { syncToDisk = sync; }

SafeDataFile::SafeDataFile(const char* name, void* block, uint32_t length, SafeDefaultFill fill,
                           SafeValidate validate, bool tellDamage, SafeFileRole role)
    : fill_(fill),
      validate_(validate),
      data_(static_cast<uint8_t*>(block)),
      length_(length),
      tellDamage_(tellDamage),
      role_(role) {
  SetPaths(name);
  Load();
}

void SafeDataFile::SetPaths(const char* name) {
  const std::string n = name ? name : "";
  path_ = n.find('\\') == std::string::npos ? kDefaultFolder + n : n;
  if (path_.find(kExtension) == std::string::npos) path_ += kExtension;
  MakeDirectories(path_.c_str());
}

SafeLoadResult SafeDataFile::Load() {
  if (!data_) return lastResult_ = SAFE_LOAD_NO_BLOCK;
  const size_t n = length_;
  const size_t image = 2 * n + 4;
  std::vector<uint8_t> bytes(image);
  size_t got = 0;

  SafeLoadResult result;
  readError_ = 0;
  noSoundCopy_ = false;
  FILE* f = OpenFile(path_.c_str(), "rb");
  const bool existed = f != nullptr;
  if (!f) {
    // Only a file that does not exist is made anew; one that exists but
    // cannot be read is left as it is.
    if (errno != ENOENT) {
      readError_ = errno;
      result = SAFE_LOAD_NO_FILE;
    } else {
      result = SAFE_LOAD_SHORT;
    }
  } else {
    got = std::fread(bytes.data(), 1, image, f);
    const bool readError = std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    if (readError) {
      got = 0;
      readError_ = error != 0 ? error : EIO;
      result = SAFE_LOAD_NO_FILE;
    } else if (got < n) {
      result = SAFE_LOAD_SHORT;
    } else {
      // Each candidate goes into the block itself (as the copies were always
      // read), so the owner's check sees it at the block's own alignment; a
      // rejected one is overwritten by the next candidate or the defaults.
      auto valid = [&](size_t at) {
        if (got < at + n + 2) return false;
        const uint8_t sum = SafeChecksum(&bytes[at], length_);
        if (bytes[at + n] != sum || bytes[at + n + 1] != static_cast<uint8_t>(~sum)) return false;
        std::memcpy(data_, &bytes[at], n);
        return !validate_ || validate_(data_, length_);
      };
      // Checked apart from the block, which holds copy 1 by now.
      auto sound = [&](size_t at) {
        if (got < at + n + 2) return false;
        const uint8_t sum = SafeChecksum(&bytes[at], length_);
        if (bytes[at + n] != sum || bytes[at + n + 1] != static_cast<uint8_t>(~sum)) return false;
        const std::vector<uint8_t> copy(bytes.begin() + static_cast<long>(at),
                                        bytes.begin() + static_cast<long>(at + n));
        return !validate_ || validate_(copy.data(), length_);
      };
      if (valid(0)) {
        if (tellDamage_ && !sound(n + 2))
          ReportDataFileNotice(path_ + ": copy 2 damaged, kept until the next save");
        return lastResult_ = SAFE_LOAD_OK;
      }
      if (valid(n + 2)) {
        const bool repaired = Write();
        if (tellDamage_)
          ReportDataFileNotice(path_ + ": copy 1 damaged, copy 2 used" +
                               (repaired ? " and copy 1 rewritten" : " (copy 1 could not be rewritten)"));
        return lastResult_ = SAFE_LOAD_OK;
      }
      result = SAFE_LOAD_DAMAGED;
    }
  }

  // No usable copy: the owner's defaults, also when the file cannot be used
  // at all, so the block never keeps whatever happened to be in it.
  if (fill_) {
    fill_(data_, length_);
  } else {
    Clear();
  }
  const bool critical = role_ != SafeFileRole::kPlain;
  // A file that holds money and was there with no sound copy lost what it
  // kept, or holds what this run cannot check: play stops, and neither the
  // defaults nor anything else is written over it, so that it can be looked
  // at (or kept aside) before it is removed for a fresh start.
  noSoundCopy_ = role_ == SafeFileRole::kCritical && existed && result != SAFE_LOAD_NO_FILE;
  const bool writeFailed = result != SAFE_LOAD_NO_FILE && !noSoundCopy_ && !Write();
  if (writeFailed && result == SAFE_LOAD_SHORT && !PathExists(path_.c_str())) {
    result = SAFE_LOAD_NO_FILE;  // could not be created either
  }
  if (critical && readError_ != 0) {
    // What it holds may be money this run could not read: play stops, and
    // the defaults never stand in for it, in memory or on the disk.
    ReportCriticalMemoryReadFault(path_, readError_);
    return lastResult_ = result;
  }
  if (noSoundCopy_) {
    ReportCriticalMemoryDamageFault(
        path_, result == SAFE_LOAD_DAMAGED ? "both copies damaged" : "shorter than one copy");
    return lastResult_ = result;
  }
  // A missing file is a first start; a file that was there and gave no good
  // copy lost what it kept.
  if (tellDamage_ && existed) {
    ReportDataFileNotice(path_ + (result == SAFE_LOAD_DAMAGED ? ": both copies damaged, defaults used"
                                  : result == SAFE_LOAD_SHORT ? ": shorter than one copy, defaults used"
                                                              : ": cannot be read, defaults used"));
  } else if (tellDamage_ && !critical && result == SAFE_LOAD_NO_FILE) {
    ReportDataFileNotice(path_ + ": cannot be read, defaults used");
  }
  // A file that holds money and cannot be written from the start would fail
  // the first save that needs it, with a play already open.
  if (critical && writeFailed) ReportCriticalMemoryFault(path_, lastError_);
  return lastResult_ = result;
}

bool SafeDataFile::Write() {
  if (!data_) return false;
  if (role_ != SafeFileRole::kPlain && (readError_ != 0 || noSoundCopy_)) {
    // Never written over: the file may hold what the load could not read or
    // check.
    lastWriteOk_ = false;
    lastError_ = readError_ != 0 ? readError_ : EIO;
    return false;
  }
  const size_t n = length_;
  std::vector<uint8_t> image(2 * n + 4);
  const uint8_t sum = Checksum();
  for (size_t at : {size_t{0}, n + 2}) {
    std::memcpy(&image[at], data_, n);
    image[at + n] = sum;
    image[at + n + 1] = static_cast<uint8_t>(~sum);
  }
  lastWriteOk_ = ReplaceFileContents(path_.c_str(), image.data(), image.size(), syncToDisk);
  lastError_ = lastWriteOk_ ? 0 : errno;
  return lastWriteOk_;
}

bool SafeDataFile::Save() { return Write(); }

bool SafeDataFile::SaveWithRetry() { return Write() || Write(); }

uint8_t SafeDataFile::Checksum() const { return data_ ? SafeChecksum(data_, length_) : 0; }

void SafeDataFile::Clear() {
  if (data_ && length_) std::memset(data_, 0, length_);
}
