// The folders the program keeps its stored files in, and a neutral
// const-data override file. The stored files themselves (meters, reel grid,
// compensation file, trace) are made by the program on its first run.
#include <cstdio>
#include <fstream>

#include "tools/datagen/datagen.h"

namespace {

// Sets the game mode to the value it has anyway, so the override parser
// runs over a real file at every game open without changing anything.
constexpr const char* kGameModeFile = "System\\GameMode.h";
constexpr const char* kGameModeText =
    "/* Const data overrides: declarations here replace the game's constants. */\n"
    "int Game::Mode = 0;  // 0: normal play\n";

bool WriteFileFolders(const std::filesystem::path& root) {
  std::error_code ec;
  for (const char* folder : {"System", "variable"}) {
    std::filesystem::create_directories(datagen::DataPath(root, folder), ec);
    if (ec) {
      std::fprintf(stderr, "files: cannot create %s: %s\n", folder, ec.message().c_str());
      return false;
    }
  }
  const auto path = datagen::DataPath(root, kGameModeFile);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kGameModeText;
  if (!out) {
    std::fprintf(stderr, "files: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

DATAGEN_STEP("files", WriteFileFolders);
