/*
 * Checks the request readers against tables of literal inputs, one row per case. The checks are
 * EXPECTs labelled with the row's text, so one failing row is named and the rows after it still
 * run.
 */
#include "tools/cabhost/request_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cabhost::FindNumberPair;
using cabhost::MatchRequest;

TEST(MatchRequest, WholeTextByShape) {
  const struct {
    const char* text;
    const char* pattern;
    bool matches;
    std::vector<std::string> fields;
  } rows[] = {
      {"newp?spend=100", "newp?spend=%d", true, {"100"}},
      {"newp?spend=-5", "newp?spend=%d", true, {"-5"}},
      {"endp?pId=1000&win=0", "endp?pId=%d&win=%d", true, {"1000", "0"}},
      {"ini?ver=1.0.15&appId=Velmorant.?&", "ini?ver=%s&appId=%s&", true, {"1.0.15", "Velmorant.?"}},
      {"ini?ver=&appId=&", "ini?ver=%s&appId=%s&", true, {"", ""}},
      // Not the shape: no digits, a second minus, something left over, cut short.
      {"newp?spend=", "newp?spend=%d", false, {}},
      {"newp?spend=--5", "newp?spend=%d", false, {}},
      {"newp?spend=5x", "newp?spend=%d", false, {}},
      {"newp?spend=5&more=1", "newp?spend=%d", false, {}},
      {"endp?pId=7", "endp?pId=%d&win=%d", false, {}},
      {"ini?ver=1&appId=2", "ini?ver=%s&appId=%s&", false, {}},
      {"newp?spend=1", "endp?pId=%d&win=%d", false, {}},
  };
  for (const auto& r : rows) {
    std::vector<std::string> fields;
    EXPECT_EQ(MatchRequest(r.text, r.pattern, fields), r.matches) << r.text;
    // A failed match can leave fields behind: "endp?pId=7" stores "7" before the missing "&win="
    // stops it, though its row lists none. Fields are therefore compared only for rows that match.
    if (r.matches) {
      EXPECT_EQ(fields, r.fields) << r.text;
    }
  }
}

// Each row is searched for the key "mId". "mId=&mId=3" gives "3" because a pair without digits is
// passed over, and "xmId=4" finds nothing because the key must begin its pair.
TEST(FindNumberPair, FirstPairWithDigits) {
  const struct {
    const char* pairs;
    bool found;
    const char* digits;
  } rows[] = {
      {"mId=12", true, "12"}, {"credit=5&mId=7&bank=0", true, "7"},
      {"mId=9x", true, "9"},  {"mId=&mId=3", true, "3"},
      {"xmId=4", false, ""},  {"credit=5", false, ""},
      {"", false, ""},        {"mId", false, ""},
  };
  for (const auto& r : rows) {
    // A new string for each row, as FindNumberPair leaves digits untouched when it finds no pair.
    std::string digits;
    EXPECT_EQ(FindNumberPair(r.pairs, "mId", digits), r.found) << r.pairs;
    if (r.found) {
      EXPECT_EQ(digits, r.digits) << r.pairs;
    }
  }
}

}  // namespace
