// Whole-file reads for the texture packs.
#include "engine/files/memory_file.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// The default member initialisers have already run, so the Close() inside the assignment sees
// ownsData false and frees nothing.
MemoryFile::MemoryFile(MemoryFile&& other) noexcept { *this = std::move(other); }

MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept {
  if (this != &other) {
    Close();
    std::memcpy(path, other.path, sizeof path);
    data = other.data;
    size = other.size;
    position = other.position;
    reserved = other.reserved;
    ownsData = other.ownsData;
    // The source gives up the buffer, so just one of the two destructors frees it.
    other.data = nullptr;
    other.size = 0;
    other.position = 0;
    other.ownsData = false;
  }
  return *this;
}

bool MemoryFile::Open(const char* filePath) {
  Close();
  const char* p = filePath ? filePath : "";
  std::strncpy(path, p, kMaxPath - 1);
  path[kMaxPath - 1] = '\0';
  // Close() leaves position as it was, so it is reset here.
  position = 0;
  if (!*p) return false;

  FileHandle handle;
  if (!OpenForRead(p, handle)) return false;
  const uint64_t expected = HandleFileSize(handle);
  if (expected > SIZE_MAX - 1) {
    CloseOverlappedFile(handle);
    return false;
  }
  // At least one byte, so an empty file still yields a valid pointer.
  auto* buffer = static_cast<uint8_t*>(std::malloc(expected ? expected : 1));
  if (!buffer) {
    CloseOverlappedFile(handle);
    return false;
  }
  // Reads at most the size taken above, so a file that grows meanwhile cannot overrun the buffer.
  const int64_t got = ReadFromHandle(handle, buffer, expected);
  CloseOverlappedFile(handle);
  if (got < 0) {
    std::free(buffer);
    return false;
  }
  data = buffer;
  size = static_cast<uint64_t>(got);  // a file that shrank keeps what was read
  ownsData = true;
  return true;
}

bool MemoryFile::Read(void* destination, uint64_t n) {
  // Written as a subtraction because position + n could wrap: with size 10, position 4 and n =
  // 2^64 - 1 the sum would be 3 and pass. The first test keeps the subtraction itself from
  // wrapping.
  if (position > size || n > size - position) return false;
  if (n) std::memcpy(destination, data + position, n);
  position += n;
  return true;
}

void MemoryFile::Close() {
  if (ownsData) std::free(data);
  ownsData = false;
  data = nullptr;
  size = 0;
}
