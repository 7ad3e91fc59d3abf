// Actions from other machines of a network game: each row an attack (the
// message as it arrives at the host) and the host's answer. Seat 0 is played
// on the host machine, seat 1 on machine 1 and seat 2 is the host's computer
// player; machine 9 holds no seat.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/MemBlock.h"
#include "game/core/Options.h"
#include "game/rules/RuleSaveGame.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/Rules.h"
#include "platform/riff.h"
#include "rules_fixture.h"

namespace {

constexpr int kHostMachine = 0;  // the empty address
constexpr int kSeatedMachine = 1;
constexpr int kStranger = 9;
constexpr std::int32_t kCraftedCash = 999999999;
constexpr std::int32_t kProposedSalary = 300;

PeerAddress Machine(int id) {
  PeerAddress a;
  if (id == kHostMachine) return a;
  a.kind = PEER_TCP;
  a.id = id;
  a.socket_address[4] = static_cast<std::uint8_t>(id);
  return rules_test::Connected(a);
}

struct Attack {
  const char* name;
  int code;
  std::uint8_t from;
  int machine;
  std::int32_t i0 = 0, i1 = 0;
  const char16_t* text = nullptr;
  bool crafted_save = false;  // the blob: this game with seat 1 rich
  // The host's answer holds.
  std::function<void(const class Hostile&)> expect;
  // During the rules agreement, a proposal (without asking again) of the
  // rules with the test actions on and a salary of kProposedSalary.
  bool test_actions = false;
};

class Hostile : public RulesGame, public ::testing::WithParamInterface<Attack> {
 protected:
  void SetUp() override {
    HouseRules rules = rules_test::TestRules();
    rules.take_over = 1;
    Start(3, rules);
    host->SetAllScripts([] { return std::make_shared<rules_test::AckScript>(); });
    Seat(2).kind = 1;
    is_networked = 1;
    NET_SetSeatAddress(1, Machine(kSeatedMachine));
    before = G();
    host->ClearNotes();
  }
  void TearDown() override {
    is_networked = 0;
    RulesGame::TearDown();
  }
  void Send(const Attack& a) {
    GameMessage m = GAME_MakeMessage(a.code, a.from, SEAT_HOST, a.i0, a.i1);
    if (a.text) GAME_SetMessageText(&m, a.text);
    m.sender = Machine(a.machine);
    if (a.crafted_save) {
      GameState crafted = G();
      crafted.seats[1].cash = kCraftedCash;
      std::vector<std::uint8_t> bytes;
      plat::RiffWriter writer(&bytes);
      RULE_WriteSavedGameForm(&crafted, nullptr, &writer);
      m.blob = GAME_BlockAlloc(bytes.size());
      std::memcpy(GAME_BlockLock(m.blob), bytes.data(), bytes.size());
      GAME_BlockUnlock(m.blob);
      m.blob_size = static_cast<std::uint32_t>(bytes.size());
      host->check_invariants = false;  // a loaded game's cash is not what the game paid out
    }
    if (a.test_actions) {
      G().pending_depth = 0;
      RULE_PushPending(PENDING_AGREE_RULES, 0, 0, 0);
      for (SeatRecord& seat : G().seats) seat.trade_cash[0] = 0;  // nobody has agreed yet
      HouseRules proposal = G().rules;
      proposal.debug_actions = 1;
      proposal.salary = kProposedSalary;
      OPTS_AttachRulesBlob(&proposal, &m);
      m.i2 = 1;  // the deal rules as proposed
      m.i3 = 1;  // nobody asked again
    }
    NET_QueueMessage(&m);
    host->Pump();
  }

 public:
  static PeerAddress AddressOf(int seat) {
    PeerAddress a;
    NET_GetSeatAddress(static_cast<std::uint8_t>(seat), &a);
    return a;
  }
  int Count(int code) const { return host->Count(code); }
  std::vector<const GameMessage*> Notes(int code) const { return host->Notes(code); }
  GameState before;
};

// The game and every seat's machine are as they were.
void Unchanged(const Hostile& t) {
  EXPECT_EQ(std::u16string(host_game_state.seats[1].name), std::u16string(t.before.seats[1].name));
  EXPECT_EQ(std::u16string(host_game_state.seats[2].name), std::u16string(t.before.seats[2].name));
  EXPECT_EQ(host_game_state.seats[1].cash, t.before.seats[1].cash);
  EXPECT_EQ(host_game_state.seats[2].kind, t.before.seats[2].kind);
  EXPECT_EQ(Hostile::AddressOf(0), Machine(kHostMachine));
  EXPECT_EQ(Hostile::AddressOf(1), Machine(kSeatedMachine));
  EXPECT_EQ(Hostile::AddressOf(2), Machine(kHostMachine));
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  EXPECT_EQ(host_game_state.seat_count, 3);
}

// A text 3 (the seat is locked) and nothing else changed.
void Locked(const Hostile& t) {
  Unchanged(t);
  bool locked = false;
  for (const GameMessage* m : t.Notes(NOTIFY_TEXT)) locked = locked || m->i0 == 3;
  EXPECT_TRUE(locked);
  EXPECT_EQ(t.Count(NOTIFY_SEAT_INFO), 0);
}

// Dropped: nothing at all goes out.
void Dropped(const Hostile& t) {
  Unchanged(t);
  EXPECT_EQ(t.Count(NOTIFY_CHAT), 0);
  EXPECT_EQ(t.Count(NOTIFY_VOICE), 0);
  EXPECT_EQ(t.Count(NOTIFY_SEAT_COUNT), 0);
  EXPECT_EQ(t.Count(NOTIFY_BOARD_SNAPSHOT), 0);
}

// Refused as a wrong sender.
void Refused(const Hostile& t) {
  Unchanged(t);
  ASSERT_EQ(t.Count(NOTIFY_ACTION_RESULT), 1);
  EXPECT_EQ(t.Notes(NOTIFY_ACTION_RESULT)[0]->i1, 0);
}

const Attack kAttacks[] = {
    // Seats are changed only by their own machine or the host machine.
    {"stranger_takes_the_computer_seat", ACTION_SET_SEAT, kStranger, kStranger, 2, 0, u"Mal", false, Locked},
    {"stranger_takes_a_seat_of_another_machine", ACTION_SET_SEAT, kStranger, kStranger, 1, 0, u"Mal", false, Locked},
    {"stranger_names_the_seat_it_takes_as_sender", ACTION_SET_SEAT, 2, kStranger, 2, 0, u"Mal", false, Dropped},
    {"seated_machine_takes_the_host_computer_seat", ACTION_SET_SEAT, 1, kSeatedMachine, 2, 0, u"Mal", false, Locked},
    {"seated_machine_renames_the_host_seat", ACTION_SET_SEAT, 1, kSeatedMachine, 0, 0, u"Mal", false, Locked},
    {"seated_machine_hands_another_seat_to_the_computer", ACTION_DROP_SEAT, 1, kSeatedMachine, 0, 1, nullptr, false,
     Refused},
    {"seated_machine_renames_its_own_seat", ACTION_SET_SEAT, 1, kSeatedMachine, 1, 0, u"Kim", false,
     [](const Hostile&) {
       EXPECT_EQ(std::u16string(host_game_state.seats[1].name), u"Kim");
       EXPECT_EQ(Hostile::AddressOf(1), Machine(kSeatedMachine));
     }},
    {"host_machine_takes_over_its_computer_seat", ACTION_SET_SEAT, 0, kHostMachine, 2, 0, u"Ada", false,
     [](const Hostile&) {
       EXPECT_EQ(std::u16string(host_game_state.seats[2].name), u"Ada");
       EXPECT_EQ(host_game_state.seats[2].kind, 0);
     }},
    // Only the host machine's seats load or reset a game under way.
    {"seated_machine_loads_a_crafted_game", ACTION_LOAD_GAME, 1, kSeatedMachine, 0, 0, nullptr, true, Refused},
    {"stranger_loads_a_crafted_game", ACTION_LOAD_GAME, kStranger, kStranger, 0, 0, nullptr, true, Refused},
    {"seated_machine_resets_the_game", ACTION_RESET_GAME, 1, kSeatedMachine, 0, 0, nullptr, false, Refused},
    {"host_machine_seat_loads_a_game", ACTION_LOAD_GAME, 0, kHostMachine, 0, 0, nullptr, true,
     [](const Hostile&) {
       EXPECT_EQ(host_game_state.seats[1].cash, kCraftedCash);
       EXPECT_EQ(host_unclaimed_seats, 0b111);
     }},
    // The test actions rewrite the game: only the host machine switches
    // them; the rest of another machine's proposal stands.
    {"seated_machine_switches_on_the_test_actions", ACTION_SET_RULES, 1, kSeatedMachine, 0, 0, nullptr, false,
     [](const Hostile&) {
       EXPECT_EQ(host_game_state.rules.debug_actions, 0);
       EXPECT_EQ(host_game_state.rules.salary, kProposedSalary);
     },
     true},
    {"host_machine_switches_on_the_test_actions", ACTION_SET_RULES, 0, kHostMachine, 0, 0, nullptr, false,
     [](const Hostile&) {
       EXPECT_EQ(host_game_state.rules.debug_actions, 1);
       EXPECT_EQ(host_game_state.rules.salary, kProposedSalary);
     },
     true},
    // Chat and resync only from seats, and a resync goes to its asker alone.
    {"chat_from_a_stranger_as_7", ACTION_CHAT, SEAT_UNSEATED, kStranger, SEAT_ALL, 0, nullptr, false, Dropped},
    {"chat_from_a_stranger_as_9", ACTION_CHAT, kStranger, kStranger, SEAT_ALL, 0, nullptr, false, Dropped},
    {"chat_from_a_stranger_as_200", ACTION_CHAT, 200, kStranger, SEAT_ALL, 0, nullptr, false, Dropped},
    {"chat_from_a_seated_machine_as_no_seat", ACTION_CHAT, SEAT_UNSEATED, kSeatedMachine, SEAT_ALL, 0, nullptr, false,
     Dropped},
    {"voice_from_a_stranger", ACTION_VOICE, SEAT_UNSEATED, kStranger, SEAT_ALL, 0, nullptr, false, Dropped},
    {"chat_from_a_seat", ACTION_CHAT, 1, kSeatedMachine, SEAT_ALL, 0, nullptr, false,
     [](const Hostile& t) { EXPECT_EQ(t.Count(NOTIFY_CHAT), 1); }},
    {"voice_from_a_seated_machine", ACTION_VOICE, SEAT_UNSEATED, kSeatedMachine, SEAT_ALL, 0, nullptr, false,
     [](const Hostile& t) { EXPECT_EQ(t.Count(NOTIFY_VOICE), 1); }},
    {"resync_from_a_stranger", ACTION_RESYNC_SEAT, kStranger, kStranger, SEAT_ALL, 0, nullptr, false, Dropped},
    {"resync_for_all_from_a_seat", ACTION_RESYNC_SEAT, 1, kSeatedMachine, SEAT_ALL, 0, nullptr, false,
     [](const Hostile& t) {
       ASSERT_EQ(t.Count(NOTIFY_SEAT_COUNT), 1);
       EXPECT_EQ(t.Notes(NOTIFY_SEAT_COUNT)[0]->to, 1);
       for (const GameMessage* m : t.Notes(NOTIFY_BOARD_SNAPSHOT)) EXPECT_EQ(m->to, 1);
     }},
};

TEST_P(Hostile, TheHostAnswersTheAttack) {
  const Attack& a = GetParam();
  Send(a);
  a.expect(*this);
}

INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(kAttacks), [](const auto& i) { return i.param.name; });

TEST_F(Hostile, ASeatALoadLeftUnclaimedGoesToTheFirstMachineThatNamesItself) {
  Send({"load", ACTION_LOAD_GAME, 0, kHostMachine, 0, 0, nullptr, true, nullptr});
  host->ClearNotes();
  G().pending_depth = 0;
  RULE_PushPending(PENDING_ROLL, 0, 0, 0);
  Send({"claim", ACTION_SET_SEAT, kStranger, 4, 1, 0, u"Kim", false, nullptr});
  EXPECT_EQ(std::u16string(Seat(1).name), u"Kim");
  EXPECT_EQ(AddressOf(1), Machine(4));
  Send({"again", ACTION_SET_SEAT, kStranger, 5, 1, 0, u"Mal", false, nullptr});
  EXPECT_EQ(std::u16string(Seat(1).name), u"Kim") << "a claimed seat is its machine's";
  EXPECT_EQ(AddressOf(1), Machine(4));
}

}  // namespace
