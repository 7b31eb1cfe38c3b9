// The FFmpeg side of the video player: opens a clip, decodes the pictures of
// its first video stream one at a time and converts each to packed BGRA or
// BGR24 of the clip's own size. Other streams (the audio) are dropped.
#pragma once

#include <cstdint>

struct AVFormatContext;
struct AVCodecContext;
struct AVCodec;
struct AVFrame;
struct AVPacket;
struct SwsContext;

struct VideoDecoder {
  AVFormatContext* formatContext = nullptr;
  SwsContext* scaler = nullptr;
  int videoStream = -1;
  int outputFormat = 0;       // AV_PIX_FMT_BGRA or AV_PIX_FMT_BGR24
  int bufferSize = 0;         // bytes of one converted picture
  uint8_t* buffer = nullptr;  // the converted picture, rows top first, no gaps
  AVCodecContext* decoderContext = nullptr;
  const AVCodec* codec = nullptr;
  AVFrame* decodedFrame = nullptr;
  AVFrame* convertedFrame = nullptr;
  double framesPerSecond = 0.0;  // positive and finite (25 when the clip names none)
  int lastError = 0;             // 0 after opening; the read result that ended the stream
  AVPacket* packet = nullptr;
  int width = 0, height = 0;  // the converted picture's size
  bool draining = false;      // the demuxer has ended; delayed pictures are being drained

  VideoDecoder() = default;
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;
  ~VideoDecoder();

  // The next picture converted into `buffer` (and `buffer` returned), or null
  // at the end of the stream or on a read error (its code kept in lastError).
  uint8_t* NextFrame();
  // Back to the first picture. False when the clip cannot seek.
  bool Rewind();
};

// Opens the clip at `path` (a game path) for `outputFormat` (an
// AVPixelFormat); null, with everything released, on any failure.
VideoDecoder* OpenVideoDecoder(const char* path, int outputFormat);
