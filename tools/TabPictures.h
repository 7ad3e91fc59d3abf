// The tab buttons of the status panel's tab rows and the in-game menu's page
// row: up, pressed and released pictures with their labels, each placed at
// its screen position by its own offset.
#pragma once
#include <cstdint>

#include "tools/DataWriter.h"

namespace datawriter {

struct TabPictureOut {
  IndexedPicture picture;
  int x = 0, y = 0;  // the picture's offset: where it sits on the 800 x 600 screen
};

// The picture of a tab data ID; false for an ID that is no tab picture.
bool TabPicture(std::uint32_t id, TabPictureOut* out);

}  // namespace datawriter
