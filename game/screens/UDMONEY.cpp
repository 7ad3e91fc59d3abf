/*
 * Turns an amount in game units into text: the factor of a currency system scales it, a narrow
 * format prints it, and Widen turns the result into 16-bit units. The other two functions go
 * through UDBRASS_FormatMoneyIn with the system in force.
 */
#include "game/screens/UDMONEY.h"

#include <cstdio>

const UDBRASS_CurrencySystem currency_systems[UDBRASS_CURRENCY_SYSTEMS] = {
    {1, "\xC2\xA3 %d", "%d"},     {100, "F %d", "%d"}, {20, "DM %d", "%d"}, {100, "%d", "%d"},
    {100, "f %d", "%d"},          {20, "KR %d", "%d"}, {20, "%d MK", "%d"}, {20, "%d KR.", "%d"},
    {20, "KR. %d", "%d"},         {20, "F %d", "%d"},  {10, "$ %d", "%d"},  {1, "$ %d", "%d"},
    {1, "\xE2\x82\xAC %d", "%d"}, {1, "$ %d", "%d"},
};

namespace {

// Appends the UTF-8 text as 16-bit units (the formats hold only one- to
// three-byte sequences), at most room - 1 units and the terminator.
void Widen(const char* text, char16_t* out, int room) {
  int n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // Keeps one unit free for the terminator, so a longer text is cut.
  while (*p && n + 1 < room) {
    char32_t c = *p++;
    // A lead byte from E0 up takes two more bytes. The bytes E2 82 AC of the euro sign become
    // 20AC.
    if (c >= 0xE0) {
      c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if (c >= 0xC0) {
      c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
      p += 1;
    }
    out[n++] = static_cast<char16_t>(c);
  }
  out[n] = 0;
}

}  // namespace

void UDBRASS_FormatMoneyIn(int system, std::int32_t amount, char16_t* out, int with_symbol) {
  if (!out) return;
  // An unknown system falls back to the one in force and is not an error.
  if (system < 0 || system >= UDBRASS_CURRENCY_SYSTEMS) system = UDBRASS_CURRENCY_IN_FORCE;
  // In system 2 the factor is 20, so an amount of 5 prints as "DM 100".
  const UDBRASS_CurrencySystem& c = currency_systems[system];
  // 32-bit signed multiplication that wraps as the game's integers do.
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(amount) *
                                                 static_cast<std::uint32_t>(c.factor));
  // Holds the longest format here with an eleven-character number.
  char narrow[32];
  std::snprintf(narrow, sizeof narrow, with_symbol ? c.with_symbol : c.without_symbol, static_cast<int>(product));
  Widen(narrow, out, UDBRASS_MONEY_CHARS);
}

void UDBRASS_FormatMoney(std::int32_t amount, std::int16_t, char16_t* out, int with_symbol) {
  UDBRASS_FormatMoneyIn(UDBRASS_CURRENCY_IN_FORCE, amount, out, with_symbol);
}

std::u16string UDBRASS_MoneyText(std::int32_t amount, int with_symbol) {
  char16_t text[UDBRASS_MONEY_CHARS];
  UDBRASS_FormatMoney(amount, UDBRASS_CURRENCY_IN_FORCE, text, with_symbol);
  return text;
}
