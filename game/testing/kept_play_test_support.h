// "variable\HostPlay.dat" read as the next start reads it, without the host
// link: the open play the program keeps until the host books it, with the
// win the player has been shown or awarded so far. A test reads it at the
// instant a kill would leave it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/files/file_system.h"

struct KeptPlay {
  bool open = false;
  int32_t playId = -1;
  int32_t win = 0;
};

// The record (open, play id, win, ...) as little-endian int32, its byte sum
// and that sum's complement, twice. False when neither copy is sound.
inline bool ReadKeptPlayFile(const std::filesystem::path& file, KeptPlay& kept) {
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  const bool read = ReadRestOfFile(f, bytes);
  std::fclose(f);
  if (!read) return false;
  if (bytes.size() < 16 || bytes.size() % 2 != 0) return false;
  const size_t length = (bytes.size() - 4) / 2;
  auto word = [&](size_t at) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | bytes[at + static_cast<size_t>(b)];
    return static_cast<int32_t>(v);
  };
  for (size_t at : {size_t{0}, length + 2}) {
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bytes[at + i]);
    if (bytes[at + length] != sum || bytes[at + length + 1] != static_cast<uint8_t>(~sum)) continue;
    kept.open = word(at) == 1;
    kept.playId = word(at + 4);
    kept.win = word(at + 8);
    return true;
  }
  return false;
}
