// Writers for the picture formats the engine reads: PNG, TGA (types 2 and 10), BMP strips,
// DDS (DXT1, DXT5 or uncompressed BGRA, with or without a mip chain), texture packs ("TPK2")
// and sprite atlas XML. Canvases are top row first; each writer stores rows the way the
// engine's reader expects them for an upright picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datagen/raster.h"

namespace datagen {

using Bytes = std::vector<uint8_t>;

// Writes the bytes, creating the folders on the way; false (with a line on stderr) on failure.
bool WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
bool WriteTextFile(const std::filesystem::path& path, const std::string& text);

Bytes EncodePNG(const Canvas& c, bool alpha = true);
// Rows bottom-up, as the TGA reader takes rows in file order as texture rows.
Bytes EncodeTGA(const Canvas& c, bool runLength, bool alpha);
// A 24-bit strip; magenta marks transparency. The width must be a multiple of 4.
Bytes EncodeBMP(const Canvas& c);

enum class DdsFormat { DXT1, DXT5, BGRA };
// Top row first; `mips` adds the whole chain down to 1 pixel on the shorter side.
Bytes EncodeDDS(const Canvas& c, DdsFormat format, bool mips = false);

// zlib stream of the bytes.
Bytes Deflate(const Bytes& in, int level);

// Builds one ".tpk" file.
class PackWriter {
 public:
  PackWriter();
  void Add(const std::string& name, const Bytes& dds, bool compressed);
  const Bytes& Data() const { return data_; }

 private:
  Bytes data_;
};

// Builds one atlas document.
class AtlasWriter {
 public:
  void Add(const std::string& source, const std::string& resource, int x1, int y1, int x2, int y2);
  std::string Text() const;

 private:
  std::string body_;
};

// `text` with XML's special characters escaped for an attribute value.
std::string XmlEscape(const std::string& text);

}  // namespace datagen
