// No computer player is built yet: computer seats of this machine hold no
// strategy and make no moves.
#include "game/core/AILink.h"

void AI_HandleNotification(const GameMessage*) {}
int AI_LoadStrategyFile(int, int, int) { return 1; }
