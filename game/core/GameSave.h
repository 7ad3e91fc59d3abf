// The save files of the in-game menu's save page.
#pragma once
#include "game/core/GameMessage.h"

// Writes the saved game of NOTIFY_SAVED_GAME into the current save slot; 1 when written.
int GAME_WriteSaveFiles(const GameMessage* message);
