// Lamp states: how a screen button or a reel cell is lit. The low three bits pick a blink
// phase or fade channel (0 to 4) of the frame loop.
#pragma once

#include <cstdint>

using LampState = uint32_t;

constexpr LampState LAMP_OFF = 0;
constexpr LampState LAMP_ON = 1;
constexpr LampState LAMP_BLINK = 0x8;    // OR a blink phase of set A
constexpr LampState LAMP_INVERT = 0x80;  // with BLINK: on while the phase is off; with FADE/GLOW: reversed
constexpr LampState LAMP_DIM = 0x100;
constexpr LampState LAMP_FADE = 0x200;    // OR a fade channel: alpha follows GetFade
constexpr LampState LAMP_GLOW = 0x10000;  // OR a fade channel: colour follows GetFade
constexpr LampState LAMP_CHANNEL_MASK = 0x7;
// Any of these bits (or LAMP_ON itself) makes a lamp count as lit.
constexpr LampState LAMP_LIT_BITS = 0x10708;

// Blink phases and fade channels exist for 0 to 4 only.
constexpr int kLampChannels = 5;

inline bool IsLampLit(LampState lamp) { return lamp == LAMP_ON || (lamp & LAMP_LIT_BITS) != 0; }

// A blinking or fading lamp whose channel is 5 to 7 has no timer behind it; such lamps are
// shown as plainly on.
inline bool LampChannelValid(LampState lamp) { return (lamp & LAMP_CHANNEL_MASK) < kLampChannels; }
