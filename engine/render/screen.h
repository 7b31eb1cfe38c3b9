// What every drawing module knows of the screens: the metrics of one screen
// against the design resolution, screen 0's window and drawable, and the
// background loader's shared context. Start-up fills them.
#pragma once

#include "engine/platform/platform_window.h"

struct ScreenMetricsInfo {
  int windowWidth = 0, windowHeight = 0;
  int designWidth = 1440, designHeight = 1080;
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
