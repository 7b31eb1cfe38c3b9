// The dashboard's screen buttons and the cabinet's keys: the rows of the
// engine's button table as the game builds them (EXIT, HELP, STAKE,
// TRANSFER, the gamble area, AUTOPLAY, COLLECT, START and the areas of the
// other screens), their handlers, the rule that lights them in each state,
// and the polling that turns the cabinet buttons' closed states into single
// presses. Main thread only.
#pragma once

#include <cstdint>

#include "game/common/button_ids.h"

// Button handlers: each acts only while its own row is lit (HELP, ADD
// CREDIT, SIMULATE and PLAY GAME excepted).
void OnExitButton(int row, int x, int y);
void OnHelpButton(int row, int x, int y);
void OnStakeButton(int row, int x, int y);
void OnTransferButton(int row, int x, int y);
void OnGambleButton(int row, int x, int y);
void OnAutoplayButton(int row, int x, int y);
void OnCollectButton(int row, int x, int y);
void OnStartButton(int row, int x, int y);
void OnWinChoiceButton(int row, int x, int y);
void OnAddCreditButton(int row, int x, int y);
void OnSimulateButton(int row, int x, int y);
void OnPlayGameButton(int row, int x, int y);
// The whole-screen area's handler (and the engine's drag hook's twin): nothing.
void OnScreenAreaButton(int row, int x, int y);

// Key handlers of the cabinet's buttons; true when they acted.
bool OnStartKey();
bool OnCollectKey();
bool OnStakeKey();
bool OnTransferKey();

// Once per update after the state's handler: releases latched keys whose
// input is seen open and fires at most one pressed key while waiting; in
// the other states START stops autoplay.
void PollCabinetKeys();
// The latched flag of the key row of that button; false when no row has it.
bool IsCabinetKeyLatched(int32_t button);
// Latches the key row of that button (a press the state machine acted on
// must be released before it acts again).
void LatchCabinetKey(int32_t button);
// Game open: every key row enabled and unlatched.
void ResetCabinetKeys();

// Lights and enables the dashboard rows for the main state.
void UpdateDashboardButtons(float dt);
void EnableDashboardButtons();
void DisableDashboardButtons();
// Asks the cabinet to pay out the bank; true when a pay-out was asked for,
// which MG_WAITCOLLECT then waits for (bounded, without stopping the frames).
bool CollectBank();
