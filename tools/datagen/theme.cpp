// The shared look of the generated art; see theme.h.
#include "tools/datagen/theme.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;

// Steps a linear congruential generator held in the caller's variable, so each call moves that
// seed on and the order of draws fixes the picture. The multiply relies on unsigned wrap-around.
// The low eight bits, the least random in such a generator, are shifted out, which leaves 24 bits
// that a float holds exactly.
unsigned Next(unsigned& seed) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 8) & 0xffffff;
}
// Both ends can occur: the divisor is the largest value Next returns, so the result runs from 0 to
// 1 inclusive.
float Unit(unsigned& seed) { return float(Next(seed)) / float(0xffffff); }

// Clamping comes before the cast because a float outside a byte's range has no defined conversion.
// Fractions are cut off (244 * 0.55 = 134.2 gives 134), and alpha stays as it was.
Rgba Scale(Rgba c, float f) {
  auto ch = [f](uint8_t v) { return uint8_t(std::clamp(v * f, 0.f, 255.f)); };
  return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

// An ellipse's outline drawn as short strokes, from angle a0 to a1 (radians, y down).
void Arc(Canvas& c, float cx, float cy, float rx, float ry, float a0, float a1, float width, Rgba colour) {
  // About one stroke for every 6 pixels along the longer radius, and at least 8 so that small arcs
  // still look round. Half a turn at radius 156 gives 490 / 6, or 81 strokes.
  const int steps = std::max(8, int(std::abs(a1 - a0) * std::max(rx, ry) / 6.f));
  float px = cx + rx * std::cos(a0), py = cy + ry * std::sin(a0);
  for (int i = 1; i <= steps; ++i) {
    // Each angle is worked out from i rather than added up, so rounding does not build up and the
    // last stroke ends at a1.
    const float a = a0 + (a1 - a0) * float(i) / float(steps);
    const float x = cx + rx * std::cos(a), y = cy + ry * std::sin(a);
    c.Stroke(px, py, x, y, width, colour);
    px = x;
    py = y;
  }
}

// A ring around a planet: the far half before the planet is drawn, the near half after.
void Ring(Canvas& c, float cx, float cy, float rx, float ry, float width, Rgba colour, bool nearHalf) {
  // With y pointing down, angles 0 to pi have a positive sine and lie below the centre, which is
  // the near side. The far half is dimmed to 0.7 so it recedes. Callers pass false, draw the body,
  // then pass true with the same geometry.
  if (nearHalf) {
    Arc(c, cx, cy, rx, ry, 0.f, kPi, width, colour);
  } else {
    Arc(c, cx, cy, rx, ry, kPi, 2 * kPi, width, Scale(colour, 0.7f));
  }
}

std::vector<float> Star(float cx, float cy, float outer, float inner, int points, float turn) {
  std::vector<float> xy;
  for (int i = 0; i < points * 2; ++i) {
    // Corners alternate between the outer and inner radius, so they sit half a point apart: 8
    // points make 16 corners, 22.5 degrees each. Taking off pi / 2 puts the first tip straight up
    // when turn is 0.
    const float a = turn + kPi * float(i) / float(points) - kPi / 2;
    const float r = i % 2 == 0 ? outer : inner;
    xy.push_back(cx + r * std::cos(a));
    xy.push_back(cy + r * std::sin(a));
  }
  return xy;
}

void Letter(Canvas& c, const std::string& text, float cx, float cy, float size) {
  const int box = int(size * 1.3f);
  Title(c, text, int(cx) - box, int(cy - size * 0.62f), 2 * box, int(size * 1.24f), palette::kInk, int(size));
}

}  // namespace

// Blends all four channels, alpha included: f = 0 gives a and f = 1 gives b. The difference is
// taken as int, so it may be negative: 200 towards 100 at 0.25 gives 175. Keep f within 0 to 1,
// since the result is not clamped.
Rgba Mix(Rgba a, Rgba b, float f) {
  auto m = [f](uint8_t p, uint8_t q) { return uint8_t(std::lround(p + (q - p) * f)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Rgba Alpha(Rgba c, uint8_t a) { return {c.r, c.g, c.b, a}; }

// The seed is a copy, so the same seed and canvas size repeat the same sky. Adding or removing a
// draw shifts everything that is placed after it.
void SpaceBackdrop(Canvas& c, unsigned seed, Rgba top, Rgba bottom) {
  const float w = float(c.Width()), h = float(c.Height());
  c.Gradient(0, 0, c.Width(), c.Height(), top, bottom);
  const Rgba kNebulae[] = {{120, 40, 160, 255}, {30, 90, 170, 255}, {170, 50, 110, 255}};
  for (int n = 0; n < 4; ++n) {
    const float x = Unit(seed) * w, y = Unit(seed) * h, r = (0.18f + 0.2f * Unit(seed)) * std::max(w, h);
    const Rgba tint = kNebulae[n % 3];
    // Five faint ellipses shrink towards one centre, so the middle gathers five layers and the
    // outermost band one, which gives the soft edge.
    for (int k = 5; k >= 1; --k) c.Disc(x, y, r * float(k) / 5.f, r * float(k) / 7.f, Alpha(tint, 9));
  }
  // One star for every 2400 pixels keeps the density equal at any size: 1920 x 1080 gets 864.
  const int stars = int(w * h / 2400.f);
  for (int i = 0; i < stars; ++i) {
    const float x = Unit(seed) * w, y = Unit(seed) * h;
    // Multiplying two draws favours small values, so large stars are rare. Sizes run from 0.6 to
    // 2.2, and the halo below needs a product above 0.75.
    const float size = 0.6f + 1.6f * Unit(seed) * Unit(seed);
    const uint8_t b = uint8_t(120 + 135 * Unit(seed));
    c.Disc(x, y, size, size, Rgba{b, b, uint8_t(std::min(255, b + 20)), 255});
    if (size > 1.8f) c.Disc(x, y, size * 3.f, size * 3.f, Rgba{180, 200, 255, 28});
  }
}

// Repeats the edge and rimWidth sums of Plate, so the two must change together. For a shorter side
// of 180 both terms reach their upper limits, 3 + 9 = 12.
float PlateInset(float w, float h) {
  return std::clamp(std::min(w, h) / 40.f, 1.5f, 3.f) + std::clamp(std::min(w, h) / 18.f, 2.5f, 9.f);
}

void Plate(Canvas& c, float x, float y, float w, float h, float radius, Rgba rim, Rgba top, Rgba bottom) {
  const float edge = std::clamp(std::min(w, h) / 40.f, 1.5f, 3.f);
  const float rimWidth = std::clamp(std::min(w, h) / 18.f, 2.5f, 9.f);
  // The layers go from the outside in, each covering the middle of the last. The corner radius
  // shrinks by the same amount as the box, which keeps the visible rim even around the corners.
  c.Box(x, y, w, h, radius, Rgba{0, 0, 0, 210});
  c.Box(x + edge, y + edge, w - 2 * edge, h - 2 * edge, radius - edge,
        {Mix(rim, palette::kInk, 0.45f), Scale(rim, 0.55f), y, y + h});
  const float in = edge + rimWidth;
  c.Box(x + in, y + in, w - 2 * in, h - 2 * in, radius - in, {top, bottom, y + in, y + h - in});
  // A gloss over the top 38% of the face. Its gradient reaches zero alpha at that same depth, so
  // no hard line shows across the plate.
  c.Box(x + in + 2, y + in + 1, w - 2 * in - 4, (h - 2 * in) * 0.38f, radius - in,
        {Rgba{255, 255, 255, 34}, Rgba{255, 255, 255, 0}, y + in, y + in + (h - 2 * in) * 0.38f});
}

void Inset(Canvas& c, float x, float y, float w, float h, float radius) {
  // The black border lies one pixel outside the given rectangle, so the caller has to leave room
  // for it. The light strip along the bottom edge makes the window look sunken.
  c.Box(x - 1, y - 1, w + 2, h + 2, radius + 1, Rgba{0, 0, 0, 255});
  c.Box(x, y, w, h, radius, {palette::kInset, Rgba{16, 20, 44, 255}, y, y + h});
  c.Box(x, y + h - 2, w, 2, 1, Rgba{120, 130, 190, 90});
}

void Title(Canvas& c, const std::string& text, int x, int y, int w, int h, Rgba colour, int maxSize,
           int align) {
  // Used only to size the shadow's offset, a sixteenth of the text size (54 gives 3) and at least
  // one pixel. Canvas::Text still receives maxSize unchanged, 0 included.
  const int size = maxSize > 0 ? maxSize : h;
  const int off = std::max(1, size / 16);
  c.Text(text, x + off, y + off, w, h, palette::kShadow, maxSize, align);
  c.Text(text, x, y, w, h, colour, maxSize, align);
}

void Button(Canvas& c, bool lit, const std::string& legend, Rgba colour) {
  const float w = float(c.Width()), h = float(c.Height());
  const float r = h * 0.24f;
  c.Box(0, 0, w, h, r, Rgba{0, 0, 0, 230});
  // Both states share the same outer boxes and legend area, so a button does not shift when its
  // light changes.
  if (lit) {
    c.Box(2, 2, w - 4, h - 4, r - 2, {Mix(colour, palette::kInk, 0.6f), Scale(colour, 0.6f), 2, h - 2});
    c.Box(6, 6, w - 12, h - 12, r - 5, {Mix(colour, palette::kInk, 0.18f), Scale(colour, 0.5f), 6, h - 6});
    c.Box(9, 8, w - 18, (h - 16) * 0.42f, r - 7,
          {Rgba{255, 255, 255, 90}, Rgba{255, 255, 255, 10}, 8, 8 + (h - 16) * 0.42f});
    Title(c, legend, 10, 8, c.Width() - 20, c.Height() - 16, palette::kInk, int(h * 0.36f));
  } else {
    c.Box(2, 2, w - 4, h - 4, r - 2, {Rgba{84, 86, 100, 255}, Rgba{40, 40, 50, 255}, 2, h - 2});
    // The colour is cut to a quarter and then moved 60% towards grey, leaving just a hint of which
    // button it is.
    c.Box(6, 6, w - 12, h - 12, r - 5,
          {Mix(Scale(colour, 0.25f), Rgba{40, 42, 52, 255}, 0.6f), Rgba{20, 20, 28, 255}, 6, h - 6});
    c.Text(legend, 10, 8, c.Width() - 20, c.Height() - 16, Rgba{118, 122, 138, 255}, int(h * 0.36f));
  }
}

void CellBackdrop(Canvas& c) {
  c.Gradient(0, 0, c.Width(), c.Height(), {22, 26, 66, 255}, {8, 8, 28, 255});
  // A fixed seed gives the same 18 specks on every cell of a given size.
  unsigned seed = 97;
  for (int i = 0; i < 18; ++i) {
    const float x = Unit(seed) * float(c.Width()), y = Unit(seed) * float(c.Height());
    c.Disc(x, y, 1.2f, 1.2f, Rgba{170, 180, 230, 120});
  }
  c.Frame(0, 0, c.Width(), c.Height(), 2, {48, 56, 120, 255});
  c.Frame(2, 2, c.Width() - 4, c.Height() - 4, 1, {12, 14, 36, 255});
}

void SymbolKey(Canvas& c, int symbol) {
  const Rgba kKeys[8] = {{200, 40, 40, 255},  {40, 80, 210, 255},  {40, 170, 60, 255},  {30, 190, 220, 255},
                         {190, 50, 190, 255}, {240, 140, 20, 255}, {230, 200, 40, 255}, {245, 245, 245, 255}};
  // Indexes the table directly, so symbol must be 0 to 7.
  const Rgba key = kKeys[symbol];
  // The top corners: the bottom of a cell is where a held reel's tag goes.
  for (const float x : {8.f, float(c.Width()) - 40.f}) {
    const float y = 8.f;
    c.Box(x, y, 32, 32, 9, Rgba{0, 0, 0, 220});
    c.Box(x + 2, y + 2, 28, 28, 8, Mix(key, palette::kInk, 0.45f));
    c.Box(x + 4, y + 4, 24, 24, 6, key);
  }
}

void AlienFace(Canvas& c, float cx, float cy, float r, Rgba skin, int eyes, float phase) {
  // A full sine over the cycle: phases 0 and 1 match, so the movement loops without a jump.
  const float wobble = std::sin(phase * 2 * kPi) * r * 0.08f;
  // Antennae.
  for (int side : {-1, 1}) {
    // Multiplying the wobble by side makes both tips swing outwards together and then inwards. The
    // stalks start inside the head's circle, and the head drawn afterwards hides their roots.
    const float tx = cx + side * (r * 0.55f + wobble), ty = cy - r * 1.28f;
    c.Stroke(cx + side * r * 0.3f, cy - r * 0.7f, tx, ty, r * 0.09f, Scale(skin, 0.75f));
    c.Ball(tx, ty, r * 0.14f, Mix(skin, palette::kGold, 0.5f));
  }
  c.Ball(cx, cy, r, skin);
  // Eyes blink once in a cycle.
  const float open = phase > 0.45f && phase < 0.55f ? 0.15f : 1.f;
  auto eye = [&](float ex, float ey, float er) {
    c.Disc(ex, ey, er, er * open, Rgba{250, 250, 240, 255});
    c.Disc(ex, ey + er * 0.1f, er * 0.55f, er * 0.55f * open, Rgba{10, 10, 20, 255});
    if (open > 0.5f) c.Disc(ex - er * 0.2f, ey - er * 0.15f, er * 0.18f, er * 0.18f, palette::kInk);
  };
  // Two eyes are plain dark ovals with a highlight, three use the white-and-pupil eye, and any
  // other count draws five.
  if (eyes == 2) {
    for (int side : {-1, 1}) {
      c.Disc(cx + side * r * 0.36f, cy - r * 0.08f, r * 0.25f, r * 0.36f * open, Rgba{8, 8, 18, 255});
      if (open > 0.5f) c.Disc(cx + side * r * 0.3f, cy - r * 0.2f, r * 0.07f, r * 0.1f, palette::kInk);
    }
  } else if (eyes == 3) {
    eye(cx - r * 0.46f, cy - r * 0.05f, r * 0.2f);
    eye(cx, cy - r * 0.3f, r * 0.22f);
    eye(cx + r * 0.46f, cy - r * 0.05f, r * 0.2f);
  } else {
    eye(cx, cy - r * 0.12f, r * 0.26f);
    eye(cx - r * 0.52f, cy - r * 0.34f, r * 0.14f);
    eye(cx + r * 0.52f, cy - r * 0.34f, r * 0.14f);
    eye(cx - r * 0.5f, cy + r * 0.2f, r * 0.13f);
    eye(cx + r * 0.5f, cy + r * 0.2f, r * 0.13f);
  }
  // The lower part of an ellipse, as y points down, which makes a smile; 0.2 radians are trimmed
  // from each end.
  Arc(c, cx, cy + r * 0.36f, r * 0.28f, r * 0.14f, 0.2f, kPi - 0.2f, r * 0.07f, Rgba{40, 10, 30, 255});
}

void Asteroid(Canvas& c, float cx, float cy, float r, unsigned seed) {
  std::vector<float> xy;
  constexpr int kPoints = 15;
  for (int i = 0; i < kPoints; ++i) {
    const float a = 2 * kPi * float(i) / kPoints;
    // Each corner lies at 84% to 100% of r, which roughens the outline without letting it leave
    // the circle.
    const float rr = r * (0.84f + 0.16f * Unit(seed));
    xy.push_back(cx + rr * std::cos(a));
    xy.push_back(cy + rr * std::sin(a));
  }
  c.Polygon(xy, {Rgba{164, 148, 130, 255}, Rgba{70, 60, 54, 255}, cy - r, cy + r});
  for (int k = 0; k < 5; ++k) {
    // Craters start a fifth of a turn apart and shift by at most 0.15 of a turn, so they keep
    // their order around the rock. The farthest dark edge is at 0.65 + 0.19 = 0.84 r, the shortest
    // a corner can be.
    const float a = 2 * kPi * (float(k) / 5.f + 0.15f * Unit(seed)), d = r * (0.3f + 0.35f * Unit(seed));
    const float cr = r * (0.09f + 0.1f * Unit(seed));
    const float x = cx + d * std::cos(a), y = cy + d * std::sin(a);
    // The pale disc goes first and slightly down and right, so the dark one leaves a lit lip on
    // that side.
    c.Disc(x + cr * 0.15f, y + cr * 0.15f, cr, cr, Rgba{196, 182, 160, 150});
    c.Disc(x, y, cr, cr, Rgba{60, 52, 46, 210});
  }
  // The glint that names the rock: two crystals catching the light.
  for (int k = 0; k < 2; ++k) {
    const float x = cx + r * (k ? 0.32f : -0.36f), y = cy + r * (k ? -0.34f : 0.28f),
                s = r * (k ? 0.2f : 0.15f);
    c.Polygon({x, y - s, x + s * 0.6f, y, x, y + s, x - s * 0.6f, y},
              {palette::kInk, palette::kCyan, y - s, y + s});
  }
}

void Symbol(Canvas& c, int symbol, float cx, float cy, float s, float phase) {
  const float pulse = 1.f + 0.05f * std::sin(phase * 2 * kPi);
  // X and Y turn symbol units into canvas pixels. They capture s by reference, so once s is
  // multiplied by the pulse below, positions grow along with sizes.
  auto X = [&](float v) { return cx + v * s; };
  auto Y = [&](float v) { return cy + v * s; };
  // At phase 0 the halo is skipped and the pulse is exactly 1, which gives the still reel picture.
  if (phase > 0.f) {
    // The clips' halo behind the symbol, breathing with the pulse.
    const float glow = 0.5f + 0.5f * std::sin(phase * 2 * kPi);
    for (int k = 4; k >= 1; --k) {
      // These radii take the pulse explicitly because s has not been scaled yet. At phase 0.25 the
      // pulse is 1.05 and the alpha 26.
      c.Disc(cx, cy, 120 * s * float(k) / 4.f * pulse, 100 * s * float(k) / 4.f * pulse,
             Rgba{255, 230, 140, uint8_t(10 + 16 * glow)});
    }
  }
  s *= pulse;
  switch (symbol) {
    case 0: {  // Q: the red moon
      c.Ball(X(0), Y(0), 96 * s, {220, 74, 60, 255});
      // Each row is a crater's x and y from the centre and its radius, in symbol units.
      const float craters[][3] = {{-44, -34, 17}, {38, 30, 21}, {-16, 56, 12}, {50, -44, 11}, {-58, 22, 10}};
      for (const auto& k : craters) {
        c.Disc(X(k[0] + 2), Y(k[1] + 2), k[2] * s, k[2] * s, Rgba{255, 150, 130, 110});
        c.Disc(X(k[0]), Y(k[1]), k[2] * s, k[2] * s, Rgba{120, 30, 30, 170});
      }
      Letter(c, "Q", X(0), Y(0), 120 * s);
      break;
    }
    case 1: {  // K: the blue ringed planet
      const Rgba ring{210, 226, 255, 255};
      Ring(c, X(0), Y(6), 156 * s, 36 * s, 13 * s, ring, false);
      c.Ball(X(0), Y(0), 82 * s, {70, 122, 240, 255});
      c.Disc(X(0), Y(-26), 70 * s, 9 * s, Rgba{150, 190, 255, 70});
      c.Disc(X(0), Y(24), 74 * s, 8 * s, Rgba{30, 60, 160, 90});
      Ring(c, X(0), Y(6), 156 * s, 36 * s, 13 * s, ring, true);
      Letter(c, "K", X(0), Y(-4), 112 * s);
      break;
    }
    case 2: {  // A: the green crystal
      // Six corners as flat x, y pairs, clockwise from the top. The edge loop below steps by two,
      // and its remainder joins the last corner to the first: i = 10 gives j = 0.
      const std::vector<float> gem = {X(0), Y(-108), X(84),  Y(-40), X(64),  Y(76),
                                      X(0), Y(110),  X(-64), Y(76),  X(-84), Y(-40)};
      c.Polygon(gem, {Rgba{140, 250, 170, 255}, Rgba{14, 110, 56, 255}, Y(-108), Y(110)});
      c.Polygon({X(0), Y(-108), X(84), Y(-40), X(0), Y(-6), X(-84), Y(-40)}, Rgba{230, 255, 235, 80});
      c.Polygon({X(0), Y(-6), X(64), Y(76), X(0), Y(110)}, Rgba{0, 40, 20, 70});
      for (size_t i = 0; i < gem.size(); i += 2) {
        const size_t j = (i + 2) % gem.size();
        c.Stroke(gem[i], gem[i + 1], gem[j], gem[j + 1], 4 * s, Rgba{220, 255, 230, 200});
      }
      Letter(c, "A", X(0), Y(8), 116 * s);
      break;
    }
    case 3:
      // The centre is 18 units low to make room for the antennae: at phase 0 the figure reaches
      // from about 101 above the middle to 102 below.
      AlienFace(c, X(0), Y(18), 84 * s, {60, 200, 244, 255}, 2, phase);
      break;
    case 4:
      AlienFace(c, X(0), Y(18), 84 * s, {196, 92, 236, 255}, 3, phase);
      break;
    case 5:
      AlienFace(c, X(0), Y(18), 84 * s, {252, 150, 40, 255}, 5, phase);
      break;
    case 6: {  // KZW: the golden saucer
      c.Disc(X(0), Y(48), 110 * s, 18 * s, Rgba{120, 220, 255, 60});
      c.Ball(X(0), Y(-26), 66 * s, {140, 214, 255, 255});
      // The hull is drawn after the dome and covers its lower part, so the dome seems to rise out
      // of it.
      c.Disc(X(0), Y(30), 150 * s, 34 * s, Rgba{110, 70, 14, 255});
      c.Disc(X(0), Y(16), 164 * s, 44 * s,
             {Rgba{255, 236, 150, 255}, Rgba{196, 132, 24, 255}, Y(-28), Y(60)});
      const Rgba kLights[] = {{255, 80, 80, 255}, {120, 255, 140, 255}, {90, 200, 255, 255}};
      for (int i = 0; i < 7; ++i) {
        const float lx = -120 + 40 * float(i);
        // Every third lamp is dark, and the pattern moves on seven times in a cycle. At shift 0
        // lamps 0, 3 and 6 are dark; at shift 1, lamps 2 and 5. A lamp's own colour never changes.
        const bool on = (i + int(phase * 7)) % 3 != 0;
        // Outer lamps sit higher to follow the curve of the hull: 36 in the middle, 26.4 at either
        // end.
        c.Disc(X(lx), Y(36 - std::abs(lx) * 0.08f), 7 * s, 7 * s,
               on ? kLights[i % 3] : Rgba{90, 60, 20, 255});
      }
      Title(c, "KZW", int(X(-110)), int(Y(-4)), int(220 * s), int(38 * s), Rgba{90, 40, 0, 255}, int(36 * s));
      break;
    }
    default: {  // the wild star
      // A cycle turns the star by 45 degrees, exactly one point of the eight-pointed shapes, so
      // they end looking as they began.
      const float turn = phase * kPi / 4;
      c.Polygon(Star(X(0), Y(-8), 110 * s, 66 * s, 10, turn), Rgba{255, 255, 255, 60});
      c.Polygon(Star(X(0), Y(-8), 102 * s, 56 * s, 8, turn),
                {Rgba{255, 120, 220, 255}, Rgba{255, 196, 40, 255}, Y(-106), Y(98)});
      c.Polygon(Star(X(0), Y(-8), 82 * s, 45 * s, 8, turn), Rgba{255, 255, 255, 40});
      c.Box(X(-116), Y(-30), 232 * s, 60 * s, 18 * s, Rgba{90, 10, 90, 220});
      Title(c, "WILD", int(X(-112)), int(Y(-30)), int(224 * s), int(60 * s), palette::kInk, int(54 * s));
      break;
    }
  }
}

Rgba LineColour(int line) {
  const Rgba kColours[] = {{255, 82, 82, 255},
                           {80, 236, 120, 255},
                           {90, 170, 255, 255},
                           {255, 214, 60, 255},
                           {236, 100, 255, 255}};
  // Numbers outside 1 to 5 take the nearest end's colour: 0 gives the first, 9 the last.
  return kColours[std::clamp(line, 1, 5) - 1];
}

void LineBadge(Canvas& c, int number, float cx, float cy, float radius, Rgba colour) {
  c.Disc(cx, cy, radius, radius, Rgba{0, 0, 0, 220});
  c.Disc(cx, cy, radius - 2, radius - 2, palette::kInk);
  // The discs leave a 2 pixel dark edge and a 3 pixel pale ring around the ball, so radius must be
  // more than 5.
  c.Ball(cx, cy, radius - 5, colour);
  const int r = int(radius);
  Title(c, std::to_string(number), int(cx) - r, int(cy) - r, 2 * r, 2 * r, Rgba{20, 10, 30, 255},
        int(radius * 1.3f));
}

void PotPlanet(Canvas& c, int pot, float cx, float cy, float r) {
  const Rgba kBodies[] = {{210, 128, 60, 255}, {196, 204, 220, 255}, {255, 206, 40, 255}};
  const char* const kNames[] = {"BRONZE", "SILVER", "GOLD"};
  // An index outside 0 to 2 is clamped, here and for the name below, so the colour and the name
  // always agree.
  const Rgba body = kBodies[std::clamp(pot, 0, 2)];
  const Rgba ring = Mix(body, palette::kInk, 0.5f);
  Ring(c, cx, cy + r * 0.1f, r * 1.0f, r * 0.24f, r * 0.07f, ring, false);
  c.Ball(cx, cy, r * 0.8f, body);
  Ring(c, cx, cy + r * 0.1f, r * 1.0f, r * 0.24f, r * 0.07f, ring, true);
  const int w = int(r * 1.1f), h = int(r * 0.3f);
  // The name goes on last, above the middle of the planet, where the near half of the ring does
  // not cross it.
  Title(c, kNames[std::clamp(pot, 0, 2)], int(cx) - w / 2, int(cy - r * 0.42f) - h / 2, w, h,
        Rgba{40, 20, 0, 255}, h);
}

}  // namespace datagen
