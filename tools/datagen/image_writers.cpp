// Picture and pack writers of the generator.
#include "tools/datagen/image_writers.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace datagen {

namespace {

// Turns canvases into picture files held in memory, and finished pictures into packs and atlas
// text. Encoders append a header and then pixels to one growing byte vector, so the order of the
// calls is the file layout; numbers go in low byte first through the two helpers here. PNG output
// arrives through a libpng callback instead. For DDS, EncodeDDS hands each mip level to
// EncodeLevel, which cuts it into 4 x 4 blocks for the colour and alpha encoders, and HalfSize
// makes the next level. Only WriteFileBytes touches the disk.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// libpng hands over its output in pieces; the io pointer set in EncodePNG is the vector that
// collects them.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void PngFlush(png_structp) {}

}  // namespace

bool WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::error_code ec;
  // An error here is not reported by itself: if the folder is missing the stream fails to open,
  // and the check after the write catches that.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!f) {
    std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  return WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

Bytes EncodePNG(const Canvas& c, bool alpha) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> rgb;
  std::vector<png_bytep> rows(c.Height());
  // libpng reports errors by jumping back here, and the caller then gets an empty vector. The
  // vectors are built above this point so that the jump never crosses their construction.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, c.Width(), c.Height(), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto& px = c.Pixels();
  if (alpha) {
    // The rows point straight into the canvas, which must stay unchanged until the image is
    // written; the cast only satisfies libpng's parameter type.
    for (int y = 0; y < c.Height(); ++y) rows[y] = const_cast<png_bytep>(&px[size_t(y) * c.Width() * 4]);
  } else {
    rgb.resize(size_t(c.Width()) * c.Height() * 3);
    // Drops every fourth byte: pixel 2 moves from bytes 8-10 of the canvas to bytes 6-8 of the RGB
    // copy.
    for (size_t i = 0, n = size_t(c.Width()) * c.Height(); i < n; ++i)
      std::memcpy(&rgb[i * 3], &px[i * 4], 3);
    for (int y = 0; y < c.Height(); ++y) rows[y] = &rgb[size_t(y) * c.Width() * 3];
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes EncodeTGA(const Canvas& c, bool runLength, bool alpha) {
  Bytes b = {0, 0, uint8_t(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, c.Width());
  Put16(b, c.Height());
  b.push_back(alpha ? 32 : 24);
  // The low bits give the alpha depth. The origin bits stay zero, meaning bottom left, which
  // matches the row loop below.
  b.push_back(alpha ? 8 : 0);
  const int bpp = alpha ? 4 : 3;
  // Fills four bytes whatever the depth, so buffers passed in need room for four; bpp decides how
  // many are compared and stored.
  auto pixel = [&](int x, int y, uint8_t* out) {
    const Rgba p = c.At(x, y);
    out[0] = p.b;
    out[1] = p.g;
    out[2] = p.r;
    out[3] = p.a;
  };
  for (int y = c.Height() - 1; y >= 0; --y) {
    if (!runLength) {
      for (int x = 0; x < c.Width(); ++x) {
        uint8_t p[4];
        pixel(x, y, p);
        b.insert(b.end(), p, p + bpp);
      }
      continue;
    }
    // Packets stay within a row: runs of equal pixels, and raw stretches between them.
    int x = 0;
    while (x < c.Width()) {
      uint8_t p[4], q[4];
      pixel(x, y, p);
      int run = 1;
      // A packet's count has seven bits and stores the length less one, hence the limit of 128:
      // 130 equal pixels become packets of 128 and 2.
      while (x + run < c.Width() && run < 128) {
        pixel(x + run, y, q);
        if (std::memcmp(p, q, bpp) != 0) break;
        ++run;
      }
      if (run > 1) {
        b.push_back(uint8_t(0x80 | (run - 1)));
        b.insert(b.end(), p, p + bpp);
        x += run;
        continue;
      }
      // The pixel at x already differs from its neighbour or ends the row, so it belongs to the
      // raw packet. The stretch stops before the next equal pair: A B C C gives a raw packet of
      // two (0x01, A, B), then a run (0x81, C).
      int raw = 1;
      while (x + raw < c.Width() && raw < 128) {
        uint8_t a[4], n[4];
        pixel(x + raw, y, a);
        if (x + raw + 1 < c.Width()) {
          pixel(x + raw + 1, y, n);
          if (std::memcmp(a, n, bpp) == 0) break;
        }
        ++raw;
      }
      b.push_back(uint8_t(raw - 1));
      for (int i = 0; i < raw; ++i) {
        pixel(x + i, y, q);
        b.insert(b.end(), q, q + bpp);
      }
      x += raw;
    }
  }
  return b;
}

Bytes EncodeBMP(const Canvas& c) {
  // Rows are written without padding, which is why the width rule matters: BMP rows must fill
  // whole 4-byte units. A 4 x 2 strip has 24 pixel bytes and makes a 78-byte file.
  const uint32_t pixelBytes = uint32_t(c.Width()) * c.Height() * 3;
  Bytes b = {'B', 'M'};
  Put32(b, 54 + pixelBytes);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, uint32_t(c.Width()));
  Put32(b, uint32_t(c.Height()));
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, pixelBytes);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = c.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < c.Width(); ++x) {
      const Rgba p = c.At(x, y);
      b.push_back(p.b);
      b.push_back(p.g);
      b.push_back(p.r);
    }
  }
  return b;
}

namespace {

// Channels must lie in 0 to 255. The low bits are cut, not rounded: (255, 128, 0) packs to 0xFC00,
// and From565 widens it to (255, 129, 0).
uint16_t To565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
void From565(uint16_t v, int* rgb) {
  rgb[0] = ((v >> 11) & 31) * 255 / 31;
  rgb[1] = ((v >> 5) & 63) * 255 / 63;
  rgb[2] = (v & 31) * 255 / 31;
}

// One colour block: the two end colours are the darkest and brightest pixels (by sum), and
// every pixel takes the nearest of the four palette colours. Flat and two-colour blocks,
// which is what the art is made of, come out exact up to 565 rounding.
void EncodeColourBlock(const uint8_t (*px)[4], bool dxt1, uint8_t* out) {
  int lo = 0, hi = 0, loSum = 1 << 30, hiSum = -1;
  bool anyTransparent = false;
  for (int i = 0; i < 16; ++i) {
    // The hidden colour of a see-through pixel must not become an end colour and pull the palette
    // away from the visible pixels.
    if (dxt1 && px[i][3] < 128) {
      anyTransparent = true;
      continue;
    }
    const int s = px[i][0] + px[i][1] + px[i][2];
    if (s < loSum) loSum = s, lo = i;
    if (s > hiSum) hiSum = s, hi = i;
  }
  uint16_t c0 = To565(px[hi][0], px[hi][1], px[hi][2]);
  uint16_t c1 = To565(px[lo][0], px[lo][1], px[lo][2]);
  // No pixel was counted, so the block is wholly transparent; every index becomes 3 below and the
  // ends do not matter.
  if (hiSum < 0) c0 = c1 = 0;
  int pal[4][3];
  bool threeColour = dxt1 && anyTransparent;
  if (threeColour) {
    if (c0 > c1) std::swap(c0, c1);  // c0 <= c1 selects the 3-colour mode with index 3 transparent
  } else if (c0 < c1) {
    // Four-colour mode needs c0 > c1, and a brighter sum does not ensure that: cyan (sum 510)
    // packs to 0x07FF, but the darker red to 0xF800. Indices are chosen after the swap, so they
    // follow the new order.
    std::swap(c0, c1);
  } else if (c0 == c1 && dxt1) {
    // Equal ends would select 3-colour mode: index 0 still gives the colour, so use it alone.
  }
  From565(c0, pal[0]);
  From565(c1, pal[1]);
  for (int k = 0; k < 3; ++k) {
    if (threeColour || c0 <= c1) {
      pal[2][k] = (pal[0][k] + pal[1][k]) / 2;
      pal[3][k] = 0;
    } else {
      pal[2][k] = (2 * pal[0][k] + pal[1][k]) / 3;
      pal[3][k] = (pal[0][k] + 2 * pal[1][k]) / 3;
    }
  }
  // Index 3 is kept out of the search in three-colour mode, where it means transparent. With equal
  // ends the first three entries match, and the strict comparison below settles on index 0.
  const int usable = (threeColour || c0 <= c1) ? 3 : 4;
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0;
    if (threeColour && px[i][3] < 128) {
      best = 3;
    } else {
      int bestD = 1 << 30;
      for (int k = 0; k < usable; ++k) {
        int d = 0;
        for (int ch = 0; ch < 3; ++ch) d += (px[i][ch] - pal[k][ch]) * (px[i][ch] - pal[k][ch]);
        if (d < bestD) bestD = d, best = k;
      }
    }
    // Two bits a pixel, the first pixel lowest: pixel 5 lands in bits 10 and 11.
    indices |= uint32_t(best) << (2 * i);
  }
  out[0] = uint8_t(c0);
  out[1] = uint8_t(c0 >> 8);
  out[2] = uint8_t(c1);
  out[3] = uint8_t(c1 >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(indices >> (8 * i));
}

void EncodeAlphaBlock(const uint8_t (*px)[4], uint8_t* out) {
  int a0 = 0, a1 = 255;
  for (int i = 0; i < 16; ++i) a0 = std::max<int>(a0, px[i][3]), a1 = std::min<int>(a1, px[i][3]);
  int pal[8];
  pal[0] = a0;
  pal[1] = a1;
  // The larger end first selects the mode with six steps between the ends: 255 and 0 give 218 for
  // index 2 down to 36 for index 7. Equal ends select another mode, where indices 6 and 7 mean 0
  // and 255; filling the palette with one value keeps every pixel on index 0.
  if (a0 > a1) {
    for (int k = 1; k <= 6; ++k) pal[k + 1] = ((7 - k) * a0 + k * a1) / 7;
  } else {
    for (int k = 2; k < 8; ++k) pal[k] = a0;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0, bestD = 1 << 30;
    for (int k = 0; k < 8; ++k) {
      const int d = std::abs(px[i][3] - pal[k]);
      if (d < bestD) bestD = d, best = k;
    }
    // Sixteen 3-bit indices make 48 bits, stored as the six bytes after the two ends.
    bits |= uint64_t(best) << (3 * i);
  }
  out[0] = uint8_t(a0);
  out[1] = uint8_t(a1);
  for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
}

void EncodeLevel(const Canvas& c, DdsFormat format, Bytes& out) {
  const int w = c.Width(), h = c.Height();
  if (format == DdsFormat::BGRA) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgba p = c.At(x, y);
        out.insert(out.end(), {p.b, p.g, p.r, p.a});
      }
    }
    return;
  }
  const bool dxt1 = format == DdsFormat::DXT1;
  const auto& px = c.Pixels();
  for (int by = 0; by < (h + 3) / 4; ++by) {
    for (int bx = 0; bx < (w + 3) / 4; ++bx) {
      uint8_t block[16][4];
      for (int i = 0; i < 16; ++i) {
        // Blocks at the right and bottom edges repeat the last column or row: at width 6 the
        // second block reads columns 4, 5, 5, 5.
        const int x = std::min(w - 1, bx * 4 + i % 4), y = std::min(h - 1, by * 4 + i / 4);
        std::memcpy(block[i], &px[(size_t(y) * w + x) * 4], 4);
      }
      uint8_t enc[16];
      if (dxt1) {
        EncodeColourBlock(block, true, enc);
        out.insert(out.end(), enc, enc + 8);
      } else {
        // A DXT5 block is eight bytes of alpha followed by eight of colour, so the order of the
        // halves is fixed.
        EncodeAlphaBlock(block, enc);
        EncodeColourBlock(block, false, enc + 8);
        out.insert(out.end(), enc, enc + 16);
      }
    }
  }
}

// Averages 2 x 2 pixels, rounding down. A side of 1 stays 1 and its pixel is read twice; an odd
// side loses its last line, so width 5 becomes 2 from columns 0 to 3.
Canvas HalfSize(const Canvas& c) {
  const int w = std::max(1, c.Width() / 2), h = std::max(1, c.Height() / 2);
  Canvas out(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sum[4] = {};
      for (int k = 0; k < 4; ++k) {
        const Rgba p = c.At(std::min(c.Width() - 1, 2 * x + k % 2), std::min(c.Height() - 1, 2 * y + k / 2));
        sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a;
      }
      out.FillRect(x, y, 1, 1,
                   {uint8_t(sum[0] / 4), uint8_t(sum[1] / 4), uint8_t(sum[2] / 4), uint8_t(sum[3] / 4)});
    }
  }
  return out;
}

}  // namespace

Bytes EncodeDDS(const Canvas& c, DdsFormat format, bool mips) {
  int levels = 1;
  if (mips) {
    // The shorter side sets the count: 16 x 8 gives four levels, 16 x 8, 8 x 4, 4 x 2 and 2 x 1.
    for (int s = std::min(c.Width(), c.Height()); s > 1; s /= 2) ++levels;
  }
  Bytes b = {'D', 'D', 'S', ' '};
  const bool compressed = format != DdsFormat::BGRA;
  const uint32_t blockBytes = format == DdsFormat::DXT1 ? 8 : 16;
  // Size of the top level alone, with part blocks counted whole: 10 x 10 in DXT5 is 3 x 3 blocks
  // of 16 bytes, 144 in all.
  const uint32_t linear =
      compressed ? uint32_t((c.Width() + 3) / 4) * ((c.Height() + 3) / 4) * blockBytes : 0;
  // Caps, height, width, pixel format, plus the linear size for compressed images; no pitch
  // flag for uncompressed ones, so every level is exactly 4 x w x h bytes.
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (compressed ? 0x80000 : 0) | (levels > 1 ? 0x20000 : 0);
  Put32(b, 124);
  Put32(b, flags);
  Put32(b, uint32_t(c.Height()));
  Put32(b, uint32_t(c.Width()));
  Put32(b, linear);
  Put32(b, 0);
  Put32(b, uint32_t(levels));
  for (int i = 0; i < 11; ++i) Put32(b, 0);
  Put32(b, 32);
  // Both branches must write 28 bytes, or the fields after them shift and the header no longer
  // adds up to its stated 124.
  if (compressed) {
    Put32(b, 0x4);
    b.insert(b.end(), {'D', 'X', 'T', uint8_t(format == DdsFormat::DXT1 ? '1' : '5')});
    for (int i = 0; i < 5; ++i) Put32(b, 0);
  } else {
    Put32(b, 0x41);
    Put32(b, 0);
    Put32(b, 32);
    // Masks for red, green, blue and alpha in a little-endian 32-bit pixel; they must match the B,
    // G, R, A byte order EncodeLevel writes.
    Put32(b, 0x00FF0000);
    Put32(b, 0x0000FF00);
    Put32(b, 0x000000FF);
    Put32(b, 0xFF000000);
  }
  Put32(b, 0x1000 | (levels > 1 ? 0x400008 : 0));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  Canvas level = c;
  for (int i = 0; i < levels; ++i) {
    EncodeLevel(level, format, b);
    if (i + 1 < levels) level = HalfSize(level);
  }
  return b;
}

Bytes Deflate(const Bytes& in, int level) {
  // Room for the worst case; compress2 then sets size to the length really used. An empty result
  // means failure, since even empty input yields a non-empty stream.
  uLongf size = compressBound(in.size());
  Bytes out(size);
  if (compress2(out.data(), &size, in.data(), in.size(), level) != Z_OK) return {};
  out.resize(size);
  return out;
}

PackWriter::PackWriter() : data_{'T', 'P', 'K', '2'} {}

// Appends one entry: a 255-byte name field, a flag byte, the unpacked size, the packed size for
// compressed entries only, then the data. Names are cut at 254 bytes, so the field always ends in
// a zero.
void PackWriter::Add(const std::string& name, const Bytes& dds, bool compressed) {
  uint8_t header[255] = {};
  std::memcpy(header, name.data(), std::min<size_t>(name.size(), 254));
  data_.insert(data_.end(), header, header + 255);
  data_.push_back(compressed ? 1 : 0);
  Put32(data_, uint32_t(dds.size()));
  if (compressed) {
    const Bytes z = Deflate(dds, 1);
    Put32(data_, uint32_t(z.size()));
    data_.insert(data_.end(), z.begin(), z.end());
  } else {
    data_.insert(data_.end(), dds.begin(), dds.end());
  }
}

// Works in one pass over the input, so the ampersands it adds are not escaped again.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

void AtlasWriter::Add(const std::string& source, const std::string& resource, int x1, int y1, int x2,
                      int y2) {
  body_ += "  <bitmap source=\"" + XmlEscape(source) + "\" resource=\"" + XmlEscape(resource) + "\" x1=\"" +
           std::to_string(x1) + "\" y1=\"" + std::to_string(y1) + "\" x2=\"" + std::to_string(x2) +
           "\" y2=\"" + std::to_string(y2) + "\"/>\n";
}

// Wraps the lines gathered so far, in the order they were added, and leaves them in place, so it
// can be called again after more.
std::string AtlasWriter::Text() const {
  return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<bitmaps>\n" + body_ + "</bitmaps>\n";
}

}  // namespace datagen
