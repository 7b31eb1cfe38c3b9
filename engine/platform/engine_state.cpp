/*
 * Defines the engine's shared state with its values before any start: no window, no context,
 * nothing running, and ChosenMonitor at -1, below any index.
 */
#include "engine/platform/engine.h"

ScreenMetricsInfo ScreenMetrics;
FrameClockInfo FrameClock;
const char* const kEngineVersion = "1.07.08.04";
WindowHandle FirstWindow = 0;
WindowHandle FirstDC = 0;
GLContextHandle LoaderContext = nullptr;
WindowHandle LoaderDC = 0;
bool LoaderContextCreated = false;
bool EngineRunning = false;
bool KioskMode = false;
int EngineOrientation = 0;
bool EngineFullScreen = false;
bool EngineHideCursor = false;
int CurrentMonitor = 0;
int ChosenMonitor = -1;
StateVar GameState;
