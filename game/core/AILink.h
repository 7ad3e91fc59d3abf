// What the game core calls of the computer players. The computer players
// stand on the game core, so the program installs their entry points here
// at start-up (tests do the same); until then computer seats hold no
// strategy and make no moves.
#pragma once
#include "game/core/GameMessage.h"

struct AI_LinkHooks {
  void (*handle_notification)(const GameMessage* message) = nullptr;
  int (*load_strategy_file)(int seat, int token, int level) = nullptr;
  int (*reset)() = nullptr;
};
extern AI_LinkHooks ai_link;

// Every message delivered on this machine, after the notification router.
void GAME_NotifyComputerPlayers(const GameMessage* message);
// Loads the strategy of a computer seat of this machine; 0 on failure.
int GAME_LoadComputerStrategy(int seat, int token, int level);
// A new game: every computer player starts afresh.
int GAME_ResetComputerPlayers();
