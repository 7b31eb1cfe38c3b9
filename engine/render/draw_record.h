// A record of what frames draw, for tests that check a screen's layout: every textured quad
// the pictures, clips and texts put on a screen, with the on-window box of its opaque pixels.
// It sits below every module that draws (graphics and video both report to it). Off unless a
// test starts it; while off, each drawing call pays one test of a flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Window pixels, x right and y down from the top-left corner; x1 and y1 one past the last.
struct DrawnBox {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

enum class DrawnKind : uint8_t { Picture, Clip, Text };

// One textured quad as it reached the window: the window position of texture coordinate
// (u0, v0) and the window steps to (u1, v0) and to (u0, v1).
struct DrawnQuad {
  float ox = 0, oy = 0, ux = 0, uy = 0, vx = 0, vy = 0;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  uint32_t texture = 0;
  float alpha = 1;  // the colour's alpha it was drawn with
};

struct DrawnItem {
  DrawnKind kind = DrawnKind::Picture;
  int32_t sprite = -1;           // the sprite slot of a picture; -1 for a picture drawn otherwise
  int32_t screen = 0;            // the render target it was drawn on
  int32_t paint = 0;             // the buffer swaps before it since the record started
  std::string text;              // a text's characters; a clip's file
  DrawnBox box;                  // its opaque pixels (within the clip in force); empty when none show
  std::vector<DrawnQuad> quads;  // one for a picture or clip, one a glyph for a text
};

// True while a record is being made; the drawing code tests it before reporting.
inline bool DrawRecordOn = false;

// Starts a fresh record of everything drawn from now on.
void StartDrawRecord();
// Ends the record and hands it over, in drawing order. The textures' opacity stays known for
// DrawnOpaqueAt until the next StartDrawRecord.
std::vector<DrawnItem> StopDrawRecord();

// What a drawn texture looked like: its alpha at a window pixel of a recorded item (0-255;
// 0 outside all its quads), times the alpha it was drawn with.
int DrawnAlphaAt(const DrawnItem& item, float x, float y);

// For drawing code, each only while DrawRecordOn. Reports one textured quad whose model-space
// corners are given, under the current matrices and viewport (so outside glBegin/glEnd):
// p00 holds texture coordinate (u0, v0), p10 (u1, v0), p01 (u0, v1). The texture must be the
// one bound. Between BeginDrawnText and EndDrawnText the quads are glyphs of one text.
void RecordDrawnQuad(DrawnKind kind, int32_t sprite, const float p00[2], const float p10[2],
                     const float p01[2], float u0, float v0, float u1, float v1, float alpha,
                     const char* name = nullptr);
void BeginDrawnText(const char* text);
// A buffer swap: what is drawn next belongs to the next paint.
void MarkDrawnPaint();
void EndDrawnText();
// Drawing beyond `box` is cut by a stencil or scissor in force until ClearDrawnClip.
void SetDrawnClip(const DrawnBox& box);
void ClearDrawnClip();
