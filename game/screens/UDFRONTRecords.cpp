// The player records of Estatory.ini and what is made of them: the hall of
// fame, the list of earlier names, new records for the people of a game and
// their wins.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/GameNotify.h"
#include "game/core/Lang.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDMONEY.h"
#include "platform/ini.h"
#include "platform/wstr.h"
#include "game/core/Seats.h"

// Reads, ranks, replaces and writes the player records, and draws the best of them. Readers go
// through UDFRONT_ReadPlayerRecords, which parses the whole settings file again at each call, so
// no list of records is kept between calls. A record's index is its place in the file, and an
// empty name marks it free. UDFRONT_RegisterPlayerRecords must run at the start of a game: it
// makes the records that UDFRONT_RecordPlayerWin later looks up, and clears win_recorded so that
// one win can be counted.
std::int32_t win_recorded = 0;

namespace {

constexpr const char* kSectionPrefix = "Player";
constexpr const char* kNameKey = "Name";
constexpr const char* kWinsKey = "Wins";
constexpr const char* kWorthKey = "GreatestNetWorth";
constexpr int kStoredNameChars = GAME_NAME_CHARS - 1;
// 12 - 2 = 10 characters, the same as UDFRONT_TYPED_NAME_MAX, so a listed name is no longer than
// one that can be typed.
constexpr int kListedNameChars = UDFRONT_KNOWN_NAME_CHARS - 2;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Sections count from 1 and indexes from 0: index 0 is "Player1", index 99 is "Player100".
std::string SectionOf(int record) { return kSectionPrefix + std::to_string(record + 1); }

std::string IniFile() { return std::string(dirini_ini_path); }

// Leading digits of the text, with an optional sign; 0 without digits or
// below 0, the largest number beyond it.
std::int32_t RecordNumber(const std::string& text) {
  // "250 wins" gives 250, "-5" and "abc" give 0. The value is capped after each digit, so the
  // 64-bit sum cannot overflow however many digits follow.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
  return negative ? 0 : static_cast<std::int32_t>(value);
}

// Cuts a name to the length a record keeps. If a first half of a surrogate pair is left at the
// end, it goes too, since half a pair is no character. Names must pass through here before they
// are compared with stored ones, or a long name would not find its own record.
std::u16string CutName(std::u16string name) {
  if (name.size() > static_cast<std::size_t>(kStoredNameChars)) name.resize(kStoredNameChars);
  if (!name.empty() && name.back() >= 0xD800 && name.back() < 0xDC00) name.pop_back();
  return name;
}

}  // namespace

std::vector<PlayerRecord> UDFRONT_PlayerRecordsOfText(std::string_view text) {
  // The list has 100 entries from the start; a section that is absent leaves its entry free, with
  // 0 wins and 0 worth.
  std::vector<PlayerRecord> records(UDFRONT_PLAYER_RECORDS);
  for (int r = 0; r < UDFRONT_PLAYER_RECORDS; ++r) {
    // Flags are needed because an empty name or a 0 is also a value that counts as given: a later
    // line with the same key must not replace it.
    bool name_seen = false, wins_seen = false, worth_seen = false;
    for (const auto& [key, value] : plat::IniSectionKeys(text, SectionOf(r))) {
      // The first of a key given twice counts.
      if (!name_seen && plat::EqualNoCaseAscii(key, kNameKey)) {
        name_seen = true;
        records[r].name = CutName(UDFRONT_DecodeRecordName(value));
      } else if (!wins_seen && plat::EqualNoCaseAscii(key, kWinsKey)) {
        wins_seen = true;
        records[r].wins = RecordNumber(value);
      } else if (!worth_seen && plat::EqualNoCaseAscii(key, kWorthKey)) {
        worth_seen = true;
        records[r].worth = RecordNumber(value);
      }
    }
  }
  return records;
}

namespace {

// Writes all three keys of the section in one call, so callers must pass a complete record, not
// just the field that changed.
bool WriteRecord(int record, const PlayerRecord& r) {
  const std::string name = UDFRONT_EncodeRecordName(r.name), wins = std::to_string(r.wins),
                    worth = std::to_string(r.worth);
  return plat::WritePrivateProfileKeys(SectionOf(record).c_str(),
                                       {{kNameKey, name.c_str()}, {kWinsKey, wins.c_str()}, {kWorthKey, worth.c_str()}},
                                       IniFile());
}

// Players without a record of their own: people only, whoever's machine plays them.
bool SeatKeepsRecord(int s) { return mirror_game_state.seats[s].kind == SEAT_KIND_HUMAN; }

// Index of the first record with this name, or -1. Free records are passed over.
int FindRecord(const std::vector<PlayerRecord>& records, const std::u16string& name) {
  for (int r = 0; r < static_cast<int>(records.size()); ++r)
    if (!records[r].name.empty() && UDFRONT_SameRecordName(records[r].name, name)) return r;
  return -1;
}

// The hall's key order: more wins first, then the greater worth.
bool KeyAbove(const PlayerRecord& a, const PlayerRecord& b) {
  // Strictly above: equal keys give false both ways, which std::stable_sort requires and
  // UDFRONT_RecordToReplace uses to keep the earlier record.
  return a.wins != b.wins ? a.wins > b.wins : a.worth > b.worth;
}

void CopyText(char16_t* out, int size, const std::u16string& text) { plat::WStrCopy(out, size, text.c_str()); }

}  // namespace

std::string UDFRONT_EncodeRecordName(std::u16string_view name) {
  const std::string utf8 = plat::WideToUtf8(name);
  // first and last enclose the text without its outer blanks. For a name of blanks only they meet
  // at the end, so every blank counts as an edge blank and is escaped.
  std::size_t first = 0, last = utf8.size();
  while (first < last && (utf8[first] == ' ' || utf8[first] == '\t')) ++first;
  while (last > first && (utf8[last - 1] == ' ' || utf8[last - 1] == '\t')) --last;
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const bool edge_blank = (c == ' ' || c == '\t') && (i < first || i >= last);
    // Works on UTF-8 bytes: " A%" becomes "%20A%25". The percent sign must be escaped as well, or
    // decoding would take a typed "%41" for an "A". Bytes from 0x80 up stay as they are, and so do
    // blanks inside the name.
    if (edge_blank || c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '\'') {
      // Four chars: the percent sign, two hex digits and the terminator.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::u16string UDFRONT_DecodeRecordName(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Escapes stand for bytes, not characters, so the bytes are put together first and turned into
  // UTF-16 only at the end.
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits after it is kept as plain text, so "5%" stays "5%".
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  // A terminator never comes into a name.
  for (char& c : bytes)
    if (c == '\0') c = ' ';
  return plat::Utf8ToWide(bytes);
}

// Only the views are narrowed, the names are not changed. The comparison is exact: "Ann" and "ann"
// are two players.
bool UDFRONT_SameRecordName(std::u16string_view a, std::u16string_view b) {
  auto trim = [](std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
  };
  a = trim(a);
  b = trim(b);
  return !a.empty() && a == b;
}

std::vector<PlayerRecord> UDFRONT_ReadPlayerRecords() {
  // Without a settings file path the caller still gets 100 free records, so the reading code needs
  // no case of its own for this.
  if (dirini_ini_path[0] == '\0') return std::vector<PlayerRecord>(UDFRONT_PLAYER_RECORDS);
  return UDFRONT_PlayerRecordsOfText(plat::GetProfileText(IniFile()));
}

int UDFRONT_RecordToReplace(const std::vector<PlayerRecord>& records, const std::vector<std::u16string>& keep) {
  int chosen = -1;
  for (int r = 0; r < static_cast<int>(records.size()); ++r) {
    // A free record ends the search at once, even if a record to overwrite was already chosen.
    if (records[r].name.empty()) return r;
    bool kept = false;
    for (const std::u16string& name : keep) kept = kept || UDFRONT_SameRecordName(records[r].name, name);
    if (kept) continue;
    // The chosen record gives way only to one strictly below it. With wins 3, 1, 1 and worths 500,
    // 900, 400 the choice moves from index 0 to 1 to 2.
    if (chosen < 0 || KeyAbove(records[chosen], records[r])) chosen = r;
  }
  return chosen;
}

int UDFRONT_ReadHallOfFame(char16_t* names, int name_size, char16_t* wins, int wins_size, char16_t* worth,
                           int worth_size, int rows) {
  if (!names || !wins || !worth || rows <= 0 || name_size <= 0 || wins_size <= 0 || worth_size <= 0) return 0;
  for (int i = 0; i < rows; ++i) {
    // The buffers are flat, row i starting at i * size. All rows are emptied first, so those
    // beyond the returned count read as empty texts.
    names[i * name_size] = 0;
    wins[i * wins_size] = 0;
    worth[i * worth_size] = 0;
  }
  const std::vector<PlayerRecord> records = UDFRONT_ReadPlayerRecords();
  // Sorts indexes, not records. Only named records with at least one win take part.
  std::vector<int> order;
  for (int r = 0; r < static_cast<int>(records.size()); ++r)
    if (!records[r].name.empty() && records[r].wins >= 1) order.push_back(r);
  // Falling keys, equal keys in record order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return KeyAbove(records[a], records[b]); });
  // filled runs behind k whenever a repeated name is skipped, so the rows stay without gaps.
  int filled = 0;
  for (std::size_t k = 0; k < order.size() && filled < rows; ++k) {
    const PlayerRecord& r = records[order[k]];
    // A name once among the records of one key.
    bool listed = false;
    // Key and name must both match: the same name with a different number of wins or another worth
    // gets a row of its own.
    for (std::size_t j = 0; j < k && !listed; ++j) {
      const PlayerRecord& before = records[order[j]];
      listed = before.wins == r.wins && before.worth == r.worth && UDFRONT_SameRecordName(before.name, r.name);
    }
    if (listed) continue;
    CopyText(names + filled * name_size, name_size, r.name);
    CopyText(wins + filled * wins_size, wins_size, plat::Utf8ToWide(std::to_string(r.wins)));
    char16_t money[UDBRASS_MONEY_CHARS];
    UDBRASS_FormatMoney(r.worth, static_cast<std::int16_t>(display_system), money, 1);
    CopyText(worth + filled * worth_size, worth_size, money);
    ++filled;
  }
  return filled;
}

int UDFRONT_DrawHallOfFame(LE_DATA_DataId bitmap) {
  if (!bitmap || bitmap == LE_GRAFIX_NO_OBJECT) return 0;
  constexpr int kRows = UDFRONT_HALL_ROWS, kChars = 256;
  // Static, so 12,288 bytes stay off the stack; UDFRONT_ReadHallOfFame empties them at each call.
  static char16_t names[kRows][kChars], wins[kRows][kChars], worth[kRows][kChars];
  const int rows = UDFRONT_ReadHallOfFame(&names[0][0], kChars, &wins[0][0], kChars, &worth[0][0], kChars, kRows);
  // Returns before the fill, so with no rows the bitmap keeps what it had.
  if (rows == 0) return 0;
  constexpr std::uint32_t kTransparent = 0x00FF00, kWhite = 0xFFFFFF;
  // Names are centred on x 125 and wins on x 365, while worths end at x 660. Eight rows of 21
  // pixels put the last one at y 247.
  constexpr int kPoints = 16, kFirstRowY = 100, kRowStep = 21, kNameX = 125, kNameWidth = 230, kWinsX = 365,
                kWorthRight = 660;
  LE_GRAFIX_FillRect(bitmap, 0, 0, static_cast<std::int16_t>(LE_GRAFIX_GetObjectWidth(bitmap)),
                     static_cast<std::int16_t>(LE_GRAFIX_GetObjectHeight(bitmap)), kTransparent);
  LE_FONTS_SetWeight(700);
  for (int i = 0; i < rows; ++i) {
    const auto y = static_cast<std::int16_t>(kFirstRowY + kRowStep * i);
    // A long name gets smaller until it fits its column.
    int points = kPoints;
    LE_FONTS_SetPointSize(points);
    while (points > 8 && LE_FONTS_GetStringWidth(names[i]) > kNameWidth) LE_FONTS_SetPointSize(--points);
    LANG_DrawText(bitmap, static_cast<std::int16_t>(kNameX - LE_FONTS_GetStringWidth(names[i]) / 2), y, kWhite,
                  names[i]);
    // Back to full size, as the name may have shrunk the font and the other columns are measured
    // with the current one.
    LE_FONTS_SetPointSize(kPoints);
    LANG_DrawText(bitmap, static_cast<std::int16_t>(kWinsX - LE_FONTS_GetStringWidth(wins[i]) / 2), y, kWhite, wins[i]);
    LANG_DrawText(bitmap, static_cast<std::int16_t>(kWorthRight - LE_FONTS_GetStringWidth(worth[i])), y, kWhite,
                  worth[i]);
  }
  LE_FONTS_RestoreFont(0);
  return 1;
}

int UDFRONT_ReadKnownNames() {
  known_name_count = 0;
  known_name_page = 0;
  for (const PlayerRecord& r : UDFRONT_ReadPlayerRecords()) {
    if (r.name.empty() || known_name_count >= UDFRONT_KNOWN_NAMES) continue;
    bool taken = false;
    // Compares the full stored name; the cut to 10 characters below is only for the list.
    for (int s = 0; s < GAME_SeatCount() && !taken; ++s)
      taken = UDFRONT_SameRecordName(r.name, mirror_game_state.seats[s].name);
    if (taken) continue;
    std::u16string shown = r.name.substr(0, kListedNameChars);
    if (!shown.empty() && shown.back() >= 0xD800 && shown.back() < 0xDC00) shown.pop_back();
    plat::WStrCopy(known_names[known_name_count++], UDFRONT_KNOWN_NAME_CHARS, shown.c_str());
  }
  return known_name_count;
}

void UDFRONT_RegisterPlayerRecords() {
  // Both resets come before the path check, so they also happen when no records can be kept.
  win_recorded = 0;
  last_seat_count = -1;
  if (dirini_ini_path[0] == '\0') return;
  std::vector<PlayerRecord> records = UDFRONT_ReadPlayerRecords();
  std::vector<std::u16string> playing;
  for (int s = 0; s < GAME_SeatCount(); ++s)
    if (SeatKeepsRecord(s)) playing.push_back(CutName(mirror_game_state.seats[s].name));
  for (const std::u16string& name : playing) {
    if (!UDFRONT_SameRecordName(name, name) || FindRecord(records, name) >= 0) continue;  // blank, or known
    // Passing all the people of the game keeps a new player from pushing out the record of another
    // one at the table.
    const int r = UDFRONT_RecordToReplace(records, playing);
    if (r < 0) continue;
    // The list in memory is updated too: the next new name then sees this record as used, and a
    // second seat with the same name finds it.
    records[r] = PlayerRecord{name, 0, 0};
    WriteRecord(r, records[r]);
  }
}

void UDFRONT_RecordPlayerWin(const char16_t* name, std::int32_t worth, int seat_kind) {
  if (win_recorded) return;
  // Set before the checks, so the win of a computer player also closes the count until the next
  // game starts.
  win_recorded = 1;
  if (seat_kind != SEAT_KIND_HUMAN || !name || dirini_ini_path[0] == '\0') return;
  std::vector<PlayerRecord> records = UDFRONT_ReadPlayerRecords();
  // Cut as at registration, so that a long name matches what was stored.
  const int r = FindRecord(records, CutName(name));
  if (r < 0) return;
  if (records[r].wins < INT32_MAX) ++records[r].wins;
  // Keeps the maximum: a win with 3000 after one with 5000 leaves 5000.
  records[r].worth = std::max(records[r].worth, worth);
  WriteRecord(r, records[r]);
}
