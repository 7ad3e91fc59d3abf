// The trade screen shows nothing yet.
#include "game/screens/UDTRADE.h"

void UDTRADE_Init() {}
void UDTRADE_Shutdown() {}
void UDTRADE_Update() {}
void UDTRADE_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDTRADE_HandleTradeMessage(const GameMessage*) {}
