/*
 * Defines the engine's global state with its values before start-up.
 */
#include "engine/core/engine.h"

FrameClockInfo FrameClock;
const char* const kEngineVersion = "1.07.08.04";
bool EngineRunning = false;
bool KioskMode = false;
StateVar GameState;
