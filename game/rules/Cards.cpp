/*
 * Keeps the two card decks as arrays with the top card at index 0, and turns a card id into its
 * effect. Drawing takes the front card and closes the gap, while returning appends at the back, so
 * a deck cycles in the same order until it is shuffled again. Carrying out an effect and giving
 * the card back are left to the caller.
 */
#include "game/rules/Cards.h"

#include <utility>

#include "game/core/Random.h"

namespace {

struct CardEntry {
  std::uint8_t card;
  CardEffect effect;
};
// Values after the kind are square, amount and per_hotel, and those left out are 0: card 11 costs
// 25 a house and 100 a hotel.
constexpr CardEntry kCardEffects[] = {
    {1, {CARD_MOVE_DIRECT, 0}},
    {2, {CARD_MOVE_FORWARD, 11}},
    {3, {CARD_MOVE_NEAREST_UTILITY}},
    {4, {CARD_COLLECT, 0, 150}},
    {5, {CARD_COLLECT, 0, 50}},
    {6, {CARD_PAY_EACH_OTHER, 0, 50}},
    {7, {CARD_MOVE_FORWARD, 39}},
    {8, {CARD_MOVE_FORWARD, 5}},
    {9, {CARD_MOVE_NEAREST_RAILWAY}},
    {10, {CARD_MOVE_NEAREST_RAILWAY}},
    {11, {CARD_REPAIRS, 0, 25, 100}},
    {CARD_DECK0_JAIL, {CARD_GET_OUT_OF_JAIL}},
    {13, {CARD_PAY, 0, 15}},
    {14, {CARD_MOVE_FORWARD, 24}},
    {15, {CARD_MOVE_DIRECT, SQUARE_JAIL}},
    {16, {CARD_MOVE_BACK, 0, 3}},
    {65, {CARD_COLLECT, 0, 100}},
    {66, {CARD_COLLECT, 0, 100}},
    {67, {CARD_COLLECT, 0, 100}},
    {68, {CARD_COLLECT, 0, 10}},
    {CARD_DECK1_JAIL, {CARD_GET_OUT_OF_JAIL}},
    {70, {CARD_PAY, 0, 50}},
    {71, {CARD_COLLECT, 0, 200}},
    {72, {CARD_COLLECT, 0, 20}},
    {73, {CARD_REPAIRS, 0, 40, 115}},
    {74, {CARD_MOVE_DIRECT, SQUARE_JAIL}},
    {75, {CARD_COLLECT, 0, 45}},
    {76, {CARD_COLLECT_FROM_EACH, 0, 50}},
    {77, {CARD_MOVE_DIRECT, 0}},
    {78, {CARD_PAY, 0, 150}},
    {79, {CARD_COLLECT, 0, 25}},
    {80, {CARD_PAY, 0, 100}},
};

void FillDeck(CardDeck* deck, std::uint8_t first) {
  // Set before the shuffle, which fills only as many cards as count says.
  deck->count = GAME_DECK_CARDS;
  deck->jail_card_holder = SEAT_NONE;
  deck->jail_card_receiver = SEAT_NONE;
  CARD_ShuffleDeck(deck, first);
}
}  // namespace

void CARD_InitDecks(GameState* state) {
  if (!state) return;
  // Deck 1 first: the order of the random numbers drawn matters.
  FillDeck(&state->decks[1], CARD_DECK1_FIRST);
  FillDeck(&state->decks[0], CARD_DECK0_FIRST);
}

void CARD_ShuffleDeck(CardDeck* deck, std::uint8_t first) {
  if (!deck) return;
  if (deck->count > GAME_DECK_CARDS) deck->count = GAME_DECK_CARDS;
  const int count = deck->count;
  // The old contents are overwritten, so this restores a whole deck and does not mix the cards
  // left in a used one.
  for (int i = 0; i < count; ++i) deck->cards[i] = static_cast<std::uint8_t>(first + i);
  // Draws one random number per card, so a full deck uses 16; an empty deck skips the loop and
  // with it the division by 0.
  for (int i = 0; i < count; ++i) std::swap(deck->cards[i], deck->cards[GAME_Random() % count]);
}

std::uint8_t CARD_DrawDeck1(GameState* state) { return state ? CARD_TakeTopCard(&state->decks[0]) : 0; }
std::uint8_t CARD_DrawDeck2(GameState* state) { return state ? CARD_TakeTopCard(&state->decks[1]) : 0; }

std::uint8_t CARD_TakeTopCard(CardDeck* deck) {
  if (!deck || deck->count == 0) return 0;
  if (deck->count > GAME_DECK_CARDS) deck->count = GAME_DECK_CARDS;
  const std::uint8_t top = deck->cards[0];
  deck->count -= 1;
  // With 16 cards, count is now 15: cards 1 to 15 move down one place and the freed slot 15 is
  // cleared.
  for (int i = 0; i < deck->count; ++i) deck->cards[i] = deck->cards[i + 1];
  deck->cards[deck->count] = 0;
  return top;
}

int CARD_DeckOfCard(int card) {
  if (card >= CARD_DECK0_FIRST && card < CARD_DECK0_FIRST + GAME_DECK_CARDS) return 0;
  if (card >= CARD_DECK1_FIRST && card < CARD_DECK1_FIRST + GAME_DECK_CARDS) return 1;
  return -1;
}

void CARD_ReturnCard(GameState* state, std::uint8_t card) {
  const int d = CARD_DeckOfCard(card);
  if (!state || d < 0) return;
  CardDeck& deck = state->decks[d];
  // Keeps the write inside the array. The jail card's holder fields are not touched here.
  if (deck.count >= GAME_DECK_CARDS) return;
  deck.cards[deck.count] = card;
  deck.count += 1;
}

CardEffect CARD_Effect(int card) {
  for (const CardEntry& e : kCardEffects)
    if (e.card == card) return e.effect;
  // Also reached by 0, which a draw from an empty deck returns.
  return CardEffect{};
}
