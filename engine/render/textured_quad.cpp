/*
 * Records the quad while the draw record is on, then emits it in immediate mode.
 */
#include "engine/render/textured_quad.h"

#include <GL/gl.h>

void DrawTexturedQuad(DrawnKind kind, const float p00[2], const float p10[2], const float p01[2], float u0,
                      float v0, float u1, float v1, float alpha, const char* name) {
  if (DrawRecordOn) RecordDrawnQuad(kind, -1, p00, p10, p01, u0, v0, u1, v1, alpha, name);
  // Corners (0, 0), (4, 0) and (0, 3) put the fourth at (4, 3).
  const float p11[2] = {p10[0] + p01[0] - p00[0], p10[1] + p01[1] - p00[1]};
  glBegin(GL_QUADS);
  glTexCoord2f(u0, v0);
  glVertex3f(p00[0], p00[1], 1.0f);
  glTexCoord2f(u1, v0);
  glVertex3f(p10[0], p10[1], 1.0f);
  glTexCoord2f(u1, v1);
  glVertex3f(p11[0], p11[1], 1.0f);
  glTexCoord2f(u0, v1);
  glVertex3f(p01[0], p01[1], 1.0f);
  glEnd();
}
