/*
 * Supplies the trade screen's partner list and cash keypad as data items, chosen by ID in
 * TradeInputItem. Panels and buttons are shaded on a Canvas, turned into palette pictures by
 * KeyedPicture, and only then lettered, since FitBoxText works on the palette picture. Each keypad
 * button state has two IDs: a face that carries its screen offset, and a sequence that refers to
 * that face by ID, so the two ranges must keep the same order.
 */
#include "tools/datamaker/TradeInputPictures.h"

#include "TrevLib/L_Types.h"
#include "tools/datamaker/BarPictures.h"
#include "tools/datamaker/TextPicture.h"
#include "tools/meshwriter/Canvas.h"

namespace datawriter {
namespace {

using meshwriter::Canvas;
constexpr std::uint32_t kKey = kPictureKey;
constexpr std::uint32_t kSlateTop = 0x2C3442, kSlateBottom = 0x141920, kBrass = 0xD8A838, kBrassDark = 0x7A5A14;
constexpr std::uint32_t kIvory = 0xFFF6DC, kInk = 0x1A1A1A, kWell = 0x0E1218;

constexpr int kPanelW = 188, kPanelH = 209;
// The keypad's amount buttons (left, right; rows 10-43) and its three
// buttons (left, top; 50 x 16), as the screen hit-tests them.
constexpr int kAmountLeft[7] = {7, 32, 57, 82, 107, 132, 157}, kAmountRight[7] = {31, 56, 81, 106, 131, 156, 183};
constexpr int kAmountTop = 10, kAmountBottom = 43;
constexpr int kButtonW = 50, kButtonH = 16, kButtonTop = 43;
// The buttons' pictures are started 310, 353 left of and above the keypad.
constexpr int kKeypadAtX = 310, kKeypadAtY = 353;

// x and y travel with the picture as its offset; the panels leave them at 0.
Item Picture(const IndexedPicture& p, int x = 0, int y = 0) { return Item{LE_DATA_DataUAP, UapPicture(p, 0, 0, x, y)}; }

IndexedPicture PartnerList() {
  Canvas c(kPanelW, kPanelH, kSlateBottom);
  ShadeBox(c, 0, 0, kPanelW, kPanelH, kBrass, kBrassDark, 0);
  ShadeBox(c, 3, 3, kPanelW - 6, kPanelH - 6, kSlateTop, kSlateBottom, 0);
  // The heading's band, and a well behind each of the five rows' token.
  c.Fill(8, 26, kPanelW - 8, 27, kBrass);
  for (int row = 1; row <= 5; ++row) {
    // The rows start at 27, 59, 91, 123 and 155, the first directly under the heading's line.
    const int top = 32 * row - 5;
    c.Frame(6, top, kPanelW - 6, top + 29, 1, kBrassDark);
    ShadeBox(c, 126, top, 44, 28, kWell, kSlateTop, 3);
  }
  return KeyedPicture(c);
}

IndexedPicture KeypadPanel() {
  static const char16_t* const kAmounts[7] = {u"+\n500", u"+\n100", u"+\n50", u"+\n20", u"+\n10", u"+\n5", u"+\n1"};
  Canvas c(kPanelW, kPanelH, kKey);
  ShadeBox(c, 0, 0, kPanelW, kPanelH, kBrass, kBrassDark, 6);
  ShadeBox(c, 3, 3, kPanelW - 6, kPanelH - 6, kSlateTop, kSlateBottom, 5);
  for (int j = 0; j < 7; ++j)
    ShadeBox(c, kAmountLeft[j], kAmountTop, kAmountRight[j] - kAmountLeft[j] - 1, kAmountBottom - kAmountTop - 1,
             0x4FB56A, 0x1C6E34, 3);
  IndexedPicture p = KeyedPicture(c);
  // The lettering box starts one pixel lower than the shaded button and is two less high: 30
  // against 32.
  for (int j = 0; j < 7; ++j)
    FitBoxText(&p, kAmountLeft[j], kAmountTop + 1, kAmountRight[j] - kAmountLeft[j] - 1, kAmountBottom - kAmountTop - 3,
               kAmounts[j], 8, kIvory);
  FitBoxText(&p, 10, 70, kPanelW - 20, 60,
             u"Press the amounts or type the cash on the keys; Backspace takes a digit off.", 9, kIvory, false);
  FitBoxText(&p, 10, 140, kPanelW - 20, 56, u"Accept offers it, Clear starts again, Cancel keeps the amount before.", 9,
             kIvory, false);
  return p;
}

// The order is that of the IDs, not of the screen, where Accept stands leftmost. It also indexes
// the two arrays below, so all must change together.
enum Button { kClear, kAccept, kCancel };
constexpr int kButtonLeft[3] = {68, 7, 129};
const char16_t* const kButtonText[3] = {u"Clear", u"Accept", u"Cancel"};

IndexedPicture KeypadButton(Button b, bool pressed) {
  Canvas c(kButtonW, kButtonH, kKey);
  if (pressed) ShadeBox(c, 0, 0, kButtonW, kButtonH, kBrassDark, kBrass, 3);
  else ShadeBox(c, 0, 0, kButtonW, kButtonH, kIvory, 0xD8CCB0, 3);
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, 1, 1, kButtonW - 2, kButtonH - 2, kButtonText[b], 8, pressed ? kIvory : kInk);
  return p;
}

// Accept, for example, lands at 310 + 7 = 317 across and 353 + 43 = 396 down.
Item PlacedButton(Button b, bool pressed) {
  return Picture(KeypadButton(b, pressed), kKeypadAtX + kButtonLeft[b], kKeypadAtY + kButtonTop);
}

}  // namespace

// The error text is set on entry and stays there on success, so callers must go by the returned
// bool.
bool TradeInputItem(std::uint32_t id, Item* out, std::string* error) {
  *error = "not a picture of the trade screen's input";
  // The keypad's buttons, up and pressed by turns: clear, accept, cancel.
  constexpr std::uint32_t kFirstButton = 0x502D9;
  if (id >= kKeypadButtonFaces && id < kKeypadButtonFaces + 6) {
    // Even offsets are up and odd ones pressed: offset 3 gives button 3 / 2 = 1, Accept, pressed.
    const int k = static_cast<int>(id - kKeypadButtonFaces);
    *out = PlacedButton(static_cast<Button>(k / 2), k % 2 != 0);
    return true;
  }
  if (id >= kFirstButton && id < kFirstButton + 6) {
    // Started by command a picture ignores its place: a sequence shows the placed face.
    constexpr std::int32_t kPressedTicks = 9, kForEver = 0;
    // A pressed face runs its nine ticks and is removed, while an up face is held.
    constexpr std::uint8_t kEndRemove = 1, kEndHold = 2;
    const int k = static_cast<int>(id - kFirstButton);
    // The same k picks the face, so the sequence at offset 3 shows the face at offset 3.
    const std::uint32_t face = kKeypadButtonFaces + static_cast<std::uint32_t>(k);
    *out = Item{LE_DATA_DataChunky, k % 2 ? PictureSequence({{face, 0, kPressedTicks}}, kPressedTicks, kEndRemove)
                                          : PictureSequence({{face, 0, kForEver}}, kForEver, kEndHold)};
    return true;
  }
  switch (id) {
    case 0x3058F:
      *out = Picture(PartnerList());
      return true;
    case 0x5118A:
      *out = Picture(KeypadPanel());
      return true;
    default:
      return false;
  }
}

}  // namespace datawriter
