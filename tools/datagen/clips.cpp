// Writes the game's video clips (see clip_table.h): PNG pictures with alpha in
// Matroska, encoded through libavcodec, drawn in the art's theme.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tools/datagen/clip_table.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/raster.h"
#include "tools/datagen/theme.h"

namespace {

constexpr float kPi = 3.14159265f;

// The video player's fixture: flat colour, label, transparent right eighth, numbered marker.
void TestPattern(datagen::Canvas& p, const datagen::ClipSpec& c, int n) {
  // The integer division gives the clear band: a width of 128 leaves 16 columns, 192 leaves 24.
  // Nothing is painted there, so it keeps the clear canvas that DrawPicture starts from.
  const int opaqueWidth = c.width - c.width / 8;
  p.FillRect(0, 0, opaqueWidth, c.height, {c.r, c.g, c.b, 255});
  p.Text(c.label, 4, c.height / 4, opaqueWidth - 8, c.height / 2, datagen::kWhite);
  const int step = datagen::kMarkerStep * n;
  // Drawn last so that neither background nor label covers the marker. Picture 39 gives red 195
  // and green 60; from n = 52 the step passes 255 and the casts wrap.
  p.FillRect(0, 0, datagen::kMarkerSize, datagen::kMarkerSize,
             {static_cast<uint8_t>(step), static_cast<uint8_t>(255 - step), 0, 255});
}

// A big win's banner: rays turning behind the title, which grows in, pulses or fades out.
void BigWinBanner(datagen::Canvas& p, const datagen::ClipSpec& c, float t) {
  const datagen::Rgba colour{c.r, c.g, c.b, 255};
  float scale = 1.f, alpha = 1.f;
  // t stops short of 1, so with 25 pictures the banner grows from 0.3 to 0.972 and the loop clip
  // takes over at 1.
  if (c.art == datagen::kBigWinInArt) scale = 0.3f + 0.7f * t;
  // One whole sine period per clip, so the last picture leads back into the first.
  if (c.art == datagen::kBigWinLoopArt) scale = 1.f + 0.06f * std::sin(t * 2 * kPi);
  if (c.art == datagen::kBigWinOutArt) alpha = 1.f - t;
  // The plate is three radii wide: it stays inside the picture.
  const float cx = c.width / 2.f, cy = c.height / 2.f, r = std::min(c.height * 0.48f, c.width / 3.2f) * scale;
  // Over a clip the rays turn by 60 degrees, twice their spacing of 30, so the loop closes without
  // a jump and the next clip starts with the rays in place.
  for (int i = 0; i < 12; ++i) {
    const float a = t * kPi / 3 + 2 * kPi * float(i) / 12;
    p.Polygon({cx, cy, cx + r * 1.6f * std::cos(a - 0.1f), cy + r * std::sin(a - 0.1f),
               cx + r * 1.6f * std::cos(a + 0.1f), cy + r * std::sin(a + 0.1f)},
              datagen::Alpha(datagen::Mix(colour, datagen::palette::kGold, 0.5f), 110));
  }
  // At 400 x 300 the radius is min(144, 125) = 125 and the plate 375 wide; at the loop's peak
  // scale of 1.06 it is 397.5, so a larger pulse would be cut off at the sides.
  datagen::Plate(p, cx - r * 1.5f, cy - r * 0.5f, r * 3.f, r, r * 0.3f, datagen::palette::kGold,
                 datagen::Mix(colour, datagen::palette::kInk, 0.2f),
                 datagen::Mix(colour, datagen::kBlack, 0.5f));
  const int w = static_cast<int>(r * 2.7f), h = static_cast<int>(r * 0.8f);
  datagen::Title(p, c.label, static_cast<int>(cx) - w / 2, static_cast<int>(cy) - h / 2, w, h,
                 datagen::palette::kInk);
  // Fading comes after all drawing, so rays, plate and title go as one picture.
  if (alpha < 1.f) p.FadeAlpha(alpha);
}

// Draws picture n, from 0 to frames - 1, from nothing but the clip and n, so pictures need no
// order and workers share no drawing state.
datagen::Canvas DrawPicture(const datagen::ClipSpec& c, int n) {
  datagen::Canvas p(c.width, c.height, datagen::kClear);
  const float t = static_cast<float>(n) / static_cast<float>(c.frames);
  if (c.art == datagen::kTestPattern) {
    TestPattern(p, c, n);
  } else if (c.art >= 0 && c.art <= 7) {
    // The win clip stands over its reel cell: the cell, its colour key and the symbol.
    datagen::Canvas cell(356, 260, datagen::kClear);
    datagen::CellBackdrop(cell);
    datagen::SymbolKey(cell, c.art);
    // The offset keeps the phase above 0 even for the first picture.
    datagen::Symbol(cell, c.art, 178, 130, 0.92f, t + 0.001f);
    // The cell is drawn at design size and scaled by width / 356, which is 0.5 for a width of 178.
    p.Draw(cell, 0, 0, static_cast<float>(c.width) / 356.f);
  } else if (c.art == datagen::kAlienArt) {
    datagen::AlienFace(p, c.width / 2.f, c.height * 0.58f, c.width * 0.3f, {90, 210, 110, 255}, 2, t);
  } else if (c.art == datagen::kShockArt) {
    // The radius grows from 0.08 of the width to just under half, while the opacity falls from 230
    // towards 0.
    const float r = c.width * (0.08f + 0.42f * t);
    const auto fade = static_cast<uint8_t>(230 * (1.f - t));
    for (int k = 0; k < 3; ++k) {
      const float rr = r * (1.f - 0.12f * static_cast<float>(k));
      for (int i = 0; i < 48; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / 48, a1 = 2 * kPi * static_cast<float>(i + 1) / 48;
        p.Stroke(c.width / 2.f + rr * std::cos(a0), c.height / 2.f + rr * std::sin(a0),
                 c.width / 2.f + rr * std::cos(a1), c.height / 2.f + rr * std::sin(a1),
                 6.f - 1.5f * static_cast<float>(k),
                 datagen::Alpha(k == 0 ? datagen::palette::kInk : datagen::palette::kCyan, fade));
      }
    }
  } else {
    BigWinBanner(p, c, t);
  }
  return p;
}

bool Encode(const std::filesystem::path& path, const datagen::ClipSpec& c) {
  // A folder that cannot be made is not reported here; it shows when avio_open fails.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);

  AVFormatContext* oc = nullptr;
  // The format is named outright because the ".bik" ending would not lead to Matroska.
  if (avformat_alloc_output_context2(&oc, nullptr, "matroska", path.c_str()) < 0 || !oc) return false;
  // The container's ids are drawn at random and its tags name the library's
  // build unless asked otherwise: the same generator writes the same clips.
  oc->flags |= AVFMT_FLAG_BITEXACT;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVStream* st = avformat_new_stream(oc, nullptr);
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  // One test covers every allocation; the free calls at the end accept null pointers.
  bool ok = ctx && st && frame && pkt;
  if (ok) {
    ctx->width = c.width;
    ctx->height = c.height;
    ctx->pix_fmt = AV_PIX_FMT_RGBA;
    ctx->time_base = AVRational{1, datagen::kClipRate};
    ctx->framerate = AVRational{datagen::kClipRate, 1};
    ctx->gop_size = 1;
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    ctx->compression_level = 1;  // fast: generation runs at every fresh build
    // Must be set before avcodec_open2; the stream's parameters are copied only after it, once the
    // encoder has filled them in.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(ctx, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, ctx) >= 0;
  }
  if (ok) {
    st->time_base = ctx->time_base;
    st->avg_frame_rate = ctx->framerate;
    ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  }
  // Takes packets until the encoder wants more input or is finished. Writing the header may change
  // the stream's time base, hence the rescaling: at 1/1000, picture 1 goes from 1 to 40.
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
    for (int n = 0; ok && n < c.frames; ++n) {
      // The frame only borrows these pixels. Having no reference-counted buffer, it is copied by
      // avcodec_send_frame, so px may go at the end of the pass.
      std::vector<uint8_t> px = DrawPicture(c, n).Pixels();
      frame->data[0] = px.data();
      frame->linesize[0] = c.width * 4;
      frame->pts = n;
      ok = avcodec_send_frame(ctx, frame) >= 0;
      drain();
      frame->data[0] = nullptr;
    }
    if (ok) {
      // A null frame flushes the encoder, so packets it still holds are written before the
      // trailer.
      avcodec_send_frame(ctx, nullptr);
      drain();
      ok = av_write_trailer(oc) >= 0 && ok;
    }
  }
  // avformat_free_context does not close the file, so this comes first.
  if (oc && oc->pb) avio_closep(&oc->pb);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  avformat_free_context(oc);
  if (!ok) std::fprintf(stderr, "clips: cannot write %s\n", path.c_str());
  return ok;
}

bool GenerateClips(const std::filesystem::path& root) {
  // The log level is global to the process, so it is set before the workers start.
  av_log_set_level(AV_LOG_ERROR);
  // The clips are independent; a few workers share them out for a fresh build's wall time.
  constexpr size_t kCount = sizeof(datagen::kClips) / sizeof(datagen::kClips[0]);
  constexpr size_t kWorkers = 3;
  // char, not bool: vector<bool> packs its elements into shared bytes, which threads could not
  // write independently.
  std::vector<char> ok(kCount, 0);
  auto work = [&](size_t first) {
    // Each worker takes every third clip: worker 1 has 1, 4, 7 and so on. A failed clip does not
    // stop the rest.
    for (size_t i = first; i < kCount; i += kWorkers)
      ok[i] = Encode(datagen::DataPath(root, datagen::kClips[i].name), datagen::kClips[i]);
  };
  std::vector<std::thread> others;
  for (size_t w = 1; w < kWorkers; ++w) others.emplace_back(work, w);
  // The calling thread is worker 0; the results are read only after the joins.
  work(0);
  for (auto& t : others) t.join();
  return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

}  // namespace

DATAGEN_STEP("clips", GenerateClips);
