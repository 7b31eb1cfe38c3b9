// The game's own drawing in every frame, after the reels and the sprites:
// by the main state, what the main screen shows over the reels, then the
// second screen, then the statistics overlays (which the kiosk suppresses).
// Main thread, render target 0 current on entry and on return.
#pragma once

// Both dashboard message lines.
void DrawDashboardMessages();
// Games, cash in, cash out and return to player, with the compensation
// meters; nothing in kiosk mode.
void DrawMeterOverlay();
// The reel strips' positions, the band set and the feature and lock-win
// frequencies; nothing in kiosk mode.
void DrawReelStatsOverlay();
