// UDTABS: the tab bars the control bar keeps: the status panel's three main
// tabs with four sub-page tabs each (status panel mode), and the in-game
// menu's four page tabs (front end and menu).
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Types.h"
#include "game/core/Presentation.h"
#include "platform/types.h"

struct PageTabButton {
  LE_DATA_DataId up = 0;
  LE_DATA_DataId pressed = 0;
  LE_DATA_DataId released = 0;
  plat::Rect rect{};
  std::int16_t x = 0;
  std::int16_t state = -1;  // -1 hidden, 0 up, 1 pressed, 2 released
};
constexpr std::int16_t TAB_HIDDEN = -1, TAB_UP = 0, TAB_PRESSED = 1, TAB_RELEASED = 2;
constexpr int UDTABS_BASE_LABEL = 54;

// The status panel's main tabs, four sub-pages each.
enum StatusTab : int { STATUS_TAB_PLAYERS, STATUS_TAB_LOTS, STATUS_TAB_BANK, STATUS_TAB_COUNT };
constexpr int STATUS_SUB_PAGES = 4;
// Tab request codes: 0-2 a main tab, from this code on the sub-pages 0-3.
constexpr int STATUS_REQUEST_SUB_PAGE = 3;

extern PageTabButton status_main_tabs[3];
extern PageTabButton status_sub_tabs[4];
extern PageTabButton menu_page_tabs[MENU_PAGE_TABS];
extern std::int32_t status_tab;       // current main tab 0-2
extern std::int32_t status_sub_page;  // current sub-page 0-3
extern std::int32_t status_remembered_sub_page[3];
extern std::int32_t status_tab_request;  // 0-2 a main tab, 3-6 sub-page 0-3
extern std::int32_t status_tab_pending;  // 0 while a switch to the request is pending
extern std::int32_t status_tabs_shown;
extern std::int32_t menu_tabs_shown;

void UDTABS_Init();
// Shows and hides the rows as the screen mode asks (end of the bar's frame).
void UDTABS_Update();
// The bar's input after its own handling: tab clicks and pending switches.
void UDTABS_HandleEvent(const LE_QUEUE_MessageRecord* message, bool card_hit);
// Codes 0-2 switch the main tab, 3-6 the current tab's sub-page; other codes are ignored.
int UDIBAR_SwitchTab(int code);
// Sets menu_page and presses its tab (pages with a tab); -1 only releases.
void UDIBAR_SelectMenuPage(int page);
// The status panel shows its current page again at the next input event.
void UDTABS_ReshowStatusPage();
void UDTABS_ResetStatusTabs();
void UDTABS_ShowStatusRow();
void UDTABS_HideStatusRow();
void UDTABS_ShowMenuRow();
void UDTABS_HideMenuRow();
// The main tab under a point (kind 6) or the sub-page tab (kind 5); -1 none.
int UDTABS_HitStatusTab(int kind, int x, int y);
int UDTABS_HitMenuTab(int x, int y);
