// The status panel shows nothing yet.
#include "game/screens/UDSTATUS.h"

void UDSTATUS_Init() {}
void UDSTATUS_Shutdown() {}
void UDSTATUS_Update() {}
void UDSTATUS_HandleEvent(const LE_QUEUE_MessageRecord*) {}
