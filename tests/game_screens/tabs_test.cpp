// The tab bars: the status panel's main tabs and sub-pages switched by
// clicks and by the pending switch, and the menu's page tabs.
#include "game/screens/UDFRONT.h"
#include "ibar_fixture.h"

namespace {

class Tabs : public IbarTest {
 protected:
  void SetUp() override {
    IbarTest::SetUp();
    Seats(2, {0});
    menu_shown_page = -1;
    menu_opened_from_screen = -1;
    menu_return_mode = SCREEN_FRONT_END;
    menu_page_ready = 0;
    menu_page = MENU_PAGE_MAIN;
    screen_mode = SCREEN_STATUS_PANEL;
    Frame();  // shows the status row
  }
  static void Move() { Event(UIMSG_MOUSE_MOVE, 10, 10); }
  static void ClickTab(const PageTabButton& t) {
    Click((t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2);
  }
};

TEST_F(Tabs, EnteringTheStatusPanelShowsItsRowAndTheCurrentPage) {
  EXPECT_EQ(status_tabs_shown, 1);
  EXPECT_EQ(status_main_tabs[0].state, TAB_PRESSED);
  EXPECT_EQ(status_main_tabs[1].state, TAB_UP);
  EXPECT_EQ(status_sub_tabs[0].state, TAB_UP);
  Move();  // the main tab, then its sub-page at the next message
  EXPECT_EQ(status_tab_pending, 0);
  Move();
  EXPECT_EQ(status_tab_pending, 1);
  EXPECT_EQ(status_sub_tabs[0].state, TAB_PRESSED);
  // Leaving the mode hides both rows.
  screen_mode = SCREEN_BOARD;
  Frame();
  EXPECT_EQ(status_tabs_shown, 0);
  for (const PageTabButton& t : status_main_tabs) EXPECT_EQ(t.state, TAB_HIDDEN);
  for (const PageTabButton& t : status_sub_tabs) EXPECT_EQ(t.state, TAB_HIDDEN);
}

TEST_F(Tabs, AMainTabLeavesItsSubPageToTheNextMessageAndRemembersIt) {
  Move();
  Move();
  ClickTab(status_sub_tabs[2]);
  EXPECT_EQ(status_sub_page, 2);
  EXPECT_EQ(status_sub_tabs[2].state, TAB_PRESSED);
  EXPECT_EQ(status_sub_tabs[0].state, TAB_RELEASED);
  ClickTab(status_main_tabs[2]);
  EXPECT_EQ(status_tab, 2);
  EXPECT_EQ(status_main_tabs[2].state, TAB_PRESSED);
  EXPECT_EQ(status_main_tabs[0].state, TAB_RELEASED);
  // The bank's sub-pages: pictures of the bank tab, none pressed yet.
  EXPECT_EQ(status_sub_tabs[0].up, 0x500FEu);
  EXPECT_EQ(status_sub_page, 0);
  EXPECT_EQ(status_tab_pending, 0);
  EXPECT_EQ(status_sub_tabs[0].state, TAB_UP);
  Move();
  EXPECT_EQ(status_tab_pending, 1);
  EXPECT_EQ(status_sub_tabs[0].state, TAB_PRESSED);
  // Back on the players tab, sub-page 2 again.
  ClickTab(status_main_tabs[0]);
  EXPECT_EQ(status_sub_page, 2);
  Move();
  EXPECT_EQ(status_sub_tabs[2].state, TAB_PRESSED);
  EXPECT_EQ(UDIBAR_SwitchTab(7), -1);
  EXPECT_EQ(UDIBAR_SwitchTab(-1), -1);
  // A change of the shown state asks the panel for its page again.
  Show(IBAR_END_TURN, 0);
  EXPECT_EQ(status_tab_pending, 0);
  EXPECT_EQ(status_tab_request, 5);
}

TEST_F(Tabs, MenuPageTabsPressOneAtATime) {
  screen_mode = SCREEN_FRONT_END;
  Frame();
  EXPECT_EQ(menu_tabs_shown, 1);
  for (const PageTabButton& t : menu_page_tabs) EXPECT_EQ(t.state, TAB_UP);
  // The first tab whose rectangle holds the point wins where two overlap.
  EXPECT_EQ(UDTABS_HitMenuTab(190, 500), 0);
  // A tab on the front end opens the menu at that page.
  front_screen = FRONT_NAME_LIST;
  menu_return_mode = SCREEN_FRONT_END;
  ClickTab(menu_page_tabs[MENU_PAGE_OPTIONS]);
  EXPECT_EQ(screen_mode, SCREEN_GAME_MENU);
  EXPECT_EQ(menu_opened_from_screen, FRONT_NAME_LIST);
  EXPECT_EQ(menu_page, MENU_PAGE_OPTIONS);
  EXPECT_EQ(menu_page_tabs[MENU_PAGE_OPTIONS].state, TAB_PRESSED);
  menu_shown_page = MENU_PAGE_OPTIONS;
  UDIBAR_SelectMenuPage(MENU_PAGE_HELP);
  EXPECT_EQ(menu_page_tabs[MENU_PAGE_OPTIONS].state, TAB_RELEASED);
  EXPECT_EQ(menu_page_tabs[MENU_PAGE_HELP].state, TAB_PRESSED);
  // The pressed page again changes nothing.
  menu_shown_page = MENU_PAGE_HELP;
  UDIBAR_SelectMenuPage(MENU_PAGE_HELP);
  EXPECT_EQ(menu_page_tabs[MENU_PAGE_HELP].state, TAB_PRESSED);
  EXPECT_EQ(menu_page_tabs[MENU_PAGE_OPTIONS].state, TAB_RELEASED);
  UDIBAR_SelectMenuPage(-1);
  EXPECT_EQ(menu_page_tabs[MENU_PAGE_HELP].state, TAB_RELEASED);
  // No tab answers once quitting is confirmed.
  quit_pending = 1;
  EXPECT_EQ(UDTABS_HitMenuTab(250, 520), -1);
  quit_pending = 0;
  // The bar's modes hide the row.
  screen_mode = SCREEN_BOARD;
  Frame();
  EXPECT_EQ(menu_tabs_shown, 0);
  menu_opened_from_screen = -1;
}

}  // namespace
