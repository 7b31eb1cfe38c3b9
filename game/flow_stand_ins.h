// The screens and game modules that the main game state machine, the game's
// open and close and the credit steps call, in the form they have until each
// module exists: the feature screens, the repeat feature and the
// simulation. Each stands in by the shortest path its caller allows: opens
// and closes do nothing, a screen that runs until it ends ends at once. A
// module that lands replaces its lines here. Main thread only.
#pragma once

#include <cstdint>

// Simulation: ends at once.
void StartSimulation();
bool RunSimulationBatch();
