// The in-game menu shows nothing yet; it keeps the options and save slots.
#include "game/screens/UDMENU.h"

std::int32_t save_slot = 0;
SaveSlotRecord save_slot_records[UDMENU_SAVE_SLOTS];
std::int32_t menu_shown_page = -1;
std::int32_t menu_page_ready = 0;
std::int32_t menu_return_mode = 1;
std::int32_t menu_opened_from_screen = -1;
std::int32_t menu_opened_from_game = 0;
std::int32_t menu_exit_mark = 0;

void UDMENU_Init() {}
void UDMENU_Shutdown() {}
void UDMENU_Update() {}
void UDMENU_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDMENU_QuitProgram() {}
void UDMENU_ShowCreditsAtOnce() { menu_shown_page = 2; }
