// The current stake index, which selects the row of every per-stake table of
// the game mathematics, and the win of the game in progress. Main thread only.
#pragma once

#include <cstdint>

// Index into GetStakeList (gamemath/category.h); 1 before game open.
int32_t GetStakeIndex();
// The game win in pence, read and written through the pointer.
int32_t* GetGameWin();
// Steps to the next stake the balance covers; index 0 is always accepted.
void IncrementStakeOffset();
// Sets the index from the cabinet's stake; a stake not in the list falls back
// to the first stake, which the cabinet is then given.
void SyncStakeOffset();
