// Pack and atlas parsing. Every read is bounded by the bytes that remain; a pack entry that
// is cut short or claims more than the file holds ends the reading, so an entry's own data is
// never parsed as further entries and no size from the file drives an allocation unchecked.
#include "engine/graphics/pack_format.h"

#include <zlib.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <rapidxml/rapidxml.hpp>

#include "engine/graphics/image_decode.h"

namespace {

constexpr uint64_t kMaxInflateRatio = 1032;

}  // namespace

uint32_t NameKey(const char* name, size_t maxLength) {
  uint32_t key = 5381;
  for (size_t i = 0; i < maxLength && name[i] != '\0'; ++i) {
    key = key * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
  }
  return key & 0x7fffffff;
}

bool IsTexturePack(const uint8_t* data, size_t size) {
  return data != nullptr && size > 4 && std::memcmp(data, "TPK2", 4) == 0;
}

PackStep NextPackEntry(const uint8_t* data, size_t size, size_t& pos, PackEntry& entry, const char** error) {
  if (pos >= size) return PackStep::End;
  size_t p = pos;
  auto remaining = [&] { return size - p; };
  PackEntry e;
  if (remaining() < kPackNameSize + 1 + 4) {
    *error = "pack entry header cut short";
    return PackStep::Broken;
  }
  std::memcpy(e.name, data + p, kPackNameSize);
  e.name[kPackNameSize] = '\0';
  p += kPackNameSize;
  e.compressed = data[p++] != 0;
  e.unpackedSize = ReadLE32(data + p);
  p += 4;
  if (e.compressed) {
    if (remaining() < 4) {
      *error = "pack entry header cut short";
      return PackStep::Broken;
    }
    e.packedSize = ReadLE32(data + p);
    p += 4;
    if (e.packedSize > remaining()) {
      *error = "pack entry data cut short";
      return PackStep::Broken;
    }
    // The unpacked buffer is made before inflating: a size no stream of this length can
    // inflate to (zlib expands at most about 1032 to 1) would only cost memory.
    if (e.unpackedSize > kMaxPackEntrySize ||
        e.unpackedSize > static_cast<uint64_t>(e.packedSize) * kMaxInflateRatio + 1024) {
      *error = "pack entry too large";
      return PackStep::Broken;
    }
    e.dataSize = e.packedSize;
  } else {
    if (e.unpackedSize > remaining()) {
      *error = "pack entry data cut short";
      return PackStep::Broken;
    }
    e.dataSize = e.unpackedSize;
  }
  e.data = data + p;
  p += e.dataSize;
  pos = p;
  entry = e;
  return PackStep::Entry;
}

bool UnpackEntry(const PackEntry& entry, std::vector<uint8_t>& image, const char** error) {
  if (!entry.compressed) {
    image.assign(entry.data, entry.data + entry.dataSize);
    return true;
  }
  std::vector<uint8_t> out(entry.unpackedSize);
  uLongf length = entry.unpackedSize;
  const int rc = uncompress(out.data(), &length, entry.data, entry.dataSize);
  if (rc != Z_OK || length != entry.unpackedSize) {
    *error = "pack entry does not inflate to its size";
    return false;
  }
  image = std::move(out);
  return true;
}

int AtoiClamped(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  long long v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

namespace {

// The loader copies attribute values into 260-character buffers: 259 characters and a NUL.
constexpr size_t kAttributeChars = 259;

std::string Clip(const char* value, size_t size) {
  return std::string(value, size < kAttributeChars ? size : kAttributeChars);
}

}  // namespace

bool ParseAtlas(const char* text, size_t size, std::vector<AtlasElement>& out,
                std::vector<std::string>& notes) {
  // RapidXML parses in place, in a buffer one byte longer than the text for the NUL.
  std::vector<char> buffer(text, text + size);
  buffer.push_back('\0');
  rapidxml::xml_document<> doc;
  try {
    doc.parse<0>(buffer.data());
  } catch (const rapidxml::parse_error& e) {
    notes.push_back(std::string("malformed atlas: ") + e.what());
    return false;
  }
  rapidxml::xml_node<>* bitmaps = doc.first_node("bitmaps");
  while (bitmaps != nullptr && bitmaps->type() != rapidxml::node_element)
    bitmaps = bitmaps->next_sibling("bitmaps");
  if (bitmaps == nullptr) {
    notes.push_back("atlas has no \"bitmaps\" element");
    return false;
  }
  for (rapidxml::xml_node<>* child = bitmaps->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element) continue;
    const rapidxml::xml_attribute<>* attr[6] = {};
    int count = 0;
    for (rapidxml::xml_attribute<>* a = child->first_attribute(); a != nullptr && count < 6;
         a = a->next_attribute()) {
      attr[count++] = a;
    }
    if (count < 6) {
      notes.push_back("atlas element with fewer than six attributes skipped");
      continue;
    }
    AtlasElement e;
    e.source = Clip(attr[0]->value(), attr[0]->value_size());
    for (char& c : e.source) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    e.resource = Clip(attr[1]->value(), attr[1]->value_size());
    // Values are NUL-terminated by the in-place parse.
    e.x1 = AtoiClamped(attr[2]->value());
    e.y1 = AtoiClamped(attr[3]->value());
    e.x2 = AtoiClamped(attr[4]->value());
    e.y2 = AtoiClamped(attr[5]->value());
    const long long w = static_cast<long long>(e.x2) - e.x1;
    const long long h = static_cast<long long>(e.y2) - e.y1;
    // An empty or inverted rectangle would reach the sprite as a huge unsigned size.
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536) {
      notes.push_back("atlas element \"" + e.source + "\" has an empty or oversized rectangle, skipped");
      continue;
    }
    out.push_back(std::move(e));
  }
  return true;
}
