// The stand-alone pictures: the loading screen's background and caption and the two start-up
// choice pictures that the sprite table loads from their own files.
#include "tools/datagen/datagen.h"
#include "tools/datagen/image_writers.h"
#include "tools/datagen/raster.h"
#include "tools/datagen/theme.h"

namespace datagen {
namespace {

bool WritePng(const std::filesystem::path& root, const char* name, const Canvas& c, bool alpha) {
  const Bytes png = EncodePNG(c, alpha);
  return !png.empty() && WriteFileBytes(DataPath(root, name), png);
}

bool WritePictures(const std::filesystem::path& root) {
  // Drawn at its scaled size, 1440 x 1080 fills the window. The game prints its version at
  // the bottom-left corner (window 6, 745-760): the frame stays above that strip. The panel
  // is centred over the loading bar (427, 825, 416 x 97, stretched by the progress), which
  // the game puts left of the window's middle.
  constexpr int kBarX = 427, kBarWidth = 416, kMiddle = kBarX + kBarWidth / 2;
  Canvas loading(1440, 1080);
  SpaceBackdrop(loading, 3);
  loading.Ball(150, 250, 120, {120, 80, 210, 255});
  loading.Ball(1210, 330, 70, {70, 160, 220, 255});
  Plate(loading, kMiddle - 460, 380, 920, 580, 60);
  Title(loading, "PLANET POTS", kMiddle - 420, 410, 840, 150, palette::kGold);
  loading.Text("PLEASE WAIT", kMiddle - 420, 560, 840, 70, palette::kInk);
  // The track the bar fills.
  Inset(loading, kBarX - 8, 817, kBarWidth + 16, 113, 24);
  loading.FillRect(0, 1030, 1440, 50, {4, 4, 14, 255});
  loading.FillRect(0, 1030, 1440, 2, palette::kGoldDeep);

  Canvas caption(416, 97, kClear);
  caption.Box(0, 0, 416, 97, 20, {Rgba{120, 236, 255, 255}, Rgba{30, 110, 200, 255}, 0, 97});
  caption.Box(6, 6, 404, 38, 16, Rgba{255, 255, 255, 60});
  Title(caption, "LOADING", 16, 12, 384, 73, palette::kInk);

  Canvas simulate(200, 160, kClear);
  Button(simulate, true, "SIMULATE", {230, 120, 30, 255});
  Canvas play(200, 160, kClear);
  Button(play, true, "PLAY\nGAME", {40, 190, 60, 255});

  return WritePng(root, "Graphics\\Loading\\Loading.png", loading, false) &&
         WritePng(root, "Graphics\\Loading\\loading_txt.png", caption, true) &&
         WritePng(root, "Graphics\\MainScreens\\Simulate.png", simulate, true) &&
         WritePng(root, "Graphics\\MainScreens\\PlayGame.png", play, true);
}

}  // namespace

DATAGEN_STEP("pictures", WritePictures);

}  // namespace datagen
