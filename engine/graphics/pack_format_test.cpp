// Pack entries and atlas documents parsed from small hand-made files, including the broken
// and lying ones.
#include "engine/graphics/pack_format.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, the order ReadLE32 expects: 0x01020304 is stored as 04 03 02 01.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Lays out an entry as NextPackEntry reads it. Counted from the entry's start, the name fills
// bytes 0 to 254, the compressed flag is 255 and the unpacked size 256 to 259. A compressed entry
// has its packed size at 260 to 263 and its stream from 264; a stored image starts at 260. The
// tests below patch bytes by these offsets. A name of 255 characters or more leaves no NUL in the
// field.
void AddEntry(Bytes& pack, const std::string& name, const Bytes& image, bool compressed) {
  Bytes n(255, 0);
  std::memcpy(n.data(), name.data(), std::min<size_t>(name.size(), 255));
  pack.insert(pack.end(), n.begin(), n.end());
  pack.push_back(compressed ? 1 : 0);
  Put32(pack, uint32_t(image.size()));
  if (compressed) {
    // compressBound gives the worst case; compress2 then lowers size to what it wrote. The buffer
    // must be cut to that before its size goes into the header, or the packed size would cover
    // unused bytes.
    uLongf size = compressBound(image.size());
    Bytes z(size);
    compress2(z.data(), &size, image.data(), image.size(), 6);
    z.resize(size);
    Put32(pack, uint32_t(z.size()));
    pack.insert(pack.end(), z.begin(), z.end());
  } else {
    pack.insert(pack.end(), image.begin(), image.end());
  }
}

// Just the magic, so the first entry starts at offset 4. IsTexturePack turns this down until
// something follows it.
Bytes Pack() { return {'T', 'P', 'K', '2'}; }

TEST(NameKey, KnownValues) {
  // Worked by hand, "\xE9" is 5381 * 33 - 23 = 177550. "_+" is (5381 * 33 + 95) * 33 + 43, and
  // "a\xE9" is (5381 * 33 + 97) * 33 - 23; both give 5863087. Taking the bytes as unsigned would
  // change the keys with \xE9 in them.
  const struct {
    const char* name;
    uint32_t key;
  } cases[] = {
      {"", 5381u},
      {"abc", 193485963u},
      {"\xE9", 177550u},  // the byte counts as -23
      {"_+", 5863087u},
      {"a\xE9", 5863087u},  // collides with "_+" through the signed byte
      {"000000", 2069258213u},
      {"fLJME2", 2069258213u},  // differs only in the dropped bit 31
  };
  for (const auto& c : cases) EXPECT_EQ(NameKey(c.name), c.key) << c.name;
}

TEST(NameKey, StopsAtTheLengthLimit) {
  const std::string a(300, 'x');
  // 255 is the length of the name field in a pack; the 45 characters beyond it must not enter the
  // key.
  EXPECT_EQ(NameKey(a.c_str(), 255), NameKey(a.substr(0, 255).c_str()));
}

TEST(PackEntries, StoredAndCompressedEntriesInOrder) {
  Bytes pack = Pack();
  const Bytes one = {1, 2, 3, 4, 5};
  const Bytes two(1000, 7);
  AddEntry(pack, "one", one, false);
  AddEntry(pack, "two", two, true);
  ASSERT_TRUE(IsTexturePack(pack.data(), pack.size()));
  // Skips the magic. Each call then moves pos on: the first entry is 260 header bytes plus 5 of
  // data, so the second starts at 269.
  size_t pos = 4;
  PackEntry e;
  const char* err = nullptr;
  ASSERT_EQ(NextPackEntry(pack.data(), pack.size(), pos, e, &err), PackStep::Entry);
  EXPECT_STREQ(e.name, "one");
  Bytes image;
  ASSERT_TRUE(UnpackEntry(e, image, &err));
  EXPECT_EQ(image, one);
  ASSERT_EQ(NextPackEntry(pack.data(), pack.size(), pos, e, &err), PackStep::Entry);
  EXPECT_STREQ(e.name, "two");
  EXPECT_TRUE(e.compressed);
  ASSERT_TRUE(UnpackEntry(e, image, &err));
  EXPECT_EQ(image, two);
  // After the last entry pos equals the pack's size, which is a clean end and not a broken entry.
  EXPECT_EQ(NextPackEntry(pack.data(), pack.size(), pos, e, &err), PackStep::End);
}

TEST(PackEntries, NotAPack) {
  // The right magic but only 4 bytes; a pack must be longer than that.
  const Bytes shortPack = {'T', 'P', 'K', '2'};
  const Bytes wrong = {'T', 'P', 'K', '1', 0, 0, 0};
  EXPECT_FALSE(IsTexturePack(shortPack.data(), shortPack.size()));
  EXPECT_FALSE(IsTexturePack(wrong.data(), wrong.size()));
  EXPECT_FALSE(IsTexturePack(nullptr, 0));
}

TEST(PackEntries, NameFillingAllBytesIsTerminated) {
  Bytes pack = Pack();
  AddEntry(pack, std::string(255, 'n'), {9}, false);
  size_t pos = 4;
  PackEntry e;
  const char* err = nullptr;
  ASSERT_EQ(NextPackEntry(pack.data(), pack.size(), pos, e, &err), PackStep::Entry);
  // All 255 bytes of the field are used, so the terminator can only come from the extra byte that
  // PackEntry keeps after them.
  EXPECT_EQ(std::strlen(e.name), 255u);
}

TEST(PackEntries, BrokenEntriesStopTheReading) {
  Bytes good = Pack();
  AddEntry(good, "good", {1, 2, 3}, false);
  // 4 + 260 + 3 = 267, where the second entry of each broken pack begins.
  const size_t firstEnd = good.size();

  Bytes cutHeader = good;
  AddEntry(cutHeader, "cut", {1, 2, 3}, false);
  // 200 bytes are fewer than the 260 of the fixed header.
  cutHeader.resize(firstEnd + 200);

  Bytes cutData = good;
  AddEntry(cutData, "cut", Bytes(100, 1), false);
  // One byte short: the header claims 100 bytes and 99 remain.
  cutData.resize(cutData.size() - 1);

  Bytes lyingPacked = good;
  AddEntry(lyingPacked, "lie", Bytes(100, 1), true);
  // Sets the lowest and highest bytes of the packed size, which makes it more than 2 billion.
  lyingPacked[firstEnd + 260] = 0xFF;  // packed size far beyond the file
  lyingPacked[firstEnd + 263] = 0x7F;

  Bytes hugeUnpacked = good;
  AddEntry(hugeUnpacked, "huge", Bytes(100, 1), true);
  // The highest byte of the unpacked size, giving 0xF0000064, far above kMaxPackEntrySize. The
  // packed size stays true, so it is the unpacked size that gets the entry refused.
  hugeUnpacked[firstEnd + 259] = 0xF0;  // claims ~4 GiB unpacked

  // Under the entry cap, but 100 packed bytes cannot inflate to 200 MiB: the buffer for it
  // would be made and cleared before the stream is found short.
  Bytes overInflated = good;
  AddEntry(overInflated, "inflated", Bytes(100, 1), true);
  // Low byte first these four give 0x0C800000, which is 200 MiB and under the 256 MiB cap. Even a
  // stream of 100 bytes would be allowed only 100 * 1032 + 1024 = 104224, so the ratio check
  // refuses it.
  overInflated[firstEnd + 256] = 0;
  overInflated[firstEnd + 257] = 0;
  overInflated[firstEnd + 258] = 0x80;
  overInflated[firstEnd + 259] = 0x0C;

  Bytes cutPackedSize = good;
  AddEntry(cutPackedSize, "cut", Bytes(10, 1), true);
  // The 260-byte header is whole, but only 2 of the 4 bytes of the packed size follow, which
  // reaches the second length check.
  cutPackedSize.resize(firstEnd + 262);

  const struct {
    const char* name;
    Bytes pack;
  } cases[] = {{"cut header", cutHeader},
               {"cut data", cutData},
               {"packed size beyond the file", lyingPacked},
               {"huge unpacked size", hugeUnpacked},
               {"unpacked size beyond what the stream can give", overInflated},
               {"cut packed size", cutPackedSize}};
  for (const auto& c : cases) {
    size_t pos = 4;
    PackEntry e;
    const char* err = nullptr;
    // The intact first entry must still be read, which also brings pos to the broken one.
    ASSERT_EQ(NextPackEntry(c.pack.data(), c.pack.size(), pos, e, &err), PackStep::Entry) << c.name;
    EXPECT_STREQ(e.name, "good") << c.name;
    const size_t before = pos;
    EXPECT_EQ(NextPackEntry(c.pack.data(), c.pack.size(), pos, e, &err), PackStep::Broken) << c.name;
    // A broken entry leaves pos where it was, since NextPackEntry works on a copy and stores it
    // back only on success.
    EXPECT_EQ(pos, before) << c.name;
  }
}

TEST(PackEntries, CorruptOrShortStreamsDoNotUnpack) {
  const Bytes image(500, 3);
  Bytes corrupt = Pack();
  AddEntry(corrupt, "z", image, true);
  // Past the magic and the 264-byte header, this is the eleventh byte of the stream. The sizes
  // stay true, so NextPackEntry accepts the entry and the damage shows only when it is inflated.
  corrupt[4 + 264 + 10] ^= 0x55;

  Bytes wrongSize = Pack();
  AddEntry(wrongSize, "z", image, true);
  // 0x02F4 is 756, where the true size is 0x01F4. The stream itself inflates without error, so
  // only the comparison of the resulting length with the claimed size can fail it.
  wrongSize[4 + 256] = 0xF4;
  wrongSize[4 + 257] = 0x02;  // claims 756 bytes; the stream gives 500

  const struct {
    const char* name;
    Bytes pack;
  } cases[] = {{"corrupt stream", corrupt}, {"shorter than its size", wrongSize}};
  for (const auto& c : cases) {
    size_t pos = 4;
    PackEntry e;
    const char* err = nullptr;
    ASSERT_EQ(NextPackEntry(c.pack.data(), c.pack.size(), pos, e, &err), PackStep::Entry) << c.name;
    Bytes out;
    EXPECT_FALSE(UnpackEntry(e, out, &err)) << c.name;
    // UnpackEntry inflates into a buffer of its own and moves it out only on success, so a failure
    // leaves the caller's vector as it was.
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

TEST(AtoiClamped, BehavesLikeAtoi) {
  // The long numbers go beyond int and must stop at its limits. The parser holds the running value
  // at INT_MAX + 1 while it reads on, so further digits cannot overflow it, and INT_MIN can still
  // be reached.
  const struct {
    const char* text;
    int value;
  } cases[] = {{"200.9", 200},
               {"100px", 100},
               {" 0", 0},
               {"abc", 0},
               {"-12", -12},
               {"+7", 7},
               {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN},
               {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(AtoiClamped(c.text), c.value) << c.text;
}

// Passes the exact length, so the NUL that RapidXML needs must come from ParseAtlas's own buffer.
bool Parse(const std::string& text, std::vector<AtlasElement>& out, std::vector<std::string>& notes) {
  return ParseAtlas(text.data(), text.size(), out, notes);
}

TEST(ParseAtlas, TakesAttributesByPosition) {
  // The attribute names differ between the two elements, so only their order can give the values.
  // The text also has a byte order mark, another element before "bitmaps", an escaped ampersand, a
  // fraction that is cut to 40, a seventh attribute to ignore, and loose text between the
  // elements, which is passed over without a note.
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<other/>\n<bitmaps>\n"
      "  <b src=\"Graphics\\Reels\\LP3_Q.PNG\" r=\"Page&amp;1\" a=\"64\" b=\"8\" c=\"192\" d=\"40.5\" "
      "extra=\"x\"/>\n"
      "  text between elements\n"
      "  <anything q=\"B\" w=\"p\" e=\"0\" r=\"0\" t=\"10\" y=\"20\"/>\n"
      "</bitmaps>\n";
  std::vector<AtlasElement> out;
  std::vector<std::string> notes;
  ASSERT_TRUE(Parse(text, out, notes));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].source, "graphics\\reels\\lp3_q.png");
  EXPECT_EQ(out[0].resource, "Page&1");
  EXPECT_EQ(out[0].x1, 64);
  EXPECT_EQ(out[0].y1, 8);
  EXPECT_EQ(out[0].x2, 192);
  EXPECT_EQ(out[0].y2, 40);
  EXPECT_EQ(out[1].source, "b");
  EXPECT_TRUE(notes.empty());
}

TEST(ParseAtlas, ElementsThatCannotGiveASpriteAreSkipped) {
  // In order: five attributes, a width of -5, a width of 0, and a width of 4000000000. The last
  // doesn't fit in an int, so the subtraction has to be done in a wider type for the size limit to
  // catch it. The good element comes last to show that skipping doesn't stop the loop.
  const std::string text =
      "<bitmaps>"
      "<b s=\"few\" r=\"p\" x1=\"0\" y1=\"0\" x2=\"5\"/>"
      "<b s=\"inverted\" r=\"p\" x1=\"10\" y1=\"0\" x2=\"5\" y2=\"5\"/>"
      "<b s=\"empty\" r=\"p\" x1=\"5\" y1=\"5\" x2=\"5\" y2=\"9\"/>"
      "<b s=\"huge\" r=\"p\" x1=\"-2000000000\" y1=\"0\" x2=\"2000000000\" y2=\"5\"/>"
      "<b s=\"ok\" r=\"p\" x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/>"
      "</bitmaps>";
  std::vector<AtlasElement> out;
  std::vector<std::string> notes;
  ASSERT_TRUE(Parse(text, out, notes));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].source, "ok");
  // One note for each element left out.
  EXPECT_EQ(notes.size(), 4u);
}

TEST(ParseAtlas, LongValuesAreCut) {
  const std::string longName(300, 'a');
  const std::string text = "<bitmaps><b s=\"" + longName + "\" r=\"" + longName +
                           "\" x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/></bitmaps>";
  std::vector<AtlasElement> out;
  std::vector<std::string> notes;
  ASSERT_TRUE(Parse(text, out, notes));
  ASSERT_EQ(out.size(), 1u);
  // 300 characters are cut to 259, and the element is kept without being refused for its length.
  EXPECT_EQ(out[0].source.size(), 259u);
  EXPECT_EQ(out[0].resource.size(), 259u);
}

TEST(ParseAtlas, DocumentsWithoutElementsFail) {
  const char* const cases[] = {
      "<bitmaps><b s=\"x\"</bitmaps>",                                                // malformed
      "<Bitmaps><b s=\"a\" r=\"p\" x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/></Bitmaps>",  // case matters
      "",
      "<bitmaps>",
  };
  for (const char* text : cases) {
    std::vector<AtlasElement> out;
    std::vector<std::string> notes;
    EXPECT_FALSE(Parse(text, out, notes)) << text;
    EXPECT_TRUE(out.empty()) << text;
    // Each failure must leave a reason, whether the parser threw or no "bitmaps" element was
    // found.
    EXPECT_FALSE(notes.empty()) << text;
  }
}

}  // namespace
