// The status panel's pictures: the panel's background (and the sequence
// that shows it), the properties page's background, the deed card's frame,
// the value labels' ground and the owners' swatches, the name plates, the
// money icon, the lot cards, the deal icons and the tab rows' backgrounds.
#pragma once
#include <cstdint>
#include <string>

#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// The picture the panel's background sequence (0x50089) shows.
constexpr std::uint32_t kStatusPanelPicture = 0x51F50;
// The pictures the tab rows' background sequences show: the plate and the
// caption of each of the four rows (main, players, properties, bank).
constexpr std::uint32_t kStatusRowPictures = 0x51F51;

// The item of a status-panel data ID, the lot cards coloured by the groups
// of board.tsv in content_dir; false (with a message) for another ID.
bool StatusItem(std::uint32_t id, const std::string& content_dir, Item* out, std::string* error);

}  // namespace datawriter
