// The stand-alone pictures: the loading screen's background and caption and the two start-up
// choice pictures that the sprite table loads from their own files.
#include "tools/datagen/datagen.h"
#include "tools/datagen/image_writers.h"
#include "tools/datagen/raster.h"

namespace datagen {
namespace {

bool WritePng(const std::filesystem::path& root, const char* name, const Canvas& c, bool alpha) {
  const Bytes png = EncodePNG(c, alpha);
  return !png.empty() && WriteFileBytes(DataPath(root, name), png);
}

bool WritePictures(const std::filesystem::path& root) {
  // Drawn at its scaled size, 1440 x 1080 fills the window.
  Canvas loading(1440, 1080);
  loading.Gradient(0, 0, 1440, 1080, {10, 10, 60, 255}, {60, 0, 80, 255});
  loading.Frame(20, 20, 1400, 1040, 12, {230, 190, 40, 255});
  loading.Text("FRUIT MACHINE", 120, 300, 1200, 200, {230, 190, 40, 255});
  loading.Text("PLEASE WAIT", 320, 560, 800, 90, kWhite);

  Canvas caption(416, 97, kClear);
  caption.RoundRect(0, 0, 416, 97, 20, {230, 190, 40, 255});
  caption.RoundRect(6, 6, 404, 85, 16, {40, 20, 90, 255});
  caption.Text("LOADING", 16, 10, 384, 77, kWhite);

  Canvas simulate(200, 160);
  simulate.RoundRect(0, 0, 200, 160, 24, kWhite);
  simulate.RoundRect(6, 6, 188, 148, 20, {200, 90, 20, 255});
  simulate.Text("SIMULATE", 14, 30, 172, 100, kWhite);

  Canvas play(200, 160);
  play.RoundRect(0, 0, 200, 160, 24, kWhite);
  play.RoundRect(6, 6, 188, 148, 20, {30, 150, 50, 255});
  play.Text("PLAY\nGAME", 14, 20, 172, 120, kWhite);

  return WritePng(root, "Graphics\\Loading\\Loading.png", loading, false) &&
         WritePng(root, "Graphics\\Loading\\loading_txt.png", caption, true) &&
         WritePng(root, "Graphics\\MainScreens\\Simulate.png", simulate, true) &&
         WritePng(root, "Graphics\\MainScreens\\PlayGame.png", play, true);
}

}  // namespace

DATAGEN_STEP("pictures", WritePictures);

}  // namespace datagen
