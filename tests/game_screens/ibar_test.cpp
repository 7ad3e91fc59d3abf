// The control bar's state machine: the state the game asks for, the
// buttons each state shows, what clicks, keys, cards and panels send, the
// quit box and the camera button.
#include <string>

#include "TrevLib/L_Main.h"
#include "game/board/BoardGeometry.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDTRADE.h"
#include "ibar_fixture.h"
#include "platform/window.h"

namespace {

std::string R(const plat::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

constexpr int kEscape = 29, kYes = 25, kNo = 14, kSpace = 31, kControl = 65;

TEST_F(IbarTest, CardsAndPanelsSitWhereTheLayoutPutsThem) {
  // Lot 10 (the second railroad) is grid position 0; lot 22 is position 29.
  EXPECT_EQ(R(strip_card_rect[10]), "28,495,62,537");
  EXPECT_EQ(R(strip_card_rect[22]), "654,515,688,557");
  const int four[] = {5, 192, 379, 566};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(UDIBAR_PanelX(i, 4), four[i]) << i;
  EXPECT_EQ(UDIBAR_PanelX(0, 2), 129);
  EXPECT_EQ(UDIBAR_PanelWidth(5), 127);
  // The bank panel in layout units, hit up to y 591.
  EXPECT_EQ(UDIBAR_PanelAt(760, 591, 4), IBAR_BANK);
  EXPECT_EQ(UDIBAR_PanelAt(760, 592, 4), -1);
  EXPECT_EQ(UDIBAR_PanelAt(200, 570, 4), 1);
  EXPECT_EQ(UDIBAR_PanelAt(200, 570, 1), -1);
  // Six panels reach under the bank's left edge: there the last seat's panel is drawn and hit.
  const int sixth_right = UDIBAR_PanelX(5, 6) + UDIBAR_PanelWidth(6);
  ASSERT_GT(sixth_right, IBAR_BANK_PANEL_X);
  EXPECT_EQ(UDIBAR_PanelAt(sixth_right - 1, 570, 6), 5);
  EXPECT_EQ(UDIBAR_PanelAt(sixth_right, 570, 6), IBAR_BANK);
  // The buy, tax and trade tables move the main and third buttons and empty build and unmortgage.
  EXPECT_EQ(R(ibar_button_rects_buy[IBAR_BUTTON_MAIN]), "251,455,354,483");
  EXPECT_EQ(R(ibar_button_rects_trade[IBAR_BUTTON_SELL]), "224,420,324,448");
  EXPECT_EQ(ibar_button_rects_tax[IBAR_BUTTON_BUILD].right, 0);
  EXPECT_EQ(ibar_button_rects_buy[IBAR_BUTTON_UNMORTGAGE].left, ibar_button_rects_buy[IBAR_BUTTON_UNMORTGAGE].right);
}

TEST_F(IbarTest, EachStateShowsItsButtons) {
  Seats(2, {0});
  struct Case {
    int state;
    bool debt_uncoverable;
    std::vector<int> slots;
  };
  // Nothing owned: no property buttons; the camera always.
  const Case cases[] = {
      {IBAR_IDLE, false, {IBAR_SLOT_CAMERA}},
      {IBAR_UNUSED_STATE, false, {IBAR_SLOT_CAMERA}},
      {IBAR_ROLL, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_ROLL}},
      {IBAR_PICK_SELL, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_DONE}},
      {IBAR_RAISE_CASH, false, {IBAR_SLOT_CAMERA}},
      {IBAR_RAISE_CASH, true, {IBAR_SLOT_CAMERA, IBAR_SLOT_BANKRUPT}},
      {IBAR_END_TURN, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_DONE}},
      {IBAR_BUY_OR_AUCTION, false, {IBAR_SLOT_DECLINE, IBAR_SLOT_BUY, IBAR_SLOT_CAMERA}},
      {IBAR_DRAW_CARD, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_DONE}},
      {IBAR_JAIL_ROLL_PAY_CARD, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_PAY_FINE, IBAR_SLOT_ROLL, IBAR_SLOT_USE_JAIL_CARD}},
      {IBAR_JAIL_ROLL_PAY, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_PAY_FINE, IBAR_SLOT_ROLL}},
      {IBAR_JAIL_PAY_CARD, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_PAY_FINE, IBAR_SLOT_USE_JAIL_CARD}},
      {IBAR_JAIL_PAY, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_PAY_FINE}},
      {IBAR_TRADE_REVIEW,
       false,
       {IBAR_SLOT_CAMERA, IBAR_SLOT_TRADE_ANSWER_A, IBAR_SLOT_TRADE_ANSWER_B, IBAR_SLOT_TRADE_ANSWER_C}},
      {IBAR_INCOME_TAX, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_TAX_FIXED, IBAR_SLOT_TAX_PERCENT}},
      {IBAR_BUILDING_AUCTION_OFFER, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_HOUSE_AUCTION}},
      {IBAR_BUILDING_AUCTION_OFFER_HOTELS, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_HOTEL_AUCTION}},
      {IBAR_PLACE_WON_BUILDING, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_PLACE_HOUSE}},
      {IBAR_PLACE_WON_HOTEL, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_PLACE_HOTEL}},
      {IBAR_HOTEL_BREAK_UP, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_SELL}},
      {IBAR_GAME_OVER, false, {IBAR_SLOT_CAMERA, IBAR_SLOT_GAME_OVER_A, IBAR_SLOT_GAME_OVER_B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state));
    debt_uncoverable = c.debt_uncoverable;
    Show(c.state, 0);
    EXPECT_EQ(ShownSlots(), c.slots);
  }
}

TEST_F(IbarTest, PropertyButtonsFollowTheShownPlayersLots) {
  Seats(2, {0, 1});
  Own(0, {1, 3});  // the first group whole: houses may go up
  Own(1, {5});     // a railroad
  mirror_game_state.lots[5].mortgaged = 1;
  Show(IBAR_END_TURN, 0);
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE, IBAR_SLOT_BUILD, IBAR_SLOT_MORTGAGE}));
  EXPECT_EQ(ibar_available_actions, IBAR_ACT_BUILD | IBAR_ACT_MORTGAGE);
  Show(IBAR_END_TURN, 1);
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE, IBAR_SLOT_UNMORTGAGE}));
  EXPECT_EQ(ibar_available_actions, IBAR_ACT_UNMORTGAGE);
  // Received mortgaged lots: the mortgage buttons show but open no pick mode.
  Show(IBAR_RECEIVED_MORTGAGES, 1);
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE, IBAR_SLOT_UNMORTGAGE}));
  EXPECT_EQ(ibar_available_actions, 0);
  // Another player's break-up is pending: no property buttons for this one.
  UDIBAR_SetIbarState(IBAR_HOTEL_BREAK_UP, 1);
  ibar_follows_game = 0;
  ibar_player = 0;
  UDIBAR_ShowIbarState(IBAR_MANAGE);
  Frame();
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE}));
}

TEST_F(IbarTest, SpacePressesTheMainButtonOnlyWhereItShows) {
  Seats(2, {0});
  struct Case {
    int state;
    bool debt_uncoverable;
    int code;  // -1: nothing is sent
    std::int32_t i0, i1;
  };
  const Case cases[] = {
      {IBAR_ROLL, false, ACTION_ROLL, 0, 0},
      {IBAR_BUY_OR_AUCTION, false, ACTION_BUY, 1, 0},
      {IBAR_TRADE_REVIEW, false, ACTION_ANSWER_TRADE, 0, 0},
      {IBAR_INCOME_TAX, false, ACTION_INCOME_TAX, 0, 0},
      {IBAR_END_TURN, false, ACTION_END_TURN, 0, 0},
      {IBAR_RAISE_CASH, true, ACTION_GO_BANKRUPT, 0, 0},
      // The bankruptcy picture is hidden while the debt can be covered.
      {IBAR_RAISE_CASH, false, -1, 0, 0},
      {IBAR_JAIL_PAY, false, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state));
    debt_uncoverable = c.debt_uncoverable;
    Show(c.state, 0);
    Key(kSpace);
    const auto sent = Posted();
    if (c.code < 0) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, c.code);
    EXPECT_EQ(sent[0].from, 0);
    EXPECT_EQ(sent[0].to, SEAT_HOST);
    EXPECT_EQ(sent[0].i0, c.i0);
    EXPECT_EQ(sent[0].i1, c.i1);
  }
}

TEST_F(IbarTest, ClicksSendTheStatesDecisions) {
  Seats(2, {0});
  struct Case {
    int state;
    int button;
    int code;
    std::int32_t i0, i1;
  };
  const Case cases[] = {
      {IBAR_BUY_OR_AUCTION, IBAR_BUTTON_MORTGAGE, ACTION_BUY, 0, 0},
      {IBAR_BUY_OR_AUCTION, IBAR_BUTTON_MAIN, ACTION_BUY, 1, 0},
      {IBAR_INCOME_TAX, IBAR_BUTTON_MORTGAGE, ACTION_INCOME_TAX, 1, 0},
      {IBAR_TRADE_REVIEW, IBAR_BUTTON_MORTGAGE, ACTION_ANSWER_TRADE, 1, 1},
      {IBAR_TRADE_REVIEW, IBAR_BUTTON_SELL, ACTION_ANSWER_TRADE, 0, -1},
      {IBAR_JAIL_ROLL_PAY_CARD, IBAR_BUTTON_SELL, ACTION_JAIL_CHOICE, 1, 0},
      {IBAR_JAIL_ROLL_PAY_CARD, IBAR_BUTTON_MORTGAGE, ACTION_JAIL_CHOICE, 2, 0},
      {IBAR_JAIL_ROLL_PAY, IBAR_BUTTON_MAIN, ACTION_JAIL_CHOICE, 0, 0},
      {IBAR_DRAW_CARD, IBAR_BUTTON_MAIN, ACTION_DRAW_CARD, 0, 0},
      {IBAR_RECEIVED_MORTGAGES, IBAR_BUTTON_MAIN, ACTION_DONE_RECEIVED_LOTS, 0, 0},
      {IBAR_BUILDING_AUCTION_OFFER, IBAR_BUTTON_MAIN, ACTION_JOIN_BUILDING_AUCTION, 0, 0},
      // A click on the hidden bankruptcy button still asks; the host decides.
      {IBAR_RAISE_CASH, IBAR_BUTTON_MAIN, ACTION_GO_BANKRUPT, 0, 0},
      {IBAR_GAME_OVER, IBAR_BUTTON_SELL, ACTION_RESET_GAME, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " button " + std::to_string(c.button));
    Show(c.state, 0);
    ClickButton(c.button);
    const auto sent = Posted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, c.code);
    EXPECT_EQ(sent[0].i0, c.i0);
    EXPECT_EQ(sent[0].i1, c.i1);
  }
  // The dice roll while the bar asks for a roll.
  Show(IBAR_ROLL, 0);
  Click(420, 500);
  const auto sent = Posted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, ACTION_ROLL);
}

TEST_F(IbarTest, AnotherMachinesOrAComputersPromptShowsButSendsNothing) {
  Seats(3, {0});
  computer_seats[1] = 1;
  mirror_game_state.seats[1].square = 12;
  Show(IBAR_BUY_OR_AUCTION, 1);
  EXPECT_EQ(ibar_inactive, 1);
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_DECLINE, IBAR_SLOT_BUY, IBAR_SLOT_CAMERA}));
  ClickButton(IBAR_BUTTON_MAIN);
  ClickButton(IBAR_BUTTON_MORTGAGE);
  Key(kSpace);
  EXPECT_TRUE(Posted().empty());
  // The camera still works.
  current_camera_preset = 0;
  ClickButton(IBAR_BUTTON_CAMERA);
  EXPECT_NE(current_camera_preset, 0);
  // With two people here, the prompt of the second is active.
  seat_is_local[2] = local_human_seats[2] = 1;
  Show(IBAR_BUY_OR_AUCTION, 2);
  EXPECT_EQ(ibar_inactive, 0);
  ClickButton(IBAR_BUTTON_MAIN);
  const auto sent = Posted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].from, 2);
}

TEST_F(IbarTest, ACardOfTheRequestedPlayerOpensItsActionsAndTheMainButtonReturns) {
  Seats(2, {0});
  Own(0, {1, 3});
  Show(IBAR_END_TURN, 0);
  ClickCard(3);
  EXPECT_EQ(ibar_state, IBAR_SQUARE_ACTIONS);
  EXPECT_EQ(ibar_follows_game, 0);
  EXPECT_EQ(ibar_selected_square, 3);
  Frame();
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE, IBAR_SLOT_BUILD, IBAR_SLOT_MORTGAGE}));
  ClickButton(IBAR_BUTTON_BUILD);
  auto sent = Posted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, ACTION_BUILD);
  EXPECT_EQ(sent[0].i0, 3);
  EXPECT_EQ(sent[0].i3, 1);
  ClickButton(IBAR_BUTTON_MAIN);
  EXPECT_EQ(ibar_follows_game, 1);
  EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_DONE);
  Frame();
  EXPECT_EQ(ibar_state, IBAR_END_TURN);
  // Another player's card is shown but does nothing.
  Own(1, {6});
  ClickCard(6);
  EXPECT_EQ(ibar_state, IBAR_END_TURN);
}

TEST_F(IbarTest, APickModeSendsForEligibleCardsAndLeavesBackToTheGame) {
  Seats(2, {0});
  Own(0, {1, 3, 5});
  Show(IBAR_END_TURN, 0);
  ClickButton(IBAR_BUTTON_BUILD);
  EXPECT_EQ(ibar_state, IBAR_PICK_BUILD);
  EXPECT_EQ(ibar_follows_game, 0);
  EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_BUILD);
  Frame();
  // Only the eligible lots show a card; the railroad cannot be picked.
  EXPECT_EQ(strip_card_picture[1], IBAR_CARD_SELECTABLE + 0);
  EXPECT_EQ(strip_card_picture[5], 0);
  ClickCard(5);
  EXPECT_TRUE(Posted().empty());
  ClickCard(1);
  auto sent = Posted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, ACTION_BUILD);
  EXPECT_EQ(sent[0].i0, 1);
  ClickButton(IBAR_BUTTON_MAIN);
  EXPECT_EQ(ibar_follows_game, 1);
  // A lot-grid click forwarded by the status panel hits a card without a picture.
  screen_mode = SCREEN_STATUS_PANEL;
  ibar_follows_game = 0;
  UDIBAR_ShowIbarState(IBAR_PICK_BUILD);
  Frame();
  ClickCard(3, IBAR_FORWARDED_CLICK);
  sent = Posted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].i0, 3);
}

TEST_F(IbarTest, PanelsBrowseOtherPlayersAndTheBank) {
  Seats(3, {0});
  game_running = 1;
  Own(0, {1});
  Show(IBAR_END_TURN, 0);
  Click(UDIBAR_PanelX(2, 3) + 10, 570);
  EXPECT_EQ(ibar_player, 2);
  EXPECT_EQ(ibar_state, IBAR_VIEW_OTHER);
  Frame();
  EXPECT_EQ(ibar_inactive, 0);
  // The bank: state 6 for seat 6, a frame reads no seat table with it.
  Click(770, 575);
  EXPECT_EQ(ibar_player, IBAR_BANK);
  EXPECT_EQ(ibar_state, IBAR_MANAGE);
  Frame();
  EXPECT_EQ(ibar_inactive, 1);
  EXPECT_EQ(buildable_lots | sellable_lots | ibar_available_actions, 0);
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE, IBAR_SLOT_MENU,
                                            IBAR_SLOT_SHOW_STATUS}));  // no trade for the bank
  EXPECT_EQ(strip_card_picture[1], IBAR_CARD_OTHER + 0);               // seat 0's lot
  EXPECT_EQ(strip_card_picture[3], IBAR_CARD_SELECTABLE + 1);          // unowned: the bank's
  // The requested player's panel resumes following at once.
  Click(UDIBAR_PanelX(0, 3) + 10, 570);
  EXPECT_EQ(ibar_follows_game, 1);
  Frame();
  EXPECT_EQ(ibar_state, IBAR_END_TURN);
  EXPECT_EQ(ibar_player, 0);
  // The bank's view is left by its Done button and by Space, back to the game's state.
  for (const bool by_space : {false, true}) {
    SCOPED_TRACE(by_space ? "Space" : "Done");
    Click(770, 575);
    Frame();
    ASSERT_EQ(ibar_player, IBAR_BANK);
    if (by_space) Key(kSpace);
    else ClickButton(IBAR_BUTTON_MAIN);
    EXPECT_EQ(ibar_follows_game, 1);
    Frame();
    EXPECT_EQ(ibar_state, IBAR_END_TURN);
    EXPECT_EQ(ibar_player, 0);
    EXPECT_TRUE(Posted().empty());
  }
}

// The remove screen offers only the panels it draws: a click where another
// machine's or a person's hidden panel would be, or at the bank's place,
// removes nobody and leaves the screen as it is.
TEST_F(IbarTest, TheRemoveScreenRemovesOnlyPanelsOnShow) {
  Seats(3, {0});
  seat_is_local[1] = computer_seats[1] = 1;  // seat 2 is another machine's
  roster_count = 2;
  screen_mode = SCREEN_FRONT_END;
  front_screen = FRONT_REMOVE_PLAYER;
  front_requested_screen = FRONT_REMOVE_PLAYER;
  struct Case {
    int local_only, computers_only, x;
    bool removes;
  };
  const Case cases[] = {
      {1, 0, UDIBAR_PanelX(2, 3) + 10, false},  // another machine's seat, hidden
      {1, 0, UDIBAR_PanelX(0, 3) + 10, true},
      {0, 1, UDIBAR_PanelX(0, 3) + 10, false},  // a person here, hidden among computers
      {0, 1, UDIBAR_PanelX(1, 3) + 10, true},
      {1, 0, 770, false},  // the bank has no panel here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    remove_local_seats_only = c.local_only;
    remove_computer_seats_only = c.computers_only;
    front_screen = front_requested_screen = FRONT_REMOVE_PLAYER;
    Click(c.x, 575);
    EXPECT_EQ(Posted().size(), c.removes ? 1u : 0u);
    EXPECT_EQ(front_requested_screen, c.removes ? FRONT_ROSTER : FRONT_REMOVE_PLAYER);
  }
  remove_local_seats_only = remove_computer_seats_only = 0;
  front_screen = front_requested_screen = FRONT_NONE;
  roster_count = 0;
}

TEST_F(IbarTest, ThePermanentButtonsSwitchScreens) {
  Seats(3, {1});
  game_running = 1;
  Show(IBAR_END_TURN, 1);
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE, IBAR_SLOT_MENU, IBAR_SLOT_SHOW_STATUS,
                                            IBAR_SLOT_TRADE}));
  // Board and status panel.
  ClickButton(IBAR_BUTTON_VIEW);
  EXPECT_EQ(screen_mode, SCREEN_STATUS_PANEL);
  EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_SHOW_STATUS);
  Frame();
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE, IBAR_SLOT_SHOW_BOARD, IBAR_SLOT_MENU,
                                            IBAR_SLOT_TRADE}));
  ClickButton(IBAR_BUTTON_VIEW);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  // Trade: the offer is set up from the person's seat; an item without a
  // partner (none is TRADE_NO_SEAT) is no offer set up.
  trade_sender_seat = 1;
  trade_proposer = 1;
  trade_partner = TRADE_NO_SEAT;
  trade_item_count = 1;
  ClickButton(IBAR_BUTTON_TRADE);
  EXPECT_EQ(screen_mode, SCREEN_TRADE);
  EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_TRADE);
  EXPECT_EQ(trade_sender_seat, 1);
  EXPECT_EQ(trade_proposer, 1);
  EXPECT_EQ(trade_item_count, 0);
  // An offer set up stays.
  screen_mode = SCREEN_BOARD;
  trade_partner = 2;
  trade_item_count = 1;
  ClickButton(IBAR_BUTTON_TRADE);
  EXPECT_EQ(trade_item_count, 1);
  EXPECT_EQ(trade_partner, 2);
  UDTRADE_ResetOffer();
  Frame();
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_DONE, IBAR_SLOT_SHOW_BOARD,
                                            IBAR_SLOT_MENU}));  // no trade button on the trade screen
  ClickButton(IBAR_BUTTON_TRADE);
  EXPECT_EQ(screen_mode, SCREEN_TRADE);
  // Menu: entered from the game, returning to the trade screen.
  ClickButton(IBAR_BUTTON_MENU);
  EXPECT_EQ(screen_mode, SCREEN_GAME_MENU);
  EXPECT_EQ(menu_return_mode, SCREEN_TRADE);
  EXPECT_EQ(menu_opened_from_game, 1);
  // A seat out of the game cannot trade.
  screen_mode = SCREEN_BOARD;
  mirror_game_state.seats[1].square = SQUARE_OUT;
  ClickButton(IBAR_BUTTON_TRADE);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(IbarTest, ThePointerHoversOverCardsAndPanels) {
  Seats(2, {0});
  Own(0, {1});
  Show(IBAR_END_TURN, 0);
  const plat::Rect& r = strip_card_rect[GAME_SquareLot(1)];
  Event(UIMSG_MOUSE_MOVE, static_cast<std::uint32_t>(r.left + 1), static_cast<std::uint32_t>(r.bottom - 2));
  EXPECT_EQ(hovered_strip_lot, 1);
  EXPECT_EQ(hovered_panel, -1);
  Event(UIMSG_MOUSE_MOVE, 770, 580);
  EXPECT_EQ(hovered_strip_lot, -1);
  EXPECT_EQ(hovered_panel, IBAR_BANK);
  Event(UIMSG_MOUSE_MOVE, static_cast<std::uint32_t>(UDIBAR_PanelX(1, 2) + 5), 565);
  EXPECT_EQ(hovered_panel, 1);
}

TEST_F(IbarTest, AFrameBeforeAnySeatIsShownReadsNoSeat) {
  Seats(2, {0});
  ibar_follows_game = 0;
  ASSERT_EQ(ibar_player, -1);
  game_running = 1;
  Frame();
  EXPECT_EQ(ShownSlots(), (std::vector<int>{IBAR_SLOT_CAMERA, IBAR_SLOT_MENU, IBAR_SLOT_SHOW_STATUS}));
  Key(kSpace);
  ClickButton(IBAR_BUTTON_TRADE);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
}

TEST_F(IbarTest, TheGamesNotificationsAskForStates) {
  Seats(2, {0, 1});
  struct Case {
    int code;
    std::int32_t i0, i1, i2, i3, i4;
    int state, player;
  };
  const Case cases[] = {
      {NOTIFY_PROMPT_END_TURN, 1, 0, 0, 0, 0, IBAR_END_TURN, 1},
      {NOTIFY_TURN_START, 0, 0, 0, 0, 0, IBAR_IDLE, 0},
      {NOTIFY_PROMPT_JAIL, 1, 1, 1, 1, 0, IBAR_JAIL_ROLL_PAY_CARD, 1},
      {NOTIFY_PROMPT_JAIL, 1, 1, 1, 0, 0, IBAR_JAIL_ROLL_PAY, 1},
      {NOTIFY_PROMPT_JAIL, 1, 0, 1, 1, 0, IBAR_JAIL_PAY_CARD, 1},
      {NOTIFY_PROMPT_JAIL, 1, 0, 0, 0, 0, IBAR_JAIL_PAY, 1},
      {NOTIFY_PROMPT_ROLL, 0, 5, 0, 0, 0, IBAR_ROLL, 0},
      {NOTIFY_PROMPT_PAY, 1, 0, 100, 20, 1, IBAR_RAISE_CASH, 1},
      {NOTIFY_PROMPT_CARD, 0, 0, 3, 0, 0, IBAR_DRAW_CARD, 0},
      {NOTIFY_PROMPT_BUY, 1, 6, 100, 0, 0, IBAR_BUY_OR_AUCTION, 1},
      {NOTIFY_BUILDING_SHORTAGE, 0, 1, -1, 0, 0b10, IBAR_BUILDING_AUCTION_OFFER, 1},
      {NOTIFY_BUILDING_SHORTAGE, 1, 1, 2, 0, 0b11, IBAR_BUILDING_AUCTION_OFFER_HOTELS, 0},
      {NOTIFY_PROMPT_RECEIVED_LOTS, 1, 0b100, 0, 0, 0, IBAR_RECEIVED_MORTGAGES, 1},
      {NOTIFY_PROMPT_INCOME_TAX, 0, 200, 10, 0, 0, IBAR_INCOME_TAX, 0},
      {NOTIFY_PROMPT_RAISE_CASH, 1, 50, 1, 0, 0, IBAR_MANAGE, 1},
      {NOTIFY_PROMPT_BREAK_UP, 0, 2, 0, 0, 0, IBAR_HOTEL_BREAK_UP, 0},
      {NOTIFY_PROMPT_PLACE_BUILDING, 1, -1, 2, 0, 0, IBAR_PLACE_WON_BUILDING, 1},
      {NOTIFY_PROMPT_PLACE_BUILDING, 1, 1, 2, 0, 0, IBAR_PLACE_WON_HOTEL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GAME_MessageCodeName(c.code));
    UDIBAR_SetIbarState(26, 5);
    const GameMessage m = GAME_MakeMessage(c.code, SEAT_HOST, SEAT_ALL, c.i0, c.i1, c.i2, c.i3, c.i4);
    UDIBAR_HandleNotification(&m);
    EXPECT_EQ(ibar_requested_state, c.state);
    EXPECT_EQ(ibar_requested_player, c.player);
  }
  EXPECT_EQ(debt_uncoverable, 1);
  // A closed raise-cash session and the dice go back to idle for the shown player.
  ibar_player = 1;
  for (int code : {NOTIFY_PROMPT_RAISE_CASH, NOTIFY_DICE}) {
    UDIBAR_SetIbarState(26, 5);
    const GameMessage m = GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, SEAT_ALL, 3, 0);
    UDIBAR_HandleNotification(&m);
    EXPECT_EQ(ibar_requested_state, IBAR_IDLE);
    EXPECT_EQ(ibar_requested_player, 1);
  }
  // A received-lots prompt without mortgaged lots asks for nothing.
  UDIBAR_SetIbarState(26, 5);
  const GameMessage none = GAME_MakeMessage(NOTIFY_PROMPT_RECEIVED_LOTS, SEAT_HOST, SEAT_ALL, 1, 0);
  UDIBAR_HandleNotification(&none);
  EXPECT_EQ(ibar_requested_state, 26);
  // States outside 0-26 are ignored.
  UDIBAR_SetIbarState(27, 0);
  UDIBAR_ShowIbarState(-1);
  EXPECT_EQ(ibar_requested_state, 26);
}

// A host that names no seat, the bank, nobody or garbage: the bar shows the
// state without reading past any seat table and sends nothing.
TEST_F(IbarTest, PromptsForSeatsOutOfRangeReadNoSeatTable) {
  Seats(2, {0});
  game_running = 1;
  const int codes[] = {NOTIFY_PROMPT_END_TURN,   NOTIFY_TURN_START,           NOTIFY_PROMPT_JAIL,
                       NOTIFY_PROMPT_ROLL,       NOTIFY_PROMPT_PAY,           NOTIFY_PROMPT_CARD,
                       NOTIFY_PROMPT_BUY,        NOTIFY_PROMPT_RECEIVED_LOTS, NOTIFY_PROMPT_INCOME_TAX,
                       NOTIFY_PROMPT_RAISE_CASH, NOTIFY_PROMPT_BREAK_UP,      NOTIFY_PROMPT_PLACE_BUILDING,
                       NOTIFY_LOT_MORTGAGE};
  for (int seat : {-1, 6, 8, 200, -100000}) {
    for (int code : codes) {
      SCOPED_TRACE(std::string(GAME_MessageCodeName(code)) + " seat " + std::to_string(seat));
      const GameMessage m = GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, seat, 1, 0x7FFFFFF, 1, 1);
      UDIBAR_HandleNotification(&m);
      Frame();
      for (int b = 0; b < IBAR_BUTTONS; ++b) ClickButton(b);
      Key(kSpace);
      ClickCard(1);
      Click(770, 575);  // the bank panel, then back to following
      Click(UDIBAR_PanelX(0, 2) + 5, 570);
      Frame();
      screen_mode = SCREEN_BOARD;
      EXPECT_TRUE(Posted().empty());
      ibar_follows_game = 1;
    }
  }
}

TEST_F(IbarTest, AcceptedResultsGoIdleAndPlayTheUsedButton) {
  Seats(2, {0});
  struct Case {
    int action;
    std::int32_t detail;
    int state_before;
    int pressed;
  };
  const Case cases[] = {
      {ACTION_END_TURN, 0, IBAR_END_TURN, IBAR_SLOT_DONE},
      {ACTION_DONE_RECEIVED_LOTS, 0, IBAR_IDLE, IBAR_SLOT_DONE},
      {ACTION_DRAW_CARD, 0, IBAR_DRAW_CARD, IBAR_SLOT_DONE},
      {ACTION_ROLL, 0, IBAR_ROLL, IBAR_SLOT_ROLL},
      {ACTION_JAIL_CHOICE, 0, IBAR_JAIL_PAY, IBAR_SLOT_ROLL},
      {ACTION_JAIL_CHOICE, 1, IBAR_JAIL_PAY, IBAR_SLOT_PAY_FINE},
      {ACTION_JAIL_CHOICE, 2, IBAR_JAIL_PAY, IBAR_SLOT_USE_JAIL_CARD},
      {ACTION_GO_BANKRUPT, 0, IBAR_RAISE_CASH, IBAR_SLOT_BANKRUPT},
      {ACTION_BUY, 1, IBAR_BUY_OR_AUCTION, IBAR_SLOT_BUY},
      {ACTION_BUY, 0, IBAR_BUY_OR_AUCTION, IBAR_SLOT_DECLINE},
      {ACTION_INCOME_TAX, 0, IBAR_INCOME_TAX, IBAR_SLOT_TAX_FIXED},
      {ACTION_INCOME_TAX, 1, IBAR_INCOME_TAX, IBAR_SLOT_TAX_PERCENT},
      {ACTION_JOIN_BUILDING_AUCTION, 0, IBAR_BUILDING_AUCTION_OFFER, IBAR_SLOT_HOUSE_AUCTION},
      {ACTION_JOIN_BUILDING_AUCTION, 0, IBAR_BUILDING_AUCTION_OFFER_HOTELS, IBAR_SLOT_HOTEL_AUCTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(GAME_MessageCodeName(c.action)) + " " + std::to_string(c.detail));
    Show(c.state_before, 0);
    ibar_pressed_button = -1;
    const GameMessage m = GAME_MakeMessage(NOTIFY_ACTION_RESULT, SEAT_HOST, SEAT_ALL, c.action, 1, 0, c.detail);
    UDIBAR_HandleActionResult(&m);
    EXPECT_EQ(ibar_requested_state, IBAR_IDLE);
    EXPECT_EQ(ibar_pressed_button, c.pressed);
  }
  // A refused action leaves the state; the host asks again.
  Show(IBAR_ROLL, 0);
  ibar_pressed_button = -1;
  const GameMessage refused = GAME_MakeMessage(NOTIFY_ACTION_RESULT, SEAT_HOST, SEAT_ALL, ACTION_ROLL, 0, 0);
  UDIBAR_HandleActionResult(&refused);
  EXPECT_EQ(ibar_requested_state, IBAR_ROLL);
  EXPECT_EQ(ibar_pressed_button, -1);
}

TEST_F(IbarTest, TheQuitBoxAnswersClosesAndTimesOut) {
  Seats(2, {0});
  // Escape opens; a frame 600 ticks later closes it as a no.
  quit_asked = 1;
  Key(kEscape);
  EXPECT_EQ(quit_popup_open, 1);
  timers_clock = kNow + IBAR_QUIT_TIMEOUT_TICKS - 1;
  Frame();
  EXPECT_EQ(quit_popup_open, 1);
  timers_clock = kNow + IBAR_QUIT_TIMEOUT_TICKS;
  Frame();
  EXPECT_EQ(quit_popup_open, 0);
  EXPECT_EQ(quit_asked, 0);
  // Escape closes it keeping what it was opened for; a later yes acts on it.
  new_game_asked = 1;
  Key(kEscape);
  Key(kEscape);
  EXPECT_EQ(quit_popup_open, 0);
  EXPECT_EQ(new_game_asked, 1);
  Key(kEscape);
  Key(kYes);
  const auto sent = Posted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, ACTION_RESET_GAME);
  EXPECT_EQ(sent[0].from, 0);
  EXPECT_EQ(game_reset_requested, 1);
  EXPECT_EQ(new_game_asked, 0);
  EXPECT_EQ(quit_popup_open, 0);
  // No by click; then a yes to quit from the game-over button.
  Key(kEscape);
  Click(450, 200);
  EXPECT_EQ(quit_popup_open, 0);
  EXPECT_TRUE(Posted().empty());
  Show(IBAR_GAME_OVER, 0);
  ClickButton(IBAR_BUTTON_MAIN);
  EXPECT_EQ(quit_popup_open, 1);
  Click(300, 190);
  EXPECT_EQ(quit_pending, 1);
  EXPECT_EQ(screen_mode, SCREEN_GAME_MENU);
  EXPECT_EQ(menu_page, MENU_PAGE_CREDITS);
  Key(kNo);  // nothing is open
  EXPECT_EQ(quit_pending, 1);
}

// A confirmed quit ends the program the way the window's close does: the
// engine is asked once to stop, with exit code 0, from the menu's next frame.
TEST_F(IbarTest, AConfirmedQuitAsksTheEngineToStopOnce) {
  plat::SelectBackend(plat::Backend::Null);
  plat::ResetWindowing();
  ASSERT_TRUE(plat::RegisterWindowClass({"T", 0, plat::DefWindowProc, 0}));
  main_window = plat::CreateMainWindow("T", "T", 0, 0, 0, 800, 600);
  ASSERT_NE(main_window, nullptr);
  UDMENU_Init();
  screen_mode = SCREEN_FRONT_END;
  Key(kEscape);
  Key(kYes);
  ASSERT_EQ(quit_pending, 1);
  for (int frame = 0; frame < 3; ++frame) UDMENU_Update();
  Key(kEscape);  // Escape while the quit is pending asks again
  std::vector<plat::LParam> stops;
  for (plat::Msg msg; plat::PeekMessage(msg, true);)
    if (msg.message == LE_MAIN_MSG_SHUTDOWN) stops.push_back(msg.lParam);
  EXPECT_EQ(stops, std::vector<plat::LParam>{0});
  plat::ResetWindowing();
  main_window = nullptr;
  UDMENU_Init();
}

TEST_F(IbarTest, TheCameraButtonStepsThroughThePresetGroups) {
  Seats(2, {0});
  mirror_game_state.seats[0].square = 12;
  Show(IBAR_END_TURN, 0);
  struct Case {
    int preset;
    bool control;
    int next;
  };
  const Case cases[] = {
      {0, false, UDSCENE_GetCloseCamera(12)},  // overview -> close
      {5, false, UDSCENE_GetWideCamera(12)},   // close -> wide
      {16, false, UDSCENE_GetWideCamera(12)},  // corner -> wide
      {30, false, 0},                          // wide -> overview, counting
      {30, false, 1},
      {5, true, 6},
      {38, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    current_camera_preset = c.preset;
    if (c.control) keybrd_key_down[kControl] = 1;
    ClickButton(IBAR_BUTTON_CAMERA);
    if (c.control) keybrd_key_down[kControl] = 0;
    EXPECT_EQ(current_camera_preset, c.next);
    EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_CAMERA);
  }
  EXPECT_EQ(camera_return_requested, 0);
  // In jail the wide view would be the jail corner: the overview instead.
  mirror_game_state.seats[0].square = SQUARE_JAIL;
  current_camera_preset = 16;
  camera_fixed = 1;
  ClickButton(IBAR_BUTTON_CAMERA);
  EXPECT_LE(current_camera_preset, 2);
  EXPECT_EQ(camera_fixed_preset, current_camera_preset);
  EXPECT_EQ(camera_return_requested, 1);
}

TEST_F(IbarTest, TheRaiseCashReminderWaitsTwoThousandFourHundredTicks) {
  Seats(2, {0});
  const GameMessage pay = GAME_MakeMessage(NOTIFY_PROMPT_PAY, SEAT_HOST, SEAT_ALL, 0, 1, 300, 120, 0);
  UDIBAR_HandleNotification(&pay);
  EXPECT_EQ(raise_cash_line_tick[0], kNow);  // said at the prompt
  EXPECT_EQ(debt_amount, 300);
  Frame();
  EXPECT_EQ(ibar_state, IBAR_RAISE_CASH);
  EXPECT_EQ(UDIBAR_RaiseCashLine(0), 0);
  timers_clock = kNow + IBAR_RAISE_CASH_LINE_TICKS;
  EXPECT_EQ(UDIBAR_RaiseCashLine(0), 0);
  timers_clock = kNow + IBAR_RAISE_CASH_LINE_TICKS + 1;
  screen_mode = SCREEN_GAME_MENU;
  EXPECT_EQ(UDIBAR_RaiseCashLine(0), 0);
  screen_mode = SCREEN_BOARD;
  held_voice_clip.id = 77;
  EXPECT_EQ(UDIBAR_RaiseCashLine(0), 0);
  held_voice_clip = {};
  EXPECT_EQ(UDIBAR_RaiseCashLine(1), 1);  // each seat has its own
  held_voice_clip = {};
  Frame();  // the frame in the raise-cash state reminds seat 0
  EXPECT_EQ(raise_cash_line_tick[0], kNow + IBAR_RAISE_CASH_LINE_TICKS + 1);
  EXPECT_EQ(UDIBAR_RaiseCashLine(IBAR_BANK), 0);
}

TEST_F(IbarTest, PanelCashMovesTwentyTicksAfterTheLastFall) {
  UDIBAR_PanelCash p;
  EXPECT_EQ(UDIBAR_StepPanelCash(&p, 1500, 100), 0);
  EXPECT_EQ(p.shown, 1500);
  EXPECT_EQ(UDIBAR_StepPanelCash(&p, 1400, 101), 1);  // a fall
  EXPECT_EQ(UDIBAR_StepPanelCash(&p, 1300, 110), 0);
  EXPECT_EQ(UDIBAR_StepPanelCash(&p, 1600, 120), 0);
  EXPECT_EQ(p.shown, 1400);
  EXPECT_EQ(UDIBAR_StepPanelCash(&p, 1600, 121), 1);  // a rise, 20 ticks after the fall
  EXPECT_EQ(p.shown, 1600);
  EXPECT_EQ(UDIBAR_StepPanelCash(&p, 1500, 130), 1);
  EXPECT_EQ(UDIBAR_StepPanelCash(&p, 1400, 149), 0);
  EXPECT_EQ(p.shown, 1500);
}

}  // namespace

namespace {

// What the person here is in the middle of, as the screens show it: the
// offers of other seats wait for each of these and for nothing else.
TEST_F(IbarTest, ThePersonIsBusyWithTheirDecisionsPicksPanelsMenuAndOwnTrade) {
  Seats(3, {0});
  computer_seats[1] = computer_seats[2] = 1;
  Show(IBAR_IDLE, 1);
  EXPECT_EQ(UDIBAR_PersonBusy(), 0u);
  Show(IBAR_BUY_OR_AUCTION, 1);
  EXPECT_EQ(UDIBAR_PersonBusy(), 0u) << "a computer player's decision";
  for (int state : {IBAR_ROLL, IBAR_BUY_OR_AUCTION, IBAR_END_TURN, IBAR_RAISE_CASH, IBAR_JAIL_PAY, IBAR_INCOME_TAX}) {
    SCOPED_TRACE(state);
    Show(state, 0);
    EXPECT_EQ(UDIBAR_PersonBusy(), PERSON_DECIDES);
  }
  Show(IBAR_PICK_MORTGAGE, 0);
  EXPECT_NE(UDIBAR_PersonBusy() & PERSON_PICKS, 0u);
  Show(IBAR_IDLE, 1);
  const struct {
    int mode;
    std::uint32_t busy;
  } screens[] = {{SCREEN_STATUS_PANEL, PERSON_PANEL}, {SCREEN_GAME_MENU, PERSON_IN_MENU}, {SCREEN_BOARD, 0}};
  for (const auto& c : screens) {
    screen_mode = c.mode;
    EXPECT_EQ(UDIBAR_PersonBusy(), c.busy) << c.mode;
  }
  // The trade screen: the person's own trade, composed or proposed; an offer
  // the host shows of two computer players is not the person's.
  screen_mode = SCREEN_TRADE;
  trade_host_shown = 0;
  EXPECT_EQ(UDIBAR_PersonBusy(), PERSON_TRADES);
  trade_host_shown = 1;
  trade_proposer = 0;
  EXPECT_EQ(UDIBAR_PersonBusy(), PERSON_TRADES);
  trade_proposer = 1;
  trade_proposed_here = 0;
  EXPECT_EQ(UDIBAR_PersonBusy(), 0u);
  trade_host_shown = 0;
  trade_proposer = TRADE_NO_SEAT;
  screen_mode = SCREEN_BOARD;
  quit_popup_open = 1;
  EXPECT_EQ(UDIBAR_PersonBusy(), PERSON_DECIDES);
  quit_popup_open = 0;
  // The person's turn is under way between the decisions too (a token's move).
  game_running = 1;
  mirror_game_state.current_seat = 0;
  EXPECT_EQ(UDIBAR_PersonBusy(), PERSON_DECIDES);
  mirror_game_state.current_seat = 1;
  EXPECT_EQ(UDIBAR_PersonBusy(), 0u);
  game_running = 0;
}

}  // namespace
