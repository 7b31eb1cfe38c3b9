// The layout checks of one recorded frame, and the contact sheet of the screens a test
// reached: what every state of the game puts on its screens, judged as a player would see it
// (nothing cut by the window's edge, nothing covering something else unless it is meant to,
// every live hit area under a picture, every win line along the cells it pays).
#pragma once

#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics/buttons.h"
#include "engine/graphics/sprite_sources.h"
#include "engine/render/draw_record.h"
#include "engine/testing/test_engine.h"
#include "game/testing/screenshot_test_support.h"

namespace gametest {

inline constexpr int kLayoutWidth = 1024, kLayoutHeight = 768;

inline std::string FileStem(const std::string& path) {
  std::string s = path.substr(path.find_last_of("\\/") + 1);
  return s.substr(0, s.rfind('.'));
}

// A sprite by its picture's file name: the tables say where each slot's picture comes from.
inline std::string SpriteName(int32_t id) {
  for (const SpriteSource* r = kGameSpriteSources; r->name != nullptr; ++r)
    if (static_cast<int32_t>(r->id) == id) return FileStem(r->name);
  for (const SpriteDef& d : kGameSpriteDefs)
    if (d.id == id && d.path != nullptr) return FileStem(d.path);
  return "sprite " + std::to_string(id);
}

inline std::string ItemName(const DrawnItem& item) {
  switch (item.kind) {
    case DrawnKind::Picture:
      return item.sprite >= 0 ? SpriteName(item.sprite) : item.text;
    case DrawnKind::Clip:
      return "clip " + FileStem(item.text);
    case DrawnKind::Text: {
      std::string shown;
      for (char c : item.text) shown += c == '\xA3' ? std::string("\xC2\xA3") : std::string(1, c);
      return "\"" + shown + "\"";
    }
  }
  return "?";
}

inline std::string BoxText(const DrawnBox& b) {
  char text[64];
  std::snprintf(text, sizeof text, "[%d,%d..%d,%d]", b.x0, b.y0, b.x1, b.y1);
  return text;
}

inline DrawnBox Intersection(const DrawnBox& a, const DrawnBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

inline int64_t Area(const DrawnBox& b) { return b.Empty() ? 0 : int64_t{b.x1 - b.x0} * (b.y1 - b.y0); }

// What a layout allows on purpose. Names and states are shell patterns; `over` may lie on
// `under` (in either drawing order), with kind OnTop only when drawn after it, with kind
// Behind `under` may pass behind `over` (drawn before it) only where `over` hides it wholly,
// with kind Edge `under` may be cut by the window's edge, and with kind HitArea the button row
// named `under` may be live without a picture.
struct LayoutAllowance {
  enum Kind { Overlap, OnTop, Behind, Edge, HitArea } kind;
  const char* state;
  const char* under;
  const char* over;
  const char* why;
};

inline bool Matches(const char* pattern, const std::string& s) { return fnmatch(pattern, s.c_str(), 0) == 0; }

// The box a text belongs to: a window of a picture, given in the pixels of the picture's art
// (`width` x `height`, as the data generator draws it), wherever and at whatever size the
// picture is drawn. A text that reaches into the window must lie wholly inside it, clear of
// its edges; lying so, it may be drawn on the picture.
struct TextBox {
  const char* state;
  const char* picture;
  const char* text;
  int width, height;
  int x0, y0, x1, y1;
  const char* what;
};

// A full-window picture is the screen's background: everything lies on it.
inline bool IsBackground(const DrawnItem& item) {
  return item.kind != DrawnKind::Text && Area(item.box) * 10 >= int64_t{kLayoutWidth} * kLayoutHeight * 9;
}

// A win line's picture and the cells it pays (cell = row x 3 + reel).
struct WinLinePicture {
  int32_t sprite;
  const int32_t* cells;
};

struct CellGeometry {
  float x[9], y[9];  // top-left corners
  float width, height;
};

class LayoutChecker {
 public:
  // The alpha at which a pixel of a picture clearly shows.
  static constexpr int kSolid = 64;

  // `consulted` says which rows without a handler of their own the game hit-tests in a state.
  LayoutChecker(const LayoutAllowance* allowances, size_t count,
                bool (*consulted)(int row, const std::string& state), const TextBox* boxes = nullptr,
                size_t boxCount = 0)
      : allowances_(allowances, allowances + count), boxes_(boxes, boxes + boxCount), consulted_(consulted) {}

  // What a screen showed, for the hit areas drawn into a background.
  struct ScreenPixels {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
  };

  // Problems of one state's frame, each naming the state, the items and their boxes. The
  // button table's live hit areas are judged on the screens of `pixels` (none: not judged).
  std::vector<std::string> Check(const std::string& state, const std::vector<DrawnItem>& drawn, int screens,
                                 const std::vector<WinLinePicture>& lines, const CellGeometry* cells,
                                 const std::vector<ScreenPixels>& pixels, const char* const* rowNames,
                                 int rowNameCount) const {
    std::vector<std::string> problems;
    std::vector<const DrawnItem*> shown;
    for (const DrawnItem& item : drawn) {
      if (item.box.Empty()) continue;
      // A picture drawn again where it already is (a highlight over its own button) is one.
      const bool again = std::any_of(shown.begin(), shown.end(), [&](const DrawnItem* s) {
        return s->kind == item.kind && s->sprite == item.sprite && s->text == item.text &&
               s->screen == item.screen && s->box.x0 == item.box.x0 && s->box.y0 == item.box.y0 &&
               s->box.x1 == item.box.x1 && s->box.y1 == item.box.y1;
      });
      if (!again) shown.push_back(&item);
    }
    const Cover cover(shown, screens);
    std::vector<DrawnBox> visible;
    for (size_t i = 0; i < shown.size(); ++i) visible.push_back(cover.VisibleBox(shown, i));
    auto where = [&](const DrawnItem& i) {
      return ItemName(i) + " " + BoxText(i.box) +
             (screens > 1 ? " on screen " + std::to_string(i.screen + 1) : "");
    };
    for (size_t i = 0; i < shown.size(); ++i) {
      const DrawnBox& b = shown[i]->box;
      // A picture wholly behind others is not seen, cut or not.
      if (visible[i].Empty()) continue;
      // A background may bleed past the window; what it shows is judged at the edge below.
      if ((b.x0 < 0 || b.y0 < 0 || b.x1 > kLayoutWidth || b.y1 > kLayoutHeight) && !IsBackground(*shown[i]) &&
          !Allowed(LayoutAllowance::Edge, state, *shown[i], *shown[i]))
        problems.push_back(state + ": " + where(*shown[i]) + " is cut by the window's edge");
    }
    // Each text against the boxes of the pictures it reaches into: inside, it belongs there.
    std::vector<std::vector<size_t>> homes(shown.size());
    for (size_t t = 0; t < shown.size(); ++t) {
      const DrawnItem& text = *shown[t];
      if (text.kind != DrawnKind::Text || visible[t].Empty()) continue;
      for (size_t p = 0; p < shown.size(); ++p) {
        const DrawnItem& picture = *shown[p];
        if (p == t || picture.kind == DrawnKind::Text || picture.screen != text.screen) continue;
        for (const TextBox& box : boxes_) {
          if (!Matches(box.state, state) || !Matches(box.picture, ItemName(picture)) ||
              !Matches(box.text, ItemName(text)))
            continue;
          const DrawnBox window = WindowOf(picture, box);
          if (Area(Intersection(window, text.box)) == 0) continue;
          if (text.box.x0 > window.x0 && text.box.y0 > window.y0 && text.box.x1 < window.x1 &&
              text.box.y1 < window.y1) {
            homes[t].push_back(p);
          } else {
            problems.push_back(state + ": " + where(text) + " runs out of its box in " + where(picture) +
                               ", " + BoxText(window) + " (" + box.what + ")");
            homes[t].push_back(p);  // reported once, as out of its box
          }
        }
      }
    }
    auto home = [&](size_t t, size_t p) {
      return std::find(homes[t].begin(), homes[t].end(), p) != homes[t].end();
    };
    for (size_t i = 0; i < shown.size(); ++i) {
      if (IsBackground(*shown[i])) continue;
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const DrawnItem& a = *shown[i];
        const DrawnItem& b = *shown[j];
        if (a.screen != b.screen || IsBackground(b)) continue;
        const DrawnBox common = Intersection(a.box, b.box);
        if (common.x1 - common.x0 < 3 || common.y1 - common.y0 < 3 || !cover.Meet(shown, i, j, common))
          continue;
        if (home(i, j) || home(j, i) || HiddenBehind(state, a, b, common) ||
            Allowed(LayoutAllowance::OnTop, state, a, b))
          continue;
        if (Allowed(LayoutAllowance::Overlap, state, a, b) || Allowed(LayoutAllowance::Overlap, state, b, a))
          continue;
        problems.push_back(state + ": " + where(b) + " overlaps " + where(a) + " by " + BoxText(common));
      }
    }
    for (const WinLinePicture& line : lines) {
      for (const DrawnItem* item : shown)
        if (item->kind == DrawnKind::Picture && item->sprite == line.sprite && cells != nullptr)
          CheckWinLine(state, *item, line, *cells, problems);
    }
    for (int screen = 0; screen < static_cast<int>(pixels.size()); ++screen)
      CheckBackgroundEdges(state, shown, screen, pixels[static_cast<size_t>(screen)], problems);
    for (int screen = 0; screen < static_cast<int>(pixels.size()); ++screen)
      CheckHitAreas(state, shown, visible, screen, pixels[static_cast<size_t>(screen)], rowNames,
                    rowNameCount, problems);
    return problems;
  }

 private:
  // Which item is the last to cover each pixel (sampled every other pixel) with an opaque
  // pixel of its own: what lies under it there cannot be seen.
  class Cover {
   public:
    static constexpr int kStep = 2, kOpaqueCover = 230;
    Cover(const std::vector<const DrawnItem*>& shown, int screens)
        : top_(static_cast<size_t>(std::max(screens, 1)) * kW * kH, -1), under_(top_) {
      for (size_t i = 0; i < shown.size(); ++i)
        Walk(*shown[i], shown[i]->box, [&](int at, float x, float y) {
          if (DrawnAlphaAt(*shown[i], x, y) < kOpaqueCover) return;
          under_[static_cast<size_t>(at)] = top_[static_cast<size_t>(at)];
          top_[static_cast<size_t>(at)] = static_cast<int>(i);
        });
    }
    // The box of the item's pixels that show and nothing later covers.
    DrawnBox VisibleBox(const std::vector<const DrawnItem*>& shown, size_t i) const {
      DrawnBox v{kLayoutWidth, kLayoutHeight, 0, 0};
      Walk(*shown[i], shown[i]->box, [&](int at, float x, float y) {
        if (top_[static_cast<size_t>(at)] > static_cast<int>(i) || DrawnAlphaAt(*shown[i], x, y) < kSolid)
          return;
        v.x0 = std::min(v.x0, static_cast<int32_t>(x));
        v.y0 = std::min(v.y0, static_cast<int32_t>(y));
        v.x1 = std::max(v.x1, static_cast<int32_t>(x) + kStep);
        v.y1 = std::max(v.y1, static_cast<int32_t>(y) + kStep);
      });
      return v.Empty() ? DrawnBox{} : v;
    }
    // Both show at a few of the same pixels that nothing later covers: not merely boxes that
    // meet (a round planet beside a square box, a diagonal line past a corner).
    bool Meet(const std::vector<const DrawnItem*>& shown, size_t i, size_t j, const DrawnBox& common) const {
      int both = 0;
      bool met = false;
      Walk(*shown[i], common, [&](int at, float x, float y) {
        // Item i shows there but for j: nothing else after it covers the pixel.
        const int top = top_[static_cast<size_t>(at)], under = under_[static_cast<size_t>(at)];
        const int other = top == static_cast<int>(j) ? under : top;
        if (met || other > static_cast<int>(i)) return;
        if (DrawnAlphaAt(*shown[i], x, y) >= kSolid && DrawnAlphaAt(*shown[j], x, y) >= kSolid && ++both >= 4)
          met = true;
      });
      return met;
    }

   private:
    static constexpr int kW = kLayoutWidth / kStep, kH = kLayoutHeight / kStep;
    template <typename Fn>
    static void Walk(const DrawnItem& item, const DrawnBox& box, Fn fn) {
      const int x0 = std::max(0, box.x0) / kStep, x1 = std::min(kLayoutWidth, box.x1) / kStep;
      const int y0 = std::max(0, box.y0) / kStep, y1 = std::min(kLayoutHeight, box.y1) / kStep;
      const int base = item.screen * kW * kH;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          fn(base + y * kW + x, static_cast<float>(x * kStep) + 0.5f, static_cast<float>(y * kStep) + 0.5f);
    }
    // The last and the one before the last opaque item at each sample.
    std::vector<int> top_, under_;
  };

  // A background drawn wider than the window must keep its lettering and figures inside: along
  // each edge of the window, where only backgrounds are drawn, no run of pixels longer than a
  // star may stand out from the edge's usual colour (as a letter or a figure cut through does).
  static void CheckBackgroundEdges(const std::string& state, const std::vector<const DrawnItem*>& shown,
                                   int screen, const ScreenPixels& pixels,
                                   std::vector<std::string>& problems) {
    if (pixels.width != kLayoutWidth || pixels.height != kLayoutHeight) return;
    auto light = [&](int x, int y) {
      const uint8_t* p = &pixels.rgba[(static_cast<size_t>(y) * kLayoutWidth + static_cast<size_t>(x)) * 4];
      return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
    };
    auto onlyBackground = [&](int x, int y) {
      return std::none_of(shown.begin(), shown.end(), [&](const DrawnItem* i) {
        return i->screen == screen && !IsBackground(*i) && x >= i->box.x0 - 2 && x < i->box.x1 + 2 &&
               y >= i->box.y0 - 2 && y < i->box.y1 + 2;
      });
    };
    struct Edge {
      const char* name;
      int x0, y0, dx, dy, length;
    } edges[] = {{"left", 0, 0, 0, 1, kLayoutHeight},
                 {"right", kLayoutWidth - 1, 0, 0, 1, kLayoutHeight},
                 {"top", 0, 0, 1, 0, kLayoutWidth},
                 {"bottom", 0, kLayoutHeight - 1, 1, 0, kLayoutWidth}};
    constexpr int kRun = 8, kStandOut = 80;
    for (const Edge& e : edges) {
      std::vector<int> along;
      for (int k = 0; k < e.length; ++k) along.push_back(light(e.x0 + e.dx * k, e.y0 + e.dy * k));
      std::vector<int> sorted = along;
      std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
      const int usual = sorted[sorted.size() / 2];
      int run = 0;
      for (int k = 0; k < e.length; ++k) {
        const int x = e.x0 + e.dx * k, y = e.y0 + e.dy * k;
        run = (onlyBackground(x, y) && std::abs(along[static_cast<size_t>(k)] - usual) >= kStandOut) ? run + 1
                                                                                                     : 0;
        if (run < kRun) continue;
        char at[64];
        std::snprintf(at, sizeof at, "(%d,%d)", x - e.dx * (kRun - 1), y - e.dy * (kRun - 1));
        problems.push_back(state + ": the background of screen " + std::to_string(screen + 1) +
                           " is cut by the window's " + e.name + " edge through its drawing at " + at);
        break;
      }
    }
  }

  // Every live hit area of the button table on `screen` must lie under a picture that is not
  // the background, or over clear ink of the background (a button drawn into the page).
  void CheckHitAreas(const std::string& state, const std::vector<const DrawnItem*>& shown,
                     const std::vector<DrawnBox>& visible, int screen, const ScreenPixels& pixels,
                     const char* const* rowNames, int rowNameCount,
                     std::vector<std::string>& problems) const {
    for (int row = 0; row < GetButtonCount(); ++row) {
      const Button* b = GetButton(row);
      // A row without a handler is live only where the game asks it for a hit.
      if (b == nullptr || !b->enabled || (b->handler == nullptr && !(consulted_ && consulted_(row, state))))
        continue;
      if (b->lamp == LAMP_OFF && !b->alwaysActive) continue;
      if ((b->screen > 0 ? b->screen : 0) != screen) continue;
      const DrawnBox area{b->rect.x0, b->rect.y0, b->rect.x1 + 1, b->rect.y1 + 1};
      // A touch-anywhere area needs no picture of its own, and a row without a size is none.
      if (Area(area) * 2 >= int64_t{kLayoutWidth} * kLayoutHeight || area.x1 - area.x0 < 4 ||
          area.y1 - area.y0 < 4)
        continue;
      bool covered = false;
      for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->screen != screen || IsBackground(*shown[i])) continue;
        // A picture far larger than the area (a page) shows a button only where it is drawn.
        if (Area(Intersection(visible[i], area)) * 2 >= Area(area) && Area(visible[i]) <= Area(area) * 6)
          covered = true;
      }
      const std::string name = row < rowNameCount ? std::string(rowNames[row]) : "row " + std::to_string(row);
      if (covered || InkInside(area, pixels.rgba, pixels.width, pixels.height)) continue;
      if (std::any_of(allowances_.begin(), allowances_.end(), [&](const LayoutAllowance& a) {
            return a.kind == LayoutAllowance::HitArea && Matches(a.state, state) && Matches(a.under, name);
          }))
        continue;
      problems.push_back(state + ": the hit area of " + name + " " + BoxText(area) +
                         " has no visible picture under it");
    }
  }

  // A box's window on the window: the art's pixels, x from its left and y from its top, over
  // the window box of the picture's whole quad (pictures are drawn upright).
  static DrawnBox WindowOf(const DrawnItem& picture, const TextBox& box) {
    if (picture.quads.empty() || box.width <= 0 || box.height <= 0) return picture.box;
    const DrawnQuad& q = picture.quads.front();
    const float xs[4] = {q.ox, q.ox + q.ux, q.ox + q.vx, q.ox + q.ux + q.vx};
    const float ys[4] = {q.oy, q.oy + q.uy, q.oy + q.vy, q.oy + q.uy + q.vy};
    const float left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
    const float top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
    auto at = [](float from, float to, int v, int of) {
      return static_cast<int32_t>(
          std::lround(from + (to - from) * static_cast<float>(v) / static_cast<float>(of)));
    };
    return {at(left, right, box.x0, box.width), at(top, bottom, box.y0, box.height),
            at(left, right, box.x1, box.width), at(top, bottom, box.y1, box.height)};
  }

  // `under`, drawn before `over`, may pass behind it and shows nowhere through it.
  bool HiddenBehind(const std::string& state, const DrawnItem& under, const DrawnItem& over,
                    const DrawnBox& common) const {
    if (!Allowed(LayoutAllowance::Behind, state, under, over)) return false;
    for (int y = common.y0; y < common.y1; y += Cover::kStep)
      for (int x = common.x0; x < common.x1; x += Cover::kStep) {
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        if (DrawnAlphaAt(under, px, py) >= kSolid && DrawnAlphaAt(over, px, py) < Cover::kOpaqueCover)
          return false;
      }
    return true;
  }

  bool Allowed(LayoutAllowance::Kind kind, const std::string& state, const DrawnItem& under,
               const DrawnItem& over) const {
    const std::string u = ItemName(under), o = ItemName(over);
    return std::any_of(allowances_.begin(), allowances_.end(), [&](const LayoutAllowance& a) {
      return a.kind == kind && Matches(a.state, state) && Matches(a.under, u) &&
             (kind == LayoutAllowance::Edge || Matches(a.over, o));
    });
  }

  // At least one pixel in twenty of the area stands out from the area's middle brightness.
  static bool InkInside(const DrawnBox& area, const std::vector<uint8_t>& rgba, int width, int height) {
    std::vector<int> light;
    for (int y = std::max(0, area.y0); y < std::min(height, area.y1); ++y)
      for (int x = std::max(0, area.x0); x < std::min(width, area.x1); ++x) {
        const uint8_t* p =
            &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        light.push_back((p[0] * 3 + p[1] * 6 + p[2]) / 10);
      }
    if (light.empty()) return false;
    std::vector<int> sorted = light;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const int middle = sorted[sorted.size() / 2];
    const auto standing =
        std::count_if(light.begin(), light.end(), [&](int l) { return std::abs(l - middle) > 48; });
    return standing * 20 >= static_cast<long>(light.size());
  }

  // The line must show near the centre of each cell it pays and keep off the centre of the others.
  static void CheckWinLine(const std::string& state, const DrawnItem& item, const WinLinePicture& line,
                           const CellGeometry& g, std::vector<std::string>& problems) {
    const float reach = std::min(g.width, g.height) * 0.2f, keepOff = std::min(g.width, g.height) * 0.08f;
    for (int cell = 0; cell < 9; ++cell) {
      const bool paid = std::find(line.cells, line.cells + 3, cell) != line.cells + 3;
      const float cx = g.x[cell] + g.width / 2, cy = g.y[cell] + g.height / 2;
      const float r = paid ? reach : keepOff;
      bool ink = false;
      for (float dy = -r; dy <= r && !ink; dy += 1.0f)
        for (float dx = -r; dx <= r && !ink; dx += 1.0f)
          if (dx * dx + dy * dy <= r * r && DrawnAlphaAt(item, cx + dx, cy + dy) >= 128) ink = true;
      char centre[48];
      std::snprintf(centre, sizeof centre, "(%.0f,%.0f)", cx, cy);
      if (paid && !ink)
        problems.push_back(state + ": win line " + ItemName(item) + " " + BoxText(item.box) +
                           " misses cell " + std::to_string(cell) + " it pays, centre " + centre);
      if (!paid && ink)
        problems.push_back(state + ": win line " + ItemName(item) + " " + BoxText(item.box) +
                           " crosses the centre of cell " + std::to_string(cell) +
                           " it does not pay, centre " + centre);
    }
  }

  std::vector<LayoutAllowance> allowances_;
  std::vector<TextBox> boxes_;
  bool (*consulted_)(int row, const std::string& state);
};

// Every screen a test reached, each a quarter of its size and labelled with its state, in one
// picture.
class ContactSheet {
 public:
  static constexpr int kTileWidth = kLayoutWidth / 4, kTileHeight = kLayoutHeight / 4, kLabel = 12,
                       kColumns = 5;

  void Add(const std::string& label, const std::vector<uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0) return;
    Tile t;
    t.label = label;
    t.pixels.assign(static_cast<size_t>(kTileWidth) * kTileHeight * 4, 0);
    for (int y = 0; y < kTileHeight; ++y)
      for (int x = 0; x < kTileWidth; ++x) {
        int sum[3] = {0, 0, 0};
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) {
            const int sx = std::min(width - 1, x * width / kTileWidth + dx);
            const int sy = std::min(height - 1, y * height / kTileHeight + dy);
            const uint8_t* p =
                &rgba[(static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 4];
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
          }
        uint8_t* o = &t.pixels[(static_cast<size_t>(y) * kTileWidth + static_cast<size_t>(x)) * 4];
        for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(sum[c] / 16);
        o[3] = 255;
      }
    tiles_.push_back(std::move(t));
  }

  bool Write(const std::filesystem::path& file) const {
    if (tiles_.empty()) return false;
    const int rows = static_cast<int>((tiles_.size() + kColumns - 1) / kColumns);
    const int cellW = kTileWidth + 4, cellH = kTileHeight + kLabel + 6;
    const int w = kColumns * cellW, h = rows * cellH;
    std::vector<uint8_t> sheet(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 40);
    for (size_t i = 0; i < tiles_.size(); ++i) {
      const int ox = static_cast<int>(i % kColumns) * cellW + 2,
                oy = static_cast<int>(i / kColumns) * cellH + 2;
      for (int y = 0; y < kTileHeight; ++y)
        std::copy_n(&tiles_[i].pixels[static_cast<size_t>(y) * kTileWidth * 4], kTileWidth * 4,
                    &sheet[(static_cast<size_t>(oy + kLabel + 2 + y) * static_cast<size_t>(w) +
                            static_cast<size_t>(ox)) *
                           4]);
      DrawLabel(sheet, w, ox + 1, oy + 2, tiles_[i].label);
    }
    std::filesystem::create_directories(file.parent_path());
    return WritePng(file, sheet, w, h);
  }

 private:
  struct Tile {
    std::string label;
    std::vector<uint8_t> pixels;
  };

  // A 5 x 7 capital font, enough for state names; other characters show as a gap.
  static const uint8_t* Glyph(char c) {
    static const char* const kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-./()";
    static const uint8_t kGlyphs[][7] = {
        {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
        {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
        {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
        {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
        {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
        {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
        {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
        {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
        {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},     {14, 17, 19, 21, 25, 17, 14},
        {4, 12, 4, 4, 4, 4, 14},      {14, 17, 1, 2, 4, 8, 31},     {31, 2, 4, 2, 1, 17, 14},
        {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},   {6, 8, 16, 30, 17, 17, 14},
        {31, 1, 2, 4, 8, 8, 8},       {14, 17, 17, 14, 17, 17, 14}, {14, 17, 17, 15, 1, 2, 12},
        {0, 0, 0, 31, 0, 0, 0},       {0, 0, 0, 0, 0, 12, 12},      {1, 1, 2, 4, 8, 16, 16},
        {2, 4, 8, 8, 8, 4, 2},        {8, 4, 2, 2, 2, 4, 8}};
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (int i = 0; kChars[i] != 0; ++i)
      if (kChars[i] == upper) return kGlyphs[i];
    return nullptr;
  }

  static void DrawLabel(std::vector<uint8_t>& sheet, int w, int x, int y, const std::string& label) {
    for (size_t k = 0; k < label.size() && x + 6 <= w; ++k, x += 6) {
      const uint8_t* g = Glyph(label[k]);
      if (g == nullptr) continue;
      for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
          if (g[r] & (16 >> c)) {
            uint8_t* p =
                &sheet[(static_cast<size_t>(y + r) * static_cast<size_t>(w) + static_cast<size_t>(x + c)) *
                       4];
            p[0] = p[1] = p[2] = 255;
          }
    }
  }

  std::vector<Tile> tiles_;
};

}  // namespace gametest
