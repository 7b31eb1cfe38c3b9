// Writes the operator's settings "GameConfig.xml" and the three game index
// files of category C, "System\Game1.idx" to "System\Game3.idx" (a
// little-endian int32 each).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/datagen/datagen.h"

namespace {

// The settings of an ordinary cabinet: the documented defaults written out,
// with the stakes of the largest list.
constexpr char kGameConfig[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<GameConfig>\n"
    "  <Autoplay>COUNTER</Autoplay>\n"
    "  <ShowCollectWinnings>true</ShowCollectWinnings>\n"
    "  <Jurisdiction>GB</Jurisdiction>\n"
    "  <Comp>false</Comp>\n"
    "  <StakesPrizes>\n"
    "    <Stakes>25|50|100|200</Stakes>\n"
    "  </StakesPrizes>\n"
    "</GameConfig>\n";

// One value per stake of category C (25, 50 and 100 pence).
constexpr int32_t kGameIndexValues[3] = {100, 200, 400};

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    std::fprintf(stderr, "config: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteConfig(const std::filesystem::path& root) {
  if (!Write(datagen::DataPath(root, "GameConfig.xml"), kGameConfig)) return false;
  for (int i = 0; i < 3; ++i) {
    const uint32_t v = static_cast<uint32_t>(kGameIndexValues[i]);
    const std::string bytes = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                               static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    char name[32];
    std::snprintf(name, sizeof name, "System\\Game%d.idx", i + 1);
    if (!Write(datagen::DataPath(root, name), bytes)) return false;
  }
  return true;
}

}  // namespace

DATAGEN_STEP("config", WriteConfig);
