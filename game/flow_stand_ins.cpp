#include "game/flow_stand_ins.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/files/log_file.h"
#include "game/main_game.h"

namespace {

bool freeSpinStart = false;
StateVar pickAReelState;

}  // namespace

void OpenPickAReel() {}
void ClosePickAReel() {}
bool RunPickAReel(float) { return true; }
bool IsFreeSpinActive() { return false; }
bool& GetFreeSpinStart() { return freeSpinStart; }
StateVar& GetPickAReelState() { return pickAReelState; }
void KeepHeldReelsWild() {}
void DrawPickAReelOverlays() {}

void StartSimulation() {}
bool RunSimulationBatch() { return true; }
