// The dashboard's screen buttons and the cabinet's keys: the rows of the
// engine's button table as the game builds them (EXIT, HELP, STAKE,
// TRANSFER, the gamble area, AUTOPLAY, COLLECT, START and the areas of the
// other screens), their handlers, the rule that lights them in each state,
// and the polling that turns the cabinet buttons' closed states into single
// presses. Main thread only.
#pragma once

#include <cstdint>

enum ButtonId : int32_t {
  BTN_EXIT = 0,
  BTN_HELP = 1,
  BTN_STAKE = 2,
  BTN_TRANSFER = 3,
  BTN_GAMBLE = 4,
  BTN_AUTOPLAY = 5,
  BTN_COLLECT = 6,
  BTN_START = 7,
  BTN_INFONEXT = 8,
  BTN_INFOPREV = 9,
  BTN_INFOEXIT = 10,
  BTN_OFFERCOLLECT = 11,
  BTN_OFFERTRANSFER = 12,
  BTN_DEMOOPEN = 13,
  BTN_DEMOCLOSE = 14,
  BTN_ADDCREDIT = 15,
  BTN_SIMULATE = 16,
  BTN_SCREEN = 17,
  BTN_PLAYGAME = 18,
  kGameButtonRows = 19,
};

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
void PlaySpinButtonSound();
// The button rows with their lamps; the lamp changes go to the cabinet.
void DrawDashboardButtons(uint8_t flag);
bool IsGambleEnabled();

// The AUTOPLAY row's pictures while autoplay is stopped.
void SetAutoplayStoppedSprites();
// The COLLECT row's picture and legend in bank-play.
void DrawButtonLegend(int32_t row, int32_t x, int32_t y);
// The dashboard sounds, loaded and released with the dashboard.
void LoadDashboardSounds();
void ReleaseDashboardSounds();
