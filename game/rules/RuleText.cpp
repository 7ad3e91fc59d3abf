// Notification texts: templates of the language file whose "^" codes take a
// message's values, seat names, lot names and lists of lots.
#include <string>

#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/MessageViews.h"
#include "game/rules/Rules.h"
#include "platform/wstr.h"

namespace {

constexpr int kLotListChars = 2048;

std::u16string SeatName(std::int32_t value, RULE_TextLookup names) {
  // Only the low byte counts as the seat number, so -1 is read as 255. Names come from the
  // mirrored state, not from the host's own.
  auto seat = static_cast<std::uint8_t>(value & 0xFF);
  if (seat < GAME_MAX_SEATS) {
    const char16_t* name = mirror_game_state.seats[seat].name;
    return std::u16string(name, plat::WStrLen(name, GAME_NAME_CHARS - 1));
  }
  const char16_t* name = names(seat == SEAT_HOST  ? LANG_TEXT_HOST
                               : seat == SEAT_ALL ? LANG_TEXT_EVERYBODY
                                                  : LANG_TEXT_UNSEATED);
  return name ? name : u"";
}

// The replacement of "^" + code; starts as "?", which stays when nothing replaces it.
std::u16string Replacement(const GameMessage* m, char16_t code, RULE_TextLookup names) {
  std::u16string out = u"?";
  const auto notice = GAME_Read<NotifyText>(*m);
  const std::int32_t values[] = {notice.value1, notice.value2, notice.value3, notice.value4};
  // Codes work in either case: "p" (0x70) less 0x20 is "P" (0x50). The code as written is kept for
  // the default case, which puts an unknown one back unchanged.
  char16_t upper = (code >= u'a' && code <= u'z') ? static_cast<char16_t>(code - 0x20) : code;
  switch (upper) {
    case u'1':
    case u'2':
    case u'3':
    case u'4':
      out = plat::IntToWide(values[upper - u'1']);
      break;
    case u'A': {
      char16_t text[GAME_MESSAGE_TEXT_CHARS + 1];
      GAME_GetMessageText(*m, text, GAME_MESSAGE_TEXT_CHARS + 1);
      out = text;
      break;
    }
    case u'P':
      out = SeatName(notice.value2, names);
      break;
    case u'Q':
      out = SeatName(notice.value1, names);
      break;
    case u'S':
      // A square out of range or without a name leaves the "?" in place.
      if (notice.value3 >= 0 && notice.value3 < GAME_SQUARES && lot_info_table[notice.value3].name)
        out = lot_info_table[notice.value3].name;
      break;
    case u'T': {
      std::u16string list(kLotListChars, u'\0');
      RULE_FormatLotList(notice.value4, list.data(), kLotListChars);
      // Taken up to the terminator, so the unused rest of the large buffer does not end up in the
      // text.
      out = list.c_str();
      break;
    }
    default:
      out = u"^";
      out += code;
      break;
  }
  return out;
}

}  // namespace

int RULE_ExpandTemplate(const GameMessage* m, const char16_t* text, RULE_TextLookup names, char16_t* buffer,
                        int capacity) {
  if (!buffer || capacity < 1) return 0;
  // A copy: a lookup of a seat name may reuse the buffer the template came in.
  const std::u16string templ = text ? text : u"";
  // One place is held back for the terminator, and the result is cut to fit, even inside a
  // replacement.
  const int room = capacity - 1;
  int written = 0;
  for (std::size_t i = 0; i < templ.size() && written < room;) {
    if (templ[i] != u'^') {
      buffer[written++] = templ[i++];
      continue;
    }
    // A "^" at the very end has no code after it and is dropped.
    if (i + 1 >= templ.size()) break;
    std::u16string part = Replacement(m, templ[i + 1], names);
    i += 2;
    // Inserted text is copied as it is and not searched for codes, so a "^1" in a player's name
    // stays as typed. With value1 at 3, the template "^1 left" gives "3 left".
    for (std::size_t k = 0; k < part.size() && written < room; ++k) buffer[written++] = part[k];
  }
  buffer[written] = 0;
  return written;
}

int RULE_ExpandMessageText(const GameMessage* m, char16_t* buffer, int capacity) {
  if (!m || !buffer || capacity < 1) return 0;
  return RULE_ExpandTemplate(m, LANG_GetTrimmedText(GAME_Read<NotifyText>(*m).text), LANG_GetText, buffer, capacity);
}

void RULE_FormatLotList(std::int32_t mask, char16_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  const int room = capacity - 1;
  int written = 0;
  auto append = [&](const char16_t* s) {
    for (; *s && written < room; ++s) buffer[written++] = *s;
  };
  int square = RULE_LowestLotInMask(mask);
  while (square < SQUARE_OUT && written < room) {
    const char16_t* name = lot_info_table[square].name ? lot_info_table[square].name : u"?";
    // Counts two more characters for the ", " and stops before a name that would not fit whole.
    // With room 19 and 10 written, a name of 7 reaches 19 and is left out.
    if (static_cast<int>(plat::WStrLen(name)) + written + 2 >= room) break;
    // Clearing the lot's bit is what moves the loop on; otherwise the same lowest lot would be
    // found again.
    mask &= ~lot_bit_table[square];
    if (written) append(u", ");
    append(name);
    square = RULE_LowestLotInMask(mask);
  }
  // A square still set here means lots were left out, which the dots show if they fit.
  if (square < SQUARE_OUT && written + 3 < room) append(u"...");
  buffer[written] = 0;
}

int RULE_IsPromptMessage(int code) {
  switch (code) {
    case NOTIFY_PROMPT_END_TURN:
    case NOTIFY_PROMPT_JAIL:
    case NOTIFY_PROMPT_ROLL:
    case NOTIFY_PROMPT_PAY:
    case NOTIFY_PROMPT_CARD:
    case NOTIFY_PROMPT_BUY:
    case NOTIFY_BUILDING_SHORTAGE:
    case NOTIFY_PROMPT_RECEIVED_LOTS:
    case NOTIFY_PROMPT_INCOME_TAX:
    case NOTIFY_PROMPT_RAISE_CASH:
    case NOTIFY_PROMPT_BREAK_UP:
    case NOTIFY_PROMPT_PLACE_BUILDING:
      return 1;
    default:
      return 0;
  }
}
