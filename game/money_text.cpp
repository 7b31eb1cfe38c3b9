/*
 * Turns an amount in pence into text with a currency sign, so 1234 pence reads as the sign
 * followed by 12.34.
 */
#include "game/money_text.h"

#include <strings.h>

#include <cstdio>

#include "hostlink/cabinet_interface.h"

char CurrencyPrefix() {
  CabinetInterface* cabinet = GetCabinetInterface();
  const char* code = cabinet ? cabinet->GetCurrencyCode() : nullptr;
  // With no cabinet or no code the pound sign is used.
  return code && ::strcasecmp(code, "EUR") == 0 ? kEuroSign : kPoundSign;
}

const char* FormatMoneyText(char* out, int size, int32_t pence) {
  std::snprintf(out, static_cast<size_t>(size), "%c%d.%02d", CurrencyPrefix(), pence / 100, pence % 100);
  return out;
}
