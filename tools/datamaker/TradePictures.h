// The trade screen's pictures: each party's side in its colour (or grey
// when the side has no party yet), the middle with the screen's title, the
// rule under the panels, the offer panels, the help panel's ground, the
// deal-rule notes that glow while the house rules allow deals, the propose
// and cancel buttons lit and going out, and the jail-card icons.
#pragma once
#include <cstdint>
#include <string>

#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// The item of a trade data ID; false (with a message) for an ID that is not
// one of them.
bool TradeItem(std::uint32_t id, Item* out, std::string* error);

// The pictures the trade's sequences show, placed by their offsets, from
// kTradePictureIds on.
constexpr std::uint32_t kTradePictureIds = 0x52000;
constexpr int kTradePictures = 0x1E;

}  // namespace datawriter
