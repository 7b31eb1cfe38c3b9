/*
 * Starting does nothing, and the first batch already returns true.
 */
#include "game/flow_stand_ins.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/files/log_file.h"
#include "game/main_game.h"

void StartSimulation() {}
bool RunSimulationBatch() { return true; }
