#include "app/entry.h"

#include <cstdio>
#include <exception>

#include "app/game_identity.h"
#include "engine/core/engine.h"
#include "engine/graphics/loading_screen.h"
#include "engine/platform/platform_window.h"
#include "engine/render/render_target.h"

namespace {

constexpr int kScreenCount = 2;

}  // namespace

int WinMain() {
  KioskMode = true;
  EngineInitParams p;
  p.className = kWindowClassName;
  p.title = kGameTitle;
  WindowHandle firstDC = 0;
  p.firstDCOut = &firstDC;
  p.width = kWindowWidth;
  p.height = kWindowHeight;
  p.options = ENGINE_MULTIWINDOW;
  p.screens = kScreenCount;
  WindowHandle first = 0;
  try {
    first = StartEngine(p);
  } catch (const std::exception& e) {
    // No display to run on: say so and fail, rather than abort.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!first) {
    // A failed start is not a normal quit: release what was made and tell
    // whoever started the program.
    ReleaseFailedStart();
    std::fprintf(stderr, "velmorant: %s; not starting\n", EngineStartFailure());
    return 1;
  }
  ShowCursor(false);
  static const LoadingImage kLoadingImages[] = {{416, 97, 427, 825, 0, "Graphics\\Loading\\loading_txt.png"}};
  SetLoadingImages(kLoadingImages, 1);
  for (int i = 0; i < GetScreenCount(); ++i) AddLoadingBackground("Graphics\\Loading\\Loading.png");
  DrawLoadingScreen();
  // The version text is placed in window pixels, not design pixels.
  SetLoadingText(kGameVersion, 6, 760);
  PlatformShowWindow(FirstWindow, true);
  DrawLoadingScreen();
  int code = RunMessageLoop();
  ShutdownEngine();
  return code;
}
