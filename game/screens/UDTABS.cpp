// The tab bars: each tab is up, pressed or released, shown by one element
// at a time; the pictures carry their own screen positions.
#include "game/screens/UDTABS.h"

#include <algorithm>

#include "TrevLib/L_Seqncr.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDSTATUS.h"

namespace {

constexpr int B = UDTABS_BASE_LABEL;
constexpr int kHoldEndMode = 2;

// Labels while up or released, and while pressed.
const std::uint16_t kMainUp[3] = {B + 2, B + 4, B + 6}, kMainPressed[3] = {B + 3, B + 5, B + 7};
const std::uint16_t kSubUp[4] = {B + 8, B + 6, B + 4, B + 2}, kSubPressed[4] = {B + 9, B + 7, B + 5, B + 3};
const std::uint16_t kMenuUp[MENU_PAGE_TABS] = {B + 6, B + 8, B + 4, B + 1},
                    kMenuPressed[MENU_PAGE_TABS] = {B + 7, B + 9, B + 5, B + 3};

constexpr LE_DATA_DataId kMainBackgrounds[2] = {0x5029B, 0x5029C};
struct SubPictures {
  LE_DATA_DataId backgrounds[2];
  LE_DATA_DataId up[4], pressed[4], released[4];
};
const SubPictures kSubPictures[3] = {
    {{0x50286, 0x50287},
     {0x501A4, 0x50198, 0x50195, 0x5017C},
     {0x501A5, 0x50199, 0x50196, 0x5017D},
     {0x501A6, 0x5019A, 0x50197, 0x5017E}},
    {{0x5022C, 0x5022D},
     {0x501A1, 0x5019B, 0x50179, 0x50182},
     {0x501A2, 0x5019C, 0x5017A, 0x50183},
     {0x501A3, 0x5019D, 0x5017B, 0x50184}},
    {{0x50006, 0x50007},
     {0x500FE, 0x50104, 0x50101, 0x500FB},
     {0x500FF, 0x50105, 0x50102, 0x500FC},
     {0x500FD, 0x50103, 0x50100, 0x500FA}},
};

int sub_row_tab = -1;  // the main tab whose sub-page backgrounds are on show; -1 none

void StartHeld(LE_DATA_DataId id, std::uint16_t label) {
  LE_SEQNCR_Start(id, label);
  LE_SEQNCR_SetEndMode(id, label, kHoldEndMode);
}

// The state tells which single picture is playing; a released tab plays under its up label. The
// state is left unchanged, so the caller has to set the new one.
void StopByState(PageTabButton& t, std::uint16_t up, std::uint16_t pressed) {
  if (t.state == TAB_UP) LE_SEQNCR_Stop(t.up, up);
  else if (t.state == TAB_PRESSED) LE_SEQNCR_Stop(t.pressed, pressed);
  else if (t.state == TAB_RELEASED) LE_SEQNCR_Stop(t.released, up);
}

void Press(PageTabButton& t, std::uint16_t up, std::uint16_t pressed) {
  if (t.state == TAB_PRESSED) return;
  StopByState(t, up, pressed);
  StartHeld(t.pressed, pressed);
  t.state = TAB_PRESSED;
}

// Only a pressed tab can be released, so a tab that is up or hidden stays as it is.
void Release(PageTabButton& t, std::uint16_t up, std::uint16_t pressed) {
  if (t.state != TAB_PRESSED) return;
  LE_SEQNCR_Stop(t.pressed, pressed);
  StartHeld(t.released, up);
  t.state = TAB_RELEASED;
}

void ShowUp(PageTabButton& t, std::uint16_t up, std::uint16_t pressed) {
  StopByState(t, up, pressed);
  LE_SEQNCR_Start(t.up, up);
  t.state = TAB_UP;
}

void Hide(PageTabButton& t, std::uint16_t up, std::uint16_t pressed) {
  StopByState(t, up, pressed);
  t.state = TAB_HIDDEN;
}

// Replaces the picture ids without stopping anything, so the row has to be hidden first; otherwise
// StopByState would later stop the new ids and leave the old pictures playing.
void LoadSubPictures(int tab) {
  for (int i = 0; i < 4; ++i) {
    status_sub_tabs[i].up = kSubPictures[tab].up[i];
    status_sub_tabs[i].pressed = kSubPictures[tab].pressed[i];
    status_sub_tabs[i].released = kSubPictures[tab].released[i];
  }
}

// The right and bottom edges are outside: the first main tab, 54 to 131, takes x from 54 to 130.
bool Inside(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool MenuTabsAvailable() { return screen_mode == SCREEN_FRONT_END || screen_mode == SCREEN_GAME_MENU; }

// What each sub-page tab shows, by main tab.
using ShowSubPageFn = void (*)();
constexpr ShowSubPageFn kSubPageShows[STATUS_TAB_COUNT][STATUS_SUB_PAGES] = {
    {UDSTATUS_SortPlayersBySeat, UDSTATUS_SortPlayersByWorth, UDSTATUS_SortPlayersByRentRoll,
     UDSTATUS_SortPlayersByCash},
    {UDSTATUS_SortLotsByPrice, UDSTATUS_SortLotsByOwner, UDSTATUS_SortLotsByRent, UDSTATUS_SortLotsByCollected},
    {UDSTATUS_ShowBuildingsPage, UDSTATUS_ShowDeedsPage, UDSTATUS_ShowBankTotalsPage, UDSTATUS_ShowHistoryPage},
};

void ShowSubPage(int tab, int s) {
  tab = std::clamp(tab, 0, STATUS_TAB_COUNT - 1);
  s = std::clamp(s, 0, STATUS_SUB_PAGES - 1);
  // The old page goes first: UDSTATUS_HideLotGrid clears the order and values that the sort is
  // about to write, and the players' sorts free plate bitmaps that must no longer be playing.
  switch (tab) {
    case STATUS_TAB_PLAYERS:
      UDSTATUS_HidePlayerAssets();
      UDSTATUS_HideNamePlates();
      break;
    case STATUS_TAB_LOTS:
      UDSTATUS_HideLotGrid();
      break;
    default:
      UDSTATUS_HideBankPage(status_sub_page);
      break;
  }
  if (status_sub_page != s)
    Release(status_sub_tabs[status_sub_page], kSubUp[status_sub_page], kSubPressed[status_sub_page]);
  // For players and lots this prepares the order, and the show calls below put it on screen; the
  // bank functions get no second call here.
  kSubPageShows[tab][s]();
  Press(status_sub_tabs[s], kSubUp[s], kSubPressed[s]);
  if (tab == STATUS_TAB_PLAYERS) {
    UDSTATUS_ShowNamePlates();
    UDSTATUS_ShowPlayerAssets();
  } else if (tab == STATUS_TAB_LOTS) {
    UDSTATUS_ShowLotGrid();
  }
}

}  // namespace

PageTabButton status_main_tabs[3];
PageTabButton status_sub_tabs[4];
PageTabButton menu_page_tabs[MENU_PAGE_TABS];
std::int32_t status_tab = 0;
std::int32_t status_sub_page = 0;
std::int32_t status_remembered_sub_page[3] = {};
// A request is a main tab number, or STATUS_REQUEST_SUB_PAGE plus a sub-page number.
std::int32_t status_tab_request = 0;
// 0 means that status_tab_request still has to be carried out, 1 that it is done.
std::int32_t status_tab_pending = 0;
std::int32_t status_tabs_shown = 0;
std::int32_t menu_tabs_shown = 0;

// Marks all tabs hidden without stopping any picture, so nothing of the tab bars may be playing
// when it runs.
void UDTABS_Init() {
  status_main_tabs[0] = {0x5019E, 0x5019F, 0x501A0, {54, 510, 131, 550}, 40, TAB_HIDDEN};
  status_main_tabs[1] = {0x5017F, 0x50180, 0x50181, {147, 510, 221, 550}, 132, TAB_HIDDEN};
  status_main_tabs[2] = {0x50176, 0x50177, 0x50178, {240, 510, 311, 550}, 226, TAB_HIDDEN};
  const plat::Rect sub_rects[4] = {
      {495, 510, 551, 550}, {565, 510, 623, 550}, {635, 510, 695, 550}, {705, 510, 767, 550}};
  const std::int16_t sub_x[4] = {485, 540, 609, 676};
  // The pictures stay 0 until UDTABS_ResetStatusTabs loads those of tab 0 below.
  for (int i = 0; i < 4; ++i) status_sub_tabs[i] = {0, 0, 0, sub_rects[i], sub_x[i], TAB_HIDDEN};
  menu_page_tabs[0] = {0x5018E, 0x50190, 0x5018F, {31, 494, 201, 553}, 31, TAB_HIDDEN};
  menu_page_tabs[1] = {0x50192, 0x50194, 0x50193, {180, 493, 339, 553}, 180, TAB_HIDDEN};
  menu_page_tabs[2] = {0x50186, 0x50188, 0x50187, {478, 490, 642, 553}, 478, TAB_HIDDEN};
  menu_page_tabs[3] = {0x5018A, 0x5018C, 0x5018B, {615, 490, 790, 552}, 615, TAB_HIDDEN};
  status_tabs_shown = 0;
  menu_tabs_shown = 0;
  sub_row_tab = -1;
  UDTABS_ResetStatusTabs();
}

void UDTABS_ResetStatusTabs() {
  status_tab = 0;
  status_sub_page = 0;
  for (std::int32_t& s : status_remembered_sub_page) s = 0;
  status_tab_request = 0;
  status_tab_pending = 0;
  LoadSubPictures(0);
}

// Shows nothing itself: UDTABS_HandleEvent draws the sub-page again at its next message while the
// status tabs are shown.
void UDTABS_ReshowStatusPage() {
  status_tab_pending = 0;
  status_tab_request = status_sub_page + STATUS_REQUEST_SUB_PAGE;
}

void UDTABS_ShowStatusRow() {
  // Remembered, so that UDTABS_HideStatusRow stops these backgrounds even after status_tab has
  // changed.
  sub_row_tab = status_tab;
  LE_SEQNCR_Start(kSubPictures[status_tab].backgrounds[0], B);
  LE_SEQNCR_Start(kSubPictures[status_tab].backgrounds[1], B + 100);
  for (int i = 0; i < 4; ++i) ShowUp(status_sub_tabs[i], kSubUp[i], kSubPressed[i]);
}

void UDTABS_HideStatusRow() {
  for (int i = 0; i < 4; ++i) Hide(status_sub_tabs[i], kSubUp[i], kSubPressed[i]);
  if (sub_row_tab >= 0) {
    LE_SEQNCR_Stop(kSubPictures[sub_row_tab].backgrounds[0], B);
    LE_SEQNCR_Stop(kSubPictures[sub_row_tab].backgrounds[1], B + 100);
  }
  sub_row_tab = -1;
}

// Takes a main tab number or a sub-page request and returns it, or -1 for another code. A main tab
// does not show its sub-page at once but leaves a request for it: tab 1 with sub-page 2 remembered
// leaves STATUS_REQUEST_SUB_PAGE + 2 for the next message.
int UDIBAR_SwitchTab(int code) {
  if (code >= 0 && code < STATUS_TAB_COUNT) {
    const bool changed = code != status_tab;
    if (changed) Release(status_main_tabs[status_tab], kMainUp[status_tab], kMainPressed[status_tab]);
    if (code == STATUS_TAB_PLAYERS) UDSTATUS_ShowPlayersTab();
    else if (code == STATUS_TAB_LOTS) UDSTATUS_ShowPropertiesTab();
    else UDSTATUS_ShowBankTab();
    if (changed) {
      Press(status_main_tabs[code], kMainUp[code], kMainPressed[code]);
      // The row is hidden with the old tab's pictures before LoadSubPictures replaces them, and
      // shown again once status_tab names the new tab.
      UDTABS_HideStatusRow();
      status_tab = code;
      LoadSubPictures(code);
      status_sub_page = status_remembered_sub_page[code];
      UDTABS_ShowStatusRow();
    }
    status_tab_pending = 0;
    status_tab = code;
    status_tab_request = status_sub_page + STATUS_REQUEST_SUB_PAGE;
    return code;
  }
  if (code >= STATUS_REQUEST_SUB_PAGE && code < STATUS_REQUEST_SUB_PAGE + STATUS_SUB_PAGES) {
    const int s = code - STATUS_REQUEST_SUB_PAGE;
    // ShowSubPage needs the former status_sub_page to hide and release it, so the new one is
    // stored afterwards.
    ShowSubPage(status_tab, s);
    status_sub_page = s;
    status_remembered_sub_page[status_tab] = s;
    status_tab_pending = 1;
    return code;
  }
  return -1;
}

void UDTABS_HideMenuRow() {
  for (int i = 0; i < 4; ++i) Hide(menu_page_tabs[i], kMenuUp[i], kMenuPressed[i]);
  menu_tabs_shown = 0;
}

void UDTABS_ShowMenuRow() {
  for (int i = 0; i < 4; ++i) {
    PageTabButton& t = menu_page_tabs[i];
    StopByState(t, kMenuUp[i], kMenuPressed[i]);
    t.state = TAB_HIDDEN;
    if (i == 0 && menu_page_ready) {
      StartHeld(t.pressed, kMenuPressed[i]);
      t.state = TAB_PRESSED;
    } else {
      ShowUp(t, kMenuUp[i], kMenuPressed[i]);
    }
  }
  menu_tabs_shown = 1;
  // With a return mode numbered SCREEN_STATUS_PANEL or higher, the page is chosen here, once the
  // tabs are there to be pressed: credits while a quit is pending, otherwise main.
  if (menu_return_mode >= SCREEN_STATUS_PANEL) UDIBAR_SelectMenuPage(quit_pending ? MENU_PAGE_CREDITS : MENU_PAGE_MAIN);
}

// A page number outside the tabs is allowed: it is stored in menu_page, the old tab is released
// and no new one is pressed.
void UDIBAR_SelectMenuPage(int page) {
  menu_page = page;
  if (menu_shown_page >= 0 && menu_shown_page < MENU_PAGE_TABS && menu_shown_page != page &&
      menu_page_tabs[menu_shown_page].state == TAB_PRESSED)
    Release(menu_page_tabs[menu_shown_page], kMenuUp[menu_shown_page], kMenuPressed[menu_shown_page]);
  if (page >= 0 && page < MENU_PAGE_TABS) Press(menu_page_tabs[page], kMenuUp[page], kMenuPressed[page]);
  menu_page_ready = 0;
}

// kind is 6 for the main tabs and 5 for the sub-tabs; other values hit nothing. Whether the tabs
// are on show is left to the caller.
int UDTABS_HitStatusTab(int kind, int x, int y) {
  if (kind == 6) {
    for (int i = 0; i < 3; ++i)
      if (Inside(status_main_tabs[i].rect, x, y)) return i;
  } else if (kind == 5) {
    for (int i = 0; i < 4; ++i)
      if (Inside(status_sub_tabs[i].rect, x, y)) return i;
  }
  return -1;
}

int UDTABS_HitMenuTab(int x, int y) {
  if (quit_pending) return -1;
  // The rects overlap, and the lower index wins: at y 500, x from 180 to 200 lies in both of the
  // first two tabs and counts as tab 0.
  for (int i = 0; i < MENU_PAGE_TABS; ++i)
    if (menu_page_tabs[i].state != TAB_HIDDEN && Inside(menu_page_tabs[i].rect, x, y)) return i;
  return -1;
}

void UDTABS_HandleEvent(const LE_QUEUE_MessageRecord* m, bool card_hit) {
  if (!m) return;
  const bool bar_mode = screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD ||
                        screen_mode == SCREEN_TRADE;
  // A switch asked for earlier runs at this message, before the click.
  if (status_tab_pending == 0 && bar_mode && status_tabs_shown) UDIBAR_SwitchTab(status_tab_request);
  const bool click = m->type == UIMSG_LEFT_BUTTON_DOWN;
  const auto x = static_cast<int>(m->a), y = static_cast<int>(m->b);
  if (click && screen_mode == SCREEN_STATUS_PANEL && status_tabs_shown && y >= 413 && !card_hit) {
    const int main_tab = UDTABS_HitStatusTab(6, x, y);
    const int sub = main_tab < 0 ? UDTABS_HitStatusTab(5, x, y) : -1;
    if (main_tab >= 0) UDIBAR_SwitchTab(main_tab);
    else if (sub >= 0) UDIBAR_SwitchTab(sub + STATUS_REQUEST_SUB_PAGE);
  }
  if (click && screen_mode != SCREEN_BOARD && screen_mode != SCREEN_TRADE && menu_tabs_shown && MenuTabsAvailable()) {
    const int page = UDTABS_HitMenuTab(x, y);
    if (page >= 0) {
      // -1 means that no screen to return to is noted yet. Both values are stored before
      // UDBOARD_SetScreenMode, so they describe the screen from before the switch.
      if (menu_opened_from_screen == -1) {
        menu_opened_from_screen = front_screen;
        menu_return_mode = screen_mode;
        UDBOARD_SetScreenMode(SCREEN_GAME_MENU);
      }
      UDIBAR_SelectMenuPage(page);
    }
  }
}

// The shown flags are compared with the screen mode, so pictures start and stop once per change of
// mode and repeated calls do nothing.
void UDTABS_Update() {
  if (screen_mode == SCREEN_STATUS_PANEL && !status_tabs_shown) {
    LE_SEQNCR_Start(kMainBackgrounds[0], B);
    LE_SEQNCR_Start(kMainBackgrounds[1], B + 100);
    UDTABS_ShowStatusRow();
    for (int i = 0; i < 3; ++i) {
      PageTabButton& t = status_main_tabs[i];
      if (t.state != TAB_HIDDEN) continue;
      if (i == status_tab) {
        StartHeld(t.pressed, kMainPressed[i]);
        t.state = TAB_PRESSED;
      } else {
        LE_SEQNCR_Start(t.up, kMainUp[i]);
        t.state = TAB_UP;
      }
    }
    status_tabs_shown = 1;
    status_tab_pending = 0;
    // The main tab's own number is queued, so the next message shows the tab and queues its
    // sub-page, and the message after that shows the sub-page.
    status_tab_request = status_tab;
  } else if (screen_mode != SCREEN_STATUS_PANEL && status_tabs_shown) {
    LE_SEQNCR_Stop(kMainBackgrounds[0], B);
    LE_SEQNCR_Stop(kMainBackgrounds[1], B + 100);
    UDTABS_HideStatusRow();
    for (int i = 0; i < 3; ++i) Hide(status_main_tabs[i], kMainUp[i], kMainPressed[i]);
    status_tabs_shown = 0;
  }
  const bool bar_mode = screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD ||
                        screen_mode == SCREEN_TRADE;
  // In a mode that is neither a bar mode nor one with menu tabs, the menu row is left as it is.
  if (!bar_mode && MenuTabsAvailable() && !menu_tabs_shown) UDTABS_ShowMenuRow();
  else if (bar_mode && menu_tabs_shown) UDTABS_HideMenuRow();
}
