// Runs every registered asset step into the data folder named on the command line.
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/datagen/datagen.h"

// Makes the folder given as the one argument, then runs the registered steps, going on past a
// failed one; returns 2 for wrong usage, 1 if the folder or a step failed, otherwise 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) {
    std::fprintf(stderr, "datagen: cannot create %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  auto steps = datagen::Steps();
  // Sorting by name keeps the run independent of the order Steps() returns.
  std::sort(steps.begin(), steps.end(),
            [](const auto& a, const auto& b) { return std::string(a.name) < std::string(b.name); });
  int failed = 0;
  for (const auto& s : steps) {
    if (!s.fn(root)) {
      std::fprintf(stderr, "datagen: step %s failed\n", s.name);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
