// The notification router of every machine: each notification to the
// mirror, the roster, the rules' prompts, the scene and the screens.
#pragma once
#include <cstdint>

#include "game/core/GameMessage.h"
#include "game/core/GameNotify.h"

// Every notification delivered on this machine.
void GAME_HandleNotification(const GameMessage* message);
// The client side of a game made new: the account history, the bank card
// counters, the scene's placement flags and the music (the mirror's deals
// are cleared by the mirror writer).
void GAME_ResetClientGame();
void GAME_PlayVoiceData(const GameMessage* message);
// A notice of the network transport, shown in the chat panel.
void GAME_NetworkNotice(int text_number, std::int32_t a, std::int32_t b, std::int32_t c, const char16_t* name);
void GAME_ExpandNotice(const GameMessage* message);
