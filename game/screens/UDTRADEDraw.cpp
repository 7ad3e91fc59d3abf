// The trade screen as drawn: the parties' sides in their colours, name
// plates, tokens, the four cash plates, the deeds of both parties by colour
// group in four areas (a deed taken into or out of an offer slides there),
// the jail cards, the deal buttons and the propose and cancel buttons. It
// reads the trade's view and the game's copy, and keeps only what it shows.
#include "game/screens/UDTRADEDraw.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/board/BoardSquares.h"
#include "game/core/Lang.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDMONEY.h"
#include "game/screens/UDTRADE.h"
#include "game/screens/UDTRADEInput.h"
#include "game/core/Seats.h"
#include "game/screens/UDBITMAPS.h"

// One row a plate, in the plate numbering DrawPlates counts through, as x then y. The icon rows
// below use the same numbering and lie 33 above their plates.
const std::int32_t trade_plate_place[4][2] = {{10, 428}, {610, 428}, {210, 391}, {410, 391}};
const std::int32_t trade_cash_icon_place[4][2] = {{9, 395}, {609, 395}, {209, 358}, {409, 358}};
// [bit][deck or deal kind][x, y]
const std::int32_t trade_jail_icon_place[4][2][2] = {
    {{66, 395}, {66, 420}}, {{666, 395}, {666, 420}}, {{266, 358}, {266, 383}}, {{466, 358}, {466, 383}}};
// Indexed by state bit, then deal kind (0 future rent, 1 immunity), then x and y, which is the
// order DrawBits reads. The two kinds of one bit lie 24 apart, so both can show at once.
const std::int32_t trade_deal_button_place[4][2][2] = {
    {{104, 398}, {104, 422}}, {{704, 398}, {704, 422}}, {{304, 361}, {304, 385}}, {{504, 361}, {504, 385}}};

// The pair the sides and name plates were last drawn for. UDTRADE_DrawScreen compares it with
// trade_pair_code to choose between building the screen, swapping its sides and leaving it alone.
std::int32_t trade_shown_pair = TRADE_NO_PAIR;
std::int32_t trade_cash_shown[4] = {};
std::int32_t trade_jail_drawn[2] = {}, trade_deals_drawn[2] = {};
std::int32_t trade_slide_step = 0;
std::int32_t trade_slide_square = -1;
std::int32_t trade_slide_request = -1;
std::uint32_t trade_slide_tick = 0;

namespace {

constexpr int kTextTitle = 2013, kTextHelp = 2014, kTextNoDeals = 2034;
constexpr int kNoDealsTop = 110;  // in the well of the pickers' panel
constexpr int kHelpWrap = 176, kHelpTop = 14, kHelpGap = 3;
constexpr int kNameX = 8, kNameY = 9, kNamePoints = 12, kBold = 700;
constexpr int kTitlePoints = 12, kHelpPoints = 9, kPickerPoints = 8;
constexpr std::uint32_t kTransparent = 0x00FF00, kPanelText = 0xDCDCDC, kWhite = 0xFFFFFF;
constexpr int kColours = 6, kTokens = 11;
constexpr int kSlideSteps = 4;  // the deed shows at each quarter of the way
constexpr int kNoPartyX = 1;

// A started sequencer element, named by data ID and label together. An id of 0 means nothing is
// running, and Start, Stop and the drawing code all rely on that.
struct Element {
  LE_DATA_DataId id = 0;
  std::uint16_t label = 0;
};

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

// The screen's pictures leave the data cache when their elements go: the
// screen comes seldom. Its drawn plates and panels are locked objects and stay.
void Start(Element& e, LE_DATA_DataId id, std::uint16_t label, int x, int y) {
  // A picture that cannot be used leaves the record as it was, so an empty one stays empty and a
  // later Stop does nothing. Start does not stop what the record already holds: callers stop it
  // first, or its element could no longer be reached.
  if (!UDBITMAPS_Usable(id)) return;
  LE_SEQNCR_StartXYReleased(id, label, x, y, 0, 0, LE_SEQNCR_RELEASE_UNLOAD);
  e = Element{id, label};
}
void StartLooping(Element& e, LE_DATA_DataId id, std::uint16_t label) {
  Start(e, id, label, 0, 0);
  // Start may have refused the picture, in which case there is no element whose end mode could be
  // set.
  if (e.id) LE_SEQNCR_SetEndMode(id, label, LE_SEQNCR_END_LOOP);
}
void Stop(Element& e) {
  if (e.id) LE_SEQNCR_Stop(e.id, e.label);
  // Emptying the record makes a second Stop harmless, which lets the take-down paths overlap.
  e = Element{};
}

// The ID is returned even when the object could not be made, so users of the bitmap test
// UDBITMAPS_Usable before they draw on it.
LE_DATA_DataId MakeBitmap(int w, int h) {
  const LE_DATA_DataId id = LE_GRAFIX_ObjectCreate(S16(w), S16(h), 0);
  if (UDBITMAPS_Usable(id)) LE_GRAFIX_FillRect(id, 0, 0, S16(w), S16(h), kTransparent);
  return id;
}
void Free(LE_DATA_DataId& id) {
  if (UDBITMAPS_Usable(id)) LE_DATA_FreeItem(id);
  // Resetting the ID makes a repeated Free do nothing and turns later drawing on this bitmap into
  // a no-op.
  id = LED_EI;
}
void Clear(LE_DATA_DataId id, int w, int h) {
  if (UDBITMAPS_Usable(id)) LE_GRAFIX_FillRect(id, 0, 0, S16(w), S16(h), kTransparent);
}
// Sets all four attributes, so nothing of the previous text's style carries over. The change stays
// in the current font until a caller restores a slot.
void Font(int points, int weight, bool underline = false) {
  LE_FONTS_SetUnderline(underline ? 1 : 0);
  LE_FONTS_SetItalic(0);
  LE_FONTS_SetPointSize(points);
  LE_FONTS_SetWeight(weight);
}

bool Shown() { return screen_mode == SCREEN_TRADE; }
// The colour is added to a picture's base ID, so the clamp keeps the sum inside its run of six:
// the proposer's sides are 0x502AD to 0x502B2, and 0x502B3 is already the picture for no proposer.
// The seat must be valid; callers check GAME_IsSeat first.
int Colour(int seat) { return std::clamp<int>(mirror_game_state.seats[seat].colour, 0, kColours - 1); }
int Token(int seat) { return std::clamp<int>(mirror_game_state.seats[seat].token, 0, kTokens - 1); }
std::u16string SeatName(int seat) {
  const char16_t* name = mirror_game_state.seats[seat].name;
  // Stops at the terminator or at GAME_NAME_CHARS - 1, so a name filling its array is not read
  // past the end.
  std::size_t n = 0;
  while (n < GAME_NAME_CHARS - 1 && name[n]) ++n;
  return std::u16string(name, n);
}

// The bitmaps: help and picker panels, name plates, cash plates.
LE_DATA_DataId help_panel = LED_EI, picker_panel = LED_EI;
LE_DATA_DataId name_plates[2] = {LED_EI, LED_EI};
LE_DATA_DataId cash_plates[TRADE_CASH_PLATES] = {LED_EI, LED_EI, LED_EI, LED_EI};
constexpr int kNamePlaceX[2] = {TRADE_PROPOSER_NAME_X, TRADE_PARTNER_NAME_X};

// The elements started.
Element sides[2], panels[2], names[2], tokens[2];
Element fixed_pictures[6], deal_rules[3];
Element propose_button, cancel_button;
Element plates[TRADE_CASH_PLATES], plate_icons[TRADE_CASH_PLATES];
// Whether each plate was wanted at the last DrawPlates; its elements start and stop on a change of
// this flag, not on each redraw.
bool plate_visible[TRADE_CASH_PLATES] = {};
Element jail_icons[GAME_DECKS][4], deal_buttons[2][4];
Element slide_element;
bool buttons_on = false;
// The deed masks each drawn stack shows: unmortgaged, mortgaged.
std::int32_t stack_shown[TRADE_AREAS][2] = {};
// The slide: the deed's element moves by (dx, dy) at each step into stack slide_to.
int slide_x = 0, slide_y = 0, slide_dx = 0, slide_dy = 0, slide_to = -1;

// A text wrapped into a panel's rows, each centred, from y on in the current
// font; the y below the last row.
int DrawCentredRows(LE_DATA_DataId panel, int text, int y) {
  // At least 1, so that rows still advance if the font reports no height.
  const int h = std::max(1, static_cast<int>(LE_FONTS_GetStringHeight(u"Xy")));
  for (const std::u16string& row : UDCHAT_WrapText(LANG_GetText(text), kHelpWrap)) {
    // Widths are measured in the font the caller has set. A row 120 wide starts at (200 - 120) / 2
    // = 40.
    LANG_DrawText(panel, S16((TRADE_PANEL_W - LANG_TextWidth(row.c_str())) / 2), S16(y), kPanelText, row.c_str());
    y += h;
  }
  return y;
}

void DrawHelpPanel() {
  if (!UDBITMAPS_Usable(help_panel)) return;
  Clear(help_panel, TRADE_PANEL_W, TRADE_PANEL_H);
  int y = kHelpTop;
  const struct {
    int text, points;
    bool underline;
  } parts[] = {{kTextTitle, kTitlePoints, true}, {kTextHelp, kHelpPoints, false}};
  // Each part starts where the one before ended plus the gap, so a title that wraps to two rows
  // pushes the help text down.
  for (const auto& part : parts) {
    Font(part.points, kBold, part.underline);
    y = DrawCentredRows(help_panel, part.text, y) + kHelpGap;
  }
  // The pickers' font is built here once and stored in its slot. Slot 0 then brings back the font
  // that UDTRADE_CreateDrawing saved there, so that save has to come before this call.
  Font(kPickerPoints, kBold);
  LE_FONTS_SaveFont(TRADE_PICKER_FONT_SLOT);
  LE_FONTS_RestoreFont(0);
}

void DrawName(int side, std::int32_t seat) {
  if (!UDBITMAPS_Usable(name_plates[side])) return;
  // Cleared before the seat is tested, so a side that lost its party shows an empty plate and not
  // the old name.
  Clear(name_plates[side], TRADE_NAME_W, TRADE_NAME_H);
  if (!GAME_IsSeat(seat)) return;
  Font(kNamePoints, kBold);
  LANG_DrawText(name_plates[side], kNameX, kNameY, kPanelText, SeatName(seat).c_str());
  LE_FONTS_RestoreFont(0);
}

void StartSides() {
  if (GAME_IsSeat(trade_proposer))
    Start(sides[0], TRADE_PIC_PROPOSER_SIDE + Colour(trade_proposer), TRADE_LABEL_SIDES, 0, 0);
  else Start(sides[0], TRADE_PIC_NO_PROPOSER, TRADE_LABEL_SIDES, kNoPartyX, 0);
  if (GAME_IsSeat(trade_partner))
    Start(sides[1], TRADE_PIC_PARTNER_SIDE + Colour(trade_partner), TRADE_LABEL_SIDES, 0, 0);
  else Start(sides[1], TRADE_PIC_NO_PARTNER, TRADE_LABEL_SIDES, 0, 0);
  const std::int32_t seats[2] = {trade_proposer, trade_partner};
  for (int s = 0; s < 2; ++s) {
    // The plate is drawn before its element starts, so it first appears with the right name.
    DrawName(s, seats[s]);
    Start(names[s], name_plates[s], TRADE_LABEL_PANELS, kNamePlaceX[s], TRADE_NAME_Y);
  }
  Start(panels[0], help_panel, TRADE_LABEL_PANELS, 0, 0);
  Start(panels[1], picker_panel, TRADE_LABEL_PANELS, TRADE_PICKER_PANEL_X, 0);
}
void StopSides() {
  for (int s = 0; s < 2; ++s) {
    Stop(sides[s]);
    Stop(panels[s]);
    Stop(names[s]);
  }
}

// The deal pickers' panel, while no picker is open: a game whose house rules
// allow no deals says so there, as no picker ever opens.
void DrawNoDealsNote(bool no_deals) {
  // The pickers draw on this same panel, so an open one must not be wiped.
  if (!UDBITMAPS_Usable(picker_panel) || trade_picker_open[0] || trade_picker_open[1]) return;
  // Cleared even when deals are allowed, which removes a note left from a game that allowed none.
  Clear(picker_panel, TRADE_PANEL_W, TRADE_PANEL_H);
  if (!no_deals) return;
  Font(kHelpPoints, kBold);
  DrawCentredRows(picker_panel, kTextNoDeals, kNoDealsTop);
  LE_FONTS_RestoreFont(0);
}

void ShowScreen() {
  StartSides();
  // Marks the screen as up. From here a redraw with the same pair leaves the sides and fixed
  // pictures running.
  trade_shown_pair = trade_pair_code;
  const struct {
    LE_DATA_DataId id;
    std::uint16_t label;
    int x;
  } fixed[6] = {
      {TRADE_PIC_BACKGROUND, TRADE_LABEL_BACKGROUND, 0},     {TRADE_PIC_FRAME, TRADE_LABEL_FRAME, 0},
      {TRADE_PIC_KEYPAD_FIXED, TRADE_LABEL_KEYPAD_FIXED, 1}, {TRADE_PIC_OFFER_PANEL, TRADE_LABEL_OFFER_PANEL, 0},
      {TRADE_PIC_HELP_BACK, TRADE_LABEL_PANEL_BACKS, 0},     {TRADE_PIC_PICKER_BACK, TRADE_LABEL_PANEL_BACKS, 0}};
  for (int i = 0; i < 6; ++i) Start(fixed_pictures[i], fixed[i].id, fixed[i].label, fixed[i].x, 0);
  const HouseRules& r = mirror_game_state.rules;
  DrawNoDealsNote(!r.future_rent_deals && !r.immunity_deals);
  // The general picture shows when either kind of deal is allowed; the two below it depend on
  // their own rule.
  if (r.future_rent_deals || r.immunity_deals)
    StartLooping(deal_rules[0], TRADE_PIC_DEALS_ALLOWED, TRADE_LABEL_DEALS_ALLOWED);
  if (r.future_rent_deals) StartLooping(deal_rules[1], TRADE_PIC_FUTURE_RENT_ALLOWED, TRADE_LABEL_FUTURE_RENT_ALLOWED);
  if (r.immunity_deals) StartLooping(deal_rules[2], TRADE_PIC_IMMUNITY_ALLOWED, TRADE_LABEL_IMMUNITY_ALLOWED);
  // Zero matches an offer without cash, so its hidden plate needs no drawing. A plate coming into
  // view is set to -1 in DrawPlates and drawn whatever its value.
  for (std::int32_t& v : trade_cash_shown) v = 0;
}

// Lights the buttons or switches them off; switched off, they go out once
// unless the screen is being freed.
void SwitchButtons(bool on, bool go_out = true) {
  // UDTRADE_DrawScreen calls this on each redraw of the shown screen; without this test the
  // buttons would be started again each time.
  if (on == buttons_on) return;
  if (on) {
    Start(propose_button, TRADE_PIC_PROPOSE_LIT, TRADE_LABEL_PROPOSE, 0, 0);
    Start(cancel_button, TRADE_PIC_CANCEL_LIT, TRADE_LABEL_CANCEL, 0, 0);
  } else {
    // The switching-off pictures play once and vanish.
    Stop(propose_button);
    Stop(cancel_button);
    if (go_out)
      for (const auto& [id, label] : {std::pair{TRADE_PIC_PROPOSE_OFF, TRADE_LABEL_PROPOSE},
                                      std::pair{TRADE_PIC_CANCEL_OFF, TRADE_LABEL_CANCEL}}) {
        // Started directly and not kept in an Element, since these pictures remove themselves at
        // their end and nothing has to stop them later.
        LE_SEQNCR_StartXY(id, label, 0, 0);
        LE_SEQNCR_SetEndMode(id, label, LE_SEQNCR_END_REMOVE);
      }
  }
  buttons_on = on;
}

void PlaceToken(int side, std::int32_t seat) {
  // Zero stands for no token, both when the screen is down and when the side has no party, so one
  // comparison with the running element covers showing, changing and removing.
  const LE_DATA_DataId wanted = Shown() && GAME_IsSeat(seat) ? TRADE_PIC_TOKENS + Token(seat) : 0;
  if (wanted == tokens[side].id) return;
  Stop(tokens[side]);
  if (!wanted) return;
  // The partner's token is aligned by its right edge: one 40 wide starts at 790 - 40 = 750. The
  // proposer's is aligned by its left.
  const int x = side == 0 ? TRADE_PROPOSER_TOKEN_X : TRADE_PARTNER_TOKEN_RIGHT - LE_GRAFIX_GetUAPWidth(wanted);
  Start(tokens[side], wanted, side == 0 ? TRADE_LABEL_PROPOSER_TOKEN : TRADE_LABEL_PARTNER_TOKEN, x, TRADE_TOKEN_Y);
}

bool PlateWanted(int plate) {
  if (!Shown()) return false;
  const bool partner = GAME_IsSeat(trade_partner);
  // A party's own cash shows even at zero, while an offer's plate appears only once there is cash
  // in it. Both of the partner's plates also need a partner.
  switch (plate) {
    case TRADE_CASH_PROPOSER:
      return true;
    case TRADE_CASH_PARTNER:
      return partner;
    case TRADE_CASH_PROPOSER_OFFERS:
      return trade_cash_values[plate] != 0;
    default:
      return trade_cash_values[plate] != 0 && partner;
  }
}

void DrawPlates() {
  // While the partner list is open the plates stay exactly as they are, neither started, stopped
  // nor redrawn.
  if (trade_partner_list_open) return;
  for (int p = 0; p < TRADE_CASH_PLATES; ++p) {
    const bool want = PlateWanted(p);
    const std::uint16_t label = TRADE_LABEL_CASH_PLATES;
    if (want && !plate_visible[p]) {
      Start(plates[p], cash_plates[p], label, trade_plate_place[p][0], trade_plate_place[p][1]);
      Start(plate_icons[p], TRADE_PIC_CASH_ICON, static_cast<std::uint16_t>(TRADE_LABEL_CASH_ICONS + p),
            trade_cash_icon_place[p][0], trade_cash_icon_place[p][1]);
      // Differs from any amount of zero or more, so the test below fails and the text is drawn
      // even for a party with no cash.
      trade_cash_shown[p] = -1;
    } else if (!want && plate_visible[p]) {
      Stop(plates[p]);
      Stop(plate_icons[p]);
    }
    plate_visible[p] = want;
    if (trade_cash_shown[p] == trade_cash_values[p]) continue;
    Clear(cash_plates[p], TRADE_PLATE_W, TRADE_PLATE_H);
    // An unwanted plate is left blank and its shown value untouched; the value is recorded only
    // once its text is on the bitmap.
    if (want && UDBITMAPS_Usable(cash_plates[p])) {
      char16_t money[UDBRASS_MONEY_CHARS];
      UDBRASS_FormatMoney(trade_cash_values[p], static_cast<std::int16_t>(display_system), money, 1);
      LE_FONTS_RestoreFont(TRADE_CASH_FONT_SLOT);
      LANG_DrawText(cash_plates[p], S16((TRADE_PLATE_W - LANG_TextWidth(money)) / 2), 0, kWhite, money);
      LE_FONTS_RestoreFont(0);
      // The bitmap changed under a running element with the same ID, so the sequencer has to be
      // told to show it again.
      LE_SEQNCR_Redraw(cash_plates[p], label);
      trade_cash_shown[p] = trade_cash_values[p];
    }
  }
}

// Icons by state bit: each bit set starts its picture, each bit cleared stops it.
void DrawBits(Element (&icons)[4], std::int32_t state, std::int32_t* drawn, LE_DATA_DataId id,
              const std::int32_t (&place)[4][2][2], int kind) {
  // With drawn 0101 and state 0110 in binary, bit 0 is stopped, bit 1 started and bit 2 left
  // running. Passing state 0 takes all four down, which is how the screen's closing reaches these
  // icons.
  if (state == *drawn) return;
  for (int bit = 0; bit < 4; ++bit) {
    const bool on = (state >> bit) & 1;
    if (on && !icons[bit].id)
      Start(icons[bit], id, static_cast<std::uint16_t>(TRADE_LABEL_ICONS + bit), place[bit][kind][0],
            place[bit][kind][1]);
    else if (!on) Stop(icons[bit]);
  }
  *drawn = state;
}

// ---- The deed cards ----
constexpr int kCardTextLeft = 1, kCardTextWidth = TRADE_DEED_W - 2, kCardTextTop = 13;
constexpr int kCardNameRows = 3, kCardStampTop = 32;
constexpr int kCardPoints[] = {7, 6, 5};  // the largest at which the name fits
// Of the name's sizes only 7 points reaches kBoldFrom and is drawn bold; 6 and 5 use the regular
// weight.
constexpr int kStampPoints[] = {6, 5}, kRegular = 400, kBoldFrom = 7;
// The engine's drawing colours are 0xBBGGRR; a bright green (green 128 or
// more, red and blue below) is its transparent key.
constexpr std::uint32_t Bgr(std::uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }
// Bgr swaps the outer bytes: 0xC0302A becomes 0x2A30C0. A new colour must stay clear of the
// transparent key: the house green has 0x7A = 122 in its green byte, just below the 128 at which
// it would turn into a hole.
constexpr std::uint32_t kCardPaper = Bgr(0xF4EEDC), kCardPaperMortgaged = Bgr(0xC8C4BC), kCardInk = Bgr(0x1A1A1A),
                        kCardStamp = Bgr(0xC0302A), kHouseGreen = Bgr(0x1E7A2A), kHotelRed = Bgr(0xC8262E),
                        kStampInk = Bgr(0xFFFFFF);
constexpr int kPipW = 5, kPipH = 5, kPipGap = 1, kPipTop = 35, kHotelPipW = 11;

// One square's card and the state it was last drawn with. CardStale compares that state with the
// game's copy to decide whether to draw again.
struct DeedCard {
  LE_DATA_DataId bitmap = LED_EI;
  std::uint32_t picture = 0;  // the lot's card drawn on it, 0 none yet
  int level = -1;
  // Borrowed from lot_info_table and compared by address, not by text: the card goes stale when
  // the table points to another string.
  const char16_t* name = nullptr;
};
// One bitmap a square, shared by the stacks and the sliding element, which differ only in their
// labels.
DeedCard deed_cards[GAME_SQUARES];

int HotelLevel() {
  constexpr int kStandardHotelLevel = 5;
  const int level = mirror_game_state.rules.hotel_level;
  // A rule of zero or less counts as not set and gives the standard level, so level 5 is then the
  // hotel and 1 to 4 are houses.
  return level > 0 ? level : kStandardHotelLevel;
}

// The name's rows at the largest size at which they fit the paper's height;
// the font is left set.
std::vector<std::u16string> NameRows(const char16_t* name, int height) {
  std::vector<std::u16string> rows;
  // Each word whole on a row, when a size allows it.
  std::vector<std::u16string> words{std::u16string()};
  // Splits at spaces. Two spaces in a row give an empty word, which has no width and passes the
  // test below.
  for (const char16_t* c = name; *c; ++c) {
    if (*c == u' ') words.emplace_back();
    else words.back().push_back(*c);
  }
  for (int points : kCardPoints) {
    Font(points, points >= kBoldFrom ? kBold : kRegular);
    rows = UDCHAT_WrapText(name, kCardTextWidth);
    const int row_h = std::max(1, static_cast<int>(LE_FONTS_GetStringHeight(u"Xy")));
    // The paper's height may allow fewer rows than three: with 21 to fill, rows 8 high leave room
    // for two and rows 7 high for three.
    bool fits = rows.size() <= static_cast<std::size_t>(std::min(kCardNameRows, height / row_h));
    // A word wider than the row rejects the size even when the row count is right, so a smaller
    // size is tried before a word has to be broken.
    for (const std::u16string& word : words) fits = fits && LANG_TextWidth(word.c_str()) <= kCardTextWidth;
    if (fits) break;
  }
  // Reached with too many rows when no size fitted: the smallest size stays set and the rows past
  // the third are dropped.
  if (rows.size() > static_cast<std::size_t>(kCardNameRows)) rows.resize(kCardNameRows);
  return rows;
}

void DrawCardText(LE_DATA_DataId bitmap, int y, std::uint32_t colour, const std::u16string& row) {
  LANG_DrawText(bitmap, S16(kCardTextLeft + (kCardTextWidth - LANG_TextWidth(row.c_str())) / 2), S16(y), colour,
                row.c_str());
}

// The buildings at the foot of the paper: a green house each, or a red hotel, from the right.
void DrawBuildings(LE_DATA_DataId bitmap, int level) {
  if (level <= 0) return;
  // Any level from the hotel's upwards draws one wide red pip; below it the level itself is the
  // number of houses.
  const bool hotel = level >= HotelLevel();
  const int count = hotel ? 1 : level, w = hotel ? kHotelPipW : kPipW;
  for (int i = 0; i < count; ++i) {
    // Steps leftwards from the right edge by the pip, its outline and a gap. Houses take 5 + 2 + 1
    // = 8 each, so they start at width - 11, width - 19 and so on; a hotel takes 14 and starts at
    // width - 17, ending at the same right edge as the first house.
    const int x = TRADE_DEED_W - 3 - (i + 1) * (w + 2 + kPipGap);
    // A rectangle one larger on each side goes down first and remains visible as the pip's
    // outline.
    LE_GRAFIX_FillRect(bitmap, S16(x), kPipTop - 1, S16(w + 2), kPipH + 2, kCardInk);
    LE_GRAFIX_FillRect(bitmap, S16(x + 1), kPipTop, S16(w), kPipH, hotel ? kHotelRed : kHouseGreen);
  }
}

// Paints in layers: picture, paper, name, stamp, buildings, each over the last. The card's bitmap
// must be usable and the picture nonzero, as UDTRADE_DeedCard makes sure.
void DrawDeedCard(DeedCard& card, std::uint32_t picture, bool mortgaged, int level, const char16_t* name) {
  LE_GRAFIX_FillRect(card.bitmap, 0, 0, TRADE_DEED_W, TRADE_DEED_H, kTransparent);
  LE_GRAFIX_BlitUAP(card.bitmap, 0, 0, picture);
  // The pixels are now in the card's own bitmap, so the source picture need not stay in the data
  // cache.
  LE_DATA_Unload(picture);
  // The card's frame and band stay; its paper carries the name, and a
  // mortgaged one the word on a red stamp below it.
  LE_GRAFIX_FillRect(card.bitmap, kCardTextLeft, kCardTextTop, kCardTextWidth, S16(TRADE_DEED_H - 1 - kCardTextTop),
                     mortgaged ? kCardPaperMortgaged : kCardPaper);
  // A stamp or buildings take the foot of the paper, so the name then has to end near 32 instead
  // of near the card's lower edge.
  const int paper_bottom = mortgaged || level > 0 ? kCardStampTop : TRADE_DEED_H - 2;
  // The name may run 2 past the paper's bottom, and the loop below allows the same 2. With a stamp
  // that gives 32 + 2 - 13 = 21 for the rows. A missing name counts as empty text.
  const std::vector<std::u16string> rows = NameRows(name ? name : u"", paper_bottom + 2 - kCardTextTop);
  // Measured after NameRows, which leaves the chosen size set; before it, the height would belong
  // to another font.
  const int h = std::max(1, static_cast<int>(LE_FONTS_GetStringHeight(u"Xy")));
  int y = kCardTextTop;
  for (const std::u16string& row : rows) {
    if (y + h > paper_bottom + 2) break;
    DrawCardText(card.bitmap, y, kCardInk, row);
    y += h;
  }
  if (mortgaged) {
    LE_GRAFIX_FillRect(card.bitmap, kCardTextLeft, kCardStampTop, kCardTextWidth, S16(TRADE_DEED_H - 1 - kCardStampTop),
                       kCardStamp);
    const char16_t* word = LANG_GetText(TRADE_TEXT_MORTGAGED);
    // If the word fits at neither size, the loop ends with the smaller one set and that is used.
    for (int points : kStampPoints) {
      Font(points, kRegular);
      if (LANG_TextWidth(word) <= kCardTextWidth) break;
    }
    DrawCardText(card.bitmap, kCardStampTop, kStampInk, word);
  }
  DrawBuildings(card.bitmap, level);
  LE_FONTS_RestoreFont(0);
  // Records what was drawn. Without this CardStale would keep reporting the card as out of date
  // and it would be painted on each request.
  card.picture = picture;
  card.level = level;
  card.name = name;
}

// The card is out of date with the lot it shows.
bool CardStale(int square, bool mortgaged) {
  // A new card has picture 0 and level -1 and so counts as stale until its first drawing. A
  // mortgage shows up here as a different picture.
  const DeedCard& card = deed_cards[square];
  return card.picture != UDTRADE_DeedPicture(square, mortgaged) || card.level != mirror_game_state.lots[square].level ||
         card.name != lot_info_table[square].name;
}

void FreeDeedCards() {
  // Elements that show these bitmaps must be stopped first; UDTRADE_FreeDrawing stops the stacks
  // and the slide before it calls this.
  for (DeedCard& card : deed_cards) {
    Free(card.bitmap);
    card = DeedCard{};
  }
}

std::uint16_t DeedLabel(int stack, int square) {
  // Each stack has its own block of 50 labels: stack 2 with offset 3 gives 324 + 100 + 3 = 427.
  // Start, move and stop must all compute the same label to reach the same element.
  return static_cast<std::uint16_t>(TRADE_LABEL_DEEDS + TRADE_LABEL_STEP * stack + trade_stacks[stack].label[square]);
}

// The wanted deed masks of a drawn stack.
void Wanted(int stack, std::int32_t* plain, std::int32_t* mortgaged) {
  const TradeView& v = trade_view;
  // Even stacks belong to the proposer and odd ones to the partner; the areas below
  // TRADE_AREA_PROPOSER_OFFERS are what they keep, the others what they offer.
  const int party = stack % 2;
  if (stack < TRADE_AREA_PROPOSER_OFFERS) {
    *plain = v.holds[party];
    *mortgaged = v.holds_mortgaged[party];
  } else {
    *plain = v.offers[party];
    *mortgaged = v.offers_mortgaged[party];
  }
}

// Brings a drawn stack in line with its masks: regrouped when they changed,
// every deed moved to its place or started there. A deed sliding in keeps
// its place free.
void DrawStack(int stack, std::int32_t plain, std::int32_t mortgaged) {
  DeedStack& s = trade_stacks[stack];
  bool stale[GAME_SQUARES] = {};
  for (int q = 0; q < GAME_SQUARES; ++q) {
    // Looks at deeds both on show and still wanted. A building, a mortgage or a new name can
    // change a card while the masks stay equal, so a stale card marks the stack dirty to get it
    // past the test below.
    if (!s.picture[q] || !((plain | mortgaged) & lot_bit_table[q])) continue;
    stale[q] = CardStale(q, (mortgaged & lot_bit_table[q]) != 0);
    if (stale[q]) s.dirty = 1;
  }
  const bool changed = plain != stack_shown[stack][0] || mortgaged != stack_shown[stack][1] || s.dirty;
  if (!changed) return;
  // The pictures as they were, kept because the loop below overwrites them. The last loop compares
  // the two to decide between starting an element and moving it.
  std::uint32_t before[TRADE_STACK_SQUARES];
  std::copy(std::begin(s.picture), std::end(s.picture), before);
  UDTRADE_ClearStack(&s);
  UDTRADE_GroupStack(plain, mortgaged, &s);
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const int slot = UDTRADE_SquareSlot(q);
    if (slot < 0) continue;
    const bool m = (mortgaged & lot_bit_table[q]) != 0, u = (plain & lot_bit_table[q]) != 0;
    // Zero for a deed that is sliding in or not in this stack, so no element is shown for it.
    // Otherwise UDTRADE_DeedCard also brings a stale card up to date, in the same bitmap and so
    // under the same ID.
    const std::uint32_t want = s.moving[q] || !(m || u) ? 0 : UDTRADE_DeedCard(q, m);
    if (s.picture[q] && s.picture[q] != want) LE_SEQNCR_Stop(s.picture[q], DeedLabel(stack, q));
    s.picture[q] = want;
    s.mortgaged_picture[q] = m ? 1 : 0;
    UDTRADE_GroupColumnLayout(&s, slot, q);
  }
  const int ox = trade_area_origin[stack][0], oy = trade_area_origin[stack][1];
  for (int q = GAME_SQUARES - 1; q >= 0; --q) {
    if (!s.picture[q]) continue;
    const std::uint16_t label = DeedLabel(stack, q);
    const int x = ox + s.rect[q][0], y = oy + s.rect[q][1];
    // A new or different picture has no element running yet and is started at its place; an
    // unchanged one is only moved, as the group around it may have shifted.
    if (before[q] != s.picture[q]) {
      LE_SEQNCR_StartXY(s.picture[q], label, x, y);
      continue;
    }
    LE_SEQNCR_MoveXY(s.picture[q], label, x, y);
    if (stale[q]) LE_SEQNCR_Redraw(s.picture[q], label);  // the card was drawn again in place
  }
  stack_shown[stack][0] = plain;
  stack_shown[stack][1] = mortgaged;
  s.dirty = 0;
}

// Forgets pictures, slides and masks together, so the next DrawStack with any deed sees a change
// and starts it afresh.
void StopStack(int stack) {
  DeedStack& s = trade_stacks[stack];
  for (int q = 0; q < GAME_SQUARES; ++q) {
    if (s.picture[q]) LE_SEQNCR_Stop(s.picture[q], DeedLabel(stack, q));
    s.picture[q] = 0;
    s.moving[q] = 0;
  }
  stack_shown[stack][0] = stack_shown[stack][1] = 0;
}

void EndSlide() {
  Stop(slide_element);
  if (slide_to >= 0 && trade_slide_square >= 0) {
    // Releases the place kept free in the destination. Marking the stack dirty makes the next
    // DrawStack start the deed there, so a redraw has to follow for it to reappear.
    trade_stacks[slide_to].moving[trade_slide_square] = 0;
    trade_stacks[slide_to].dirty = 1;
  }
  trade_slide_step = 0;
  trade_slide_square = slide_to = -1;
}

// The deed the input moved from one of a party's stacks to the other (into
// the offer or back) slides there: from its old place a quarter of the way
// at a time.
void StartSlide() {
  const std::int32_t q = trade_slide_request;
  // Consumed even when it is refused below, for example while another deed is sliding, so an old
  // request does not run at some later redraw. The deed then simply appears in its new stack.
  trade_slide_request = -1;
  if (trade_slide_step || !Shown() || q < 0 || q >= GAME_SQUARES || !lot_bit_table[q]) return;
  for (int party = 0; party < 2; ++party) {
    for (int from : {party, TRADE_AREA_PROPOSER_OFFERS + party}) {
      const int to = from == party ? TRADE_AREA_PROPOSER_OFFERS + party : party;
      std::int32_t plain, mortgaged;
      Wanted(to, &plain, &mortgaged);
      // Deeds wanted in the destination now but still on show in the source. stack_shown holds the
      // last drawing, so this works only before the stacks are brought in line, which is why
      // DrawDeeds calls StartSlide first.
      const std::int32_t arrived = (plain | mortgaged) & (stack_shown[from][0] | stack_shown[from][1]);
      if (!(arrived & lot_bit_table[q])) continue;
      const DeedStack& src = trade_stacks[from];
      // Read before the source stack is regrouped, while its rectangle still gives the place the
      // player sees.
      const int sx = trade_area_origin[from][0] + src.rect[q][0], sy = trade_area_origin[from][1] + src.rect[q][1];
      DeedStack& dst = trade_stacks[to];
      // Set before DrawStack, so the destination makes room for the deed without showing it there
      // as well.
      dst.moving[q] = 1;
      dst.dirty = 1;
      DrawStack(to, plain, mortgaged);
      UDTRADE_GroupColumnLayout(&dst, UDTRADE_SquareSlot(q), q);
      const int tx = trade_area_origin[to][0] + dst.rect[q][0], ty = trade_area_origin[to][1] + dst.rect[q][1];
      // Whole division drops a remainder: over 203 each step is 50, giving 50, 100 and 150. The
      // last stretch is not stepped; the stack places the deed at its exact spot, so the error
      // does not remain.
      slide_dx = (tx - sx) / kSlideSteps;
      slide_dy = (ty - sy) / kSlideSteps;
      slide_x = sx;
      slide_y = sy;
      slide_to = to;
      trade_slide_square = q;
      trade_slide_step = 1;
      trade_slide_tick = timers_clock.load();
      Start(slide_element, UDTRADE_DeedCard(q, (mortgaged & lot_bit_table[q]) != 0),
            static_cast<std::uint16_t>(TRADE_LABEL_SLIDE + TRADE_LABEL_STEP * to), sx + slide_dx, sy + slide_dy);
      return;
    }
  }
}

void DrawDeeds() {
  if (!Shown()) {
    // Ended before the stacks are stopped, because EndSlide still writes to the destination stack.
    if (trade_slide_step) EndSlide();
    for (int s = 0; s < TRADE_AREAS; ++s) StopStack(s);
    return;
  }
  StartSlide();
  for (int s = 0; s < TRADE_AREAS; ++s) {
    std::int32_t plain, mortgaged;
    Wanted(s, &plain, &mortgaged);
    DrawStack(s, plain, mortgaged);
  }
}

// Covers the sides, fixed pictures, rule pictures and buttons. Tokens, plates, deeds and icons are
// taken down by their own routines, which see through Shown that the screen is gone.
void TakeDown(bool go_out = true) {
  StopSides();
  for (Element& e : fixed_pictures) Stop(e);
  for (Element& e : deal_rules) Stop(e);
  SwitchButtons(false, go_out);
  // The pair last shown stays in trade_pair_code, while the cleared trade_shown_pair makes the
  // next opening build the whole screen again.
  trade_pair_code = trade_shown_pair;
  trade_shown_pair = TRADE_NO_PAIR;
}

}  // namespace

void UDTRADE_CreateDrawing() {
  // Releases whatever an earlier set-up left, so calling this twice leaks no bitmaps.
  UDTRADE_FreeDrawing();
  help_panel = MakeBitmap(TRADE_PANEL_W, TRADE_PANEL_H);
  picker_panel = MakeBitmap(TRADE_PANEL_W, TRADE_PANEL_H);
  for (LE_DATA_DataId& n : name_plates) n = MakeBitmap(TRADE_NAME_W, TRADE_NAME_H);
  for (LE_DATA_DataId& p : cash_plates) p = MakeBitmap(TRADE_PLATE_W, TRADE_PLATE_H);
  // The cash plates' font: the chat panel's, in a slot of the trade's own.
  LE_FONTS_SaveFont(0);
  LE_FONTS_SetPointSize(UDCHAT_MIN_FONT_POINTS);
  LE_FONTS_SaveFont(TRADE_CASH_FONT_SLOT);
  LE_FONTS_RestoreFont(0);
  DrawHelpPanel();
  trade_shown_pair = TRADE_NO_PAIR;
  for (std::int32_t& v : trade_cash_shown) v = 0;
  trade_jail_drawn[0] = trade_jail_drawn[1] = trade_deals_drawn[0] = trade_deals_drawn[1] = 0;
  trade_slide_step = 0;
  trade_slide_square = slide_to = trade_slide_request = -1;
  buttons_on = false;
}

void UDTRADE_FreeDrawing() {
  // Everything still shown goes first.
  const std::int32_t mode = screen_mode;
  // Makes Shown false for the length of the teardown, so nothing is started again; the real mode
  // is put back once the elements are stopped.
  screen_mode = SCREEN_BOARD;
  if (trade_shown_pair != TRADE_NO_PAIR) TakeDown(false);
  // Does nothing after TakeDown; it catches buttons still lit when no pair was on show.
  SwitchButtons(false, false);
  for (int side = 0; side < 2; ++side) PlaceToken(side, TRADE_NO_SEAT);
  for (int p = 0; p < TRADE_CASH_PLATES; ++p) {
    Stop(plates[p]);
    Stop(plate_icons[p]);
    plate_visible[p] = false;
  }
  for (auto& deck : jail_icons)
    for (Element& e : deck) Stop(e);
  for (auto& kind : deal_buttons)
    for (Element& e : kind) Stop(e);
  if (trade_slide_step) EndSlide();
  for (int s = 0; s < TRADE_AREAS; ++s) StopStack(s);
  screen_mode = mode;
  // Bitmaps go after the elements that show them; the other way round a running element would
  // refer to freed data.
  Free(help_panel);
  Free(picker_panel);
  for (LE_DATA_DataId& n : name_plates) Free(n);
  for (LE_DATA_DataId& p : cash_plates) Free(p);
  FreeDeedCards();
}

// The panel stays owned here: callers draw on it but do not free it. It is LED_EI before the
// set-up and after the shut-down.
LE_DATA_DataId UDTRADE_PickerPanel() { return picker_panel; }

LE_DATA_DataId UDTRADE_DeedCard(int square, bool mortgaged) {
  const std::uint32_t picture = UDTRADE_DeedPicture(square, mortgaged);
  if (!picture || square < 0 || square >= GAME_SQUARES) return picture;
  DeedCard& card = deed_cards[square];
  // Made on first use, so squares whose deeds are not asked for cost no bitmap.
  if (!UDBITMAPS_Usable(card.bitmap)) card.bitmap = MakeBitmap(TRADE_DEED_W, TRADE_DEED_H);
  if (!UDBITMAPS_Usable(card.bitmap)) return picture;
  // Drawing happens in place and the ID stays the same, so an element already showing this card
  // needs an LE_SEQNCR_Redraw, as DrawStack does. Asking for the other mortgage state repaints the
  // one bitmap for all elements that use it.
  if (CardStale(square, mortgaged))
    DrawDeedCard(card, picture, mortgaged, mirror_game_state.lots[square].level, lot_info_table[square].name);
  return card.bitmap;
}

void UDTRADE_DrawScreen() {
  const bool shown = Shown();
  PlaceToken(0, trade_proposer);
  PlaceToken(1, trade_partner);
  if (shown) {
    SwitchButtons(!trade_locked);
    // Packs both seats into one number, so a change of either party shows up in a single
    // comparison.
    if (trade_pair_code == TRADE_NO_PAIR) trade_pair_code = trade_proposer * TRADE_PAIR_FACTOR + trade_partner;
    if (trade_pair_code != trade_shown_pair) {
      if (trade_shown_pair == TRADE_NO_PAIR) {
        ShowScreen();
      } else {
        StopSides();
        // Only the parties changed: the sides and names are replaced while the background, frame
        // and rule pictures keep running.
        trade_shown_pair = trade_pair_code;
        StartSides();
      }
    }
  } else if (trade_shown_pair != TRADE_NO_PAIR) {
    TakeDown();
  }
  trade_buttons_lit = buttons_on ? 1 : 0;
  DrawPlates();
  DrawDeeds();
  // Bounded by 2 as well as by the deck count, since the drawn states and the place table have
  // room for two kinds.
  for (int d = 0; d < GAME_DECKS && d < 2; ++d)
    DrawBits(jail_icons[d], shown ? trade_view.jail_card_state[d] : 0, &trade_jail_drawn[d],
             TRADE_PIC_JAIL_CARDS + static_cast<LE_DATA_DataId>(d), trade_jail_icon_place, d);
  const HouseRules& r = mirror_game_state.rules;
  // With the screen down or no deals allowed both rows get state 0, which stops any button still
  // showing.
  const bool deals = shown && (r.future_rent_deals || r.immunity_deals);
  const LE_DATA_DataId buttons[2] = {TRADE_PIC_FUTURE_RENT_BUTTON, TRADE_PIC_IMMUNITY_BUTTON};
  for (int k = 0; k < 2; ++k)
    DrawBits(deal_buttons[k], deals ? trade_view.deal_flags[k] : 0, &trade_deals_drawn[k], buttons[k],
             trade_deal_button_place, k);
}

void UDTRADE_StepSlide() {
  if (!trade_slide_step) return;
  const std::uint32_t now = timers_clock.load();
  // Unsigned subtraction gives the right interval even when the clock wraps around between two
  // steps.
  if (now - trade_slide_tick <= TRADE_SLIDE_STEP_MS) return;
  trade_slide_tick = now;
  // Steps 1 to 3 are positions on the way. The tick after step 3 ends the slide, as the fourth
  // quarter is the deed's own place.
  if (trade_slide_step < kSlideSteps - 1) {
    ++trade_slide_step;
    // Computed from the starting point each time, not from the last position.
    LE_SEQNCR_MoveXY(slide_element.id, slide_element.label, slide_x + slide_dx * trade_slide_step,
                     slide_y + slide_dy * trade_slide_step);
    return;
  }
  EndSlide();
  // EndSlide left the destination stack dirty without the deed on show; this redraw puts it there.
  UDTRADE_Redraw();
}
