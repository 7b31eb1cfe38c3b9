// The currency's prefix symbol and the "%c%d.%02d" money text that the
// paytable and the big-win amount print, as bytes of the fonts' Windows-1252
// character set: the pound sign 0xA3, or the euro sign 0x80 when the
// cabinet's currency code is "EUR" in any case. Main thread only.
#pragma once

#include <cstdint>

inline constexpr char kPoundSign = '\xA3';
inline constexpr char kEuroSign = '\x80';

char CurrencyPrefix();
// "p", or "c" with the euro sign.
char CurrencyUnit();
// "%c%d.%02d" with the prefix, pence / 100 and pence mod 100, cut to fit
// `size` bytes with its NUL.
const char* FormatMoneyText(char* out, int size, int32_t pence);
// The stake as the dashboard shows it: pence below a pound ("25p"), whole
// pounds without pence ("\xA31"), else pounds and pence ("\xA31.50").
const char* FormatStakeText(char* out, int size, int32_t pence);
