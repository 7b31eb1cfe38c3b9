/*
 * Reads a request in one pass from left to right, with no backtracking, and hands fields back as
 * text. MatchRequest sets no limit on a number's length, so the 32-bit range is checked only when
 * ToInt converts the field.
 */
#include "tools/cabhost/request_match.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace cabhost {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool MatchRequest(std::string_view text, std::string_view pattern, std::vector<std::string>& fields) {
  fields.clear();
  size_t t = 0;
  for (size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] == '%' && p + 1 < pattern.size()) {
      const char kind = pattern[++p];
      const size_t start = t;
      if (kind == 'd') {
        if (t < text.size() && text[t] == '-') ++t;
        const size_t digits = t;
        while (t < text.size() && IsDigit(text[t])) ++t;
        // In "--5" the second minus is no digit, so t still equals digits and the match fails.
        if (t == digits) return false;
      } else {
        while (t < text.size() && text[t] != '&') ++t;
      }
      // Fields read before a later mismatch stay in the vector, so it means something only when
      // the result is true.
      fields.emplace_back(text.substr(start, t - start));
    } else if (t >= text.size() || text[t++] != pattern[p]) {
      return false;
    }
  }
  return t == text.size();
}

bool FindNumberPair(std::string_view pairs, std::string_view key, std::string& digits) {
  size_t at = 0;
  while (at <= pairs.size()) {
    // Without a further '&' the pair runs to the end of the list; at then becomes size + 1 and
    // ends the loop.
    const size_t end = std::min(pairs.find('&', at), pairs.size());
    const std::string_view pair = pairs.substr(at, end - at);
    if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=') {
      size_t n = key.size() + 1;
      while (n < pair.size() && IsDigit(pair[n])) ++n;
      if (n > key.size() + 1) {
        digits = std::string(pair.substr(key.size() + 1, n - key.size() - 1));
        return true;
      }
    }
    at = end + 1;
  }
  return false;
}

bool ToInt(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a stale error would refuse a good
  // number.
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace cabhost
