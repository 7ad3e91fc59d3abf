// The saved-game form: what it keeps, what it drops, and the blocks it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/MemBlock.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/Cards.h"
#include "game/rules/RuleSaveGame.h"
#include "core_fixture.h"
#include "rules_harness.h"
#include "platform/riff.h"

namespace {

// A game in its middle: three seats, lots owned, built and mortgaged, a
// jail card held, deals live and pending, a trade and an auction under way.
GameState MidGame() {
  GameState g;
  OPTS_SetDefaultRules(&g.rules);
  g.rules.free_parking = 1;
  g.seat_count = 3;
  g.current_seat = 1;
  // Seat 0 is a real seat, so a lot that nobody owns has to say SEAT_NONE; left at zero it would
  // read as seat 0's.
  for (LotState& lot : g.lots) lot.owner = lot.receiver = SEAT_NONE;
  for (DealRecord& deal : g.deals) deal.receiver = SEAT_NONE;
  const char16_t* names[] = {u"Ann", u"Bob", u"Cyd"};
  for (int s = 0; s < 3; ++s) {
    SeatRecord& seat = g.seats[s];
    seat.cash = 1000 + 111 * s;
    // Six bytes are the three UTF-16 units of the name; its terminator is not part of the copy.
    std::memcpy(seat.name, names[s], 6);
    seat.token = 2 * s;
    // Gives colours 5, 4 and 3. Colour 5 is accepted and 6 is refused in the table below, so seat
    // 0 sits at the upper edge of the range.
    seat.colour = 5 - s;
    seat.square = 10 * s + 3;
    seat.has_moved = 1;
    seat.jail_turns = static_cast<std::uint8_t>(s);
    // Seats 0 and 1 get kind 0 and seat 2 gets kind 2; the test with a remote seat counts on this
    // mix.
    seat.kind = static_cast<std::uint8_t>(s == 2 ? 2 : 0);
    seat.last_activity = 77;
    seat.idle_strikes = 2;
    seat.trade_cash[2] = 50;
    seat.trade_answered = 1;
  }
  // One colour group, all of it seat 0's and evenly built. Several rows of kBadBlocks start from
  // this group and break one building rule on it, so changing the levels or the owner here changes
  // what those rows prove.
  for (int q : {6, 8, 9}) {
    g.lots[q].owner = 0;
    g.lots[q].level = 2;
  }
  g.lots[5].owner = 1;
  g.lots[5].mortgaged = 1;
  g.lots[12].owner = SEAT_HOST;
  g.lots[39].owner = 2;
  g.lots[39].receiver = 0;
  g.lots[39].rent_collected = 300;
  CARD_InitDecks(&g);
  // A held jail card must be out of its deck, so three things go together: the holder, a count of
  // 15, and the card itself taken from the array. Changing one without the others gives a block
  // the reader refuses.
  g.decks[0].jail_card_holder = 1;
  g.decks[0].count = 15;
  // Closes the gap and keeps the order of the other cards. The returned end is not needed because
  // the count is already 15; what remains in the sixteenth slot lies beyond that count.
  std::remove(g.decks[0].cards, g.decks[0].cards + 16, CARD_DECK0_JAIL);
  g.decks[1].jail_card_receiver = 0;
  g.deals[3] = DealRecord{lot_bit_table[39], 2, 0, DEAL_IMMUNITY, 0, 4};
  g.deals[7] = DealRecord{lot_bit_table[5], 1, 2, DEAL_FUTURE_RENT, 1, 2};
  g.dice[0] = 3;
  g.dice[1] = 4;
  g.next_dice[0] = 6;
  g.next_dice[1] = 6;
  g.utility_dice[0] = 2;
  g.utility_dice[1] = 5;
  g.doubles_count = 1;
  g.rolled_in_jail = 1;
  g.card_in_effect = 9;
  g.game_clock = 1234;
  g.parking_pot = 650;
  g.trade_open = 1;
  g.auction_ticks = 3;
  g.auction_high_bid = 90;
  g.auction_lot = 8;
  // Index 0 is the top of the stack, and the depth must match the entries filled in below. The
  // reader refuses a depth of 0 and an entry of unknown type.
  g.pending_depth = 3;
  g.pending[0] = PendingState{PENDING_DEBT, 1, 2, 400};
  g.pending[1] = PendingState{PENDING_TURN_END, 0, 0, 0};
  g.pending[2] = PendingState{PENDING_TURN_START, 0, 0, 0};
  return g;
}

// Serialises a state into a fresh vector. The blobs, when given, are an array indexed by seat. The
// check is an EXPECT because gtest's fatal ASSERT macros cannot be used in a function that returns
// a value.
std::vector<std::uint8_t> Write(const GameState& g, const MemBlock* blobs = nullptr) {
  std::vector<std::uint8_t> bytes;
  plat::RiffWriter writer(&bytes);
  EXPECT_GT(RULE_WriteSavedGameForm(&g, blobs, &writer), 11u);
  return bytes;
}

class SavedGame : public RulesCore {};

TEST_F(SavedGame, KeepsTheGameAndDropsTheMoment) {
  const GameState g = MidGame();
  const std::vector<std::uint8_t> bytes = Write(g);
  GameState read;
  ASSERT_EQ(RULE_ReadSavedGame(bytes.data(), bytes.size(), &read, nullptr), 1);
  // The state read back is compared with the filtered one, not with g itself, since part of what
  // MidGame sets is not meant to survive saving.
  const GameState want = rules_test::WithoutTheMoment(g);
  // The parts are compared one by one so that a failure names the seat, square or deck at fault.
  // The comparison of the whole state further down also covers what these loops leave out, such as
  // the dice and the parking pot.
  for (int s = 0; s < GAME_MAX_SEATS; ++s) EXPECT_TRUE(read.seats[s] == want.seats[s]) << "seat " << s;
  for (int q = 0; q < GAME_SQUARES; ++q) EXPECT_TRUE(read.lots[q] == want.lots[q]) << "square " << q;
  for (int d = 0; d < GAME_DECKS; ++d) EXPECT_TRUE(read.decks[d] == want.decks[d]) << "deck " << d;
  for (int j = 0; j < GAME_DEALS; ++j) EXPECT_TRUE(read.deals[j] == want.deals[j]) << "deal " << j;
  for (int k = 0; k < GAME_PENDING; ++k) EXPECT_TRUE(read.pending[k] == want.pending[k]) << "entry " << k;
  EXPECT_TRUE(read.rules == want.rules);
  EXPECT_TRUE(read == want);
  // Written again, it is the block of what was read.
  EXPECT_EQ(Write(read), Write(want));
}

TEST_F(SavedGame, APersonAtAnotherMachineComesBackAsAComputerPlayer) {
  // The game has to be in host_game_state itself: the seat addresses apply to the live host state,
  // and the same values written from another object are left unchanged, as the second half shows.
  host_game_state = MidGame();
  PeerAddress remote;
  remote.kind = PEER_TCP;
  remote.id = 3;
  NET_SetSeatAddress(1, remote);
  const std::vector<std::uint8_t> bytes = Write(host_game_state);
  GameState read;
  ASSERT_EQ(RULE_ReadSavedGame(bytes.data(), bytes.size(), &read, nullptr), 1);
  EXPECT_EQ(read.seats[0].kind, 0);
  // Seat 1 was kind 0 in memory and is kind 3 in the block, because its address is a remote one.
  // Seat 0 has no such address and stays 0, and seat 2 keeps its 2.
  EXPECT_EQ(read.seats[1].kind, 3);
  EXPECT_EQ(read.seats[2].kind, 2);
  // A copy of the state is written as it stands.
  const GameState copy = host_game_state;
  const std::vector<std::uint8_t> copied = Write(copy);
  ASSERT_EQ(RULE_ReadSavedGame(copied.data(), copied.size(), &read, nullptr), 1);
  EXPECT_EQ(read.seats[1].kind, 0);
}

TEST_F(SavedGame, TheComputerSeatsBlobsComeBackWithTheirSeats) {
  const GameState g = MidGame();
  MemBlock blobs[GAME_MAX_SEATS] = {};
  // 888 bytes are an 8-byte chunk header, tag and length, followed by 880 bytes of data. The marks
  // at 8 and 887 are the first and last data bytes, so a blob shifted or cut short by even one
  // byte is noticed.
  blobs[2] = GAME_BlockAlloc(888);
  auto* p = static_cast<std::uint8_t*>(GAME_BlockLock(blobs[2]));
  plat::PutLE32(p, SAVE_SEAT_BLOB_TAG);
  plat::PutLE32(p + 4, 880);
  p[8] = 42;
  p[887] = 43;
  GAME_BlockUnlock(blobs[2]);
  const std::vector<std::uint8_t> bytes = Write(g, blobs);
  // Freed before the read, so the blob that comes back can only have been built from the written
  // bytes.
  GAME_BlockFree(blobs[2]);
  MemBlock read_blobs[GAME_MAX_SEATS] = {};
  GameState read;
  ASSERT_EQ(RULE_ReadSavedGame(bytes.data(), bytes.size(), &read, read_blobs), 1);
  // Fatal, because the lines below lock and read this block.
  ASSERT_NE(read_blobs[2], nullptr);
  EXPECT_EQ(read_blobs[0], nullptr);
  // The full 888 shows that the header comes back together with the data, not the 880 bytes alone.
  ASSERT_EQ(GAME_BlockSize(read_blobs[2]), 888u);
  const auto* q = static_cast<const std::uint8_t*>(GAME_BlockLock(read_blobs[2]));
  EXPECT_EQ(plat::GetLE32(q), SAVE_SEAT_BLOB_TAG);
  EXPECT_EQ(q[8], 42);
  EXPECT_EQ(q[887], 43);
  GAME_BlockUnlock(read_blobs[2]);
  // Blocks handed out by the reader belong to the caller, who has to free them.
  for (MemBlock b : read_blobs) GAME_BlockFree(b);
}

// The offset of the n-th chunk with the id (0 first); the data follows 8 bytes on.
std::size_t Find(const std::vector<std::uint8_t>& b, const char* id, int n = 0) {
  // A plain byte scan, not a walk from chunk to chunk, so the same four letters inside some
  // chunk's data would count as a match too. The bound keeps both id and length inside the vector.
  // n drops only on a match: with n = 1 the first match lowers it to 0 and the second is returned.
  for (std::size_t i = 0; i + 8 <= b.size(); ++i) {
    if (std::memcmp(&b[i], id, 4) == 0 && n-- == 0) return i;
  }
  ADD_FAILURE() << "no chunk " << id;
  // Reached only with a failure recorded; offset 0 keeps the caller's edit near the start of the
  // block.
  return 0;
}

// Pushes an entry of the type on top of the stack.
void AboveTheStack(GameState& g, int type) {
  // Moves the deepest entry first so that none is overwritten: at depth 3, entry 2 goes to 3, 1 to
  // 2 and 0 to 1, which frees index 0. The depth must be below GAME_PENDING on entry.
  for (int k = g.pending_depth; k > 0; --k) g.pending[k] = g.pending[k - 1];
  g.pending[0] = PendingState{static_cast<std::uint8_t>(type), 0, 0, 0};
  ++g.pending_depth;
}

// One way to spoil a good game. Either function may be null, and if both are set the state is
// changed first and the bytes afterwards. The name becomes part of a gtest test name, so it must
// be unique and use only letters, digits and underscores.
struct BadBlock {
  const char* name;
  std::function<void(GameState&)> state;                  // changes the game before it is written
  std::function<void(std::vector<std::uint8_t>&)> bytes;  // or the bytes after
};

class BadBlocks : public SavedGame, public ::testing::WithParamInterface<BadBlock> {};

TEST_P(BadBlocks, AreRefusedAsAWhole) {
  GameState g = MidGame();
  if (GetParam().state) GetParam().state(g);
  // The game is written after the state change, so the reader is the one expected to refuse it.
  std::vector<std::uint8_t> bytes = Write(g);
  if (GetParam().bytes) GetParam().bytes(bytes);
  GameState read;
  MemBlock blobs[GAME_MAX_SEATS] = {};
  EXPECT_EQ(RULE_ReadSavedGame(bytes.data(), bytes.size(), &read, blobs), 0);
  // A refusal must leave no block behind, even when the fault comes late in the form; otherwise
  // the caller would have to free something after a failed read.
  for (MemBlock b : blobs) EXPECT_EQ(b, nullptr);
}

// Byte edits count from a chunk's id: four bytes of id, four of little-endian length, then the
// data, so +8 is the first data byte and +10 the third. In a CARD chunk those two hold the deck's
// index and its number of cards. Overwriting the first letter of an id leaves the length intact,
// so the chunks after it are still found, but this one is no longer recognised.
const BadBlock kBadBlocks[] = {
    {"no_game_values", nullptr, [](auto& b) { b[Find(b, "SVG1")] = 'X'; }},
    {"short_game_values", nullptr, [](auto& b) { plat::PutLE32(&b[Find(b, "SVG1") + 4], 15); }},
    {"seat_forms_out_of_order", nullptr, [](auto& b) { b[Find(b, "PLY1", 1) + 12] = 2; }},
    {"a_seat_form_without_its_seat", nullptr, [](auto& b) { b[Find(b, "PLY1", 2)] = 'X'; }},
    {"fewer_seat_forms_than_seats", [](GameState& g) { g.seat_count = 3; },
     [](auto& b) { b[Find(b, "SVG1") + 8 + 10] = 4; }},
    {"seventeen_cards", nullptr, [](auto& b) { b[Find(b, "CARD") + 10] = 17; }},
    // A chunk of 20 bytes (its pad byte taken in) holding seventeen cards of the deck.
    {"seventeen_cards_in_the_chunk",
     [](GameState& g) {
       g.decks[0].count = 16;
       for (int k = 0; k < 16; ++k) g.decks[0].cards[k] = static_cast<std::uint8_t>(k + 1);
     },
     [](auto& b) {
       // With 16 cards the data is 3 + 16 = 19 bytes, and RIFF pads an odd length to an even one.
       // Raising the length to 20 takes in that pad byte as card seventeen, at data index 19,
       // without moving any later chunk.
       const std::size_t at = Find(b, "CARD");
       ASSERT_EQ(plat::GetLE32(&b[at + 4]), 19u);
       plat::PutLE32(&b[at + 4], 20);
       b[at + 10] = 17;
       b[at + 8 + 19] = 1;
     }},
    {"more_cards_than_the_chunk_holds", [](GameState& g) { g.decks[0].count = 3; },
     [](auto& b) { b[Find(b, "CARD") + 10] = 4; }},
    {"a_card_of_the_other_deck", [](GameState& g) { g.decks[1].cards[3] = 5; }, nullptr},
    {"deck_two", nullptr, [](auto& b) { b[Find(b, "CARD") + 8] = 2; }},
    {"entry_beyond_the_stack", nullptr, [](auto& b) { b[Find(b, "GFS1") + 12] = 54; }},
    {"stack_deeper_than_it_can_be", [](GameState& g) { g.pending_depth = 55; }, nullptr},
    {"empty_stack", [](GameState& g) { g.pending_depth = 0; }, nullptr},
    {"unknown_entry", [](GameState& g) { g.pending[1].type = 30; }, nullptr},
    {"current_seat_beyond_the_seats", [](GameState& g) { g.current_seat = 3; }, nullptr},
    {"seven_seats", [](GameState& g) { g.seat_count = 7; }, nullptr},
    {"token_out_of_range", [](GameState& g) { g.seats[1].token = 11; }, nullptr},
    {"colour_out_of_range", [](GameState& g) { g.seats[1].colour = 6; }, nullptr},
    {"kind_out_of_range", [](GameState& g) { g.seats[1].kind = 4; }, nullptr},
    {"square_out_of_range", [](GameState& g) { g.seats[1].square = 42; }, nullptr},
    {"owner_beyond_the_seats", [](GameState& g) { g.lots[1].owner = 4; }, nullptr},
    {"owner_being_handed_over", [](GameState& g) { g.lots[1].owner = OWNER_HANDOVER; }, nullptr},
    {"owned_card_square", [](GameState& g) { g.lots[2].owner = 0; }, nullptr},
    {"houses_on_a_railway", [](GameState& g) { g.lots[5].level = 1; }, nullptr},
    {"houses_of_the_bank",
     [](GameState& g) {
       // The owner is what MidGame has already set, so the level is the only change.
       g.lots[12].level = 1;
       g.lots[12].owner = SEAT_HOST;
     },
     nullptr},
    {"above_a_hotel", [](GameState& g) { g.lots[6].level = 6; }, nullptr},
    // Lots 6, 8 and 9 (one colour group) are seat 0's, two houses on each.
    {"houses_on_a_group_split_between_owners", [](GameState& g) { g.lots[8].owner = 1; }, nullptr},
    {"houses_beside_a_mortgaged_lot_of_the_group", [](GameState& g) { g.lots[9].level = 0, g.lots[9].mortgaged = 1; },
     nullptr},
    {"houses_built_unevenly", [](GameState& g) { g.rules.even_building = 1, g.lots[6].level = 4; }, nullptr},
    {"more_houses_than_the_bank_holds",
     [](GameState& g) {
       // Four houses on each of 6, 8 and 9 make exactly the 12 allowed; one each on lots 1 and 3
       // brings the total to 14. Every group stays evenly built under one owner, so only the
       // supply is exceeded.
       g.rules.bank_houses = 12;  // the least the rules allow
       for (int q : {6, 8, 9}) g.lots[q].level = 4;
       for (int q : {1, 3}) g.lots[q].owner = 0, g.lots[q].level = 1;
     },
     nullptr},
    {"more_hotels_than_the_bank_holds",
     [](GameState& g) {
       // Three hotels against a supply of two.
       g.rules.bank_hotels = 2;
       for (int q : {6, 8, 9}) g.lots[q].level = g.rules.hotel_level;
     },
     nullptr},
    {"mortgage_flag_not_a_flag", [](GameState& g) { g.lots[39].mortgaged = 2; }, nullptr},
    {"jail_card_held_by_no_seat", [](GameState& g) { g.decks[1].jail_card_holder = 5; }, nullptr},
    {"deal_for_no_seat", [](GameState& g) { g.deals[3].receiver = 4; }, nullptr},
    {"deal_of_no_kind", [](GameState& g) { g.deals[3].deal_kind = 3; }, nullptr},
    {"cash_below_nothing", [](GameState& g) { g.seats[2].cash = -1; }, nullptr},
    {"cash_near_the_end_of_money", [](GameState& g) { g.seats[2].cash = 2000000000; }, nullptr},
    {"debt_near_the_end_of_money", [](GameState& g) { g.pending[0].argument = 2000000000; }, nullptr},
    {"square_index_beyond_the_board", nullptr, [](auto& b) { b[Find(b, "SQR1") + 8] = 42; }},
    {"rules_broken", nullptr, [](auto& b) { plat::PutLE32(&b[Find(b, "RUL1") + 4], 0x7FFFFFF0); }},
    {"truncated", nullptr, [](auto& b) { b.resize(b.size() - 20); }},
    {"no_form", nullptr, [](auto& b) { b[8] = 'X'; }},
    {"a_deck_missing", nullptr, [](auto& b) { b[Find(b, "CARD", 1)] = 'X'; }},
    {"both_decks_missing", nullptr,
     [](auto& b) {
       // Both offsets are looked up before either id is changed: once the first is spoiled, the
       // second chunk would be the first match and the search for index 1 would fail.
       const std::size_t first = Find(b, "CARD", 0), second = Find(b, "CARD", 1);
       b[first] = b[second] = 'X';
     }},
    {"a_deck_of_seven", [](GameState& g) { g.decks[1].count = 7; }, nullptr},
    {"a_card_twice", [](GameState& g) { g.decks[1].cards[3] = g.decks[1].cards[4]; }, nullptr},
    {"a_held_jail_card_still_in_its_deck",
     [](GameState& g) {
       // Puts the card back in the sixteenth slot while seat 1 still holds it, so it is in two
       // places at once.
       g.decks[0].count = 16;
       g.decks[0].cards[15] = CARD_DECK0_JAIL;
     },
     nullptr},
    {"a_jail_card_gone_and_held_by_no_one", [](GameState& g) { g.decks[0].jail_card_holder = SEAT_NONE; }, nullptr},
    {"the_decks_swapped", nullptr,
     [](auto& b) {
       // Only the deck indexes change places; each chunk keeps its cards, which now belong to the
       // other deck.
       const std::size_t first = Find(b, "CARD", 0), second = Find(b, "CARD", 1);
       std::swap(b[first + 8], b[second + 8]);
     }},
    {"cut_inside_a_deck", nullptr, [](auto& b) { b.resize(Find(b, "CARD", 1) + 14); }},
    {"a_lobby_entry_above_the_game", [](GameState& g) { AboveTheStack(g, PENDING_LOBBY); }, nullptr},
    {"the_rules_agreement_above_the_game", [](GameState& g) { AboveTheStack(g, PENDING_AGREE_RULES); }, nullptr},
    {"an_order_roll_above_the_game", [](GameState& g) { AboveTheStack(g, PENDING_ORDER_ROLL); }, nullptr},
    {"a_lobby_without_its_decks",
     [](GameState& g) {
       // The lobby is the sole entry here, not one above a running game, so this row differs from
       // the lobby row above it and turns on the missing decks.
       g.pending_depth = 1;
       g.pending[0] = PendingState{PENDING_LOBBY, 0, 0, 0};
     },
     [](auto& b) {
       const std::size_t first = Find(b, "CARD", 0), second = Find(b, "CARD", 1);
       b[first] = b[second] = 'X';
     }},
};
// Each row runs as a test of its own, for example Table/BadBlocks.AreRefusedAsAWhole/no_form.
INSTANTIATE_TEST_SUITE_P(Table, BadBlocks, ::testing::ValuesIn(kBadBlocks), [](const auto& i) { return i.param.name; });

TEST_F(SavedGame, ASeatBlobTooLargeToBeOneIsRefused) {
  std::vector<std::uint8_t> bytes = Write(MidGame());
  // An "AISV" chunk claiming more than a seat's data can be, ahead of the first seat.
  std::vector<std::uint8_t> chunk(8 + 2 * SAVE_SEAT_BLOB_MAX, 0);
  std::memcpy(chunk.data(), "AISV", 4);
  plat::PutLE32(chunk.data() + 4, 2 * SAVE_SEAT_BLOB_MAX);
  const std::size_t at = Find(bytes, "PLYR") + 4;  // into the first seat form
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
  for (std::size_t form : {std::size_t{0}, at - 8}) {
    plat::PutLE32(&bytes[form + 4], plat::GetLE32(&bytes[form + 4]) + static_cast<std::uint32_t>(chunk.size()));
  }
  GameState read;
  MemBlock blobs[GAME_MAX_SEATS] = {};
  EXPECT_EQ(RULE_ReadSavedGame(bytes.data(), bytes.size(), &read, blobs), 0);
  for (MemBlock b : blobs) EXPECT_EQ(b, nullptr);
}

// OWNER_HANDOVER is accepted here because a PENDING_HAND_OVER_LOTS entry names the lot by its bit.
// The same owner without such an entry is refused in the table, in the row
// owner_being_handed_over.
TEST_F(SavedGame, ALotBeingHandedOverGoesToTheSeatItsHandOverNames) {
  GameState g = MidGame();
  // Seat 2 bought lot 37 and still owes its price.
  g.lots[37].owner = OWNER_HANDOVER;
  g.lots[37].receiver = 2;
  g.pending_depth = 4;
  // The turn end and turn start move down one place, deepest first. MidGame's own debt at index 0
  // is replaced, not moved, so two new entries raise the depth only from 3 to 4.
  g.pending[3] = g.pending[2];
  g.pending[2] = g.pending[1];
  g.pending[1] = PendingState{PENDING_HAND_OVER_LOTS, 0, 2, lot_bit_table[37]};
  g.pending[0] = PendingState{PENDING_DEBT, 2, SEAT_HOST, 350};
  const std::vector<std::uint8_t> bytes = Write(g);
  GameState read;
  ASSERT_EQ(RULE_ReadSavedGame(bytes.data(), bytes.size(), &read, nullptr), 1);
  EXPECT_EQ(read.lots[37].owner, OWNER_HANDOVER);
  EXPECT_EQ(read.lots[37].receiver, 2);
}

TEST_F(SavedGame, WhatMeansNothingIsNotKept) {
  GameState g = MidGame();
  // Seat 4 is past a seat count of 3, and entry 10 below is past a depth of 3. Neither makes the
  // block invalid: the read succeeds and both come back as default records.
  g.seats[4].cash = 99;                              // a seat beyond the seat count
  g.pending[10].type = PENDING_ROLL;                 // an entry below the stack's depth
  std::memcpy(g.rules.voice_codec + 9, u"junk", 8);  // after the codec name's end
  const std::vector<std::uint8_t> bytes = Write(g);
  GameState read;
  ASSERT_EQ(RULE_ReadSavedGame(bytes.data(), bytes.size(), &read, nullptr), 1);
  EXPECT_TRUE(read.seats[4] == SeatRecord{});
  EXPECT_TRUE(read.pending[10] == PendingState{});
  for (int c = 8; c < GAME_CODEC_CHARS; ++c) EXPECT_EQ(read.rules.voice_codec[c], 0) << c;
}

TEST_F(SavedGame, EveryShorterBlockIsRefused) {
  const std::vector<std::uint8_t> bytes = Write(MidGame());
  GameState read;
  // The buffer stays the same and only the stated size shrinks, so the lengths inside promise more
  // than there is. The odd step lets cuts fall inside ids, lengths and data; zero bytes are tried,
  // the full size is not.
  for (std::size_t n = 0; n < bytes.size(); n += 7)
    EXPECT_EQ(RULE_ReadSavedGame(bytes.data(), n, &read, nullptr), 0) << n << " bytes";
}

}  // namespace
