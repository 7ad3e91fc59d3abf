#include <cstring>
#include <string>
#include <vector>

#include "game/core/Options.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"
#include "game/core/Lang.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTABS.h"
#include "game_fixture.h"

namespace {

class Notify : public GameCore {
 protected:
  void SetUp() override {
    GameCore::SetUp();
    UDCHAT_Create();
    mirror_game_state.seat_count = 3;
  }
  static GameMessage Note(int code, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::int32_t i3 = 0,
                          const char16_t* text = nullptr) {
    GameMessage m = GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, i0, i1, i2, i3);
    GAME_SetMessageText(&m, text);
    return m;
  }
  static void SeatInfo(int seat, int token, int colour, int kind, const char16_t* name) {
    GameMessage m = Note(NOTIFY_SEAT_INFO, seat, token, colour, kind, name);
    GAME_HandleNotification(&m);
  }
  // The roster's invariants: each seat held by at most one entry, and a
  // local seat is either a person's or a computer's.
  static void CheckRoster() {
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      int holders = 0;
      for (int e = 0; e < roster_count; ++e) holders += roster_seats[e] == s;
      EXPECT_LE(holders, 1) << s;
      EXPECT_EQ(seat_is_local[s] != 0, holders == 1) << s;
      if (seat_is_local[s]) {
        EXPECT_NE(local_human_seats[s], computer_seats[s]) << s;
      }
    }
  }
};

TEST_F(Notify, SeatInfoClaimsAndReleasesSeatsByName) {
  GAME_AddRosterPlayer(u"Ann", 3, 1, 0, 0);
  GAME_AddRosterPlayer(u"Bot", 4, 2, 2, 0);
  TakeAll();
  SeatInfo(0, 3, 1, 0, u"Ann");
  CheckRoster();
  EXPECT_TRUE(seat_is_local[0] && local_human_seats[0] && !computer_seats[0]);
  EXPECT_EQ(std::u16string(mirror_game_state.seats[0].name), u"Ann");
  SeatInfo(1, 4, 2, 2, u"Bot");
  CheckRoster();
  EXPECT_TRUE(seat_is_local[1] && computer_seats[1] && !local_human_seats[1]);
  // The same again changes nothing; a new seat for the name moves it.
  SeatInfo(0, 3, 1, 0, u"Ann");
  CheckRoster();
  SeatInfo(2, 3, 1, 0, u"Ann");
  CheckRoster();
  EXPECT_FALSE(seat_is_local[0]);
  EXPECT_TRUE(seat_is_local[2]);
  // A name that is not ours: the seat is no longer played here.
  SeatInfo(1, 4, 2, 0, u"Carl");
  CheckRoster();
  EXPECT_FALSE(seat_is_local[1]);
  EXPECT_FALSE(computer_seats[1]);
  // Seat numbers beyond the seats are ignored.
  SeatInfo(6, 1, 1, 0, u"Ann");
  SeatInfo(-1, 1, 1, 0, u"Ann");
  CheckRoster();
  EXPECT_TRUE(NET_QueueCount() == 0);
}

TEST_F(Notify, RefusedRequestsRemoveUnseatedNames) {
  GAME_AddRosterPlayer(u"Ann", 1, 1, 0, 0);
  GAME_AddRosterPlayer(u"Bea", 2, 2, 0, 0);
  SeatInfo(0, 2, 2, 0, u"Bea");
  GameMessage refused = Note(NOTIFY_TEXT, 1, 0, 0, 0, u"Ann");
  GAME_HandleNotification(&refused);
  EXPECT_EQ(roster_count, 1);
  refused = Note(NOTIFY_TEXT, 2, 0, 0, 0, u"Bea");  // seated: kept
  GAME_HandleNotification(&refused);
  EXPECT_EQ(roster_count, 1);
  CheckRoster();
}

TEST_F(Notify, AddingPlayers) {
  GAME_AddRosterPlayer(u"Ann", 1, 1, 0, 0);
  GAME_AddRosterPlayer(u"Ann", 1, 1, 0, 0);
  EXPECT_EQ(roster_count, 1);
  std::vector<GameMessage> posts = TakeAll();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].code, ACTION_SET_SEAT);
  EXPECT_EQ(posts[0].from, SEAT_UNSEATED);
  EXPECT_EQ(posts[0].i0, SEAT_NONE);
  GAME_AddRosterPlayer(std::u16string(40, u'x').c_str(), 1, 1, 0, 0);
  GAME_AddRosterPlayer(u"", 1, 1, 0, 0);
  EXPECT_EQ(roster_count, 1);
  EXPECT_EQ(NET_QueueCount(), 0u);

  // Take-over prefers a computer seat on the board playing the wanted token.
  SeatRecord* seats = mirror_game_state.seats;
  seats[0].kind = 0;
  seats[1].kind = 2, seats[1].token = 3, seats[1].square = 5;
  seats[2].kind = 1, seats[2].token = 5, seats[2].square = 9;
  GAME_AddRosterPlayer(u"Dee", 5, 0, 0, 1);
  posts = TakeAll();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].i0, 2);
  // A computer seat of the name comes before any token.
  std::memcpy(seats[1].name, u"Eve", sizeof u"Eve");
  GAME_AddRosterPlayer(u"Eve", 5, 0, 0, 1);
  posts = TakeAll();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].i0, 1);
}

// A seat whose machine left went to the host's computer players under its
// name; when that machine takes it back, the host no longer plays it.
TEST_F(Notify, TheHostLetsGoOfASeatAnotherMachineTookBackUnderItsName) {
  is_host = 1;
  GameMessage name = Note(NOTIFY_SEAT_NAME, 1, 0, 0, 0, u"Bo");
  GAME_HandleNotification(&name);
  SeatInfo(1, 2, 2, 3, u"Bo");
  ASSERT_TRUE(seat_is_local[1] && computer_seats[1]);
  PeerAddress back;
  back.kind = PEER_TCP;
  back.id = 3;
  seat_addresses[1] = back;
  SeatInfo(1, 2, 2, 0, u"Bo");
  CheckRoster();
  EXPECT_FALSE(seat_is_local[1]);
  EXPECT_FALSE(local_human_seats[1]);
  EXPECT_FALSE(computer_seats[1]);
  seat_addresses[1] = PeerAddress{};
  TakeAll();
}

TEST_F(Notify, BoardSnapshotRewritesOnlyWhatItCarries) {
  mirror_game_state.decks[0].count = 9;
  mirror_game_state.decks[0].cards[0] = 4;
  mirror_game_state.lots[39].receiver = 2;
  BoardSnapshot s;
  s.cash[1] = 700;
  s.owned_mask[1] = lot_bit_table[1] | lot_bit_table[39];
  s.mortgaged_mask = lot_bit_table[39];
  s.square[1] = 39;
  s.level[1] = 2;
  s.jail_card_holder[0] = 1;
  s.jail_card_holder[1] = SEAT_NONE;
  s.current_seat = 1;
  GameMessage m = Note(NOTIFY_BOARD_SNAPSHOT);
  GAME_WriteBoardSnapshot(s, m.text);
  GAME_HandleNotification(&m);
  const GameState& g = mirror_game_state;
  EXPECT_EQ(g.current_seat, 1);
  EXPECT_EQ(g.lots[1].owner, 1);
  EXPECT_EQ(g.lots[1].level, 2);
  EXPECT_EQ(g.lots[39].owner, 1);
  EXPECT_EQ(g.lots[39].mortgaged, 1);
  EXPECT_EQ(g.lots[39].receiver, 2);
  EXPECT_EQ(g.lots[3].owner, SEAT_NONE);
  EXPECT_EQ(g.seats[1].cash, 700);
  EXPECT_EQ(g.seats[1].square, 39);
  EXPECT_EQ(g.decks[0].jail_card_holder, 1);
  EXPECT_EQ(g.decks[0].count, 9);
  EXPECT_EQ(g.decks[0].cards[0], 4);
}

// A snapshot is checked like every other notification from the host: a
// seat, square or level out of range is not applied.
TEST_F(Notify, BoardSnapshotValuesOutOfRangeAreNotApplied) {
  GameState& g = mirror_game_state;
  g.current_seat = 2;
  g.seats[1].square = 12;
  g.decks[1].jail_card_holder = 3;
  BoardSnapshot s;
  s.current_seat = 200;
  s.square[1] = 1000000;
  s.square[2] = -1;
  s.square[3] = SQUARE_OUT;
  s.level[4] = 6;
  s.level[5] = 255;
  s.level[6] = 5;
  s.jail_card_holder[0] = SEAT_NONE;
  s.jail_card_holder[1] = 99;
  GameMessage m = Note(NOTIFY_BOARD_SNAPSHOT);
  GAME_WriteBoardSnapshot(s, m.text);
  GAME_HandleNotification(&m);
  EXPECT_EQ(g.current_seat, 2);
  EXPECT_EQ(g.seats[1].square, 12);
  EXPECT_GE(g.seats[2].square, 0);
  EXPECT_EQ(g.seats[3].square, SQUARE_OUT);
  EXPECT_EQ(g.lots[4].level, 0);
  EXPECT_EQ(g.lots[5].level, 0);
  EXPECT_EQ(g.lots[6].level, 5);
  EXPECT_EQ(g.decks[0].jail_card_holder, SEAT_NONE);
  EXPECT_EQ(g.decks[1].jail_card_holder, 3);
}

TEST_F(Notify, GameOverIsShownOnce) {
  game_running = 1;
  std::memcpy(mirror_game_state.seats[1].name, u"Win", 8);
  GameMessage m = Note(NOTIFY_GAME_OVER, 1, 5000);
  GAME_HandleNotification(&m);
  EXPECT_EQ(game_running, 0);
  EXPECT_EQ(ibar_requested_state, IBAR_GAME_OVER);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  ibar_requested_state = 0;
  GAME_HandleNotification(&m);
  EXPECT_EQ(ibar_requested_state, 0);
  m.i0 = 99;  // a winner that is no seat is not looked up
  game_running = 1;
  GAME_HandleNotification(&m);
  EXPECT_EQ(ibar_requested_state, IBAR_GAME_OVER);
}

TEST_F(Notify, ChatLinesForThisMachineOnly) {
  seat_is_local[1] = 1;
  auto chat = [](std::int32_t target, std::size_t bytes, bool terminated) {
    GameMessage m = Note(NOTIFY_CHAT, target, 0);
    m.blob = GAME_BlockAlloc(bytes);
    m.blob_size = static_cast<std::uint32_t>(bytes);
    auto* p = static_cast<std::uint8_t*>(GAME_BlockLock(m.blob));
    for (std::size_t i = 0; i + 1 < bytes; i += 2) p[i] = 'a';
    if (terminated) p[bytes - 2] = 0;
    GAME_HandleNotification(&m);
    GAME_BlockUnlock(m.blob);
    NET_FreeMessageBlob(&m);
  };
  chat(2, 8, true);  // a seat of another machine
  EXPECT_EQ(UDCHAT_LineCount(), 0);
  chat(1, 8, true);
  chat(SEAT_ALL, 7, false);  // no terminator, odd size: bounded by the block
  ASSERT_EQ(UDCHAT_LineCount(), 2);
  // Sent by seat 0: privately to the local seat 1, then to everyone.
  const std::u16string name(mirror_game_state.seats[0].name);
  EXPECT_EQ(std::u16string(UDCHAT_GetLine(0)), name + u": " + LANG_GetText(3106) + u" aaa");
  EXPECT_EQ(std::u16string(UDCHAT_GetLine(1)), name + u": aaa");
}

TEST_F(Notify, NetworkNoticesAreShownInTheChatPanel) {
  GAME_NetworkNotice(515, 3, 0, 0, u"host");
  ASSERT_EQ(UDCHAT_LineCount(), 1);
  // This notice, its values put in: with no texts loaded, the stand-in of
  // text 515 lists them.
  const std::u16string line(UDCHAT_GetLine(0));
  for (const std::u16string part : {u"#515 ", u"(1:3, 2:0, 3:0, A:host,"})
    EXPECT_NE(line.find(part), std::u16string::npos) << std::string(line.begin(), line.end());
}

TEST_F(Notify, RulesFromTheHostReachTheMirror) {
  HouseRules r;
  OPTS_SetDefaultRules(&r);
  r.start_cash = 2000;
  r.future_rent_deals = r.immunity_deals = 1;
  GameMessage m = Note(NOTIFY_RULES, SEAT_NONE, 0, 1);
  ASSERT_TRUE(OPTS_AttachRulesBlob(&r, &m));
  GAME_HandleNotification(&m);
  EXPECT_EQ(mirror_game_state.rules, r);
  NET_FreeMessageBlob(&m);

  // i2 0: both deal rules off; a broken block leaves the other rules.
  m = Note(NOTIFY_RULES, SEAT_NONE, 0, 0);
  m.blob = GAME_BlockAlloc(16);
  m.blob_size = 16;
  GAME_HandleNotification(&m);
  NET_FreeMessageBlob(&m);
  EXPECT_EQ(mirror_game_state.rules.start_cash, 2000);
  EXPECT_EQ(mirror_game_state.rules.future_rent_deals, 0);
  EXPECT_EQ(mirror_game_state.rules.immunity_deals, 0);
}

TEST_F(Notify, NewGameResetsThePerGameState) {
  mirror_game_state.deals[3] = DealRecord{1, 0, 2, DEAL_IMMUNITY, 0, 3};
  // What the scene kept of the game before: the last mover at its square's
  // front, a token in a slot of square 7, a board view drawn.
  slot_shuffle_player = 1;
  scene_slots[7][0] = 2;
  board_view_slots[0].view = 15;
  GameMessage m = Note(NOTIFY_GAME_STARTED);
  GAME_HandleNotification(&m);
  EXPECT_EQ(slot_shuffle_player, -1) << "nobody stands at the start square's front";
  EXPECT_EQ(scene_slots[7][0], -1);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(scene_slots[0][s], 2 - s) << "every token in a slot of the start square";
  for (const BoardViewSlot& s : board_view_slots) EXPECT_EQ(s.view, -1);
  EXPECT_EQ(mirror_game_state.deals[3].receiver, SEAT_NONE);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(ibar_follows_game, 1);
  EXPECT_EQ(ibar_player_remote, 1);
}

// A seat count of 0 sets a new game up: the bar, the tabs and the game flags
// start afresh and the front end shows; the same count again does nothing
// unless a new game was asked for; i1 1 keeps the screen; a later count is an
// ordinary change of the roster.
TEST_F(Notify, ASeatCountOfNoneSetsANewGameUpOnTheFrontEnd) {
  auto in_a_game = [] {
    game_running = 1;
    turns_started = 1;
    screen_mode = SCREEN_BOARD;
    UDIBAR_SetIbarState(IBAR_GAME_OVER, 1);
    ibar_follows_game = 0;
    prompted_card = 4;
    hovered_strip_lot = 3;
    status_tab = 2;
    front_requested_screen = front_screen;
    front_roster_changed = 0;
  };
  auto count = [](std::int32_t seats, std::int32_t keep_screen = 0) {
    GameMessage m = Note(NOTIFY_SEAT_COUNT, seats, keep_screen);
    GAME_HandleNotification(&m);
  };
  count(0);  // the set-up at start-up
  in_a_game();
  UDFRONT_RegisterPlayerRecords();  // the game started
  count(0);
  EXPECT_EQ(game_running, 0);
  EXPECT_EQ(turns_started, 0);
  EXPECT_EQ(last_seat_count, 0);
  EXPECT_EQ(ibar_requested_state, IBAR_IDLE);
  EXPECT_EQ(ibar_follows_game, 1);
  EXPECT_EQ(prompted_card, -1);
  EXPECT_EQ(hovered_strip_lot, -1);
  EXPECT_EQ(status_tab, 0);
  EXPECT_EQ(screen_mode, SCREEN_FRONT_END);
  EXPECT_EQ(front_requested_screen, FRONT_MAIN) << "the hall of fame, passed by without player records";
  EXPECT_EQ(mirror_game_state.seat_count, 0);

  in_a_game();
  count(0);
  EXPECT_EQ(game_running, 1) << "a repeated count is not acted on";
  EXPECT_EQ(turns_started, 0) << "but the turns start afresh";
  EXPECT_EQ(screen_mode, SCREEN_BOARD);

  in_a_game();
  game_reset_requested = 1;
  count(0);
  EXPECT_EQ(game_reset_requested, 0);
  EXPECT_EQ(game_running, 0) << "a new game asked for here acts on the same count";
  EXPECT_EQ(screen_mode, SCREEN_FRONT_END);

  in_a_game();
  game_reset_requested = 1;
  count(0, 1);
  EXPECT_EQ(game_running, 0);
  EXPECT_EQ(ibar_requested_state, IBAR_IDLE);
  EXPECT_EQ(screen_mode, SCREEN_BOARD) << "i1 1 keeps the screen";

  in_a_game();
  count(3);
  EXPECT_EQ(front_roster_changed, 1);
  EXPECT_EQ(game_running, 1) << "a roster change resets nothing";
  ibar_follows_game = 0;
  SeatInfo(0, 3, 1, 0, u"Ann");
  EXPECT_EQ(ibar_follows_game, 1) << "the bar follows the new seats";
  game_running = 0;
  last_seat_count = -1;
}

// The program lets the sound module cut the board camera: a house built
// shows its square in the close view.
TEST_F(Notify, AHouseBuiltShowsItsSquareClose) {
  GAME_InstallSoundQueries();
  constexpr int kSquare = 6;
  mirror_game_state.lots[kSquare].owner = 0;
  current_camera_preset = CAMERA_PRESET_DEFAULT;
  camera_path.now_tick = camera_path.end_tick;  // the camera rests
  camera_fixed = camera_wandering = camera_user_control = 0;
  temp_view_state = 0;
  GameMessage m = Note(NOTIFY_LOT_BUILDINGS, kSquare, 1, 5);
  GAME_HandleNotification(&m);
  EXPECT_EQ(current_camera_preset, UDSCENE_GetCloseCamera(kSquare));
  EXPECT_EQ(temp_view_state, 1);
  EXPECT_EQ(temp_view_return_preset, CAMERA_PRESET_DEFAULT);
  temp_view_state = 0;
}

// A closed trade's marks and pending deals go; a live deal stays.
TEST_F(Notify, TradeResetsOfTheMirror) {
  const auto mark = [] {
    mirror_game_state.lots[5].receiver = 1;
    mirror_game_state.seats[2].trade_cash[0] = 50;
    mirror_game_state.decks[1].jail_card_receiver = 0;
    mirror_game_state.deals[0] = DealRecord{1, 0, 2, DEAL_IMMUNITY, 1, 3};
    mirror_game_state.deals[1] = DealRecord{1, 0, 2, DEAL_IMMUNITY, 0, 3};
  };
  const auto expect_cleared = [](const char* by) {
    SCOPED_TRACE(by);
    EXPECT_EQ(mirror_game_state.deals[0].receiver, SEAT_NONE);
    EXPECT_EQ(mirror_game_state.deals[1].receiver, 2);
    EXPECT_EQ(mirror_game_state.lots[5].receiver, SEAT_NONE);
    EXPECT_EQ(mirror_game_state.seats[2].trade_cash[0], 0);
    EXPECT_EQ(mirror_game_state.decks[1].jail_card_receiver, SEAT_NONE);
  };
  mark();
  GameMessage closed = Note(NOTIFY_TRADE_CLOSED, 1);
  GAME_HandleNotification(&closed);
  expect_cleared("the close");
  mark();
  GAME_ClearTradeMarks();
  expect_cleared("the named call");
}

TEST_F(Notify, ActingSeatChoice) {
  local_human_seats[1] = local_human_seats[2] = 1;
  seat_is_local[1] = seat_is_local[2] = 1;
  GAME_SelectLocalPlayerInMask(0b100);
  EXPECT_EQ(local_player, 2);
  GAME_SelectLocalPlayerInMask(0b001);
  EXPECT_EQ(local_player, SEAT_NONE);
  EXPECT_EQ(GAME_SelectLocalPlayer(1), 1);
  EXPECT_EQ(local_player, 1);
  GAME_SelectLocalPlayer(7);
  EXPECT_EQ(local_player, SEAT_NONE);
  EXPECT_EQ(GAME_FirstLocalSeat(), 1);
}

}  // namespace
