// UDTRADE: the trade screen.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/GameMessage.h"

void UDTRADE_Init();
void UDTRADE_Shutdown();
void UDTRADE_Update();
void UDTRADE_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Trade notifications, and the results of ACTION_RESET_GAME and ACTION_OPEN_TRADE.
void UDTRADE_HandleTradeMessage(const GameMessage* message);

// The trade being prepared on this machine: the seat it is sent from, the
// proposer and partner (-1 none) and its item count.
extern std::int32_t trade_sender_seat;
extern std::int32_t trade_proposer;
extern std::int32_t trade_partner;
extern std::int32_t trade_item_count;
// A seat the trade screen could trade with; 6 when there is none.
int UDTRADE_FindTradingPlayer();
// Empties the offer being prepared.
void UDTRADE_ResetOffer();
