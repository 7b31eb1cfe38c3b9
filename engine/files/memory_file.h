// A whole file read into memory, or a view over a buffer somebody else owns,
// with a read position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/files/paths.h"

struct MemoryFile {
  char path[kMaxPath] = {};
  uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
  uint32_t reserved = 0;
  bool ownsData = false;  // set by Open; a view filled by hand leaves it clear

  MemoryFile() = default;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&& other) noexcept;
  ~MemoryFile() { Close(); }

  // Reads the whole file (through OpenForRead). False, with nothing held,
  // on an empty path, a file that cannot be opened or read, or no memory.
  // A file that shrinks while read keeps the bytes that were there.
  bool Open(const char* filePath);
  // Copies n bytes from the position and advances it; false, copying nothing
  // and leaving the position, when fewer than n bytes remain.
  bool Read(void* destination, uint64_t n);
  // Frees the buffer when owned; a view's buffer is left to its owner.
  void Close();
};
