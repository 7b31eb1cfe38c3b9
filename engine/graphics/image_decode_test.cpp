// The picture decoders on small hand-made files: good pictures of every kind, and the
// truncated, oversized and lying ones that must fail without touching anything.
#include "engine/graphics/image_decode.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Takes its bytes by value, so the caller's copy keeps its length. The callers pass an n below the
// full size; a larger n would pad with zeros instead of cutting.
Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// Low byte first, as TGA, BMP and DDS store their fields. Bits above the low 16 are dropped, so
// callers must pass values below 65536.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Builds the 18 bytes before a TGA's pixels: 12 leading bytes, then width at 12, height at 14,
// bits per pixel at 16 and a zero descriptor at 17. The tests patch single bytes of the result by
// these offsets, so the layout must stay put.
Bytes TgaHeader(int type, int w, int h, int bits) {
  Bytes b = {0, 0, uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, w);
  Put16(b, h);
  b.push_back(uint8_t(bits));
  b.push_back(0);
  return b;
}

TEST(DecodeTGA, UncompressedSwapsBlueAndRed) {
  Bytes f = TgaHeader(2, 2, 1, 24);
  // Two pixels stored blue, green, red: 1, 2, 3 must come out as 3, 2, 1.
  f.insert(f.end(), {1, 2, 3, 4, 5, 6});
  DecodedImage img;
  const char* err = nullptr;
  ASSERT_TRUE(DecodeTGA(f.data(), f.size(), img, &err)) << err;
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.height, 1);
  EXPECT_EQ(img.components, 3);
  EXPECT_EQ(img.pixels, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(DecodeTGA, RunLengthPacketsKeepAlpha) {
  // Six pixels in rows of three, so the run of 4 below crosses a row end and the raw packet of 2
  // fills the rest. Packets must therefore be counted over the whole picture, not per row.
  Bytes f = TgaHeader(10, 3, 2, 32);
  // The top bit marks a run and the low seven bits hold the count less one: 0x83 repeats the next
  // pixel 4 times, while a plain 1 introduces 2 literal pixels.
  f.push_back(0x80 + 3);  // run of 4
  f.insert(f.end(), {10, 20, 30, 40});
  f.push_back(1);  // raw of 2
  f.insert(f.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  DecodedImage img;
  const char* err = nullptr;
  ASSERT_TRUE(DecodeTGA(f.data(), f.size(), img, &err)) << err;
  ASSERT_EQ(img.pixels.size(), 24u);
  EXPECT_EQ(Bytes(img.pixels.begin(), img.pixels.begin() + 4), (Bytes{30, 20, 10, 40}));
  // Bytes 12 to 15 are pixel 3, the last of the run and the first of the second row. Alpha 40
  // stays in fourth place while blue and red swap.
  EXPECT_EQ(Bytes(img.pixels.begin() + 12, img.pixels.begin() + 16), (Bytes{30, 20, 10, 40}));
  EXPECT_EQ(Bytes(img.pixels.begin() + 16, img.pixels.end()), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

// Each file breaks one thing and is otherwise sound, so that the expected message can come from
// that fault alone. A new case should keep to this, or an earlier check may answer first.
TEST(DecodeTGA, BadFilesFailWithTheirMessage) {
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  Bytes idLength = TgaHeader(2, 1, 1, 24);
  idLength[0] = 1;
  Bytes origin = TgaHeader(2, 1, 1, 24);
  origin[8] = 5;
  Bytes overfill = TgaHeader(10, 2, 1, 24);
  overfill.push_back(0x80 + 2);  // a run of 3 into a 2-pixel picture
  overfill.insert(overfill.end(), {1, 2, 3});
  // Spare bytes keep the input from running out, so the failure has to come from the pixel count
  // and not from a short file.
  overfill.insert(overfill.end(), 40, 0);
  Bytes shortType2 = TgaHeader(2, 4, 4, 32);
  // 4 x 4 pixels of 4 bytes need 64 bytes; 60 leaves the last pixel missing.
  shortType2.insert(shortType2.end(), 60, 0);
  // A huge run-length picture from a few bytes would need far more packets than the file has.
  Bytes hugeRle = TgaHeader(10, 16384, 16384, 32);
  // 0xFF is a run of 128, the longest a packet can give. 16384 x 16384 is 268435456 pixels, which
  // takes at least 2097152 packets, and the file has one.
  hugeRle.insert(hugeRle.end(), {0xFF, 1, 2, 3, 4});
  Bytes missingRle = TgaHeader(10, 100, 1, 24);
  // 0x89 is a run of 10, so 90 of the 100 pixels are still due when the data ends, just where the
  // next packet's header should be.
  missingRle.insert(missingRle.end(), {0x89, 1, 2, 3});
  Bytes shortRun = TgaHeader(10, 1, 1, 24);
  // 0x80 announces a run of one pixel, but only one of its three colour bytes follows.
  shortRun.insert(shortRun.end(), {0x80, 1});
  const Case cases[] = {
      {"empty", {}, "Could not read file header"},
      {"id length", idLength, "TGA file be type 2 or type 10 "},
      {"origin", origin, "TGA file be type 2 or type 10 "},
      {"type 3", TgaHeader(3, 1, 1, 24), "TGA file be type 2 or type 10 "},
      {"cut info", Cut(TgaHeader(2, 1, 1, 24), 15), "Could not read info header"},
      {"16 bits", TgaHeader(2, 1, 1, 16), "Invalid texture information"},
      {"zero width", TgaHeader(2, 0, 1, 24), "Invalid texture information"},
      {"too wide", TgaHeader(2, 20000, 1, 24), "Invalid texture information"},
      {"short type 2", shortType2, "Could not read image data"},
      {"overfilling run", overfill, "Too many pixels read"},
      {"huge run-length", hugeRle, "Could not read image data"},
      {"missing packet", missingRle, "Could not read RLE header"},
      {"short run pixel", shortRun, "Could not read from file"},
  };
  // The picture and the error pointer are made anew for each case, so nothing carries over. A
  // height still 0 shows that the failed call left the output alone. For the empty file, data()
  // may be null with a size of 0, which the decoder has to accept.
  for (const Case& c : cases) {
    DecodedImage img;
    const char* err = nullptr;
    EXPECT_FALSE(DecodeTGA(c.file.data(), c.file.size(), img, &err)) << c.name;
    EXPECT_STREQ(err, c.message) << c.name;
    EXPECT_EQ(img.height, 0) << c.name;
  }
}

// Writes a PNG with libpng; rows are given top first.
Bytes MakePng(int w, int h, int colourType, int depth, const Bytes& rows,
              const std::vector<png_color>& palette = {}, const Bytes& trns = {}) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The lambda captures nothing, because libpng takes a plain C function pointer; it reaches `out`
  // through the pointer libpng stores and hands back by png_get_io_ptr.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette and its transparency must be set before png_write_info, which writes both chunks.
  // For a palette picture the transparency bytes are one alpha per entry, and entries past the end
  // of the list are opaque.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  // Taking the row length from the data rather than from width and depth also serves packed
  // pixels: eight 1-bit pixels are one byte. It needs h above zero and rows of equal length.
  const size_t rowBytes = rows.size() / h;
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(&rows[y * rowBytes]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(DecodePNG, RowsComeOutBottomFirst) {
  const Bytes rows = {255, 0, 0,   0, 255, 0,   // top row: red, green
                      0,   0, 255, 9, 9,   9};  // bottom row: blue, grey
  const Bytes png = MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, rows);
  DecodedImage img;
  const char* err = nullptr;
  ASSERT_TRUE(DecodePNG(png.data(), png.size(), img, &err)) << err;
  EXPECT_EQ(img.components, 3);
  // The second row given to MakePng comes first here; within a row the order of pixels and
  // channels is unchanged.
  EXPECT_EQ(img.pixels, (Bytes{0, 0, 255, 9, 9, 9, 255, 0, 0, 0, 255, 0}));
}

TEST(DecodePNG, ExpandsToEightBitChannels) {
  struct Case {
    const char* name;
    Bytes png;
    int components;
    Bytes pixels;
  };
  // PNG stores 16-bit samples high byte first, so these are grey 0x1234 and alpha 0xABCD, which
  // must come out as 0x12 and 0xAB.
  const Bytes rows16 = {0x12, 0x34, 0xAB, 0xCD};  // one grey-alpha pixel of 16 bits each
  // The palette case gives transparency for entry 0 only, so pixel 0 gets alpha 0 and pixel 1 gets
  // 255. In the 1-bit case 0xA0 is 10100000 in binary, and each set bit becomes 255, not 1.
  const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}};
  const Case cases[] = {
      {"16-bit grey alpha", MakePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, rows16), 2, {0x12, 0xAB}},
      {"palette with transparency",
       MakePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, palette, {0}),
       4,
       {10, 20, 30, 0, 40, 50, 60, 255}},
      {"1-bit grey", MakePng(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}), 1, {255, 0, 255, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DecodedImage img;
    const char* err = nullptr;
    ASSERT_TRUE(DecodePNG(c.png.data(), c.png.size(), img, &err)) << c.name << ": " << err;
    EXPECT_EQ(img.components, c.components) << c.name;
    EXPECT_EQ(img.pixels, c.pixels) << c.name;
  }
}

TEST(DecodePNG, BrokenFilesFail) {
  const Bytes good = MakePng(4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 7));
  Bytes cut(good.begin(), good.begin() + good.size() / 2);
  Bytes corrupt = good;
  // A PNG ends with a 12-byte IEND chunk, and the 4 bytes before it are the CRC of the pixel data.
  // Twenty bytes from the end is therefore still inside the compressed data, which no longer
  // matches its checksum.
  corrupt[good.size() - 20] ^= 0xFF;
  // A header claiming 100000 x 100000 pixels passes the signature but not the size limits.
  Bytes huge = good;
  // Bytes 16 to 19 are the width, after the 8-byte signature and the chunk's length and type. High
  // byte first, 0x000186A0 is 100000, well over kMaxImageSide. The height stays 4.
  huge[16] = 0;
  huge[17] = 1;
  huge[18] = 0x86;
  huge[19] = 0xA0;
  const Bytes notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0};
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {{"cut", cut}, {"corrupt", corrupt}, {"huge", huge}, {"not png", notPng}, {"empty", {}}};
  for (const auto& c : cases) {
    DecodedImage img;
    const char* err = nullptr;
    EXPECT_FALSE(DecodePNG(c.file.data(), c.file.size(), img, &err)) << c.name;
    EXPECT_TRUE(img.pixels.empty()) << c.name;
  }
}

// High byte first, the order of PNG lengths, sizes and CRCs; Put32 writes the reverse.
void PutBE32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// Appends one PNG chunk: length, type, data and the CRC over type and data. A chunk that
// claims more than the data it carries ends the file there, without a CRC, the way a file
// cut off inside that chunk would.
void PutPngChunk(Bytes& f, const char* type, const Bytes& data, uint32_t claimed) {
  PutBE32(f, claimed);
  // The CRC covers the type and data but not the length, so the start is noted after the length
  // has been written.
  const size_t start = f.size();
  f.insert(f.end(), type, type + 4);
  f.insert(f.end(), data.begin(), data.end());
  if (claimed == data.size()) PutBE32(f, uint32_t(crc32(0, f.data() + start, uInt(f.size() - start))));
}

// The 122-byte file of the field report: a sound 1 x 1 RGB header, then a `type` chunk
// claiming 0x7A000006 bytes of which 81 follow. Also kept as a seed of the PNG fuzz target
// (tests/fuzz-seeds/fuzz_png_fuzz/damaged-splt-length.png is this with sPLT).
Bytes DamagedChunkPng(const char* type, uint32_t claimed = 0x7A000006) {
  Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 13 header bytes: width, height, then depth, colour type, compression, filter and
  // interlace. The claimed length of 13 equals the real one, so this chunk gets its CRC.
  Bytes ihdr;
  PutBE32(ihdr, 1);
  PutBE32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
  PutPngChunk(f, "IHDR", ihdr, 13);
  Bytes body = {'d', 'a', 'm', 'a', 'g', 'e', 'd', 0, 8};  // a palette name and its sample depth
  // The signature and IHDR chunk take 8 + 25 = 33 bytes and the next chunk's length and type take
  // 8, leaving 122 - 33 - 8 = 81 for the body. `claimed` must not be 81, or PutPngChunk would add
  // a CRC and the file would grow to 126 bytes.
  body.resize(122 - f.size() - 8, 0x11);
  PutPngChunk(f, type, body, claimed);
  return f;
}

// The defaults are values the tests reject: a child that dies before reporting leaves ok true and
// growthKb at -1, so a crash can't pass for a clean refusal.
struct ChildDecode {
  bool ok = true;
  std::string error;
  long growthKb = -1;  // how far resident memory rose while decoding
};

// Decodes in a child process so that its memory high-water mark belongs to this decode alone:
// the child starts with the parent's resident pages, so the rise above them is what the
// decoder allocated and touched.
ChildDecode DecodePngInChild(const Bytes& file) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Each process closes the pipe end it doesn't use.
    close(pipeFds[0]);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      // The second field of statm is the resident size in pages.
      if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(statm);
    }
    // Turned into kilobytes, the unit of ru_maxrss on Linux, so that the two can be subtracted:
    // with 4096-byte pages, 1000 pages are 4000 KB.
    const long startKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    DecodedImage img;
    const char* err = "";
    const bool ok = DecodePNG(file.data(), file.size(), img, &err);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    char line[300];
    const int n =
        std::snprintf(line, sizeof line, "%d %ld %s", ok ? 1 : 0, usage.ru_maxrss - startKb, err ? err : "");
    if (write(pipeFds[1], line, size_t(n)) != n) _exit(2);
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which would otherwise print the parent's pending test output a second time.
    _exit(0);
  }
  // The parent must drop its write end before reading; while any write end is open, read waits for
  // more instead of returning 0.
  close(pipeFds[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  // Waiting comes after the pipe has been read to its end, so the child can't be stuck writing
  // while the parent waits for it. The exit status isn't looked at: a child that failed shows by
  // its missing text.
  waitpid(pid, &status, 0);
  ChildDecode r;
  int ok = 1;
  int used = 0;
  // %n stores how many characters were consumed and doesn't count as a conversion, so 2 means both
  // numbers were read. What follows them is the error text, spaces included.
  if (std::sscanf(text.c_str(), "%d %ld %n", &ok, &r.growthKb, &used) >= 2)
    r.error = text.substr(size_t(used));
  r.ok = ok != 0;
  return r;
}

TEST(DecodePNG, ChunkLengthsBeyondTheFileFailBeforeAnyAllocation) {
  // Each of these made libpng allocate and clear about 2 GB before it found the file short.
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"suggested palette near 2 GiB", DamagedChunkPng("sPLT"), "sPLT chunk claims 2046820358 bytes"},
      {"text near 2 GiB", DamagedChunkPng("tEXt"), "tEXt chunk claims 2046820358 bytes"},
      {"compressed text near 2 GiB", DamagedChunkPng("zTXt"), "zTXt chunk claims 2046820358 bytes"},
      {"palette chunk larger than any picture needs", DamagedChunkPng("sPLT", 5u << 20),
       "sPLT chunk claims 5242880 bytes"},
  };
  // 0x7A000006 is the 2046820358 in the expected texts. The last case claims 5 MiB, just above the
  // 4 MiB limit for such a chunk. The growth bound of 32 MiB lies far below the claims near 2 GiB,
  // yet leaves room for libpng's own working memory.
  for (const auto& c : cases) {
    ASSERT_EQ(c.file.size(), 122u) << c.name;
    const ChildDecode r = DecodePngInChild(c.file);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.reason), std::string::npos)
        << c.name << ": the failure names the chunk, got \"" << r.error << '"';
    EXPECT_GE(r.growthKb, 0) << c.name << ": the child reported nothing";
    EXPECT_LT(r.growthKb, 32 * 1024) << c.name << ": decoding took " << r.growthKb << " KB";
  }
}

TEST(DecodePNG, TheFieldReportFileIsTheFuzzSeed) {
  // The test needs this variable to point at the source tree and fails, rather than being skipped,
  // when it is unset.
  const char* root = std::getenv("GAME_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  std::ifstream in(std::string(root) + "/tests/fuzz-seeds/fuzz_png_fuzz/damaged-splt-length.png",
                   std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration. A file that can't be opened yields no bytes, so the comparison below fails.
  const Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seed, DamagedChunkPng("sPLT")) << "the seed file differs from the generated one";
}

TEST(DecodePNG, PictureLargerThanAnyTheGameShowsFails) {
  // 8192 x 4096 RGBA needs 128 MiB; pixel data of 200 KB could inflate that far, so only the
  // cap on a picture's size stops it before the buffer is made.
  Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Both sides are under kMaxImageSide, so the side limit alone would let this picture through.
  Bytes ihdr;
  PutBE32(ihdr, 8192);
  PutBE32(ihdr, 4096);
  ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0});
  PutPngChunk(f, "IHDR", ihdr, 13);
  const Bytes pixelData(200 << 10, 0);
  // The claimed length equals the data, so the chunk lies inside the file and carries a right CRC;
  // no chunk length check can reject it.
  PutPngChunk(f, "IDAT", pixelData, uint32_t(pixelData.size()));
  PutPngChunk(f, "IEND", {}, 0);
  const ChildDecode r = DecodePngInChild(f);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("8192 x 4096"), std::string::npos) << r.error;
  EXPECT_LT(r.growthKb, 32 * 1024) << "decoding took " << r.growthKb << " KB";
}

// A 14-byte file header and a 40-byte info header, hence the pixel offset of 54. Negative sizes
// keep their bit pattern through the casts. Rows get no padding, so the caller's width must make a
// row a multiple of 4 bytes, as 96 x 3 = 288 does.
Bytes Bmp(int32_t w, int32_t h, int planes, int bpp, const Bytes& pixels) {
  Bytes b = {'B', 'M'};
  Put32(b, 54 + uint32_t(pixels.size()));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, uint32_t(w));
  Put32(b, uint32_t(h));
  Put16(b, planes);
  Put16(b, bpp);
  // The last six info fields, from compression to the colour counts, are all zero.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

TEST(DecodeBMPStrip, CutsSquareFramesAndMakesMagentaClear) {
  // 96 x 32, three frames; frame k's pixels are (k, 1, 2) except one magenta pixel in frame 1.
  Bytes px(96 * 32 * 3);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 96; ++x) {
      uint8_t* p = &px[(y * 96 + x) * 3];
      p[0] = uint8_t(x / 32);
      p[1] = 1;
      p[2] = 2;
    }
  }
  // Row 5, column 32 + 7 = 39 of the strip, which is column 7 of frame 1.
  uint8_t* magenta = &px[(5 * 96 + 32 + 7) * 3];
  magenta[0] = 255, magenta[1] = 0, magenta[2] = 255;
  // The negative height must still give a side of 32, and the rows keep their file order: the
  // magenta pixel is looked for in row 5 below.
  const Bytes f = Bmp(96, -32, 1, 24, px);
  BmpStrip strip;
  std::string err;
  ASSERT_TRUE(DecodeBMPStrip(f.data(), f.size(), 3, "s.bmp", strip, err)) << err;
  EXPECT_EQ(strip.side, 32);
  ASSERT_EQ(strip.frames.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(strip.frames[k].size(), 32u * 32 * 4);
    // The stored (k, 1, 2) comes out as (2, 1, k) with alpha 255, which checks both the colour
    // swap and that frame k was cut from column 32 * k.
    EXPECT_EQ(Bytes(strip.frames[k].begin(), strip.frames[k].begin() + 4), (Bytes{2, 1, uint8_t(k), 255}))
        << k;
  }
  EXPECT_EQ(strip.frames[1][(5 * 32 + 7) * 4 + 3], 0);
  // The pixel next to the magenta one stays opaque, so only the exact match is cleared.
  EXPECT_EQ(strip.frames[1][(5 * 32 + 8) * 4 + 3], 255);
}

TEST(DecodeBMPStrip, BadFilesFailWithTheirTraceLine) {
  // Exactly one 96 x 32 picture, 9216 bytes. It holds three square frames; asking for four needs
  // 128 columns, so that case fails although the pixel data is whole.
  const Bytes px(96 * 32 * 3, 0);
  // The header case keeps 30 bytes: the 14-byte file header and 16 of the 40 info bytes. INT32_MIN
  // is there because its negation doesn't fit in an int32_t, so a plain sign flip can't make it a
  // usable width.
  const struct {
    const char* name;
    Bytes file;
    int frames;
    const char* message;
  } cases[] = {
      {"not bm", Bytes{'X', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1,
       "***Unrecognised bitmap file: s.bmp\n"},
      {"cut header", Cut(Bmp(96, 32, 1, 24, {}), 30), 1, "***Failed to read bitmap header: s.bmp\n"},
      {"planes", Bmp(96, 32, 2, 24, px), 1,
       "***LOAD BMP: Number of planes from s.bmp is: 2 - Must be equal to 1\n"},
      {"bpp", Bmp(96, 32, 1, 32, px), 1, "***LOAD BMP: Bpp of s.bmp is : 32 - Must be 24\n"},
      {"short data", Bmp(96, 32, 1, 24, Bytes(100, 0)), 1,
       "***LOAD BMP: Unable to read image data from s.bmp\n"},
      {"too few frames in the strip", Bmp(96, 32, 1, 24, px), 4,
       "***LOAD BMP: Unable to read image data from s.bmp\n"},
      {"int min width", Bmp(INT32_MIN, 32, 1, 24, px), 1, "***LOAD BMP: Unable to read width from s.bmp\n"},
      {"zero height", Bmp(96, 0, 1, 24, px), 1, "***LOAD BMP: Unable to read height from s.bmp\n"},
  };
  for (const auto& c : cases) {
    BmpStrip strip;
    std::string err;
    EXPECT_FALSE(DecodeBMPStrip(c.file.data(), c.file.size(), c.frames, "s.bmp", strip, err)) << c.name;
    EXPECT_EQ(err, c.message) << c.name;
    EXPECT_TRUE(strip.frames.empty()) << c.name;
  }
}

// The cases fill this by position, as in {4, 4, 3, nullptr, 32, 0x1}, so a new field belongs at
// the end; one put in the middle would shift their values.
struct DdsHeader {
  uint32_t w = 4, h = 4, mips = 1;
  const char* fourcc = nullptr;  // null: uncompressed
  uint32_t bits = 32;
  uint32_t pfFlags = 0;
  uint32_t flags = 0;
  uint32_t pitch = 0;
};

// Writes the magic and the 124 header bytes field by field, in the order of the DdsHeaderOffset
// values, so the height goes before the width. The caller picks the amount of pixel data freely,
// which is how the tests make cut files.
Bytes Dds(const DdsHeader& s, size_t dataBytes) {
  Bytes b = {'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, s.flags);
  Put32(b, s.h);
  Put32(b, s.w);
  Put32(b, s.pitch);
  Put32(b, 0);
  Put32(b, s.mips);
  for (int i = 0; i < 11; ++i) Put32(b, 0);
  Put32(b, 32);
  // With a fourcc only the 0x4 flag is written and pfFlags is ignored; otherwise 0x40 marks plain
  // RGB, with the caller's flags added.
  Put32(b, s.fourcc ? 0x4 : (s.pfFlags | 0x40));
  if (s.fourcc) {
    b.insert(b.end(), s.fourcc, s.fourcc + 4);
  } else {
    // Fills the four fourcc bytes so that the bit count still lands at offset 84.
    Put32(b, 0);
  }
  Put32(b, s.bits);
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  // Any filler will do, since the tests look at the plan of levels and not at pixels.
  b.resize(b.size() + dataBytes, 0x5A);
  return b;
}

TEST(ParseDDS, LevelChains) {
  // 256 x 64 DXT5: level sizes 16384, 4096, 1024, 256, 64, 32, 16 (a block at least).
  const size_t dxt5Chain = 16384 + 4096 + 1024 + 256 + 64 + 32 + 16;
  // `data` is the number of bytes after the header and `levels` the count the plan must hold. 256
  // x 64 asks for 9 levels but gets 7, as 64 halves to 1 in six steps. With 30 of level 3's 256
  // bytes present, only levels 0 to 2 are planned.
  const struct {
    const char* name;
    DdsHeader header;
    size_t data;
    size_t levels;
    uint32_t internal;
  } cases[] = {
      {"mip count 0 gives one level", {64, 64, 0, "DXT1"}, 64 * 64 / 2, 1, 0x83F1},
      {"clamped to the height's halvings", {256, 64, 9, "DXT5"}, dxt5Chain + 100, 7, 0x83F3},
      {"cut inside level 3", {256, 64, 9, "DXT5"}, 16384 + 4096 + 1024 + 30, 3, 0x83F3},
      {"DXT3 one level", {8, 8, 1, "DXT3"}, 64, 1, 0x83F2},
      {"BGRA with alpha", {4, 4, 3, nullptr, 32, 0x1}, 64 + 16 + 4, 3, GL_RGBA},
      {"BGR without alpha", {4, 2, 1, nullptr, 24}, 24, 1, GL_RGB},
  };
  for (const auto& c : cases) {
    const Bytes f = Dds(c.header, c.data);
    DdsLayout l;
    const char* err = nullptr;
    ASSERT_TRUE(ParseDDS(f.data(), f.size(), l, &err)) << c.name << ": " << err;
    EXPECT_EQ(l.levels.size(), c.levels) << c.name;
    EXPECT_EQ(l.internalFormat, c.internal) << c.name;
    EXPECT_EQ(l.width, c.header.w) << c.name;
    size_t end = 0;
    // The furthest end of any level must not pass the data given, which is what keeps OpenGL from
    // reading beyond the buffer.
    for (const DdsLevel& lv : l.levels) end = std::max(end, lv.offset + lv.size);
    EXPECT_LE(end, c.data) << c.name;
  }
}

TEST(ParseDDS, SourceLayoutFollowsTheBitCount) {
  // A 24-bit image with the alpha flag: OpenGL must read 3 bytes a pixel, not 4.
  const Bytes f = Dds({4, 4, 1, nullptr, 24, 0x1}, 48);
  DdsLayout l;
  const char* err = nullptr;
  ASSERT_TRUE(ParseDDS(f.data(), f.size(), l, &err));
  EXPECT_EQ(l.sourceFormat, unsigned(GL_BGR));
  ASSERT_EQ(l.levels.size(), 1u);
  EXPECT_EQ(l.levels[0].size, 48u);
}

TEST(ParseDDS, PitchSmallerThanTheRowsStillBoundsTheRead) {
  // The pitch claims 4 bytes a row; OpenGL reads 16 x 16 x 4 bytes whatever the pitch says.
  const Bytes f = Dds({16, 16, 1, nullptr, 32, 0, 0x8, 4}, 100);
  DdsLayout l;
  const char* err = nullptr;
  EXPECT_FALSE(ParseDDS(f.data(), f.size(), l, &err));
}

TEST(ParseDDS, UnsupportedFormatsGiveNoLevels) {
  const struct {
    const char* name;
    DdsHeader header;
  } cases[] = {{"DXT2", {4, 4, 1, "DXT2"}},
               {"16-bit RGB", {4, 4, 1, nullptr, 16}},
               {"8-bit RGB", {4, 4, 1, nullptr, 8}}};
  // 64 bytes would hold a 4 x 4 picture even at 32 bits, so it is the format and not a lack of
  // data that leaves the plan empty. Callers must look at `kind` or `levels`, since the return
  // value is true here.
  for (const auto& c : cases) {
    const Bytes f = Dds(c.header, 64);
    DdsLayout l;
    const char* err = nullptr;
    ASSERT_TRUE(ParseDDS(f.data(), f.size(), l, &err)) << c.name;
    EXPECT_EQ(l.kind, DdsKind::Unsupported) << c.name;
    EXPECT_TRUE(l.levels.empty()) << c.name;
  }
}

TEST(ParseDDS, RejectedImages) {
  // The default header with 64 bytes describes a complete 4 x 4 picture of 32 bits, so the magic
  // is the only thing wrong.
  Bytes wrongMagic = Dds({}, 64);
  wrongMagic[3] = 'X';
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"wrong magic", wrongMagic},
      {"cut header", Cut(Dds({}, 0), 100)},
      {"zero height", Dds({4, 0, 1, "DXT1"}, 64)},
      {"too wide", Dds({1u << 20, 4, 1, "DXT1"}, 64)},
      {"level 0 short", Dds({64, 64, 1, "DXT5"}, 100)},
      {"huge sides overflow 32 bits", Dds({16384, 16384, 1, nullptr, 32}, 64)},
  };
  // In the last case the size is 16384 x 16384 x 32 = 2^33 bits, which wraps to 0 in 32 bits; a
  // size worked out that way would seem to fit in the 64 bytes present.
  for (const auto& c : cases) {
    DdsLayout l;
    const char* err = nullptr;
    EXPECT_FALSE(ParseDDS(c.file.data(), c.file.size(), l, &err)) << c.name;
  }
}

}  // namespace
