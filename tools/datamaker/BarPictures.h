// The control bar's pictures: its backgrounds by seat colour, the button
// slots' short sequences (coming on, shown, going, pressed) in an active and
// a greyed look, the deed strip's small cards, the player panels with their
// tokens and jail bars, the bank panel and counters, the jail cards, the
// current player's marker and name plate, and the quit question box.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/meshwriter/Canvas.h"
#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// Where the game writes the current player's name (black, on the bar at
// y kBarTop), and the light field the bar's backgrounds have there.
constexpr int kBarTop = 450;
constexpr int kNameFieldX = 336, kNameFieldY = 530, kNameFieldW = 140, kNameFieldH = 20;

// The item of a control-bar data ID, the strip cards coloured by the groups
// of board.tsv in content_dir; false (with a message) for an ID that is not
// one of them or when board.tsv cannot be read.
// The words on slot n's button (empty for a picture's button or another n).
std::u16string BarSlotLabel(int slot);

bool BarItem(std::uint32_t id, const std::string& content_dir, Item* out, std::string* error);

// A lot's small card (0-27) of the given width, as the deed strip's (34
// wide) in the normal look or mortgaged; false (with a message) when
// board.tsv cannot be read.
bool LotCardItem(int lot, bool mortgaged, int width, const std::string& content_dir, Item* out, std::string* error);

// The slots' sequences: slot k's frame f (0 coming on, 1 shown and looping,
// 2 going, 3 pressed) in the active or greyed look.
constexpr int kBarSlots = 28;
constexpr std::uint32_t kBarSlotActiveBase = 0x5008A, kBarSlotInactiveBase = 0x50106;
constexpr std::uint32_t BarSlotId(int slot, int frame, bool inactive) {
  return (inactive ? kBarSlotInactiveBase : kBarSlotActiveBase) + 4u * static_cast<std::uint32_t>(slot) +
         static_cast<std::uint32_t>(frame);
}

// The pictures the sequences show, each at its own place on the screen
// (offsets), from kBarPictureIds on: BarPictureCount() of them.
constexpr std::uint32_t kBarPictureIds = 0x51C00;
int BarPictureCount();

// Ticks of a slot's coming-on and going sequences, and of the shown loop.
constexpr std::uint32_t kBarSlotStepTicks = 3;
constexpr std::uint32_t kBarSlotComeTicks = 4 * kBarSlotStepTicks;
constexpr std::uint32_t kBarSlotLoopTicks = 180;

// What the other screens' pictures share with the bar's: a token's small
// metal figure (40 x 28), a canvas as a keyed picture (kPictureKey
// transparent), rows shaded from one colour to another with the corners cut
// by radius, text at the largest size up to points that fits the box, and a
// 2D sequence of pictures one after another ({picture, start, ticks (0 for
// ever)}, ending after `end` ticks with the end mode).
constexpr std::uint32_t kPictureKey = 0xFF00FE;
IndexedPicture BarTokenPicture(int token);
IndexedPicture KeyedPicture(const meshwriter::Canvas& c);
void ShadeBox(meshwriter::Canvas& c, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom, int radius);
void FitBoxText(IndexedPicture* p, int x, int y, int w, int h, std::u16string_view text, int points, std::uint32_t rgb,
                bool bold = true);
struct SequenceFrame {
  std::uint32_t id;
  std::int32_t start, ticks;
};
Bytes PictureSequence(const std::vector<SequenceFrame>& frames, std::int32_t end, std::uint8_t end_mode);

}  // namespace datawriter
