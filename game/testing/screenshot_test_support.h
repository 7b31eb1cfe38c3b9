// Screenshots of what a test reached, kept as PNG files under the build
// tree (build/screenshots/<test>/<name>.png) for a person to look at.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/test_engine.h"

namespace gametest {

inline std::filesystem::path ScreenshotDir() {
  const char* data = std::getenv("GAME_DATA_DIR");
  std::filesystem::path base =
      data ? std::filesystem::absolute(data).parent_path() : std::filesystem::temp_directory_path();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = base / "screenshots";
  if (info) dir /= std::string(info->test_suite_name()) + "." + info->name();
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes RGBA rows, top row first; false when the file cannot be written.
inline bool WritePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width,
                     int height) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A screenshot is written once and looked at by a person now and then: the
  // fastest compression, with one filter instead of a trial of all five on
  // every row, writes it several times faster for a file a third larger.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row(rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4,
                                  rgba.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * 4);
    for (int x = 0; x < width; ++x) row[static_cast<size_t>(x) * 4 + 3] = 255;
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

// What screen 0 shows now, saved as <name>.png.
inline void SaveScreenshot(const std::string& name, int screen = 0) {
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgba = ReadScreen(screen, w, h);
  EXPECT_TRUE(WritePng(ScreenshotDir() / (name + ".png"), rgba, w, h)) << "screenshot " << name;
}

}  // namespace gametest
