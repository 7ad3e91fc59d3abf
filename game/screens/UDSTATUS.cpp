// The status panel shows nothing yet.
#include "game/screens/UDSTATUS.h"

std::uint16_t bank_card_50_count = 0;
std::uint16_t bank_card_200_count = 0;

void UDSTATUS_Init() {}
void UDSTATUS_Shutdown() {}
void UDSTATUS_Update() {}
void UDSTATUS_HandleEvent(const LE_QUEUE_MessageRecord*) {}
