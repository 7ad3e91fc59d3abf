// A started game for rules tests, and short ways to set the board up.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/rules/RulePending.h"
#include "rules_harness.h"

class RulesGame : public ::testing::Test {
 protected:
  void TearDown() override {
    if (host) {
      for (const auto& f : host->failures) ADD_FAILURE() << "message " << f.message_index << ": " << f.what;
    }
  }

  // A game of the seats, at the first roll of seat 0.
  void Start(int seats = 2, const HouseRules& rules = rules_test::TestRules(), std::uint32_t seed = 7) {
    host = std::make_unique<rules_test::RulesHost>(seed);
    host->StartGame(seats, rules);
    ASSERT_EQ(rules_test::TopType(), PENDING_ROLL);
  }

  static GameState& G() { return host_game_state; }
  static SeatRecord& Seat(int s) { return host_game_state.seats[s]; }

  // The stack from the top down (the top last written).
  static void SetStack(std::initializer_list<std::int32_t> types_top_first) {
    G().pending_depth = 0;
    for (auto it = std::rbegin(types_top_first); it != std::rend(types_top_first); ++it) RULE_PushPending(*it, 0, 0, 0);
  }

  static void Own(int square, int seat, int level = 0, bool mortgaged = false) {
    LotState& lot = G().lots[square];
    lot.owner = static_cast<std::uint8_t>(seat);
    lot.receiver = SEAT_NONE;
    lot.level = static_cast<std::uint8_t>(level);
    lot.mortgaged = mortgaged ? 1 : 0;
  }

  // Every ownable lot owned by the seat.
  static void OwnAll(int seat) {
    for (int q = 0; q < 40; ++q)
      if (lot_info_table[q].kind < SQUARE_DECK2_CARD) Own(q, seat);
  }

  // Puts the card on top of its deck.
  static void CardOnTop(int card) {
    CardDeck& deck = G().decks[card >= 65 ? 1 : 0];
    std::rotate(deck.cards, std::find(deck.cards, deck.cards + deck.count, card), deck.cards + deck.count);
  }

  // The seat holds the deck's get-out-of-jail card.
  static void HoldJailCard(int deck, int seat) {
    CardDeck& d = G().decks[deck];
    const int card = deck == 0 ? 12 : 69;
    d.count = static_cast<std::uint8_t>(std::remove(d.cards, d.cards + d.count, card) - d.cards);
    d.jail_card_holder = static_cast<std::uint8_t>(seat);
  }

  // The current seat stands on the card square with the card on top of its
  // deck, asked to draw.
  void AtCard(int square, int card) {
    Seat(G().current_seat).square = square;
    CardOnTop(card);
    SetStack({PENDING_CARD, PENDING_AFTER_MOVE});
    host->Pump();
  }

  // The seat starts its turn: the stack holds only the turn start.
  void BeginTurn(int seat) {
    G().current_seat = static_cast<std::uint8_t>(seat);
    SetStack({PENDING_TURN_START});
    host->RunToDecision();
  }

  // The current seat rolls these dice; runs to the next decision.
  void Roll(int first, int second) {
    host->dice_queue.push_back({first, second});
    host->Post(ACTION_ROLL, G().current_seat);
    host->RunToDecision();
  }

  void Act(int code, std::int32_t i0 = 0, int seat = -1) {
    Send(code, i0, seat);
    host->RunToDecision();
  }

  // Posts the action and delivers what follows, without host ticks.
  void Send(int code, std::int32_t i0 = 0, int seat = -1) {
    host->Post(code, static_cast<std::uint8_t>(seat < 0 ? G().current_seat : seat), i0);
    host->Pump();
  }

  // A NOTIFY_TEXT of the number was delivered.
  bool Said(int text) const {
    for (const GameMessage* m : host->Notes(NOTIFY_TEXT))
      if (m->i0 == text) return true;
    return false;
  }
  // The last result delivered for the action code: 1, 0, or -1 for none.
  int Result(int code) const {
    int result = -1;
    for (const GameMessage* m : host->Notes(NOTIFY_ACTION_RESULT))
      if (m->i0 == code) result = m->i1;
    return result;
  }

  std::unique_ptr<rules_test::RulesHost> host;
};
