#include "tools/datagen/raster.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using datagen::Canvas;
using datagen::Rgba;

bool Near(Rgba a, Rgba b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

std::string Text(Rgba c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a);
}

// A soft edge drawn on a clear picture must keep its own colour: with the colour mixed
// towards the clear pixel's black, every anti-aliased outline would show a dark fringe once
// the picture is drawn over something light.
TEST(Canvas, SoftEdgesOnClearPixelsKeepTheirColour) {
  Canvas c(40, 40, datagen::kClear);
  const Rgba gold{240, 200, 70, 255};
  c.Disc(20, 20, 12.3f, 12.3f, gold);
  int partial = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const Rgba p = c.At(x, y);
      if (p.a == 0 || p.a == 255) continue;
      ++partial;
      EXPECT_TRUE(Near({p.r, p.g, p.b, 255}, gold)) << x << "," << y << ": " << Text(p);
    }
  }
  EXPECT_GT(partial, 20) << "the edge is anti-aliased";
  EXPECT_TRUE(Near(c.At(20, 20), gold)) << "opaque inside";
  EXPECT_EQ(c.At(2, 2).a, 0) << "clear outside";
}

TEST(Canvas, ShapesCoverTheirOwnBoxes) {
  const Rgba red{255, 0, 0, 255};
  const struct {
    const char* what;
    void (*draw)(Canvas&, Rgba);
    int insideX, insideY, outsideX, outsideY;
  } rows[] = {
      {"box", [](Canvas& c, Rgba k) { c.Box(10, 10, 20, 10, 3, k); }, 12, 15, 12, 22},
      {"stroke", [](Canvas& c, Rgba k) { c.Stroke(5, 30, 35, 30, 6, k); }, 20, 32, 20, 35},
      {"polygon",
       [](Canvas& c, Rgba k) {
         c.Polygon({5, 5, 35, 5, 5, 35}, k);
       },
       10, 10, 30, 30},
      {"ball", [](Canvas& c, Rgba k) { c.Ball(20, 20, 10, k); }, 20, 20, 20, 32},
  };
  for (const auto& r : rows) {
    Canvas c(40, 40, datagen::kClear);
    r.draw(c, red);
    EXPECT_EQ(c.At(r.insideX, r.insideY).a, 255) << r.what;
    EXPECT_EQ(c.At(r.outsideX, r.outsideY).a, 0) << r.what;
  }
}

TEST(Canvas, DrawScalesAndBlendsAPicture) {
  Canvas src(10, 10, {0, 0, 255, 255});
  Canvas dst(40, 40, {255, 255, 255, 255});
  dst.Draw(src, 10, 10, 2.f);
  EXPECT_TRUE(Near(dst.At(15, 15), {0, 0, 255, 255})) << Text(dst.At(15, 15));
  EXPECT_TRUE(Near(dst.At(28, 28), {0, 0, 255, 255})) << "twice as large: " << Text(dst.At(28, 28));
  EXPECT_TRUE(Near(dst.At(32, 32), {255, 255, 255, 255})) << "and no larger: " << Text(dst.At(32, 32));
}

// Left, centred and right text sit in that order in the same box.
TEST(Canvas, TextAlignsInItsBox) {
  auto inkCentre = [](int align) {
    Canvas c(200, 30, datagen::kClear);
    if (!c.Text("AB", 0, 0, 200, 30, datagen::kWhite, 20, align)) return -1;
    long sum = 0, n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x)
        if (c.At(x, y).a > 128) sum += x, ++n;
    return n ? int(sum / n) : -1;
  };
  const int left = inkCentre(-1), centre = inkCentre(0), right = inkCentre(1);
  ASSERT_GE(left, 0) << "no DejaVu font (fonts-dejavu-core)";
  EXPECT_LT(left, 40);
  EXPECT_NEAR(centre, 100, 6);
  EXPECT_GT(right, 160);
}

}  // namespace

// A text is shrunk until it fits its box, and the box of what it painted (which the panels
// hold against their frames) lies in it.
TEST(Canvas, TextPaintsInsideItsBoxAndSaysWhere) {
  Canvas c(300, 100, datagen::kClear);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(c.Text("A LONG LABEL", 40, 20, 120, 60, datagen::kWhite));
  ASSERT_TRUE(c.LastTextInk(x0, y0, x1, y1));
  EXPECT_GE(x0, 40);
  EXPECT_LE(x1, 160);
  EXPECT_GE(y0, 20);
  EXPECT_LE(y1, 80);
  int outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) outside += c.At(x, y).a != 0 && !(x >= x0 && x < x1 && y >= y0 && y < y1);
  EXPECT_EQ(outside, 0) << "pixels painted outside the box it gives";
  EXPECT_FALSE(c.Text("", 40, 20, 120, 60, datagen::kWhite) && c.LastTextInk(x0, y0, x1, y1))
      << "an empty text paints nothing";
}
