// Small fixtures for the picture tests: a scratch folder that becomes the working directory,
// byte builders for DDS images and packs, and reading back what a screen shows.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace picture_test {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A folder of its own for each test, made the working directory for its lifetime.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pictures-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  static void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static void WriteText(const std::string& name, const std::string& text) {
    Write(name, Bytes(text.begin(), text.end()));
  }

 private:
  std::filesystem::path dir_, old_;
};

// An uncompressed 32-bit DDS image (BGRA), pixels given top row first as RGBA.
inline Bytes BgraDds(int w, int h, const std::vector<uint32_t>& rgba, uint32_t mips = 1) {
  Bytes b = {'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, 0x1007);
  Put32(b, uint32_t(h));
  Put32(b, uint32_t(w));
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, mips);
  for (int i = 0; i < 11; ++i) Put32(b, 0);
  Put32(b, 32);
  Put32(b, 0x41);
  Put32(b, 0);
  Put32(b, 32);
  Put32(b, 0x00FF0000);
  Put32(b, 0x0000FF00);
  Put32(b, 0x000000FF);
  Put32(b, 0xFF000000);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  for (uint32_t p : rgba) {  // 0xRRGGBBAA
    b.push_back(uint8_t(p >> 8));
    b.push_back(uint8_t(p >> 16));
    b.push_back(uint8_t(p >> 24));
    b.push_back(uint8_t(p));
  }
  return b;
}

// One flat-coloured w x h image.
inline Bytes FlatDds(int w, int h, uint32_t rgba) {
  return BgraDds(w, h, std::vector<uint32_t>(size_t(w) * h, rgba));
}

inline void AddPackEntry(Bytes& pack, const std::string& name, const Bytes& image) {
  Bytes n(255, 0);
  std::memcpy(n.data(), name.data(), std::min<size_t>(name.size(), 255));
  pack.insert(pack.end(), n.begin(), n.end());
  pack.push_back(0);
  Put32(pack, uint32_t(image.size()));
  pack.insert(pack.end(), image.begin(), image.end());
}

inline Bytes NewPack() { return {'T', 'P', 'K', '2'}; }

}  // namespace picture_test
