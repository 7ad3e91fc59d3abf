/*
 * Plays computer-only games back to back on a virtual clock and parses the command-line switches
 * that ask for such games. AI_RunSeries fixes the seats and limits, then for each game resets the
 * host, seats the players, proposes the rules and pumps messages until the game-over flag is set.
 * The pump moves the clock a second whenever the message ring is empty, so game time does not
 * depend on the machine's speed. The hooks report through namespace-level state, which serves one
 * series at a time and counts for nothing until series_active is set.
 */
#include "game/ai/AISeries.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <string>

#include "game/ai/AI.h"
#include "game/ai/AIStrategy.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/core/ShellLink.h"
#include "game/rules/RuleHost.h"
#include "game/rules/Rules.h"
#include "platform/timer.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/wstr.h"
#include "platform/log.h"

namespace {

constexpr std::uint32_t kTickMs = 1000;
constexpr std::uint32_t kDefaultGameSeconds = 4 * 3600;
// The clock stands still while messages keep coming, so a game that feeds itself messages without
// end would never reach the time check; this count ends it. It covers the reset, the lobby and the
// play of one game.
constexpr std::uint64_t kMessagesPerGameLimit = 20000000;
// Added to the game's limit so that the rules' own time limit can end the game first. With the
// default 14400 seconds the pump gives up at second 18001, the first one above 18000.
constexpr std::uint32_t kGraceSeconds = 3600;

bool series_active = false;
bool config_read = false;
// Elapsed times are unsigned differences from this clock, so a game that spans the wrap at 2^32
// still measures right. It runs on from game to game and from series to series.
std::uint32_t series_clock = 1000000;  // virtual milliseconds, far from 0
std::uint32_t game_started_at = 0;
std::uint32_t game_seconds_limit = kDefaultGameSeconds;
int game_winner = -1;
bool game_over = false;
bool game_timed_out = false;
// A stop signal came while a game was under way: it ends unplayed.
bool game_stopped = false;

std::uint32_t SeriesClock() { return series_clock; }

// The trades of the game being played, as the host's notices tell them.
struct TradeCount {
  // The three flags belong to the trade now on the table; the two counts run for the whole game,
  // and AI_RunSeries clears everything before each reset.
  bool open = false;
  bool accepted = false;
  bool refused = false;
  int opened = 0;
  int executed = 0;
} trade_count;

void CountTrades(const GameMessage& m) {
  TradeCount& t = trade_count;
  // An open notice that comes while a trade is open is ignored, so that trade is counted once. A
  // new trade starts with clear flags and carries the totals over.
  if (m.code == NOTIFY_TRADE_OPEN && !t.open) {
    t = TradeCount{false, false, false, t.opened + 1, t.executed};
    t.open = true;
  }
  if (m.code == NOTIFY_TEXT && t.open) {
    const int text = GAME_Read<NotifyText>(m).text;
    // A refusal outweighs an acceptance in either order: text 42 and then 45 sets both flags, and
    // the close below leaves such a trade out of the executed ones.
    if (text == 42) t.accepted = true;
    if (text == 43 || text == 45 || text == 48) t.refused = true;
  }
  if (m.code == NOTIFY_TRADE_CLOSED && t.open) {
    if (t.accepted && !t.refused) ++t.executed;
    t.open = false;
  }
}

const char16_t* const kSeatNames[GAME_MAX_SEATS] = {u"Drone A", u"Drone B", u"Drone C",
                                                    u"Drone D", u"Drone E", u"Drone F"};

// False when the line could not be written whole.
bool AppendResult(const std::string& file, int number, const AIGameResult& r) {
  // Append mode, with the file closed again after each line, keeps the results of earlier games
  // out of the hands of whatever happens in the next one.
  std::FILE* f = plat::OpenFile(file, "ab");
  if (!f) return false;
  const bool written = std::fprintf(f, "game %d winner %d token %d level %d turns %d time %u\n", number, r.winner,
                                    r.token, r.level, r.turns, r.game_seconds) > 0;
  // A full disk may show only when the buffer is flushed, so the close counts as much as the
  // write. The close stands first in the expression because a failed write would otherwise skip
  // it.
  return std::fclose(f) == 0 && written;
}

void DeliverOne(const AISeriesOptions& options, GameMessage* m) {
  // Taken before the delivery, which gets the original by pointer. With the blob pointers cleared,
  // the trade count and on_message see the message's fields but not its attached data.
  GameMessage copy = *m;
  copy.blob = nullptr;
  copy.blob_data = nullptr;
  GAME_ShellDeliver(m);
  CountTrades(copy);
  if (options.on_message) options.on_message(copy);
}

// Delivers what waits in the ring, without ticks.
void DeliverWaiting(const AISeriesOptions& options, std::uint64_t* messages) {
  GameMessage m;
  // Messages posted by the deliveries themselves are taken in the same loop, and the clock does
  // not move meanwhile.
  while (NET_GetMessage(&m)) {
    DeliverOne(options, &m);
    ++*messages;
  }
}

// Delivers everything waiting; a tick whenever the ring runs dry.
void PlayOneGame(const AISeriesOptions& options, std::uint64_t* messages) {
  GameMessage m;
  // AI_SeriesOnGameOver sets this flag. The caller must clear it first, or the call returns
  // without delivering anything.
  while (!game_over) {
    // The request is left standing here: a stop during the reset also ends the play call that
    // follows, and AI_RunSeries then finds game_stopped set.
    if (plat::StopRequested()) {
      game_stopped = true;
      break;
    }
    if (NET_GetMessage(&m)) {
      DeliverOne(options, &m);
      if (++*messages > kMessagesPerGameLimit) {
        game_timed_out = true;
        break;
      }
      continue;
    }
    series_clock += kTickMs;
    GAME_ShellTick(series_clock);
    // Ticks do not pass through the ring, so the listener is handed a tick message made for it.
    if (options.on_message) options.on_message(GAME_MakeMessage(ACTION_TICK, SEAT_HOST, SEAT_ALL));
    if ((series_clock - game_started_at) / kTickMs > game_seconds_limit + kGraceSeconds) {
      game_timed_out = true;
      break;
    }
  }
}

// Needs as many levels as tokens, and no more than GAME_MAX_SEATS of them; AI_RunSeries sizes both
// lists before the call.
void SeatPlayers(const std::vector<int>& tokens, const std::vector<int>& levels) {
  for (std::size_t s = 0; s < tokens.size(); ++s)
    GAME_AddRosterPlayer(kSeatNames[s], tokens[s], static_cast<int>(s), levels[s], 0);
}

void PrintSummary(const AISeriesOptions& options, const AISeriesResult& result) {
  std::map<int, int> by_level;
  std::map<int, int> by_token;
  int ended = 0;
  long long turns = 0;
  int with_trades = 0;
  int by_limit = 0;
  long long executed = 0;
  for (const AIGameResult& g : result.games) {
    with_trades += g.trades_executed > 0 ? 1 : 0;
    by_limit += g.time_limit ? 1 : 0;
    executed += g.trades_executed;
    // The totals above take in every game, those below only games with a winner. Wins by level are
    // therefore shares of the decided games: 3 wins among 4 print as 75.0%.
    if (g.winner < 0) continue;
    ++ended;
    ++by_level[g.level];
    ++by_token[g.token];
    turns += g.turns;
  }
  std::printf("AI Drone Results\n");
  std::printf("seed %u, %zu games, %d ended, %zu without a winner\n", options.seed, result.games.size(), ended,
              result.games.size() - static_cast<std::size_t>(ended));
  std::printf("%d ended by the time limit\n", by_limit);
  if (ended > 0) std::printf("average turns per game %.1f\n", static_cast<double>(turns) / ended);
  std::printf("%d games with trades, %lld trades made\n", with_trades, executed);
  for (const auto& [level, wins] : by_level)
    std::printf("level %d won %d (%.1f%%)\n", level, wins, 100.0 * wins / std::max(1, ended));
  for (const auto& [token, wins] : by_token) std::printf("token %d won %d\n", token, wins);
}

}  // namespace

void AI_SeriesStartUp() {
  // drone.cfg is read once, and only when a series was asked for.
  if (!series_active || config_read) return;
  // Set before the read, so even a failed read is not tried again in this series. AI_RunSeries
  // clears it for the next one.
  config_read = true;
  AI_ReadDroneConfig(u"drone.cfg");
}

void AI_SeriesTick() {
  if (series_active && (series_clock - game_started_at) / kTickMs > game_seconds_limit + kGraceSeconds)
    game_timed_out = true;
}

void AI_SeriesOnSeatCount(const GameMessage*) {}

void AI_SeriesOnGameOver(const GameMessage* m) {
  if (!series_active || !m) return;
  const auto over = GAME_Read<NotifyGameOver>(*m);
  game_over = true;
  // A winner outside the seats becomes -1 while game_over stays true: the game has ended without a
  // winner and is not marked as stalled.
  game_winner = over.winner >= 0 && over.winner < GAME_MAX_SEATS ? over.winner : -1;
}

// Keeps the log to warnings and errors while a series plays: its games'
// turn-by-turn lines, thousands a game, would only bury them.
class QuietLog {
 public:
  QuietLog() : was_(plat::GetLogLevel()) {
    // Any level other than Info is left as it is. The destructor restores the old level on each
    // way out of AI_RunSeries.
    if (was_ == plat::LogLevel::Info) plat::SetLogLevel(plat::LogLevel::Warning);
  }
  ~QuietLog() { plat::SetLogLevel(was_); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  plat::LogLevel was_;
};

AISeriesResult AI_RunSeries(const AISeriesOptions& options) {
  const QuietLog quiet;
  AISeriesResult result;
  series_active = true;
  config_read = false;
  // AI_ReadDroneConfig starts from the present values, so without this a key missing from the file
  // would keep its setting from an earlier series.
  drone_config = DroneConfig{};
  AI_SeriesStartUp();
  std::vector<int> tokens = options.tokens;
  if (tokens.empty()) tokens.assign(drone_config.tokens, drone_config.tokens + drone_config.token_count);
  if (tokens.size() > GAME_MAX_SEATS) tokens.resize(GAME_MAX_SEATS);
  for (int& t : tokens) t = std::clamp(t, 0, AI_STRATEGY_FILES - 1);
  // This way out comes before the clocks and the stop code are changed, so series_active is all
  // that has to be undone.
  if (tokens.size() < 2) {
    LOG_Error("the series needs two to six tokens (TOKENS PLAYING in drone.cfg).");
    series_active = false;
    result.exit_code = AI_SERIES_EXIT_FAULT;
    return result;
  }
  std::vector<int> levels = options.levels;
  // Fills up and cuts off alike: levels 3, 1 for three tokens become 3, 1, 3, and a fourth level
  // would be dropped.
  levels.resize(tokens.size(), 3);
  for (int& l : levels) l = std::clamp(l, 1, 3);
  const int games = options.games > 0 ? options.games : std::max(1, drone_config.games);
  const bool cycle = options.cycle_players >= 0 ? options.cycle_players != 0 : drone_config.cycle_players != 0;
  // The options come first, then drone.cfg, whose milliseconds turn into seconds (7200000 gives
  // 7200), then the default. A 0 in either place means not set.
  game_seconds_limit = options.max_game_seconds ? options.max_game_seconds
                                                : (drone_config.max_game_time_ms ? drone_config.max_game_time_ms / 1000
                                                                                 : kDefaultGameSeconds);

  // One clock for the host's tick and the computer players, advanced by the
  // series a second at a time.
  AI_SetClock(SeriesClock);
  rule_tick_source = SeriesClock;
  RULE_StartClock();
  // Seeded once, ahead of the loop; seeding inside it would start every game from the same random
  // state.
  GAME_SeedRandom(options.seed);
  ai_missing_strategy_files = 0;
  game_stopped = false;
  plat::SetStopExitCode(AI_SERIES_EXIT_STOPPED);
  for (int game = 0; game < games; ++game) {
    NET_Reset();
    game_over = false;
    game_timed_out = false;
    game_winner = -1;
    trade_count = TradeCount{};
    std::uint64_t messages = 0;
    RULE_ResetGame(nullptr);
    PlayOneGame(options, &messages);  // the reset reaches every machine's mirror
    // The pump for the reset leaves by this flag too. Left set, it would make the second
    // PlayOneGame return before its first message.
    game_over = false;
    SeatPlayers(tokens, levels);
    DeliverWaiting(options, &messages);  // the lobby shows every seat before the start
    NET_Post(ACTION_START_GAME, SEAT_HOST, SEAT_HOST);
    // Full speed: the seats act without pauses; auctions still count host ticks.
    HouseRules rules;
    if (options.rules) rules = *options.rules;
    else OPTS_SetDefaultRules(&rules);
    if (!options.paced) rules.ai_pacing = 0;
    // A game that no bankruptcy ends stops by the rules at the time limit
    // (the richest seat wins); the series gives up only well after it.
    rules.time_limit = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(game_seconds_limit, 60, 43200));
    GameMessage proposal = GAME_Make(0, SEAT_HOST, ActionSetRules{.deal_rules = 1, .proposal = 1});
    OPTS_AttachRulesBlob(&rules, &proposal);
    NET_QueueMessage(&proposal);
    // Taken after the lobby traffic, so the limit and r.game_seconds cover the play alone.
    game_started_at = series_clock;
    PlayOneGame(options, &messages);
    if (game_stopped) {
      // The games before it are in the result file, whole; this one is not.
      plat::ClearStopRequest();
      LOG_Warning("the series was stopped during game %d; the %d games before it are in \"%s\".", game + 1, game,
                  options.result_file.c_str());
      result.exit_code = AI_SERIES_EXIT_STOPPED;
      break;
    }

    AIGameResult r;
    r.levels_by_seat = levels;
    r.game_seconds = (series_clock - game_started_at) / kTickMs;
    for (int t : ai_turn_counts) r.turns += t;
    r.stalled = !game_over;
    r.time_limit = game_over && r.game_seconds >= game_seconds_limit;
    r.trades_opened = trade_count.opened;
    r.trades_executed = trade_count.executed;
    // The start of a game orders the seats anew: the winner's token and
    // level are those of its seat record.
    if (game_over && game_winner >= 0 && game_winner < static_cast<int>(tokens.size())) {
      r.winner = game_winner;
      r.token = mirror_game_state.seats[game_winner].token;
      r.level = mirror_game_state.seats[game_winner].kind;
    }
    // Kept and written ahead of the checks below, so a finished game has its line even when the
    // series then stops.
    result.games.push_back(r);
    if (!AppendResult(options.result_file, game + 1, r)) {
      LOG_Error("the series cannot write its result file \"%s\"; it stops after game %d.", options.result_file.c_str(),
                game + 1);
      result.exit_code = AI_SERIES_EXIT_FAULT;
      break;
    }
    if (ai_missing_strategy_files > 0) {
      LOG_Warning("the series stops after game %d: its computer players have no strategy to play.", game + 1);
      result.exit_code = AI_SERIES_EXIT_FAULT;
      break;
    }
    // Catches a stop that came too late for the pump to see, when the game was already over. That
    // game counts, and no further one starts.
    if (plat::StopRequested()) {
      plat::ClearStopRequest();
      LOG_Warning("the series was stopped after game %d.", game + 1);
      result.exit_code = AI_SERIES_EXIT_STOPPED;
      break;
    }
    if (cycle) {
      // Tokens and levels turn together, so each token keeps its level: 4, 7, 9 becomes 7, 9, 4.
      std::rotate(tokens.begin(), tokens.begin() + 1, tokens.end());
      std::rotate(levels.begin(), levels.begin() + 1, levels.end());
    }
  }
  NET_Reset();
  plat::SetStopExitCode(0);
  AI_SetClock(nullptr);
  // series_clock stands still from here on, and anything still timed by it would never see time
  // pass.
  rule_tick_source = plat::GetTickCount;
  series_active = false;
  if (options.print_summary) PrintSummary(options, result);
  return result;
}

namespace {

// The word after an option of the command line ("-droneseed 7").
bool OptionValue(const std::u16string& line, const std::u16string& option, std::u16string* value) {
  // Matches whole words between spaces, so "-drone" is not found inside "-droneseed". The line
  // must be in lower case already, and the first match wins.
  std::size_t at = 0;
  while ((at = line.find(option, at)) != std::u16string::npos) {
    const std::size_t end = at + option.size();
    const bool starts = at == 0 || line[at - 1] == u' ';
    const bool ends = end == line.size() || line[end] == u' ';
    if (starts && ends) {
      // An option at the end of the line gives an empty value and still returns true. One followed
      // by another option takes that option as its value, which Number then turns into the
      // fallback.
      std::size_t v = end;
      while (v < line.size() && line[v] == u' ') ++v;
      std::size_t e = v;
      while (e < line.size() && line[e] != u' ') ++e;
      if (value) *value = line.substr(v, e - v);
      return true;
    }
    at = end;
  }
  return false;
}

std::uint32_t Number(const std::u16string& text, std::uint32_t fallback) {
  if (text.empty()) return fallback;
  std::uint64_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return fallback;
    // Checked after every digit, so the 64-bit sum cannot overflow: 4294967295 is accepted,
    // 4294967296 gives the fallback.
    n = n * 10 + static_cast<std::uint64_t>(c - u'0');
    if (n > 0xFFFFFFFFull) return fallback;
  }
  return static_cast<std::uint32_t>(n);
}

std::u16string LowerCase(const char16_t* text) {
  // The text must not be null; the parsers test for that before they call. Letters outside A to Z
  // stay as they are.
  std::u16string line = text;
  for (char16_t& c : line)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return line;
}

constexpr int kWatchedLevel = 3;
constexpr std::uint32_t kMostWatchSeconds = 43200;  // the rules' longest time limit
constexpr std::uint32_t kMostWatchedGames = 1000;

}  // namespace

bool AI_ParseSeriesOptions(const char16_t* command_line, AISeriesOptions* out) {
  if (!command_line || !out) return false;
  const std::u16string line = LowerCase(command_line);
  if (!OptionValue(line, u"-drone", nullptr)) return false;
  AISeriesOptions& options = *out;
  std::u16string value;
  // A seed that is no number becomes 1, and a game count that is none becomes 0, which leaves the
  // count to drone.cfg.
  if (OptionValue(line, u"-droneseed", &value)) options.seed = Number(value, 1);
  if (OptionValue(line, u"-dronegames", &value))
    options.games = static_cast<int>(std::min<std::uint32_t>(Number(value, 0), 1000000));
  // One digit a seat, other characters skipped: "3x1" gives 3, 1. The digits are added to levels
  // already in *out.
  if (OptionValue(line, u"-dronelevels", &value))
    for (char16_t c : value)
      if (c >= u'1' && c <= u'3') options.levels.push_back(c - u'0');
  return true;
}

bool AI_ParseWatchOptions(const char16_t* command_line, AIWatchOptions* out) {
  if (!command_line || !out) return false;
  const std::u16string line = LowerCase(command_line);
  if (!OptionValue(line, u"-watchgame", nullptr)) return false;
  // Filled apart from *out, which stays untouched when the switch is absent.
  AIWatchOptions options;
  std::u16string value;
  if (OptionValue(line, u"-watchlevels", &value))
    for (char16_t c : value)
      if (c >= u'1' && c <= u'3' && options.levels.size() < GAME_MAX_SEATS) options.levels.push_back(c - u'0');
  // A single level is replaced, not completed: "-watchlevels 1" gives two seats of level 3.
  if (options.levels.size() < 2) options.levels.assign(2, kWatchedLevel);
  if (OptionValue(line, u"-watchseconds", &value))
    options.time_limit = static_cast<std::uint16_t>(std::min<std::uint32_t>(Number(value, 0), kMostWatchSeconds));
  if (OptionValue(line, u"-watchgames", &value))
    options.games = static_cast<int>(std::clamp<std::uint32_t>(Number(value, 1), 1, kMostWatchedGames));
  *out = options;
  return true;
}

bool AI_ParseGameSeed(const char16_t* command_line, std::uint32_t* seed) {
  if (!command_line || !seed) return false;
  const std::u16string line = LowerCase(command_line);
  std::u16string value;
  if (!OptionValue(line, u"-gameseed", &value)) return false;
  // Words that are no number and numbers too large also come back as 0, so one test covers them;
  // *seed keeps its value then.
  const std::uint32_t n = Number(value, 0);
  if (n == 0) return false;
  *seed = n;
  return true;
}

bool AI_ParseTestOffer(const char16_t* command_line) {
  return command_line && OptionValue(LowerCase(command_line), u"-testoffer", nullptr);
}

bool AI_RunSeriesFromCommandLine(const char16_t* command_line, int* exit_code) {
  AISeriesOptions options;
  if (!AI_ParseSeriesOptions(command_line, &options)) return false;
  // Comes before the series because the computer players must be linked by the time the first game
  // starts.
  AI_InstallLink();
  const AISeriesResult result = AI_RunSeries(options);
  if (exit_code) *exit_code = result.exit_code;
  return true;
}
