// The status panel's players and properties pages: the sort orders, the lot
// grid with its value labels, the name plates with each seat's lots, jail
// cards and deal icons, and the deed card of the hovered lot.
#include <algorithm>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/ai/AIQueries.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameNotify.h"
#include "game/core/Lang.h"
#include "game/rules/RuleBuild.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMONEY.h"
#include "game/screens/UDSTATUS.h"
#include "platform/msgbox.h"
#include "status_internal.h"
#include "game/core/Seats.h"
#include "game/screens/UDBITMAPS.h"

// Builds and shows the lot grid, the seat plates with their cards and icons, and the deed card,
// all from mirror_game_state. A sort function fills an order and the value labels or plates, and a
// separate show function then walks that order and starts the pictures in the sequencer. The hide
// functions stop what the records say is playing and clear them, so a page is hidden before it is
// sorted again, and sorted before it is shown. In this array square is indexed by rank, while
// picture, label and rect are indexed by square.
StatusLotEntry lot_display_order[GAME_SQUARES];
StatusValueLabel lot_value_labels[GAME_SQUARES];
// Here seat is indexed by position from the left, while the name, bitmap, picture and shown flag
// are indexed by seat number. With the order 2, 0, 1, entry 0 holds seat 2 but the bitmap of seat
// 0.
StatusPlate player_plates[GAME_MAX_SEATS];
StatusAssetPage status_asset_pages[GAME_MAX_SEATS];
StatusDealIcon status_immunity_icons[GAME_MAX_SEATS], status_rent_icons[GAME_MAX_SEATS];
std::int32_t status_deed_square = -1;
std::int32_t status_empty_beeps = 0;
LE_DATA_DataId status_deed_bitmap = LED_EI;

// Indexed by lot: the slot divided by 3 is the column on the plate and the remainder is the row.
// Lot 0 has slot 11, so column 3, row 2; the largest slot, 32, gives column 10, the last of
// kAssetColumns. No slot occurs twice, which keeps the card labels built from it distinct.
const std::int8_t status_asset_slot[28] = {11, 9,  2,  14, 13, 12, 17, 8,  16, 15, 0,  20, 19, 18,
                                           23, 22, 21, 5,  26, 25, 6,  24, 29, 28, 27, 3,  32, 30};

namespace {

constexpr std::uint32_t kTransparent = 0x00FF00, kBlack = 0, kWhite = 0xFFFFFF, kLightGrey = 0xC8C8C8;
constexpr int kShrunkWeight = 700;
constexpr int kAssetColumns = 11;
constexpr int kMaxAssetSpacing = 72, kAssetMargin = 44;
constexpr int kRowStepX = 4, kRowStepY = 20, kCardNudge = 3;
constexpr int kJailCardX = 10, kJailCardY = 385, kJailCardStep = 30;
constexpr int kDealIconSize = 20, kDealIconInset = 10;
constexpr int kGridLeft = 22, kGridTop = 234, kGridStepX = 110, kGridStepY = 54;
constexpr int kValueLeft = 64, kValueTop = 247;
constexpr int kDeedBoxX = 193, kDeedBoxY = 5, kDeedBoxW = 200, kDeedBoxH = 230;
constexpr int kDeedTextX = 15, kDeedValueRight = 164, kDeedNameRight = 174;
constexpr int kDeedCardX = 10, kDeedCardY = 220, kDeedPictureX = 203, kDeedPictureY = 225;
constexpr int kBoards = 11;
constexpr int kSubPageSeat = 0, kSubPageWorth = 1, kSubPageRentRoll = 2, kSubPageCash = 3;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }
int ColourOf(int seat) { return std::clamp<int>(mirror_game_state.seats[seat].colour, 0, GAME_MAX_SEATS - 1); }
void Free(LE_DATA_DataId& id) {
  if (UDBITMAPS_Usable(id)) LE_DATA_FreeItem(id);
  id = LED_EI;
}
void Fill(LE_DATA_DataId id, int x, int y, int w, int h, std::uint32_t rgb) {
  if (UDBITMAPS_Usable(id)) LE_GRAFIX_FillRect(id, S16(x), S16(y), S16(w), S16(h), rgb);
}
int Width(const std::u16string& s) { return s.empty() ? 0 : LE_FONTS_GetStringWidth(s.c_str()); }
void Draw(LE_DATA_DataId id, int x, int y, std::uint32_t rgb, const std::u16string& s) {
  if (UDBITMAPS_Usable(id) && !s.empty()) LE_FONTS_DrawString(id, S16(x), S16(y), rgb, s.c_str());
}
std::u16string Money(std::int32_t amount, int with_symbol) { return UDBRASS_MoneyText(amount, with_symbol); }
std::u16string Text(int number) {
  const char16_t* t = LANG_GetText(number);
  return t ? std::u16string(t) : std::u16string();
}

LE_DATA_DataId deed_shown_picture = 0;  // the deed picture of the card on show
int empty_beep_page = -1;               // the players sub-page that beeped for having no seats

// Lowers the current font a point at a time (bold) while the text is wider
// than the room, down to the floor; then cuts the text to the room.
void ShrinkToFit(std::u16string& text, int room, int points) {
  // The caller selects the font first, and points has to be its size, since the first step sets
  // points - 1. The font stays changed on return, so a Width call right after measures the text as
  // it will be drawn. The last character is never cut, even when it is wider than the room.
  while (Width(text) > room && points > STATUS_MIN_NAME_POINTS) {
    LE_FONTS_SetPointSize(--points);
    LE_FONTS_SetWeight(kShrunkWeight);
  }
  while (text.size() > 1 && Width(text) > room) text.pop_back();
}

// ---- Lot grid ----

void ClearLabels() {
  for (StatusValueLabel& l : lot_value_labels) {
    Fill(l.bitmap, 0, 0, STATUS_VALUE_W, STATUS_VALUE_H, kBlack);
    l.has_value = false;
  }
}

void WriteOrder(const std::int8_t* order) {
  for (int k = 0; k < GAME_SQUARES; ++k) lot_display_order[k].square = order[k];
}

void LabelAmount(int square, std::int32_t amount) {
  StatusValueLabel& l = lot_value_labels[square];
  if (UDBITMAPS_Usable(l.bitmap)) {
    LE_GRAFIX_BlitUAP(l.bitmap, 0, 0, STATUS_VALUE_BACKGROUND);
    LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
    const std::u16string s = Money(amount, 0);
    Draw(l.bitmap, STATUS_VALUE_W - Width(s), 0, kLightGrey, s);
    LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  }
  // Set even without a usable bitmap, so the card still shows when its amount cannot be drawn.
  l.has_value = true;
  l.label = STATUS_CARD_LABEL;
}

bool Ownable(int s) { return GAME_SquareLot(s) >= 0; }

// Sorts the squares by the keys (largest first) and labels each with its amount.
void SortLotsByAmount(const std::int32_t* keys, bool zero_has_value) {
  ClearLabels();
  std::int8_t order[GAME_SQUARES];
  UDSTATUS_SelectionSortDescending(keys, GAME_SQUARES, order);
  WriteOrder(order);
  // When zero_has_value is false, a lot with key 0 gets no label, and GridCard then leaves its
  // card out of the grid.
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (Ownable(s) && (zero_has_value || keys[s] != 0)) LabelAmount(s, keys[s]);
}

// The card a square shows on the grid, 0 for none.
LE_DATA_DataId GridCard(int s) {
  const int lot = GAME_SquareLot(s);
  if (lot < 0 || !lot_value_labels[s].has_value) return 0;
  const bool mortgaged = mirror_game_state.lots[s].mortgaged != 0;
  // While a lot is being picked, cards show to the local picker alone, and just for lots that
  // qualify. The face then follows the kind of pick, not the lot's own mortgage flag.
  if (UDSTATUS_IsPickState(ibar_state)) {
    if (!UDSTATUS_LocalPicker() || !UDSTATUS_LotQualifies(s, ibar_state, ibar_player)) return 0;
    return (ibar_state == IBAR_PICK_UNMORTGAGE ? STATUS_CARD_MORTGAGED : STATUS_CARD_NORMAL) + lot;
  }
  return (mortgaged ? STATUS_CARD_MORTGAGED : STATUS_CARD_NORMAL) + lot;
}

// ---- Plates and assets ----

// A lot of the plate's seat shows on its asset page.
bool AssetShown(int s, int seat) {
  if (!UDSTATUS_IsPickState(ibar_state)) return true;
  // Building and selling concern the lots of ibar_player, so the pages of other seats show no
  // cards. The other picks test the lot against the seat whose page it is on.
  if (ibar_state == IBAR_PICK_BUILD || ibar_state == IBAR_PICK_SELL)
    return seat == ibar_player && UDSTATUS_LotQualifies(s, ibar_state, ibar_player);
  return UDSTATUS_LotQualifies(s, ibar_state, seat);
}

bool PlateShown(int seat) { return !UDSTATUS_LocalPicker() || seat == ibar_player; }

// Frees the seat's old bitmap, so the plate must be hidden first: UDSTATUS_HideNamePlates needs
// the old id to stop it.
void BuildPlate(int seat, const StatusPlateLayout& layout) {
  StatusPlate& p = player_plates[seat];
  const char16_t* name = mirror_game_state.seats[seat].name;
  // The search is bounded, so a name that fills all GAME_NAME_CHARS without a terminator is still
  // read within its array.
  p.name.assign(name, std::find(name, name + GAME_NAME_CHARS, u'\0'));
  p.label = STATUS_PLATE_LABEL;
  Free(p.bitmap);
  p.bitmap = LE_GRAFIX_ObjectCreate(S16(layout.width), S16(layout.height), 0);
  p.picture = layout.pictures + ColourOf(seat);
  LE_FONTS_RestoreFont(STATUS_FONT_NAME);
  std::u16string shown = p.name;
  ShrinkToFit(shown, layout.width, STATUS_NAME_POINTS);
  // Read before the next RestoreFont, which would replace the size that ShrinkToFit settled on.
  p.name_points = fonts_point_size;
  Draw(p.bitmap, layout.width / 2 - Width(shown) / 2, 5, kWhite, shown);
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  if (UDBITMAPS_Usable(p.bitmap)) LE_GRAFIX_BlitUAPWithAlpha(p.bitmap, 5, 30, STATUS_MONEY_ICON);
  Draw(p.bitmap, 15, 62, kLightGrey, Money(mirror_game_state.seats[seat].cash, 0));
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
}

bool SortPlayers(int sub_page, std::int32_t (*key)(int seat)) {
  const int n = GAME_SeatCount();
  if (n == 0) {
    // Sorting the same empty sub-page again stays silent; the beep returns for another sub-page or
    // once empty_beep_page has been reset.
    if (empty_beep_page != sub_page) {
      plat::MessageBeep();
      ++status_empty_beeps;
    }
    empty_beep_page = sub_page;
    return false;
  }
  empty_beep_page = -1;
  UDSTATUS_BuildNamePlates();
  std::int32_t keys[GAME_MAX_SEATS] = {};
  for (int s = 0; s < n; ++s) keys[s] = key(s);
  std::int8_t order[GAME_MAX_SEATS];
  // Seats keep their own order here, because the descending sort would turn 0, 1, 2 into 2, 1, 0.
  if (sub_page == kSubPageSeat) {
    for (int s = 0; s < n; ++s) order[s] = static_cast<std::int8_t>(s);
  } else {
    UDSTATUS_SelectionSortDescending(keys, n, order);
  }
  for (int i = 0; i < GAME_MAX_SEATS; ++i) player_plates[i].seat = i < n ? order[i] : -1;
  return true;
}

void StopIcons(StatusDealIcon* icons) {
  for (int i = 0; i < GAME_MAX_SEATS; ++i) {
    StatusDealIcon& icon = icons[i];
    if (icon.picture) LE_SEQNCR_Stop(icon.picture, icon.label);
    icon = StatusDealIcon{};
  }
}

bool HasDeal(int seat, std::int32_t kind) {
  for (const DealRecord& d : mirror_game_state.deals)
    if (d.receiver == seat && d.deal_kind == kind) return true;
  return false;
}

void PlaceDealIcon(StatusDealIcon& icon, LE_DATA_DataId picture, int seat, int x, int bottom) {
  icon.picture = picture;
  icon.label = STATUS_CARD_LABEL;
  icon.seat = seat;
  icon.rect = {x, bottom - kDealIconSize, x + kDealIconSize, bottom};
  LE_SEQNCR_StartXY(picture, icon.label, x, icon.rect.top);
}

// The picture started for each deck, kept so that hiding can stop it even if the card's holder has
// changed since.
LE_DATA_DataId jail_cards_shown[GAME_DECKS] = {};

}  // namespace

// ---- Sort orders ----

namespace {
// The keys in index order, to be sorted with the indices; the count kept in range.
int StartOrder(const std::int32_t* keys, int n, std::int8_t* order, std::int32_t* k) {
  // The callers copy the keys into arrays of GAME_SQUARES entries, so a larger count is cut to
  // that and a negative one becomes 0. They must go on with the returned count.
  n = std::clamp(n, 0, GAME_SQUARES);
  for (int i = 0; i < n; ++i) {
    order[i] = static_cast<std::int8_t>(i);
    k[i] = keys[i];
  }
  return n;
}
}  // namespace

// The keys are copied, so the caller's array stays unchanged. Equal keys may change places through
// the swaps: keys 5, 5, 9 give the order 2, 1, 0.
void UDSTATUS_SelectionSortDescending(const std::int32_t* keys, int n, std::int8_t* order) {
  std::int32_t k[GAME_SQUARES];
  n = StartOrder(keys, n, order, k);
  for (int i = 0; i < n; ++i) {
    int best = i;
    for (int j = i + 1; j < n; ++j)
      if (k[j] > k[best]) best = j;
    std::swap(k[i], k[best]);
    std::swap(order[i], order[best]);
  }
}

// Neighbours are swapped when strictly out of order, so equal keys keep their index order: keys 2,
// 0, 2, 0 give 1, 3, 0, 2. On the owner page this keeps the lots of one owner in board order.
void UDSTATUS_BubbleSortAscending(const std::int32_t* keys, int n, std::int8_t* order) {
  std::int32_t k[GAME_SQUARES];
  n = StartOrder(keys, n, order, k);
  for (int pass = 0; pass < GAME_SQUARES; ++pass)
    for (int j = 0; j + 1 < n; ++j)
      if (k[j + 1] < k[j]) {
        std::swap(k[j], k[j + 1]);
        std::swap(order[j], order[j + 1]);
      }
}

// ---- Rents ----

std::int32_t UDSTATUS_CurrentRent(int s) {
  if (!Ownable(s)) return 0;
  const std::uint8_t owner = mirror_game_state.lots[s].owner;
  if (!GAME_IsSeat(owner)) return 0;
  return AI_GetSquareRent(mirror_game_state, s, RULE_LotsOwnedMask(&mirror_game_state, owner));
}

// The rent the lot would bring if its owner held the whole group, worked out on a copy so that the
// mirror is not touched.
std::int32_t UDSTATUS_GroupRent(int s) {
  if (!Ownable(s)) return 0;
  GameState whole = mirror_game_state;
  // A lot without a seat as owner is given to seat 0 in the copy, so that there is a seat to read
  // the mask for. This has to come before the mask is taken.
  const std::uint8_t owner = GAME_IsSeat(whole.lots[s].owner) ? whole.lots[s].owner : 0;
  whole.lots[s].owner = owner;
  return AI_GetSquareRent(whole, s, RULE_LotsOwnedMask(&whole, owner) | AI_GroupMask(s));
}

// ---- Properties pages ----

void UDSTATUS_SortLotsByPrice() {
  std::int32_t keys[GAME_SQUARES];
  for (int s = 0; s < GAME_SQUARES; ++s) keys[s] = lot_info_table[s].price;
  SortLotsByAmount(keys, true);
}

void UDSTATUS_SortLotsByOwner() {
  ClearLabels();
  std::int32_t keys[GAME_SQUARES];
  for (int s = 0; s < GAME_SQUARES; ++s) keys[s] = mirror_game_state.lots[s].owner;
  std::int8_t order[GAME_SQUARES];
  UDSTATUS_BubbleSortAscending(keys, GAME_SQUARES, order);
  WriteOrder(order);
  for (int s = 0; s < GAME_SQUARES; ++s) {
    StatusValueLabel& l = lot_value_labels[s];
    const int owner = keys[s];
    if (GAME_IsSeat(owner) && UDBITMAPS_Usable(l.bitmap))
      LE_GRAFIX_BlitUAP(l.bitmap, 0, 0, STATUS_OWNER_SWATCH + ColourOf(owner));
    else Fill(l.bitmap, 0, 0, STATUS_VALUE_W, STATUS_VALUE_H, kTransparent);
    // Set for all squares, owned or not; GridCard still drops those that are not lots.
    l.has_value = true;
    l.label = STATUS_CARD_LABEL;
  }
}

void UDSTATUS_SortLotsByRent() {
  std::int32_t keys[GAME_SQUARES];
  for (int s = 0; s < GAME_SQUARES; ++s) keys[s] = UDSTATUS_CurrentRent(s);
  SortLotsByAmount(keys, true);
}

void UDSTATUS_SortLotsByCollected() {
  std::int32_t keys[GAME_SQUARES];
  for (int s = 0; s < GAME_SQUARES; ++s) keys[s] = mirror_game_state.lots[s].rent_collected;
  SortLotsByAmount(keys, false);
}

void UDSTATUS_ShowLotGrid() {
  int placed = 0;
  for (int k = 0; k < GAME_SQUARES; ++k) {
    // k is the rank and s the square: the order is read from entry k, but the card's picture and
    // rect are kept in entry s.
    const int s = lot_display_order[k].square;
    if (s < 0 || s >= GAME_SQUARES) continue;
    const LE_DATA_DataId picture = GridCard(s);
    if (!picture) continue;
    // Counted over the cards shown, so skipped squares leave no gaps. Column 1, row 1 puts the
    // card at 132, 288 and its value at 174, 301.
    const int column = placed % STATUS_GRID_COLUMNS, row = placed / STATUS_GRID_COLUMNS;
    ++placed;
    StatusLotEntry& e = lot_display_order[s];
    e.rect = {kGridLeft + kGridStepX * column, kGridTop + kGridStepY * row, 0, 0};
    e.rect.right = e.rect.left + STATUS_CARD_W;
    e.rect.bottom = e.rect.top + STATUS_CARD_H;
    // The same picture is already playing, so neither it nor its value label is started again,
    // though the rect above is renewed. A card that has to move needs UDSTATUS_HideLotGrid first.
    if (e.picture == picture) continue;
    if (e.picture) LE_SEQNCR_Stop(e.picture, e.label);
    e.picture = picture;
    e.label = STATUS_CARD_LABEL;
    LE_SEQNCR_StartXY(picture, e.label, e.rect.left, e.rect.top);
    StatusValueLabel& l = lot_value_labels[s];
    l.x = kValueLeft + kGridStepX * column;
    l.y = kValueTop + kGridStepY * row;
    if (UDBITMAPS_Usable(l.bitmap)) {
      if (l.shown) LE_SEQNCR_Stop(l.bitmap, l.label);
      LE_SEQNCR_StartXY(l.bitmap, l.label, l.x, l.y);
      l.shown = true;
    }
  }
}

// Resets whole entries, so the order in square is lost too, and has_value goes false: a sort has
// to run before the grid can be shown again. The label bitmaps are kept for it.
void UDSTATUS_HideLotGrid() {
  for (int s = 0; s < GAME_SQUARES; ++s) {
    StatusLotEntry& e = lot_display_order[s];
    if (e.picture) LE_SEQNCR_Stop(e.picture, e.label);
    StatusValueLabel& l = lot_value_labels[s];
    if (l.shown) LE_SEQNCR_Stop(l.bitmap, l.label);
    l.shown = false;
    l.has_value = false;
    e = StatusLotEntry{};
  }
}

// ---- Players pages ----

StatusPlateLayout UDSTATUS_PlateLayout(int seat_count) {
  if (seat_count < 5) return {198, 222, 61, 275, 130, STATUS_PLATE_WIDE};
  return {130, 226, 5, 300, 120, STATUS_PLATE_NARROW};
}

int UDSTATUS_PlateGap(int seat_count) {
  // At least 1, since the count is a divisor below.
  const int n = std::clamp(seat_count, 1, GAME_MAX_SEATS);
  const int w = UDSTATUS_PlateLayout(n).width;
  // Four wide plates would reach past the screen with the usual gap.
  if (n * (w + STATUS_PLATE_GAP) <= STATUS_LAYOUT_WIDTH) return STATUS_PLATE_GAP;
  // What the plates leave over is shared out evenly, rounded down. If the layout width were 800,
  // four plates of 198 would get 8 / 4 = 2 each.
  return (STATUS_LAYOUT_WIDTH - n * w) / n;
}

int UDSTATUS_PlateX(int position, int seat_count) {
  const int gap = UDSTATUS_PlateGap(seat_count);
  return gap + position * (UDSTATUS_PlateLayout(seat_count).width + gap);
}

// The columns move closer as more are used, and never stand more than 72 apart. For a measure of
// 130, one column gets 72, two get 86 / 2 = 43 and four get 21.
int UDSTATUS_AssetSpacing(int measure, int used_columns) {
  if (used_columns <= 0) return 0;
  return std::min(kMaxAssetSpacing, (measure - kAssetMargin) / used_columns);
}

void UDSTATUS_BuildNamePlates() {
  const int n = GAME_SeatCount();
  const StatusPlateLayout layout = UDSTATUS_PlateLayout(n);
  for (int seat = 0; seat < n; ++seat) BuildPlate(seat, layout);
}

void UDSTATUS_SortPlayersBySeat() {
  SortPlayers(kSubPageSeat, [](int s) { return static_cast<std::int32_t>(s); });
}
void UDSTATUS_SortPlayersByWorth() {
  SortPlayers(kSubPageWorth, [](int s) { return AI_GetTotalWorth(mirror_game_state, s); });
}
void UDSTATUS_SortPlayersByRentRoll() {
  SortPlayers(kSubPageRentRoll, [](int s) { return AI_GetRentRoll(mirror_game_state, s); });
}
void UDSTATUS_SortPlayersByCash() {
  SortPlayers(kSubPageCash, [](int s) { return mirror_game_state.seats[s].cash; });
}

void UDSTATUS_ShowNamePlates() {
  const int n = GAME_SeatCount();
  for (int i = 0; i < n; ++i) {
    const int seat = player_plates[i].seat;
    if (!GAME_IsSeat(seat) || !PlateShown(seat)) continue;
    StatusPlate& p = player_plates[seat];
    // A plate on show is not moved, so a new order needs UDSTATUS_HideNamePlates before this call.
    if (p.shown) continue;
    const int x = UDSTATUS_PlateX(i, n);
    LE_SEQNCR_StartXY(p.picture, STATUS_PLATE_PICTURE_LABEL, x, STATUS_PLATE_Y);
    if (UDBITMAPS_Usable(p.bitmap)) LE_SEQNCR_StartXY(p.bitmap, p.label, x, STATUS_PLATE_Y);
    p.shown = true;
  }
}

void UDSTATUS_HideNamePlates() {
  for (StatusPlate& p : player_plates) {
    if (!p.shown) continue;
    LE_SEQNCR_Stop(p.picture, STATUS_PLATE_PICTURE_LABEL);
    if (UDBITMAPS_Usable(p.bitmap)) LE_SEQNCR_Stop(p.bitmap, p.label);
    p.shown = false;
  }
}

void UDSTATUS_ShowPlayerAssets() {
  const int n = GAME_SeatCount();
  const StatusPlateLayout layout = UDSTATUS_PlateLayout(n);
  for (int i = 0; i < n; ++i) {
    const int b = player_plates[i].seat;
    if (!GAME_IsSeat(b) || !PlateShown(b)) continue;
    StatusAssetPage& page = status_asset_pages[b];
    const int plate_x = UDSTATUS_PlateX(i, n);
    // 1. The used columns, numbered from the left.
    for (bool& used : page.column_used) used = false;
    // Counts all lots the seat owns, even those AssetShown hides during a pick, so the remaining
    // cards keep their places.
    for (int s = 0; s < GAME_SQUARES; ++s)
      if (Ownable(s) && mirror_game_state.lots[s].owner == b)
        page.column_used[status_asset_slot[GAME_SquareLot(s)] / 3] = true;
    page.used_columns = 0;
    // Unused columns are closed up: with columns 3 and 7 in use, column 3 gets position 0 and
    // column 7 position 1.
    for (int c = 0; c < kAssetColumns; ++c)
      if (page.column_used[c]) page.column_position[c] = page.used_columns++;
    const int spacing = UDSTATUS_AssetSpacing(layout.measure, page.used_columns);
    // 2. The cards.
    for (int s = 0; s < GAME_SQUARES; ++s) {
      StatusAssetCard& card = page.cards[s];
      const int lot = GAME_SquareLot(s);
      if (lot < 0 || mirror_game_state.lots[s].owner != b || !AssetShown(s, b)) continue;
      // In an unmortgage pick the cards shown take the mortgaged face, in the other picks the
      // normal one; outside picks the lot's own flag decides.
      const bool mortgaged = ibar_state == IBAR_PICK_UNMORTGAGE ||
                             (!UDSTATUS_IsPickState(ibar_state) && mirror_game_state.lots[s].mortgaged);
      const int slot = status_asset_slot[lot];
      const int row = slot % 3;
      // A row further down shifts the card 4 right and 20 down, so stacked cards stay partly
      // visible. Slot 11 is row 2: 8 right and 40 down from row 0 of its column.
      const int left = plate_x + layout.card_x + page.column_position[slot / 3] * spacing + row * kRowStepX +
                       kCardNudge - STATUS_PLATE_GAP;
      const int top = layout.card_y + row * kRowStepY;
      card.picture = (mortgaged ? STATUS_CARD_MORTGAGED : STATUS_CARD_NORMAL) + lot;
      card.label = static_cast<std::uint16_t>(STATUS_CARD_LABEL + slot);
      card.rect = {left, top, left + STATUS_CARD_W, top + STATUS_CARD_H};
      card.shown = true;
      LE_SEQNCR_StartXY(card.picture, card.label, left, top);
    }
    // 3. The jail cards the seat holds.
    for (int deck = 0; deck < GAME_DECKS; ++deck) {
      if (mirror_game_state.decks[deck].jail_card_holder != b) continue;
      jail_cards_shown[deck] = STATUS_JAIL_CARD + deck;
      LE_SEQNCR_StartXY(jail_cards_shown[deck], STATUS_CARD_LABEL, plate_x + kJailCardX,
                        kJailCardY + kJailCardStep * deck);
    }
    // 4. The deal icons, right-aligned inside the plate.
    const int icon_x = plate_x + layout.width - kDealIconSize - kDealIconInset;
    const int bottom = STATUS_PLATE_Y + layout.height;
    // The icon arrays are indexed by position, with the seat kept in the record. The immunity icon
    // sits on the plate's lower edge and the rent icon 20 above it, so the two do not overlap.
    if (HasDeal(b, DEAL_IMMUNITY)) PlaceDealIcon(status_immunity_icons[i], STATUS_IMMUNITY_ICON, b, icon_x, bottom);
    if (HasDeal(b, DEAL_FUTURE_RENT))
      PlaceDealIcon(status_rent_icons[i], STATUS_FUTURE_RENT_ICON, b, icon_x, bottom - kDealIconSize);
  }
}

void UDSTATUS_HidePlayerAssets() {
  for (StatusAssetPage& page : status_asset_pages) {
    for (StatusAssetCard& card : page.cards) {
      if (card.shown) LE_SEQNCR_Stop(card.picture, card.label);
      card = StatusAssetCard{};
    }
    for (bool& used : page.column_used) used = false;
    page.used_columns = -1;
  }
  StopIcons(status_immunity_icons);
  StopIcons(status_rent_icons);
  for (LE_DATA_DataId& id : jail_cards_shown) {
    if (id) LE_SEQNCR_Stop(id, STATUS_CARD_LABEL);
    id = 0;
  }
}

// ---- Deed card ----

LE_DATA_DataId StatusDeedPictureOf(int square) {
  const int lot = GAME_SquareLot(square);
  if (lot < 0) return 0;
  // The deed pictures run board by board, so the board number is clamped to keep the id within
  // kBoards runs. Lot 5 on board 2 is 5 + 2 * BOARD_OWNABLE_LOTS past the first picture.
  const int board = std::clamp<int>(display_board, 0, kBoards - 1);
  return STATUS_DEED_PICTURE + static_cast<LE_DATA_DataId>(lot + BOARD_OWNABLE_LOTS * board);
}

// Draws the card afresh into the one shared bitmap, then starts it with its frame and the optional
// picture. A side of 1 moves all three by STATUS_DEED_RIGHT_OFFSET.
void UDSTATUS_ShowDeedCard(int square, LE_DATA_DataId deed_picture, int side) {
  // Leaves before anything is hidden, so a card already on show stays when the square is not a
  // lot.
  if (GAME_SquareLot(square) < 0) return;
  // The new card uses the same labels and records, so the old one has to be stopped while they
  // still describe it.
  UDSTATUS_HideDeedCard();
  const LE_DATA_DataId card = status_deed_bitmap;
  Fill(card, 0, 0, STATUS_DEED_W, STATUS_DEED_H, kTransparent);
  Fill(card, kDeedBoxX, kDeedBoxY, kDeedBoxW, kDeedBoxH, kBlack);
  auto heading = [&](int number, int y) {
    LE_FONTS_RestoreFont(STATUS_FONT_HEADING);
    Draw(card, kDeedTextX, y, kWhite, Text(number));
  };
  auto amount = [&](std::int32_t value, int y) {
    LE_FONTS_RestoreFont(STATUS_FONT_NAME);
    const std::u16string s = Money(value, 1);
    Draw(card, kDeedValueRight - Width(s), y, kWhite, s);
  };
  heading(STATUS_TEXT_OWNER, 10);
  const std::uint8_t owner = mirror_game_state.lots[square].owner;
  std::u16string name;
  if (GAME_IsSeat(owner)) {
    const char16_t* n = mirror_game_state.seats[owner].name;
    name.assign(n, std::find(n, n + GAME_NAME_CHARS, u'\0'));
  } else {
    name = Text(STATUS_TEXT_BANK);
  }
  LE_FONTS_RestoreFont(STATUS_FONT_NAME);
  LE_FONTS_SetWeight(kShrunkWeight);
  ShrinkToFit(name, kDeedValueRight, STATUS_NAME_POINTS);
  // With a room of 164 and the right edge at 174, a fitted name starts at 10 or later.
  Draw(card, kDeedNameRight - Width(name), 28, kWhite, name);
  heading(STATUS_TEXT_RENT_NOW, 65);
  amount(UDSTATUS_CurrentRent(square), 83);
  heading(STATUS_TEXT_COLLECTED, 118);
  amount(mirror_game_state.lots[square].rent_collected, 136);
  LE_FONTS_RestoreFont(STATUS_FONT_HEADING);
  const std::u16string group = Text(STATUS_TEXT_GROUP_RENT);
  // A heading too wide for one line starts 15 higher, at 167, and gets at most two lines: the
  // bottom limit admits tops at 167 and 167 + line, but not at 167 + 2 * line.
  if (Width(group) <= kDeedValueRight) {
    Draw(card, kDeedTextX, 182, kWhite, group);
  } else {
    const int line = LE_FONTS_GetStringHeight(u"TEST");
    UDSTATUS_DrawWrappedText(card, group.c_str(), kDeedTextX, 167, kDeedValueRight, 167 + 2 * line);
  }
  amount(UDSTATUS_GroupRent(square), 200);
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  const int offset = side == 1 ? STATUS_DEED_RIGHT_OFFSET : 0;
  if (deed_picture) LE_SEQNCR_StartXY(deed_picture, STATUS_DEED_PICTURE_LABEL, offset + kDeedPictureX, kDeedPictureY);
  LE_SEQNCR_StartXY(STATUS_DEED_FRAME, STATUS_DEED_FRAME_LABEL, offset + kDeedCardX, kDeedCardY);
  if (UDBITMAPS_Usable(card)) LE_SEQNCR_StartXY(card, STATUS_DEED_BITMAP_LABEL, offset + kDeedCardX, kDeedCardY);
  status_deed_square = square;
  deed_shown_picture = deed_picture;
}

void UDSTATUS_HideDeedCard() {
  if (status_deed_square < 0) return;
  if (deed_shown_picture) LE_SEQNCR_Stop(deed_shown_picture, STATUS_DEED_PICTURE_LABEL);
  LE_SEQNCR_Stop(STATUS_DEED_FRAME, STATUS_DEED_FRAME_LABEL);
  if (UDBITMAPS_Usable(status_deed_bitmap)) LE_SEQNCR_Stop(status_deed_bitmap, STATUS_DEED_BITMAP_LABEL);
  status_deed_square = -1;
  deed_shown_picture = 0;
}

// ---- Start-up ----

void StatusResetPages() {
  // Forgets what was on show without stopping it, so pictures still playing must be stopped by the
  // hide functions before this. The bitmaps are left as they are.
  for (StatusLotEntry& e : lot_display_order) e = StatusLotEntry{};
  for (StatusValueLabel& l : lot_value_labels) {
    l.has_value = l.shown = false;
    l.label = STATUS_CARD_LABEL;
  }
  for (StatusPlate& p : player_plates) {
    p.seat = -1;
    p.shown = false;
    p.picture = 0;
  }
  for (StatusAssetPage& page : status_asset_pages) page = StatusAssetPage{};
  for (int i = 0; i < GAME_MAX_SEATS; ++i) status_immunity_icons[i] = status_rent_icons[i] = StatusDealIcon{};
  for (LE_DATA_DataId& id : jail_cards_shown) id = 0;
  status_deed_square = -1;
  deed_shown_picture = 0;
  empty_beep_page = -1;
}

// Made anew: bitmaps of an earlier start belong to a data system that may be gone.
void StatusCreateBitmaps() {
  status_deed_bitmap = LE_GRAFIX_ObjectCreate(STATUS_DEED_W, STATUS_DEED_H, 0);
  for (StatusValueLabel& l : lot_value_labels) l.bitmap = LE_GRAFIX_ObjectCreate(STATUS_VALUE_W, STATUS_VALUE_H, 0);
  // All plates first, so that those beyond the seat count hold LED_EI and no old id.
  for (StatusPlate& p : player_plates) p.bitmap = LED_EI;
  // Placeholders until the players tab builds the plates.
  const int n = GAME_SeatCount();
  for (int seat = 0; seat < n; ++seat) player_plates[seat].bitmap = LE_GRAFIX_ObjectCreate(2, 2, 0);
}

void StatusFreeBitmaps() {
  Free(status_deed_bitmap);
  for (StatusValueLabel& l : lot_value_labels) Free(l.bitmap);
  for (StatusPlate& p : player_plates) Free(p.bitmap);
}

// Lets the next sort without seats beep again, even on the sub-page that beeped last.
void StatusForgetEmptyBeep() { empty_beep_page = -1; }
