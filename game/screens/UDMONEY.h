// UDMONEY: money as the screens print it.
#pragma once
#include <cstdint>
#include <string>

// The longest text with its terminator: "$ -2147483648".
constexpr int UDBRASS_MONEY_CHARS = 14;
// The currency systems the formatter knows, and the one every amount prints in.
constexpr int UDBRASS_CURRENCY_SYSTEMS = 14;
constexpr int UDBRASS_CURRENCY_IN_FORCE = 13;

struct UDBRASS_CurrencySystem {
  std::int32_t factor;      // currency units per game unit
  const char* with_symbol;  // one %d
  const char* without_symbol;
};
extern const UDBRASS_CurrencySystem currency_systems[UDBRASS_CURRENCY_SYSTEMS];

// Writes the amount, zero-terminated, into out (at least UDBRASS_MONEY_CHARS
// units), with the currency sign when with_symbol is non-zero. Every amount
// prints in the system in force, whatever system the caller passes.
void UDBRASS_FormatMoney(std::int32_t amount, std::int16_t system, char16_t* out, int with_symbol);
// The same text in one system of the table (0-13; others: the system in force).
void UDBRASS_FormatMoneyIn(int system, std::int32_t amount, char16_t* out, int with_symbol);
std::u16string UDBRASS_MoneyText(std::int32_t amount, int with_symbol);
