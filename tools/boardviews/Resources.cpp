/*
 * Paints three small pictures in code and saves them as bitmap files. WriteResourcePictures makes
 * the folder, then asks ResourcePicture for one number at a time and writes the result. Each
 * picture starts as a vertical gradient, with bands, frames, houses or text laid over it, so later
 * calls cover earlier ones. Colours go through the picture's own palette: AddColour gives the
 * index that the drawing calls then use.
 */
#include "tools/boardviews/Resources.h"

#include <filesystem>

#include "tools/datamaker/TextPicture.h"

namespace boardviews {

namespace {

using datawriter::AddColour;
using datawriter::FillRect;
using datawriter::IndexedPicture;
using datawriter::TextAlign;
using datawriter::TextStyle;

// Blends each 8-bit channel on its own, k steps of n from a to b; n must not be 0. With k from 0
// to n the result stays between the two channel values, so nothing spills into the next channel.
// Blue 76 to 52 at k 44 of 89 gives 76 - 11 = 65, the division dropping the fraction.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int k, int n) {
  std::uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    const int ca = static_cast<int>((a >> sh) & 0xFF), cb = static_cast<int>((b >> sh) & 0xFF);
    out |= static_cast<std::uint32_t>(ca + (cb - ca) * k / n) << sh;
  }
  return out;
}

// Rows fading from one colour to another.
IndexedPicture Gradient(int w, int h, std::uint32_t top, std::uint32_t bottom) {
  IndexedPicture p = datawriter::PlainPicture(w, h, top);
  // Dividing by h - 1 makes the last row exactly the bottom colour, so h must be at least 2.
  for (int y = 0; y < h; ++y) FillRect(&p, 0, y, w, 1, AddColour(&p, Mix(top, bottom, y, h - 1)));
  return p;
}

void Text(IndexedPicture* p, int x, int y, int w, int h, std::u16string_view text, int points, bool bold,
          std::uint32_t rgb) {
  TextStyle style;
  style.points = points;
  style.bold = bold;
  datawriter::DrawText(p, {x, y, w, h, TextAlign::Centre}, text, style, AddColour(p, rgb));
}

// A small house: walls, roof rows narrowing upward, a door.
void House(IndexedPicture* p, int x, int y, int size, std::uint32_t wall, std::uint32_t roof) {
  FillRect(p, x, y + size / 2, size, size / 2, AddColour(p, wall));
  const std::uint8_t r = AddColour(p, roof);
  // The roof is built from the eaves up, losing a pixel at each side per row: size 48 goes from 48
  // wide down to 2 at row y.
  for (int k = 0; k < size / 2; ++k) FillRect(p, x + k, y + size / 2 - 1 - k, size - 2 * k, 1, r);
  FillRect(p, x + size * 2 / 5, y + size * 3 / 4, size / 5, size / 4, AddColour(p, 0x3A2410));
}

}  // namespace

IndexedPicture ResourcePicture(int number) {
  if (number == 104) {
    // Evening sky over the table, faint diagonal bands.
    IndexedPicture p = Gradient(160, 90, 0x14284C, 0x0C3A34);
    const std::uint8_t band = AddColour(&p, 0x1C4450);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 160; ++x)
        if ((x + y) % 24 < 2) p.indices[static_cast<std::size_t>(y) * 160 + x] = band;
    return p;
  }
  if (number == 106) {
    IndexedPicture p = Gradient(199, 227, 0xF4ECD0, 0xE0D2A4);
    datawriter::FrameRect(&p, 0, 0, 199, 227, 6, AddColour(&p, 0x1E5A32));
    // 9 pixels in from every edge (199 - 18 = 181, 227 - 18 = 209), leaving a 3-pixel gap inside
    // the 6-pixel border.
    datawriter::FrameRect(&p, 9, 9, 181, 209, 1, AddColour(&p, 0x1E5A32));
    Text(&p, 10, 18, 179, 40, u"Estatory", 22, true, 0x1E3A5A);
    House(&p, 44, 70, 48, 0x2E8B3A, 0xB02818);
    House(&p, 108, 82, 36, 0x2E8B3A, 0xB02818);
    Text(&p, 10, 140, 179, 30, u"Measuring", 14, true, 0x303030);
    Text(&p, 10, 168, 179, 30, u"the 3D board", 14, false, 0x303030);
    return p;
  }
  if (number == 107) {
    IndexedPicture p = Gradient(800, 600, 0x102040, 0x081018);
    datawriter::FrameRect(&p, 100, 120, 600, 360, 3, AddColour(&p, 0xC8A040));
    Text(&p, 100, 150, 600, 70, u"Estatory", 40, true, 0xF0D890);
    Text(&p, 130, 240, 540, 80,
         u"Before the first game, Estatory measures how fast this machine draws the 3D board "
         u"and chooses the picture quality from what it finds.",
         14, false, 0xE8E8E8);
    Text(&p, 130, 340, 540, 40, u"Press any key or click to start.", 16, true, 0xFFFFFF);
    Text(&p, 130, 390, 540, 40, u"Escape stops the test; it runs again at the next start.", 12, false, 0xB0B8C8);
    return p;
  }
  return {};
}

bool WriteResourcePictures(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (int number : {104, 106, 107}) {
    const std::string path = folder + "/" + std::to_string(number) + ".bmp";
    // The first failure ends the run, and files already written stay.
    if (!datawriter::WriteFile(path, datawriter::BmpPicture(ResourcePicture(number), number == 107 ? 8 : 24))) {
      *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

}  // namespace boardviews
