// One textured quad drawn with the current texture, matrix and colour, and
// recorded for the draw record when it is on: the corner at texture
// coordinate (u0, v0), the one at (u1, v0) and the one at (u0, v1), in
// OpenGL units; the fourth completes the parallelogram. Render thread only.
#pragma once

#include "engine/render/draw_record.h"

void DrawTexturedQuad(DrawnKind kind, const float p00[2], const float p10[2], const float p01[2], float u0,
                      float v0, float u1, float v1, float alpha, const char* name = nullptr);
