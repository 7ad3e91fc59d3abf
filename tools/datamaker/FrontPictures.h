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

// Ticks a button's coming-on and going sequences last.
constexpr std::uint32_t kFrontTransitionTicks = 8;

}  // namespace datawriter
