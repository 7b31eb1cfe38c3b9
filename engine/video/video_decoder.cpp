// Decoding with the send/receive and codec-parameter API of current FFmpeg.
#include "engine/video/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/trace.h"

namespace {

constexpr double kDefaultFramesPerSecond = 25.0;
// Pictures beyond this edge are refused: they could not become one texture.
constexpr int kMaxPictureSide = 8192;
// The converted picture's buffer is made from the header before any picture arrives, and the
// decoders make theirs from it too; 4096 x 4096 (64 MiB as BGRA) is far above any clip the game
// plays, so a header claiming more fails the open instead of costing the memory.
constexpr int64_t kMaxPicturePixels = 4096 * 4096;
// The clips of this game are Bink files (video, and Bink audio beside it) or
// what the data generator writes (PNG pictures in Matroska). FFmpeg would
// otherwise open whatever its probing guesses a file to be, and a damaged or
// stray file in the clip folder then reaches decoders of other kinds, one of
// which crashed on 37 bytes that began as a JPEG XL codestream. Any other
// stream is a clip that fails to open, as a missing one does.
constexpr const char* kClipFormats = "bink,matroska";
constexpr const char* kClipCodecs = "binkvideo,binkaudio_rdft,binkaudio_dct,png";

double Rate(AVRational r) {
  if (r.num <= 0 || r.den <= 0) return 0.0;
  const double v = static_cast<double>(r.num) / r.den;
  return std::isfinite(v) ? v : 0.0;
}

// FFmpeg's own complaints about damaged clips go to the trace, not to the
// cabinet's standard error. The format is FFmpeg's, passed on unchanged.
__attribute__((format(printf, 3, 0))) void LogToTrace(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING || !TraceOn()) return;
  TraceLogV(format, args);
}

}  // namespace

VideoDecoder::~VideoDecoder() {
  av_free(buffer);
  av_frame_free(&convertedFrame);
  av_frame_free(&decodedFrame);
  av_packet_free(&packet);
  sws_freeContext(scaler);
  avcodec_free_context(&decoderContext);
  avformat_close_input(&formatContext);
}

VideoDecoder* OpenVideoDecoder(const char* path, int outputFormat) {
  if (!path) return nullptr;
  static std::once_flag logRouted;
  std::call_once(logRouted, [] { av_log_set_callback(LogToTrace); });
  auto* d = new VideoDecoder;
  d->outputFormat = outputFormat;
  auto fail = [d]() -> VideoDecoder* {
    delete d;
    return nullptr;
  };

  // The file protocol alone: a data file must not make the player read other
  // files or the network (a probed playlist could name any URL), and a colon
  // in a file name must not select a protocol.
  const std::string url = "file:" + NativePath(path);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kClipFormats, 0);
  // The probe's own decoders take the format context's list.
  av_dict_set(&options, "codec_whitelist", kClipCodecs, 0);
  const int opened = avformat_open_input(&d->formatContext, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened != 0) return fail();
  // The probe decodes pictures with decoders of its own; they get the same limit.
  std::vector<AVDictionary*> probeOptions(d->formatContext->nb_streams, nullptr);
  for (AVDictionary*& o : probeOptions) av_dict_set_int(&o, "max_pixels", kMaxPicturePixels, 0);
  const int probed = avformat_find_stream_info(d->formatContext, probeOptions.data());
  for (AVDictionary*& o : probeOptions) av_dict_free(&o);
  if (probed < 0) return fail();

  AVStream* stream = nullptr;
  for (unsigned i = 0; i < d->formatContext->nb_streams; ++i) {
    if (d->formatContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      stream = d->formatContext->streams[i];
      d->videoStream = static_cast<int>(i);
      break;
    }
  }
  if (!stream) return fail();

  // A rate of 0/0 or x/0 would make the frame time infinite or not a number.
  d->framesPerSecond = Rate(stream->r_frame_rate);
  if (d->framesPerSecond <= 0.0) d->framesPerSecond = Rate(stream->avg_frame_rate);
  if (d->framesPerSecond <= 0.0) d->framesPerSecond = kDefaultFramesPerSecond;

  d->codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!d->codec) return fail();
  d->decoderContext = avcodec_alloc_context3(d->codec);
  if (!d->decoderContext) return fail();
  if (avcodec_parameters_to_context(d->decoderContext, stream->codecpar) < 0) {
    std::fprintf(stderr, "Couldn't copy codec context");
    return fail();
  }
  d->decoderContext->max_pixels = kMaxPicturePixels;
  AVDictionary* codecOptions = nullptr;
  av_dict_set(&codecOptions, "codec_whitelist", kClipCodecs, 0);
  const int codecOpened = avcodec_open2(d->decoderContext, d->codec, &codecOptions);
  av_dict_free(&codecOptions);
  if (codecOpened < 0) return fail();

  d->width = d->decoderContext->width;
  d->height = d->decoderContext->height;
  if (d->width <= 0 || d->height <= 0 || d->width > kMaxPictureSide || d->height > kMaxPictureSide ||
      static_cast<int64_t>(d->width) * d->height > kMaxPicturePixels)
    return fail();
  d->decodedFrame = av_frame_alloc();
  d->convertedFrame = av_frame_alloc();
  d->packet = av_packet_alloc();
  if (!d->decodedFrame || !d->convertedFrame || !d->packet) return fail();

  const auto out = static_cast<AVPixelFormat>(outputFormat);
  d->bufferSize = av_image_get_buffer_size(out, d->width, d->height, 1);
  if (d->bufferSize <= 0) return fail();
  d->buffer = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(d->bufferSize)));
  if (!d->buffer) return fail();
  if (av_image_fill_arrays(d->convertedFrame->data, d->convertedFrame->linesize, d->buffer, out, d->width,
                           d->height, 1) < 0)
    return fail();

  // Some decoders only know their pixel format after the first picture; the
  // scaler is then made (and remade) from each decoded picture.
  if (d->decoderContext->pix_fmt != AV_PIX_FMT_NONE) {
    d->scaler = sws_getContext(d->width, d->height, d->decoderContext->pix_fmt, d->width, d->height, out,
                               SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!d->scaler) return fail();
  }

  AVRational& tb = d->decoderContext->time_base;
  if (tb.num >= 1000 && tb.den == 1) tb.den = 1000;
  d->lastError = 0;
  return d;
}

uint8_t* VideoDecoder::NextFrame() {
  for (;;) {
    const int got = avcodec_receive_frame(decoderContext, decodedFrame);
    if (got == 0) {
      const AVFrame* f = decodedFrame;
      // A picture whose size or format differs from the first one's is
      // scaled to the size the buffer (and the texture) was made for.
      scaler = sws_getCachedContext(scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
                                    height, static_cast<AVPixelFormat>(outputFormat), SWS_FAST_BILINEAR,
                                    nullptr, nullptr, nullptr);
      const bool usable = scaler && f->width > 0 && f->height > 0;
      if (usable)
        sws_scale(scaler, f->data, f->linesize, 0, f->height, convertedFrame->data, convertedFrame->linesize);
      av_frame_unref(decodedFrame);
      if (usable) return buffer;
      continue;
    }
    if (got != AVERROR(EAGAIN)) {
      // End of the drained stream, or a decoder failure.
      if (!draining) lastError = got;
      return nullptr;
    }
    const int read = av_read_frame(formatContext, packet);
    if (read < 0) {
      // Intra-only clips have no delayed pictures, but other codecs hold some
      // back until told that the stream has ended.
      lastError = read;
      draining = true;
      avcodec_send_packet(decoderContext, nullptr);
      continue;
    }
    if (packet->stream_index == videoStream) {
      // A damaged packet gives no picture; the next one may.
      avcodec_send_packet(decoderContext, packet);
    }
    av_packet_unref(packet);
  }
}

bool VideoDecoder::Rewind() {
  // Seeking by time alone: moving the byte position first would leave the
  // demuxer reading the header as packets whenever the seek is refused.
  const AVStream* stream = formatContext->streams[videoStream];
  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  int r = av_seek_frame(formatContext, videoStream, start, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = avformat_seek_file(formatContext, videoStream, INT64_MIN, start, INT64_MAX, 0);
  avcodec_flush_buffers(decoderContext);
  draining = false;
  if (r < 0) return false;
  lastError = 0;
  return true;
}
