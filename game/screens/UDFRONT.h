// UDFRONT: the front end: game set-up, players, tokens, board, house rules,
// hall of fame.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/GameState.h"
#include "game/core/GameMessage.h"
#include "game/core/Presentation.h"

constexpr int UDFRONT_SCREENS = 11;
extern std::int32_t display_system;  // the currency system
extern std::int32_t front_board_choice;
extern std::int32_t front_screen;    // the front-end screen last asked for

void UDFRONT_Init();
void UDFRONT_Shutdown();
void UDFRONT_Update();
void UDFRONT_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Asks for front-end screen 1-11.
void UDFRONT_SetScreen(int screen);
// Set-up notifications, prompts, and the result of ACTION_START_GAME. Passes
// NOTIFY_SEAT_INFO, NOTIFY_SEAT_NAME and NOTIFY_SEAT_REMOVED to the roster
// and NOTIFY_RULES to the rules receiver.
void UDFRONT_HandleSetupMessage(const GameMessage* message);
// Writes each new local player's name into the first empty player record.
void UDFRONT_RegisterPlayerRecords();
// A click on an enabled player panel of the set-up screens.
void UDFRONT_RemoveRosterPlayer(int panel);
// Adds a win to the winner's player record.
void UDFRONT_RecordPlayerWin(const char16_t* name, std::int32_t worth, int seat_kind);
