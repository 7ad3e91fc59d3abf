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
