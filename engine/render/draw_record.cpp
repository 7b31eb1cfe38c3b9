// The record reads each texture's alpha back from GL the first time a recorded frame draws
// it and keeps it until the next record starts: textures on demand are deleted when their
// sprite is disabled, and a later look at a recorded item must still see what was drawn.
#include "engine/render/draw_record.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/render/render_target.h"
#include "engine/render/screen.h"

namespace {

// Below this alpha (of 255) a pixel does not show.
constexpr int kOpaque = 26;

// A width of 0 marks a texture without readable pixels, including texture 0; the code below then
// treats the quad as solid.
struct AlphaPlane {
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;  // rows from texture coordinate v = 0
};

struct Record {
  std::vector<DrawnItem> items;
  // Kept after StopDrawRecord, because DrawnAlphaAt looks up the texels of items already handed
  // out.
  std::map<uint32_t, AlphaPlane> planes;
  // Opaque texel boxes already found: (texture, x0, y0, x1, y1, threshold) -> box.
  std::map<std::tuple<uint32_t, int, int, int, int, int>, DrawnBox> inkBoxes;
  // Stamped on each item as it starts, so items between two MarkDrawnPaint calls share a number.
  int32_t paint = 0;
  // While set, quads join the newest item instead of starting their own.
  bool inText = false;
  bool clipped = false;
  DrawnBox clip;
};

Record Rec;

// Also reports which texture is bound. The returned reference stays good while other planes are
// added, since map entries do not move.
const AlphaPlane& PlaneOfBoundTexture(uint32_t& texture) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  texture = static_cast<uint32_t>(bound);
  auto found = Rec.planes.find(texture);
  if (found != Rec.planes.end()) return found->second;
  // Entered before the checks, so a texture without an image is remembered as empty and GL is not
  // asked again.
  AlphaPlane& plane = Rec.planes[texture];
  if (texture == 0) return plane;
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  if (w <= 0 || h <= 0) return plane;
  plane.width = w;
  plane.height = h;
  plane.alpha.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  GLint packAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  // Rows must be packed without padding: at the usual alignment of 4, a 5 texel row takes 8 bytes
  // and the read would run past the buffer. The caller's setting is put back afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, plane.alpha.data());
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  return plane;
}

// The texels of [tx0, tx1) x [ty0, ty1) whose alpha reaches `threshold`, as a box of texels.
DrawnBox InkTexels(uint32_t texture, const AlphaPlane& p, int tx0, int ty0, int tx1, int ty1, int threshold) {
  const auto key = std::make_tuple(texture, tx0, ty0, tx1, ty1, threshold);
  auto found = Rec.inkBoxes.find(key);
  if (found != Rec.inkBoxes.end()) return found->second;
  // Starts inside out, so the first texel found sets all four sides. If none is found it stays
  // that way, and that result is cached too.
  DrawnBox ink{tx1, ty1, tx0, ty0};
  for (int y = ty0; y < ty1; ++y) {
    const uint8_t* row = &p.alpha[static_cast<size_t>(y) * static_cast<size_t>(p.width)];
    for (int x = tx0; x < tx1; ++x) {
      if (row[x] < threshold) continue;
      ink.x0 = std::min(ink.x0, x);
      // The end is exclusive: a single texel at column 7 gives the range 7 to 8.
      ink.x1 = std::max(ink.x1, x + 1);
      ink.y0 = std::min(ink.y0, y);
      ink.y1 = std::max(ink.y1, y + 1);
    }
  }
  Rec.inkBoxes[key] = ink;
  return ink;
}

void Unite(DrawnBox& into, const DrawnBox& b) {
  // An empty box is skipped because its coordinates would still stretch the union.
  if (b.Empty()) return;
  if (into.Empty()) {
    into = b;
    return;
  }
  into.x0 = std::min(into.x0, b.x0);
  into.y0 = std::min(into.y0, b.y0);
  into.x1 = std::max(into.x1, b.x1);
  into.y1 = std::max(into.y1, b.y1);
}

// The window box of the quad's texels that show.
DrawnBox OpaqueBox(const DrawnQuad& q, const AlphaPlane& p) {
  float a0 = 0, b0 = 0, a1 = 1, b1 = 1;  // the part of the quad that shows, as fractions
  // A textured quad is narrowed to its visible texels; without usable texels the whole quad counts
  // and only its own alpha decides.
  if (q.texture != 0 && p.width > 0 && q.u0 != q.u1 && q.v0 != q.v1) {
    const float uLow = std::min(q.u0, q.u1), uHigh = std::max(q.u0, q.u1);
    const float vLow = std::min(q.v0, q.v1), vHigh = std::max(q.v0, q.v1);
    // The 0.01 absorbs float error: an edge meant as texel 16 but computed as 15.9999 still floors
    // to 16. The upper edges lean the other way, and clamping keeps the scan inside the plane.
    const int tx0 =
        std::clamp(static_cast<int>(std::floor(uLow * static_cast<float>(p.width) + 0.01f)), 0, p.width);
    const int tx1 =
        std::clamp(static_cast<int>(std::ceil(uHigh * static_cast<float>(p.width) - 0.01f)), 0, p.width);
    const int ty0 =
        std::clamp(static_cast<int>(std::floor(vLow * static_cast<float>(p.height) + 0.01f)), 0, p.height);
    const int ty1 =
        std::clamp(static_cast<int>(std::ceil(vHigh * static_cast<float>(p.height) - 0.01f)), 0, p.height);
    // The texel alpha needed once the quad's alpha is applied: at 0.5 it is 26 / 0.5 = 52. At 0.1
    // it is 260, which no texel reaches, so nothing shows.
    const int threshold =
        q.alpha > 0.0f ? static_cast<int>(std::ceil(static_cast<float>(kOpaque) / q.alpha)) : 256;
    if (threshold > 255) return {};
    const DrawnBox ink = InkTexels(q.texture, p, tx0, ty0, tx1, ty1, threshold);
    if (ink.Empty()) return {};
    // Turns a texel edge back into a fraction of the quad. Mirrored quads work too: with u from 1
    // to 0 and width 64, texel 16 gives (0.25 - 1) / -1 = 0.75.
    auto fractionU = [&](int t) {
      return (static_cast<float>(t) / static_cast<float>(p.width) - q.u0) / (q.u1 - q.u0);
    };
    auto fractionV = [&](int t) {
      return (static_cast<float>(t) / static_cast<float>(p.height) - q.v0) / (q.v1 - q.v0);
    };
    a0 = fractionU(ink.x0);
    a1 = fractionU(ink.x1);
    b0 = fractionV(ink.y0);
    b1 = fractionV(ink.y1);
  } else if (q.alpha * 255.0f < static_cast<float>(kOpaque)) {
    // An alpha of 0.1 gives 25.5, just under the limit of 26.
    return {};
  }
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  // All four corners are needed, since a rotated quad can have its extreme at any of them.
  for (float a : {a0, a1})
    for (float b : {b0, b1}) {
      const float x = q.ox + a * q.ux + b * q.vx, y = q.oy + a * q.uy + b * q.vy;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  // A pixel shows when the quad covers its centre.
  DrawnBox box{static_cast<int32_t>(std::lround(x0)), static_cast<int32_t>(std::lround(y0)),
               static_cast<int32_t>(std::lround(x1)), static_cast<int32_t>(std::lround(y1))};
  if (Rec.clipped) {
    box.x0 = std::max(box.x0, Rec.clip.x0);
    box.y0 = std::max(box.y0, Rec.clip.y0);
    box.x1 = std::min(box.x1, Rec.clip.x1);
    box.y1 = std::min(box.y1, Rec.clip.y1);
    if (box.Empty()) return {};
  }
  return box;
}

// Model coordinates to window pixels under the current matrices and viewport.
struct WindowMapping {
  GLfloat modelView[16], projection[16];
  GLint viewport[4];
  void Capture() {
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
  }
  void Map(const float p[2], float& wx, float& wy) const {
    float eye[4], clip[4];
    // GL stores matrices by column, so in the sums below element 4 + r is row r of the second
    // column.
    const float v[4] = {p[0], p[1], 1.0f, 1.0f};
    for (int r = 0; r < 4; ++r)
      eye[r] =
          modelView[r] * v[0] + modelView[4 + r] * v[1] + modelView[8 + r] * v[2] + modelView[12 + r] * v[3];
    for (int r = 0; r < 4; ++r)
      clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                projection[12 + r] * eye[3];
    // Avoids dividing by zero for a degenerate projection.
    const float w = clip[3] != 0.0f ? clip[3] : 1.0f;
    wx = static_cast<float>(viewport[0]) + (clip[0] / w + 1.0f) * 0.5f * static_cast<float>(viewport[2]);
    const float up =
        static_cast<float>(viewport[1]) + (clip[1] / w + 1.0f) * 0.5f * static_cast<float>(viewport[3]);
    // GL counts rows up from the bottom, the record counts down from the top: in a window 600
    // high, 590 up becomes 10.
    wy = static_cast<float>(ScreenMetrics.windowHeight) - up;
  }
};

}  // namespace

void StartDrawRecord() {
  // Drops the old planes and boxes too, so DrawnAlphaAt must be done with earlier items before
  // this.
  Rec = Record{};
  DrawRecordOn = true;
}

std::vector<DrawnItem> StopDrawRecord() {
  DrawRecordOn = false;
  Rec.inText = false;
  Rec.clipped = false;
  // Only the items leave; the planes stay behind for DrawnAlphaAt.
  return std::move(Rec.items);
}

void BeginDrawnText(const char* text) {
  if (!DrawRecordOn) return;
  DrawnItem item;
  item.kind = DrawnKind::Text;
  item.screen = CurrentTarget;
  item.paint = Rec.paint;
  item.text = text != nullptr ? text : "";
  // Added before any quad, so text that draws nothing still appears as an item.
  Rec.items.push_back(std::move(item));
  Rec.inText = true;
}

void EndDrawnText() { Rec.inText = false; }

void MarkDrawnPaint() { ++Rec.paint; }

void SetDrawnClip(const DrawnBox& box) {
  Rec.clip = box;
  Rec.clipped = true;
}

void ClearDrawnClip() { Rec.clipped = false; }

// The three points are the quad's origin and the far ends of its u and v edges; the fourth corner
// follows from them. The texture must be bound and the matrices set as for the draw itself.
void RecordDrawnQuad(DrawnKind kind, int32_t sprite, const float p00[2], const float p10[2],
                     const float p01[2], float u0, float v0, float u1, float v1, float alpha,
                     const char* name) {
  if (!DrawRecordOn) return;
  WindowMapping m;
  m.Capture();
  DrawnQuad q;
  m.Map(p00, q.ox, q.oy);
  float x = 0, y = 0;
  m.Map(p10, x, y);
  q.ux = x - q.ox;
  q.uy = y - q.oy;
  m.Map(p01, x, y);
  q.vx = x - q.ox;
  q.vy = y - q.oy;
  q.u0 = u0;
  q.v0 = v0;
  q.u1 = u1;
  q.v1 = v1;
  q.alpha = alpha;
  const AlphaPlane& plane = PlaneOfBoundTexture(q.texture);
  const DrawnBox box = OpaqueBox(q, plane);
  // Inside text the quad joins the text item, and kind, sprite and name are ignored.
  if (!Rec.inText || Rec.items.empty()) {
    DrawnItem item;
    item.kind = kind;
    item.sprite = sprite;
    item.screen = CurrentTarget;
    item.paint = Rec.paint;
    if (name != nullptr) item.text = name;
    Rec.items.push_back(std::move(item));
  }
  DrawnItem& item = Rec.items.back();
  Unite(item.box, box);
  // Kept even when its box is empty, so the item still lists each quad drawn.
  item.quads.push_back(q);
}

// The strongest alpha of the quads over the point, not a blend of them, and 0 where none covers
// it. The clip is not considered.
int DrawnAlphaAt(const DrawnItem& item, float x, float y) {
  int best = 0;
  for (const DrawnQuad& q : item.quads) {
    const float det = q.ux * q.vy - q.vx * q.uy;
    // A quad squashed to a line or point has no inverse and covers nothing.
    if (det == 0.0f) continue;
    const float dx = x - q.ox, dy = y - q.oy;
    // Solves the point as origin + a * u edge + b * v edge. For an upright quad 20 by 40 with its
    // left side at x = 10, x = 15 gives a = 5 * 40 / 800 = 0.25.
    const float a = (dx * q.vy - q.vx * dy) / det, b = (q.ux * dy - dx * q.uy) / det;
    // The far edges are excluded, so a point on the seam of two adjoining quads belongs to one of
    // them.
    if (a < 0.0f || a >= 1.0f || b < 0.0f || b >= 1.0f) continue;
    auto plane = Rec.planes.find(q.texture);
    int texel = 255;
    if (plane != Rec.planes.end() && plane->second.width > 0) {
      const AlphaPlane& p = plane->second;
      const float u = q.u0 + a * (q.u1 - q.u0), v = q.v0 + b * (q.v1 - q.v0);
      // Clamped because rounding or coordinates outside 0 to 1 could point past the last texel.
      const int tx = std::clamp(static_cast<int>(u * static_cast<float>(p.width)), 0, p.width - 1);
      const int ty = std::clamp(static_cast<int>(v * static_cast<float>(p.height)), 0, p.height - 1);
      texel = p.alpha[static_cast<size_t>(ty) * static_cast<size_t>(p.width) + static_cast<size_t>(tx)];
    }
    best = std::max(best, static_cast<int>(static_cast<float>(texel) * std::clamp(q.alpha, 0.0f, 1.0f)));
  }
  return best;
}
