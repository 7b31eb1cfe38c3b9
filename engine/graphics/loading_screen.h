// The loading screen: while the game opens in its first frame nothing else
// draws, so this shows a background picture per screen, progress images on
// the first screen, a version text and whatever a callback draws, redrawn
// whenever the sprite loaders' percentage changes. Main thread only.
#pragma once

#include <cstdint>

// One progress image, in design pixels. The list given to SetLoadingImages
// stays referenced and must outlive the loading screen.
struct LoadingImage {
  int width, height;
  int x, y;
  uint8_t stretch;  // widens with the loading progress
  const char* path;
};

// Set by SetLoadingImages, cleared by EndLoading; the sprite loaders report
// progress only while it is set.
extern uint8_t LoadingActive;
extern float LoadingProgress;  // 0 to 1
extern int LoadingPercent;
extern int LoadingTotal;

// Called with the screen index while drawing, and with -1 when the loading
// screen ends.
using LoadingCallback = void (*)(int screen);

// The backgrounds hold one picture per screen of a two-screen cabinet; more
// are refused with a trace line.
constexpr int kMaxLoadingBackgrounds = 2;

// Replaces the progress images (loading their pictures) and makes the
// loading screen active.
void SetLoadingImages(const LoadingImage* records, int count);
// Loads one more background picture (PNG), centred on its screen at its
// scaled size.
void AddLoadingBackground(const char* path);
// The text line of the first screen at window pixel (x, y), the bottom-left
// corner of its first cell; x < 0 centres it. The text must outlive the
// loading screen. The first call loads the font "Graphics\Fonts\System.bff".
void SetLoadingText(const char* text, int x, int y);
void SetLoadingCallback(LoadingCallback fn);
// Draws and shows the loading screen now (nothing unless it is active).
void DrawLoadingScreen();
// The progress images, part of DrawLoadingScreen: only once the percent is above 0.
void DrawLoadingImages();
// The loading screen's part of EndLoading: frees its textures and font,
// makes it inactive and calls the callback with -1.
void EndLoadingScreen();
