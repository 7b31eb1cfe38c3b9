// Reading the game's requests by their shape, as the emulator and the
// scripted player both do: a pattern of literal text with fields in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cabhost {

// True when the whole of `text` has the shape of `pattern`, whose fields are
// "%d" (an optional minus and one or more digits) and "%s" (anything up to
// the next '&', possibly nothing); `fields` gets each field's text in order.
bool MatchRequest(std::string_view text, std::string_view pattern, std::vector<std::string>& fields);

// The digits of the first "<key>=<digits>" pair in an '&'-separated list of
// pairs (the value may go on after its digits); false when there is none.
bool FindNumberPair(std::string_view pairs, std::string_view key, std::string& digits);

// A whole decimal 32-bit number.
bool ToInt(const std::string& text, int32_t& out);

}  // namespace cabhost
