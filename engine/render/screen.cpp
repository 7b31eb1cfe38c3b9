/*
 * Holds the shared screen state at its values before start-up: handles empty, metrics default,
 * ChosenMonitor at -1.
 */
#include "engine/render/screen.h"

ScreenMetricsInfo ScreenMetrics;
WindowHandle FirstWindow = 0;
WindowHandle FirstDC = 0;
GLContextHandle LoaderContext = nullptr;
WindowHandle LoaderDC = 0;
bool LoaderContextCreated = false;
int EngineOrientation = 0;
bool EngineFullScreen = false;
bool EngineHideCursor = false;
int CurrentMonitor = 0;
int ChosenMonitor = -1;
