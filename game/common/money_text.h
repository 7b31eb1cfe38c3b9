// The game's currency and its money texts, as bytes of the fonts'
// Windows-1252 character set: the pound sign 0xA3, or the euro sign 0x80 when
// the cabinet's currency code is "EUR" in any case; and the one "%c%d.%02d"
// formatter every screen's money text goes through. Main thread only.
#pragma once

#include <cstdint>

inline constexpr char kPoundSign = '\xA3';
inline constexpr char kEuroSign = '\x80';

// A currency's symbols: the prefix before pounds and the unit after pence.
struct CurrencySymbols {
  char prefix;
  char unit;
};
inline constexpr CurrencySymbols kPoundSymbols = {kPoundSign, 'p'};
inline constexpr CurrencySymbols kEuroSymbols = {kEuroSign, 'c'};
// The currency a cabinet's currency code names (a null code: pounds). The
// dashboard keeps the one chosen at its open; the texts below ask the
// cabinet each time.
CurrencySymbols CurrencyOfCode(const char* code);

char CurrencyPrefix();
// "p", or "c" with the euro sign.
char CurrencyUnit();
// "%c%d.%02d" with the prefix, pence / 100 and pence mod 100, cut to fit
// `size` bytes with its NUL.
const char* FormatMoneyText(char* out, int size, int32_t pence);
// The same with the prefix given (the dashboard's kept currency, or a sign
// a screen always shows).
const char* FormatMoneyText(char* out, int size, int32_t pence, char prefix);
// The stake as the dashboard shows it: pence below a pound ("25p"), whole
// pounds without pence ("\xA31"), else pounds and pence ("\xA31.50").
const char* FormatStakeText(char* out, int size, int32_t pence);
