// The status panel's frame: start-up and shut-down, coming and going with
// screen mode 4, the tabs' show and hide operations, pointer input, the hot
// spots and the lot picker of the control bar's picking states. The panel
// reads the game's copy and the bar's globals and never changes the game: a
// picked lot is handed to the bar as a click on its strip card.
#include "game/screens/UDSTATUS.h"

#include <algorithm>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameNotify.h"
#include "game/rules/RuleBuild.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTABS.h"
#include "status_internal.h"
#include "game/core/Seats.h"

// Whether the panel is off the screen. UDSTATUS_Update compares it with the screen mode to see
// when the panel has to come or go, so it starts as 1.
std::int32_t status_panel_hidden = 1;
// The pickable lots at the last check. A different mask makes UDSTATUS_Update show the status page
// again.
std::int32_t status_pick_mask = 0;

namespace {

constexpr int kTabPlayers = 0, kTabProperties = 1, kTabBank = 2;
constexpr int kLayoutHalf = STATUS_LAYOUT_WIDTH / 2;
constexpr int kRightSide = 1, kLeftSide = 0;

bool IsSquare(int square) { return square >= 0 && square < GAME_SQUARES; }
// The right and bottom edges lie outside, so a point on the border of two touching rectangles hits
// just one of them.
bool Inside(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// These two flags remember whether a background is running, so that it is started and stopped once
// however often a tab or the panel is shown or hidden.
bool properties_background_shown = false;
bool panel_background_shown = false;
int hovered_position = -1;  // the grid position whose deed card is shown
// The calculator grid's hovered lot and its deed picture.
constexpr std::uint16_t kGridDeedLabel = 610;
constexpr int kGridDeedX = 600, kGridDeedY = -2;
constexpr plat::Rect kCalcGridArea{200, 230, 600, 430};
// The square and picture shown for the calculator grid change together; -1 and 0 mean that nothing
// is shown.
int grid_deed_square = -1;
LE_DATA_DataId grid_deed_picture = 0;

// Prepares the panel's three fonts in save slots, each built from the font current at the call,
// and leaves that font in force.
void SetUpFonts() {
  struct Slot {
    int slot, points, weight;
  };
  const Slot slots[] = {{STATUS_FONT_NAME, STATUS_NAME_POINTS, STATUS_NAME_WEIGHT},
                        {STATUS_FONT_SMALL, STATUS_SMALL_POINTS, STATUS_SMALL_WEIGHT},
                        {STATUS_FONT_HEADING, STATUS_HEADING_POINTS, STATUS_HEADING_WEIGHT}};
  LE_FONTS_SaveFont(STATUS_FONT_BASE);
  for (const Slot& s : slots) {
    // Goes back to the base font before each slot, so that no setting of the previous one carries
    // over.
    LE_FONTS_RestoreFont(STATUS_FONT_BASE);
    LE_FONTS_SetPointSize(s.points);
    LE_FONTS_SetWeight(s.weight);
    LE_FONTS_SaveFont(s.slot);
  }
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
}

// The lot the pointer picks in a picking state, -1 for none.
int PickedLot(int x, int y) {
  // Tests the hit kind that fits the bar's state. Outside the four picking states the answer is
  // -1, and the click goes on to the tab.
  if (ibar_state == IBAR_PICK_MORTGAGE || ibar_state == IBAR_PICK_UNMORTGAGE)
    return UDSTATUS_HitTestAt(STATUS_HIT_MORTGAGE_LOT, x, y);
  if (ibar_state == IBAR_PICK_BUILD || ibar_state == IBAR_PICK_SELL)
    return UDSTATUS_HitTestAt(STATUS_HIT_BUILD_LOT, x, y);
  return -1;
}

// The bar treats this as a click on the square's strip card.
void ForwardPick(int square) {
  const int lot = GAME_SquareLot(square);
  // A square without a lot has no strip card to click on.
  if (lot < 0) return;
  LE_QUEUE_MessageRecord m{};
  m.type = UIMSG_LEFT_BUTTON_DOWN;
  // The upper left corner of the strip card stands in for the pointer, so the bar finds the same
  // lot as from a real click on the card.
  m.a = static_cast<std::uint32_t>(strip_card_rect[lot].left);
  m.b = static_cast<std::uint32_t>(strip_card_rect[lot].top);
  // Marks the click as coming from here and not from the pointer.
  m.e = IBAR_FORWARDED_CLICK;
  UDIBAR_HandleEvent(&m);
}

void HoverGrid(int x, int y) {
  int found = -1;
  for (int k = 0; k < GAME_SQUARES; ++k) {
    // The table is read in two ways: the square by grid position k, but the rectangle by the
    // square's own number. HitPickLot and this loop must keep to the same scheme.
    const int s = lot_display_order[k].square;
    // There is no early exit, so with overlapping rectangles the last position wins.
    if (IsSquare(s) && Inside(lot_display_order[s].rect, x, y)) found = k;
  }
  if (found < 0) {
    UDSTATUS_HideDeedCard();
    hovered_position = -1;
    return;
  }
  // The card for this position is already up; without this check it would be taken down and shown
  // again on each move.
  if (found == hovered_position) return;
  UDSTATUS_HideDeedCard();
  hovered_position = found;
  const int square = lot_display_order[found].square;
  // The card goes to the side away from the pointer, so that it does not cover the lot being
  // pointed at.
  UDSTATUS_ShowDeedCard(square, StatusDeedPictureOf(square), x <= kLayoutHalf ? kRightSide : kLeftSide);
}

// A lot's hit on the grid (first hit) or on the picker's asset page (highest label).
int HitPickLot(int x, int y, bool (*answers)(int square)) {
  // On the properties tab the lots are looked up in the grid, on the players tab among the cards
  // of the picking seat, and elsewhere nothing is hit. The callback leaves out lots that cannot be
  // picked, so a card that does not answer never blocks one beneath it.
  if (status_tab == kTabProperties) {
    for (int k = 0; k < GAME_SQUARES; ++k) {
      const int s = lot_display_order[k].square;
      if (IsSquare(s) && answers(s) && Inside(lot_display_order[s].rect, x, y)) return s;
    }
    return -1;
  }
  if (status_tab != kTabPlayers || !GAME_IsSeat(ibar_player)) return -1;
  const StatusAssetPage& page = status_asset_pages[ibar_player];
  int best = -1, best_label = -1;
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const StatusAssetCard& c = page.cards[s];
    if (!c.shown || !answers(s) || !Inside(c.rect, x, y)) continue;
    // Cards can overlap, and the one with the higher label counts: with labels 12 and 15 under the
    // pointer, 15 is taken. Equal labels keep the lower square.
    if (c.label > best_label) {
      best = s;
      best_label = c.label;
    }
  }
  return best;
}

bool OwnedByPicker(int s) { return GAME_IsSeat(ibar_player) && mirror_game_state.lots[s].owner == ibar_player; }
// Expects a valid square, as it indexes the lots directly; HitPickLot passes nothing else. The lot
// must belong to the picker and fit the state.
bool AnswersMortgagePick(int s) {
  if (!OwnedByPicker(s)) return false;
  if (ibar_state == IBAR_PICK_MORTGAGE) return UDIBAR_CanMortgageSquare(s) != 0;
  if (ibar_state == IBAR_PICK_UNMORTGAGE) return mirror_game_state.lots[s].mortgaged != 0;
  return false;
}
bool AnswersBuildPick(int s) {
  if (!OwnedByPicker(s)) return false;
  // Checked here because UDSTATUS_LotQualifies would also answer for the mortgage states.
  if (ibar_state != IBAR_PICK_BUILD && ibar_state != IBAR_PICK_SELL) return false;
  return UDSTATUS_LotQualifies(s, ibar_state, ibar_player);
}

// Leaves out the left and top edges too, unlike Inside: for the calculator grid, x runs from 201
// to 599.
bool StrictlyInside(const plat::Rect& r, int x, int y) {
  return x > r.left && x < r.right && y > r.top && y < r.bottom;
}

void HoverCalculatorGrid(int x, int y) {
  const int square = UDSTATUS_HitTestAt(STATUS_HIT_CALC_GRID, x, y);
  // No lot under the pointer, or an idle calculator, takes the deed picture away.
  if (square < 0 || calc_step == CALC_IDLE) {
    StatusHideGridDeed();
    return;
  }
  // The same lot keeps its picture; a new one is started only after the old one has been stopped.
  if (square == grid_deed_square) return;
  StatusHideGridDeed();
  grid_deed_picture = StatusDeedPictureOf(square);
  grid_deed_square = square;
  // Without a picture nothing is started, but the square is still remembered, so the lookup is not
  // repeated on each move.
  if (grid_deed_picture) LE_SEQNCR_StartXY(grid_deed_picture, kGridDeedLabel, kGridDeedX, kGridDeedY);
}

int PointerX(const LE_QUEUE_MessageRecord* m) { return static_cast<int>(m->a); }
int PointerY(const LE_QUEUE_MessageRecord* m) { return static_cast<int>(m->b); }

int HitDealIcon(const StatusDealIcon* icons, int x, int y) {
  // Limited to the table's size, whatever seat count the game's copy holds.
  const int n = std::min<int>(mirror_game_state.seat_count, GAME_MAX_SEATS);
  for (int i = 0; i < n; ++i)
    if (icons[i].picture && Inside(icons[i].rect, x, y)) return i;
  return -1;
}

}  // namespace

// ---- The lot picker ----

bool UDSTATUS_IsPickState(int state) { return state >= IBAR_PICK_BUILD && state <= IBAR_PICK_UNMORTGAGE; }

// Asks about a single square what UDSTATUS_PickMask answers for a whole seat. Building and selling
// test the square's bit in the rules' masks; the mortgage states look at the lot's owner and
// condition.
bool UDSTATUS_LotQualifies(int square, int state, int seat) {
  if (!IsSquare(square) || !GAME_IsSeat(seat) || GAME_SquareLot(square) < 0) return false;
  const auto p = static_cast<std::uint8_t>(seat);
  switch (state) {
    case IBAR_PICK_BUILD:
      return (GAME_BuildableLotsMask(p) & lot_bit_table[square]) != 0;
    case IBAR_PICK_SELL:
      return (GAME_SellableLotsMask(p) & lot_bit_table[square]) != 0;
    case IBAR_PICK_MORTGAGE:
      return mirror_game_state.lots[square].owner == seat && UDIBAR_CanMortgageSquare(square) != 0;
    case IBAR_PICK_UNMORTGAGE:
      return mirror_game_state.lots[square].owner == seat && mirror_game_state.lots[square].mortgaged != 0;
    default:
      return false;
  }
}

// Gives one bit for each lot that can be picked, and 0 for an invalid seat or a state that is not
// a picking state.
std::int32_t UDSTATUS_PickMask(int state, int seat) {
  if (!GAME_IsSeat(seat)) return 0;
  const auto p = static_cast<std::uint8_t>(seat);
  switch (state) {
    case IBAR_PICK_BUILD:
      return GAME_BuildableLotsMask(p);
    case IBAR_PICK_SELL:
      return GAME_SellableLotsMask(p);
    case IBAR_PICK_MORTGAGE:
      return UDIBAR_MortgageableLots(seat);
    case IBAR_PICK_UNMORTGAGE: {
      std::int32_t mask = UDIBAR_PayableLots(seat);
      // While this same seat is being asked about mortgaged lots it has received, those lots are
      // taken out of the mask. With payable lots 0b0110 and received lots 0b0010, 0b0100 is left.
      if (ibar_requested_state == IBAR_RECEIVED_MORTGAGES && ibar_requested_player == seat)
        mask &= ~received_mortgaged_lots;
      return mask;
    }
    default:
      return 0;
  }
}

// The seat is checked before it is used as an index into local_human_seats.
bool UDSTATUS_LocalPicker() {
  return UDSTATUS_IsPickState(ibar_state) && GAME_IsSeat(ibar_player) && local_human_seats[ibar_player];
}

// ---- Hot spots ----

int UDSTATUS_HitTestAt(int kind, int x, int y) {
  // One entry point for the panel's hot spots: it returns an index whose meaning depends on the
  // kind, or -1. Kinds that belong to one tab are first checked against status_tab, so that things
  // on a hidden tab cannot be hit.
  switch (kind) {
    case STATUS_HIT_SUB_PAGE:
    case STATUS_HIT_MAIN_TAB:
      return UDTABS_HitStatusTab(kind, x, y);
    case STATUS_HIT_MORTGAGE_LOT:
      return HitPickLot(x, y, AnswersMortgagePick);
    case STATUS_HIT_BUILD_LOT:
      return HitPickLot(x, y, AnswersBuildPick);
    case STATUS_HIT_RENT_DEAL:
      return status_tab == kTabPlayers ? HitDealIcon(status_rent_icons, x, y) : -1;
    case STATUS_HIT_IMMUNITY_DEAL:
      return status_tab == kTabPlayers ? HitDealIcon(status_immunity_icons, x, y) : -1;
    case STATUS_HIT_CALC_MENU:
    case STATUS_HIT_CALC_KEYS:
    case STATUS_HIT_CALC_TOKENS:
    case STATUS_HIT_CALC_GRID:
      return StatusCalcHit(kind, x, y);
    case STATUS_HIT_HISTORY_ARROW:
      return status_tab == kTabBank ? StatusArrowHit(kind, x, y) : -1;
    case STATUS_HIT_POPUP_ARROW:
      return status_tab == kTabPlayers ? StatusArrowHit(kind, x, y) : -1;
    default:
      return -1;
  }
}

int UDSTATUS_HitTest(const LE_QUEUE_MessageRecord* m, int kind) {
  if (!m) return -1;
  return UDSTATUS_HitTestAt(kind, PointerX(m), PointerY(m));
}

// ---- Module hooks ----

void UDSTATUS_Init() {
  StatusResetPages();
  SetUpFonts();
  StatusCreateBitmaps();
  StatusSetUpCalculator();
  StatusSetUpBank();
  // Leaves the panel marked as hidden, so the next UDSTATUS_Update brings it up if its screen mode
  // is already set.
  status_panel_hidden = 1;
  status_pick_mask = 0;
  properties_background_shown = false;
  panel_background_shown = false;
  hovered_position = -1;
  grid_deed_square = -1;
  grid_deed_picture = 0;
}

void UDSTATUS_Shutdown() {
  // The panel has to leave the screen before the bitmaps it shows are freed.
  if (!status_panel_hidden) UDSTATUS_LeavePanel();
  StatusFreeBitmaps();
  StatusFreeCalculator();
  StatusFreeBank();
  status_panel_hidden = 1;
}

// Compares the screen mode with status_panel_hidden and enters or leaves the panel on a change. A
// call that does so returns at once; the pick mask is looked at from the next call on.
void UDSTATUS_Update() {
  const bool panel_mode = screen_mode == SCREEN_STATUS_PANEL;
  if (!panel_mode && !status_panel_hidden) {
    UDSTATUS_LeavePanel();
    status_panel_hidden = 1;
    return;
  }
  if (panel_mode && status_panel_hidden) {
    UDSTATUS_EnterPanel();
    status_panel_hidden = 0;
    return;
  }
  if (!panel_mode || !UDSTATUS_IsPickState(ibar_state)) return;
  const std::int32_t mask = UDSTATUS_PickMask(ibar_state, ibar_player);
  // The lots may change while the player is picking, for instance after a house is built. The page
  // is shown again only when the mask really differs.
  if (mask != status_pick_mask) {
    status_pick_mask = mask;
    UDTABS_ReshowStatusPage();
  }
}

void UDSTATUS_HandleEvent(const LE_QUEUE_MessageRecord* m) {
  if (!m || screen_mode != SCREEN_STATUS_PANEL) return;
  const int x = PointerX(m), y = PointerY(m);
  if (m->type == UIMSG_LEFT_BUTTON_DOWN) {
    const int lot = PickedLot(x, y);
    // The calculator's reset key comes first, ahead of a lot that may lie at the same place.
    if (UDSTATUS_HitTestAt(STATUS_HIT_CALC_KEYS, x, y) == CALC_RESET_KEY) {
      UDSTATUS_ResetCalculator();
    } else if (lot >= 0) {
      ForwardPick(lot);
    } else if (status_tab == kTabBank) {
      const int arrow = UDSTATUS_HitTestAt(STATUS_HIT_HISTORY_ARROW, x, y);
      if (arrow >= 0) UDSTATUS_ShowAccountHistory(arrow);
    } else if (status_tab == kTabPlayers) {
      // While the popup is open its arrows are the only thing tested here, so a click cannot open
      // another popup through it.
      if (deals_popup_shown) {
        const int arrow = UDSTATUS_HitTestAt(STATUS_HIT_POPUP_ARROW, x, y);
        if (arrow >= 0) UDSTATUS_ScrollDealsPopup(arrow);
      } else if (const int plate = UDSTATUS_HitTestAt(STATUS_HIT_IMMUNITY_DEAL, x, y); plate >= 0) {
        UDSTATUS_ShowDealsPopup(DEALS_IMMUNITY, plate);
      } else if (const int rent_plate = UDSTATUS_HitTestAt(STATUS_HIT_RENT_DEAL, x, y); rent_plate >= 0) {
        UDSTATUS_ShowDealsPopup(DEALS_FUTURE_RENT, rent_plate);
      }
    }
    // The calculator gets each left click, including one already used above.
    UDSTATUS_CalculatorClick(m);
  } else if (m->type == UIMSG_MOUSE_MOVE) {
    // The properties grid and the calculator's grid are never hovered together: calc_grid_shown
    // decides between them.
    if (status_tab == kTabProperties && !calc_grid_shown) HoverGrid(x, y);
    else if (calc_grid_shown && StrictlyInside(kCalcGridArea, x, y)) HoverCalculatorGrid(x, y);
    else StatusHideGridDeed();
    // The menu follows the pointer only before picking has begun, and not while the deals popup is
    // open.
    if (calc_step < CALC_FIRST_PICK && !deals_popup_shown) UDSTATUS_HoverCalculatorMenu(m);
  }
}

// ---- Coming and going ----

void UDSTATUS_EnterPanel() {
  // Background first, then the calculator, then the tab that was current when the panel was last
  // left.
  if (!panel_background_shown) LE_SEQNCR_Start(STATUS_PANEL_BACKGROUND, STATUS_PANEL_LABEL);
  panel_background_shown = true;
  UDSTATUS_ShowCalculator();
  if (status_tab == kTabPlayers) UDSTATUS_ShowPlayersTab();
  else if (status_tab == kTabProperties) UDSTATUS_ShowPropertiesTab();
  else UDSTATUS_ShowBankTab();
}

// Hides the three tabs without asking which one is current, so the hide functions must cope with a
// tab that is not shown.
void UDSTATUS_LeavePanel() {
  UDSTATUS_HidePlayersTab();
  UDSTATUS_HidePropertiesTab();
  UDSTATUS_HideBankTab();
  UDSTATUS_HideCalculator();
  if (panel_background_shown) LE_SEQNCR_Stop(STATUS_PANEL_BACKGROUND, STATUS_PANEL_LABEL);
  panel_background_shown = false;
  // Forgets the old mask, so that a picking state with pickable lots shows the page again after
  // the next entry.
  status_pick_mask = 0;
}

// The tab bars set status_tab after these run; each hides the tab still current.
void UDSTATUS_ShowPlayersTab() {
  // When called from UDSTATUS_EnterPanel, status_tab already names this tab, so neither branch
  // runs.
  if (status_tab == kTabProperties) UDSTATUS_HidePropertiesTab();
  else if (status_tab == kTabBank) UDSTATUS_HideBankTab();
}

void UDSTATUS_ShowPropertiesTab() {
  if (status_tab == kTabPlayers) UDSTATUS_HidePlayersTab();
  else if (status_tab == kTabBank) UDSTATUS_HideBankTab();
  // Guards against a second start, as the tab can be shown again while its background is still
  // running.
  if (!properties_background_shown)
    LE_SEQNCR_StartXY(STATUS_PROPERTIES_BACKGROUND, STATUS_PROPERTIES_LABEL, STATUS_PROPERTIES_X, STATUS_PROPERTIES_Y);
  properties_background_shown = true;
}

void UDSTATUS_ShowBankTab() {
  if (status_tab == kTabPlayers) UDSTATUS_HidePlayersTab();
  else if (status_tab == kTabProperties) UDSTATUS_HidePropertiesTab();
}

void UDSTATUS_HidePlayersTab() {
  UDSTATUS_HideDealsPopup();
  UDSTATUS_HidePlayerAssets();
  UDSTATUS_HideNamePlates();
  StatusForgetEmptyBeep();
}

void UDSTATUS_HidePropertiesTab() {
  UDSTATUS_HideDeedCard();
  // Without this, hovering over the same lot after coming back would count as unchanged and show
  // no card.
  hovered_position = -1;
  UDSTATUS_HideLotGrid();
  if (properties_background_shown) LE_SEQNCR_Stop(STATUS_PROPERTIES_BACKGROUND, STATUS_PROPERTIES_LABEL);
  properties_background_shown = false;
}

void UDSTATUS_HideBankTab() {
  // Uses status_sub_page to know which page to hide, so it has to run before that value changes.
  UDSTATUS_HideBankPage(status_sub_page);
  StatusHideBankBackground();
}

// May be called when nothing is shown: the stop is skipped and the two values are simply cleared
// again.
void StatusHideGridDeed() {
  if (grid_deed_picture) LE_SEQNCR_Stop(grid_deed_picture, kGridDeedLabel);
  grid_deed_picture = 0;
  grid_deed_square = -1;
}
