// Video clips: VideoPlayer is the clip interface the game calls, FFMPegPlayer
// plays a file through FFmpeg into one OpenGL texture drawn as one quad.
// There is no decoding thread: the owner calls Update with the frame time
// each frame while the clip plays. Main thread only, with a GL context
// current (players are created, opened, drawn and destroyed on it).
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/timers.h"

struct VideoDecoder;

class VideoPlayer {
 public:
  VideoPlayer();
  virtual ~VideoPlayer() = default;
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Playing and loop off, alpha 1, scale 1, frame 0, position (0, 0), no
  // flip, wanted size (0, 0), alpha mode off.
  virtual bool Reset();
  // 0 on success, 1 on failure (then nothing is drawn).
  virtual int Open(const char* path);
  virtual void Close();
  // Shows the next picture once a frame time has gathered (at most one per call).
  virtual void Update(float seconds);
  // Draws with the quad's top-left corner at the window point (x, y).
  virtual void DrawAt(int x, int y);
  virtual void Draw();
  // Playing from the timer's start; no seek.
  virtual void Play(uint8_t loop);
  virtual void Resume();
  virtual void Pause();
  virtual void SetLoop(uint8_t loop);
  virtual uint8_t IsPlaying();
  virtual void Rewind();
  virtual void SetPositionF(float x, float y);
  virtual void SetPosition(int x, int y);
  // GL_RGBA/GL_BGRA textures when on, GL_RGB/GL_BGR when off.
  virtual void SetAlphaMode(uint8_t on);
  virtual void SetAlpha(float alpha);
  virtual void SetScale(float x, float y);
  virtual void SetSizeF(float width, float height);
  // The size to draw at; both 0 or less at Open means the clip's own size.
  virtual void SetSize(int width, int height);
  // Pictures shown since the last rewind (1 once the first one shows).
  virtual int GetFrame();
  virtual int GetWidth();
  virtual int GetHeight();
  // Mirror left to right when drawn.
  virtual void SetFlip(uint8_t on);
  virtual uint8_t GetFlip();
  // Decodes on to picture n (seeking back first when n is behind).
  virtual void SeekToFrame(int n);
  virtual void Reserved();

  int wantedWidth = 0, wantedHeight = 0;
  int drawnWidth = 0, drawnHeight = 0;
  unsigned int texture = 0;
  uint8_t playing = 0;
  uint8_t loop = 0;
  int x = 0, y = 0;
  float quadLeft = 0.0f, quadRight = 0.0f, quadTop = 0.0f, quadBottom = 0.0f;
  float alpha = 1.0f;
  float scaleX = 1.0f, scaleY = 1.0f;
  GameTimer frameTimer;
  int frameNumber = 0;
  uint8_t alphaMode = 0;
  unsigned int internalFormat = 0, pixelFormat = 0;
  uint8_t flip = 0;
};

class FFMPegPlayer : public VideoPlayer {
 public:
  FFMPegPlayer();
  // Releases the decoder when still open and deletes the texture.
  ~FFMPegPlayer() override;

  int Open(const char* path) override;
  // Releases the decoder; the texture stays for the next Open.
  void Close() override;
  void Update(float seconds) override;
  void DrawAt(int x, int y) override;
  void Draw() override;
  void Rewind() override;
  void SeekToFrame(int n) override;

  VideoDecoder* decoder = nullptr;
  uint8_t textureMade = 0;

 private:
  // The texture's layout as defined at Open, from the decoder's output; a
  // later SetAlphaMode must not make GL read a BGR24 picture as BGRA.
  unsigned int uploadFormat_ = 0;
  std::string path_;  // the clip's file, named in a draw record

  // Uploads the decoder's current picture and carries the frame timer.
  void ShowPicture(const uint8_t* picture);
};
