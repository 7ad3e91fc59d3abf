#include "tools/datamaker/FrontPictures.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <string>

#include "TrevLib/L_Types.h"

#include "tools/meshwriter/BoardModel.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {
namespace {

// The front end's colours: a deep green baize, brass edges, ivory text.
constexpr std::uint32_t kBaizeTop = 0x0E4A34, kBaizeBottom = 0x06261A, kBrass = 0xD8A838, kBrassDark = 0x7A5A14;
constexpr std::uint32_t kFaceTop = 0x9A2A22, kFaceBottom = 0x5E1410, kIvory = 0xFFF6DC, kInk = 0x1A1A1A;
constexpr std::uint32_t kCard = 0xF2E8CC, kPlate = 0x24406E;
constexpr int kLayoutHeight = 450;  // the part of the screen above the control bar
// The chat window of a network game opens at 10, 10 with 246 x 99 over these
// screens; titles stand clear of it, centred between x 266 and 534.
constexpr int kChatRight = 10 + 246;
constexpr int kTitleLeft = kChatRight + 10, kTitleWidth = 800 - 2 * kTitleLeft;

// A picture of transparent pixels only.
IndexedPicture Clear(int w, int h) {
  IndexedPicture p = PlainPicture(w, h, 0);
  std::fill(p.indices.begin(), p.indices.end(), 0);
  return p;
}

// Rows shaded from one colour to another in steps of four rows, the
// rectangle's corners cut by radius.
void Shade(IndexedPicture* p, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom, int radius) {
  for (int row = 0; row < h; ++row) {
    int inset = 0;
    const int edge = std::min(row, h - 1 - row);
    if (edge < radius)
      inset = radius -
              static_cast<int>(std::sqrt(static_cast<double>(radius * radius - (radius - edge) * (radius - edge))));
    FillRect(p, x + inset, y + row, w - 2 * inset, 1, AddColour(p, MixRgb(top, bottom, row / 4 * 4, h)));
  }
}

void Text(IndexedPicture* p, int x, int y, int w, int h, const std::u16string& text, int points, std::uint32_t rgb,
          bool bold = true, TextAlign align = TextAlign::Centre) {
  DrawText(p, {x, y, w, h, align}, text, {"Arial", points, bold}, AddColour(p, rgb));
}

// A screen's title in brass, at most the given size, as large as fits beside the chat window.
void Title(IndexedPicture* p, int y, int h, const std::u16string& text, int points) {
  const TextStyle style = FittingStyle(text, {"Arial", points, true}, kTitleWidth, h, 1);
  DrawText(p, {kTitleLeft, y, kTitleWidth, h, TextAlign::Centre}, text, style, AddColour(p, kBrass));
}

// A rounded brass-edged button with its text.
IndexedPicture Button(int w, int h, const std::u16string& text, int points) {
  IndexedPicture p = Clear(w, h);
  const int radius = std::min(10, h / 3);
  Shade(&p, 0, 0, w, h, kBrass, kBrassDark, radius);
  Shade(&p, 3, 3, w - 6, h - 6, kFaceTop, kFaceBottom, std::max(radius - 3, 0));
  Text(&p, 6, 3, w - 12, h - 6, text, points, kIvory);
  return p;
}

// The same with its text on one line, as large as fits up to points.
IndexedPicture OneLineButton(int w, int h, const std::u16string& text, int points) {
  IndexedPicture p = Clear(w, h);
  const int radius = std::min(10, h / 3);
  Shade(&p, 0, 0, w, h, kBrass, kBrassDark, radius);
  Shade(&p, 3, 3, w - 6, h - 6, kFaceTop, kFaceBottom, std::max(radius - 3, 0));
  const TextStyle style = FittingStyle(text, {"Arial", points, true}, w - 12, h - 6, 1);
  DrawText(&p, {6, 3, w - 12, h - 6, TextAlign::Centre}, text, style, AddColour(&p, kIvory));
  return p;
}

// The in-game menu's pages, each of which brings its own title: the baize
// between brass edges.
IndexedPicture MenuBackdrop() {
  IndexedPicture p = PlainPicture(800, kLayoutHeight, kBaizeBottom);
  Shade(&p, 0, 0, 800, kLayoutHeight, kBaizeTop, kBaizeBottom, 0);
  FillRect(&p, 0, 0, 800, 4, AddColour(&p, kBrass));
  FillRect(&p, 0, kLayoutHeight - 4, 800, 4, AddColour(&p, kBrass));
  return p;
}

// A full-screen layout above the control bar: the baize and a title.
IndexedPicture Background(const std::u16string& title, const std::u16string& line = u"") {
  IndexedPicture p = MenuBackdrop();
  Title(&p, 60, 60, title, 32);
  FillRect(&p, 250, 130, 300, 2, AddColour(&p, kBrassDark));
  if (!line.empty()) Text(&p, 0, 145, 800, 30, line, 14, kIvory, false);
  return p;
}

IndexedPicture HallOfFameBackground() {
  IndexedPicture p = Background(u"Hall of Fame");
  Text(&p, 9 + 25, 170 + 70, 200, 24, u"Player", 14, kIvory);
  Text(&p, 9 + 315, 170 + 70, 100, 24, u"Wins", 14, kIvory);
  Text(&p, 9 + 460, 170 + 70, 200, 24, u"Greatest Net Worth", 14, kIvory, true, TextAlign::Right);
  return p;
}

// A frame of brass around a dark field, for panels the game writes into.
IndexedPicture Frame(int w, int h) {
  IndexedPicture p = Clear(w, h);
  Shade(&p, 0, 0, w, h, kBrass, kBrassDark, 8);
  Shade(&p, 4, 4, w - 8, h - 8, 0x102A20, 0x081810, 5);
  return p;
}

// A name card: a person's head and shoulders over a light strip that the
// game writes the name into (at 13, 16, 67 x 14).
IndexedPicture NameCard() {
  IndexedPicture p = Clear(97, 110);
  Shade(&p, 0, 0, 97, 110, kBrass, kBrassDark, 8);
  Shade(&p, 3, 3, 91, 104, kCard, 0xD8CCA8, 6);
  FillRect(&p, 11, 14, 71, 18, AddColour(&p, 0xFFFFFF));
  FrameRect(&p, 11, 14, 71, 18, 1, AddColour(&p, kBrassDark));
  const std::uint8_t ink = AddColour(&p, kPlate);
  for (int y = 40; y < 104; ++y)
    for (int x = 8; x < 89; ++x) {
      const double hx = (x - 48.5) / 14.0, hy = (y - 58.0) / 15.0;
      const double bx = (x - 48.5) / 30.0, by = (y - 104.0) / 28.0;
      if (hx * hx + hy * hy <= 1.0 || (bx * bx + by * by <= 1.0 && y < 104))
        p.indices[static_cast<std::size_t>(y) * 97 + x] = ink;
    }
  return p;
}

// The "new name" card: a plus over the card.
IndexedPicture NewNameCard() {
  IndexedPicture p = Clear(129, 147);
  Shade(&p, 0, 0, 129, 147, kBrass, kBrassDark, 10);
  Shade(&p, 4, 4, 121, 139, kFaceTop, kFaceBottom, 7);
  const std::uint8_t ivory = AddColour(&p, kIvory);
  FillRect(&p, 56, 22, 17, 62, ivory);
  FillRect(&p, 33, 45, 63, 17, ivory);
  Text(&p, 6, 94, 117, 44, u"New Name", 14, kIvory);
  return p;
}

// A token's plate on the token screen.
IndexedPicture TokenPlate(const std::u16string& name) {
  IndexedPicture p = Clear(100, 41);
  Shade(&p, 0, 0, 100, 41, kBrass, kBrassDark, 8);
  Shade(&p, 2, 2, 96, 37, 0x3A5C96, kPlate, 6);
  Text(&p, 3, 2, 94, 37, name, name.size() > 8 ? 9 : 11, kIvory);
  return p;
}

// The board screen's frame: a brass frame whose field holds the chosen
// board's thumbnail (the game shows it at 65, 10 in the frame), a dark strip
// for the board's name at the bottom (40, 114, 130 x 13) between the arrows.
IndexedPicture BoardFrame() {
  IndexedPicture p = Frame(210, 133);
  FillRect(&p, 24, 112, 162, 17, AddColour(&p, 0x081810));
  return p;
}

// A board in small: its squares round the edge, its colour groups' bands and
// in the middle what tells the board from the others (its emblem or its
// city's picture).
IndexedPicture BoardThumbnail(int board) {
  const ScaledPrint depiction;  // the board's print, at the thumbnail's scale
  constexpr int kSide = kBoardThumbnailSide, kEdge = 11, kInner = kSide - 2 * kEdge;
  IndexedPicture p = PlainPicture(kSide, kSide, 0xCFE6C8);
  const std::uint8_t line = AddColour(&p, 0x2E4A2A);
  FrameRect(&p, 0, 0, kSide, kSide, 1, line);
  FrameRect(&p, kEdge, kEdge, kInner, kInner, 1, line);
  for (int k = 1; k < 9; ++k) {
    const int at = kEdge + k * kInner / 9;
    FillRect(&p, at, 0, 1, kEdge, line);
    FillRect(&p, at, kSide - kEdge, 1, kEdge, line);
    FillRect(&p, 0, at, kEdge, 1, line);
    FillRect(&p, kSide - kEdge, at, kEdge, 1, line);
  }
  const std::uint32_t groups[4] = {0x9A5A2A, 0x3A9ADA, 0xDA3A8A, 0x2A5ADA};
  FillRect(&p, kEdge + 1, kSide - kEdge - 3, kInner - 2, 3, AddColour(&p, groups[0]));
  FillRect(&p, kEdge, kEdge + 1, 3, kInner - 2, AddColour(&p, groups[1]));
  FillRect(&p, kEdge + 1, kEdge, kInner - 2, 3, AddColour(&p, groups[2]));
  FillRect(&p, kSide - kEdge - 3, kEdge + 1, 3, kInner - 2, AddColour(&p, groups[3]));
  // The middle picture, scaled to the field inside the bands.
  const meshwriter::Canvas middle = meshwriter::BoardMiddlePicture(board);
  const int m0 = kEdge + 4, m = kInner - 8;
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x)
      p.indices[static_cast<std::size_t>(m0 + y) * kSide + m0 + x] = AddColour(
          &p, middle.At(x * middle.width() / m, y * middle.height() / m));
  return p;
}

IndexedPicture Arrow(bool left) {
  IndexedPicture p = Clear(23, 13);
  Shade(&p, 0, 0, 23, 13, kBrass, kBrassDark, 3);
  const std::uint8_t ink = AddColour(&p, kInk);
  for (int k = 0; k < 5; ++k) FillRect(&p, left ? 8 + k : 14 - k, 6 - k, 1, 2 * k + 1, ink);
  return p;
}

struct ButtonPicture {
  std::uint32_t id;
  int x, y, w, h;
  const char16_t* text;
  int points;
};

// Buttons at their own place on the screen.
constexpr ButtonPicture kButtons[] = {
    {0x50280, 341, 452, 127, 36, u"Continue", 14},
    {0x5027b, 291, 222, 220, 62, u"Play on This Machine", 14},
    {0x50285, 291, 294, 220, 62, u"Play a Network Game", 14},
    {0x50258, 291, 366, 220, 62, u"Load a Saved Game", 14},
    {0x5025b, 506, 400, 220, 62, u"More Names", 14},
    {0x5025e, 341, 452, 127, 36, u"OK", 16},
    {0x50222, 40, 254, 220, 62, u"Add a Person", 14},
    {0x5021f, 545, 255, 220, 62, u"Add a Computer Player", 13},
    {0x5028c, 290, 252, 220, 62, u"Remove a Player", 14},
    {0x5029f, 290, 328, 220, 62, u"Start the Game", 15},
    {0x50236, 291, 401, 220, 62, u"Back", 15},
    {0x50248, 52, 254, 220, 62, u"Easy Opponent", 14},
    {0x50233, 291, 254, 220, 62, u"Steady Opponent", 14},
    {0x502aa, 532, 254, 220, 62, u"Shrewd Opponent", 14},
    {0x50225, 73, 254, 220, 62, u"Classic Board", 14},
    {0x50254, 507, 254, 220, 62, u"Custom Boards", 14},
    {0x502a3, 75, 254, 220, 62, u"Standard Rules", 14},
    {0x5022b, 507, 254, 220, 62, u"House Rules", 14},
    // The in-game menu's main page.
    {0x50241, 291, 114, 220, 62, u"New Game", 15},
    {0x5023e, 291, 180, 220, 62, u"Load a Game", 15},
    {0x50244, 291, 247, 220, 62, u"Save the Game", 15},
    {0x50238, 291, 314, 220, 62, u"Quit", 15},
    // The menu's help page.
    {0x50250, 291, 180, 220, 62, u"Quick Help", 15},
    {0x5024b, 291, 288, 220, 62, u"The Game's Help", 15},
};

struct PlacedPicture {
  std::uint32_t id;
  int x, y;
};

// The pictures drawn by a function, and where they stand.
constexpr PlacedPicture kPlaced[] = {
    {0x50261, 547, 241}, {0x30026, 358, 255}, {0x50230, 143, 351}, {0x30039, 520, 196},
    {0x50215, 295, 294}, {0x30077, 320, 408}, {0x30084, 458, 408},
};

// Each coming-on and going sequence and the picture it shows.
constexpr std::uint32_t kTransitions[][3] = {
    // normal, appear, vanish (0: none)
    {0x50280, 0x5027f, 0x5027e},
    {0x5027b, 0x5027a, 0x50279},
    {0x50285, 0x50284, 0x50283},
    {0x50258, 0x50257, 0x50256},
    {0x50261, 0x50260, 0x5025f},
    {0x5025b, 0x5025a, 0x50259},
    {0x30026, 0x30025, 0x30027},
    {0x50230, 0x5022e, 0x5022f},
    {0x5025e, 0x5025d, 0x5025c},
    {0x30039, 0x30038, 0x3003a},
    {0x50222, 0x50221, 0x50220},
    {0x5021f, 0x5021e, 0x5021d},
    {0x5028c, 0x5028b, 0x5028a},
    {0x5029f, 0x5029e, 0x5029d},
    {0x50236, 0x50235, 0x50234},
    {0x50248, 0x50247, 0x50246},
    {0x50233, 0x50232, 0x50231},
    {0x502aa, 0x502a9, 0x502a8},
    {0x50225, 0x50224, 0x50223},
    {0x50254, 0x50253, 0x50252},
    {0x50215, 0x50214, 0x50216},
    {0x30077, 0x30079, 0},
    {0x30084, 0x30086, 0},
    {0x502a3, 0x502a2, 0x502a1},
    {0x5022b, 0x5022a, 0x50229},
    // The token plates 0-10.
    {0x3004b, 0x3004a, 0x3004c},
    {0x3005a, 0x30059, 0x3005b},
    {0x3003c, 0x3003b, 0x3003d},
    {0x3003f, 0x3003e, 0x30040},
    {0x30057, 0x30056, 0x30058},
    {0x30054, 0x30053, 0x30055},
    {0x3004e, 0x3004d, 0x3004f},
    {0x30042, 0x30041, 0x30043},
    {0x30048, 0x30047, 0x30049},
    {0x30051, 0x30050, 0x30052},
    {0x30045, 0x30044, 0x30046},
};
constexpr int kFirstPlate = 25;  // the row of token 0's plate above
constexpr std::uint32_t kFirstMedallion = 0x3002d;
constexpr int kTokens = 11;
constexpr int kPlateColumns[3] = {77, 225, 376};
constexpr int kPlateRows[4] = {252, 311, 371, 432};

std::u16string TextOf(const TextTable& texts, std::uint32_t number) {
  const auto found = texts.find(number);
  return found == texts.end() ? std::u16string() : found->second;
}

constexpr std::uint32_t kBackgrounds[] = {0x50003, 0x502a7, 0x50288, 0x5027d, 0x50289, 0x5027c};

// The whole screen behind the front end: the baize and the game's name.
IndexedPicture Backdrop() {
  IndexedPicture p = PlainPicture(800, 600, kBaizeBottom);
  Shade(&p, 0, 0, 800, 600, kBaizeTop, kBaizeBottom, 0);
  FillRect(&p, 0, 0, 800, 4, AddColour(&p, kBrass));
  Title(&p, 50, 80, u"ESTATORY", 54);
  Text(&p, 0, 130, 800, 30, u"Buy, build, trade and bargain your way to the top", 14, kIvory, false);
  return p;
}

// The intro's first picture, before the videos: the game's name and how to go on.
IndexedPicture IntroSplash() {
  IndexedPicture p = Backdrop();
  FillRect(&p, 0, 596, 800, 4, AddColour(&p, kBrass));
  FillRect(&p, 250, 175, 300, 2, AddColour(&p, kBrassDark));
  Text(&p, 0, 250, 800, 36, u"The property-trading game", 20, kIvory);
  Text(&p, 0, 290, 800, 30, u"for two to six players, on this machine or over the network", 14, kIvory, false);
  Text(&p, 0, 520, 800, 30, u"Press a key or click to go on", 14, kBrass);
  return p;
}

// The whole screen behind the house-rules screen and the in-game menu, whose
// pages cover the layout: below it, where the control bar stands on the
// board, the baize runs on behind the menu's tabs and the pages' text buttons.
IndexedPicture ModeBackdrop() {
  IndexedPicture p = PlainPicture(800, 600, kBaizeBottom);
  Shade(&p, 0, 0, 800, 600, kBaizeTop, kBaizeBottom, 0);
  for (int y : {0, kLayoutHeight - 4, 596}) FillRect(&p, 0, y, 800, 4, AddColour(&p, kBrass));
  return p;
}

IndexedPicture BackgroundPicture(std::uint32_t id) {
  switch (id) {
    case 0x50003:
      return Backdrop();
    case 0x502a7:
      return HallOfFameBackground();
    case 0x50288:
      return Background(u"Who Is Playing?", u"Click a name, or a new name for a new player.");
    case 0x5027d:
      return Background(u"Type Your Name", u"Type the player's name, then press Return or click OK.");
    case 0x50289:
      return Background(u"Choose Your Token", u"Click the token to play with, then OK.");
    default:
      return Background(u"Choose a Computer Player", u"How shrewdly should the computer play?");
  }
}

// The in-game menu's pages: the main page behind its buttons, the load and
// save lists (660 x 462, shown at 70, 0) and their slot rows (600 x 58, the
// game writes the slot's title at 52, 12 in a 496 x 34 field).
IndexedPicture MenuBackground(const std::u16string& title, int title_y) {
  IndexedPicture p = MenuBackdrop();
  Title(&p, title_y, 60, title, 32);
  return p;
}

// The lists reach below the layout so that their text buttons (24 high at
// 430) stand inside the frame.
constexpr int kSlotListHeight = 462;

IndexedPicture SlotList(const std::u16string& title, const std::u16string& line) {
  IndexedPicture p = Frame(660, kSlotListHeight);
  Text(&p, 0, 14, 660, 44, title, 26, kBrass);
  Text(&p, 0, 60, 660, 26, line, 13, kIvory, false);
  return p;
}

IndexedPicture SlotRow(bool selected) {
  IndexedPicture p = Clear(600, 58);
  Shade(&p, 0, 0, 600, 58, kBrass, kBrassDark, 8);
  Shade(&p, 3, 3, 594, 52, selected ? kFaceTop : 0x1C3C30, selected ? kFaceBottom : 0x0C2018, 6);
  FillRect(&p, 50, 10, 500, 38, AddColour(&p, selected ? 0x40100C : 0x081810));
  return p;
}

// The options page's two darker fields over its background, one
// behind the sound toggles and the tune list (left), one behind the play and
// display toggles (right), each with its heading.
IndexedPicture OptionsField(int x, int w, const std::u16string& heading) {
  IndexedPicture p = Clear(800, kLayoutHeight);
  Shade(&p, x, 96, w, 344, kBrassDark, kBrassDark, 8);
  Shade(&p, x + 2, 98, w - 4, 340, 0x0A3626, 0x082A1E, 6);
  Text(&p, x, 102, w, 26, heading, 14, kBrass);
  return p;
}

// A toggle's half: "On" at the left, "Off" at the right; the half that
// tells the toggle's state is lit.
IndexedPicture ToggleHalf(const std::u16string& text, bool lit) {
  IndexedPicture p = Clear(59, 33);
  Shade(&p, 0, 0, 59, 33, lit ? kBrass : 0x4A5A40, lit ? kBrassDark : 0x2A3424, 6);
  Shade(&p, 2, 2, 55, 29, lit ? kFaceTop : 0x1C3C30, lit ? kFaceBottom : 0x0C2018, 5);
  Text(&p, 2, 2, 55, 29, text, 13, lit ? kIvory : 0x7A8A70);
  return p;
}

// The credits: the roles of those who made the game, under the game's name,
// and the others' work it is made with.
IndexedPicture Credits() {
  struct Line {
    const char16_t* role;
    const char16_t* who;
  };
  constexpr Line kLines[] = {
      {u"Game Design", u"The Estatory Team"},
      {u"Programming", u"The Estatory Developers"},
      {u"Board and Tokens", u"The Model Workshop"},
      {u"Pictures", u"The Estatory Drawing Room"},
      {u"Music", u"The Baize Band"},
      {u"Voices", u"The Synthetic Speakers"},
      {u"Computer Players", u"Easy, Steady and Shrewd"},
      {u"Testing", u"Everyone Who Landed on a Hotel"},
  };
  constexpr int kTop = 120, kStep = 86, kWorkStep = 56;
  const int works_top = kTop + kStep * static_cast<int>(std::size(kLines)) + 40;
  const int h = works_top + 60 + kWorkStep * static_cast<int>(std::size(kThirdPartyWorks)) + 120;
  IndexedPicture p = Clear(600, h);
  Text(&p, 0, 20, 600, 70, u"ESTATORY", 44, kBrass);
  for (std::size_t i = 0; i < std::size(kLines); ++i) {
    const int y = kTop + kStep * static_cast<int>(i);
    Text(&p, 0, y, 600, 28, kLines[i].role, 16, kBrass);
    Text(&p, 0, y + 30, 600, 32, kLines[i].who, 20, kIvory);
  }
  Text(&p, 0, works_top, 600, 36, u"Made With", 20, kBrass);
  for (std::size_t i = 0; i < std::size(kThirdPartyWorks); ++i) {
    const int y = works_top + 60 + kWorkStep * static_cast<int>(i);
    Text(&p, 0, y, 600, 28, kThirdPartyWorks[i].name, 18, kIvory);
    Text(&p, 0, y + 28, 600, 22, kThirdPartyWorks[i].licence, 13, kBrass, false);
  }
  Text(&p, 0, h - 80, 600, 40, u"Thank you for playing!", 22, kIvory);
  return p;
}

// The help page: the menu's background with the page's title; the help's
// text box (600 x 450 at 100, 0, its text from its left edge) stands over
// its middle, on a field of the box's colour that gives the text a margin.
IndexedPicture HelpBackground() {
  constexpr int kBoxX = 100, kBoxW = 600, kMargin = 12;
  constexpr std::uint32_t kBoxField = 0x102A0C;
  IndexedPicture p = MenuBackdrop();
  FillRect(&p, kBoxX - kMargin - 2, 4, kBoxW + 2 * kMargin + 4, kLayoutHeight - 8, AddColour(&p, kBrassDark));
  FillRect(&p, kBoxX - kMargin, 4, kBoxW + 2 * kMargin, kLayoutHeight - 8, AddColour(&p, kBoxField));
  Title(&p, 40, 60, u"Help", 32);
  Text(&p, 0, 110, 800, 26, u"Quick Help: the rules in short. The Game's Help: every screen explained.", 13, kIvory,
       false);
  return p;
}

bool MenuPicture(std::uint32_t id, IndexedPicture* out) {
  switch (id) {
    case 0x50004:
      *out = IntroSplash();
      return true;
    case 0x30002:
      *out = ModeBackdrop();
      return true;
    case 0x5023a:
      *out = MenuBackground(u"Game Menu", 40);
      return true;
    case 0x50277:
      *out = MenuBackground(u"Options", 30);
      return true;
    case 0x50278:
      *out = OptionsField(15, 400, u"Sound and Music");
      return true;
    case 0x50262:
      *out = OptionsField(447, 343, u"Play and Display");
      return true;
    case 0x50273:
      *out = ToggleHalf(u"On", true);
      return true;
    case 0x50272:
      *out = ToggleHalf(u"On", false);
      return true;
    case 0x5026b:
      *out = ToggleHalf(u"Off", false);
      return true;
    case 0x5026c:
      *out = ToggleHalf(u"Off", true);
      return true;
    case 0x507fb:
      *out = Credits();
      return true;
    case 0x50249:
      *out = HelpBackground();
      return true;
    case 0x501c3:
      *out = SlotList(u"Custom Boards", u"Click a board, then OK to play on it.");
      return true;
    case 0x50255:
      *out = SlotList(u"Load a Saved Game", u"Click a saved game, then OK.");
      return true;
    case 0x502a4:
      *out = SlotList(u"Save the Game", u"Click a slot, type a title for the game, then OK.");
      return true;
    case 0x2006b:
      *out = SlotRow(false);
      return true;
    case 0x2006c:
      *out = SlotRow(true);
      return true;
    default:
      return false;
  }
}

// The pictures that stand at a place of their own, in a fixed order: the
// buttons, the token plates, the token medallions, the others. A plain
// picture started on its own is drawn at the place it is started at; these
// are shown through a sequence whose picture keeps its place.
constexpr int kPlacedCount = static_cast<int>(std::size(kButtons)) + 2 * kTokens + static_cast<int>(std::size(kPlaced));

// The steady item (the one the game names) of placed picture k.
std::uint32_t SteadyId(int k) {
  const int buttons = static_cast<int>(std::size(kButtons));
  if (k < buttons) return kButtons[k].id;
  if (k < buttons + kTokens) return kTransitions[kFirstPlate + k - buttons][0];
  if (k < buttons + 2 * kTokens) return kFirstMedallion + static_cast<std::uint32_t>(k - buttons - kTokens);
  return kPlaced[k - buttons - 2 * kTokens].id;
}

int PlacedIndexOf(std::uint32_t steady) {
  for (int k = 0; k < kPlacedCount; ++k)
    if (SteadyId(k) == steady) return k;
  return -1;
}

void DrawPlaced(int k, const TextTable& texts, IndexedPicture* picture, int* x, int* y) {
  const int buttons = static_cast<int>(std::size(kButtons));
  if (k < buttons) {
    const ButtonPicture& b = kButtons[k];
    *picture = Button(b.w, b.h, b.text, b.points);
    *x = b.x;
    *y = b.y;
    return;
  }
  if (k < buttons + 2 * kTokens) {
    const int t = (k - buttons) % kTokens;
    const std::u16string name = TextOf(texts, 920 + static_cast<std::uint32_t>(t));
    if (k < buttons + kTokens) {
      *picture = TokenPlate(name);
      const int column = t < 4 ? 0 : t < 8 ? 1 : 2;
      *x = kPlateColumns[column];
      *y = kPlateRows[t - 4 * column];
    }
    return;
  }
  const PlacedPicture& placed = kPlaced[k - buttons - 2 * kTokens];
  *x = placed.x;
  *y = placed.y;
  switch (placed.id) {
    case 0x50261:
      *picture = NewNameCard();
      break;
    case 0x30026:
      *picture = NameCard();
      break;
    case 0x50230:
      *picture = Frame(516, 74);
      break;
    case 0x30039:
      *picture = Frame(220, 240);
      Text(picture, 0, 8, 220, 24, u"Your Token", 14, kBrass);
      break;
    case 0x50215:
      *picture = BoardFrame();
      break;
    case 0x30077:
      *picture = Arrow(true);
      break;
    default:
      *picture = Arrow(false);
      break;
  }
}

// The sequence showing placed picture k: steady (never ends) or a transition.
Item Showing(int k, std::uint32_t ticks) {
  return Item{LE_DATA_DataChunky, ChunkySequence(kFrontPictureIds + static_cast<std::uint32_t>(k), ticks, 2)};
}

// The house-rules screen. Its pictures carry no place of their own: the
// game starts them where the screen's layout puts them.
constexpr std::uint32_t kLampUnlit = 0x30091, kLampLit = 0x30092, kLampGoingDark = 0x30093, kLampLightingUp = 0x30094;
constexpr std::uint32_t kRulesBackground = 0x50293;
constexpr int kRulesBackgroundY = 152;  // the game starts it 152 above the screen's top
struct RulesButton {
  std::uint32_t steady, appear, vanish;
  const char16_t* text;
};
constexpr RulesButton kRulesButtons[] = {
    {0x5026e, 0x5026d, 0x5026f, u"OK"},  // also the options page's OK
    {0x5028f, 0x5028e, 0x5028d, u"Standard Rules"},
    {0x50292, 0x50291, 0x50290, u"Quick-Game Rules"},
};

// A lamp: a brass-edged window, dark when unlit, glowing red when lit; the
// game writes the lamp's value over it in white.
IndexedPicture Lamp(std::uint32_t top, std::uint32_t bottom) {
  IndexedPicture p = Clear(kRulesLampW, kRulesLampH);
  Shade(&p, 0, 0, kRulesLampW, kRulesLampH, kBrass, kBrassDark, 4);
  Shade(&p, 2, 2, kRulesLampW - 4, kRulesLampH - 4, top, bottom, 3);
  return p;
}

IndexedPicture RulesBackground() {
  IndexedPicture p = PlainPicture(800, 600, kBaizeBottom);
  Shade(&p, 0, 0, 800, 600, kBaizeTop, kBaizeBottom, 0);
  FillRect(&p, 0, 0, 800, 4, AddColour(&p, kBrass));
  Title(&p, 30, 56, u"House Rules", 32);
  FillRect(&p, 250, 90, 300, 2, AddColour(&p, kBrassDark));
  // The two columns of rows, each on a darker field.
  for (int x : {2, 402}) Shade(&p, x, 96, 396, 352, 0x0A3626, 0x082A1E, 6);
  return p;
}

bool RulesItem(std::uint32_t id, Item* out) {
  switch (id) {
    case kLampUnlit:
      *out = Item{LE_DATA_DataUAP, UapPicture(Lamp(0x2A3A30, 0x18241E))};
      return true;
    case kLampLit:
      *out = Item{LE_DATA_DataUAP, UapPicture(Lamp(0xE8402A, 0xA01E12))};
      return true;
    case kRulesLampHalfLit:
      *out = Item{LE_DATA_DataUAP, UapPicture(Lamp(0x8A3A2A, 0x5A2018))};
      return true;
    case kLampGoingDark:
    case kLampLightingUp:
      *out = Item{LE_DATA_DataChunky, ChunkySequence(kRulesLampHalfLit, kFrontTransitionTicks, 2)};
      return true;
    case kRulesBackground:
      *out = Item{LE_DATA_DataChunky, ChunkySequence(kRulesBackgroundPicture, 0, 2)};
      return true;
    case kRulesBackgroundPicture:
      // Its own place makes up for the 152 the game starts it above the top.
      *out = Item{LE_DATA_DataUAP, UapPicture(RulesBackground(), 0, 0, 0, kRulesBackgroundY)};
      return true;
    default:
      break;
  }
  for (const RulesButton& b : kRulesButtons) {
    if (id == b.steady) {
      *out = Item{LE_DATA_DataUAP, UapPicture(OneLineButton(kRulesButtonW, kRulesButtonH, b.text, 12))};
      return true;
    }
    if (id == b.appear || id == b.vanish) {
      *out = Item{LE_DATA_DataChunky, ChunkySequence(b.steady, kFrontTransitionTicks, 2)};
      return true;
    }
  }
  return false;
}

}  // namespace

const ThirdPartyWork kThirdPartyWorks[10] = {
    {u"SDL2", u"zlib licence"},
    {u"zlib", u"zlib licence"},
    {u"libpng", u"libpng licence"},
    {u"FreeType", u"FreeType licence"},
    {u"Dear ImGui", u"MIT licence"},
    {u"FFmpeg's libavcodec", u"GNU LGPL 2.1 or later"},
    {u"libgsm", u"libgsm licence"},
    {u"espeak-ng", u"GNU GPL 3 or later (used to make the voices)"},
    {u"Liberation fonts", u"SIL Open Font License 1.1 (Fonts/Liberation-LICENSE.txt)"},
    {u"DejaVu fonts", u"Bitstream Vera and DejaVu licence (Fonts/DejaVu-LICENSE.txt)"},
};

bool FrontItem(std::uint32_t id, const TextTable& texts, Item* out) {
  if (RulesItem(id, out)) return true;
  if (id >= kBoardThumbnailIds && id < kBoardThumbnailIds + kBoardThumbnails) {
    *out = Item{LE_DATA_DataUAP, UapPicture(BoardThumbnail(static_cast<int>(id - kBoardThumbnailIds)))};
    return true;
  }
  if (id >= kFrontPictureIds && id < kFrontPictureIds + kPlacedCount) {
    // The tokens' large pictures are rendered from their models by the view builder.
    const std::uint32_t medallions = kFrontPictureIds + static_cast<std::uint32_t>(std::size(kButtons)) + kTokens;
    if (id >= medallions && id < medallions + kTokens) return false;
    IndexedPicture picture;
    int x = 0, y = 0;
    DrawPlaced(static_cast<int>(id - kFrontPictureIds), texts, &picture, &x, &y);
    *out = Item{LE_DATA_DataUAP, UapPicture(picture, 0, 0, x, y)};
    return true;
  }
  if (IndexedPicture menu; MenuPicture(id, &menu)) {
    *out = Item{LE_DATA_DataUAP, UapPicture(menu)};
    return true;
  }
  for (std::uint32_t background : kBackgrounds) {
    if (id != background) continue;
    *out = Item{LE_DATA_DataUAP, UapPicture(BackgroundPicture(id))};
    return true;
  }
  if (const int k = PlacedIndexOf(id); k >= 0) {
    *out = Showing(k, 0);
    return true;
  }
  // A button comes on and goes showing its steady picture for a moment.
  for (const auto& row : kTransitions) {
    if (id != row[1] && (id != row[2] || row[2] == 0)) continue;
    *out = Showing(PlacedIndexOf(row[0]), kFrontTransitionTicks);
    return true;
  }
  return false;
}

int FrontPictureCount() { return kPlacedCount; }

}  // namespace datawriter
