// Writes the game's video clips (see clip_table.h): PNG pictures with alpha in
// Matroska, encoded through libavcodec, with labels drawn by FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tools/datagen/clip_table.h"
#include "tools/datagen/datagen.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// An RGBA picture, rows top first.
struct Picture {
  int w, h;
  std::vector<uint8_t> px;
  uint8_t* At(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

void FillRect(Picture& p, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  for (int y = std::max(0, y0); y < std::min(p.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.w, x1); ++x) {
      uint8_t* d = p.At(x, y);
      d[0] = r, d[1] = g, d[2] = b, d[3] = a;
    }
}

// White text with its baseline at `baseY`, centred on `centreX` (or starting
// at `left` when centreX < 0); only the opaque part of the picture is drawn on.
class TextPainter {
 public:
  bool Open() {
    if (FT_Init_FreeType(&lib_) != 0) return false;
    if (FT_New_Face(lib_, kFontPath, 0, &face_) != 0) {
      std::fprintf(stderr, "clips: cannot open font %s\n", kFontPath);
      return false;
    }
    return true;
  }
  ~TextPainter() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  int Width(const std::string& s, int px) {
    FT_Set_Pixel_Sizes(face_, 0, px);
    int w = 0;
    for (unsigned char c : s)
      if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) == 0) w += static_cast<int>(face_->glyph->advance.x >> 6);
    return w;
  }
  void Draw(Picture& p, const std::string& s, int px, int centreX, int left, int baseY, int opaqueWidth) {
    int x = centreX >= 0 ? centreX - Width(s, px) / 2 : left;
    FT_Set_Pixel_Sizes(face_, 0, px);
    for (unsigned char c : s) {
      if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face_->glyph;
      for (unsigned row = 0; row < g->bitmap.rows; ++row)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int dx = x + g->bitmap_left + static_cast<int>(col);
          const int dy = baseY - g->bitmap_top + static_cast<int>(row);
          if (dx < 0 || dy < 0 || dx >= opaqueWidth || dy >= p.h) continue;
          const int cov = g->bitmap.buffer[row * g->bitmap.pitch + col];
          uint8_t* d = p.At(dx, dy);
          for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(d[k] + (255 - d[k]) * cov / 255);
        }
      x += static_cast<int>(g->advance.x >> 6);
    }
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

// The label is fitted to the opaque part's width: the largest size up to a
// third of the height that leaves a margin.
int LabelSize(TextPainter& text, const std::string& label, int opaqueWidth, int height) {
  int px = std::max(8, height / 3);
  while (px > 8 && text.Width(label, px) > opaqueWidth - 8) --px;
  return px;
}

Picture DrawPicture(TextPainter& text, const datagen::ClipSpec& c, int n, int labelPx) {
  Picture p{c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height * 4)};
  const int opaqueWidth = c.width - c.width / 8;
  FillRect(p, 0, 0, opaqueWidth, c.height, c.r, c.g, c.b, 255);
  FillRect(p, opaqueWidth, 0, c.width, c.height, 0, 0, 0, 0);
  text.Draw(p, c.label, labelPx, opaqueWidth / 2, 0, c.height / 2 + labelPx / 3, opaqueWidth);
  const int numberPx = std::max(8, c.height / 8);
  text.Draw(p, std::to_string(n + 1) + "/" + std::to_string(c.frames), numberPx, -1, 4, c.height - 4,
            opaqueWidth);
  const int step = datagen::kMarkerStep * n;
  FillRect(p, 0, 0, datagen::kMarkerSize, datagen::kMarkerSize, static_cast<uint8_t>(step),
           static_cast<uint8_t>(255 - step), 0, 255);
  return p;
}

bool Encode(const std::filesystem::path& path, const datagen::ClipSpec& c) {
  TextPainter text;
  if (!text.Open()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);

  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "matroska", path.c_str()) < 0 || !oc) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVStream* st = avformat_new_stream(oc, nullptr);
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  bool ok = ctx && st && frame && pkt;
  if (ok) {
    ctx->width = c.width;
    ctx->height = c.height;
    ctx->pix_fmt = AV_PIX_FMT_RGBA;
    ctx->time_base = AVRational{1, datagen::kClipRate};
    ctx->framerate = AVRational{datagen::kClipRate, 1};
    ctx->gop_size = 1;
    ctx->compression_level = 1;  // fast: generation runs at every fresh build
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(ctx, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, ctx) >= 0;
  }
  if (ok) {
    st->time_base = ctx->time_base;
    st->avg_frame_rate = ctx->framerate;
    ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  }
  auto drain = [&]() {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (av_interleaved_write_frame(oc, pkt) < 0) ok = false;
    }
  };
  if (ok) {
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = c.width;
    frame->height = c.height;
    const int labelPx = LabelSize(text, c.label, c.width - c.width / 8, c.height);
    for (int n = 0; ok && n < c.frames; ++n) {
      Picture p = DrawPicture(text, c, n, labelPx);
      frame->data[0] = p.px.data();
      frame->linesize[0] = c.width * 4;
      frame->pts = n;
      ok = avcodec_send_frame(ctx, frame) >= 0;
      drain();
      frame->data[0] = nullptr;
    }
    if (ok) {
      avcodec_send_frame(ctx, nullptr);
      drain();
      ok = av_write_trailer(oc) >= 0 && ok;
    }
  }
  if (oc && oc->pb) avio_closep(&oc->pb);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  avformat_free_context(oc);
  if (!ok) std::fprintf(stderr, "clips: cannot write %s\n", path.c_str());
  return ok;
}

bool GenerateClips(const std::filesystem::path& root) {
  av_log_set_level(AV_LOG_ERROR);
  // The clips are independent; two workers halve the wall time of a fresh build.
  constexpr size_t kCount = sizeof(datagen::kClips) / sizeof(datagen::kClips[0]);
  std::vector<char> ok(kCount, 0);
  auto work = [&](size_t first) {
    for (size_t i = first; i < kCount; i += 2)
      ok[i] = Encode(datagen::DataPath(root, datagen::kClips[i].name), datagen::kClips[i]);
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

}  // namespace

DATAGEN_STEP("clips", GenerateClips);
