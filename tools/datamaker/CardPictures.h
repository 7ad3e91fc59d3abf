// The cards of the two decks and the sequences of a card being drawn: the
// card lifting off its deck (one a camera preset, so it rises from where
// that view shows the deck), turning over, shown with its text, held, and
// going away. Card n is 0-15 for the first deck (card id n + 1) and 16-31 for
// the second (card id n + 49); the texts come from cards_en.tsv.
#pragma once
#include <cstdint>
#include <string>

#include "tools/datamaker/DataSet.h"
#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// The pictures the sequences show: card n's face at kCardFaceIds + n, the
// back of deck d at kCardBackIds + d.
constexpr std::uint32_t kCardFaceIds = 0x51A00;
constexpr std::uint32_t kCardBackIds = 0x51A20;
constexpr int kCards = 32;
constexpr int kCardWidth = 240, kCardHeight = 150;
// Where a card stands while it is shown, from the sequences' origin.
constexpr int kCardCentreX = 400, kCardCentreY = 150;

// The openings of deck d by camera preset p, at kCardOpeningIds[d] + p.
constexpr std::uint32_t kCardOpeningIds[2] = {0x2000F, 0x20036};

enum class CardStep { TurnOver, Shown, Held, Away };
// The data ID of card n's step.
std::uint32_t CardStepId(int n, CardStep step);
int CardIdOf(int n);

// The card pictures, the faces of the two payout cards of the bank's page
// (0x50818 and 0x508F1), the openings and the steps; false for another ID
// or unreadable card texts.
bool CardItem(std::uint32_t id, const std::string& content_dir, const TextTable& texts, Item* out, std::string* error);
// Card n's face with its text, and deck d's back, titled with the decks'
// names from the texts.
IndexedPicture CardFacePicture(int n, const std::u16string& text, const TextTable& texts);
IndexedPicture CardBackPicture(int deck, const TextTable& texts);

}  // namespace datawriter
