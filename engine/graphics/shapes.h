// Untextured drawing for the game's screens: a filled rectangle and a
// rectangular stencil mask, in OpenGL units (ScreenToGL of engine/graphics/
// sprites.h) of the current render target. The game draws no GL itself.
// Main thread only, inside a frame's drawing.
#pragma once

#include <cstdint>

// A rectangle with corners (x0, y0) and (x1, y1) filled in the colour given,
// blended as the render target blends; the colour stays current.
void DrawFilledRect(float x0, float y0, float x1, float y1, float red, float green, float blue, float alpha);

// From BeginStencilMask on, drawing shows only inside the rectangle (top,
// bottom, left, right), marked with `reference` (a bit of the 8-bit stencil
// buffer), until EndStencilMask. PauseStencilMask lets drawing show
// everywhere again until the next BeginStencilMask.
void BeginStencilMask(int32_t reference, float top, float bottom, float left, float right);
void PauseStencilMask();
void EndStencilMask();
