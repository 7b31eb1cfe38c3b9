// The texture packs and sprite atlases: every atlas picture the game names, drawn in the
// shared theme (theme.h) and composed for the place and state in which the game draws it,
// packed into DDS pages and cut out again by the atlas files.
//
// "globalbitmaps" holds all 200 pictures; "bitmapsC" and "bitmapsB4" hold the category's
// own main background (with a frame colour of its own) and first help page, which replace
// the global ones when the category atlas is read after the global one.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/pack_format.h"
#include "engine/graphics/sprite_ids.h"
#include "engine/graphics/sprite_sources.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/image_writers.h"
#include "tools/datagen/raster.h"
#include "tools/datagen/theme.h"

namespace datagen {
namespace {

using DrawFn = std::function<void(Canvas&)>;

// Pages hold pictures of one kind in one format; the mix of formats and of stored and zlib
// entries makes the game's own load go through every reader path.
enum class Group { Screens, Reels, Ui, Anims, Features };

struct Art {
  int id = 0;
  int w = 0, h = 0;  // design pixels = pack pixels
  Group group = Group::Ui;
  DrawFn draw;
  int shareWith = -1;  // reuse the rectangle of this id instead of a picture of its own
};

namespace pal = palette;

// Design pixels to window pixels, and the left shift game open gives every atlas picture.
constexpr float kToWindow = 0.7111111f;
constexpr float kShiftWindow = 170.f;
// A window position as a pixel of a picture placed at design (tableX, tableY).
float PicX(float windowX, int tableX) { return (windowX + kShiftWindow) / kToWindow - float(tableX); }
float PicY(float windowY, int tableY) { return windowY / kToWindow - float(tableY); }

// The reel cells' centres in the window (cell = row * 3 + reel).
constexpr float kCellX[3] = {246, 512, 777};
constexpr float kCellY[3] = {192, 377, 562};

// Whether every panel's label kept clear of its frame; the packs are not written otherwise.
std::atomic<bool> labelsFit{true};

// A label's letters on the plate's face, some five window pixels clear of its rim.
void CheckLabel(const Canvas& c, const std::string& label) {
  const int clear = int(std::ceil(PlateInset(float(c.Width()), float(c.Height())))) + 8;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!c.LastTextInk(x0, y0, x1, y1)) return;
  if (x0 >= clear && y0 >= clear && x1 <= c.Width() - clear && y1 <= c.Height() - clear) return;
  std::fprintf(stderr, "datagen: the label \"%s\" [%d,%d..%d,%d] runs onto the frame of its %d x %d panel\n",
               label.c_str(), x0, y0, x1, y1, c.Width(), c.Height());
  labelsFit = false;
}

void Panel(Canvas& c, Rgba rim, const std::string& title, const std::string& body = "") {
  const float r = float(std::min(c.Width(), c.Height())) / 7.f;
  Plate(c, 0, 0, float(c.Width()), float(c.Height()), r, rim);
  // Clear of the rim and its rounded corners by a few window pixels on every side.
  const int m = std::max(18, std::min(c.Width(), c.Height()) / 5);
  if (body.empty()) {
    Title(c, title, m, m, c.Width() - 2 * m, c.Height() - 2 * m, rim);
    CheckLabel(c, title);
  } else {
    const int titleH = (c.Height() - 2 * m) * 2 / 5;
    Title(c, title, m, m, c.Width() - 2 * m, titleH, rim);
    CheckLabel(c, title);
    Title(c, body, m, m + titleH, c.Width() - 2 * m, c.Height() - 2 * m - titleH, pal::kInk);
    CheckLabel(c, body);
  }
}

// The 1920-wide backgrounds show only the columns the window does after game open's shift
// (window x 0 to 1024); the rest is left clear, so no picture reaches past the window.
constexpr int kVisibleX0 = 240, kVisibleX1 = 1679;
void ClearOutsideWindow(Canvas& c) {
  c.FillRect(0, 0, kVisibleX0, c.Height(), kClear);
  c.FillRect(kVisibleX1, 0, c.Width() - kVisibleX1, c.Height(), kClear);
}

// The reel window of the 1920-wide backgrounds (design pixels before the shift): see-through
// inside, framed around.
constexpr int kReelWindowX0 = 405, kReelWindowX1 = 1515, kReelWindowY0 = 141, kReelWindowY1 = 921;

void MainBackground(Canvas& c, Rgba frame, const std::string& category) {
  SpaceBackdrop(c, 7);
  // Two far planets on the strips beside the reels.
  c.Ball(318, 330, 46, {120, 80, 200, 255});
  c.Ball(1610, 760, 34, {70, 160, 200, 255});
  c.Ball(1596, 250, 16, {210, 120, 80, 255});
  // The reel frame: a flat band of the frame colour between two bright edges.
  const float fx = kReelWindowX0 - 26, fy = kReelWindowY0 - 26;
  const float fw = kReelWindowX1 - kReelWindowX0 + 52, fh = kReelWindowY1 - kReelWindowY0 + 52;
  c.Box(fx - 3, fy - 3, fw + 6, fh + 6, 26, Rgba{0, 0, 0, 230});
  c.Box(fx, fy, fw, fh, 22, Mix(frame, pal::kInk, 0.5f));
  c.Box(fx + 3, fy + 3, fw - 6, fh - 6, 20, frame);
  c.FillRect(kReelWindowX0 - 3, kReelWindowY0 - 3, kReelWindowX1 - kReelWindowX0 + 6,
             kReelWindowY1 - kReelWindowY0 + 6, Mix(frame, pal::kInk, 0.5f));
  c.FillRect(kReelWindowX0, kReelWindowY0, kReelWindowX1 - kReelWindowX0, kReelWindowY1 - kReelWindowY0,
             kClear);
  // The dashboard band.
  c.Gradient(0, 940, c.Width(), 140, {34, 36, 60, 255}, {8, 8, 16, 255});
  c.FillRect(0, 940, c.Width(), 4, frame);
  // The stake value's window between TRANSFER and STAKE.
  const float sx0 = PicX(462, 0), sx1 = PicX(562, 0);
  Inset(c, sx0, PicY(679, 0), sx1 - sx0, PicY(724, 0) - PicY(679, 0), 10);
  c.Text("STAKE", int(sx0), int(PicY(727, 0)), int(sx1 - sx0), int(PicY(744, 0) - PicY(727, 0)), pal::kGold);
  // The title plaque in the free top centre, clear of the value boxes, HELP and the teasers.
  const float tx0 = PicX(300, 0), tx1 = PicX(740, 0), ty1 = PicY(52, 0);
  Plate(c, tx0, 4, tx1 - tx0, ty1 - 4, 24, frame);
  Title(c, "PLANET POTS", int(tx0) + 20, 10, int(tx1 - tx0) - 40, int(ty1 * 0.56f), pal::kGold);
  c.Text(category.empty() ? "5 WIN LINES" : "CATEGORY " + category + "  \xB7  5 WIN LINES", int(tx0) + 20,
         int(10 + ty1 * 0.56f), int(tx1 - tx0) - 40, int(ty1 * 0.3f), pal::kInk);
  ClearOutsideWindow(c);
}

void ReelsBackground(Canvas& c) {
  c.Fill({6, 6, 20, 255});
  // Each reel's column at its cells, with a gold hairline between the reels.
  for (int reel = 0; reel < 3; ++reel) {
    const float x0 = PicX(kCellX[reel] - 126, 400);
    c.Gradient(int(x0), 13, 356, 780, {18, 20, 54, 255}, {10, 10, 30, 255});
  }
  for (int gap = 0; gap < 2; ++gap) {
    const float x = PicX(kCellX[gap] + 126, 400) + 8;
    c.FillRect(int(x), 13, 2, 780, Alpha(pal::kGoldDeep, 255));
  }
}

// The value boxes: a window for the value the game prints and the box's name below it.
// The window reaches below the value's descenders (the "p" of "50p").
void ValueBox(Canvas& c, const std::string& label) {
  Plate(c, 0, 0, float(c.Width()), float(c.Height()), 16);
  Inset(c, 10, 9, float(c.Width() - 20), float(c.Height()) * 0.66f, 8);
  c.Text(label, 8, int(c.Height() * 0.77f), c.Width() - 16, int(c.Height() * 0.19f), pal::kGold);
}

// A wild-teaser mark above a reel: clear at the top so the value boxes above stay apart.
void TeaserMark(Canvas& c) {
  constexpr float kTop = 16;
  const float w = float(c.Width()), h = float(c.Height()) - kTop;
  c.Box(36, kTop, w - 72, h, h / 2, Rgba{0, 0, 0, 200});
  c.Box(38, kTop + 2, w - 76, h - 4, h / 2 - 2,
        {Rgba{255, 150, 230, 255}, Rgba{150, 30, 140, 255}, kTop, kTop + h});
  for (float x : {58.f, w - 58.f}) {
    std::vector<float> star;
    for (int i = 0; i < 10; ++i) {
      const float a = 3.14159265f * float(i) / 5.f - 3.14159265f / 2;
      const float r = i % 2 ? 7.f : 16.f;
      star.push_back(x + r * std::cos(a));
      star.push_back(kTop + h / 2 + r * std::sin(a));
    }
    c.Polygon(star, pal::kGold);
  }
  Title(c, "WILD TEASER", 80, int(kTop) + 4, int(w) - 160, int(h) - 8, pal::kInk);
}

// A win line through the centres of the cells it pays, with its number at both reel edges.
void WinLine(Canvas& c, int line, int tableX, int tableY) {
  const int kRows[5][3] = {{1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {0, 1, 2}, {2, 1, 0}};
  const Rgba colour = LineColour(line);
  constexpr float kBadge = 19;
  float xs[5], ys[5];
  xs[0] = PicX(104, tableX);
  xs[4] = PicX(919, tableX);
  for (int reel = 0; reel < 3; ++reel) {
    xs[reel + 1] = PicX(kCellX[reel], tableX);
    ys[reel + 1] = PicY(kCellY[kRows[line - 1][reel]], tableY);
  }
  ys[0] = ys[1];
  ys[4] = ys[3];
  const Rgba glow = Alpha(colour, 70), core = colour, light = Mix(colour, pal::kInk, 0.6f);
  for (int i = 0; i < 4; ++i) c.Stroke(xs[i], ys[i], xs[i + 1], ys[i + 1], 26, glow);
  for (int i = 0; i < 4; ++i) c.Stroke(xs[i], ys[i], xs[i + 1], ys[i + 1], 14, core);
  for (int i = 0; i < 4; ++i) c.Stroke(xs[i], ys[i], xs[i + 1], ys[i + 1], 4, light);
  // A badge may not reach past the picture's top edge.
  for (int end : {0, 4}) LineBadge(c, line, xs[end], std::max(ys[end], kBadge + 1), kBadge, colour);
}

// A reel column's looping frame: a glowing border whose brightness follows `phase`.
void ColumnOverlay(Canvas& c, Rgba colour, int phase) {
  const float w = float(c.Width()), h = float(c.Height());
  const float f = 0.5f + 0.5f * std::sin(float(phase) / 5.f * 2 * 3.14159265f);
  for (int k = 0; k < 4; ++k) {
    const float in = float(k) * 3;
    const uint8_t a = uint8_t((110 + 145 * f) * (4 - k) / 4);
    c.Box(in, in, w - 2 * in, 6, 3, Alpha(colour, a));
    c.Box(in, h - in - 6, w - 2 * in, 6, 3, Alpha(colour, a));
    c.Box(in, in, 6, h - 2 * in, 3, Alpha(colour, a));
    c.Box(w - in - 6, in, 6, h - 2 * in, 3, Alpha(colour, a));
  }
}

// Help pages: 1100 x 780 design at (406, 141). The page buttons are drawn at the hit areas
// the game gives them after game open's moves (window pixels: PREVIOUS 154-231 x 577-618,
// NEXT 788-865 x 577-618, EXIT 785-888 x 117-163).
constexpr int kHelpX = 406, kHelpY = 141;

void HelpButton(Canvas& c, float wx0, float wy0, float wx1, float wy1, const std::string& legend,
                Rgba colour) {
  const float x0 = PicX(wx0, kHelpX) - 6, y0 = PicY(wy0, kHelpY) - 6;
  const float x1 = PicX(wx1, kHelpX) + 6, y1 = PicY(wy1, kHelpY) + 6;
  Canvas b(int(x1 - x0), int(y1 - y0), kClear);
  Button(b, true, legend, colour);
  c.Draw(b, x0, y0, 1.f);
}

void HelpFrame(Canvas& c, int page, const std::string& title) {
  Plate(c, 0, 0, float(c.Width()), float(c.Height()), 40, pal::kCyan, {20, 30, 70, 255}, {8, 10, 30, 255});
  Title(c, title, 60, 22, 700, 62, pal::kGold, 0, -1);
  c.Text(std::to_string(page) + " / 7", 780, 36, 130, 36, pal::kMuted, 0, 1);
  HelpButton(c, 154, 577, 231, 618, "< PREV", {60, 110, 220, 255});
  HelpButton(c, 788, 577, 865, 618, "NEXT >", {40, 170, 80, 255});
  HelpButton(c, 785, 117, 888, 163, "EXIT", {200, 50, 50, 255});
}

// A paragraph in one size, left-aligned, `lineH` pixels a line at most.
void Lines(Canvas& c, const std::vector<std::string>& lines, int x, int y, int w, int lineH, Rgba colour) {
  std::string text;
  for (const auto& l : lines) text += (text.empty() ? "" : "\n") + l;
  c.Text(text, x, y, w, lineH * int(lines.size()), colour, lineH * 7 / 10, -1);
}

void MiniCell(Canvas& c, int symbol, float cx, float cy, float scale) {
  Canvas cell(int(356 * scale), int(260 * scale), kClear);
  CellBackdrop(cell);
  Symbol(cell, symbol, cell.Width() / 2.f, cell.Height() / 2.f, scale);
  c.Draw(cell, cx - cell.Width() / 2.f, cy - cell.Height() / 2.f, 1.f);
}

void HelpPage(Canvas& c, int page, const std::string& category) {
  const Rgba ink = pal::kInk;
  switch (page) {
    case 1: {
      HelpFrame(c, 1, "HOW TO PLAY");
      Lines(
          c,
          {"Choose your stake with STAKE, then press START.", "The reels spin and stop on the game's result.",
           "Three of a kind on a win line pays the prize shown",
           "for it on the top screen; the wild stands in for any symbol.",
           "COLLECT pays out your bank; TRANSFER moves it to credit.",
           "AUTOPLAY plays game after game until you press it again."},
          70, 120, 960, 50, ink);
      if (!category.empty()) c.Text("Category " + category, 70, 430, 600, 40, pal::kCyan, 32, -1);
      // The labels around the two values the game prints here (window 447, 583-602 and
      // 649, 627-646).
      const float my0 = PicY(581, kHelpY), my1 = PicY(604, kHelpY);
      c.Text("Maximum prize \xA3", 190, int(my0), int(PicX(444, kHelpX)) - 190, int(my1 - my0), pal::kGold, 0,
             1);
      const float ry0 = PicY(625, kHelpY), ry1 = PicY(648, kHelpY);
      c.Text("Return to player", 190, int(ry0), int(PicX(645, kHelpX)) - 190, int(ry1 - ry0), pal::kGold, 0,
             1);
      break;
    }
    case 2: {
      HelpFrame(c, 2, "THE FIVE WIN LINES");
      for (int line = 1; line <= 5; ++line) {
        const int kRows[5][3] = {{1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {0, 1, 2}, {2, 1, 0}};
        const float gx = 70 + float(line - 1) * 196, gy = 150, cw = 56, ch = 44;
        c.Box(gx - 8, gy - 8, cw * 3 + 16, ch * 3 + 16, 10, Rgba{0, 0, 0, 200});
        for (int r = 0; r < 3; ++r)
          for (int k = 0; k < 3; ++k)
            c.Box(gx + k * cw + 2, gy + r * ch + 2, cw - 4, ch - 4, 6, Rgba{30, 36, 90, 255});
        for (int k = 0; k < 2; ++k) {
          c.Stroke(gx + cw * (k + 0.5f), gy + ch * (kRows[line - 1][k] + 0.5f), gx + cw * (k + 1.5f),
                   gy + ch * (kRows[line - 1][k + 1] + 0.5f), 8, LineColour(line));
        }
        LineBadge(c, line, gx + cw * 1.5f, gy + ch * 3 + 40, 22, LineColour(line));
      }
      Lines(c,
            {"Every game plays all five lines at the one stake.",
             "A line pays when its three cells show three of a kind,",
             "counting the wild as any symbol. Each winning line is",
             "shown in turn and its prizes are added together."},
            70, 430, 960, 50, ink);
      break;
    }
    case 3: {
      HelpFrame(c, 3, "SYMBOLS AND PRIZES");
      const int kOrder[] = {6, 5, 4, 3, 2, 1, 0};
      for (int i = 0; i < 7; ++i) {
        MiniCell(c, kOrder[i], 130 + float(i) * 140, 190, 0.36f);
      }
      c.Text("HIGHEST", 60, 260, 200, 30, pal::kGold, 26, -1);
      c.Text("LOWEST", 880, 260, 180, 30, pal::kGold, 26, 1);
      MiniCell(c, 7, 160, 380, 0.5f);
      Lines(c,
            {"The wild stands in for every symbol on a line.",
             "Three of a kind pays; the top screen shows each", "symbol's prize at the stake in play."},
            290, 320, 780, 46, ink);
      Lines(c,
            {"Prizes change with the stake: a higher stake pays more.",
             "No game pays more than the maximum prize."},
            70, 500, 960, 46, ink);
      break;
    }
    case 4: {
      HelpFrame(c, 4, "WILD TEASERS AND FEATURES");
      Canvas mark(360, 62, kClear);
      TeaserMark(mark);
      c.Draw(mark, 70, 120, 1.f);
      Lines(c,
            {"A wild teaser lights above a reel.", "Three teasers in a game without a line win",
             "start a feature, one of three:", "  PICK A REEL free spins,",
             "  the GLINTROCK BONUS asteroid pick,", "  or the PLANET POTS bonus."},
            70, 210, 960, 52, ink);
      break;
    }
    case 5: {
      HelpFrame(c, 5, "PICK A REEL");
      for (int k = 0; k < 3; ++k) MiniCell(c, 7, 760, 170 + float(k) * 98, 0.36f);
      Lines(c,
            {"A selector steps over the reels:", "touch one, or one is picked for you",
             "after 30 seconds; sometimes two.", "Each picked reel turns wild and is held",
             "while the others spin free until a win,", "and a few spins more at times."},
            70, 120, 620, 52, ink);
      Lines(c, {"Every win is shown line by line and added to your win."}, 70, 470, 960, 50, ink);
      break;
    }
    case 6: {
      HelpFrame(c, 6, "GLINTROCK BONUS AND PLANET POTS");
      Asteroid(c, 920, 180, 62, 5);
      AlienFace(c, 920, 340, 50, {90, 210, 110, 255}, 2);
      Lines(c,
            {"24 asteroids fly in: touch three of them.", "Each shows a cash prize; an alien sends a",
             "shock wave that opens up to three more.",
             "Or the first touch opens the PLANET POTS:", "planets zoom in and the last is your pot,",
             "BRONZE, SILVER or GOLD. GOLD pays the", "maximum prize. The pots grow with play."},
            70, 120, 760, 50, ink);
      break;
    }
    default: {
      HelpFrame(c, 7, "AUTOPLAY AND REPEAT CHANCE");
      PotPlanet(c, 2, 900, 240, 90);
      Lines(
          c,
          {"AUTOPLAY starts games one after another at", "the stake in play while credit lasts; press it",
           "again to stop.", "After a GOLD pot the next game may offer the",
           "REPEAT CHANCE: press START to stop the two", "pictures; a repeat pays the maximum prize again."},
          70, 120, 740, 52, ink);
      break;
    }
  }
}

// The art of the global pack, in the order it is drawn and packed in (the order places each
// picture on its page).
struct ArtList {
  std::vector<Art> arts;
  void Add(int id, int w, int h, Group g, DrawFn fn) { arts.push_back({id, w, h, g, std::move(fn), -1}); }
  // A picture shown from another's rectangle of the atlas.
  void Share(int id, int with) { arts.push_back({id, 0, 0, Group::Ui, nullptr, with}); }
};

// The main screen's and the reels' backgrounds, and the second screen.
void ScreenArt(ArtList& a) {
  a.Add(kMainBackgroundSprite, 1920, 1080, Group::Screens,
        [](Canvas& c) { MainBackground(c, pal::kGold, ""); });
  a.Add(kReelBackgroundSprite, 1120, 800, Group::Screens, ReelsBackground);
  // The second screen: the pots across the top (values printed by the game in the boxes),
  // the caption below them, and a light card behind the paytable's dark grey prices with
  // three of each symbol beside the price it pays.
  a.Add(kSecondScreenBackgroundSprite, 1920, 1080, Group::Screens, [](Canvas& c) {
    SpaceBackdrop(c, 11, {20, 4, 44, 255}, {4, 14, 44, 255});
    const float x0 = PicX(40, 0), x1 = PicX(990, 0);
    Title(c, "PLANET POTS", int(x0), int(PicY(232, 0)), int(x1 - x0), int(PicY(292, 0) - PicY(232, 0)),
          pal::kCyan);
    c.Text("THREE IN A LINE PAYS", int(x0), int(PicY(296, 0)), int(x1 - x0), int(PicY(322, 0) - PicY(296, 0)),
           pal::kGold);
    const float cy0 = PicY(340, 0), cy1 = PicY(604, 0);
    Plate(c, PicX(96, 0), cy0, PicX(1004, 0) - PicX(96, 0), cy1 - cy0, 30, pal::kGold, {236, 238, 246, 255},
          {196, 202, 222, 255});
    // Rows: each price's window top and bottom, by symbol (Q K A, blue, 3 and 5 eyes, KZW).
    struct Row {
      int symbol;
      float top, bottom;
      bool left;
    };
    const Row kRows[] = {{0, 538, 580, false}, {1, 479, 521, false}, {2, 417, 459, false},
                         {3, 363, 405, false}, {4, 524, 572, true},  {5, 441, 489, true},
                         {6, 368, 416, true}};
    for (const Row& r : kRows) {
      const float mid = PicY((r.top + r.bottom) / 2, 0);
      const float scale = 0.17f;
      const float cw = 356 * scale + 6;
      const float first = r.left ? PicX(122, 0) : PicX(812, 0);
      for (int k = 0; k < 3; ++k) MiniCell(c, r.symbol, first + cw * (float(k) + 0.5f), mid, scale);
    }
    c.Text("BRONZE AND SILVER GROW WITH PLAY  \xB7  GOLD PAYS THE MAXIMUM PRIZE", int(x0), int(PicY(640, 0)),
           int(x1 - x0), int(PicY(664, 0) - PicY(640, 0)), pal::kMuted);
    ClearOutsideWindow(c);
  });
}

// The value boxes, the teaser marks, the demo menu, the dashboard's buttons and the offers and
// notices over the main screen.
void DashboardArt(ArtList& a) {
  // The pot boxes: the value window on top, where the game prints the value, and the name
  // below it.
  a.Add(kPotBoxSprite, 230, 130, Group::Ui, [](Canvas& c) {
    Plate(c, 0, 0, 230, 130, 20, {220, 150, 90, 255});
    Inset(c, 10, 9, 210, 74, 10);
    c.Text("POT", 10, 90, 210, 32, pal::kGold);
  });
  a.Add(kJackpotBoxSprite, 400, 152, Group::Ui, [](Canvas& c) {
    Plate(c, 0, 0, 400, 152, 24);
    Inset(c, 6, 9, 388, 96, 12);
    c.Text("JACKPOT", 10, 110, 380, 36, pal::kGold);
  });
  const char* const kValueBoxes[] = {"BANK", "CREDIT", "WIN"};
  for (int i = 0; i < 3; ++i) {
    const std::string label = kValueBoxes[i];
    a.Add(kBankPanelSprite + i, 140, 80, Group::Ui, [label](Canvas& c) { ValueBox(c, label); });
  }
  for (int i = 0; i < kReelMarkSprites; ++i) a.Add(kReelMarkSprite + i, 360, 62, Group::Ui, TeaserMark);
  // The demo menu opens at window x 715: no wider than the window leaves.
  a.Add(kDemoMenuSprite, 430, 800, Group::Features, [](Canvas& c) {
    Plate(c, 0, 0, 430, 800, 30, {230, 90, 90, 255});
    Title(c, "DEMO OPTIONS", 24, 16, 382, 60, {255, 160, 160, 255});
  });
  // Dashboard buttons: each as wide as leaves a gap before the next one at its place (window
  // x 120, 233, 344, 566, 677, 790; the stake value sits in 462-562).
  struct ButtonArt {
    int on;
    int w, h;
    const char* legend;
    Rgba colour;
  };
  const ButtonArt kButtons[] = {{kAutoplayButtonSprite, 146, 124, "AUTO", {40, 130, 220, 255}},
                                {kCollectButtonSprite, 146, 124, "COLLECT", {220, 150, 30, 255}},
                                {kTransferButtonSprite, 157, 124, "TRANSFER", {160, 70, 210, 255}},
                                {kStakeButtonSprite, 146, 124, "STAKE", {30, 170, 160, 255}},
                                {kExitButtonSprite, 146, 124, "EXIT", {210, 50, 50, 255}},
                                {kHelpButtonSprite, 112, 60, "HELP", {70, 100, 220, 255}},
                                {kStartButtonSprite, 183, 124, "START", {40, 190, 60, 255}}};
  for (const auto& b : kButtons) {
    const std::string legend = b.legend;
    const Rgba colour = b.colour;
    a.Add(b.on, b.w, b.h, Group::Ui, [=](Canvas& c) { Button(c, true, legend, colour); });
    if (b.on == kAutoplayButtonSprite) continue;
    a.Add(b.on + 1, b.w, b.h, Group::Ui, [=](Canvas& c) { Button(c, false, legend, colour); });
  }
  // AUTOPLAY's second picture is the one it shows lit while autoplay runs (unlit it shows the
  // first, faded): lit, in the colour of a running game, offering to stop.
  a.Add(kAutoplayRunningSprite, 146, 124, Group::Ui, [](Canvas& c) {
    Button(c, true, "STOP\nAUTO", {230, 140, 20, 255});
  });
  // The collect-or-transfer offer at window (433, 142); the game prints the win at window
  // x 420-633 near its bottom.
  a.Add(kWinChoicePanelSprite, 700, 320, Group::Features, [](Canvas& c) {
    Plate(c, 0, 0, 700, 320, 40, pal::kCyan);
    Title(c, "YOUR WIN", 30, 24, 640, 70, pal::kGold);
    c.Text("COLLECT IT OR TRANSFER IT TO CREDIT", 30, 110, 640, 40, pal::kInk);
    Inset(c, 8, 242, 300, 66, 12);
  });
  // The messages that bounce about the window while there is no credit. The game keeps the
  // whole picture inside the window, so its clear margins keep the message itself below the
  // value boxes (window y 60 on) and above the dashboard (down to y 668) wherever it is.
  auto bouncing = [](Rgba rim, const std::string& text) {
    return [rim, text](Canvas& c) {
      Canvas message(340, 110, kClear);
      Panel(message, rim, text);
      c.Draw(message, 0, 85, 1.f);
    };
  };
  a.Add(kCreditNoBankSprite, 340, 336, Group::Ui, bouncing({255, 110, 200, 255}, "INSERT CREDIT"));
  a.Add(kCreditWithBankSprite, 340, 336, Group::Ui, bouncing(pal::kCyan, "COLLECT OR\nTRANSFER"));
}

// The reel cells and symbols, and the win lines with their badges and pips.
void ReelArt(ArtList& a) {
  a.Add(kBlankCellSprite, 356, 260, Group::Reels, CellBackdrop);
  for (int s = 0; s < kSymbolSprites; ++s) {
    a.Add(kFirstSymbolSprite + s, 356, 260, Group::Reels, [s](Canvas& c) {
      CellBackdrop(c);
      SymbolKey(c, s);
      Symbol(c, s, 178, 130, 0.92f);
    });
  }
  for (int n = 1; n <= kLineNumberSprites; ++n) {
    a.Add(kFirstLineNumberSprite + n - 1, 64, 64, Group::Ui,
          [n](Canvas& c) { LineBadge(c, n, 32, 32, 30, LineColour((n - 1) % 5 + 1)); });
  }
  const int kLineTable[kWinLineSprites][2] = {{365, 516}, {369, 248}, {369, 762}, {365, 248}, {365, 248}};
  for (int n = 1; n <= kWinLineSprites; ++n) {
    const int h = n <= 3 ? 62 : 570;
    a.Add(kFirstWinLineSprite + n - 1, 1190, h, Group::Features,
          [n, kLineTable](Canvas& c) { WinLine(c, n, kLineTable[n - 1][0], kLineTable[n - 1][1]); });
  }
  for (int i = 0; i < kWinPipSprites; ++i) {
    a.Add(kFirstWinPipSprite + i, 40, 40, Group::Ui, [i](Canvas& c) {
      c.Ball(20, 20, 18, pal::kGold);
      const float d = 9;
      const float ys[3][2] = {{0, 0}, {-d, d}, {d, -d}};
      c.Stroke(11, 20 + ys[i][0], 29, 20 + ys[i][1], 4, pal::kGoldDeep);
    });
  }
}

// The animations' frames: pick-a-reel's hold overlay and selector, the explosion, the coin and
// the wild. Long overlays reuse a few distinct pictures, so the pages stay small.
void AnimationArt(ArtList& a) {
  for (int n = 0; n < kPickAnimFrames; ++n) {
    if (n < 5) {
      a.Add(kHoldOverlaySprite + n, 376, 780, Group::Anims,
            [n](Canvas& c) { ColumnOverlay(c, pal::kGold, n); });
      a.Add(kSelectorSprite + n, 376, 780, Group::Anims, [n](Canvas& c) { ColumnOverlay(c, pal::kCyan, n); });
    } else {
      a.Share(kHoldOverlaySprite + n, kHoldOverlaySprite + n % 5);
      a.Share(kSelectorSprite + n, kSelectorSprite + n % 5);
    }
  }
  for (int k = 0; k < kExplosionFrames; ++k) {
    if (k < 10) {
      a.Add(kExplosionSprite + k, 240, 176, Group::Anims, [k](Canvas& c) {
        const float f = float(k) / 9.f;
        const float r = 20 + 66 * f;
        const uint8_t fade = uint8_t(255 * (1 - 0.7f * f));
        c.Disc(120, 88, r * 1.3f, r, Rgba{255, 90, 20, uint8_t(fade * 0.6f)});
        c.Disc(120, 88, r, r * 0.78f, Rgba{255, 170, 40, fade});
        c.Disc(120, 88, r * 0.55f, r * 0.42f, Rgba{255, 250, 200, fade});
        unsigned seed = 41;
        for (int i = 0; i < 12; ++i) {
          seed = seed * 1103515245u + 12345u;
          const float angle = float((seed >> 8) % 628) / 100.f;
          const float d = r * (1.1f + 0.3f * float(i % 3));
          c.Disc(120 + d * std::cos(angle) * 1.2f, 88 + d * std::sin(angle) * 0.8f, 3, 3,
                 Rgba{255, 230, 150, fade});
        }
      });
    } else {
      a.Share(kExplosionSprite + k, kExplosionSprite + k % 10);
    }
  }
  for (int n = 0; n <= kLastCoinSprite - kFirstCoinSprite; ++n) {
    a.Add(kFirstCoinSprite + n, 90, 90, Group::Anims, [n](Canvas& c) {
      const float rx = std::max(4.f, 43.f * std::abs(5 - n) / 5.f);
      c.Disc(45, 45, rx, 43, Rgba{170, 110, 10, 255});
      c.Disc(45, 45, std::max(2.f, rx - 5), 38, {Rgba{255, 240, 150, 255}, Rgba{220, 150, 20, 255}, 7, 83});
      if (rx > 24) c.Text("\xA3", int(45 - rx), 14, int(2 * rx), 62, Rgba{140, 90, 0, 255});
    });
  }
  for (int k = 0; k < kWildAnimFrames; ++k) {
    a.Add(kWildAnimSprite + k, 356, 260, Group::Reels, [k](Canvas& c) {
      CellBackdrop(c);
      SymbolKey(c, 7);
      Symbol(c, 7, 178, 130, 0.92f, float(k) / float(kWildAnimFrames) + 0.001f);
    });
  }
}

// The features' pictures: the win box, the asteroid and pots bonuses, pick-a-reel, the
// feature panels and the repeat chance.
void FeatureArt(ArtList& a) {
  a.Add(kWinBoxSprite, 260, 84, Group::Features, [](Canvas& c) {
    Plate(c, 0, 0, 260, 84, 20);
    Inset(c, 12, 11, 236, 62, 10);
  });
  a.Add(kAlienSprite, 300, 230, Group::Features, [](Canvas& c) {
    AlienFace(c, 150, 140, 76, {90, 210, 110, 255}, 2);
  });
  // Small enough that a turning, drifting rock stays inside its 170 x 124 cell.
  a.Add(kAsteroidSprite, 150, 150, Group::Features, [](Canvas& c) { Asteroid(c, 75, 75, 70, 3); });
  // The title stays above the picks badge (window y 64).
  a.Add(kAsteroidBackgroundSprite, 1920, 1080, Group::Screens, [](Canvas& c) {
    SpaceBackdrop(c, 23, {2, 2, 18, 255}, {36, 20, 8, 255});
    Title(c, "GLINTROCK BONUS", int(PicX(150, 0)), 6, int(PicX(874, 0) - PicX(150, 0)), int(PicY(58, 0)) - 8,
          {255, 206, 90, 255});
    ClearOutsideWindow(c);
  });
  a.Add(kAsteroidPromptSprite, 700, 72, Group::Features,
        [](Canvas& c) { Panel(c, pal::kGold, "PICK A GLINTROCK"); });
  for (int n = 0; n < kPicksBadgeSprites; ++n) {
    a.Add(kFirstPicksBadgeSprite + n, 460, 84, Group::Features, [n](Canvas& c) {
      Panel(c, pal::kCyan, std::to_string(n) + (n == 1 ? " PICK LEFT" : " PICKS LEFT"));
    });
  }
  // The tag under a held reel: thin, so the bottom symbol shows above it.
  a.Add(kHeldLabelSprite, 180, 30, Group::Features, [](Canvas& c) {
    c.Box(0, 0, 180, 30, 15, Rgba{0, 0, 0, 220});
    c.Box(2, 2, 176, 26, 13, {Rgba{255, 226, 120, 255}, Rgba{200, 130, 20, 255}, 2, 28});
    c.Text("HELD", 10, 2, 160, 26, Rgba{60, 30, 0, 255});
  });
  a.Add(kPotsBackgroundSprite, 1920, 1080, Group::Screens, [](Canvas& c) {
    SpaceBackdrop(c, 31, {0, 10, 40, 255}, {0, 36, 44, 255});
    Title(c, "PLANET POTS BONUS", int(PicX(150, 0)), 6, int(PicX(874, 0) - PicX(150, 0)),
          int(PicY(58, 0)) - 8, {130, 255, 226, 255});
    ClearOutsideWindow(c);
  });
  for (int i = 0; i < kPlanetSprites; ++i)
    a.Add(kPlanetSprite + i, 500, 500, Group::Features, [i](Canvas& c) { PotPlanet(c, i, 250, 250, 240); });
  // The pick-a-reel prompt: a ribbon on the reel frame's bottom edge (window y 658-675),
  // clear of the bottom row of cells.
  a.Add(kPickPromptSprite, 700, 130, Group::Features, [](Canvas& c) {
    const float x0 = PicX(380, 544), x1 = PicX(644, 544);
    c.Box(x0, 104, x1 - x0, 24, 12, Rgba{0, 0, 0, 230});
    c.Box(x0 + 2, 105, x1 - x0 - 4, 22, 11, {Rgba{120, 230, 255, 255}, Rgba{20, 110, 180, 255}, 105, 127});
    c.Text("PICK A REEL", int(x0) + 8, 105, int(x1 - x0) - 16, 22, Rgba{0, 20, 50, 255});
  });
  a.Add(kTotalWinPanelSprite, 700, 300, Group::Features,
        [](Canvas& c) { Panel(c, pal::kGold, "TOTAL WIN"); });
  // Between free spins: a ribbon on the reel frame's bottom edge (window y 658-675, the
  // picture centred on the window), clear of the cells and the award they show.
  a.Add(kPickBannerSprite, 1100, 832, Group::Features, [](Canvas& c) {
    c.Box(200, 800, 700, 30, 14, Rgba{0, 0, 0, 230});
    c.Box(202, 801, 696, 28, 13, {Rgba{120, 230, 255, 255}, Rgba{20, 110, 180, 255}, 801, 829});
    c.Text("PICK A REEL FREE SPINS", 220, 802, 660, 26, Rgba{0, 20, 50, 255});
  });
  // The introduction's banner: shown only before the features that open with the asteroid
  // bonus (the pots bonus follows it), never before pick-a-reel, so it names that bonus.
  a.Add(kIntroBannerSprite, 800, 300, Group::Features,
        [](Canvas& c) { Panel(c, pal::kCyan, "GLINTROCK BONUS", "FEATURE"); });
  a.Add(kCommunityBannerSprite, 800, 300, Group::Features,
        [](Canvas& c) { Panel(c, pal::kCyan, "COMMUNITY BONUS", "FEATURE"); });
  // The hand-over from the asteroids to the pots, centred on the window: over the whole field
  // and the picks banner (window y 64 on), whose count no longer holds, below the title.
  a.Add(kHandOverSprite, 1420, 930, Group::Features, [](Canvas& c) {
    Plate(c, 0, 0, 1420, 930, 70, pal::kCyan);
    Title(c, "PLANET POTS", 120, 285, 1180, 200, pal::kCyan);
    Title(c, "FEATURE", 120, 505, 1180, 150, pal::kInk);
  });
  // The win panel: its value is printed between window x 234 and 461 from the panel's left,
  // at 362 from its top.
  // As tall as the asteroid field's rocks (window y 177 to 674), so none shows beneath it.
  a.Add(kBonusPanelSprite, 1000, 820, Group::Features, [](Canvas& c) {
    Plate(c, 0, 0, 1000, 820, 60);
    Title(c, "CONGRATULATIONS", 60, 70, 880, 120, pal::kGold);
    c.Text("YOU WIN", 60, 250, 880, 90, pal::kInk);
    // The amount's cells start at the given top and are about 70 design pixels tall.
    Inset(c, 234 / kToWindow - 20, 362 / kToWindow - 14, 227 / kToWindow + 40, 100, 20);
  });
  // The panel is placed over the top of the main screen: its plate starts below the BANK, HELP
  // and CREDIT boxes, which stay readable above it.
  a.Add(kRepeatPanelSprite, 1250, 800, Group::Features, [](Canvas& c) {
    Plate(c, 0, 44, 1250, 756, 60, {255, 130, 240, 255});
    Title(c, "REPEAT CHANCE", 80, 84, 1090, 120, {255, 170, 245, 255});
    c.Text("PRESS START TO STOP THE PICTURES", 80, 640, 1090, 60, pal::kInk);
  });
  a.Add(kRepeatSprite, 300, 150, Group::Features, [](Canvas& c) { Panel(c, {80, 230, 100, 255}, "REPEAT"); });
  a.Add(kNoRepeatSprite, 300, 150, Group::Features, [](Canvas& c) {
    Panel(c, {255, 90, 90, 255}, "NO REPEAT");
  });
}

std::vector<Art> GlobalArt() {
  ArtList a;
  ScreenArt(a);
  DashboardArt(a);
  ReelArt(a);
  AnimationArt(a);
  // The help pages.
  for (int n = 1; n <= kInfoPageSprites; ++n)
    a.Add(kFirstInfoPageSprite + n - 1, 1100, 780, Group::Screens, [n](Canvas& c) { HelpPage(c, n, ""); });
  FeatureArt(a);
  return a.arts;
}

std::vector<Art> CategoryArt(const std::string& category, Rgba frame) {
  std::vector<Art> a;
  a.push_back({kMainBackgroundSprite, 1920, 1080, Group::Screens,
               [=](Canvas& c) { MainBackground(c, frame, category); }, -1});
  a.push_back(
      {kFirstInfoPageSprite, 1100, 780, Group::Screens, [=](Canvas& c) { HelpPage(c, 1, category); }, -1});
  return a;
}

struct Placed {
  int page = 0;
  int x = 0, y = 0;
};

struct Page {
  std::string name;
  Group group;
  int width = 0, height = 0;
  std::vector<int> arts;  // indices into the art list
};

constexpr int kPageWidth = 2048;
constexpr int kPageMaxHeight = 2048;

int Align4(int v) { return (v + 3) & ~3; }

// Shelf packing, tallest first, every rectangle on a 4-pixel grid with a 4-pixel gap so no
// compressed block and no filtered edge mixes two pictures.
void PackPages(const std::string& prefix, const std::vector<Art>& arts, std::vector<Page>& pages,
               std::map<int, Placed>& placed) {
  const Group kGroups[] = {Group::Screens, Group::Reels, Group::Ui, Group::Anims, Group::Features};
  static const char* const kGroupNames[] = {"screens", "reels", "ui", "anims", "features"};
  for (Group g : kGroups) {
    std::vector<int> order;
    for (int i = 0; i < int(arts.size()); ++i) {
      if (arts[i].shareWith < 0 && arts[i].group == g) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) { return arts[l].h > arts[r].h; });
    int shelfY = 0, shelfH = 0, x = 0;
    int pageIndex = -1;
    for (int i : order) {
      const int w = Align4(arts[i].w) + 4, h = Align4(arts[i].h) + 4;
      if (pageIndex < 0 || x + w > kPageWidth) {
        shelfY += shelfH;
        x = 0;
        shelfH = 0;
      }
      if (pageIndex < 0 || shelfY + h > kPageMaxHeight) {
        pages.push_back({prefix + "_" + kGroupNames[int(g)] + std::to_string(pages.size()), g, 0, 0, {}});
        pageIndex = int(pages.size()) - 1;
        shelfY = 0;
        shelfH = 0;
        x = 0;
      }
      Page& p = pages[pageIndex];
      placed[arts[i].id] = {pageIndex, x, shelfY};
      p.arts.push_back(i);
      p.width = std::max(p.width, x + Align4(arts[i].w));
      p.height = std::max(p.height, shelfY + Align4(arts[i].h));
      x += w;
      shelfH = std::max(shelfH, h);
    }
  }
}

DdsFormat FormatOf(Group g, const std::string& prefix) {
  switch (g) {
    case Group::Reels:
      return DdsFormat::DXT1;
    case Group::Ui:
      return prefix == "global" ? DdsFormat::BGRA : DdsFormat::DXT5;
    default:
      return DdsFormat::DXT5;
  }
}

// Big screen pages are stored (fast to load); the rest go through zlib.
bool CompressedOf(Group g, const std::string& prefix) { return g != Group::Screens || prefix == "bitmapsB4"; }

const char* SourceName(int id) {
  for (const SpriteSource* s = kGameSpriteSources; s->name != nullptr; ++s) {
    if (int(s->id) == id) return s->name;
  }
  return nullptr;
}

bool WritePackAndAtlas(const std::filesystem::path& root, const std::string& prefix,
                       const std::vector<Art>& arts, std::set<uint32_t>& keys, int& entryCount) {
  std::vector<Page> pages;
  std::map<int, Placed> placed;
  PackPages(prefix, arts, pages, placed);

  std::vector<Bytes> dds(pages.size());
  std::vector<std::thread> workers;
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (size_t p = t; p < pages.size(); p += threads) {
        Canvas page(pages[p].width, pages[p].height, kClear);
        for (int i : pages[p].arts) {
          Canvas pic(arts[i].w, arts[i].h, kClear);
          arts[i].draw(pic);
          const Placed& at = placed[arts[i].id];
          page.Blit(pic, at.x, at.y);
        }
        dds[p] = EncodeDDS(page, FormatOf(pages[p].group, prefix),
                           pages[p].group == Group::Ui && prefix == "global");
      }
    });
  }
  for (auto& w : workers) w.join();

  PackWriter pack;
  for (size_t p = 0; p < pages.size(); ++p) {
    // First key wins across packs, so two names with one key would show the wrong picture.
    const uint32_t key = NameKey(pages[p].name.c_str());
    if (!keys.insert(key).second) {
      std::fprintf(stderr, "datagen: pack entry %s has a key already in use\n", pages[p].name.c_str());
      return false;
    }
    pack.Add(pages[p].name, dds[p], CompressedOf(pages[p].group, prefix));
    ++entryCount;
  }
  AtlasWriter atlas;
  for (const Art& art : arts) {
    const int from = art.shareWith >= 0 ? art.shareWith : art.id;
    const Art* base = &art;
    if (art.shareWith >= 0) {
      base = &*std::find_if(arts.begin(), arts.end(), [&](const Art& o) { return o.id == from; });
    }
    const Placed& at = placed[from];
    const char* source = SourceName(art.id);
    if (source == nullptr) {
      std::fprintf(stderr, "datagen: sprite %d has no source name\n", art.id);
      return false;
    }
    atlas.Add(source, pages[at.page].name, at.x, at.y, at.x + base->w, at.y + base->h);
  }
  const std::string dir = "Graphics\\bitmaps\\";
  return WriteFileBytes(DataPath(root, dir + prefix + ".tpk"), pack.Data()) &&
         WriteTextFile(DataPath(root, dir + prefix + ".xml"), atlas.Text());
}

bool WritePacks(const std::filesystem::path& root) {
  const std::vector<Art> global = GlobalArt();
  std::set<int> ids;
  for (const Art& a : global) ids.insert(a.id);
  for (const SpriteSource* s = kGameSpriteSources; s->name != nullptr; ++s) {
    if (!ids.count(int(s->id))) {
      std::fprintf(stderr, "datagen: no picture for sprite %u\n", s->id);
      return false;
    }
  }
  // Each category pack is loaded after the global one: their entries share one table of
  // at most 128 rows and one key space.
  std::set<uint32_t> globalKeys;
  int globalEntries = 0;
  if (!WritePackAndAtlas(root, "globalbitmaps", global, globalKeys, globalEntries)) return false;
  const struct {
    const char* name;
    const char* category;
    Rgba frame;
  } kCategories[] = {{"bitmapsC", "C", {255, 150, 80, 255}}, {"bitmapsB4", "B4", {110, 220, 200, 255}}};
  for (const auto& cat : kCategories) {
    std::set<uint32_t> keys = globalKeys;
    int entries = globalEntries;
    if (!WritePackAndAtlas(root, cat.name, CategoryArt(cat.category, cat.frame), keys, entries)) return false;
    if (entries > 128) {
      std::fprintf(stderr, "datagen: %s makes %d pack entries, more than 128\n", cat.name, entries);
      return false;
    }
  }
  return labelsFit;
}

}  // namespace

DATAGEN_STEP("packs", WritePacks);

}  // namespace datagen
