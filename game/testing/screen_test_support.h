// For the tests of the game's screens: the cabinet as the host link builds
// it, seen through a wrapper that can report the cabinet's test mode and
// another currency, and screenshots kept as PNG files under the build tree
// (build/screenshots/<program>/) for a person to open.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/test_engine.h"
#include "game/testing/forwarding_cabinet_test_support.h"
#include "game/testing/screenshot_test_support.h"
#include "hostlink/cabinet_interface.h"

namespace gametest {

// Every operation goes to `inner` but the two a test sets.
class CabinetView : public ForwardingCabinet {
 public:
  explicit CabinetView(CabinetInterface* c) : ForwardingCabinet(c) {}
  bool testMode = false;
  const char* currency = "GBP";
  std::vector<int32_t> addedCredit;

  int32_t AddCredit(int32_t amount) override {
    addedCredit.push_back(amount);
    return inner->AddCredit(amount);
  }
  const char* GetCurrencyCode() override { return currency; }
  bool IsTestMode() override { return testMode; }
};

inline std::filesystem::path ScreenshotDir(const std::string& program) {
  const char* build = std::getenv("GAME_BUILD_DIR");
  std::filesystem::path dir = build ? std::filesystem::path(build) : std::filesystem::temp_directory_path();
  dir /= "screenshots";
  dir /= program;
  std::filesystem::create_directories(dir);
  return dir;
}

// What screen `screen` shows now, written as an RGB PNG; true when written.
inline bool SaveScreenshot(int screen, const std::filesystem::path& file) {
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgba = ReadScreen(screen, w, h);
  return WritePng(file, rgba, w, h);
}

// Pixels in the window rectangle [x0, x1) x [y0, y1) of screen `screen` whose
// colour is within `tol` of (r, g, b) on every channel.
inline int CountColour(int screen, int x0, int y0, int x1, int y1, int r, int g, int b, int tol) {
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgba = ReadScreen(screen, w, h);
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
      const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      if (std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol) ++n;
    }
  return n;
}

// The columns of [x0, x1) that hold a pixel of that colour in rows [y0, y1):
// the first and one past the last, or (0, 0) for none.
inline std::pair<int, int> InkColumns(int screen, int x0, int y0, int x1, int y1, int r, int g, int b,
                                      int tol) {
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgba = ReadScreen(screen, w, h);
  int first = -1, last = -1;
  for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
      const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      if (std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  return first < 0 ? std::pair<int, int>{0, 0} : std::pair<int, int>{first, last + 1};
}

}  // namespace gametest
