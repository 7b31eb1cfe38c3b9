/*
 * Draws untextured quads with immediate-mode OpenGL and uses the same quad to mark a stencil
 * region. A mask is begun, drawn through and then ended; ending it also restores the depth writes
 * that beginning it turned off.
 */
#include "engine/graphics/shapes.h"

#include <GL/gl.h>

namespace {

void Quad(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y1);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glEnd();
}

}  // namespace

void DrawFilledRect(float x0, float y0, float x1, float y1, float red, float green, float blue, float alpha) {
  glLoadIdentity();
  // With a texture still bound, its texels would tint the plain colour.
  glBindTexture(GL_TEXTURE_2D, 0);
  glColor4f(red, green, blue, alpha);
  Quad(x0, y0, x1, y1);
}

void BeginStencilMask(int32_t reference, float top, float bottom, float left, float right) {
  // The rectangle goes into the stencil buffer only; what is drawn next
  // passes where the buffer holds the reference.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  // Replacing on a pass, with the test set to always pass, stamps the reference over the whole
  // rectangle.
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glStencilMask(0xff);
  glStencilFunc(GL_ALWAYS, reference, 0xff);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, 0);
  Quad(left, top, right, bottom);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_EQUAL, reference, 0xff);
}

void PauseStencilMask() { glDisable(GL_STENCIL_TEST); }

void EndStencilMask() {
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
}
