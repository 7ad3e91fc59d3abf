// UDTRADE: the trade screen.
#pragma once
#include "TrevLib/L_Queue.h"
#include "game/core/GameMessage.h"

void UDTRADE_Init();
void UDTRADE_Shutdown();
void UDTRADE_Update();
void UDTRADE_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Trade notifications, and the results of ACTION_RESET_GAME and ACTION_OPEN_TRADE.
void UDTRADE_HandleTradeMessage(const GameMessage* message);
