/*
 * Turns amounts in pence into text, asking the cabinet for its currency code at each call unless
 * the caller gives the prefix. The formatters write into the caller's buffer and return that same
 * pointer.
 */
#include "game/common/money_text.h"

#include <strings.h>

#include <cstdio>

#include "hostlink/cabinet_interface.h"

CurrencySymbols CurrencyOfCode(const char* code) {
  return code && ::strcasecmp(code, "EUR") == 0 ? kEuroSymbols : kPoundSymbols;
}

char CurrencyPrefix() {
  CabinetInterface* cabinet = GetCabinetInterface();
  return CurrencyOfCode(cabinet ? cabinet->GetCurrencyCode() : nullptr).prefix;
}

char CurrencyUnit() { return CurrencyPrefix() == kEuroSign ? 'c' : 'p'; }

const char* FormatStakeText(char* out, int size, int32_t pence) {
  const size_t n = static_cast<size_t>(size);
  // Tested from small to large: 25 gets the pence unit, 150 leaves a remainder of 50 and becomes
  // pounds and pence, 200 leaves none and becomes the prefix and 2.
  if (pence < 10)
    std::snprintf(out, n, "%d%c", pence, CurrencyUnit());
  else if (pence < 100)
    std::snprintf(out, n, "%2d%c", pence, CurrencyUnit());
  else if (pence % 100 != 0)
    FormatMoneyText(out, size, pence);
  else
    std::snprintf(out, n, "%c%d", CurrencyPrefix(), pence / 100);
  return out;
}

const char* FormatMoneyText(char* out, int size, int32_t pence) {
  return FormatMoneyText(out, size, pence, CurrencyPrefix());
}

const char* FormatMoneyText(char* out, int size, int32_t pence, char prefix) {
  std::snprintf(out, static_cast<size_t>(size), "%c%d.%02d", prefix, pence / 100, pence % 100);
  return out;
}
