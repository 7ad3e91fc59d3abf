// The in-game menu shows nothing yet; it keeps the options and save slots.
#include "game/screens/UDMENU.h"

std::int32_t save_slot = 0;
SaveSlotRecord save_slot_records[UDMENU_SAVE_SLOTS];

void UDMENU_Init() {}
void UDMENU_Shutdown() {}
void UDMENU_Update() {}
void UDMENU_HandleEvent(const LE_QUEUE_MessageRecord*) {}
