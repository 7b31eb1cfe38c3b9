// For the tests of the game's screens: the cabinet as the host link builds
// it, seen through a wrapper that can report the cabinet's test mode and
// another currency, and screenshots kept as PNG files under the build tree
// (build/screenshots/<program>/) for a person to open.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/test_engine.h"
#include "game/testing/forwarding_cabinet_test_support.h"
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
  if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return false;
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    std::vector<std::uint8_t> row(rgba.begin() + static_cast<long>(y) * w * 4,
                                  rgba.begin() + static_cast<long>(y + 1) * w * 4);
    for (int x = 0; x < w; ++x) row[static_cast<size_t>(x) * 4 + 3] = 255;
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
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
