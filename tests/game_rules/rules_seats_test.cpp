// Seats joining, changing and leaving, the rules agreement, the turn start,
// the hand-over to a computer player and the full state.
#include <string>
#include <vector>

#include "game/core/GameNotify.h"
#include "game/core/Options.h"
#include "game/rules/RuleSeats.h"
#include "platform/bytes.h"
#include "platform/wstr.h"
#include "rules_fixture.h"

namespace {

// Plays the life of a seat as messages to the rules host, then checks host_game_state and the
// notices sent out. The lobby tests send ACTION_SET_SEAT to join, change or leave, and the
// agreement tests add the start request and rule proposals on top of three joined seats. The later
// tests begin with a running game and cover the turn start, the hand-over to a computer or a
// person, and the full state sent to a seat. The host's state and the flags for local and computer
// seats are globals shared by the tests, so a fixture has to put the flags back when it ends.
class Lobby : public ::testing::Test {
 protected:
  void SetUp() override { host = std::make_unique<rules_test::RulesHost>(3); }
  void TearDown() override {
    // These flags are globals that outlive the host. A seat marked local in one test would
    // otherwise still be local in the next.
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = computer_seats[s] = 0;
    // Failures the host noted while it handled messages are only collected there. Reporting them
    // here makes the test fail even if its own expectations held.
    for (const auto& f : host->failures) ADD_FAILURE() << "message " << f.message_index << ": " << f.what;
  }
  // ACTION_SET_SEAT as a machine of the address sends it.
  void SetSeat(std::int32_t seat, const char16_t* name, std::int32_t token, std::int32_t colour, std::int32_t kind = 0,
               std::uint8_t from = SEAT_UNSEATED, PeerAddress sender = {}) {
    // The message carries seat, kind, token and colour in that order, while this helper takes the
    // kind after the colour so that it can have a default.
    GameMessage m = GAME_MakeMessage(ACTION_SET_SEAT, from, SEAT_HOST, seat, kind, token, colour);
    GAME_SetMessageText(&m, name);
    // The sender is what the host stores as the address of a joining seat, and what it compares
    // when a request would change a seat that already exists.
    m.sender = sender;
    NET_QueueMessage(&m);
    host->Pump();
  }
  const GameMessage* LastText() const { return host->Last(NOTIFY_TEXT); }
  static std::u16string Name(int seat) { return std::u16string(host_game_state.seats[seat].name); }
  static PeerAddress Address(int id) {
    PeerAddress a;
    a.kind = PEER_TCP;
    a.id = id;
    return rules_test::Connected(a);
  }
  std::unique_ptr<rules_test::RulesHost> host;
};

TEST_F(Lobby, ASeatJoinsWithAFreeNameTokenAndColour) {
  // SEAT_ALL in place of a seat number asks for a new seat. The first to join becomes seat 0.
  SetSeat(SEAT_ALL, u"Ann", 3, 2, 1, SEAT_UNSEATED, Address(5));
  ASSERT_EQ(host_game_state.seat_count, 1);
  EXPECT_EQ(Name(0), u"Ann");
  EXPECT_EQ(host_game_state.seats[0].token, 3);
  EXPECT_EQ(host_game_state.seats[0].colour, 2);
  EXPECT_EQ(host_game_state.seats[0].kind, 1);
  PeerAddress stored;
  NET_GetSeatAddress(0, &stored);
  EXPECT_EQ(stored, Address(5));
  EXPECT_EQ(LastText()->i0, 78);
  EXPECT_EQ(LastText()->i1, 5);
  EXPECT_NE(host->Last(NOTIFY_SEAT_INFO), nullptr);
}

// One join request that must be refused, made after Ann, Bob and Cy hold seats 0 to 2 with tokens
// and colours 0 to 2.
struct JoinCase {
  const char* name;
  std::u16string seat_name;
  std::int32_t token, colour, kind;
  int text;
  std::int32_t clash;  // i2 of the text
};

class Joining : public Lobby, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(Joining, IsRefusedForABadOrClashingRequest) {
  const JoinCase& c = GetParam();
  SetSeat(SEAT_ALL, u"Ann", 0, 0);
  SetSeat(SEAT_ALL, u"Bob", 1, 1);
  SetSeat(SEAT_ALL, u"Cy", 2, 2);
  host->ClearNotes();
  SetSeat(SEAT_ALL, c.seat_name.c_str(), c.token, c.colour, c.kind);
  EXPECT_EQ(host_game_state.seat_count, 3);
  ASSERT_NE(LastText(), nullptr);
  EXPECT_EQ(LastText()->i0, c.text);
  // Cy's token together with Bob's colour gives the same value as Bob's name alone, so one seat is
  // reported even when two clash. It is 0 when the request is bad in itself.
  EXPECT_EQ(LastText()->i2, c.clash);
  // A refused join is answered by the text alone.
  EXPECT_EQ(host->Count(NOTIFY_ACTION_RESULT), 0);
}

// In the rows for a bad name, token, colour or kind the other values are in range and unused, so
// only the named fault can cause the refusal.
const JoinCase kJoins[] = {
    {"token_and_colour_of_two_seats", u"Dee", 2, 1, 0, 1, 2},
    {"same_name", u"Bob", 5, 5, 0, 1, 2},
    {"empty_name", u"", 5, 5, 0, 1, 0},
    {"name_too_long", std::u16string(40, u'x'), 5, 5, 0, 1, 0},
    {"token_out_of_range", u"Dee", 11, 5, 0, 1, 0},
    {"colour_out_of_range", u"Dee", 5, -1, 0, 1, 0},
    {"kind_out_of_range", u"Dee", 5, 5, 4, 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Requests, Joining, ::testing::ValuesIn(kJoins),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(Lobby, ASeventhSeatFindsNoRoom) {
  for (int s = 0; s < 6; ++s) SetSeat(SEAT_ALL, std::u16string(1, static_cast<char16_t>(u'A' + s)).c_str(), s, s);
  ASSERT_EQ(host_game_state.seat_count, 6);
  // Colour 0 already belongs to seat 0, yet the answer is text 2 and not the text 1 of a clash: a
  // full table is reported ahead of anything wrong with the request.
  SetSeat(SEAT_ALL, u"G", 7, 0);
  EXPECT_EQ(host_game_state.seat_count, 6);
  EXPECT_EQ(LastText()->i0, 2);
}

TEST_F(Lobby, RemovingASeatMovesTheLastSeatAndItsAddressIntoTheGap) {
  for (int s = 0; s < 4; ++s)
    SetSeat(SEAT_ALL, std::u16string(1, static_cast<char16_t>(u'A' + s)).c_str(), s, s, 0, SEAT_UNSEATED,
            Address(10 + s));
  // An empty name for an existing seat asks to remove it. The request comes from address 11, the
  // one this seat joined from.
  SetSeat(1, u"", 0, 0, 0, 1, Address(11));
  ASSERT_EQ(host_game_state.seat_count, 3);
  // Seats stay packed from 0. Of A, B, C, D the second leaves and the last takes its number, which
  // gives A, D, C. The address has to move along, or seat 1 would still point to the machine that
  // left.
  EXPECT_EQ(Name(1), u"D");
  PeerAddress a;
  NET_GetSeatAddress(1, &a);
  EXPECT_EQ(a, Address(13));
  NET_GetSeatAddress(3, &a);
  EXPECT_TRUE(a.IsEmpty());
  // The freed record is back to its defaults, so a later seat with this number inherits nothing.
  EXPECT_EQ(host_game_state.seats[3], SeatRecord{});
  const GameMessage* removed = host->Last(NOTIFY_SEAT_REMOVED);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->i0, 1);
}

TEST_F(Lobby, SeatNumbersOutOfRangeAreNoSeats) {
  SetSeat(SEAT_ALL, u"Ann", 0, 0);
  SetSeat(SEAT_ALL, u"Bob", 1, 1);
  const GameState before = host_game_state;
  // With two seats taken, 2 is the first number without a seat. The others lie further out or
  // below zero, and each must be turned down before it is used as an index.
  for (std::int32_t seat : {2, 5, 6, -1, 255}) {
    host->ClearNotes();
    SetSeat(seat, u"", 0, 0);
    EXPECT_EQ(LastText()->i0, 3) << seat;
  }
  for (std::int32_t seat : {2, -1, 9}) host->Post(ACTION_DROP_SEAT, 0, seat);
  host->Pump();
  // One refusal for each of the three drops, sent by the valid seat 0, so the seat number in the
  // message is what fails.
  EXPECT_EQ(host->RefusedSeatActions(), 3);
  EXPECT_EQ(host_game_state.seat_count, before.seat_count);
  EXPECT_EQ(host_game_state.seats[0], before.seats[0]);
  EXPECT_EQ(host_game_state.seats[1], before.seats[1]);
}

TEST_F(Lobby, AHumanSeatOfAnotherMachineIsNotChangedByOthers) {
  SetSeat(SEAT_ALL, u"Ann", 0, 0, 0, SEAT_UNSEATED, Address(1));
  // The same removal request as a seat's own machine would send, but from address 2 while the seat
  // belongs to address 1.
  SetSeat(0, u"", 0, 0, 0, SEAT_UNSEATED, Address(2));
  EXPECT_EQ(host_game_state.seat_count, 1);
  EXPECT_EQ(LastText()->i0, 3);
}

TEST_F(Lobby, AGameNeedsTwoSeats) {
  SetSeat(SEAT_ALL, u"Ann", 0, 0);
  host->ClearNotes();
  host->Post(ACTION_START_GAME, 0);
  host->Pump();
  EXPECT_EQ(rules_test::TopType(), PENDING_LOBBY);
  EXPECT_EQ(host->RefusedSeatActions(), 1);
  EXPECT_EQ(LastText()->i0, 7);
}

class Agreement : public Lobby {
 protected:
  // Three seats; seat 1 is played by a person on this machine.
  void StartAgreement() {
    SetSeat(SEAT_ALL, u"Ann", 0, 0);
    SetSeat(SEAT_ALL, u"Bob", 1, 1);
    SetSeat(SEAT_ALL, u"Cy", 2, 2);
    // Must be set before the start request is handled, because the rules notice it triggers names
    // the local person to be asked.
    seat_is_local[1] = 1;
    // Drops the notices of the joins, so later counts begin with the result of the start request.
    host->ClearNotes();
    host->Post(ACTION_START_GAME, SEAT_HOST);
    host->Pump();
    ASSERT_EQ(rules_test::TopType(), PENDING_AGREE_RULES);
  }
  void Propose(std::uint8_t from, const HouseRules& rules, std::int32_t proposal_only) {
    // The 1 before proposal_only keeps the deal rules as proposed. With 0 there the host switches
    // them off.
    GameMessage m = GAME_MakeMessage(ACTION_SET_RULES, from, SEAT_HOST, 0, 0, 1, proposal_only);
    OPTS_AttachRulesBlob(&rules, &m);
    NET_QueueMessage(&m);
    host->Pump();
  }
  const GameMessage* LastRules() const { return host->Last(NOTIFY_RULES); }
};

TEST_F(Agreement, AsksOnlyTheFirstPersonOfThisMachine) {
  StartAgreement();
  ASSERT_NE(LastRules(), nullptr);
  // No seat has proposed anything yet. The mask beside it has bit 1 set, for the one local person.
  EXPECT_EQ(LastRules()->i0, SEAT_NONE);
  EXPECT_EQ(LastRules()->i1, 0b010);
}

TEST_F(Agreement, AProposalChangesTheRulesWithoutAskingAgain) {
  StartAgreement();
  HouseRules rules = host_game_state.rules;
  rules.salary = 300;
  host->ClearNotes();
  Propose(2, rules, 1);
  EXPECT_EQ(host_game_state.rules.salary, 300);
  EXPECT_EQ(host_game_state.auction_ticks, 2);
  EXPECT_EQ(LastRules()->i0, 2);
  EXPECT_EQ(LastRules()->i1, 0b010);
}

TEST_F(Agreement, AnAgreedChangeAsksTheLocalPersonAgainAndTheSameRulesAgreeQuietly) {
  StartAgreement();
  HouseRules rules = host_game_state.rules;
  rules.salary = 250;
  Propose(2, rules, 0);
  // During the agreement trade_cash[0] serves as the seat's agreed flag. The seat that proposes
  // counts as agreed, while seat 1 still has to answer the new rules.
  EXPECT_EQ(host_game_state.seats[1].trade_cash[0], 0);
  EXPECT_EQ(host_game_state.seats[2].trade_cash[0], 1);
  host->ClearNotes();
  Propose(2, rules, 0);  // nothing new: nothing sent
  EXPECT_EQ(LastRules(), nullptr);
  Propose(1, rules, 0);  // the last seat agrees: the game starts
  EXPECT_EQ(host->Count(NOTIFY_GAME_STARTED), 1);
  EXPECT_EQ(host_game_state.rules.salary, 250);
}

TEST_F(Agreement, ProposalsComeOnlyFromSeatsDuringTheAgreement) {
  StartAgreement();
  HouseRules rules = host_game_state.rules;
  rules.salary = 10;
  // Neither sender holds a seat, as the three seats are 0 to 2. The salary must stay at 200.
  Propose(SEAT_UNSEATED, rules, 1);
  Propose(3, rules, 1);
  EXPECT_EQ(host_game_state.rules.salary, 200);
  EXPECT_EQ(host->Count(NOTIFY_ACTION_RESULT), 3);  // the start, then two refusals
}

TEST_F(Agreement, DealRulesGoOffUnlessTheProposalKeepsThem) {
  StartAgreement();
  HouseRules rules = host_game_state.rules;
  rules.immunity_deals = 1;
  rules.future_rent_deals = 1;
  // Built by hand because Propose() always sends 1 in the third value. Here it is 0, so both deal
  // rules end up off although the attached rules have them on.
  GameMessage m = GAME_MakeMessage(ACTION_SET_RULES, 2, SEAT_HOST, 0, 0, 0, 1);
  OPTS_AttachRulesBlob(&rules, &m);
  NET_QueueMessage(&m);
  host->Pump();
  EXPECT_EQ(host_game_state.rules.immunity_deals, 0);
  EXPECT_EQ(host_game_state.rules.future_rent_deals, 0);
}

using Seats = RulesGame;

TEST_F(Seats, OnlyTheHostStartsATurn) {
  Start();
  Roll(1, 2);
  SetStack({PENDING_TURN_START});
  host->ClearNotes();
  // Seat 0 sends the start itself. It is refused, and the turn start stays on top for the host.
  Send(ACTION_START_TURN, 0, 0);
  EXPECT_EQ(host->RefusedSeatActions(), 1);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_START);
}

struct ComputerCase {
  const char* name;
  std::vector<std::u16string> names;  // seat 0 is handed over
  std::int32_t level;
  std::u16string becomes;
  int kind;
};

class ToComputer : public RulesGame, public ::testing::WithParamInterface<ComputerCase> {};

TEST_P(ToComputer, TakesALevelAndAFreeName) {
  const ComputerCase& c = GetParam();
  Start(static_cast<int>(c.names.size()));
  for (std::size_t s = 0; s < c.names.size(); ++s) {
    // Clears the whole buffer first, so that nothing of a longer old name remains behind the new
    // one.
    std::fill(std::begin(Seat(s).name), std::end(Seat(s).name), 0);
    plat::WStrCopy(Seat(s).name, GAME_NAME_CHARS, c.names[s].c_str());
  }
  host->ClearNotes();
  // Seat 0 drops itself and passes the computer level as the second value.
  host->Post(ACTION_DROP_SEAT, 0, 0, c.level);
  host->Pump();
  EXPECT_EQ(std::u16string(Seat(0).name), c.becomes);
  EXPECT_EQ(Seat(0).kind, c.kind);
  const GameMessage* named = host->Last(NOTIFY_SEAT_NAME);
  // The notice must carry the new name too, since other machines learn it from there.
  ASSERT_NE(named, nullptr);
  char16_t text[GAME_NAME_CHARS];
  GAME_GetMessageText(*named, text, GAME_NAME_CHARS);
  EXPECT_EQ(std::u16string(text), c.becomes);
}

const ComputerCase kComputers[] = {
    {"free_name", {u"Ann", u"Bob"}, 2, u"Ann", 2},
    {"taken_name", {u"Bob", u"Bob"}, 0, u"Bob?", 3},
    {"taken_twice", {u"Bob", u"Bob", u"Bob?"}, 9, u"Bob??", 3},
    {"long_taken_name", {std::u16string(39, u'z'), std::u16string(39, u'z')}, 1, u"?", 1},
};
INSTANTIATE_TEST_SUITE_P(Names, ToComputer, ::testing::ValuesIn(kComputers),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(Seats, APersonTakesOverASeatOnlyWhileASeatIsToRoll) {
  Start();
  GameMessage m = GAME_MakeMessage(ACTION_SET_SEAT, SEAT_UNSEATED, SEAT_HOST, 1, 0);
  GAME_SetMessageText(&m, u"Zed");
  // Kept because the same request is sent twice: once while a seat is to roll, when it succeeds,
  // and again after the roll, when the result must be 0.
  GameMessage copy = m;
  NET_QueueMessage(&m);
  host->ClearNotes();
  host->Pump();
  EXPECT_EQ(std::u16string(Seat(1).name), u"Zed");
  const GameMessage* text = host->Last(NOTIFY_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->i0, 72);
  char16_t old_name[GAME_NAME_CHARS];
  GAME_GetMessageText(*text, old_name, GAME_NAME_CHARS);
  // The notice carries the name the seat had before the take-over, because the state already holds
  // the new one.
  EXPECT_EQ(std::u16string(old_name).substr(0, 5), u"Seat ");
  Roll(1, 2);
  NET_QueueMessage(&copy);
  host->Pump();
  ASSERT_NE(host->Last(NOTIFY_ACTION_RESULT), nullptr);
  EXPECT_EQ(host->Last(NOTIFY_ACTION_RESULT)->i1, 0);
}

TEST_F(Seats, TheFullStateGoesOutInOrder) {
  Start(2);
  G().deals[2] = DealRecord{lot_bit_table[6], 1, 0, DEAL_IMMUNITY, 0, 3};
  G().deals[4] = DealRecord{lot_bit_table[8], 1, 0, DEAL_IMMUNITY, 1, 3};  // pending: not sent
  host->ClearNotes();
  // Seat 0 asks for the state to be sent to seat 1, so the notices go to seat 1 and not to the
  // sender.
  Send(ACTION_RESYNC_SEAT, 1, 0);
  std::vector<int> codes;
  for (const GameMessage& m : host->notes) codes.push_back(m.code);
  // Only the first six notices have a fixed order here. The seat information appears twice because
  // there are two seats.
  const std::vector<int> start(codes.begin(), codes.begin() + 6);
  EXPECT_EQ(start, (std::vector<int>{NOTIFY_SEAT_COUNT, NOTIFY_RULES, NOTIFY_SEAT_INFO, NOTIFY_SEAT_INFO,
                                     NOTIFY_BOARD_SNAPSHOT, NOTIFY_IMMUNITY_DEAL}));
  EXPECT_EQ(host->notes[0].to, 1);
  EXPECT_EQ(host->Count(NOTIFY_IMMUNITY_DEAL), 1);
}

TEST_F(Seats, TheLobbyStatusRecordHoldsEachSeatAndSquare) {
  Start(2);
  Own(6, 1, 0, true);
  Own(39, 1, 5);
  Own(37, 1, 5);
  HoldJailCard(0, 1);
  std::uint8_t status[LOBBY_STATUS_BYTES];
  RULE_BuildLobbyStatus(0, 0, status);
  EXPECT_EQ(status[0], 2);
  EXPECT_EQ(status[1], G().current_seat);
  // Each seat's record takes 92 bytes, so adding 92 to an offset of seat 0 gives the same field of
  // seat 1.
  EXPECT_EQ(plat::GetLE32(status + 84 + 92), static_cast<std::uint32_t>(Seat(1).cash));
  // Cash plus property: 50 for the mortgaged lot 6, then 400 and 350 for lots 39 and 37 with 1000
  // each for their five building levels.
  EXPECT_EQ(plat::GetLE32(status + 88 + 92), static_cast<std::uint32_t>(Seat(1).cash + 50 + 400 + 1000 + 350 + 1000));
  EXPECT_EQ(status[93 + 92], 1);
  // The squares follow from offset 556 with four bytes each, so square 39 starts at 556 + 156 =
  // 712.
  EXPECT_EQ(status[556 + 4 * 39], 1);
  EXPECT_EQ(status[557 + 4 * 39], 255);
  EXPECT_EQ(status[558 + 4 * 6], 1);
  EXPECT_EQ(status[559 + 4 * 6], 1);
  EXPECT_EQ(status[559 + 4 * 7], 0);
  // The first argument is sent on in byte 2.
  RULE_BuildLobbyStatus(3, 1, status);
  EXPECT_EQ(status[1], 1);
  EXPECT_EQ(status[2], 3);
}

}  // namespace
