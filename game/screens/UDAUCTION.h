// UDAUCTION: the auction screen.
#pragma once
#include "TrevLib/L_Queue.h"
#include "game/core/GameMessage.h"

void UDAUCTION_Init();
void UDAUCTION_Shutdown();
void UDAUCTION_Update();
void UDAUCTION_HandleEvent(const LE_QUEUE_MessageRecord* message);
// NOTIFY_AUCTION_BID and NOTIFY_AUCTION_STEP.
void UDAUCTION_HandleAuctionMessage(const GameMessage* message);
// NOTIFY_ACK_REQUEST for NOTIFY_AUCTION_BID: the seats and stamp to acknowledge.
void UDAUCTION_SetAckRequest(const GameMessage* message);
