/*
 * Draws the trade screen's artwork in code and answers data IDs with finished items. An ID is
 * answered either with a picture placed at its screen offset, or with a sequence that names one or
 * two pictures by ID and times them. PictureAt turns a place in the Picture enum into a drawing
 * and its offset, while Held, Glowing and GoingOut refer to the same places through Id. A sequence
 * is built from IDs alone, so the pictures it names have to be asked for separately under theirs.
 */
#include "tools/datamaker/TradePictures.h"

#include <string_view>
#include <vector>

#include "TrevLib/L_Types.h"
#include "tools/datamaker/BarPictures.h"
#include "tools/meshwriter/Canvas.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {
namespace {

using meshwriter::Canvas;
constexpr std::uint32_t kKey = kPictureKey;
constexpr std::uint32_t kSlateTop = 0x2C3442, kSlateBottom = 0x141920, kBrass = 0xD8A838, kBrassDark = 0x7A5A14;
constexpr std::uint32_t kIvory = 0xFFF6DC, kGrey = 0x5A5E66, kGreyDark = 0x34373C;

// The pictures, by place from kTradePictureIds.
enum Picture : int {
  // The order is part of the data: a place added to kTradePictureIds is the picture's ID, and the
  // code below does sums on it. The two side runs have one place for each party colour, a bright
  // picture is directly followed by its dim one, and a lit button by its two fading ones.
  kProposerSide = 0,  // + colour
  kPartnerSide = 6,   // + colour
  kNoProposer = 12,
  kNoPartner = 13,
  kMiddle = 14,
  kRule = 15,
  kOfferPanels = 16,
  kHelpGround = 17,
  kDealsBright = 18,
  kDealsDim = 19,
  kFutureRentBright = 20,
  kFutureRentDim = 21,
  kImmunityBright = 22,
  kImmunityDim = 23,
  kProposeLit = 24,
  kProposeFading1 = 25,
  kProposeFading2 = 26,
  kCancelLit = 27,
  kCancelFading1 = 28,
  kCancelFading2 = 29,
};
// TradeItem admits places below kTradePictures, so the header's count has to grow with the enum. A
// new place also needs its own case in PictureAt, or it falls through to the button code at the
// end.
static_assert(kCancelFading2 + 1 == kTradePictures);
std::uint32_t Id(int picture) { return kTradePictureIds + static_cast<std::uint32_t>(picture); }

// The screen: the sides below the panels, each party's holdings and offer.
constexpr int kSideTop = 225, kSideW = 400, kSideH = 245, kHalf = 400;
constexpr int kOfferX = 200, kOfferY = 244, kOfferW = 200, kOfferH = 170;
constexpr int kButtonY = 420, kButtonW = 101, kButtonH = 30, kProposeX = 202, kCancelX = 306;

Item Placed(const IndexedPicture& p, int x, int y) { return Item{LE_DATA_DataUAP, UapPicture(p, 0, 0, x, y)}; }

// A side in a party's colour: a dark ground tinted with it, a band of the
// colour along its top and a dark bar for the party's name plate.
IndexedPicture Side(std::uint32_t rgb, bool right) {
  Canvas c(kSideW, kSideH, kKey);
  // MixRgb's last two arguments are the share of the second colour: three quarters slate at the
  // top and seven eighths at the bottom.
  ShadeBox(c, 0, 0, kSideW, kSideH, MixRgb(rgb, kSlateTop, 3, 4), MixRgb(rgb, kSlateBottom, 7, 8), 0);
  c.Fill(0, 0, kSideW, 3, rgb);
  // The name plate's bar (plates at 56 and 604, 135 x 35) and the token's place.
  const int bar = right ? 604 - kHalf - 6 : 50;
  // The bar reaches 6 pixels past the plate at both ends: 135 + 2 * 6 = 147. The right plate's 604
  // is a screen position and this canvas starts at 400, so its bar begins at 604 - 400 - 6 = 198.
  ShadeBox(c, bar, 2, 147, 38, kSlateTop, kSlateBottom, 6);
  // Frame takes the far corner where ShadeBox takes a width and height; both calls cover y from 2
  // to 40.
  c.Frame(bar, 2, bar + 147, 40, 1, rgb);
  return KeyedPicture(c);
}

// The offer panels lie over the inner half of both sides (x 200 to 600 on the screen), so the
// words keep to the outer 200 pixels: from 0 on the left canvas, from 200 on the right one.
IndexedPicture NoParty(const char16_t* text, bool right) {
  Canvas c(right ? kSideW : kSideW - 1, kSideH, kKey);
  ShadeBox(c, 0, 0, c.width(), kSideH, kGrey, kGreyDark, 0);
  // Words go on after the canvas has become an indexed picture, since FitBoxText draws into that
  // form.
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, right ? 200 : 0, 80, 200, 40, text, 14, kIvory);
  return p;
}

// The middle above the offers: the screen's title.
IndexedPicture Middle() {
  // At 244 pixels high the middle ends where the offer panels start (kOfferY).
  Canvas c(400, 244, kSlateBottom);
  ShadeBox(c, 0, 0, 400, 244, kSlateTop, kSlateBottom, 0);
  // The slate box laid over this brass one leaves a rim 4 pixels wide: 64 - 60 at the left, 18 -
  // 14 at the top.
  ShadeBox(c, 60, 14, 280, 52, kBrass, kBrassDark, 8);
  ShadeBox(c, 64, 18, 272, 44, kSlateTop, kSlateBottom, 6);
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, 70, 20, 260, 40, u"TRADE", 24, kBrass);
  FitBoxText(&p, 20, 72, 360, 36, u"Each side gives what is in its offer below", 10, kIvory, false);
  return p;
}

// The brass rule under the panels.
IndexedPicture Rule() {
  Canvas c(800, 3, kBrass);
  c.Fill(0, 2, 800, 3, kBrassDark);
  return KeyedPicture(c);
}

// The two offer panels, each headed with whose offer it is.
IndexedPicture OfferPanels() {
  Canvas c(2 * kOfferW, kOfferH, kKey);
  for (int side = 0; side < 2; ++side) {
    // Each panel is inset by 4 pixels in its 200-pixel half, so the first ends at 196 and the
    // second starts at 204.
    ShadeBox(c, side * kOfferW + 4, 0, kOfferW - 8, kOfferH, kSlateTop, kSlateBottom, 8);
    c.Frame(side * kOfferW + 4, 0, side * kOfferW + kOfferW - 4, kOfferH, 2, kBrassDark);
  }
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, 10, 4, kOfferW - 20, 20, u"Proposer offers", 10, kBrass);
  FitBoxText(&p, kOfferW + 10, 4, kOfferW - 20, 20, u"Partner offers", 10, kBrass);
  return p;
}

IndexedPicture HelpGround() {
  // The ground ends at 225, where the sides begin (kSideTop).
  Canvas c(200, 225, kKey);
  ShadeBox(c, 2, 2, 196, 221, kSlateTop, kSlateBottom, 10);
  c.Frame(2, 2, 198, 223, 2, kBrassDark);
  return KeyedPicture(c);
}

// The help panel's tab "Help" at its top-left corner, under the panel's ground.
IndexedPicture HelpTab() {
  Canvas c(50, 16, kKey);
  ShadeBox(c, 0, 0, 50, 16, kSlateTop, kSlateBottom, 4);
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, 2, 1, 46, 14, u"Help", 8, kBrass);
  return p;
}

// At the foot of the help panel, when the house rules allow deals: a note
// that they do, and the buttons that start a future-rent deal and an
// immunity deal, on the screen's hot spots for them; bright or dim for
// their glow.
constexpr int kDealNoteX = 4, kDealNoteY = 178, kDealNoteW = 192, kDealNoteH = 18;
constexpr int kDealButtonY = 197, kDealButtonW = 94, kDealButtonH = 23;
constexpr int kDealButtonX[2] = {7, 104};
IndexedPicture DealNote(int line, bool bright) {
  const std::uint32_t ink = bright ? kIvory : MixRgb(kIvory, kSlateBottom, 1, 3);
  if (line == 0) {
    Canvas c(kDealNoteW, kDealNoteH, kKey);
    IndexedPicture p = KeyedPicture(c);
    FitBoxText(&p, 0, 0, kDealNoteW, kDealNoteH, u"Deals allowed in this game:", 11, bright ? kBrass : ink);
    return p;
  }
  static const char16_t* const kButtons[2] = {u"Future Rent", u"Immunity"};
  Canvas c(kDealButtonW, kDealButtonH, kKey);
  ShadeBox(c, 0, 0, kDealButtonW, kDealButtonH, kBrass, kBrassDark, 5);
  ShadeBox(c, 2, 2, kDealButtonW - 4, kDealButtonH - 4, 0x3A5A8A, 0x1C2E4C, 4);
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, 3, 2, kDealButtonW - 6, kDealButtonH - 4, kButtons[line - 1], 11, ink);
  return p;
}
int DealNoteX(int line) { return line == 0 ? kDealNoteX : kDealButtonX[line - 1]; }
int DealNoteY(int line) { return line == 0 ? kDealNoteY : kDealButtonY; }

// A button, lit (fade 0) or going out (fade 1, 2).
IndexedPicture Button(const char16_t* text, std::uint32_t rgb, int fade) {
  Canvas c(kButtonW, kButtonH, kKey);
  // The colour goes fade thirds of the way to dark grey: 0 keeps it, 1 mixes in one third and 2
  // two thirds. The words fade by the same share, while the brass rim stays as it is.
  const std::uint32_t top = MixRgb(rgb, kGreyDark, fade, 3), bottom = MixRgb(MixRgb(rgb, 0, 1, 2), kGreyDark, fade, 3);
  ShadeBox(c, 0, 0, kButtonW, kButtonH, kBrass, kBrassDark, 6);
  ShadeBox(c, 2, 2, kButtonW - 4, kButtonH - 4, top, bottom, 5);
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, 4, 3, kButtonW - 8, kButtonH - 6, text, 12, MixRgb(kIvory, kGreyDark, fade, 3));
  return p;
}

// A get-out-of-jail card icon: a small card of its deck's colour.
IndexedPicture JailCard(int deck) {
  Canvas c(32, 32, kKey);
  const std::uint32_t rgb = deck == 0 ? 0xF08A24 : 0x3C7AD8;
  ShadeBox(c, 1, 3, 30, 26, kIvory, 0xE0D4B8, 3);
  c.Frame(1, 3, 31, 29, 2, rgb);
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, 3, 5, 26, 22, u"JAIL\nFREE", 7, 0x1A1A1A);
  return p;
}

// Draws picture n and sets its screen offset. n must be from 0 to kTradePictures - 1, which
// TradeItem checks. The tests go up in enum order, so the second range test relies on the first
// having taken the lower places.
IndexedPicture PictureAt(int n, int* x, int* y) {
  *x = 0;
  *y = 0;
  if (n < kPartnerSide) {
    *y = kSideTop;
    return Side(meshwriter::kPlayerColours[n - kProposerSide], false);
  }
  if (n < kNoProposer) {
    *x = kHalf;
    *y = kSideTop;
    return Side(meshwriter::kPlayerColours[n - kPartnerSide], true);
  }
  switch (n) {
    case kNoProposer:
      *y = kSideTop;
      return NoParty(u"No player", false);
    case kNoPartner:
      *x = kHalf;
      *y = kSideTop;
      return NoParty(u"No partner yet", true);
    case kMiddle:
      *x = 200;
      return Middle();
    case kRule:
      *y = kSideTop - 3;
      return Rule();
    case kOfferPanels:
      *x = kOfferX;
      *y = kOfferY;
      return OfferPanels();
    case kHelpGround:
      return HelpGround();
    case kDealsBright:
    case kDealsDim:
    case kFutureRentBright:
    case kFutureRentDim:
    case kImmunityBright:
    case kImmunityDim: {
      const int line = (n - kDealsBright) / 2;
      *x = DealNoteX(line);
      *y = DealNoteY(line);
      return DealNote(line, (n - kDealsBright) % 2 == 0);
    }
    default:
      break;
  }
  // Places 24 to 29 are left, and the distance from the lit picture is the fade: 26 is Propose at
  // fade 2, 28 is Cancel at fade 1.
  const bool propose = n < kCancelLit;
  *x = propose ? kProposeX : kCancelX;
  *y = kButtonY;
  return propose ? Button(u"Propose", 0x2E9A46, n - kProposeLit) : Button(u"Cancel", 0xB02A26, n - kCancelLit);
}

// Shown for ever; glowing (bright, then dim) for ever; going out in two steps.
Bytes Held(int picture) { return PictureSequence({{Id(picture), 0, 0}}, 0, 2); }
// Takes the bright picture's place and expects the dim one right after it. Bright starts at 0 and
// dim at 40, in a cycle of 80.
Bytes Glowing(int bright) {
  constexpr std::int32_t kGlow = 40;
  return PictureSequence({{Id(bright), 0, kGlow}, {Id(bright + 1), kGlow, kGlow}}, 2 * kGlow, 3);
}
// Takes the first fading place, not the lit one: kProposeFading1 shows fade 1 from 0 to 10, then
// fade 2 from 10 to 20.
Bytes GoingOut(int first) {
  constexpr std::int32_t kStep = 10;
  return PictureSequence({{Id(first), 0, kStep}, {Id(first + 1), kStep, kStep}}, 2 * kStep, 1);
}

}  // namespace

// The message is set before the ID is looked at, so it is there on success too; callers must go by
// the result. On false, out is left as it was.
bool TradeItem(std::uint32_t id, Item* out, std::string* error) {
  *error = "not a trade picture or sequence";
  if (id >= kTradePictureIds && id < kTradePictureIds + kTradePictures) {
    int x = 0, y = 0;
    const IndexedPicture p = PictureAt(static_cast<int>(id - kTradePictureIds), &x, &y);
    *out = Placed(p, x, y);
    return true;
  }
  // The IDs run in step with the colours: 0x502B0 is colour 3, so its sequence names picture
  // 0x52003. The next ID after this run, 0x502B3, is the side without a proposer and is answered
  // in the switch.
  if (id >= 0x502AD && id <= 0x502B2) {
    *out = Item{LE_DATA_DataChunky, Held(kProposerSide + static_cast<int>(id - 0x502AD))};
    return true;
  }
  if (id >= 0x502B4 && id <= 0x502B9) {
    *out = Item{LE_DATA_DataChunky, Held(kPartnerSide + static_cast<int>(id - 0x502B4))};
    return true;
  }
  switch (id) {
    // The help tab and the jail cards are pictures under their own IDs, with no place in the enum
    // and no sequence here.
    case 0x502DF:
      *out = Placed(HelpTab(), 0, 0);
      return true;
    case 0x200DD:
    case 0x200DE:
      *out = Placed(JailCard(static_cast<int>(id - 0x200DD)), 0, 0);
      return true;
    case 0x502B3:
      *out = Item{LE_DATA_DataChunky, Held(kNoProposer)};
      return true;
    case 0x502BA:
      *out = Item{LE_DATA_DataChunky, Held(kNoPartner)};
      return true;
    case 0x502CD:
      *out = Item{LE_DATA_DataChunky, Held(kMiddle)};
      return true;
    case 0x502BB:
      *out = Item{LE_DATA_DataChunky, Held(kRule)};
      return true;
    case 0x502AC:
      *out = Item{LE_DATA_DataChunky, Held(kOfferPanels)};
      return true;
    case 0x502CF:
      *out = Item{LE_DATA_DataChunky, Held(kHelpGround)};
      return true;
    case 0x502CE:
      *out = Item{LE_DATA_DataChunky, Glowing(kDealsBright)};
      return true;
    case 0x502D1:
      *out = Item{LE_DATA_DataChunky, Glowing(kFutureRentBright)};
      return true;
    case 0x502D8:
      *out = Item{LE_DATA_DataChunky, Glowing(kImmunityBright)};
      return true;
    case 0x501B8:
      *out = Item{LE_DATA_DataChunky, Held(kProposeLit)};
      return true;
    case 0x501BA:
      *out = Item{LE_DATA_DataChunky, GoingOut(kProposeFading1)};
      return true;
    case 0x501AF:
      *out = Item{LE_DATA_DataChunky, Held(kCancelLit)};
      return true;
    case 0x501B1:
      *out = Item{LE_DATA_DataChunky, GoingOut(kCancelFading1)};
      return true;
    default:
      return false;
  }
}

}  // namespace datawriter
