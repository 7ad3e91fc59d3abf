// The in-game menu shows nothing yet; it keeps the options and save slots,
// and ends the program when a quit was confirmed.
#include "game/screens/UDMENU.h"

#include "TrevLib/L_Main.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDIBAR.h"
#include "platform/window.h"

std::int32_t save_slot = 0;
SaveSlotRecord save_slot_records[UDMENU_SAVE_SLOTS];
std::int32_t menu_shown_page = -1;
std::int32_t menu_page_ready = 0;
std::int32_t menu_return_mode = 1;
std::int32_t menu_opened_from_screen = -1;
std::int32_t menu_opened_from_game = 0;
std::int32_t menu_exit_mark = 0;
std::int32_t menu_quit_posted = 0;

void UDMENU_Init() { menu_quit_posted = 0; }
void UDMENU_Shutdown() {}
// A confirmed quit reaches the menu's credits page, which has nothing to
// show yet: the program ends at once.
void UDMENU_Update() {
  if (quit_pending && screen_mode == SCREEN_GAME_MENU) UDMENU_QuitProgram();
}
void UDMENU_HandleEvent(const LE_QUEUE_MessageRecord*) {}
// The program stops the way the window's close stops it: the engine's
// shut-down in order, exit code 0.
void UDMENU_QuitProgram() {
  if (menu_quit_posted) return;
  menu_quit_posted = 1;
  plat::PostMessage(main_window, LE_MAIN_MSG_SHUTDOWN, 0, 0);
}
void UDMENU_ShowCreditsAtOnce() { menu_shown_page = MENU_PAGE_CREDITS; }
