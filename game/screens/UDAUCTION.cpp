// The auction screen shows nothing yet, so the seats of this machine have
// seen the opening of an auction as soon as it is announced.
#include "game/screens/UDAUCTION.h"

#include "game/core/GameNotify.h"

void UDAUCTION_Init() {}
void UDAUCTION_Shutdown() {}
void UDAUCTION_Update() {}
void UDAUCTION_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDAUCTION_HandleAuctionMessage(const GameMessage*) {}
void UDAUCTION_SetAckRequest(const GameMessage* message) { GAME_AcknowledgeNotice(message); }
