// The chat panel's pictures: frame edges and corners, scroll arrows, title
// buttons, category tabs, receiver swatches and ticks, the options box.
#pragma once
#include <cstdint>

#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// The picture of a chat data ID (0x200A3-0x200C5); false for an ID that is
// not one of them.
bool ChatPicture(std::uint32_t id, IndexedPicture* out);

}  // namespace datawriter
