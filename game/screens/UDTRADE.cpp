// The trade screen shows nothing yet; it keeps the offer being prepared.
#include "game/screens/UDTRADE.h"

#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/screens/UDIBAR.h"

std::int32_t trade_sender_seat = -1;
std::int32_t trade_proposer = -1;
std::int32_t trade_partner = -1;
std::int32_t trade_item_count = 0;

void UDTRADE_Init() {}
void UDTRADE_Shutdown() {}
void UDTRADE_Update() {}
void UDTRADE_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDTRADE_HandleTradeMessage(const GameMessage* m) {
  // Until the trade screen shows offers, the first person here whom a
  // proposal waits for answers it on the control bar.
  if (!m || m->code != NOTIFY_TRADE_REVIEW) return;
  const auto review = GAME_Read<NotifyTradeReview>(*m);
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    if ((review.deciding_mask >> s & 1) && local_human_seats[s]) {
      UDIBAR_SetIbarState(IBAR_TRADE_REVIEW, s);
      return;
    }
  }
}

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
