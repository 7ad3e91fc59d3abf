// The two card decks of a game: deck 0 holds card ids 1-16, deck 1 ids 65-80.
// A drawn card goes back under its deck, except a get-out-of-jail card held
// by a seat.
#pragma once
#include <cstdint>

#include "game/core/GameState.h"

constexpr std::uint8_t CARD_DECK0_FIRST = 1;
constexpr std::uint8_t CARD_DECK1_FIRST = 65;
constexpr std::uint8_t CARD_DECK0_JAIL = 12;
constexpr std::uint8_t CARD_DECK1_JAIL = 69;

// Both decks full and shuffled, both jail cards in their decks.
void CARD_InitDecks(GameState* state);
// Fills the deck with count ids from first upward and shuffles it.
void CARD_ShuffleDeck(CardDeck* deck, std::uint8_t first);
std::uint8_t CARD_DrawDeck1(GameState* state);  // top card of deck 0
std::uint8_t CARD_DrawDeck2(GameState* state);  // top card of deck 1
// The top card, 0 when the deck is empty.
std::uint8_t CARD_TakeTopCard(CardDeck* deck);
// Puts the card under the deck it belongs to; other ids and full decks: nothing.
void CARD_ReturnCard(GameState* state, std::uint8_t card);
// The deck of a card id: 0, 1, or -1 for an id of no deck.
int CARD_DeckOfCard(int card);

// What drawing a card does.
enum CardEffectKind : std::uint8_t {
  CARD_NO_EFFECT = 0,         // told as a card without an effect
  CARD_MOVE_DIRECT,           // straight to `square` (no salary on the way)
  CARD_MOVE_FORWARD,          // forward to `square`
  CARD_MOVE_NEAREST_UTILITY,  // forward to the nearer utility; its rent needs a roll
  CARD_MOVE_NEAREST_RAILWAY,  // forward to the next railway; its rent is doubled
  CARD_MOVE_BACK,             // back `amount` squares
  CARD_COLLECT,               // `amount` from the bank
  CARD_PAY,                   // `amount` to the bank (and the parking pot)
  CARD_PAY_EACH_OTHER,        // `amount` to every other seat on the board
  CARD_COLLECT_FROM_EACH,     // `amount` from every other seat on the board
  CARD_REPAIRS,               // `amount` a house and `per_hotel` a hotel to the bank
  CARD_GET_OUT_OF_JAIL,       // kept by the seat until used
};
struct CardEffect {
  CardEffectKind kind = CARD_NO_EFFECT;
  std::int32_t square = 0;
  std::int32_t amount = 0;
  std::int32_t per_hotel = 0;
};
// The effect of a card id; CARD_NO_EFFECT for ids without one.
CardEffect CARD_Effect(int card);
