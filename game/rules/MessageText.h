// A notification's text as the screens and the network notices show it.
#pragma once
#include "game/core/GameMessage.h"

constexpr int GAME_EXPANDED_TEXT_CHARS = 2048;

// The template of text i0 expanded with the message's values and names (the
// texts untrimmed): at most 2047 characters and the terminator.
void GAME_ExpandMessageText(const GameMessage* message, char16_t out[GAME_EXPANDED_TEXT_CHARS]);
