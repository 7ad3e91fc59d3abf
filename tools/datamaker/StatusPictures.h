// The status panel's pictures: the panel's background (and the sequence
// that shows it), the properties page's background, the deed card's frame,
// the value labels' ground and the owners' swatches, the name plates, the
// money icon, the lot cards, the deal icons and the tab rows' backgrounds;
// the odds calculator's backgrounds, keypad and reset button, the bank
// pages' backgrounds, building rows, houses and hotels, the deeds' markers,
// the scroll arrows and the deals popup's background and frame.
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
// The placed pictures the calculator's and the bank tab's sequences show: the
// calculator's background and help background, the four bank page
// backgrounds (history, buildings, payouts, deeds), the six building rows,
// the four scroll arrows (down, up; normal, pressed) and the deals popup's
// background.
constexpr std::uint32_t kCalculatorPictures = 0x51F60, kBankPagePictures = 0x51F62, kBuildingRowPictures = 0x51F66,
                        kScrollArrowPictures = 0x51F6C, kPopupPicture = 0x51F70;

// The item of a status-panel data ID, the lot cards coloured by the groups
// of board.tsv in content_dir; false (with a message) for another ID.
bool StatusItem(std::uint32_t id, const std::string& content_dir, Item* out, std::string* error);

}  // namespace datawriter
