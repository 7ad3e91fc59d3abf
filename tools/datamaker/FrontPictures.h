// The front end's pictures: screen backgrounds, buttons with their texts,
// token plates and pictures, the name cards, the board frame and its arrows,
// and the short sequences a button plays as it comes on and goes.
#pragma once
#include <cstdint>

#include "tools/datamaker/DataSet.h"
#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// The item of a front-end data ID, its texts (token and board names) from
// the table; false for an ID that is not one of them.
bool FrontItem(std::uint32_t id, const TextTable& texts, Item* out);

// The others' work the game is made with, as the credits name it: the work
// and its licence.
struct ThirdPartyWork {
  const char16_t* name;
  const char16_t* licence;
};
extern const ThirdPartyWork kThirdPartyWorks[10];

// The front end's placed pictures (buttons and the like at their own place
// on the screen) are items from here on, shown through the items the game
// names; FrontPictureCount of them.
constexpr std::uint32_t kFrontPictureIds = 0x51700;
int FrontPictureCount();

// The board screen's thumbnails of boards 0-10, each its own board, shown
// in the board frame's field; kBoardThumbnailSide a side.
constexpr std::uint32_t kBoardThumbnailIds = 0x51F40;
constexpr std::uint32_t kBoardThumbnails = 11;
constexpr int kBoardThumbnailSide = 80;

// The house-rules screen's lamps (43 x 16), their half-lit picture shown
// while one comes on or goes dark, and its buttons (127 x 36).
constexpr int kRulesLampW = 43, kRulesLampH = 16, kRulesButtonW = 127, kRulesButtonH = 36;
constexpr std::uint32_t kRulesLampHalfLit = 0x51FA0;
// The house-rules background's picture, shown by the background's sequence.
constexpr std::uint32_t kRulesBackgroundPicture = 0x51FA1;

// Ticks a button's coming-on and going sequences last.
constexpr std::uint32_t kFrontTransitionTicks = 8;

}  // namespace datawriter
