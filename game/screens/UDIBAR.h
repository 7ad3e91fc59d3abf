// UDIBAR: the control bar: the current player's buttons, the message area
// and the account history.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/GameMessage.h"

constexpr int IBAR_GAME_OVER = 25;
constexpr int IBAR_STATES = 27;

extern std::int32_t offered_deed_sprite;  // the picture of the lot offered for purchase
extern std::int32_t ibar_follows_game;
extern std::int32_t game_running;
extern std::int32_t tokens_need_placing;
extern std::int32_t ibar_requested_state;  // the state last asked for
extern std::int32_t ibar_requested_player;
extern std::int32_t ibar_player_remote;
extern std::int32_t quit_pending;  // quitting was confirmed; a busy state then never times out
// The account history: turns counted, the seat of the last record, records written.
extern std::int32_t account_history_turns;
extern std::int32_t account_history_last_seat;
extern std::uint16_t account_history_count;
constexpr const char* UDIBAR_ACCOUNT_HISTORY_FILE = "acchist.txt";

void UDIBAR_Init();
void UDIBAR_Shutdown();
void UDIBAR_Advance(std::uint32_t elapsed_ticks);
void UDIBAR_Update();
void UDIBAR_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Prompts and game events (codes 22, 87-106, 109-111, 123-125, 129, 135).
void UDIBAR_HandleNotification(const GameMessage* message);
// NOTIFY_ACTION_RESULT.
void UDIBAR_HandleActionResult(const GameMessage* message);
// Asks for a control-bar state (0-26) for a player.
void UDIBAR_SetIbarState(int state, int player);
void UDIBAR_EmptyTurnHook(int value);
