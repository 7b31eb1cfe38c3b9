#include "game/flow_stand_ins.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/files/log_file.h"
#include "game/main_game.h"

namespace {

bool freeSpinStart = false;
StateVar pickAReelState;
bool offerRepeat = false;

}  // namespace

void OpenPickAReel() {}
void ClosePickAReel() {}
bool RunPickAReel(float) { return true; }
bool IsFreeSpinActive() { return false; }
bool& GetFreeSpinStart() { return freeSpinStart; }
StateVar& GetPickAReelState() { return pickAReelState; }
void KeepHeldReelsWild() {}
void DrawPickAReelOverlays() {}
void OpenPlanetPotsBonus() {}
void ClosePlanetPotsBonus() {}
bool RunPlanetPotsBonus(float) { return true; }

void OpenRepeatFeature() {}
void CloseRepeatFeature() {}
bool& OfferRepeat() { return offerRepeat; }
bool RunRepeatFeature(float) { return true; }

void StartSimulation() {}
bool RunSimulationBatch() { return true; }
