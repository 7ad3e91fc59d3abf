// The auction screen shows nothing yet.
#include "game/screens/UDAUCTION.h"

void UDAUCTION_Init() {}
void UDAUCTION_Shutdown() {}
void UDAUCTION_Update() {}
void UDAUCTION_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDAUCTION_HandleAuctionMessage(const GameMessage*) {}
void UDAUCTION_SetAckRequest(const GameMessage*) {}
