// The trade screen's input pictures: the partner list's background, the cash
// keypad's panel with its amount buttons, and the keypad's accept, clear and
// cancel buttons (placed by their offsets for a keypad at 310, 353) with
// their pressed forms, which play once.
#pragma once
#include <cstdint>
#include <string>

#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// The placed faces the keypad buttons' sequences show: clear, accept and
// cancel, each up and then pressed.
constexpr std::uint32_t kKeypadButtonFaces = 0x51F80;

// The item of a trade-screen input data ID; false (with a message) for another ID.
bool TradeInputItem(std::uint32_t id, Item* out, std::string* error);

}  // namespace datawriter
