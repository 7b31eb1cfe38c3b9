// Where the engine's start-up, context and frame code write their trace
// lines. The trace is silent in this program; the lines are kept so that
// switching it on shows the start-up as it happened.
#pragma once

#define ENGINE_TRACE(...) ((void)0)
