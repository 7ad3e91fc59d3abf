// The trade screen's offer and protocol without its pictures: the keyed item
// list and its removal order, the deal items a trade settles, the trading
// seat, starting a trade, and the host's trade notifications as one machine
// sees them, with the actions it posts read back from the ring.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTRADE.h"

namespace {

constexpr std::uint32_t kStart = 100000;

GameMessage Note(int code, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::int32_t i3 = 0,
                 std::int32_t i4 = 0) {
  return GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, i0, i1, i2, i3, i4);
}
GameMessage Item(std::int32_t giver, std::int32_t receiver, std::int32_t kind, std::int32_t value,
                 std::int32_t mask = 0) {
  return GAME_MakeMessage(ACTION_SET_TRADE_ITEM, 0, SEAT_HOST, giver, receiver, kind, value, mask);
}

// An item as the list holds it: giving and receiving seat, kind, value, mask.
struct Held {
  std::int32_t giver, receiver, kind, value, mask;
  bool operator==(const Held&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Held& h) {
  return o << "{" << h.giver << "->" << h.receiver << " kind " << h.kind << " value " << h.value << " mask " << h.mask
           << "}";
}
std::vector<Held> List() {
  std::vector<Held> out;
  for (int i = 0; i < trade_item_count; ++i) {
    const GameMessage& m = trade_items[i];
    out.push_back({m.i0, m.i1, m.i2, m.i3, m.i4});
  }
  return out;
}

class Trade : public ::testing::Test {
 protected:
  void SetUp() override {
    NET_Reset();
    mirror_game_state = GameState{};
    OPTS_SetDefaultRules(&mirror_game_state.rules);
    for (LotState& l : mirror_game_state.lots) l.owner = l.receiver = SEAT_NONE;
    for (CardDeck& d : mirror_game_state.decks) d.jail_card_holder = d.jail_card_receiver = SEAT_NONE;
    for (DealRecord& d : mirror_game_state.deals) d.receiver = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    local_player = SEAT_NONE;
    timers_clock = kStart;
    screen_mode = SCREEN_BOARD;
    ibar_player = 0;
    UDTRADE_Init();
  }
  void TearDown() override {
    UDTRADE_ResetOffer();
    NET_Reset();
    screen_mode = SCREEN_INTRO;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    local_player = SEAT_NONE;
  }
  // Seats 0..n-1 on the board; the people of this machine and the computer seats.
  static void Seats(int n, std::vector<int> people, std::vector<int> computers = {}) {
    mirror_game_state.seat_count = static_cast<std::uint8_t>(n);
    for (int s = 0; s < n; ++s) {
      mirror_game_state.seats[s].square = 0;
      mirror_game_state.seats[s].cash = 1500;
    }
    for (int s : people) seat_is_local[s] = local_human_seats[s] = 1;
    for (int s : computers) mirror_game_state.seats[s].kind = 1;
  }
  static void Deliver(GameMessage m) {
    GAME_UpdateMirror(&m);
    UDTRADE_HandleTradeMessage(&m);
  }
  static std::vector<GameMessage> Posted() {
    std::vector<GameMessage> out;
    GameMessage m;
    while (NET_GetMessage(&m)) out.push_back(m);
    return out;
  }
};

// ---- The item list ----

TEST_F(Trade, StoringKeepsOneItemPerIdentity) {
  struct Step {
    GameMessage item;
    TradeStoreResult result;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<Held> list;
  } cases[] = {
      {"a second cash item, either way, replaces the first",
       {{Item(0, 1, TRADE_ITEM_CASH, 100), TRADE_STORE_ADDED}, {Item(1, 0, TRADE_ITEM_CASH, 40), TRADE_STORE_REPLACED}},
       {{1, 0, TRADE_ITEM_CASH, 40, 0}}},
      {"the same lot for one receiver is one item, for another a second",
       {{Item(0, 1, TRADE_ITEM_LOT, 39), TRADE_STORE_ADDED},
        {Item(0, 1, TRADE_ITEM_LOT, 39), TRADE_STORE_REPLACED},
        {Item(0, 2, TRADE_ITEM_LOT, 39), TRADE_STORE_ADDED}},
       {{0, 1, TRADE_ITEM_LOT, 39, 0}, {0, 2, TRADE_ITEM_LOT, 39, 0}}},
      {"jail cards by deck and receiver",
       {{Item(0, 1, TRADE_ITEM_JAIL_CARD, 0), TRADE_STORE_ADDED},
        {Item(0, 1, TRADE_ITEM_JAIL_CARD, 1), TRADE_STORE_ADDED}},
       {{0, 1, TRADE_ITEM_JAIL_CARD, 0, 0}, {0, 1, TRADE_ITEM_JAIL_CARD, 1, 0}}},
      {"deals by receiver and lot mask; 0 uses takes the match out, the rest move up",
       {{Item(0, 1, TRADE_ITEM_IMMUNITY, 5, 0x3), TRADE_STORE_ADDED},
        {Item(0, 1, TRADE_ITEM_FUTURE_RENT, 5, 0x3), TRADE_STORE_ADDED},
        {Item(0, 1, TRADE_ITEM_LOT, 6), TRADE_STORE_ADDED},
        {Item(0, 1, TRADE_ITEM_LOT, 8), TRADE_STORE_ADDED},
        {Item(0, 1, TRADE_ITEM_IMMUNITY, 0, 0x3), TRADE_STORE_REMOVED}},
       {{0, 1, TRADE_ITEM_FUTURE_RENT, 5, 0x3}, {0, 1, TRADE_ITEM_LOT, 6, 0}, {0, 1, TRADE_ITEM_LOT, 8, 0}}},
      {"a deal of 0 uses alone is never added; other kinds are ignored",
       {{Item(0, 1, TRADE_ITEM_IMMUNITY, 0, 0x3), TRADE_STORE_IGNORED},
        {Item(0, 1, 5, 7), TRADE_STORE_IGNORED},
        {Item(0, 1, -1, 7), TRADE_STORE_IGNORED}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UDTRADE_ResetOffer();
    trade_sender_seat = 0;
    for (Step s : c.steps) EXPECT_EQ(UDTRADE_StoreTradeItem(&s.item), s.result);
    EXPECT_EQ(List(), c.list);
  }
}

TEST_F(Trade, StoredItemsAreActionsFromTheSenderToTheHost) {
  trade_sender_seat = 3;
  GameMessage m = GAME_MakeMessage(NOTIFY_TRADE_ITEM, SEAT_HOST, SEAT_ALL, 3, 1, TRADE_ITEM_LOT, 5);
  m.blob_size = 12;
  UDTRADE_StoreTradeItem(&m);
  ASSERT_EQ(trade_item_count, 1);
  EXPECT_EQ(trade_items[0].code, ACTION_SET_TRADE_ITEM);
  EXPECT_EQ(trade_items[0].from, 3);
  EXPECT_EQ(trade_items[0].to, SEAT_HOST);
  EXPECT_EQ(trade_items[0].blob_size, 0u);
}

// A deal comes to at most 99 uses with the receiver's live deal, also from
// a value that would overflow the sum.
TEST_F(Trade, DealUsesAreCappedByTheLiveDeal) {
  mirror_game_state.deals[0] = DealRecord{0x3, 0, 1, DEAL_IMMUNITY, 0, 50};
  mirror_game_state.deals[1] = DealRecord{0x3, 0, 1, DEAL_FUTURE_RENT, 0, 50};
  const struct {
    std::int32_t kind, value, mask, stored;
  } cases[] = {
      {TRADE_ITEM_IMMUNITY, 60, 0x3, 49},
      {TRADE_ITEM_FUTURE_RENT, 60, 0x3, 49},
      {TRADE_ITEM_IMMUNITY, INT_MAX, 0x3, 49},
      {TRADE_ITEM_IMMUNITY, 60, 0x4, 60},  // another mask: no live deal
      {TRADE_ITEM_IMMUNITY, INT_MIN, 0x3, -TRADE_MAX_DEAL_USES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.value));
    UDTRADE_ResetOffer();
    GameMessage m = Item(0, 1, c.kind, c.value, c.mask);
    UDTRADE_StoreTradeItem(&m);
    EXPECT_EQ(m.i3, c.stored) << "the caller's item is changed too";
    ASSERT_EQ(trade_item_count, 1);
    EXPECT_EQ(trade_items[0].i3, c.stored);
  }
}

TEST_F(Trade, TheItemAfterAFullListIsRefused) {
  for (int i = 0; i < TRADE_MAX_ITEMS; ++i) {
    GameMessage m = Item(0, 1, TRADE_ITEM_IMMUNITY, 1, i + 1);
    ASSERT_EQ(UDTRADE_StoreTradeItem(&m), TRADE_STORE_ADDED);
  }
  GameMessage extra = Item(0, 1, TRADE_ITEM_LOT, 3);
  EXPECT_EQ(UDTRADE_StoreTradeItem(&extra), TRADE_STORE_LIST_FULL);
  EXPECT_EQ(trade_item_count, TRADE_MAX_ITEMS);
  GameMessage again = Item(0, 1, TRADE_ITEM_IMMUNITY, 4, 1);  // a stored identity is still replaced
  EXPECT_EQ(UDTRADE_StoreTradeItem(&again), TRADE_STORE_REPLACED);
}

// Items taken out while the list is walked: the item moved into the place
// is looked at too, and the order of the rest is kept.
TEST_F(Trade, RemovingWhileWalkingSkipsNothing) {
  Seats(2, {0});
  trade_proposer = 0;
  trade_partner = 1;
  auto store = [](GameMessage m) { UDTRADE_StoreTradeItem(&m); };
  // Lots 1 and 3 go to seat 1 in the trade; seat 0 ends with lot 5.
  store(Item(0, 1, TRADE_ITEM_FUTURE_RENT, 4, 1 << 1));
  store(Item(0, 1, TRADE_ITEM_IMMUNITY, 4, 1 << 3));
  store(Item(0, 1, TRADE_ITEM_IMMUNITY, 2, 1 << 20));  // on lots seat 1 does not get: stays
  store(Item(1, 0, TRADE_ITEM_IMMUNITY, -2, 1 << 3));  // the second item of the pair on lot 3
  store(Item(1, 0, TRADE_ITEM_CASH, 100));
  const std::int32_t after[2] = {1 << 5, (1 << 1) | (1 << 3)};
  UDTRADE_DropSettledDeals(after);
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_IMMUNITY, 2, 1 << 20}, {1, 0, TRADE_ITEM_CASH, 100, 0}}));

  UDTRADE_ResetOffer();
  store(Item(0, 1, TRADE_ITEM_LOT, 6));
  store(Item(0, 1, TRADE_ITEM_LOT, 6 + 0));
  store(Item(0, 2, TRADE_ITEM_LOT, 6));
  store(Item(0, 1, TRADE_ITEM_JAIL_CARD, 0));
  store(Item(0, 1, TRADE_ITEM_LOT, 8));
  UDTRADE_TakeBackItem(TRADE_ITEM_LOT, 6);
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_JAIL_CARD, 0, 0}, {0, 1, TRADE_ITEM_LOT, 8, 0}}));
}

// ---- The trading seat and the start of a trade ----

TEST_F(Trade, TheTradingSeatIsALocalPersonStillPlaying) {
  const struct {
    const char* what;
    int seats;
    std::vector<int> people;
    std::vector<std::pair<int, int>> squares;
    int bar_player;
    int seat;
  } cases[] = {
      {"the bar's player first", 4, {1, 3}, {}, 3, 3},
      {"downwards from the bar's player", 4, {1}, {}, 3, 1},
      {"wrapping past seat 0", 4, {3}, {}, 1, 3},
      {"in jail still trades", 3, {2}, {{2, SQUARE_JAIL}}, 2, 2},
      {"out of the game does not", 3, {2}, {{2, SQUARE_OUT}}, 2, TRADE_NO_SEAT},
      {"the bank's panel starts from the last seat", 3, {0}, {}, IBAR_BANK, 0},
      {"before the bar has a player", 3, {2}, {}, -1, 2},
      {"no person here", 3, {}, {}, 0, TRADE_NO_SEAT},
      {"no seats", 0, {}, {}, 0, TRADE_NO_SEAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Seats(c.seats, c.people);
    for (auto [s, q] : c.squares) mirror_game_state.seats[s].square = q;
    ibar_player = c.bar_player;
    EXPECT_EQ(UDTRADE_FindTradingPlayer(), c.seat);
  }
}

TEST_F(Trade, StartingATradeNamesOnlyAPartnerThatPlays) {
  const struct {
    const char* what;
    int seats;
    std::vector<int> out;
    int partner;
    int line;
    int mode;
  } cases[] = {
      {"two seats: the other is the partner", 2, {}, 1, TRADE_LINE_PARTNER_SET, SCREEN_TRADE},
      {"three seats: the partner is chosen", 3, {}, TRADE_NO_SEAT, TRADE_LINE_CHOOSE_PARTNER, SCREEN_TRADE},
      {"two seats, the other out", 2, {1}, TRADE_NO_SEAT, 0, SCREEN_BOARD},
      {"one seat", 1, {}, TRADE_NO_SEAT, 0, SCREEN_BOARD},
      {"three seats, both others out", 3, {1, 2}, TRADE_NO_SEAT, 0, SCREEN_BOARD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Seats(c.seats, {0});
    for (int s : c.out) mirror_game_state.seats[s].square = SQUARE_OUT;
    UDBOARD_SetScreenMode(SCREEN_TRADE);
    UDTRADE_Update();  // the entry
    EXPECT_EQ(trade_partner, c.partner);
    EXPECT_EQ(trade_lines_played ? trade_last_line : 0, c.line);
    EXPECT_EQ(screen_mode, c.mode);
    if (c.mode == SCREEN_TRADE) {
      EXPECT_EQ(trade_proposer, 0);
      EXPECT_EQ(trade_sender_seat, 0);
      EXPECT_EQ(trade_pair_code, c.partner);  // 0 x 10 + partner
      EXPECT_EQ(trade_partner_list_open, c.partner == TRADE_NO_SEAT ? 1 : 0);
    } else {
      EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_SHOW_BOARD);
    }
  }
}

// Leaving the trade screen for the board, the status panel, the menu or an
// auction and coming back keeps the offer being built.
TEST_F(Trade, LeavingAndReturningKeepsTheOffer) {
  for (int away : {SCREEN_BOARD, SCREEN_STATUS_PANEL, SCREEN_GAME_MENU, SCREEN_AUCTION}) {
    SCOPED_TRACE(away);
    SetUp();
    Seats(2, {0});
    UDBOARD_SetScreenMode(SCREEN_TRADE);
    UDTRADE_Update();
    GameMessage m = Item(0, 1, TRADE_ITEM_CASH, 100);
    UDTRADE_StoreTradeItem(&m);
    UDBOARD_SetScreenMode(away);
    UDTRADE_Update();
    UDBOARD_SetScreenMode(SCREEN_TRADE);
    UDTRADE_Update();
    EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_CASH, 100, 0}}));
    EXPECT_EQ(trade_partner, 1);
    EXPECT_EQ(trade_sender_seat, 0);
  }
}

// ---- The host's trade as this machine sees it ----

// A person here proposes: the host opens the trade, names the person's seat
// editor, and the stored list leaves in order with one submit after it.
TEST_F(Trade, ALocalProposalIsSentWhenTheHostNamesItsEditor) {
  Seats(2, {0}, {1});
  UDBOARD_SetScreenMode(SCREEN_TRADE);
  UDTRADE_Update();
  auto store = [](GameMessage m) { UDTRADE_StoreTradeItem(&m); };
  store(Item(0, 1, TRADE_ITEM_LOT, 39));
  store(Item(1, 0, TRADE_ITEM_CASH, 300));
  store(Item(0, 1, TRADE_ITEM_JAIL_CARD, 1));
  UDTRADE_Propose();
  const std::vector<GameMessage> proposal = Posted();
  ASSERT_EQ(proposal.size(), 1u);
  EXPECT_EQ(proposal[0].code, ACTION_OPEN_TRADE);
  EXPECT_EQ(proposal[0].from, 0);
  EXPECT_EQ(proposal[0].i0, 1);
  Deliver(Note(NOTIFY_TRADE_OPEN, 0));
  EXPECT_EQ(trade_locked, 1);
  EXPECT_EQ(trade_offer_editable, 0);
  EXPECT_EQ(trade_item_count, 3) << "a local proposer's offer stays";
  EXPECT_TRUE(Posted().empty());
  Deliver(Note(NOTIFY_TRADE_EDITOR, 0));
  const std::vector<GameMessage> sent = Posted();
  ASSERT_EQ(sent.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].code, ACTION_SET_TRADE_ITEM);
    EXPECT_EQ(sent[i].from, 0);
    EXPECT_EQ(sent[i].to, SEAT_HOST);
  }
  EXPECT_EQ(sent[0].i3, 39);
  EXPECT_EQ(sent[1].i3, 300);
  EXPECT_EQ(sent[2].i2, TRADE_ITEM_JAIL_CARD);
  EXPECT_EQ(sent[3].code, ACTION_SUBMIT_TRADE);
  EXPECT_EQ(sent[3].i0, SUBMIT_TRADE_SUBMIT);
  EXPECT_EQ(sent[3].i1, 1);
  Deliver(Note(NOTIFY_TRADE_CLOSED, TRADE_OUTCOME_ACCEPTED));
  EXPECT_EQ(trade_last_line, TRADE_LINE_ACCEPTED);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(trade_item_count, 0);
  EXPECT_EQ(trade_proposer, TRADE_NO_SEAT);
  EXPECT_EQ(trade_offer_editable, 1);
  EXPECT_EQ(trade_locked, 0);
}

// A computer player's proposal: every machine shows the trade screen with
// the host's items, no local trade is started on entry, the person here is
// asked on the control bar, and a rejection goes back to the board.
TEST_F(Trade, AComputerProposalIsShownAndAnsweredHere) {
  Seats(3, {0}, {1, 2});
  Deliver(Note(NOTIFY_TRADE_OPEN, 2));
  EXPECT_EQ(screen_mode, SCREEN_TRADE);
  EXPECT_EQ(trade_proposer_is_computer, 1);
  Deliver(Note(NOTIFY_TRADE_ITEM, 2, 0, TRADE_ITEM_LOT, 37));
  Deliver(Note(NOTIFY_TRADE_ITEM, 0, 2, TRADE_ITEM_CASH, 250));
  EXPECT_EQ(trade_partner, 0);
  EXPECT_EQ(trade_pair_code, 20);
  UDTRADE_Update();  // the entry
  EXPECT_EQ(trade_item_count, 2) << "no local trade replaced the shown one";
  EXPECT_EQ(trade_partner_list_open, 0);
  Deliver(Note(NOTIFY_TRADE_EDITOR, 2));
  EXPECT_TRUE(Posted().empty()) << "a computer seat edits on the host";
  Deliver(Note(NOTIFY_TRADE_REVIEW, 1 << 0, (1 << 0) | (1 << 2)));
  EXPECT_EQ(ibar_requested_state, IBAR_TRADE_REVIEW);
  EXPECT_EQ(ibar_requested_player, 0);
  EXPECT_EQ(ibar_state, IBAR_TRADE_REVIEW);
  EXPECT_EQ(trade_last_line, TRADE_LINE_COMPUTER_WAITS);
  Deliver(Note(NOTIFY_TRADE_CLOSED, TRADE_OUTCOME_REJECTED));
  EXPECT_EQ(trade_last_line, TRADE_LINE_REJECTED);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(trade_item_count, 0);
}

// A trade between two computer seats in the person's turn: the bar shows the
// deciding computer's answers (their inactive look), and once the host names
// an editor again the review is over: the person's bar never shows answers
// to a trade that is not the person's.
TEST_F(Trade, AReviewBetweenComputersNeverLightsThePersonsAnswers) {
  Seats(3, {0}, {1, 2});
  mirror_game_state.current_seat = 0;
  ibar_follows_game = 1;
  UDIBAR_SetIbarState(IBAR_END_TURN, 0);
  UDIBAR_AdoptRequestedState();
  Deliver(Note(NOTIFY_TRADE_OPEN, 1));
  Deliver(Note(NOTIFY_TRADE_ITEM, 1, 2, TRADE_ITEM_LOT, 37));
  Deliver(Note(NOTIFY_TRADE_ITEM, 2, 1, TRADE_ITEM_CASH, 250));
  Deliver(Note(NOTIFY_TRADE_EDITOR, 1));
  Deliver(Note(NOTIFY_TRADE_REVIEW, 1 << 2, (1 << 1) | (1 << 2)));
  UDIBAR_AdoptRequestedState();
  EXPECT_EQ(ibar_state, IBAR_TRADE_REVIEW);
  EXPECT_EQ(ibar_player, 2) << "the deciding computer's bar";
  // The computer counters: the host names it the editor.
  Deliver(Note(NOTIFY_TRADE_EDITOR, 2));
  UDIBAR_AdoptRequestedState();
  EXPECT_FALSE(ibar_state == IBAR_TRADE_REVIEW && UDIBAR_IsLocalHuman(ibar_player))
      << "the person's bar shows the answers of seat " << ibar_player;
  EXPECT_EQ(ibar_requested_player, 0) << "the bar goes back to the current seat";
  Deliver(Note(NOTIFY_TRADE_REVIEW, 1 << 1, (1 << 1) | (1 << 2)));
  UDIBAR_AdoptRequestedState();
  EXPECT_EQ(ibar_state, IBAR_TRADE_REVIEW);
  EXPECT_EQ(ibar_player, 1);
}

// The host repeats its review while it waits: one waiting line each 5000 ms.
TEST_F(Trade, WaitingLinesPlayAtMostOncePerInterval) {
  Seats(2, {0}, {1});
  Deliver(Note(NOTIFY_TRADE_OPEN, 1));
  Deliver(Note(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_LOT, 37));
  std::vector<std::uint32_t> heard;
  for (std::uint32_t t = 0; t <= 12000; t += 1000) {
    timers_clock = kStart + t;
    const int before = trade_lines_played;
    Deliver(Note(NOTIFY_TRADE_REVIEW, 1 << 0));
    if (trade_lines_played != before) heard.push_back(t);
  }
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{0, 6000, 12000}));
}

// A counter-offer made here keeps the items with the sides swapped and the
// items sent from the new proposer; one made elsewhere returns to the board.
TEST_F(Trade, ACounterOfferKeepsTheItemsOnlyWhereItIsMade) {
  for (bool here : {true, false}) {
    SCOPED_TRACE(here ? "here" : "elsewhere");
    SetUp();
    Seats(2, here ? std::vector<int>{0} : std::vector<int>{}, {1});
    Deliver(Note(NOTIFY_TRADE_OPEN, 1));
    Deliver(Note(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_LOT, 37));
    Deliver(Note(NOTIFY_TRADE_ITEM, 0, 1, TRADE_ITEM_CASH, 200));
    UDTRADE_Update();
    Deliver(Note(NOTIFY_TRADE_CLOSED, TRADE_OUTCOME_COUNTER));
    EXPECT_EQ(trade_offer_editable, 1);
    EXPECT_EQ(trade_locked, 0);
    if (here) {
      EXPECT_EQ(screen_mode, SCREEN_TRADE);
      EXPECT_EQ(trade_proposer, 0);
      EXPECT_EQ(trade_partner, 1);
      EXPECT_EQ(trade_pair_code, 1);
      EXPECT_EQ(trade_sender_seat, 0);
      EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_TRADE);
      EXPECT_EQ(List(), (std::vector<Held>{{1, 0, TRADE_ITEM_LOT, 37, 0}, {0, 1, TRADE_ITEM_CASH, 200, 0}}));
      for (int i = 0; i < trade_item_count; ++i) EXPECT_EQ(trade_items[i].from, 0);
      // Leaving and coming back keeps the counter-offer.
      UDBOARD_SetScreenMode(SCREEN_BOARD);
      UDTRADE_Update();
      UDBOARD_SetScreenMode(SCREEN_TRADE);
      UDTRADE_Update();
      EXPECT_EQ(trade_item_count, 2);
    } else {
      EXPECT_EQ(screen_mode, SCREEN_BOARD);
      EXPECT_EQ(trade_item_count, 0);
      EXPECT_EQ(trade_proposer, TRADE_NO_SEAT);
      // A trade started here later is editable and its own.
      UDTRADE_Update();  // a frame on the board
      seat_is_local[0] = local_human_seats[0] = 1;
      UDBOARD_SetScreenMode(SCREEN_TRADE);
      UDTRADE_Update();
      EXPECT_EQ(trade_proposer, 0);
      EXPECT_EQ(trade_partner, 1);
      EXPECT_EQ(trade_item_count, 0);
    }
  }
}

// Seats from notifications index and shift nothing outside 0-5.
TEST_F(Trade, SeatsOutsideTheTableAreIgnored) {
  Seats(3, {0}, {1});
  const GameMessage notes[] = {
      Note(NOTIFY_TRADE_OPEN, 9),
      Note(NOTIFY_TRADE_OPEN, -1),
      Note(NOTIFY_TRADE_EDITOR, 6),
      Note(NOTIFY_TRADE_EDITOR, 1 << 20),
      Note(NOTIFY_TRADE_ITEM, 0, 77, TRADE_ITEM_LOT, 5),
      Note(NOTIFY_TRADE_ITEM, -5, 1, TRADE_ITEM_CASH, 5),
  };
  for (const GameMessage& m : notes) {
    SCOPED_TRACE(std::to_string(m.code) + " " + std::to_string(m.i0) + " " + std::to_string(m.i1));
    Deliver(m);
    EXPECT_EQ(trade_proposer, TRADE_NO_SEAT);
    EXPECT_EQ(trade_partner, TRADE_NO_SEAT);
    EXPECT_EQ(trade_item_count, 0);
    EXPECT_EQ(screen_mode, SCREEN_BOARD);
  }
  EXPECT_TRUE(Posted().empty());
  // A review before any partner is known asks nobody here.
  Deliver(Note(NOTIFY_TRADE_REVIEW, 0xFF));
  EXPECT_EQ(local_player, SEAT_NONE);
}

// A party that leaves the game while the screen shows ends the trade here.
TEST_F(Trade, APartyLeavingTheGameEndsTheScreen) {
  Seats(2, {0});
  UDBOARD_SetScreenMode(SCREEN_TRADE);
  UDTRADE_Update();
  ASSERT_EQ(trade_partner, 1);
  mirror_game_state.seats[1].square = SQUARE_OUT;
  UDTRADE_Redraw();
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(trade_proposer, TRADE_NO_SEAT);
}

TEST_F(Trade, ResultsOfAResetAndOfAProposal) {
  Seats(2, {0});
  UDBOARD_SetScreenMode(SCREEN_TRADE);
  UDTRADE_Update();
  GameMessage m = Item(0, 1, TRADE_ITEM_LOT, 3);
  UDTRADE_StoreTradeItem(&m);
  trade_buttons_lit = 1;
  trade_keypad_open = 1;
  Deliver(Note(NOTIFY_ACTION_RESULT, ACTION_OPEN_TRADE, 1, 0));
  EXPECT_EQ(trade_buttons_lit, 0);
  EXPECT_EQ(trade_keypad_open, 0);
  EXPECT_EQ(trade_item_count, 1);
  Deliver(Note(NOTIFY_ACTION_RESULT, ACTION_RESET_GAME, 1, 0));
  EXPECT_EQ(trade_item_count, 0);
  EXPECT_EQ(trade_sender_seat, TRADE_NO_SENDER);
  EXPECT_EQ(trade_proposer, TRADE_NO_SEAT);
}

// ---- The view the screen draws ----

TEST_F(Trade, DeedPicturesOnlyForSquaresThatCanBeOwned) {
  EXPECT_EQ(UDTRADE_DeedPicture(1, false), TRADE_DEED_PICTURES);
  EXPECT_EQ(UDTRADE_DeedPicture(39, true), TRADE_MORTGAGED_DEED_PICTURES + 27);
  for (int square : {0, 2, 4, 7, 10, 30, SQUARE_JAIL, SQUARE_OUT, -1, 42, 1000}) {
    SCOPED_TRACE(square);
    EXPECT_EQ(UDTRADE_DeedPicture(square, false), 0u);
    EXPECT_EQ(UDTRADE_SquareSlot(square), -1);
  }
}

// Every deed of every stack lies inside its area, and every area inside
// the 800 x 600 units, however many colour groups a stack shows.
TEST_F(Trade, DeedsStayInsideTheirAreas) {
  screen_mode = SCREEN_TRADE;
  UDTRADE_InitStacks();
  for (int area = 0; area < TRADE_AREAS; ++area) {
    EXPECT_GE(trade_area_origin[area][0], 0);
    EXPECT_LE(trade_area_origin[area][0] + TRADE_AREA_W, 800);
    EXPECT_LE(trade_area_origin[area][1] + TRADE_AREA_H, 600);
    // One group more each time, in board order: 1 to 11 columns.
    std::int32_t mask = 0;
    for (int q = 0; q < GAME_SQUARES; ++q) {
      if (!lot_bit_table[q]) continue;
      mask |= lot_bit_table[q];
      DeedStack& st = trade_stacks[area];
      UDTRADE_ClearStack(&st);
      UDTRADE_GroupStack(mask, 0, &st);
      for (int r = 0; r <= q; ++r) {
        if (!(mask & lot_bit_table[r])) continue;
        UDTRADE_GroupColumnLayout(&st, UDTRADE_SquareSlot(r), r);
        SCOPED_TRACE("area " + std::to_string(area) + " square " + std::to_string(r) + " of " +
                     std::to_string(st.column_count) + " groups");
        EXPECT_GE(st.rect[r][0], 0);
        EXPECT_LE(st.rect[r][2], TRADE_AREA_W);
        EXPECT_GE(st.rect[r][1], 0);
        EXPECT_LE(st.rect[r][3], TRADE_AREA_H);
      }
    }
  }
  // An offer that fits one row stands side by side in strip order; more
  // close up by colour group: two groups 81 units apart.
  DeedStack& offer = trade_stacks[TRADE_AREA_PROPOSER_OFFERS];
  const auto lay_out = [&offer](std::initializer_list<int> squares) {
    std::int32_t mask = 0;
    for (int q : squares) mask |= lot_bit_table[q];
    UDTRADE_ClearStack(&offer);
    UDTRADE_GroupStack(mask, 0, &offer);
    for (int q : squares) UDTRADE_GroupColumnLayout(&offer, UDTRADE_SquareSlot(q), q);
  };
  lay_out({1, 39});
  EXPECT_EQ(offer.column_count, 2);
  EXPECT_EQ(offer.rect[39][0] - offer.rect[1][0], 37);
  EXPECT_EQ(offer.rect[39][1], offer.rect[1][1]);
  lay_out({6, 8, 9, 11, 13, 14});
  EXPECT_EQ(offer.column_count, 2);
  EXPECT_EQ(offer.rect[11][0] - offer.rect[6][0], 163 / 2);  // both in row 2 of their group
  screen_mode = SCREEN_BOARD;
}

// Lots of three groups, cash both ways and a jail card: holdings lose what
// is offered, the card shows in the offer, the plates' values follow.
TEST_F(Trade, TheViewFollowsTheOffer) {
  Seats(2, {0});
  mirror_game_state.seats[1].cash = 900;
  for (int q : {1, 3, 6, 8}) mirror_game_state.lots[q].owner = 0;
  for (int q : {37, 39, 11}) mirror_game_state.lots[q].owner = 1;
  mirror_game_state.lots[3].mortgaged = 1;
  mirror_game_state.decks[1].jail_card_holder = 0;
  mirror_game_state.deals[0] = DealRecord{lot_bit_table[37], 0, 1, DEAL_IMMUNITY, 0, 3};
  mirror_game_state.rules.future_rent_deals = mirror_game_state.rules.immunity_deals = 1;
  UDBOARD_SetScreenMode(SCREEN_TRADE);
  UDTRADE_Update();
  auto store = [](GameMessage m) { UDTRADE_StoreTradeItem(&m); };
  store(Item(0, 1, TRADE_ITEM_LOT, 3));
  store(Item(0, 1, TRADE_ITEM_LOT, 6));
  store(Item(1, 0, TRADE_ITEM_LOT, 39));
  store(Item(0, 1, TRADE_ITEM_CASH, 100));
  store(Item(1, 0, TRADE_ITEM_CASH, 250));  // one cash item: the partner's replaces it
  store(Item(0, 1, TRADE_ITEM_JAIL_CARD, 1));
  store(Item(1, 0, TRADE_ITEM_FUTURE_RENT, 2, lot_bit_table[11]));
  UDTRADE_Redraw();
  const TradeView& v = trade_view;
  EXPECT_EQ(v.holds[0], lot_bit_table[1] | lot_bit_table[8]);
  EXPECT_EQ(v.offers[0], lot_bit_table[6]);
  EXPECT_EQ(v.offers_mortgaged[0], lot_bit_table[3]);
  EXPECT_EQ(v.holds[1], lot_bit_table[37] | lot_bit_table[11]);
  EXPECT_EQ(v.offers[1], lot_bit_table[39]);
  EXPECT_EQ(v.jail_card_state[1], TRADE_OFFERED_BY_PROPOSER);
  EXPECT_EQ(v.jail_card_state[0], 0);
  EXPECT_EQ(v.cash_offered[0], 0);
  EXPECT_EQ(v.cash_offered[1], 250);
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PROPOSER], 1500 + 250);
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PARTNER], 900 - 250);
  EXPECT_EQ(v.deal_flags[TRADE_FLAGS_IMMUNITY], TRADE_HELD_BY_PARTNER);
  EXPECT_EQ(v.deal_flags[TRADE_FLAGS_FUTURE_RENT], TRADE_OFFERED_BY_PARTNER);
  // A future-rent deal on a lot that ends with its receiver is dropped.
  store(Item(1, 0, TRADE_ITEM_FUTURE_RENT, 2, lot_bit_table[39]));
  const int before = trade_item_count;
  UDTRADE_Redraw();
  EXPECT_EQ(trade_item_count, before - 1);
  // Outside the screen nothing shows.
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  UDTRADE_Update();
  EXPECT_EQ(trade_view.holds[0], 0);
}

}  // namespace
