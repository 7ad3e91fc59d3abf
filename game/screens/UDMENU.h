// UDMENU: the in-game menu: save, load, options, help, custom boards.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/Presentation.h"

// One save slot as the save page lists it.
struct SaveSlotRecord {
  char16_t title[100] = {};
  std::int32_t board = 0;
  std::int32_t currency = 0;
  std::int32_t rent_collected[42] = {};
  char custom_folder[100] = {};
};
constexpr int UDMENU_SAVE_SLOTS = 5;

extern std::int32_t save_slot;  // 0-4
extern SaveSlotRecord save_slot_records[UDMENU_SAVE_SLOTS];

void UDMENU_Init();
void UDMENU_Shutdown();
void UDMENU_Update();
void UDMENU_HandleEvent(const LE_QUEUE_MessageRecord* message);

// The menu's page on show (-1 none), and whether the main page's tab is to
// show pressed.
extern std::int32_t menu_shown_page;
extern std::int32_t menu_page_ready;
// The screen mode the menu returns to, the front-end screen it was opened
// from (-1 when not opened from the front end), opened from the game, and
// the exit mark a click on the credits page sets.
extern std::int32_t menu_return_mode;
extern std::int32_t menu_opened_from_screen;
extern std::int32_t menu_opened_from_game;
extern std::int32_t menu_exit_mark;
// The last step of quitting: asks the engine to stop the program (once).
extern std::int32_t menu_quit_posted;
void UDMENU_QuitProgram();
// Hides the page on show and shows the credits page at once.
void UDMENU_ShowCreditsAtOnce();
