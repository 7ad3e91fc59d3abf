// Strategy files and drone.cfg: one setting a line, "KEY = numbers", keys
// in any case, '/' starting a comment line, and sections that say which
// computer level the following lines are for.
#include "game/ai/AIStrategy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/wstr.h"
#include "platform/log.h"

// One block a seat, plus the default block that BlockOfSeat hands out for SEAT_HOST.
AIStrategy ai_strategies[GAME_MAX_SEATS] = {};
AIStrategy ai_default_strategy = {};
DroneConfig drone_config;

// AI_LoadStrategyFile picks a name by its position, so changing the order changes which file an
// index loads.
const char* const ai_strategy_files[AI_STRATEGY_FILES] = {
    "Anvil.AI",   "Lantern.AI", "Kite.AI",   "Teapot.AI", "Compass.AI",    "Acorn.AI",
    "Bicycle.AI", "Violin.AI",  "Rocket.AI", "Owl.AI",    "Lighthouse.AI",
};

// The position of a key is its number: 0-49 index kFields, 50-69 are the trade bands, and the
// section headings follow. FindKey returns the first key contained in the line, so a key that is
// part of another would have to stand after it. The spaces count too: "WHAT TO TRADE  0.1" needs
// both blanks before the number.
const char* const ai_strategy_keys[AI_STRATEGY_KEYS] = {
    "PLAYER ATTITUDE",
    "ATTITUDE LOST FOR REJECTING TRADE",
    "ATTITUDE LOST PER EVALUATION POINT WHEN OBSERVING",
    "ATTITUDE CHANGE PER TICK",
    "ATTITUDE NEUTRAL",
    "TIME TO FORGET TRADE",
    "MAX TRADES",
    "TRADE COUNTER LIMIT",
    "PROBABILITY OF COUNTERING TRADE",
    "MINIMUM CASH ON HAND",
    "CASH STRATEGY",
    "BUYING HOUSE STRATEGY",
    "BUYING STAGE CASH MULTIPLIER",
    "NO ESTATORY STAGE CASH MULTIPLIER",
    "CASH LIQUID ASSETS DEPENDANCE",
    "ESTATORY EXISTS BUT NOT OWNER CASH MULTIPLIER",
    "ESTATORY WAR CASH MULTIPLIER",
    "ODDS OF WINNING FACTOR",
    "MAX WINNING FACTOR LOSS ACCEPTABLE IN TRADE",
    "CASH FACTOR",
    "PROPERTY FACTORS",
    "CASH COW FACTORS",
    "PROPERTY STRATEGIC FACTOR",
    "MINIMUM EVALUATION TRADE BENEFIT",
    "MINIMUM EVALUATION WHEN GIVING A ESTATORY FOR CASH",
    "ESTATORY RECEIVED IMPORTANCE",
    "GIVING ESTATORY IMPORTANCE",
    "DUNMERE RECEIVED IMPORTANCE",
    "PROPERTY ALLOWS TRADE IMPORTANCE",
    "PROPERTY ALLOWS ANOTHER TRADE IMPORTANCE",
    "PROPERTY GIVEN WITH ONE UNOWNED IMPORTANCE",
    "PROPERTY GIVEN WITH TWO UNOWNED IMPORTANCE",
    "RAILROAD IMPORTANCE FACTORS",
    "UTILITY IMPORTANCE FACTORS",
    "ESTATORY VETO IMPORTANCE VALUES",
    "NEGATIVE PROPERTY IMPORTANCE CHANGE MULTIPLIER FOR OPPONENTS",
    "PROPOSE TRADE PROBABILITY",
    "ESTATORY TRADE PROBABILITY",
    "PROPOSE ESTATORY GIVE AWAY PROBABILITY",
    "MAXIMUMG HOUSES PER SQUARE FOR ESTATORY GIVE AWAY",
    "MINIMUM PAUSE FOR ACTION",
    "MAXIMUM PAUSE FOR ACTION",
    "PAUSE WHEN CONSIDERING TRADE",
    "PATIENCE",
    "NUMBER OF TIMES CONSIDER PROPERTY TRADE",
    "TURNS BEFORE FORGETTING PROPERTY WAS TRADED",
    "MINIMUM EVALUATION IF FED UP",
    "ESTATORY SUICIDE FACTOR",
    "LOWEST PROPERTY STRAT FACTOR FOR COUNTER PROPOSAL",
    "MINIMUM NON-ESTATORY ATTITUDE",
    "WHAT TO TRADE -0.9",
    "WHAT TO TRADE -0.8",
    "WHAT TO TRADE -0.7",
    "WHAT TO TRADE -0.6",
    "WHAT TO TRADE -0.5",
    "WHAT TO TRADE -0.4",
    "WHAT TO TRADE -0.3",
    "WHAT TO TRADE -0.2",
    "WHAT TO TRADE -0.1",
    "WHAT TO TRADE  0.0",
    "WHAT TO TRADE  0.1",
    "WHAT TO TRADE  0.2",
    "WHAT TO TRADE  0.3",
    "WHAT TO TRADE  0.4",
    "WHAT TO TRADE  0.5",
    "WHAT TO TRADE  0.6",
    "WHAT TO TRADE  0.7",
    "WHAT TO TRADE  0.8",
    "WHAT TO TRADE  0.9",
    "WHAT TO TRADE  1.0",
    "STRATEGY FOR LEVEL 1",
    "STRATEGY FOR LEVEL 2",
    "STRATEGY FOR LEVEL 3",
    "GLOBAL SETTINGS",
};

namespace {

// The positions are the case numbers in AI_ReadDroneConfig.
const char* const kDroneKeys[4] = {"TOKENS PLAYING", "CYCLE PLAYERS", "MAX GAME TIME", "NUMBER OF GAMES TO PLAY"};
constexpr int kMaxNumbers = 10;
// Keys below this number go through kFields; from here on each key fills one TradeBand.
constexpr int kKeyBandFirst = 50;
// Lies outside the levels 1 to 3, so a section for everyone cannot be taken for one of them.
constexpr int kAllLevels = 4;

enum FieldType { FLOAT, INT };
// Offsets are bytes from the start of AIStrategy and each value takes four. The table must follow
// any change to that struct's layout, because nothing here ties the two together.
struct Field {
  std::size_t offset;
  FieldType type;
  int count;
};

// Where each parameter key (0-49) writes, and how many values.
constexpr Field kFields[kKeyBandFirst] = {
    {0, FLOAT, 6},   {24, FLOAT, 1},  {28, FLOAT, 1},  {32, FLOAT, 1},  {36, FLOAT, 1},  {120, INT, 1},
    {124, INT, 1},   {128, INT, 1},   {132, FLOAT, 1}, {136, INT, 1},   {140, INT, 1},   {144, INT, 1},
    {148, FLOAT, 1}, {152, FLOAT, 1}, {156, FLOAT, 1}, {160, FLOAT, 1}, {164, FLOAT, 1}, {168, FLOAT, 1},
    {172, FLOAT, 1}, {176, FLOAT, 1}, {180, FLOAT, 8}, {212, FLOAT, 7}, {236, FLOAT, 1}, {240, FLOAT, 1},
    {244, FLOAT, 1}, {248, FLOAT, 1}, {252, FLOAT, 1}, {256, FLOAT, 1}, {260, FLOAT, 1}, {264, FLOAT, 1},
    {268, FLOAT, 1}, {272, FLOAT, 1}, {276, FLOAT, 4}, {292, FLOAT, 2}, {300, FLOAT, 9}, {336, FLOAT, 1},
    {340, FLOAT, 1}, {344, FLOAT, 1}, {348, FLOAT, 1}, {352, INT, 1},   {356, INT, 1},   {360, INT, 1},
    {364, INT, 1},   {368, INT, 1},   {372, INT, 1},   {376, INT, 1},   {384, FLOAT, 1}, {388, FLOAT, 1},
    {380, FLOAT, 1}, {392, FLOAT, 1},
};
constexpr int kKeyMaxTrades = 6;
constexpr int kKeyTimesConsider = 44;

// Truncation toward zero into the int32 range.
std::int32_t ToInt32(double v) {
  // The bounds come first because converting a double outside the int32 range is undefined. The
  // value must not be NaN; ReadNumbers lets none through. Within the range 3.9 gives 3 and -3.9
  // gives -3.
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// One line of a settings file, made ready: line end removed, upper case,
// the key part before '=' and up to ten numbers after it.
struct ParsedLine {
  std::string key;  // the whole line when it holds no '='
  bool has_equals = false;
  int count = 0;
  // Room for kMaxNumbers values; ReadNumbers stops there and ignores the rest of the line.
  double numbers[kMaxNumbers] = {};
};

// Numbers are read the same in every locale; "nan", "inf" and anything else
// that is not a finite number is passed over without counting.
void ReadNumbers(const char* p, ParsedLine* out) {
  while (*p && out->count < kMaxNumbers) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    const char* start = p;
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (*start == '+') ++start;
    double value = 0;
    auto [end, ec] = std::from_chars(start, start + std::strlen(start), value);
    // A number too large for a double, such as 1e999, is passed over as well. After a good number
    // the rest of its word is skipped: "12abc 5" gives 12 and 5, and "5,7" gives just 5.
    if (ec == std::errc{} && end != start && std::isfinite(value)) {
      out->numbers[out->count++] = value;
      p = end;
    }
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
}

ParsedLine ParseLine(std::string line) {
  // The line end, whichever it is; the last character of a last line
  // without one stays.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // The key tables are in upper case, so this makes the search work for any case. An exponent
  // letter is changed too, which from_chars accepts.
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  ParsedLine parsed;
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) {
    parsed.key = line;
    return parsed;
  }
  // Split at the first '='. Blanks around the key stay in it, which does no harm since FindKey
  // looks for the key anywhere in the text.
  parsed.has_equals = true;
  parsed.key = line.substr(0, eq);
  ReadNumbers(line.c_str() + eq + 1, &parsed);
  return parsed;
}

int FindKey(const char* line, const char* const* keys, int count, int none) {
  if (!line) return none;
  for (int k = 0; k < count; ++k)
    if (std::strstr(line, keys[k])) return k;
  return none;
}

enum ReadResult { READ_NOT_OPENED, READ_TOO_LARGE, READ_EMPTY, READ_CANCELLED, READ_FINISHED };

// The largest strategy or series file read (the shipped ones hold a few kB).
constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

// Reads every line of a settings file until the callback says stop. A file
// too large for one is not read (*size tells its size).
template <typename F>
ReadResult ForEachLine(const char16_t* path, F&& each, std::uint64_t* size = nullptr) {
  if (!path) return READ_NOT_OPENED;
  const plat::BoundedRead read = plat::ReadFileBounded(plat::WideToUtf8(path), kMaxSettingsFileBytes);
  if (size) *size = read.size;
  if (read.status == plat::BoundedRead::TooLarge) return READ_TOO_LARGE;
  if (read.status != plat::BoundedRead::Read) return READ_NOT_OPENED;
  const std::string_view text = read.bytes;
  // A file of nothing but blanks and line ends is told apart from one read to its end, so the
  // caller can report it.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return READ_EMPTY;
  bool go_on = true;
  for (std::size_t at = 0; go_on && at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::string line(text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at));
    // A last line without a line feed is still handed over, and a file that ends in one brings no
    // extra empty line.
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    // The '/' must be the very first character. Blank lines do reach the callback, which drops
    // them for want of an '='.
    if (!line.empty() && line[0] == '/') continue;
    go_on = each(ParseLine(line));
  }
  // A stop on the very last line still counts as cancelled.
  return go_on ? READ_FINISHED : READ_CANCELLED;
}

bool AskToGoOn(const std::string& text, const char* caption) {
  return plat::MessageBox(nullptr, text, caption, plat::MB_OKCANCEL | plat::MB_ICONWARNING) != plat::IDCANCEL;
}

void StoreField(AIStrategy* block, int key, const ParsedLine& line) {
  // Writes go through bytes and memcpy, since the table knows a field by its offset and not by its
  // member.
  auto* bytes = reinterpret_cast<std::uint8_t*>(block);
  if (key >= kKeyBandFirst) {
    TradeBand& band = block->bands[key - kKeyBandFirst];
    std::int32_t* ints[4] = {&band.group_rule, &band.lot_rounds, &band.rail_utility_rounds, &band.check_rounds};
    // Fewer numbers than fields are fine: those the line does not give keep their old values.
    for (int i = 0; i < 4 && i < line.count; ++i) *ints[i] = ToInt32(line.numbers[i]);
    // A rule other than 0 is stored 9 higher, so 1 in the file becomes 10 and 2 becomes 11, the
    // values AI_ValidateStrategy accepts. Without the count test, a line with no numbers would
    // raise the stored rule again. The sum is made in double so that it cannot overflow before
    // ToInt32 limits it.
    if (line.count > 0 && band.group_rule != 0) band.group_rule = ToInt32(static_cast<double>(band.group_rule) + 9.0);
    if (line.count > 4) band.factor = line.numbers[4];
    return;
  }
  const Field& field = kFields[key];
  for (int i = 0; i < field.count && i < line.count; ++i) {
    std::uint8_t* at = bytes + field.offset + 4 * static_cast<std::size_t>(i);
    if (field.type == FLOAT) {
      const float v = static_cast<float>(line.numbers[i]);
      std::memcpy(at, &v, 4);
    } else {
      std::int32_t v = ToInt32(line.numbers[i]);
      // Held in range as it is stored: -2 trades become 0, and the times to consider a trade end
      // up between 0 and 3.
      if (key == kKeyMaxTrades && v < 0) v = 0;
      if (key == kKeyTimesConsider) v = v < 0 ? 0 : (v > 3 ? 3 : v);
      std::memcpy(at, &v, 4);
    }
  }
}

AIStrategy* BlockOfSeat(int seat) {
  // SEAT_HOST stands for the default block. Any other number outside the seats gives null, which
  // ReadStrategy reports as not opened.
  if (seat == SEAT_HOST) return &ai_default_strategy;
  return seat >= 0 && seat < GAME_MAX_SEATS ? &ai_strategies[seat] : nullptr;
}

}  // namespace

int AI_FindStrategyKey(const char* line) { return FindKey(line, ai_strategy_keys, AI_STRATEGY_KEYS, AI_KEY_NONE); }

int AI_FindDroneKey(const char* line) { return FindKey(line, kDroneKeys, 4, AI_DRONE_KEY_NONE); }

namespace {

ReadResult ReadStrategy(const char16_t* path, int seat, int level, std::uint64_t* size) {
  AIStrategy* block = BlockOfSeat(seat);
  if (!block) return READ_NOT_OPENED;
  int current = 0;  // lines before the first section are for no level
  // Values go straight into the block line by line, so a later line overrides an earlier one, and
  // a cancelled read leaves behind what was stored up to then.
  return ForEachLine(
      path,
      [&](const ParsedLine& line) {
        const int key = AI_FindStrategyKey(line.key.c_str());
        // The first level key gives 1, the next 2 and so on. Sections are followed even when they
        // belong to other levels, or the end of a foreign section would be missed.
        if (key >= AI_KEY_LEVEL_1 && key < AI_KEY_GLOBAL) current = key - AI_KEY_LEVEL_1 + 1;
        if (key == AI_KEY_GLOBAL) current = kAllLevels;
        // For level 2, the lines under "STRATEGY FOR LEVEL 2" and "GLOBAL SETTINGS" pass. Headings
        // without an '=' have done their work above and end here.
        if ((current != level && current != kAllLevels) || !line.has_equals) return true;
        // An unknown key in a section for another level has been dropped already, so the question
        // is asked just for lines that would count.
        if (key >= AI_KEY_GLOBAL) return AskToGoOn(line.key, "Don't know what this means in AI file.");
        if (key < AI_KEY_LEVEL_1) StoreField(block, key, line);
        return true;
      },
      size);
}

// Who cannot play without the file: a seat of the game (counted from 1), or
// every computer player (the default block).
std::string NeededBy(int seat) {
  if (seat == SEAT_HOST) return "the computer players' common strategy cannot be read";
  return "the computer player of seat " + std::to_string(seat + 1) + " cannot play";
}

}  // namespace

int AI_ReadStrategyFile(const char16_t* path, int seat, int level) {
  // An empty, oversized or cancelled file gives 0 like a missing one; AI_LoadStrategyFile tells
  // these cases apart.
  return ReadStrategy(path, seat, level, nullptr) == READ_FINISHED ? 1 : 0;
}

// AI_RunSeries sets this to 0 at its start and ends the series after a game that finds it above 0.
int ai_missing_strategy_files = 0;

int AI_LoadStrategyFile(int seat, int file_index, int level) {
  // An index outside the table fails without a log line and without counting as a missing file.
  if (file_index < 0 || file_index >= AI_STRATEGY_FILES) return 0;
  const char* file = ai_strategy_files[file_index];
  const std::u16string path = plat::Utf8ToWide(file);
  std::uint64_t size = 0;
  const ReadResult result = ReadStrategy(path.c_str(), seat, level, &size);
  if (result == READ_FINISHED) return 1;
  // A wrong seat also comes back as not opened, though no file was tried, and a cancelled read was
  // the user's choice. Neither is counted as missing.
  if (!BlockOfSeat(seat) || result == READ_CANCELLED) return 0;
  ++ai_missing_strategy_files;
  const std::string who = NeededBy(seat);
  if (result == READ_TOO_LARGE)
    LOG_Error(
        "the strategy file \"%s\" holds %llu bytes, more than the %zu a strategy file may hold: it is not read; "
        "%s",
        file, static_cast<unsigned long long>(size), kMaxSettingsFileBytes, who.c_str());
  else if (result == READ_EMPTY) LOG_Error("the strategy file \"%s\" is empty; %s", file, who.c_str());
  else if (!plat::FileExists(file)) LOG_Error("the strategy file \"%s\" is missing; %s", file, who.c_str());
  else LOG_Error("the strategy file \"%s\" cannot be read; %s", file, who.c_str());
  return 0;
}

int AI_ReadDroneConfig(const char16_t* path) {
  // Works on a copy, so a file that cannot be read leaves drone_config as it was, and keys absent
  // from the file keep their values.
  DroneConfig config = drone_config;
  const ReadResult result = ForEachLine(path, [&](const ParsedLine& line) {
    if (!line.has_equals) return true;
    switch (AI_FindDroneKey(line.key.c_str())) {
      case 0:
        // Replaces the whole list: a line without numbers leaves no tokens, which AI_RunSeries
        // refuses unless its options name some.
        config.token_count = line.count;
        for (int i = 0; i < line.count; ++i) config.tokens[i] = ToInt32(line.numbers[i]);
        return true;
      case 1:
        // Without a number this turns cycling off, whereas the two keys below then keep their old
        // values.
        config.cycle_players = line.count > 0 && line.numbers[0] != 0 ? 1 : 0;
        return true;
      case 2:
        // Negative times become 0, which AI_RunSeries takes as not set and replaces by its
        // default.
        if (line.count > 0) config.max_game_time_ms = static_cast<std::uint32_t>(std::max(0, ToInt32(line.numbers[0])));
        return true;
      case 3:
        if (line.count > 0) config.games = std::max(0, ToInt32(line.numbers[0]));
        return true;
      default:
        return AskToGoOn(line.key, "Don't know what this means in Drone config file.");
    }
  });
  if (result == READ_TOO_LARGE) {
    LOG_Error("the series' file \"%s\" is larger than the %zu bytes it may hold: it is not read.",
              plat::WideToUtf8(path).c_str(), kMaxSettingsFileBytes);
    return 0;
  }
  if (result == READ_NOT_OPENED) {
    plat::MessageBox(nullptr, "Cannot open drone config file!", "Estatory Error!",
                     plat::MB_OK | plat::MB_ICONINFORMATION);
    return 0;
  }
  // Also reached after a cancelled read: the lines before the cancel take effect although the
  // result is 0.
  drone_config = config;
  return result == READ_FINISHED ? 1 : 0;
}

// Returns how many values were replaced. Fallback values are mostly copied without a check of
// their own, so fb should be a valid block.
int AI_ValidateStrategy(AIStrategy* b, const AIStrategy& fb) {
  if (!b) return 0;
  int replaced = 0;
  auto* bytes = reinterpret_cast<std::uint8_t*>(b);
  const auto* fallback = reinterpret_cast<const std::uint8_t*>(&fb);
  // Every single-precision field (all of them but the ints and the bands).
  for (int key = 0; key < kKeyBandFirst; ++key) {
    const Field& field = kFields[key];
    if (field.type != FLOAT) continue;
    for (int i = 0; i < field.count; ++i) {
      const std::size_t at = field.offset + 4 * static_cast<std::size_t>(i);
      float v;
      std::memcpy(&v, bytes + at, 4);
      // Must come before the range checks: a value copied from the fallback here can still be
      // found out of range below, and then counts a second time.
      if (!std::isfinite(v)) {
        std::memcpy(bytes + at, fallback + at, 4);
        ++replaced;
      }
    }
  }
  // Takes the fallback as it is evaluated at the call, so each call sees the fields that earlier
  // calls have mended.
  auto fix = [&](auto& field, auto good, const auto& from) {
    if (!good) {
      field = from;
      ++replaced;
    }
  };
  // A zero fails as well as a negative value.
  fix(b->cash_liquid_assets_dependance, b->cash_liquid_assets_dependance > 0.0f, fb.cash_liquid_assets_dependance);
  fix(b->minimum_pause, b->minimum_pause >= 0, fb.minimum_pause);
  // Relies on minimum_pause having been mended just above. With a minimum of 5000, a maximum of
  // 2000 and a fallback maximum of 3000, the result is 5000, so the maximum never ends up below
  // the minimum.
  fix(b->maximum_pause, b->maximum_pause >= b->minimum_pause, std::max(fb.maximum_pause, b->minimum_pause));
  // A pause of 0 is accepted when minimum_pause is 0 too; otherwise at least 1 is put in, even if
  // the fallback holds less.
  fix(b->trade_pause, b->trade_pause >= 1 || b->minimum_pause == 0, std::max(fb.trade_pause, 1));
  fix(b->patience_ms, b->patience_ms >= 0, fb.patience_ms);
  // The upper bound is the number of trade slots.
  fix(b->max_trades, b->max_trades >= 0 && b->max_trades <= AI_TRADE_SLOTS, fb.max_trades);
  fix(b->times_consider_trade, b->times_consider_trade >= 0 && b->times_consider_trade <= 3, fb.times_consider_trade);
  fix(b->turns_before_forgetting, b->turns_before_forgetting >= 1, std::max(fb.turns_before_forgetting, 1));
  for (int k = 0; k < AI_TRADE_BANDS; ++k) {
    TradeBand& band = b->bands[k];
    const TradeBand& from = fb.bands[k];
    // The factor is a double outside kFields, so the loop above has not tested it for NaN or
    // infinity.
    fix(band.factor, std::isfinite(band.factor) && band.factor > 0.0, from.factor);
    // 0 is no rule; 10 and 11 are the file's 1 and 2 after StoreField has added 9.
    fix(band.group_rule, band.group_rule == 0 || band.group_rule == 10 || band.group_rule == 11, from.group_rule);
  }
  // A negative timer is set to 0, not to the fallback's timer.
  for (std::int32_t& t : b->trade_slot_timers) fix(t, t >= 0, 0);
  return replaced;
}

void AI_WriteSeatBlob(const AIStrategy& block, std::uint8_t out[AI_SEAT_BLOB_BYTES]) {
  // Clears the whole blob first, so bytes beyond the block are zero and not leftovers from the
  // caller's buffer.
  std::memset(out, 0, AI_SEAT_BLOB_BYTES);
  std::memcpy(out, "AISV", 4);
  // The size of the struct goes along so that a reader built with another layout can tell and
  // refuse. The block itself is a raw copy of memory, so both sides must also agree on byte order
  // and field positions.
  const std::uint32_t size = sizeof(AIStrategy);
  std::memcpy(out + 4, &size, 4);
  std::memcpy(out + 8, &block, sizeof(AIStrategy));
}

bool AI_ReadSeatBlob(const std::uint8_t* bytes, std::size_t size, AIStrategy* out) {
  // A longer buffer is accepted and its surplus ignored; a shorter one is refused before anything
  // is read.
  if (!bytes || !out || size < AI_SEAT_BLOB_BYTES) return false;
  // Another tag or size is not a block of this layout.
  plat::ByteReader r(bytes, size);
  const std::uint8_t* tag = r.Bytes(4);
  const std::uint32_t length = r.U32();
  // On a mismatch *out has not been written. This settles the layout alone; the ranges of the
  // values are what AI_ValidateStrategy checks.
  if (!tag || std::memcmp(tag, "AISV", 4) != 0 || length != sizeof(AIStrategy)) return false;
  return r.Read(out, sizeof(AIStrategy));
}
