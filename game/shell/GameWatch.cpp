/*
 * Runs a series of computer-only games by reacting to the notifications that the game itself
 * causes. An empty seat count makes it add the players, a full count makes it start the game, and
 * the game-over notification makes it count the game off. GAME_WatchTick then waits and posts a
 * reset, and the empty count that follows begins the next round. watch_step keeps these steps in
 * order, so repeated notifications do nothing.
 */
#include "game/shell/GameWatch.h"

#include <string>

#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/screens/UDFRONT.h"

int watch_games_left = 0;

namespace {

enum WatchStep { WATCH_WAITING, WATCH_SEATING, WATCH_PLAYING, WATCH_OVER };

AIWatchOptions watch_options;
WatchStep watch_step = WATCH_WAITING;
std::uint32_t watch_over_since = 0;
bool watch_over_timed = false;

int WatchedSeats() { return static_cast<int>(watch_options.levels.size()); }

// One computer seat a level, tokens and colours in order.
void Seat() {
  for (int s = 0; s < WatchedSeats(); ++s) {
    const std::u16string name = UDFRONT_ComputerPlayerName(s);
    GAME_AddRosterPlayer(name.c_str(), s, s, watch_options.levels[static_cast<std::size_t>(s)], 0);
  }
}

// Once the lobby shows every seat, the host starts the game (with no person
// to agree, the rules are agreed at once) after the proposal of the time limit.
void Start() {
  NET_Post(ACTION_START_GAME, SEAT_HOST, SEAT_HOST);
  if (watch_options.time_limit == 0) return;
  HouseRules rules;
  OPTS_SetDefaultRules(&rules);
  rules.time_limit = watch_options.time_limit;
  ActionSetRules values;
  values.deal_rules = 1;
  values.proposal = 1;
  GameMessage m = GAME_Make(0, SEAT_HOST, values);
  if (OPTS_AttachRulesBlob(&rules, &m)) NET_QueueMessage(&m);
}

}  // namespace

void GAME_WatchGames(const AIWatchOptions& options) {
  watch_options = options;
  // Fewer than two seats make no game, so nothing is watched.
  watch_games_left = WatchedSeats() >= 2 ? options.games : 0;
  watch_step = WATCH_WAITING;
  watch_over_timed = false;
}

void GAME_StopWatching() {
  watch_games_left = 0;
  watch_step = WATCH_WAITING;
}

void GAME_WatchFollow(const GameMessage* message) {
  if (!message || watch_games_left <= 0) return;
  if (message->code == NOTIFY_SEAT_COUNT) {
    const int seats = GAME_Read<NotifySeatCount>(*message).seats;
    // While seating is under way a repeated count of 0 is ignored, or the players would be added
    // twice.
    if (seats == 0 && watch_step != WATCH_SEATING) {
      watch_step = WATCH_SEATING;
      Seat();
    } else if (seats == WatchedSeats() && watch_step == WATCH_SEATING) {
      watch_step = WATCH_PLAYING;
      Start();
    }
  } else if (message->code == NOTIFY_GAME_OVER && watch_step == WATCH_PLAYING) {
    watch_step = WATCH_OVER;
    watch_over_timed = false;
    --watch_games_left;
  }
}

void GAME_WatchTick(std::uint32_t now_ms) {
  // After the last game the count is 0, so no reset is posted and its final state stays on the
  // board.
  if (watch_step != WATCH_OVER || watch_games_left <= 0) return;
  // The notification carries no time, so the pause counts from the first tick after it.
  if (!watch_over_timed) {
    watch_over_since = now_ms;
    watch_over_timed = true;
  }
  if (now_ms - watch_over_since < GAME_WATCH_OVER_PAUSE_MS) return;
  watch_step = WATCH_WAITING;
  NET_Post(ACTION_RESET_GAME, 0, SEAT_HOST);
}
