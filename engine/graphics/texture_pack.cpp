// Texture packs and atlases. The pack parsing and its bounds live in pack_format; here the
// entries become textures and the atlas elements sprites.
//
// Malformed atlas documents make the XML parser throw; that used to end the program. The
// file is now refused with a trace line and its sprites stay absent, which every sprite
// operation tolerates.
#include "engine/graphics/texture_pack.h"

#include <GL/gl.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/files/memory_file.h"
#include "engine/files/trace.h"
#include "engine/graphics/image_loaders.h"
#include "engine/graphics/sprites.h"

PackTexture PackTextures[kMaxPackTextures] = {};
int PackTextureCount = 0;

const PackTexture* FindPackTexture(uint32_t key) {
  for (int i = 0; i < PackTextureCount; ++i) {
    if (PackTextures[i].key == key) return &PackTextures[i];
  }
  return nullptr;
}

void LoadTexturePack(const char* path) {
  MemoryFile file;
  if (!file.Open(path)) {
    TraceLog("Texture pack \"%s\" not read\n", path ? path : "");
    return;
  }
  ReadTexturePack(file);
}

void ReadTexturePack(MemoryFile& file) {
  if (file.data == nullptr || file.position >= file.size) return;
  const uint8_t* data = file.data + file.position;
  const size_t size = static_cast<size_t>(file.size - file.position);
  if (!IsTexturePack(data, size)) return;
  size_t pos = 4;
  PackEntry entry;
  const char* error = nullptr;
  PackStep step;
  while ((step = NextPackEntry(data, size, pos, entry, &error)) == PackStep::Entry) {
    const uint32_t key = NameKey(entry.name);
    // An entry whose key is known is dropped, so it need not be inflated either.
    if (FindPackTexture(key) != nullptr) continue;
    if (PackTextureCount >= kMaxPackTextures) {
      TraceLog("Texture pack table full: \"%s\" dropped\n", entry.name);
      continue;
    }
    std::vector<uint8_t> image;
    if (!UnpackEntry(entry, image, &error)) {
      TraceLog("Texture pack entry \"%s\" skipped: %s\n", entry.name, error);
      continue;
    }
    MemoryFile view;  // a view over the entry's image; the vector keeps the bytes
    view.data = image.data();
    view.size = image.size();
    DDSImage dds;
    const bool ok = dds.Load(view);
    PackTexture& row = PackTextures[PackTextureCount++];
    row.key = key;
    row.texture = ok ? dds.texture : 0;
    // A rejected image keeps the sizes its header gives, when it has one.
    if (!ok && image.size() >= 4 + kDdsHeaderSize) std::memcpy(dds.header, image.data() + 4, kDdsHeaderSize);
    row.height = dds.Height();
    row.width = dds.Width();
    view.data = nullptr;
  }
  if (step == PackStep::Broken) TraceLog("Texture pack cut short: %s\n", error);
  file.position = file.size;
}

void FreePackTextures() {
  for (int i = 0; i < PackTextureCount; ++i) {
    if (PackTextures[i].texture != 0) glDeleteTextures(1, &PackTextures[i].texture);
    PackTextures[i].texture = 0;
  }
  PackTextureCount = 0;
}

namespace {

const SpriteSource* FindSource(const SpriteSource* sources, const std::string& name) {
  for (const SpriteSource* s = sources; s != nullptr && s->name != nullptr; ++s) {
    if (strcasecmp(s->name, name.c_str()) == 0) return s;
  }
  return nullptr;
}

}  // namespace

void LoadSpriteAtlas(const char* path, const SpriteSource* sources) {
  MemoryFile file;
  if (!file.Open(path)) {
    TraceLog("Sprite atlas \"%s\" not read\n", path ? path : "");
    return;
  }
  std::vector<AtlasElement> elements;
  std::vector<std::string> notes;
  const bool parsed =
      ParseAtlas(reinterpret_cast<const char*>(file.data), static_cast<size_t>(file.size), elements, notes);
  for (const std::string& note : notes) TraceLog("%s: %s\n", path, note.c_str());
  if (!parsed) return;
  for (const AtlasElement& e : elements) {
    const SpriteSource* row = FindSource(sources, e.source);
    if (row == nullptr) {
      TraceLog("Source \"%s\" not found\n", e.source.c_str());
      continue;
    }
    const PackTexture* page = FindPackTexture(NameKey(e.resource.c_str()));
    if (page == nullptr) {
      TraceLog("Resource \"%s\" not found\n", e.resource.c_str());
      continue;
    }
    const int id = static_cast<int>(row->id);
    if (id >= GetSpriteSlotCount()) {
      TraceLog("Sprite %d is outside the sprite table\n", id);
      continue;
    }
    if (GetSprite(id) != nullptr) {
      TraceLog("ERROR - Sprite %d already used\n", id);
      FreeSprite(id);
    }
    ReportSpriteProgress();
    const unsigned width = static_cast<unsigned>(e.x2 - e.x1);
    const unsigned height = static_cast<unsigned>(e.y2 - e.y1);
    if (!CreateSprite(id, 1, width, height, static_cast<unsigned>(row->x), static_cast<unsigned>(row->y), 0,
                      0, 1.0f, 1.0f)) {
      continue;
    }
    Sprite* s = GetSprite(id);
    s->textures[0] = page->texture;
    s->loaded = 1;
    // v counts from the image's top row: DDS images are stored top row first.
    if (page->width != 0 && page->height != 0) {
      s->leftU = static_cast<float>(e.x1) / static_cast<float>(page->width);
      s->rightU = static_cast<float>(e.x2) / static_cast<float>(page->width);
      s->topV = static_cast<float>(e.y1) / static_cast<float>(page->height);
      s->bottomV = static_cast<float>(e.y2) / static_cast<float>(page->height);
    }
  }
}
