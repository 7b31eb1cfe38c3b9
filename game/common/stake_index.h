// The current stake index, which selects the row of every per-stake table of
// the game mathematics, and the win of the game in progress. Main thread only.
#pragma once

#include <cstdint>

// Index into GetStakeList (gamemath/category.h); 1 before game open.
int32_t GetStakeIndex();
// The game win in pence, read and written through the pointer.
int32_t* GetGameWin();
// Keeps the win the player has been shown or awarded so far in the game in
// progress with its open play, so that a run ended before the play settles
// reports it at the next start. Called at each award as the player sees it;
// changes no balance.
void KeepShownWin(int32_t win);
// Steps to the next stake the balance covers; index 0 is always accepted.
void IncrementStakeOffset();
// Sets the index from the cabinet's stake; a stake not in the list falls back
// to the first stake, which the cabinet is then given.
void SyncStakeOffset();
