// Games of computer seats only, watched on the board from start-up to their
// end (a test aid, "-watchgame"): the seats are added as the front end adds
// computer players once this machine's copy of the game is empty, and the
// game is started once the lobby shows them all.
#pragma once
#include <cstdint>

#include "game/ai/AISeries.h"
#include "game/core/GameMessage.h"

constexpr std::uint32_t GAME_WATCH_OVER_PAUSE_MS = 5000;  // the game-over state shown before the next game

// Games still to be watched (0: none asked for, or all played).
extern int watch_games_left;

// Takes the options of "-watchgame"; the games start as the copy of the game
// empties (at start-up, and after each reset).
void GAME_WatchGames(const AIWatchOptions& options);
// No games to watch (a start without the switch).
void GAME_StopWatching();
// Follows the notifications the router delivered: seats the computer players
// on an empty copy, starts the game when they are seated, notes its end.
void GAME_WatchFollow(const GameMessage* message);
// At the engine's tick (milliseconds of the wall clock): a game shown over
// for long enough is reset for the next.
void GAME_WatchTick(std::uint32_t now_ms);
