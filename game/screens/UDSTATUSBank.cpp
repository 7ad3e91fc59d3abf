// The status panel's bank tab: the buildings of the bank and of each seat,
// the board of title deeds, the bank's card payouts and the account history
// viewer; and the deals popup of a name plate's deal icon on the players tab.
#include <algorithm>
#include <cstdio>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/MessageViews.h"
#include "game/board/BoardSquares.h"
#include "game/core/Lang.h"
#include "game/rules/MessageText.h"
#include "game/screens/UDMONEY.h"
#include "game/screens/UDSTATUS.h"
#include "status_internal.h"
#include "game/core/Seats.h"
#include "game/screens/UDBITMAPS.h"

// Shows the bank's four pages and the deals popup. Text is drawn into two bitmaps, one shared by
// the pages and one for the popup, while cards, buildings and arrows run as separate sequencer
// pictures, with flags that tell the hide functions what was started. StatusSetUpBank creates the
// bitmaps first, and one page is hidden before the next is shown, since BeginPage replaces only
// the background and the text. The history page scrolls through file records read 20 at a time,
// its position held as a top record plus a pixel offset. The history page and the popup share the
// two arrows and move them between their places.
StatusButton status_arrows[2];
LE_DATA_DataId status_page_bitmap = LED_EI;
// history_buffer_first starts at 1 because 0 means that the buffer begins at the file's start and
// nothing earlier can be read; a nonzero value lets the first display load the file.
std::int32_t history_buffer_first = 1, history_loaded_end = 0, history_top = 0, history_shown_end = 0,
             history_scroll_offset = 0;
std::vector<AccountHistoryRecord> history_buffer;
// Parallel to history_buffer: entry i is the file index of record i. A record is found by
// comparing these indices, not by subtracting history_buffer_first.
std::vector<std::size_t> history_buffer_index;
std::vector<std::size_t> history_drawn;
bool deals_popup_shown = false;
std::int32_t deals_popup_mask = 0, deals_popup_scroll = 0, deals_popup_count = 0;
StatusDealEntry deals_popup_entries[DEALS_POPUP_ENTRIES];
LE_DATA_DataId deals_popup_bitmap = LED_EI;

namespace {

// A picture must be stopped with the same label it was started with, so each start and stop pair
// shares one of these constants.
constexpr std::uint16_t kBackgroundLabel = 50, kPageLabel = 51, kRowLabel = 55, kBuildingLabel = 56, kMarkerLabel = 60,
                        kPopupBackgroundLabel = 610, kPopupLabel = 611, kArrowLabel = 620;
// Indexed by StatusBankPage.
constexpr LE_DATA_DataId kPageBackgrounds[4] = {0x2000C, 0x2000E, 0x2000D, 0x2000B};
constexpr LE_DATA_DataId kRowPicture = 0x20001, kHousePicture = 0x20321, kHotelPicture = 0x20322,
                         kOwnedMarker = 0x50F17, kMortgagedMarker = 0x50E3D, kCard50 = 0x50818, kCard200 = 0x508F1,
                         kPopupBackground = 0x502D0, kPopupFrame = 0x51159;
constexpr LE_DATA_DataId kArrowNormal[2] = {0x20007, 0x20009}, kArrowPressed[2] = {0x20008, 0x2000A};
constexpr std::uint32_t kTransparent = 0x00FF00, kPageText = 0xFAFAFA;
// The arrows' pictures carry their places on the history page.
constexpr int kArrowPictureX = 745, kArrowPictureY[2] = {402, 283};
// Indexed by StatusArrow, so the down arrow comes first. The rectangles serve both as hot spots
// and as the places to draw at.
constexpr plat::Rect kHistoryArrowRects[2] = {{745, 402, 763, 428}, {745, 283, 763, 309}};
// ShowArrow turns these places into shifts from the history page: the down arrow moves 770 - 745 =
// 25 right and 188 - 402 = -214, that is 214 up.
constexpr plat::Rect kPopupArrowRects[2] = {{770, 188, 798, 226}, {770, 63, 798, 99}};

// Buildings page.
constexpr int kRowLeft = 38, kRowRight = 384, kRowTop = 300, kRowStep = 22, kBuildingsLeft = 416;
constexpr int kHouseInset = 2, kSecondLineShift = 12, kFirstLineDrop = 1, kSecondLineDrop = 6, kHotelDrop = 2;
constexpr int kDefaultBuildingW = 12;
// A text number with the x its line is centred on and its y, both relative to the page bitmap.
struct TotalLine {
  int text, centre, y;
};
constexpr TotalLine kHousesLeft{3107, 157, 23}, kHousesBuilt{3108, 203, 56}, kHotelsLeft{3109, 628, 23},
    kHotelsBuilt{3110, 581, 56};

// Deeds page: the card places relative to the page.
struct CardPlace {
  int square, left, top;
};
// The order is free, since the deeds page looks up the lot number from the square. Square 1 at
// (38, 100) lands on the screen at (7 + 38, 226 + 100) = (45, 326).
constexpr CardPlace kCardPlaces[BOARD_OWNABLE_LOTS] = {
    {1, 38, 100},   {3, 38, 49},    {6, 107, 151},  {8, 107, 100},  {9, 107, 49},   {11, 176, 151}, {13, 176, 100},
    {14, 176, 49},  {16, 245, 151}, {18, 245, 100}, {19, 245, 49},  {21, 314, 151}, {23, 314, 100}, {24, 314, 49},
    {26, 383, 151}, {27, 383, 100}, {29, 383, 49},  {31, 452, 151}, {32, 452, 100}, {34, 452, 49},  {37, 521, 100},
    {39, 521, 49},  {5, 583, 100},  {15, 583, 49},  {25, 648, 100}, {35, 648, 49},  {12, 714, 100}, {28, 714, 49},
};
constexpr int kDeedsTitle = 3111, kDeedsTitleCentre = 393, kDeedsTitleY = 27;

// Bank totals page.
constexpr int kTotalsTitle = 3112, kTotalsTitleCentre = 396, kTotalsTitleY = 20;
constexpr int kPaid50 = 3113, kPaid200 = 3114, kExplain50 = 3176, kExplain200 = 3177;
constexpr int kPayout50 = 50, kPayout200 = 200, kPayoutX = 560, kPayout50Y = 77, kPayout200Y = 155;
constexpr int kCard50X = 365, kCard50Y = 275, kCard200X = 365, kCard200Y = 358;
constexpr float kCardScale = 0.3f;
constexpr int kExplainX = 35, kExplainW = 320, kExplainLines = 2;

// History page.
struct Heading {
  int text, centre, y;
};
constexpr Heading kHistoryHeadings[] = {{3115, 133, 27}, {3116, 125, 59}, {3117, 257, 59}, {3118, 511, 59}};
constexpr int kListTop = 80, kListBottom = 200, kNameX = 30, kTurnX = 230, kTextX = 290, kTextW = 442;
// At most ten records are walked per drawing, and the buffer is read again when fewer than five
// records remain beyond the shown ones in the scrolling direction.
constexpr int kRecordsDrawn = 10, kReloadMargin = 5;
// A bottom far below the page, so that measuring a record returns its full height instead of
// stopping at an edge.
constexpr int kUnboundedBottom = 1 << 20;

// Deals popup.
constexpr int kPopupX = 601, kPopupY = 3, kPopupW = 197, kPopupH = 223;
constexpr int kPopupLine = 15, kPopupListLine = 4, kPopupNameX = 15, kPopupUsesX = 150, kPopupClearX = 120;
// Indexed by StatusDealsKind, whose values start at 1; entry 0 is only a filler.
constexpr int kPopupTitleCentre = 98, kPopupTitleY[3] = {0, 10, 9}, kPopupTitleText[3] = {0, 3181, 3180};
constexpr int kPopupLotsText = 3182, kPopupUsesText = 3183, kPopupHeadY = 30, kPopupUsesCentre = 150;
constexpr int kPopupUsesRoom = 81, kPopupUsesWrapW = 80, kPopupUsesWrapY = 25, kPopupUsesWrapLines = 2;
constexpr int kPopupUsesWrapX = 120, kPopupUsesWrapXLanguage9 = 110, kLanguageNarrowHeading = 9;
constexpr int kNameChars = 100;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }
// The right and bottom edges lie outside, so touching rectangles never both claim a point.
bool Inside(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
// A missing text becomes an empty string, which Draw then skips.
std::u16string Text(int number) {
  const char16_t* t = LANG_GetText(number);
  return t ? std::u16string(t) : std::u16string();
}
// Widens char by char, which is right only for plain ASCII such as the formatted numbers passed
// here.
std::u16string Widen(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }
// Measures in the current font, so the caller selects the font before measuring or centring.
int Width(const std::u16string& s) { return s.empty() ? 0 : LE_FONTS_GetStringWidth(s.c_str()); }
void Draw(LE_DATA_DataId id, int x, int y, const std::u16string& s) {
  if (UDBITMAPS_Usable(id) && !s.empty()) LE_FONTS_DrawString(id, S16(x), S16(y), kPageText, s.c_str());
}
void DrawCentred(LE_DATA_DataId id, int centre, int y, const std::u16string& s) {
  Draw(id, centre - Width(s) / 2, y, s);
}
void Fill(LE_DATA_DataId id, int x, int y, int w, int h, std::uint32_t rgb) {
  if (UDBITMAPS_Usable(id) && w > 0 && h > 0) LE_GRAFIX_FillRect(id, S16(x), S16(y), S16(w), S16(h), rgb);
}
// The search stops at GAME_NAME_CHARS, so a name that fills its array without a terminator is
// still read within bounds.
std::u16string SeatName(int seat) {
  if (!GAME_IsSeat(seat)) return {};
  const char16_t* n = mirror_game_state.seats[seat].name;
  return std::u16string(n, std::find(n, n + GAME_NAME_CHARS, u'\0'));
}
// Leaves the base font selected, so a caller drawing in another font must select it again
// afterwards. The minimum of 1 keeps a scroll step from being zero.
int LineHeight() {
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  const int h = LE_FONTS_GetStringHeight(u"Test");
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  return std::max(h, 1);
}

// The picture now running as the page background, 0 for none.
LE_DATA_DataId background_shown = 0;
bool page_shown = false;
bool rows_shown[GAME_MAX_SEATS] = {};
bool houses_shown = false, hotels_shown = false, deeds_shown = false, owned_shown = false, mortgaged_shown = false,
     cards_shown = false, popup_background_shown = false;
// Holds, by lot number, the picture that was started for the lot, 0 for none, so StopDeeds can
// stop exactly those.
LE_DATA_DataId deeds_started[BOARD_OWNABLE_LOTS] = {};
// The value of account_history_resets when the viewer last started over; a difference means the
// buffered records belong to a history that was emptied since.
std::uint32_t history_resets_seen = 0;
bool history_file_end_seen = false;  // the last reload read fewer records than the buffer holds

// ---- The page ----

void BeginPage(int sub_page) {
  // The background is restarted only when it changes, but the bitmap is wiped on each call, so a
  // page must draw all its text after this and before ShowPage.
  const LE_DATA_DataId background = kPageBackgrounds[sub_page];
  if (background_shown != background) {
    if (background_shown) LE_SEQNCR_Stop(background_shown, kBackgroundLabel);
    LE_SEQNCR_Start(background, kBackgroundLabel);
    background_shown = background;
  }
  Fill(status_page_bitmap, 0, 0, STATUS_PAGE_W, STATUS_PAGE_H, kTransparent);
}
// Puts the drawn bitmap on the screen: the first call starts it, later calls only redraw it until
// UDSTATUS_HideBankPage clears page_shown.
void ShowPage() {
  if (!UDBITMAPS_Usable(status_page_bitmap)) return;
  if (page_shown) {
    LE_SEQNCR_Redraw(status_page_bitmap, kPageLabel);
    return;
  }
  LE_SEQNCR_StartXY(status_page_bitmap, kPageLabel, STATUS_PAGE_X, STATUS_PAGE_Y);
  page_shown = true;
}

// ---- Arrows ----

void ShowArrow(int arrow, int state) {
  StatusButton& a = status_arrows[arrow];
  // An unchanged state returns at once, even if the rectangle has moved; PlaceArrows therefore
  // hides the arrows before it changes their places.
  if (a.state == state) return;
  // The pictures carry their history-page places; elsewhere they move by an offset.
  const int dx = a.rect.left - kArrowPictureX, dy = a.rect.top - kArrowPictureY[arrow];
  // Runs before the state is overwritten, because the old state tells which of the two pictures is
  // on the screen.
  if (a.state != CALC_BUTTON_HIDDEN) LE_SEQNCR_Stop(a.state == CALC_BUTTON_PRESSED ? a.pressed : a.normal, kArrowLabel);
  a.state = state;
  if (state != CALC_BUTTON_HIDDEN)
    LE_SEQNCR_StartXY(state == CALC_BUTTON_PRESSED ? a.pressed : a.normal, kArrowLabel, dx, dy);
}
void HideArrows() {
  ShowArrow(ARROW_DOWN, CALC_BUTTON_HIDDEN);
  ShowArrow(ARROW_UP, CALC_BUTTON_HIDDEN);
}
void PlaceArrows(const plat::Rect* rects) {
  HideArrows();
  for (int i = 0; i < 2; ++i) status_arrows[i].rect = rects[i];
}

// ---- Buildings ----

void StopBuildings() {
  // Rows are tracked by colour, not by seat, as their pictures are numbered from kRowPicture by
  // colour.
  for (int c = 0; c < GAME_MAX_SEATS; ++c) {
    if (rows_shown[c]) LE_SEQNCR_Stop(kRowPicture + static_cast<LE_DATA_DataId>(c), kRowLabel);
    rows_shown[c] = false;
  }
  // One flag covers all the houses and one all the hotels, since each sort shares a single picture
  // and label.
  if (houses_shown) LE_SEQNCR_Stop(kHousePicture, kBuildingLabel);
  if (hotels_shown) LE_SEQNCR_Stop(kHotelPicture, kBuildingLabel);
  houses_shown = hotels_shown = false;
}
void StopDeeds() {
  for (LE_DATA_DataId& id : deeds_started) {
    if (id) LE_SEQNCR_Stop(id, kRowLabel);
    id = 0;
  }
  if (owned_shown) LE_SEQNCR_Stop(kOwnedMarker, kMarkerLabel);
  if (mortgaged_shown) LE_SEQNCR_Stop(kMortgagedMarker, kMarkerLabel);
  deeds_shown = owned_shown = mortgaged_shown = false;
}
void StopCards() {
  if (cards_shown) {
    LE_SEQNCR_Stop(kCard50, kPageLabel);
    LE_SEQNCR_Stop(kCard200, kPageLabel);
  }
  cards_shown = false;
}

// Falls back to 12 when no positive width is known, so hotels in a row don't pile up on one spot.
int PictureWidth(LE_DATA_DataId id) {
  const int w = LE_GRAFIX_GetUAPWidth(id);
  return w > 0 ? w : kDefaultBuildingW;
}

// ---- History ----

// The viewer at the start of the file, as the file stands now.
void ResetHistoryViewer() {
  // Noting the counter here stops ForgetHistoryIfEmptied from resetting again until the next
  // emptying.
  history_resets_seen = account_history_resets;
  history_buffer_first = 1;
  history_loaded_end = history_top = history_shown_end = history_scroll_offset = 0;
  history_buffer.clear();
  history_buffer_index.clear();
  history_drawn.clear();
  history_file_end_seen = false;
}

void ForgetHistoryIfEmptied() {
  if (history_resets_seen != account_history_resets) ResetHistoryViewer();
}

// Fills the buffer from the given file index, clamped to the start: with 8 as the shown end, 8 -
// 20 = -12 becomes 0.
void ReloadHistory(std::int32_t from) {
  from = std::max(from, 0);
  std::size_t consumed = 0;
  history_buffer = UDIBAR_LoadAccountHistory(static_cast<std::size_t>(from), HISTORY_BUFFER_RECORDS,
                                             &history_buffer_index, &consumed);
  history_buffer_first = from;
  // The end counts the records consumed from the file, which may differ from the number returned
  // in the buffer.
  history_loaded_end = from + static_cast<std::int32_t>(consumed);
  // Reading fewer than 20 proves the file's end was reached. A file that ends exactly at the
  // twentieth record isn't recognised until a later reload starts further down.
  history_file_end_seen = consumed < static_cast<std::size_t>(HISTORY_BUFFER_RECORDS);
}

int RecordHeight(const AccountHistoryRecord& r) {
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  const int h = UDSTATUS_MeasureWrappedText(r.text, 0, 0, kTextW, kUnboundedBottom);
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  // A record without text still takes the line of its name.
  return std::max(h, LineHeight());
}

// The buffer position of the first record at or after the file index, -1 for none.
int BufferAt(std::int32_t index) {
  // Relies on ascending indices: if index 7 isn't in the buffer but 8 is, asking for 7 gives the
  // position of 8.
  for (std::size_t i = 0; i < history_buffer.size(); ++i)
    if (history_buffer_index[i] >= static_cast<std::size_t>(std::max(index, 0))) return static_cast<int>(i);
  return -1;
}

// No record lies above the top: the buffer starts at the file's start and holds none before it.
bool AtFirstRecord() {
  // A buffer that starts later in the file can't rule out earlier records, so the answer is then
  // no.
  if (history_buffer_first != 0) return false;
  for (std::size_t i : history_buffer_index)
    if (i < static_cast<std::size_t>(std::max(history_top, 0))) return false;
  return true;
}

// Draws from history_top at the scroll offset; with scroll_out a record that
// ends above the list moves the top on. The bottom of the last record drawn.
int DrawHistory(bool scroll_out) {
  history_drawn.clear();
  // An offset of -12 puts the top record at y 68, so its first 12 pixels fall above the list,
  // which starts at 80.
  int y = history_scroll_offset + kListTop, bottom = kListTop;
  int at = BufferAt(history_top);
  // Records hidden above the list count towards the ten as well.
  for (int n = 0; at >= 0 && at < static_cast<int>(history_buffer.size()) && n < kRecordsDrawn; ++at, ++n) {
    const AccountHistoryRecord& r = history_buffer[static_cast<std::size_t>(at)];
    const int h = RecordHeight(r);
    // RecordHeight has just gone back to the base font, so the small font must be selected again
    // for each record.
    LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
    Draw(status_page_bitmap, kNameX, y, SeatName(r.player));
    char turn[16];
    std::snprintf(turn, sizeof turn, "%i", static_cast<int>(r.turn));
    Draw(status_page_bitmap, kTurnX, y, Widen(turn));
    if (UDBITMAPS_Usable(status_page_bitmap))
      UDSTATUS_DrawWrappedText(status_page_bitmap, r.text, kTextX, y, kTextW, std::min(y + h, STATUS_PAGE_H));
    LE_FONTS_RestoreFont(STATUS_FONT_BASE);
    y += h;
    bottom = y;
    if (bottom <= kListTop) {
      // Wholly above the list: scrolling down moves the top past it.
      if (scroll_out) {
        // The offset is counted anew from the next record, which stays where it is. For a 24-pixel
        // record at offset -30, the bottom is 80 - 30 + 24 = 74, so the next record becomes the
        // top with offset -6.
        history_scroll_offset = bottom - kListTop;
        const int next = at + 1;
        history_top = next < static_cast<int>(history_buffer.size())
                          ? static_cast<std::int32_t>(history_buffer_index[static_cast<std::size_t>(next)])
                          : history_loaded_end;
      }
      continue;
    }
    history_drawn.push_back(history_buffer_index[static_cast<std::size_t>(at)]);
    // A record reaching y 200 fills the list, and drawing stops even if its text runs on below.
    if (bottom >= kListBottom) break;
  }
  // One past the last record that was at least partly visible; with nothing drawn it falls back to
  // the top. Both reload decisions build on it.
  history_shown_end = history_drawn.empty() ? history_top : static_cast<std::int32_t>(history_drawn.back() + 1);
  return bottom;
}

void DrawHistoryHeader() {
  LE_FONTS_RestoreFont(STATUS_FONT_HEADING);
  for (const Heading& h : kHistoryHeadings) DrawCentred(status_page_bitmap, h.centre, h.y, Text(h.text));
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
}

// ---- Deals popup ----

void DrawPopupEntries() {
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  const int top = kPopupListLine * kPopupLine;
  // Clears from y 4 x 15 = 60 down and leaves the title and headings above in place, so scrolling
  // needs to redraw only the entries.
  Fill(deals_popup_bitmap, 0, top, kPopupW, kPopupH - top, kTransparent);
  int line = kPopupListLine;
  for (int i = deals_popup_scroll; i < deals_popup_count && i - deals_popup_scroll < DEALS_POPUP_LINES; ++i, ++line) {
    const int y = line * kPopupLine;
    Fill(deals_popup_bitmap, kPopupClearX, y, kPopupW - kPopupClearX, kPopupLine, kTransparent);
    Draw(deals_popup_bitmap, kPopupNameX, y, deals_popup_entries[i].name);
    Draw(deals_popup_bitmap, kPopupUsesX, y, deals_popup_entries[i].uses);
  }
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  // Comes after the entries, because the clearing above also wiped the lower part of the frame.
  if (UDBITMAPS_Usable(deals_popup_bitmap)) LE_GRAFIX_BlitUAP(deals_popup_bitmap, 0, 0, kPopupFrame);
}

// The down arrow shows while entries lie below the lines on show.
void ShowPopupArrows() {
  ShowArrow(ARROW_DOWN,
            deals_popup_count - deals_popup_scroll > DEALS_POPUP_LINES ? CALC_BUTTON_NORMAL : CALC_BUTTON_HIDDEN);
  ShowArrow(ARROW_UP, deals_popup_scroll > 0 ? CALC_BUTTON_NORMAL : CALC_BUTTON_HIDDEN);
}

// A text with the seat's name for ^P (the seat in value 2).
std::u16string TitleOf(int text, int seat) {
  NotifyText values;
  values.text = text;
  values.value2 = seat;
  // The message is built only to run the text through the expander, which needs a message to read
  // the values from.
  const GameMessage m = GAME_Make(0, SEAT_HOST, SEAT_ALL, values);
  char16_t expanded[GAME_EXPANDED_TEXT_CHARS];
  GAME_ExpandMessageText(&m, expanded);
  return expanded;
}

// With 12 entries the furthest scroll is 2; with ten or fewer it is 0.
int MaxPopupScroll() { return std::max(0, deals_popup_count - DEALS_POPUP_LINES); }

}  // namespace

// ---- Geometry ----

int UDSTATUS_HouseX(int r, int houses, int bank_houses, int* line) {
  // Two staggered lines: the first takes half the stock, rounded up, and the
  // second the rest; a seat holding more than the stock (the stock not yet
  // known) widens the lines.
  const int half = std::max({(bank_houses + 1) / 2, (houses + 1) / 2, 1});
  // With a stock of 32, half is 16 and the spacing 346 / 16 = 21. House 0 then stands at 38 + 2 =
  // 40, house 15 at 38 + 315 + 2 = 355, and house 16 opens the second line at 38 + 12 = 50. As
  // half is at least 1, an empty stock can't divide by zero.
  const int spacing = (kRowRight - kRowLeft) / half;
  const bool second = r >= half;
  if (line) *line = second ? 1 : 0;
  return kRowLeft + (second ? r - half : r) * spacing + (second ? kSecondLineShift : kHouseInset);
}

// ---- Pages ----

void UDSTATUS_ShowBuildingsPage() {
  // Text goes into the page bitmap in page coordinates, whereas rows, houses and hotels are
  // started in screen coordinates.
  BeginPage(BANK_PAGE_BUILDINGS);
  const HouseRules& rules = mirror_game_state.rules;
  const int hotel_w = PictureWidth(kHotelPicture);
  int all_houses = 0, all_hotels = 0;
  for (int seat = 0; seat < GAME_SeatCount(); ++seat) {
    // The clamp keeps the colour within rows_shown and the row pictures. The row follows the
    // colour, so colour 3 sits at y 300 + 3 x 22 = 366 whatever its seat.
    const int colour = std::clamp<int>(mirror_game_state.seats[seat].colour, 0, GAME_MAX_SEATS - 1);
    if (!rows_shown[colour]) LE_SEQNCR_Start(kRowPicture + static_cast<LE_DATA_DataId>(colour), kRowLabel);
    rows_shown[colour] = true;
    int houses = 0, hotels = 0;
    for (int s = 0; s < GAME_SQUARES; ++s) {
      if (GAME_SquareLot(s) < 0 || mirror_game_state.lots[s].owner != seat) continue;
      const int level = mirror_game_state.lots[s].level;
      // The test for a level above 0 keeps bare lots from counting as hotels when hotel_level is
      // 0. Below the hotel level, the level itself is the number of houses.
      if (level == rules.hotel_level && level > 0) ++hotels;
      else if (level > 0) houses += level;
    }
    const int row_top = kRowTop + kRowStep * colour;
    for (int m = 0; m < hotels; ++m)
      LE_SEQNCR_StartXY(kHotelPicture, kBuildingLabel, kBuildingsLeft + m * hotel_w + kHouseInset,
                        row_top + kHotelDrop);
    for (int r = 0; r < houses; ++r) {
      int line = 0;
      const int x = UDSTATUS_HouseX(r, houses, rules.bank_houses, &line);
      LE_SEQNCR_StartXY(kHousePicture, kBuildingLabel, x, row_top + (line ? kSecondLineDrop : kFirstLineDrop));
    }
    houses_shown = houses_shown || houses > 0;
    hotels_shown = hotels_shown || hotels > 0;
    all_houses += houses;
    all_hotels += hotels;
  }
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  const auto total = [](const TotalLine& t, int n) {
    char number[16];
    std::snprintf(number, sizeof number, ":  %i", n);
    DrawCentred(status_page_bitmap, t.centre, t.y, Text(t.text) + Widen(number));
  };
  // The stock left is worked out as the rules' total minus what stands on the seats' lots.
  total(kHousesLeft, rules.bank_houses - all_houses);
  total(kHotelsLeft, rules.bank_hotels - all_hotels);
  total(kHousesBuilt, all_houses);
  total(kHotelsBuilt, all_hotels);
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  ShowPage();
}

void UDSTATUS_ShowDeedsPage() {
  BeginPage(BANK_PAGE_DEEDS);
  LE_FONTS_RestoreFont(STATUS_FONT_HEADING);
  DrawCentred(status_page_bitmap, kDeedsTitleCentre, kDeedsTitleY, Text(kDeedsTitle));
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  // Centres the marker on the 36 x 42 card. An unknown marker height is taken as the card's own,
  // which makes dy 0. The mortgage marker uses the same shift.
  const int dx = (STATUS_CARD_W - PictureWidth(kOwnedMarker)) / 2;
  const int marker_h = LE_GRAFIX_GetUAPHeight(kOwnedMarker);
  const int dy = (STATUS_CARD_H - (marker_h > 0 ? marker_h : STATUS_CARD_H)) / 2;
  for (const CardPlace& c : kCardPlaces) {
    const int lot = GAME_SquareLot(c.square);
    if (lot < 0) continue;
    const int x = STATUS_PAGE_X + c.left, y = STATUS_PAGE_Y + c.top;
    // Card pictures are numbered by lot from STATUS_CARD_NORMAL. Keeping the id lets StopDeeds
    // stop it without the board.
    deeds_started[lot] = STATUS_CARD_NORMAL + static_cast<LE_DATA_DataId>(lot);
    LE_SEQNCR_StartXY(deeds_started[lot], kRowLabel, x, y);
    const LotState& l = mirror_game_state.lots[c.square];
    // A mortgaged lot gets only the mortgage marker, even though it has an owner; an unmortgaged
    // lot without an owner gets none.
    if (l.mortgaged) {
      LE_SEQNCR_StartXY(kMortgagedMarker, kMarkerLabel, x + dx, y + dy);
      mortgaged_shown = true;
    } else if (GAME_IsSeat(l.owner)) {
      LE_SEQNCR_StartXY(kOwnedMarker, kMarkerLabel, x + dx, y + dy);
      owned_shown = true;
    }
  }
  deeds_shown = true;
  ShowPage();
}

void UDSTATUS_ShowBankTotalsPage() {
  BeginPage(BANK_PAGE_TOTALS);
  LE_FONTS_RestoreFont(STATUS_FONT_HEADING);
  DrawCentred(status_page_bitmap, kTotalsTitleCentre, kTotalsTitleY, Text(kTotalsTitle));
  // Measured while the heading font is selected, as the explanations are drawn in it too; each
  // gets a bottom two such heights below its start.
  const int h = LE_FONTS_GetStringHeight(u"TEST");
  Draw(status_page_bitmap, kRowLeft, 55, Text(kPaid50));
  Draw(status_page_bitmap, kRowLeft, 139, Text(kPaid200));
  if (UDBITMAPS_Usable(status_page_bitmap)) {
    UDSTATUS_DrawWrappedText(status_page_bitmap, Text(kExplain50).c_str(), kExplainX, 85, kExplainW,
                             85 + kExplainLines * h);
    UDSTATUS_DrawWrappedText(status_page_bitmap, Text(kExplain200).c_str(), kExplainX, 170, kExplainW,
                             170 + kExplainLines * h);
  }
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  // The amount is the card's payout times its count: three cards of 50 give 150.
  Draw(status_page_bitmap, kPayoutX, kPayout50Y, UDBRASS_MoneyText(kPayout50 * bank_card_50_count, 0));
  Draw(status_page_bitmap, kPayoutX, kPayout200Y, UDBRASS_MoneyText(kPayout200 * bank_card_200_count, 0));
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  // The card pictures don't change with the counts, so showing the page again leaves the running
  // ones alone.
  if (!cards_shown) {
    LE_SEQNCR_StartXYScaleRotate(kCard50, kPageLabel, LED_EI, 0, 0, kCard50X, kCard50Y, kCardScale, 0.0f);
    LE_SEQNCR_StartXYScaleRotate(kCard200, kPageLabel, LED_EI, 0, 0, kCard200X, kCard200Y, kCardScale, 0.0f);
    cards_shown = true;
  }
  ShowPage();
}

// Top record and offset survive while the page is away, unless the history was emptied in the
// meantime.
void UDSTATUS_ShowHistoryPage() {
  BeginPage(BANK_PAGE_HISTORY);
  PlaceArrows(kHistoryArrowRects);
  ShowArrow(ARROW_DOWN, CALC_BUTTON_NORMAL);
  ShowArrow(ARROW_UP, CALC_BUTTON_NORMAL);
  DrawHistoryHeader();
  ForgetHistoryIfEmptied();
  // The page opens where it was left: one line down, then the first display's line up.
  history_scroll_offset -= LineHeight();
  // A first display reads the file again: it may have grown while the page was away.
  history_buffer_first = history_top > 0 ? history_top : 1;
  // This call adds back the line subtracted above and, because history_buffer_first isn't 0, also
  // reloads the records.
  UDSTATUS_ShowAccountHistory(ARROW_UP);
}

// Scrolls by one line of the small font, not by one record. The offset stays at or below 0: a step
// up adds one line, and the record brought in above is at least one line high.
void UDSTATUS_ShowAccountHistory(int direction) {
  ForgetHistoryIfEmptied();
  const int h = LineHeight();
  int bottom = kListTop;
  Fill(status_page_bitmap, 0, kListTop, STATUS_PAGE_W, kListBottom - kListTop, kTransparent);
  if (direction == ARROW_DOWN) {
    // With records loaded up to 20 and shown up to 16, only 4 remain, so the buffer is read again
    // from the top record. Near the end this happens at each step and picks up records added
    // since.
    if (history_loaded_end - history_shown_end < kReloadMargin) ReloadHistory(history_top);
    history_scroll_offset -= h;
    bottom = DrawHistory(true);
  } else {
    // With the top at 22 and the buffer starting at 18, only 4 records lie before it; a shown end
    // of 30 then reloads from 10. A buffer starting at 0 has nothing earlier to fetch.
    if (history_top - history_buffer_first < kReloadMargin && history_buffer_first != 0)
      ReloadHistory(history_shown_end - HISTORY_BUFFER_RECORDS);
    history_scroll_offset += h;
    if (history_scroll_offset >= 0) {
      // The record above comes into view; at the first record the list rests.
      const int at = BufferAt(history_top);
      // If no buffered record lies at or after the top, the last one in the buffer counts as the
      // one above.
      const int above = (at < 0 ? static_cast<int>(history_buffer.size()) : at) - 1;
      if (above >= 0) {
        history_top = static_cast<std::int32_t>(history_buffer_index[static_cast<std::size_t>(above)]);
        // Subtracting the height keeps the picture continuous: offset -4 plus a 12-pixel step
        // gives 8, and a 24-pixel record above makes it -16. That record's last 8 pixels show, and
        // the old top begins right below them.
        history_scroll_offset -= RecordHeight(history_buffer[static_cast<std::size_t>(above)]);
      } else {
        if (at >= 0) history_top = static_cast<std::int32_t>(history_buffer_index[static_cast<std::size_t>(at)]);
        history_scroll_offset = 0;
      }
    }
    // Drawing upwards must not move the top on, so a record just placed wholly above the list
    // stays the top for the next step.
    bottom = DrawHistory(false);
  }
  // Only the rows of the list keep what was drawn; the header is drawn again.
  Fill(status_page_bitmap, 0, 0, STATUS_PAGE_W, kListTop, kTransparent);
  // Texts may start above the list or run past it, so these strips are wiped only after drawing,
  // and the header has to follow.
  Fill(status_page_bitmap, 0, kListBottom, STATUS_PAGE_W, STATUS_PAGE_H - kListBottom, kTransparent);
  DrawHistoryHeader();
  ShowPage();
  // All three are needed: the file's end was read, its last record is on show, and that record
  // isn't cut off at the list's bottom. A bottom of 212 keeps the arrow.
  const bool at_end = history_file_end_seen && history_shown_end >= history_loaded_end && bottom <= kListBottom;
  ShowArrow(ARROW_DOWN, at_end ? CALC_BUTTON_HIDDEN : CALC_BUTTON_NORMAL);
  // The first record may be the top and still be partly scrolled off; the up arrow goes only once
  // its offset is back at 0.
  ShowArrow(ARROW_UP, AtFirstRecord() && history_scroll_offset >= 0 ? CALC_BUTTON_HIDDEN : CALC_BUTTON_NORMAL);
}

// Stops the pictures of the given page and of those after it: 0 clears everything, 3 only the
// arrows. The page bitmap is taken down for each value, but the background stays for the next page
// to keep or replace.
void UDSTATUS_HideBankPage(int sub_page) {
  if (page_shown && UDBITMAPS_Usable(status_page_bitmap)) LE_SEQNCR_Stop(status_page_bitmap, kPageLabel);
  page_shown = false;
  if (sub_page <= BANK_PAGE_BUILDINGS) StopBuildings();
  if (sub_page <= BANK_PAGE_DEEDS) StopDeeds();
  if (sub_page <= BANK_PAGE_TOTALS) StopCards();
  if (sub_page <= BANK_PAGE_HISTORY) HideArrows();
}

// Separate from UDSTATUS_HideBankPage, so switching pages doesn't drop the background; leaving the
// bank tab needs both calls.
void StatusHideBankBackground() {
  if (background_shown) LE_SEQNCR_Stop(background_shown, kBackgroundLabel);
  background_shown = 0;
}

// ---- Deals popup ----

void UDSTATUS_ShowDealsPopup(int kind, int plate_position) {
  // Bad arguments and icons without a seat return before anything is touched, so a popup already
  // open stays as it is.
  if (kind != DEALS_IMMUNITY && kind != DEALS_FUTURE_RENT) return;
  if (plate_position < 0 || plate_position >= GAME_MAX_SEATS) return;
  const StatusDealIcon& icon = (kind == DEALS_IMMUNITY ? status_immunity_icons : status_rent_icons)[plate_position];
  const int seat = icon.seat;
  if (!GAME_IsSeat(seat)) return;
  // Takes down an open popup first, so its bitmap and background aren't started a second time
  // below.
  UDSTATUS_HideDealsPopup();
  deals_popup_mask = 0;
  deals_popup_scroll = 0;
  deals_popup_count = 0;
  Fill(deals_popup_bitmap, 0, 0, kPopupW, kPopupH, kTransparent);
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  DrawCentred(deals_popup_bitmap, kPopupTitleCentre, kPopupTitleY[kind], TitleOf(kPopupTitleText[kind], seat));
  Draw(deals_popup_bitmap, kPopupNameX, kPopupHeadY, Text(kPopupLotsText));
  const std::u16string uses = Text(kPopupUsesText);
  // A heading narrower than 81 pixels is centred on one line; a wider one is wrapped to 80 pixels
  // and starts 5 pixels higher to make room for two lines.
  if (Width(uses) < kPopupUsesRoom) {
    DrawCentred(deals_popup_bitmap, kPopupUsesCentre, kPopupHeadY, uses);
  } else if (UDBITMAPS_Usable(deals_popup_bitmap)) {
    const int x = display_language == kLanguageNarrowHeading ? kPopupUsesWrapXLanguage9 : kPopupUsesWrapX;
    const int line = LE_FONTS_GetStringHeight(u"TEST");
    UDSTATUS_DrawWrappedText(deals_popup_bitmap, uses.c_str(), x, kPopupUsesWrapY, kPopupUsesWrapW,
                             kPopupUsesWrapY + kPopupUsesWrapLines * line);
  }
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  // The entries: each lot of each of the seat's deals of the kind, as many as the popup holds.
  for (const DealRecord& d : mirror_game_state.deals) {
    if (d.receiver != seat || d.deal_kind != kind) continue;
    // The mask gathers the lots of all matching deals, including those that no longer fit into the
    // 42 entries. A lot in two deals gets two entries but one bit.
    deals_popup_mask |= d.lot_mask;
    for (int s = 0; s < GAME_SQUARES && deals_popup_count < DEALS_POPUP_ENTRIES; ++s) {
      if (!(d.lot_mask & lot_bit_table[s])) continue;
      StatusDealEntry& e = deals_popup_entries[deals_popup_count++];
      // A square without a name is listed as "?", and the copy below stops at the terminator or
      // after 100 characters.
      const char16_t* name = lot_info_table[s].name ? lot_info_table[s].name : u"?";
      e.name.assign(name, std::find(name, name + kNameChars, u'\0'));
      char n[16];
      // Pads to two places, so 3 becomes " 3" and lines up with two-digit counts.
      std::snprintf(n, sizeof n, "%2i", static_cast<int>(d.uses));
      e.uses = Widen(n);
    }
  }
  DrawPopupEntries();
  // The places must be set before ShowPopupArrows, which works out the drawing shift from them.
  PlaceArrows(kPopupArrowRects);
  ShowPopupArrows();
  if (UDBITMAPS_Usable(deals_popup_bitmap)) LE_SEQNCR_StartXY(deals_popup_bitmap, kPopupLabel, kPopupX, kPopupY);
  LE_SEQNCR_Start(kPopupBackground, kPopupBackgroundLabel);
  popup_background_shown = true;
  deals_popup_shown = true;
}

void UDSTATUS_ScrollDealsPopup(int arrow) {
  if (!deals_popup_shown) return;
  // Moves by one entry and stops at both ends, so a click at a limit just draws the same lines
  // again.
  if (arrow == ARROW_UP) deals_popup_scroll = std::max(0, deals_popup_scroll - 1);
  else deals_popup_scroll = std::min(MaxPopupScroll(), deals_popup_scroll + 1);
  DrawPopupEntries();
  ShowPopupArrows();
  if (UDBITMAPS_Usable(deals_popup_bitmap)) LE_SEQNCR_Redraw(deals_popup_bitmap, kPopupLabel);
}

void UDSTATUS_HideDealsPopup() {
  if (deals_popup_shown && UDBITMAPS_Usable(deals_popup_bitmap)) LE_SEQNCR_Stop(deals_popup_bitmap, kPopupLabel);
  if (popup_background_shown) LE_SEQNCR_Stop(kPopupBackground, kPopupBackgroundLabel);
  popup_background_shown = false;
  // Only an open popup hides the arrows; otherwise this call could take them away from the history
  // page.
  if (deals_popup_shown) HideArrows();
  deals_popup_shown = false;
}

// ---- Start-up and hot spots ----

void StatusSetUpBank() {
  // Run this while nothing is on the screen: the flags below are cleared without stopping the
  // pictures they stand for.
  status_page_bitmap = LE_GRAFIX_ObjectCreate(STATUS_PAGE_W, STATUS_PAGE_H, 0);
  deals_popup_bitmap = LE_GRAFIX_ObjectCreate(kPopupW, kPopupH, 0);
  for (int i = 0; i < 2; ++i)
    status_arrows[i] = StatusButton{CALC_BUTTON_HIDDEN, kArrowNormal[i], kArrowPressed[i], kHistoryArrowRects[i]};
  background_shown = 0;
  page_shown = houses_shown = hotels_shown = deeds_shown = owned_shown = mortgaged_shown = cards_shown = false;
  popup_background_shown = deals_popup_shown = false;
  for (bool& r : rows_shown) r = false;
  for (LE_DATA_DataId& id : deeds_started) id = 0;
  deals_popup_mask = deals_popup_scroll = deals_popup_count = 0;
  ResetHistoryViewer();
}

void StatusFreeBank() {
  // Hide the page and popup before this, since their hide functions stop a bitmap only while its
  // handle is usable. Resetting the handle to LED_EI keeps the freed id from being used again.
  for (LE_DATA_DataId* id : {&status_page_bitmap, &deals_popup_bitmap}) {
    if (UDBITMAPS_Usable(*id)) LE_DATA_FreeItem(*id);
    *id = LED_EI;
  }
}

int StatusArrowHit(int kind, int x, int y) {
  // As both users share the arrows, the open popup decides whose they are: while it is up they
  // answer only as popup arrows, otherwise only as history arrows.
  if (kind == STATUS_HIT_POPUP_ARROW && !deals_popup_shown) return -1;
  if (kind == STATUS_HIT_HISTORY_ARROW && deals_popup_shown) return -1;
  for (int i = 0; i < 2; ++i)
    if (status_arrows[i].state != CALC_BUTTON_HIDDEN && Inside(status_arrows[i].rect, x, y)) return i;
  // The result is the StatusArrow value, 0 for down and 1 for up; hidden arrows are never hit.
  return -1;
}
