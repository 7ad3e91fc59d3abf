// Saved games are not written yet.
#include "game/core/GameSave.h"

int GAME_WriteSaveFiles(const GameMessage*) { return 0; }
