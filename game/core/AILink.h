// What the game core calls of the computer players.
#pragma once
#include "game/core/GameMessage.h"

// Every message delivered on this machine, after the notification router.
void AI_HandleNotification(const GameMessage* message);
// Loads the strategy of a computer seat of this machine; 0 on failure.
int AI_LoadStrategyFile(int seat, int token, int level);
