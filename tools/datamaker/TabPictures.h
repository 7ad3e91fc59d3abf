// The tab buttons of the status panel's tab rows and the in-game menu's page
// row: up, pressed and released pictures with their labels, each placed at
// its screen position by its own offset.
#pragma once
#include <cstdint>

#include "tools/datawriter/DataWriter.h"

namespace datawriter {

struct TabPictureOut {
  IndexedPicture picture;
  int x = 0, y = 0;  // the picture's offset: where it sits on the 800 x 600 screen
};

// The picture of a tab data ID; false for an ID that is no tab picture.
bool TabPicture(std::uint32_t id, TabPictureOut* out);

// The game starts the tab IDs by command, which places a bare picture at the
// given point without its own offset; so each tab ID is a sequence showing
// its face, and the faces, with their offsets, are items from here on (three
// a tab: up, pressed, released; kTabFaceCount of them).
constexpr std::uint32_t kTabFaceIds = 0x51F00;
extern const int kTabFaceCount;

// The item of a tab ID or of a face; false for any other ID.
bool TabItem(std::uint32_t id, Item* out);

}  // namespace datawriter
