// The status panel's logic on a clean game copy: the sort orders, the hot
// spots, the lot picker's masks and the clicks it hands to the control bar,
// the plates' geometry and the empty players page.
#include <vector>

#include "game/screens/UDSTATUS.h"
#include "ibar_fixture.h"
#include "platform/window.h"

namespace {

class Status : public IbarTest {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    IbarTest::SetUp();
    UDSTATUS_Init();
    screen_mode = SCREEN_STATUS_PANEL;
  }
  void TearDown() override {
    UDSTATUS_Shutdown();
    IbarTest::TearDown();
  }
  // The bar in a picking state for a seat.
  static void Pick(int state, int seat) {
    ibar_follows_game = 0;
    ibar_player = seat;
    UDIBAR_ShowIbarState(state);
  }
  static void PropertiesPage() {
    status_tab = 1;
    UDSTATUS_HideLotGrid();
    UDSTATUS_SortLotsByPrice();
    UDSTATUS_ShowLotGrid();
  }
  static void PlayersPage() {
    status_tab = 0;
    UDSTATUS_HidePlayerAssets();
    UDSTATUS_HideNamePlates();
    UDSTATUS_SortPlayersBySeat();
    UDSTATUS_ShowNamePlates();
    UDSTATUS_ShowPlayerAssets();
  }
  static void PanelClick(int x, int y) {
    LE_QUEUE_MessageRecord m{};
    m.type = UIMSG_LEFT_BUTTON_DOWN;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    UDSTATUS_HandleEvent(&m);
  }
  static void ClickGridCard(int square) {
    const plat::Rect& r = lot_display_order[square].rect;
    PanelClick(r.left + 5, r.top + 5);
  }
  static std::vector<int> GridSquares() {
    std::vector<int> shown;
    for (int k = 0; k < GAME_SQUARES; ++k) {
      const int s = lot_display_order[k].square;
      if (s >= 0 && lot_display_order[s].picture) shown.push_back(s);
    }
    return shown;
  }
};

std::vector<int> Order(const std::vector<std::int32_t>& keys, bool bubble) {
  std::int8_t order[GAME_SQUARES];
  if (bubble) UDSTATUS_BubbleSortAscending(keys.data(), static_cast<int>(keys.size()), order);
  else UDSTATUS_SelectionSortDescending(keys.data(), static_cast<int>(keys.size()), order);
  return std::vector<int>(order, order + keys.size());
}

TEST(StatusSorts, SelectionAndBubbleOrders) {
  struct Case {
    std::vector<std::int32_t> keys;
    bool bubble;
    std::vector<int> order;
  };
  const Case cases[] = {
      // p, q, r, t with 5, 7, 5, 7: q, t, r, p (equal keys change order).
      {{5, 7, 5, 7}, false, {1, 3, 2, 0}},
      {{1, 2, 3}, false, {2, 1, 0}},
      {{4, 4, 4}, false, {0, 1, 2}},
      {{0, 9, 0, 9, 0}, false, {1, 3, 2, 0, 4}},
      // Ascending and stable.
      {{7, 0, 7, 3, 0}, true, {1, 4, 3, 0, 2}},
      {{5, 5, 5}, true, {0, 1, 2}},
      {{}, true, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Order(c.keys, c.bubble), c.order);
}

TEST_F(Status, TheOwnerOrderListsSeatsThenTheUnownedInSquareOrder) {
  Seats(3, {0});
  Own(2, {39});
  Own(0, {5, 1});
  Own(1, {3});
  UDSTATUS_SortLotsByOwner();
  std::vector<int> first;
  for (int k = 0; k < 7; ++k) first.push_back(lot_display_order[k].square);
  EXPECT_EQ(first, (std::vector<int>{1, 5, 3, 39, 0, 2, 4}));
  // Every ownable lot has a card, owned or not.
  UDSTATUS_ShowLotGrid();
  EXPECT_EQ(GridSquares().size(), 28u);
  // In a new game nothing was collected: an empty grid.
  UDSTATUS_HideLotGrid();
  UDSTATUS_SortLotsByCollected();
  UDSTATUS_ShowLotGrid();
  EXPECT_TRUE(GridSquares().empty());
  UDSTATUS_HideLotGrid();
  mirror_game_state.lots[39].rent_collected = 50;
  mirror_game_state.lots[3].rent_collected = 200;
  UDSTATUS_SortLotsByCollected();
  UDSTATUS_ShowLotGrid();
  EXPECT_EQ(GridSquares(), (std::vector<int>{3, 39}));
  EXPECT_EQ(lot_display_order[3].rect.left, 22);
  EXPECT_EQ(lot_display_order[39].rect.left, 132);
  EXPECT_EQ(lot_value_labels[39].x, 174);
  EXPECT_EQ(lot_value_labels[39].y, 247);
}

TEST_F(Status, HotSpotsOfTheTabsAndTheParts) {
  struct Case {
    int kind, x, y, hit;
  };
  const Case cases[] = {
      {STATUS_HIT_MAIN_TAB, 54, 510, 0},
      {STATUS_HIT_MAIN_TAB, 130, 549, 0},
      {STATUS_HIT_MAIN_TAB, 131, 520, -1},
      {STATUS_HIT_MAIN_TAB, 147, 520, 1},
      {STATUS_HIT_MAIN_TAB, 240, 520, 2},
      {STATUS_HIT_MAIN_TAB, 240, 550, -1},
      {STATUS_HIT_MAIN_TAB, 100, 509, -1},
      {STATUS_HIT_SUB_PAGE, 495, 510, 0},
      {STATUS_HIT_SUB_PAGE, 551, 530, -1},
      {STATUS_HIT_SUB_PAGE, 565, 530, 1},
      {STATUS_HIT_SUB_PAGE, 650, 530, 2},
      {STATUS_HIT_SUB_PAGE, 766, 549, 3},
      {STATUS_HIT_SUB_PAGE, 767, 530, -1},
      {STATUS_HIT_SUB_PAGE, 100, 530, -1},
      // The panel is not entered: the calculator's buttons, the arrows and the popup are not on show;
      // an idle calculator's grid answers 1 anywhere on its area.
      {STATUS_HIT_CALC_MENU, 420, 50, -1},
      {STATUS_HIT_CALC_KEYS, 520, 85, -1},
      {STATUS_HIT_CALC_TOKENS, 520, 85, -1},
      {STATUS_HIT_NOTHING, 400, 300, -1},
      {STATUS_HIT_CALC_GRID, 300, 300, 1},
      {STATUS_HIT_CALC_GRID, 199, 300, -1},
      {STATUS_HIT_CALC_GRID, 600, 300, -1},
      {STATUS_HIT_HISTORY_ARROW, 750, 290, -1},
      {STATUS_HIT_POPUP_ARROW, 400, 300, -1},
      {0, 54, 510, -1},
      {14, 54, 510, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UDSTATUS_HitTestAt(c.kind, c.x, c.y), c.hit) << "kind " << c.kind << " at " << c.x << "," << c.y;
    LE_QUEUE_MessageRecord m{};
    m.a = static_cast<std::uint32_t>(c.x);
    m.b = static_cast<std::uint32_t>(c.y);
    EXPECT_EQ(UDSTATUS_HitTest(&m, c.kind), c.hit);
  }
  EXPECT_EQ(UDSTATUS_HitTest(nullptr, STATUS_HIT_MAIN_TAB), -1);
}

TEST_F(Status, ThePayOffMaskFollowsTheCashAndLeavesOutLotsJustReceived) {
  Seats(2, {0});
  Own(0, {1, 3, 39});
  for (int s : {1, 39}) mirror_game_state.lots[s].mortgaged = 1;
  const std::int32_t price = UDIBAR_PayOffPrice(39);
  ASSERT_GT(price, UDIBAR_PayOffPrice(1));
  mirror_game_state.seats[0].cash = price;
  EXPECT_EQ(UDSTATUS_PickMask(IBAR_PICK_UNMORTGAGE, 0), lot_bit_table[1] | lot_bit_table[39]);
  mirror_game_state.seats[0].cash = price - 1;
  EXPECT_EQ(UDSTATUS_PickMask(IBAR_PICK_UNMORTGAGE, 0), lot_bit_table[1]);
  EXPECT_EQ(UDSTATUS_PickMask(IBAR_PICK_MORTGAGE, 0), lot_bit_table[3]);
  EXPECT_EQ(UDSTATUS_PickMask(IBAR_PICK_BUILD, 1), 0);
  EXPECT_EQ(UDSTATUS_PickMask(IBAR_END_TURN, 0), 0);
  EXPECT_EQ(UDSTATUS_PickMask(IBAR_PICK_MORTGAGE, IBAR_BANK), 0);
  ibar_requested_state = IBAR_RECEIVED_MORTGAGES;
  ibar_requested_player = 0;
  received_mortgaged_lots = lot_bit_table[1];
  EXPECT_EQ(UDSTATUS_PickMask(IBAR_PICK_UNMORTGAGE, 0), 0);
  ibar_requested_player = 1;
  EXPECT_EQ(UDSTATUS_PickMask(IBAR_PICK_UNMORTGAGE, 0), lot_bit_table[1]);
}

TEST_F(Status, AChangeOfThePickMaskShowsThePageAgain) {
  Seats(2, {0});
  Own(0, {1, 3});
  Frame();
  UDSTATUS_Update();  // enters the panel
  EXPECT_EQ(status_panel_hidden, 0);
  Pick(IBAR_PICK_MORTGAGE, 0);
  status_tab_pending = 1;
  UDSTATUS_Update();
  EXPECT_EQ(status_pick_mask, lot_bit_table[1] | lot_bit_table[3]);
  EXPECT_EQ(status_tab_pending, 0);
  status_tab_pending = 1;
  UDSTATUS_Update();
  EXPECT_EQ(status_tab_pending, 1) << "no change, no new page";
  mirror_game_state.lots[3].level = 1;  // a house in the group
  UDSTATUS_Update();
  EXPECT_EQ(status_pick_mask, 0);
  EXPECT_EQ(status_tab_pending, 0);
  screen_mode = SCREEN_BOARD;
  UDSTATUS_Update();
  EXPECT_EQ(status_panel_hidden, 1);
}

// Each picking state shows the picker's qualifying lots on the grid, and a
// press on one posts the state's action from the picker's seat.
TEST_F(Status, TheGridPicksLotsForEachState) {
  Seats(2, {0}, 5000);
  Own(0, {1, 3, 5, 39});
  Own(1, {6, 8, 9});
  mirror_game_state.lots[39].mortgaged = 1;
  mirror_game_state.lots[6].mortgaged = 1;
  struct Case {
    int state;
    std::vector<int> shown;
    int code;
    std::int32_t card_base;
  };
  const Case cases[] = {
      {IBAR_PICK_BUILD, {3, 1}, ACTION_BUILD, STATUS_CARD_NORMAL},
      {IBAR_PICK_MORTGAGE, {5, 3, 1}, ACTION_TOGGLE_MORTGAGE, STATUS_CARD_NORMAL},
      {IBAR_PICK_UNMORTGAGE, {39}, ACTION_TOGGLE_MORTGAGE, STATUS_CARD_MORTGAGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Pick(c.state, 0);
    PropertiesPage();
    EXPECT_EQ(GridSquares(), c.shown);
    const int s = c.shown.front();
    EXPECT_EQ(lot_display_order[s].picture, c.card_base + GAME_SquareLot(s));
    Posted();
    ClickGridCard(s);
    const std::vector<GameMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, c.code);
    EXPECT_EQ(posted[0].i0, s);
    EXPECT_EQ(posted[0].from, 0);
    // Nothing else of the panel answers.
    PanelClick(400, 100);
    EXPECT_TRUE(Posted().empty());
  }
  // Selling: a house on each brown lot.
  mirror_game_state.lots[1].level = mirror_game_state.lots[3].level = 1;
  Pick(IBAR_PICK_SELL, 0);
  PropertiesPage();
  EXPECT_EQ(GridSquares(), (std::vector<int>{3, 1}));
  Posted();
  ClickGridCard(1);
  std::vector<GameMessage> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].code, ACTION_SELL_BUILDING);
  EXPECT_EQ(posted[0].i0, 1);
  // A lot that stopped qualifying since the page was drawn is not handed on.
  mirror_game_state.lots[1].level = mirror_game_state.lots[3].level = 0;
  ClickGridCard(3);
  EXPECT_TRUE(Posted().empty());
  // Another machine's picker: no cards on the grid, nothing to click.
  Pick(IBAR_PICK_MORTGAGE, 1);
  PropertiesPage();
  EXPECT_TRUE(GridSquares().empty());
  // The bank tab answers nothing.
  Pick(IBAR_PICK_MORTGAGE, 0);
  PropertiesPage();
  const plat::Rect r = lot_display_order[5].rect;
  status_tab = 2;
  EXPECT_EQ(UDSTATUS_HitTestAt(STATUS_HIT_MORTGAGE_LOT, r.left + 1, r.top + 1), -1);
  status_tab = 1;
  EXPECT_EQ(UDSTATUS_HitTestAt(STATUS_HIT_MORTGAGE_LOT, r.left, r.top), 5);
  EXPECT_EQ(UDSTATUS_HitTestAt(STATUS_HIT_MORTGAGE_LOT, r.right, r.top), -1);
  EXPECT_EQ(UDSTATUS_HitTestAt(STATUS_HIT_BUILD_LOT, r.left, r.top), -1) << "not a building state";
}

TEST_F(Status, ThePickersPlateShowsOnlyItsQualifyingLotsAndTheTopCardAnswers) {
  Seats(3, {0}, 5000);
  Own(0, {5, 25, 1, 3});  // a railroad of each column and the brown group
  Own(2, {6});
  Pick(IBAR_PICK_MORTGAGE, 0);
  PlayersPage();
  EXPECT_TRUE(player_plates[0].shown);
  EXPECT_FALSE(player_plates[1].shown);
  EXPECT_FALSE(player_plates[2].shown);
  const StatusAssetPage& page = status_asset_pages[0];
  EXPECT_EQ(page.used_columns, 3);
  for (int s : {1, 3, 5, 25}) EXPECT_TRUE(page.cards[s].shown) << s;
  EXPECT_FALSE(status_asset_pages[2].cards[6].shown);
  // Railroads, then the brown group, (130 - 44) / 3 apart; all three in row 2.
  const int spacing = UDSTATUS_AssetSpacing(130, 3);
  EXPECT_EQ(page.cards[25].rect.left - page.cards[5].rect.left, spacing);
  EXPECT_EQ(page.cards[1].rect.left - page.cards[5].rect.left, 2 * spacing);
  EXPECT_EQ(page.cards[5].rect.left, UDSTATUS_PlateX(0, 3) + 61 + 2 * 4);
  EXPECT_EQ(page.cards[5].rect.top, 275 + 2 * 20);
  // Square 1 (row 2) lies over square 3 (row 1): the top card answers.
  const plat::Rect& low = page.cards[1].rect;
  ASSERT_TRUE(low.left < page.cards[3].rect.right && low.top < page.cards[3].rect.bottom);
  EXPECT_EQ(UDSTATUS_HitTestAt(STATUS_HIT_MORTGAGE_LOT, low.left + 1, low.top + 1), 1);
  Posted();
  PanelClick(low.left + 1, low.top + 1);
  const std::vector<GameMessage> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].i0, 1);
  // Outside the picking states every plate shows every lot.
  UDIBAR_ShowIbarState(IBAR_END_TURN);
  PlayersPage();
  for (int s = 0; s < 3; ++s) EXPECT_TRUE(player_plates[s].shown) << s;
  EXPECT_TRUE(status_asset_pages[2].cards[6].shown);
}

TEST_F(Status, PlatesAndDeedCardsStayOnTheScreen) {
  for (int n = 1; n <= GAME_MAX_SEATS; ++n) {
    const StatusPlateLayout layout = UDSTATUS_PlateLayout(n);
    EXPECT_EQ(layout.width, n < 5 ? 198 : 130);
    EXPECT_EQ(layout.pictures, n < 5 ? STATUS_PLATE_WIDE : STATUS_PLATE_NARROW);
    EXPECT_GE(UDSTATUS_PlateX(0, n), 1);
    EXPECT_LE(UDSTATUS_PlateX(n - 1, n) + layout.width, STATUS_LAYOUT_WIDTH) << n << " seats";
    EXPECT_GT(UDSTATUS_PlateX(1, n), UDSTATUS_PlateX(0, n) + layout.width - 1);
  }
  EXPECT_EQ(UDSTATUS_PlateGap(3), 3);
  EXPECT_EQ(UDSTATUS_PlateGap(6), 3);
  EXPECT_LE(STATUS_DEED_RIGHT_OFFSET + 10 + STATUS_DEED_W, STATUS_LAYOUT_WIDTH);
  EXPECT_GE(STATUS_DEED_RIGHT_OFFSET + 10, STATUS_LAYOUT_WIDTH / 2);
  EXPECT_EQ(UDSTATUS_AssetSpacing(130, 3), 28);
  EXPECT_EQ(UDSTATUS_AssetSpacing(130, 1), 72);
  EXPECT_EQ(UDSTATUS_AssetSpacing(120, 0), 0);
}

TEST_F(Status, AnEmptyPlayersPageBeepsOncePerPageSwitch) {
  Seats(0, {});
  Frame();
  Event(UIMSG_MOUSE_MOVE, 10, 10);  // the players tab, then its page
  const int before = status_empty_beeps;
  Event(UIMSG_MOUSE_MOVE, 10, 10);
  EXPECT_EQ(status_empty_beeps, before + 1);
  for (int i = 0; i < 3; ++i) {
    UDTABS_ReshowStatusPage();
    Event(UIMSG_MOUSE_MOVE, 10, 10);
  }
  EXPECT_EQ(status_empty_beeps, before + 1);
  UDIBAR_SwitchTab(4);
  EXPECT_EQ(status_empty_beeps, before + 2);
  UDIBAR_SwitchTab(4);
  EXPECT_EQ(status_empty_beeps, before + 2);
  // Back from another tab it beeps again.
  UDIBAR_SwitchTab(1);
  UDIBAR_SwitchTab(0);
  UDIBAR_SwitchTab(4);
  EXPECT_EQ(status_empty_beeps, before + 3);
}

TEST_F(Status, TheTwoRentLinesOfTheDeedCard) {
  Seats(2, {0});
  Own(0, {1});
  // One lot of the brown group: the rent now, and double with the group.
  EXPECT_EQ(UDSTATUS_CurrentRent(1), lot_info_table[1].rent[0]);
  EXPECT_EQ(UDSTATUS_GroupRent(1), 2 * lot_info_table[1].rent[0]);
  // An unowned lot: nothing now, what the whole group would bring.
  EXPECT_EQ(UDSTATUS_CurrentRent(39), 0);
  EXPECT_EQ(UDSTATUS_GroupRent(39), 2 * lot_info_table[39].rent[0]);
  // One railroad of four.
  Own(1, {5});
  EXPECT_LT(UDSTATUS_CurrentRent(5), UDSTATUS_GroupRent(5));
  // Built lots: the group is complete already, both lines agree.
  Own(0, {3});
  mirror_game_state.lots[1].level = 2;
  EXPECT_EQ(UDSTATUS_CurrentRent(1), lot_info_table[1].rent[2]);
  EXPECT_EQ(UDSTATUS_GroupRent(1), lot_info_table[1].rent[2]);
  EXPECT_EQ(UDSTATUS_CurrentRent(0), 0);
  EXPECT_EQ(UDSTATUS_GroupRent(0), 0);
}

}  // namespace
