// The trade screen shows nothing yet; it keeps the offer being prepared.
#include "game/screens/UDTRADE.h"

#include "game/core/GameNotify.h"
#include "game/core/GameState.h"

std::int32_t trade_sender_seat = -1;
std::int32_t trade_proposer = -1;
std::int32_t trade_partner = -1;
std::int32_t trade_item_count = 0;

void UDTRADE_Init() {}
void UDTRADE_Shutdown() {}
void UDTRADE_Update() {}
void UDTRADE_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDTRADE_HandleTradeMessage(const GameMessage*) {}

int UDTRADE_FindTradingPlayer() {
  // Another seat still in the game.
  for (int s = 0; s < mirror_game_state.seat_count && s < GAME_MAX_SEATS; ++s)
    if (s != local_player && mirror_game_state.seats[s].square != SQUARE_OUT) return s;
  return 6;
}

void UDTRADE_ResetOffer() {
  trade_partner = -1;
  trade_item_count = 0;
}
