// The texture packs and sprite atlases: every atlas picture the game names, drawn legibly
// (symbols with their letter or name, buttons with their legends in on and off looks, panels
// with their titles), packed into DDS pages and cut out again by the atlas files.
//
// "globalbitmaps" holds all 200 pictures; "bitmapsC" and "bitmapsB4" hold the category's
// own main background (with a frame colour of its own) and first help page, which replace
// the global ones when the category atlas is read after the global one.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/pack_format.h"
#include "engine/graphics/sprite_sources.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/image_writers.h"
#include "tools/datagen/raster.h"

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

constexpr Rgba kGold{230, 190, 40, 255};
constexpr Rgba kPanel{24, 28, 64, 255};
constexpr Rgba kPanelEdge{120, 160, 255, 255};

Rgba Dim(Rgba c, float f) { return {uint8_t(c.r * f), uint8_t(c.g * f), uint8_t(c.b * f), c.a}; }

void Panel(Canvas& c, Rgba fill, Rgba edge, const std::string& title, const std::string& body = "") {
  c.RoundRect(0, 0, c.Width(), c.Height(), std::min(c.Width(), c.Height()) / 8, edge);
  const int t = std::max(3, std::min(c.Width(), c.Height()) / 30);
  c.RoundRect(t, t, c.Width() - 2 * t, c.Height() - 2 * t, std::min(c.Width(), c.Height()) / 9, fill);
  if (body.empty()) {
    c.Text(title, t * 2, t * 2, c.Width() - 4 * t, c.Height() - 4 * t, kWhite);
  } else {
    c.Text(title, t * 2, t * 2, c.Width() - 4 * t, (c.Height() - 4 * t) * 2 / 5, kGold);
    c.Text(body, t * 3, t * 2 + (c.Height() - 4 * t) * 2 / 5, c.Width() - 6 * t, (c.Height() - 4 * t) * 3 / 5,
           kWhite);
  }
}

// A reel symbol: a flat coloured tile with its letter or name, the colour unique per symbol.
void Tile(Canvas& c, Rgba colour, const std::string& label, Rgba ink = kWhite) {
  c.Fill(Dim(colour, 0.55f));
  c.FillRect(6, 6, c.Width() - 12, c.Height() - 12, colour);
  c.Text(label, 20, 20, c.Width() - 40, c.Height() - 40, ink, label.size() <= 2 ? 190 : 0);
}

void Button(Canvas& c, bool on, const std::string& legend, Rgba colour) {
  const Rgba body = on ? colour : Rgba{70, 70, 76, 255};
  const Rgba edge = on ? Rgba{255, 255, 255, 255} : Rgba{40, 40, 44, 255};
  c.RoundRect(0, 0, c.Width(), c.Height(), c.Height() / 4, edge);
  c.RoundRect(5, 5, c.Width() - 10, c.Height() - 10, c.Height() / 4, body);
  c.Text(legend + (on ? "" : "\noff"), 10, 8, c.Width() - 20, c.Height() - 16,
         on ? kWhite : Rgba{150, 150, 150, 255});
}

void Starfield(Canvas& c, Rgba top, Rgba bottom, unsigned seed) {
  c.Gradient(0, 0, c.Width(), c.Height(), top, bottom);
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = int((seed >> 8) % unsigned(c.Width()));
    seed = seed * 1103515245u + 12345u;
    const int y = int((seed >> 8) % unsigned(c.Height()));
    c.FillRect(x, y, 3, 3, {255, 255, 230, 255});
  }
}

// The design rectangle the reels show through, before the 240-design-pixel shift of the
// 1920-wide layout: the background must be see-through there and opaque around it.
constexpr int kReelWindowX0 = 405, kReelWindowX1 = 1515, kReelWindowY0 = 141, kReelWindowY1 = 921;

void MainBackground(Canvas& c, Rgba frame, const std::string& label) {
  Starfield(c, {10, 14, 50, 255}, {40, 10, 70, 255}, 7);
  c.FillRect(kReelWindowX0 - 24, kReelWindowY0 - 24, kReelWindowX1 - kReelWindowX0 + 48,
             kReelWindowY1 - kReelWindowY0 + 48, frame);
  c.FillRect(kReelWindowX0, kReelWindowY0, kReelWindowX1 - kReelWindowX0, kReelWindowY1 - kReelWindowY0,
             kClear);
  c.FillRect(0, 940, c.Width(), 140, {20, 20, 30, 255});
  c.FillRect(0, 940, c.Width(), 6, frame);
  c.Text(label, 40, 20, 330, 110, frame);
  c.Text(label, 1550, 20, 330, 110, frame);
}

void HelpPage(Canvas& c, int page, const std::string& category) {
  static const char* const kTopics[] = {"HOW TO PLAY",     "PAYTABLE",    "WILD",         "PICK A REEL",
                                        "GLINTROCK BONUS", "PLANET POTS", "REPEAT CHANCE"};
  Panel(c, {16, 40, 60, 255}, {90, 200, 220, 255}, std::string("HELP ") + std::to_string(page) + "/7",
        std::string(kTopics[page - 1]) + (category.empty() ? "" : "\nCATEGORY " + category) +
            "\nTHREE OF A KIND ON A WIN LINE PAYS");
}

// One frame of a looping overlay: a coloured frame around a reel column that pulses.
void ColumnOverlay(Canvas& c, Rgba colour, int phase, const std::string& label) {
  const int t = 10 + 4 * phase;
  c.Frame(0, 0, c.Width(), c.Height(), t, {colour.r, colour.g, colour.b, uint8_t(140 + 25 * phase)});
  c.FillRect(t, c.Height() - 90, c.Width() - 2 * t, 70, Dim(colour, 0.7f));
  c.Text(label, t, c.Height() - 90, c.Width() - 2 * t, 70, kWhite);
}

std::vector<Art> GlobalArt() {
  std::vector<Art> a;
  auto add = [&](int id, int w, int h, Group g, DrawFn fn) { a.push_back({id, w, h, g, std::move(fn), -1}); };
  auto share = [&](int id, int with) { a.push_back({id, 0, 0, Group::Ui, nullptr, with}); };

  add(0, 1920, 1080, Group::Screens, [](Canvas& c) { MainBackground(c, {150, 150, 150, 255}, "MAIN GAME"); });
  add(1, 1120, 800, Group::Screens, [](Canvas& c) {
    c.Fill({30, 30, 40, 255});
    for (int r = 0; r < 3; ++r) c.FillRect(12 + r * 372, 10, 352, 780, {60, 60, 80, 255});
  });
  add(2, 1920, 1080, Group::Screens, [](Canvas& c) {
    Starfield(c, {40, 0, 60, 255}, {0, 20, 60, 255}, 11);
    c.Text("TOP SCREEN", 400, 40, 1120, 120, kGold);
    c.Text("PLANET POTS", 400, 600, 1120, 140, {120, 220, 255, 255});
  });
  add(3, 300, 110, Group::Ui, [](Canvas& c) { Panel(c, {20, 20, 20, 255}, {200, 120, 60, 255}, "POT"); });
  add(4, 380, 140, Group::Ui, [](Canvas& c) { Panel(c, {20, 20, 20, 255}, kGold, "JACKPOT"); });
  const char* const kValueBoxes[] = {"BANK", "CREDIT", "WIN"};
  for (int i = 0; i < 3; ++i) {
    const std::string label = kValueBoxes[i];
    // The value is printed over the box, so its name stays small along the
    // bottom edge.
    add(5 + i, 260, 90, Group::Ui, [label](Canvas& c) {
      Panel(c, {10, 10, 30, 255}, {200, 200, 80, 255}, "");
      c.Text(label, 12, c.Height() * 66 / 100, c.Width() - 24, c.Height() * 26 / 100, kGold);
    });
  }
  for (int i = 0; i < 3; ++i) {
    const std::string label = "REEL " + std::to_string(i + 1);
    add(8 + i, 360, 60, Group::Ui, [label](Canvas& c) {
      Panel(c, {200, 40, 40, 255}, {255, 220, 80, 255}, label);
    });
  }
  add(156, 680, 800, Group::Features, [](Canvas& c) {
    Panel(c, {30, 30, 30, 255}, {220, 60, 60, 255}, "DEMO OPTIONS", "");
  });
  struct ButtonArt {
    int on;
    int w, h;
    const char* legend;
    Rgba colour;
  };
  const ButtonArt kButtons[] = {
      {68, 200, 100, "AUTO", {40, 120, 200, 255}},     {64, 220, 100, "COLLECT", {200, 140, 30, 255}},
      {66, 220, 100, "TRANSFER", {150, 60, 190, 255}}, {70, 220, 100, "STAKE", {30, 150, 140, 255}},
      {60, 130, 95, "EXIT", {190, 40, 40, 255}},       {62, 130, 95, "HELP", {60, 90, 200, 255}},
      {72, 260, 120, "START", {30, 170, 50, 255}}};
  for (const auto& b : kButtons) {
    const std::string legend = b.legend;
    const Rgba colour = b.colour;
    add(b.on, b.w, b.h, Group::Ui, [=](Canvas& c) { Button(c, true, legend, colour); });
    add(b.on + 1, b.w, b.h, Group::Ui, [=](Canvas& c) { Button(c, false, legend, colour); });
  }
  add(165, 700, 300, Group::Features,
      [](Canvas& c) { Panel(c, kPanel, kPanelEdge, "TRANSFER TO CREDIT", "WIN TO CREDIT?"); });
  add(157, 500, 160, Group::Ui, [](Canvas& c) { Panel(c, {200, 30, 120, 255}, kWhite, "INSERT CREDIT"); });
  add(166, 500, 160, Group::Ui, [](Canvas& c) {
    Panel(c, {20, 140, 160, 255}, kWhite, "COLLECT OR\nTRANSFER");
  });

  add(11, 356, 260, Group::Reels, [](Canvas& c) { Tile(c, {40, 40, 48, 255}, "", kWhite); });
  struct SymbolArt {
    int id;
    Rgba colour;
    const char* label;
    Rgba ink;
  };
  const SymbolArt kSymbols[] = {
      {12, {200, 40, 40, 255}, "Q", kWhite},         {13, {40, 80, 210, 255}, "K", kWhite},
      {14, {40, 170, 60, 255}, "A", kWhite},         {15, {30, 190, 220, 255}, "ALIEN\nBLUE", kBlack},
      {16, {190, 50, 190, 255}, "ALIEN\n3", kWhite}, {17, {240, 140, 20, 255}, "ALIEN\n5", kBlack},
      {18, {230, 200, 40, 255}, "KZW", kBlack},      {19, {245, 245, 245, 255}, "WILD", {200, 0, 0, 255}}};
  for (const auto& s : kSymbols) {
    const SymbolArt sym = s;
    add(sym.id, 356, 260, Group::Reels, [sym](Canvas& c) { Tile(c, sym.colour, sym.label, sym.ink); });
  }
  for (int n = 1; n <= 10; ++n) {
    add(19 + n, 64, 64, Group::Ui, [n](Canvas& c) {
      c.FillEllipse(31, 31, 31, 31, kWhite);
      c.FillEllipse(31, 31, 27, 27, {200, 30, 30, 255});
      c.Text(std::to_string(n), 6, 8, 52, 48, kWhite);
    });
  }
  // The five line badges at their positions over the reels: rows at design y 271, 531, 791.
  const Rgba kLineColours[] = {
      {255, 60, 60, 255}, {60, 255, 60, 255}, {80, 140, 255, 255}, {255, 220, 40, 255}, {255, 80, 255, 255}};
  for (int n = 1; n <= 5; ++n) {
    const Rgba col = kLineColours[n - 1];
    if (n <= 3) {
      add(29 + n, 1190, 48, Group::Features, [col, n](Canvas& c) {
        c.FillRect(0, 18, c.Width(), 12, col);
        c.FillEllipse(24, 24, 23, 23, col);
        c.Text(std::to_string(n), 6, 4, 36, 40, kBlack);
      });
    } else {
      add(29 + n, 1190, 570, Group::Features, [col, n](Canvas& c) {
        const int top = 23, bottom = 546, mid = c.Width() / 2;
        const bool vee = n == 4;
        c.Line(20, vee ? top : bottom, mid, vee ? bottom : top, 12, col);
        c.Line(mid, vee ? bottom : top, c.Width() - 20, vee ? top : bottom, 12, col);
        c.FillEllipse(24, vee ? top : bottom, 23, 23, col);
        c.Text(std::to_string(n), 6, (vee ? top : bottom) - 20, 36, 40, kBlack);
      });
    }
  }
  const char* const kPips[] = {"-", "\\", "/"};
  for (int i = 0; i < 3; ++i) {
    const std::string p = kPips[i];
    add(35 + i, 40, 40, Group::Ui, [p](Canvas& c) {
      c.FillEllipse(19, 19, 19, 19, kGold);
      c.Text(p, 4, 4, 32, 32, kBlack);
    });
  }
  // Animations. Long overlays reuse a few distinct pictures, so the pages stay small.
  for (int n = 0; n < 25; ++n) {
    if (n < 5) {
      add(74 + n, 376, 780, Group::Anims, [n](Canvas& c) {
        ColumnOverlay(c, {255, 200, 0, 255}, n, "HOLD");
      });
      add(99 + n, 376, 780, Group::Anims, [n](Canvas& c) {
        ColumnOverlay(c, {0, 220, 255, 255}, n, "PICK");
      });
    } else {
      share(74 + n, 74 + n % 5);
      share(99 + n, 99 + n % 5);
    }
  }
  for (int k = 0; k < 30; ++k) {
    if (k < 10) {
      add(124 + k, 240, 176, Group::Anims, [k](Canvas& c) {
        const int r = 12 + k * 8;
        c.FillEllipse(120, 88, std::min(118, r), std::min(86, r * 3 / 4),
                      {255, uint8_t(200 - k * 15), 0, 255});
        c.FillEllipse(120, 88, std::min(100, r / 2), std::min(70, r * 3 / 8), {255, 255, 180, 255});
      });
    } else {
      share(124 + k, 124 + k % 10);
    }
  }
  for (int n = 0; n <= 10; ++n) {
    add(167 + n, 90, 90, Group::Anims, [n](Canvas& c) {
      const int rx = std::max(4, int(43 * std::abs(5 - n) / 5.0));
      c.FillEllipse(45, 45, rx, 43, {200, 150, 20, 255});
      c.FillEllipse(45, 45, std::max(2, rx - 6), 37, kGold);
      if (rx > 20) c.Text("\xA3", 45 - rx, 10, 2 * rx, 70, {120, 80, 0, 255});
    });
  }
  for (int k = 0; k < 22; ++k) {
    add(38 + k, 356, 260, Group::Reels, [k](Canvas& c) {
      Tile(c, {245, 245, 245, 255}, "WILD", {200, 0, 0, 255});
      c.Frame(0, 0, c.Width(), c.Height(), 6 + k, {255, uint8_t(60 + k * 8), 0, 255});
    });
  }
  for (int n = 1; n <= 7; ++n) {
    add(157 + n, 1100, 780, Group::Screens, [n](Canvas& c) { HelpPage(c, n, ""); });
  }
  add(178, 300, 120, Group::Features, [](Canvas& c) { Panel(c, {0, 0, 0, 255}, kGold, "WIN"); });
  add(179, 300, 230, Group::Features, [](Canvas& c) {
    c.FillEllipse(150, 120, 110, 105, {60, 200, 80, 255});
    c.FillEllipse(105, 100, 28, 38, kBlack);
    c.FillEllipse(195, 100, 28, 38, kBlack);
    c.Text("ALIEN", 60, 160, 180, 50, kBlack);
  });
  add(180, 232, 172, Group::Features, [](Canvas& c) {
    c.FillEllipse(116, 86, 114, 84, {110, 100, 90, 255});
    c.FillEllipse(80, 60, 20, 16, {80, 70, 60, 255});
    c.FillEllipse(150, 110, 26, 20, {80, 70, 60, 255});
    c.Text("ROCK", 50, 60, 132, 52, kWhite);
  });
  add(181, 1920, 1080, Group::Screens, [](Canvas& c) {
    Starfield(c, {0, 0, 20, 255}, {30, 20, 0, 255}, 23);
    c.Text("GLINTROCK BONUS", 300, 20, 1320, 120, {255, 200, 80, 255});
  });
  add(182, 700, 72, Group::Features, [](Canvas& c) {
    Panel(c, {120, 60, 0, 255}, kGold, "PICK A GLINTROCK");
  });
  for (int n = 0; n < 4; ++n) {
    add(183 + n, 600, 90, Group::Features, [n](Canvas& c) {
      Panel(c, {40, 20, 80, 255}, kGold, std::to_string(n) + (n == 1 ? " PICK LEFT" : " PICKS LEFT"));
    });
  }
  add(187, 300, 90, Group::Features, [](Canvas& c) { Panel(c, {200, 150, 0, 255}, kWhite, "HELD"); });
  add(188, 1920, 1080, Group::Screens, [](Canvas& c) {
    Starfield(c, {0, 10, 40, 255}, {0, 40, 40, 255}, 31);
    c.Text("PLANET POTS BONUS", 300, 20, 1320, 120, {120, 255, 220, 255});
  });
  const Rgba kPlanets[] = {{205, 127, 50, 255}, {192, 192, 200, 255}, {255, 215, 0, 255}};
  const char* const kPlanetNames[] = {"BRONZE", "SILVER", "GOLD"};
  for (int i = 0; i < 3; ++i) {
    const Rgba col = kPlanets[i];
    const std::string name = kPlanetNames[i];
    add(189 + i, 500, 500, Group::Features, [col, name](Canvas& c) {
      c.FillEllipse(249, 249, 249, 249, Dim(col, 0.6f));
      c.FillEllipse(249, 249, 235, 235, col);
      c.Text(name, 60, 190, 380, 120, kBlack);
    });
  }
  add(192, 700, 100, Group::Features, [](Canvas& c) { Panel(c, {0, 90, 160, 255}, kWhite, "PICK A REEL"); });
  add(193, 700, 300, Group::Features, [](Canvas& c) { Panel(c, kPanel, kGold, "TOTAL WIN", ""); });
  const char* const kPopups[] = {"BONUS SPIN", "GLINTROCK BONUS", "COMMUNITY BONUS", "PLANET POTS"};
  for (int i = 0; i < 4; ++i) {
    const std::string t = kPopups[i];
    add(194 + i, 800, 300, Group::Features, [t](Canvas& c) { Panel(c, kPanel, kPanelEdge, t, "FEATURE"); });
  }
  // The win panel: its value is printed between screen x 234 and 461 at screen y 362.
  add(198, 1000, 640, Group::Features, [](Canvas& c) {
    Panel(c, kPanel, kGold, "CONGRATULATIONS");
    c.FillRect(0, 0, c.Width(), 0, kClear);
    c.RoundRect(320, 480, 340, 110, 20, {0, 0, 0, 255});
  });
  add(199, 1250, 800, Group::Features, [](Canvas& c) {
    Panel(c, {50, 10, 50, 255}, {255, 120, 255, 255}, "REPEAT CHANCE");
  });
  add(200, 300, 150, Group::Features, [](Canvas& c) { Panel(c, {30, 160, 40, 255}, kWhite, "REPEAT"); });
  add(201, 300, 150, Group::Features, [](Canvas& c) { Panel(c, {180, 30, 30, 255}, kWhite, "STOP"); });
  return a;
}

std::vector<Art> CategoryArt(const std::string& category, Rgba frame) {
  std::vector<Art> a;
  a.push_back({0, 1920, 1080, Group::Screens,
               [=](Canvas& c) { MainBackground(c, frame, "CATEGORY\n" + category); }, -1});
  a.push_back({158, 1100, 780, Group::Screens, [=](Canvas& c) { HelpPage(c, 1, category); }, -1});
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
  } kCategories[] = {{"bitmapsC", "C", {230, 60, 60, 255}}, {"bitmapsB4", "B4", {60, 200, 90, 255}}};
  for (const auto& cat : kCategories) {
    std::set<uint32_t> keys = globalKeys;
    int entries = globalEntries;
    if (!WritePackAndAtlas(root, cat.name, CategoryArt(cat.category, cat.frame), keys, entries)) return false;
    if (entries > 128) {
      std::fprintf(stderr, "datagen: %s makes %d pack entries, more than 128\n", cat.name, entries);
      return false;
    }
  }
  return true;
}

}  // namespace

DATAGEN_STEP("packs", WritePacks);

}  // namespace datagen
