// The in-game menu's custom-board page: the boards in "custbrds\", five a
// page, and the choice of one for the game being set up.
#pragma once
#include <cstdint>

#include "game/core/CustomBoard.h"

constexpr int UDMENU_BOARD_ROWS = 5;
constexpr int UDMENU_BOARD_NAME_CHARS = 100;  // a listed file name, terminator included
// Hit groups of the board page.
enum MenuBoardHitGroup : std::int32_t { MENU_HIT_BOARD_ROWS = 13, MENU_HIT_BOARD_BUTTONS = 14 };
// The page's text buttons.
enum MenuBoardButton : std::int32_t {
  MENU_BOARD_OK = 0,
  MENU_BOARD_CLOSE = 1,
  MENU_BOARD_PREVIOUS = 2,
  MENU_BOARD_NEXT = 3,
};
constexpr int MENU_BOARD_BUTTONS = 4;

// The board files found (names with their extension) and each one's check.
extern char16_t board_file_names[CUSTOM_BOARDS_MAX][UDMENU_BOARD_NAME_CHARS];
extern CustomBoardCheck board_checks[CUSTOM_BOARDS_MAX];
extern std::int32_t board_count;
// The first board of the page shown, and the index after its last one.
extern std::int32_t board_page_start;
extern std::int32_t board_list_end;
// The row picked on the page (0-4), -1 none.
extern std::int32_t custom_board_choice;
extern std::int32_t board_list_shown;
extern std::int32_t installed_version;

// Reads the folder and shows the first page.
void UDMENU_ShowBoardsPage();
void UDMENU_ListCustomBoards();
void UDMENU_HideCustomBoards();
// Row clicks (MENU_HIT_BOARD_ROWS) and the page's buttons (MENU_HIT_BOARD_BUTTONS).
void UDMENU_LoadCustomBoard(int index, int group);
void UDMENU_PreviousBoards();
void UDMENU_NextBoards();
// The data version of the boards this game plays; 1 when known.
int UDMENU_ReadInstalledVersion();
// The index of the shown record of the group that holds the point, or -1.
int UDMENU_HitBoards(int x, int y, int group);
// Whether a button of the page is on show.
bool UDMENU_BoardButtonShown(int button);
