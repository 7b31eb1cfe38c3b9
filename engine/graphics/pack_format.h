// The two data formats behind the sprite pictures, read from memory without any OpenGL state:
// texture packs (".tpk", magic "TPK2": named DDS images, stored or zlib-compressed, one after
// another) and sprite atlases (".xml" with a "bitmaps" element whose children cut rectangles
// out of pack images). texture_pack.h turns them into textures and sprites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The key under which a pack entry name is known: djb2 over the name's bytes taken as signed
// 8-bit values, 32-bit wrap-around, low 31 bits kept. Reads at most `maxLength` bytes.
uint32_t NameKey(const char* name, size_t maxLength = SIZE_MAX);

constexpr size_t kPackNameSize = 255;
// The largest unpacked size a compressed entry may claim; it must also be one its packed bytes
// can inflate to. A stored one is bounded by the file.
constexpr uint32_t kMaxPackEntrySize = 256u << 20;

struct PackEntry {
  char name[kPackNameSize + 1] = {};  // always NUL-terminated, even when the file's 255 bytes are not
  bool compressed = false;
  uint32_t unpackedSize = 0;
  uint32_t packedSize = 0;
  const uint8_t* data = nullptr;  // the stored image or the zlib stream, inside the pack's bytes
  size_t dataSize = 0;
};

// True when the bytes start a pack: longer than 4 bytes and beginning with "TPK2".
bool IsTexturePack(const uint8_t* data, size_t size);

enum class PackStep { Entry, End, Broken };

// Reads the entry at `pos` (4 for the first) and moves `pos` past it. End: no bytes remain.
// Broken: the entry is cut short or claims sizes the file cannot hold; `error` says which and
// reading must stop there (entries before it stay valid).
PackStep NextPackEntry(const uint8_t* data, size_t size, size_t& pos, PackEntry& entry, const char** error);

// The entry's DDS image: a copy of a stored one, or the inflated zlib stream, which must
// inflate cleanly to exactly the unpacked size.
bool UnpackEntry(const PackEntry& entry, std::vector<uint8_t>& image, const char** error);

struct AtlasElement {
  std::string source;                  // first attribute, lower-cased, at most 259 characters
  std::string resource;                // second attribute as written, at most 259 characters
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixels in the pack image, y growing downwards
};

// Parses a whole atlas text. Children of the first top-level "bitmaps" element give the
// elements in document order; children with fewer than six attributes or an empty rectangle
// are left out with a line in `notes`. A malformed document or one without "bitmaps" gives
// false with the reason in `notes`.
bool ParseAtlas(const char* text, size_t size, std::vector<AtlasElement>& out,
                std::vector<std::string>& notes);

// The C library's atoi without its undefined behaviour: leading blanks, an optional sign and
// the digits that follow; no digits give 0 and values beyond int are clamped.
int AtoiClamped(const char* s);
