/*
 * Forwards each call to its installed hook; while a hook is null, notifications are dropped and
 * loading or resetting reports 1, success.
 */
#include "game/core/AILink.h"

AI_LinkHooks ai_link;

void GAME_NotifyComputerPlayers(const GameMessage* message) {
  if (ai_link.handle_notification) ai_link.handle_notification(message);
}

int GAME_LoadComputerStrategy(int seat, int token, int level) {
  return ai_link.load_strategy_file ? ai_link.load_strategy_file(seat, token, level) : 1;
}

int GAME_ResetComputerPlayers() { return ai_link.reset ? ai_link.reset() : 1; }
