// The automatic test series: computer-only games played one after another
// at full speed, headless, each result appended to "drone.res".
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/core/GameMessage.h"
#include "game/core/GameState.h"

struct AISeriesOptions {
  std::uint32_t seed = 1;
  // 0: the number of games of drone.cfg.
  int games = 0;
  // The seats' tokens; empty: those of drone.cfg.
  std::vector<int> tokens;
  // Computer level of each seat (1-3); missing seats play at level 3.
  std::vector<int> levels;
  // -1: as drone.cfg says; 0 no, 1 the seats move round one place a game.
  int cycle_players = -1;
  std::string result_file = "drone.res";
  bool print_summary = true;
  // A game not over after this many seconds of game time ends without a
  // winner (0: drone.cfg's MAX GAME TIME, or four hours).
  std::uint32_t max_game_seconds = 0;
  // The house rules of every game (pacing and the time limit still the
  // series'); none: the standard rules.
  std::optional<HouseRules> rules;
  // The computer players pause before they act, as in a game at the screen.
  bool paced = false;
  // Called with every message delivered (after its delivery).
  std::function<void(const GameMessage&)> on_message;
};

struct AIGameResult {
  int winner = -1;  // seat; -1 when the game did not end
  int token = -1;
  int level = 0;
  int turns = 0;
  std::uint32_t game_seconds = 0;
  std::vector<int> levels_by_seat;
  bool stalled = false;
  // Ended by the rules' time limit (the richest seat won) rather than by play.
  bool time_limit = false;
  int trades_opened = 0;    // trades put on the table
  int trades_executed = 0;  // trades every party accepted
};

// Exit codes of a series besides 0: a fault (a file that cannot be read or
// written, no seats to play), and a stop asked for by a signal.
constexpr int AI_SERIES_EXIT_FAULT = 1;
constexpr int AI_SERIES_EXIT_STOPPED = 3;

struct AISeriesResult {
  std::vector<AIGameResult> games;
  int exit_code = 0;
};

// Plays the series; the drone.cfg of the home folder gives what the options
// leave open. A stop asked for by a signal ends it at once: the game under way
// is left unplayed and unwritten, the results of those before stay whole; a
// strategy file missing ends it after that game. Computer players must be linked
// (AI_InstallLink).
AISeriesResult AI_RunSeries(const AISeriesOptions& options);
// "-drone" runs the series (with "-droneseed N", "-dronegames N" and
// "-dronelevels 3311"); returns true and the exit code when it was asked for.
bool AI_RunSeriesFromCommandLine(const char16_t* command_line, int* exit_code);
// The options of those switches; false when "-drone" is not given.
[[nodiscard]] bool AI_ParseSeriesOptions(const char16_t* command_line, AISeriesOptions* out);

// A game of computer seats only, watched on the board (a test aid):
// "-watchgame" with "-watchlevels 33" (one seat a level, two to six seats;
// two seats of level 3 without it), "-watchseconds N" (the game's time
// limit; none without it) and "-watchgames N" (games one after another).
struct AIWatchOptions {
  std::vector<int> levels;
  std::uint16_t time_limit = 0;
  int games = 1;
};
// The options of those switches; false when "-watchgame" is not given.
[[nodiscard]] bool AI_ParseWatchOptions(const char16_t* command_line, AIWatchOptions* out);

// "-gameseed N" (a test aid): the seed every game this machine hosts starts
// from; false when the switch is not given or N is no number above 0.
[[nodiscard]] bool AI_ParseGameSeed(const char16_t* command_line, std::uint32_t* seed);
// "-testoffer" (a test aid): whether the switch is given (AI_SetTestOffer).
[[nodiscard]] bool AI_ParseTestOffer(const char16_t* command_line);

// Hooks of the computer players.
void AI_SeriesStartUp();
void AI_SeriesTick();
void AI_SeriesOnSeatCount(const GameMessage* message);
void AI_SeriesOnGameOver(const GameMessage* message);
