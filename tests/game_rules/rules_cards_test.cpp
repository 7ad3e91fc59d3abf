// The two card decks and the effect of every card.
#include <algorithm>
#include <set>
#include <string>

#include "game/rules/Cards.h"
#include "game/core/GameNotify.h"
#include "game/core/Random.h"
#include "game/screens/UDSTATUS.h"
#include "rules_fixture.h"

namespace {

TEST(Decks, StartFullWithEveryIdOnceAndBothJailCardsIn) {
  GameState state;
  GAME_SeedRandom(3);
  CARD_InitDecks(&state);
  for (int d = 0; d < 2; ++d) {
    const CardDeck& deck = state.decks[d];
    EXPECT_EQ(deck.count, 16);
    EXPECT_EQ(deck.jail_card_holder, SEAT_NONE);
    EXPECT_EQ(deck.jail_card_receiver, SEAT_NONE);
    std::set<int> ids(deck.cards, deck.cards + 16);
    // Sixteen distinct ids whose lowest and highest are 16 places apart, counting both ends, must
    // be every id of the range exactly once.
    EXPECT_EQ(ids.size(), 16u);
    EXPECT_EQ(*ids.begin(), d == 0 ? 1 : 65);
    EXPECT_EQ(*ids.rbegin(), d == 0 ? 16 : 80);
  }
}

TEST(Decks, AreShuffledDeckOneFirstFromTheGenerator) {
  GameState state;
  GAME_SeedRandom(11);
  CARD_InitDecks(&state);
  // The same shuffle done by hand: fill, then swap each place with a random one.
  GAME_SeedRandom(11);
  std::uint8_t expected[2][16];
  // Deck 1 takes its random numbers first. The other order would hand each deck the other's part
  // of the sequence.
  for (int d : {1, 0}) {
    for (int i = 0; i < 16; ++i) expected[d][i] = static_cast<std::uint8_t>((d == 0 ? 1 : 65) + i);
    // One random number per place, drawn from all 16 places, so a card may be swapped with itself.
    for (int i = 0; i < 16; ++i) std::swap(expected[d][i], expected[d][GAME_Random() % 16]);
  }
  EXPECT_TRUE(std::equal(expected[0], expected[0] + 16, state.decks[0].cards));
  EXPECT_TRUE(std::equal(expected[1], expected[1] + 16, state.decks[1].cards));
}

TEST(Decks, TakingFromAnEmptyDeckGivesNothing) {
  CardDeck deck;
  // 0 is the id of no card, so a caller can tell it from a draw.
  EXPECT_EQ(CARD_TakeTopCard(&deck), 0);
  EXPECT_EQ(deck.count, 0);
}

TEST(Decks, CardsOfNoDeckAndCardsForAFullDeckAreNotReturned) {
  GameState state;
  CARD_InitDecks(&state);
  const GameState before = state;
  // These ids lie just outside the ranges 1 to 16 and 65 to 80, in the gap between them, and at
  // the end of a byte.
  for (int id : {0, 17, 40, 64, 81, 255}) CARD_ReturnCard(&state, static_cast<std::uint8_t>(id));
  CARD_ReturnCard(&state, 3);  // deck 0 is full
  // Compares the whole state, so a card written to either deck or a changed count would show.
  EXPECT_EQ(state, before);
}

TEST(Decks, DrawnCardsCycleUnderTheDeckWhileTheJailCardIsHeld) {
  GameState state;
  CARD_InitDecks(&state);
  std::vector<int> drawn;
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t card = CARD_DrawDeck1(&state);
    drawn.push_back(card);
    // A returned card goes under the deck. The jail card is kept out, as if a seat held it.
    if (card != CARD_DECK0_JAIL) CARD_ReturnCard(&state, card);
  }
  drawn.erase(std::remove(drawn.begin(), drawn.end(), CARD_DECK0_JAIL), drawn.end());
  ASSERT_EQ(state.decks[0].count, 15);
  // After one full round the 15 returned cards lie in the order they were drawn, the first drawn
  // on top again.
  EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), state.decks[0].cards));
}

struct CardCase {
  int card;
  int from;             // square drawn on
  int square;           // where the seat ends
  std::int32_t cash;    // change of the drawing seat's cash
  std::int32_t others;  // change of each other seat's cash
};

class EveryCard : public RulesGame, public ::testing::WithParamInterface<CardCase> {};

TEST_P(EveryCard, HasItsEffect) {
  const CardCase& c = GetParam();
  // Three seats, so that a payment to or from each other seat is seen on two of them.
  Start(3);
  // With every lot in the drawer's hands, a card that moves it leads to no rent and no buy prompt,
  // and the cash change is the card's own.
  OwnAll(0);
  // These buildings set the repair costs: card 11 takes 2 x 25 + 100 = 150 and card 73 takes 2 x
  // 40 + 115 = 195.
  Own(1, 0, 2);  // two houses
  Own(3, 0, 5);  // a hotel
  AtCard(c.from, c.card);
  const std::int32_t before[3] = {Seat(0).cash, Seat(1).cash, Seat(2).cash};
  // The counters are globals that other cases may have raised, so only their change is compared.
  const std::uint16_t counters[2] = {bank_card_50_count, bank_card_200_count};
  Act(ACTION_DRAW_CARD);
  const GameMessage* drawn = host->Last(NOTIFY_CARD_DRAWN);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->i2, c.card);
  EXPECT_EQ(drawn->i1, c.card >= 65 ? 1 : 0);
  EXPECT_EQ(Seat(0).square, c.square);
  EXPECT_EQ(Seat(0).cash - before[0], c.cash);
  EXPECT_EQ(Seat(1).cash - before[1], c.others);
  EXPECT_EQ(Seat(2).cash - before[2], c.others);
  const CardDeck& deck = G().decks[c.card >= 65 ? 1 : 0];
  if (c.card == CARD_DECK0_JAIL || c.card == CARD_DECK1_JAIL) {
    EXPECT_EQ(deck.jail_card_holder, 0);
    EXPECT_EQ(deck.count, 15);
    EXPECT_EQ(std::count(deck.cards, deck.cards + deck.count, c.card), 0);
  } else {
    EXPECT_EQ(deck.count, 16);
    // The last place is the bottom of the deck, where a used card goes.
    EXPECT_EQ(deck.cards[15], c.card);
  }
  // Every machine counts the bank's payouts from the notification.
  GAME_UpdateMirror(drawn);
  EXPECT_EQ(bank_card_50_count - counters[0], c.card == 5 ? 1 : 0);
  EXPECT_EQ(bank_card_200_count - counters[1], c.card == 71 ? 1 : 0);
}

// A card that moves the seat past or onto square 0 also brings the salary of 200, as from 36 to 12
// or from 7 to 5. Card 6 costs 2 x 50 and card 76 brings 2 x 50, one 50 for each other seat. Card
// 16 moves three squares back, from 7 to 4 or from 36 to 33.
const CardCase kCards[] = {
    {1, 7, 0, 200, 0},   {2, 7, 11, 0, 0},   {3, 7, 12, 0, 0},    {3, 22, 28, 0, 0},    {3, 36, 12, 200, 0},
    {4, 7, 7, 150, 0},   {5, 7, 7, 50, 0},   {6, 7, 7, -100, 50}, {7, 7, 39, 0, 0},     {8, 7, 5, 200, 0},
    {9, 7, 15, 0, 0},    {9, 22, 25, 0, 0},  {9, 36, 5, 200, 0},  {10, 7, 15, 0, 0},    {11, 7, 7, -150, 0},
    {12, 7, 7, 0, 0},    {13, 7, 7, -15, 0}, {14, 7, 24, 0, 0},   {14, 36, 24, 200, 0}, {15, 22, 40, 0, 0},
    {16, 7, 4, 0, 0},    {16, 36, 33, 0, 0}, {65, 2, 2, 100, 0},  {66, 17, 17, 100, 0}, {67, 33, 33, 100, 0},
    {68, 2, 2, 10, 0},   {69, 2, 2, 0, 0},   {70, 2, 2, -50, 0},  {71, 2, 2, 200, 0},   {72, 2, 2, 20, 0},
    {73, 2, 2, -195, 0}, {74, 17, 40, 0, 0}, {75, 2, 2, 45, 0},   {76, 2, 2, 100, -50}, {77, 33, 0, 200, 0},
    {78, 2, 2, -150, 0}, {79, 2, 2, 25, 0},  {80, 2, 2, -100, 0},
};

// The start square is part of the name because a card can appear with several squares, and test
// names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(BothDecks, EveryCard, ::testing::ValuesIn(kCards), [](const auto& test_info) {
  return "card_" + std::to_string(test_info.param.card) + "_on_" + std::to_string(test_info.param.from);
});

using Cards = RulesGame;

TEST_F(Cards, PaymentsToTheOtherSeatsAreSettledNearestAfterTheDrawerFirst) {
  Start(4);
  OwnAll(0);
  // A seat out of the game is passed over, so the payments go to seats 1 and 3 only.
  Seat(2).square = SQUARE_OUT;
  AtCard(7, 6);
  Act(ACTION_DRAW_CARD);
  std::vector<int> payees;
  for (const GameMessage* p : host->Notes(NOTIFY_PAYMENT)) payees.push_back(p->i1);
  EXPECT_EQ(payees, (std::vector<int>{1, 3}));
}

TEST_F(Cards, PaymentCardsFeedThePot) {
  Start();
  OwnAll(0);
  AtCard(2, 78);
  Act(ACTION_DRAW_CARD);
  // The pot already holds 500, and the 150 paid for the card is added to it.
  EXPECT_EQ(G().parking_pot, 500 + 150);
}

TEST_F(Cards, TheMoveOfABackCardOntoACardSquareDrawsAgain) {
  Start();
  OwnAll(0);
  AtCard(36, 16);
  // AtCard arranged the first deck only; the second draw comes from the other deck, whose top card
  // is set here.
  CardOnTop(70);
  Act(ACTION_DRAW_CARD);
  // Three back from 36 is 33, a card square of the second deck.
  EXPECT_EQ(Seat(0).square, 33);
  ASSERT_EQ(rules_test::TopType(), PENDING_CARD);
  const GameMessage* prompt = host->Last(NOTIFY_PROMPT_CARD);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->i1, 1);
  EXPECT_EQ(prompt->i2, 70);
}

TEST_F(Cards, OnlyTheCurrentSeatDrawsAndOnlyOnACardPrompt) {
  Start();
  AtCard(7, 4);
  Act(ACTION_DRAW_CARD, 0, 1);
  EXPECT_EQ(host->RefusedSeatActions(), 1);
  EXPECT_EQ(rules_test::TopType(), PENDING_CARD);
  // Now the right seat asks, but with a roll on top of the stack instead of a card.
  SetStack({PENDING_ROLL, PENDING_AFTER_MOVE});
  Act(ACTION_DRAW_CARD);
  EXPECT_EQ(host->RefusedSeatActions(), 2);
  // Neither refused draw took a card from the deck.
  EXPECT_EQ(G().decks[0].count, 16);
}

}  // namespace
