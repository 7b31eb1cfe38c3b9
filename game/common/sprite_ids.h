// The screens name every picture by the ids of the engine's sprite table,
// which the data generator draws its art for: one home for each id.
#pragma once

#include "engine/graphics/sprite_ids.h"
