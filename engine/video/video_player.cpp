/*
 * Keeps the state of a clip and shows its pictures as one textured quad. Open creates the decoder,
 * defines the texture, works out the quad and calls Update for the first picture. From then on
 * Update gathers time and, once a frame time is full, passes the decoder's next picture to
 * ShowPicture; Rewind and SeekToFrame end in the same upload. Drawing depends on playing, whereas
 * Update does not test it, so the owner holds a picture by not calling Update.
 */
#include "engine/video/video_player.h"

#include <GL/gl.h>

#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "engine/files/trace.h"
#include "engine/render/screen.h"
#include "engine/render/textured_quad.h"
#include "engine/video/video_decoder.h"

// --- VideoPlayer: the interface's own behaviour ---

VideoPlayer::VideoPlayer() : internalFormat(GL_RGB), pixelFormat(GL_BGR) {}

// Zeroing the wanted size lets the next Open take the clip's own size, since Open stores the size
// it adopts there. Texture, quad and timer stay as they are.
bool VideoPlayer::Reset() {
  playing = 0;
  loop = 0;
  alpha = 1.0f;
  scaleX = scaleY = 1.0f;
  frameNumber = 0;
  x = y = 0;
  flip = 0;
  wantedWidth = wantedHeight = 0;
  SetAlphaMode(0);
  return true;
}

int VideoPlayer::Open(const char*) {
  glGenTextures(1, &texture);
  return 0;
}

void VideoPlayer::Close() {
  if (texture) glDeleteTextures(1, &texture);
  texture = 0;
}

void VideoPlayer::Update(float) {}
void VideoPlayer::DrawAt(int, int) {}
void VideoPlayer::Draw() {}

void VideoPlayer::Play(uint8_t loopOn) {
  frameTimer.elapsed = 0.0f;
  frameTimer.paused = 0;
  frameNumber = 0;
  playing = 1;
  loop = loopOn;
}

void VideoPlayer::Resume() { playing = 1; }
void VideoPlayer::Pause() { playing = 0; }
void VideoPlayer::SetLoop(uint8_t loopOn) { loop = loopOn; }
uint8_t VideoPlayer::IsPlaying() { return playing; }
void VideoPlayer::Rewind() {}

void VideoPlayer::SetPositionF(float px, float py) {
  x = static_cast<int>(px);
  y = static_cast<int>(py);
}

void VideoPlayer::SetPosition(int px, int py) {
  x = px;
  y = py;
}

void VideoPlayer::SetAlphaMode(uint8_t on) {
  alphaMode = on;
  internalFormat = on ? GL_RGBA : GL_RGB;
  pixelFormat = on ? GL_BGRA : GL_BGR;
}

void VideoPlayer::SetAlpha(float a) { alpha = a; }

void VideoPlayer::SetScale(float sx, float sy) {
  scaleX = sx;
  scaleY = sy;
}

void VideoPlayer::SetSizeF(float w, float h) {
  wantedWidth = static_cast<int>(w);
  wantedHeight = static_cast<int>(h);
}

void VideoPlayer::SetSize(int w, int h) {
  wantedWidth = w;
  wantedHeight = h;
}

int VideoPlayer::GetFrame() { return frameNumber; }
int VideoPlayer::GetWidth() { return wantedWidth; }
int VideoPlayer::GetHeight() { return wantedHeight; }
void VideoPlayer::SetFlip(uint8_t on) { flip = on; }
uint8_t VideoPlayer::GetFlip() { return flip; }
void VideoPlayer::SeekToFrame(int) {}
void VideoPlayer::Reserved() {}

// --- FFMPegPlayer ---

FFMPegPlayer::FFMPegPlayer() = default;

FFMPegPlayer::~FFMPegPlayer() {
  // Players are made and destroyed around every win show; a texture left
  // behind by each would grow without bound on a cabinet that runs for weeks.
  FFMPegPlayer::Close();
  if (textureMade && texture) glDeleteTextures(1, &texture);
  texture = 0;
  textureMade = 0;
}

int FFMPegPlayer::Open(const char* path) {
  if (!path) path = "";
  if (decoder) FFMPegPlayer::Close();  // the earlier clip would leak otherwise
  path_ = path;
  // Has to come before the output format is chosen, which follows alphaMode. The name test is
  // case-sensitive and matches anywhere in the path; the mode stays on for later opens.
  if (!alphaMode && std::strstr(path, ".bik")) SetAlphaMode(1);
  const int outputFormat = alphaMode ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
  decoder = OpenVideoDecoder(path, outputFormat);

  // One positive side is enough to keep both as given: 200 by 0 stays so and gives a quad without
  // height.
  if (wantedWidth <= 0 && wantedHeight <= 0) {
    wantedWidth = decoder ? decoder->width : 0;
    wantedHeight = decoder ? decoder->height : 0;
  }
  drawnWidth = wantedWidth;
  drawnHeight = wantedHeight;
  if (!decoder) {
    TraceLog("Error - Failed to open \"%s\"\n", path);
    return 1;
  }

  if (!textureMade) {
    glGenTextures(1, &texture);
    textureMade = 1;
  }
  const bool bgra = outputFormat == AV_PIX_FMT_BGRA;
  uploadFormat_ = bgra ? GL_BGRA : GL_BGR;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The null picture reserves storage only, which glTexSubImage2D in ShowPicture needs at the
  // decoder's size.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(bgra ? GL_RGBA : GL_RGB), decoder->width, decoder->height,
               0, uploadFormat_, GL_UNSIGNED_BYTE, nullptr);

  // The view is 2 wide and 2 * aspect high about its centre, so these are half extents: 256 pixels
  // in a 1024 pixel window give -0.25 to 0.25, a quarter of the width.
  const float W = static_cast<float>(ScreenMetrics.windowWidth);
  const float H = static_cast<float>(ScreenMetrics.windowHeight);
  quadLeft = -static_cast<float>(drawnWidth) / W;
  quadRight = static_cast<float>(drawnWidth) / W;
  quadTop = static_cast<float>(drawnHeight) / H * ScreenMetrics.aspect;
  quadBottom = -quadTop;

  const float frameTime = static_cast<float>(1.0 / decoder->framesPerSecond);
  frameTimer.duration = frameTime;
  frameTimer.elapsed = frameTime > 0.0f ? frameTime : 0.0f;  // the first update is due at once
  frameTimer.paused = 0;
  Update(0.0f);
  return 0;
}

void FFMPegPlayer::Close() {
  delete decoder;
  decoder = nullptr;
}

void FFMPegPlayer::ShowPicture(const uint8_t* picture) {
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  // Rows are packed, and a BGR24 row need not be a multiple of 4 bytes: 5 pixels take 15, where
  // GL's default alignment would step 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The texture keeps its name and size: replacing its contents shows the
  // same picture as making a new texture per picture, without the churn.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, decoder->width, decoder->height, uploadFormat_, GL_UNSIGNED_BYTE,
                  picture);
  // Takes off one frame time and keeps the rest: 0.10 s at 0.04 s a picture leaves 0.06 s, so the
  // next Update is due at once. With no more than one frame time gathered it starts from 0.
  frameTimer.elapsed =
      frameTimer.elapsed > frameTimer.duration ? frameTimer.elapsed - frameTimer.duration : 0.0f;
  frameTimer.paused = 0;
}

void FFMPegPlayer::Update(float seconds) {
  if (!frameTimer.paused) frameTimer.elapsed += seconds;
  if (frameTimer.elapsed < frameTimer.duration) return;
  if (!decoder) {
    playing = 0;
    return;
  }
  const uint8_t* picture = decoder->NextFrame();
  // A loop spends this call on the seek and shows nothing. The gathered time is left untouched, so
  // the next Update decodes the first picture at once.
  if (!picture) {
    // A clip that cannot seek back would otherwise loop on without pictures.
    if (loop && decoder->Rewind())
      frameNumber = 0;
    else
      playing = 0;
    return;
  }
  ++frameNumber;
  ShowPicture(picture);
}

void FFMPegPlayer::Rewind() {
  if (!decoder) {
    playing = 0;
    return;
  }
  decoder->Rewind();
  frameNumber = 0;
  const uint8_t* picture = decoder->NextFrame();
  if (!picture) {
    playing = 0;
    return;
  }
  frameNumber = 1;
  ShowPicture(picture);
}

void FFMPegPlayer::SeekToFrame(int n) {
  if (!decoder) {
    playing = 0;
    return;
  }
  if (frameNumber == 0) frameNumber = 1;
  if (n == frameNumber) return;
  // Going back means starting over: from picture 30 to 2 it rewinds and decodes two pictures. A
  // target of 0 or less stops at the start without a picture.
  if (n < frameNumber) {
    decoder->Rewind();
    frameNumber = 0;
    if (n <= 0) {
      playing = 0;
      return;
    }
  }
  // n is above frameNumber here, so the loop runs at least once and ShowPicture gets a picture.
  // Those in between are decoded but not uploaded.
  const uint8_t* picture = nullptr;
  while (frameNumber < n) {
    picture = decoder->NextFrame();
    if (!picture) {
      playing = 0;
      return;
    }
    ++frameNumber;
  }
  ShowPicture(picture);
}

void FFMPegPlayer::Draw() { DrawAt(x, y); }

void FFMPegPlayer::DrawAt(int px, int py) {
  if (!playing || !decoder) return;
  const float W = static_cast<float>(ScreenMetrics.windowWidth);
  const float H = static_cast<float>(ScreenMetrics.windowHeight);
  const float aspect = ScreenMetrics.aspect;
  glLoadIdentity();
  // Moves the quad's centre so that its top-left corner lands on (px, py). At px 0 the centre is
  // at quadRight - 1, which puts the left edge at -1. The y term is turned over because window
  // rows count down from the top.
  glTranslatef(
      static_cast<float>(px) * 2.0f / W + quadRight - 1.0f,
      (H - static_cast<float>(drawnHeight) - static_cast<float>(py)) * 2.0f * aspect / H + quadTop - aspect,
      0.0f);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  // Set after the translation, so the quad grows about its own centre.
  glScalef(scaleX, scaleY, 0.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  const float s0 = flip ? 1.0f : 0.0f;
  const float s1 = flip ? 0.0f : 1.0f;
  const float p00[2] = {quadLeft, quadTop}, p10[2] = {quadRight, quadTop}, p01[2] = {quadLeft, quadBottom};
  DrawTexturedQuad(DrawnKind::Clip, p00, p10, p01, s0, 0.0f, s1, 1.0f, alpha, path_.c_str());
}
