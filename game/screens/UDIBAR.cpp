// The control bar shows nothing yet; it keeps the state it is asked for.
#include "game/screens/UDIBAR.h"

std::int32_t offered_deed_sprite = 0;
std::int32_t ibar_follows_game = 0;
std::int32_t game_running = 0;
std::int32_t tokens_need_placing = 0;
std::int32_t ibar_requested_state = 0;
std::int32_t ibar_requested_player = 0;
std::int32_t ibar_player_remote = 0;
std::int32_t quit_pending = 0;
std::int32_t account_history_turns = 0;
std::int32_t account_history_last_seat = -1;
std::uint16_t account_history_count = 0;

void UDIBAR_Init() {}
void UDIBAR_Shutdown() {}
void UDIBAR_Advance(std::uint32_t) {}
void UDIBAR_Update() {}
void UDIBAR_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDIBAR_HandleNotification(const GameMessage*) {}
void UDIBAR_HandleActionResult(const GameMessage*) {}

void UDIBAR_SetIbarState(int state, int player) {
  if (state < 0 || state >= IBAR_STATES) return;
  ibar_requested_state = state;
  ibar_requested_player = player;
}

void UDIBAR_EmptyTurnHook(int) {}
