// What every drawing module knows of the screens: the metrics of one screen
// against the design resolution, screen 0's window and drawable, and the
// background loader's shared context. Start-up fills them.
#pragma once

#include "engine/platform/platform_window.h"

// The game's screen: each window's client size, and the design resolution
// its pictures and layouts are drawn for.
inline constexpr int kWindowWidth = 1024;
inline constexpr int kWindowHeight = 768;
inline constexpr int kDesignWidth = 1440;
inline constexpr int kDesignHeight = 1080;
// Design pixels to window pixels at that size (1024 / 1440, to the figures
// the layouts were measured with).
inline constexpr float kDesignToWindow = 0.7111111f;

struct ScreenMetricsInfo {
  int windowWidth = 0, windowHeight = 0;
  int designWidth = kDesignWidth, designHeight = kDesignHeight;
  float aspect = 0.0f;                 // window height / width; half-height of the view
  float scaleX = 0.0f, scaleY = 0.0f;  // window / design
  float pixelToViewX = 0.0f, pixelToViewY = 0.0f;
  bool scaling = false;  // window size differs from design size
};
extern ScreenMetricsInfo ScreenMetrics;

// Screen 0's window and drawable; 0 before start-up or after a failed one.
extern WindowHandle FirstWindow;
extern WindowHandle FirstDC;
// The background loader's context, sharing with screen 0's.
extern GLContextHandle LoaderContext;
extern WindowHandle LoaderDC;
extern bool LoaderContextCreated;
// Start-up options as the windows use them.
extern int EngineOrientation;
extern bool EngineFullScreen;
extern bool EngineHideCursor;
extern int CurrentMonitor;
extern int ChosenMonitor;
