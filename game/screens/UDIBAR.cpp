// The control bar's state: what the game asks of the shown player and the
// buttons that state offers. The bar never writes the game's copy; it
// follows it (the game's events are in UDIBARNotify.cpp).
#include "game/screens/UDIBAR.h"

#include <algorithm>

#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/board/BoardGeometry.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDTABS.h"
#include "game/screens/UDTRADE.h"
#include "game/core/Seats.h"

std::int32_t offered_deed_sprite = 0;
std::int32_t ibar_player = -1;
std::int32_t ibar_follows_game = 0;
std::int32_t game_running = 0;
std::int32_t tokens_need_placing = 0;
// This state and the player below hold the accepted request, while ibar_state and ibar_player hold
// what the bar shows. The two pairs can differ, for example while ibar_follows_game is 0, until
// UDIBAR_AdoptRequestedState copies the request over.
std::int32_t ibar_requested_state = 0;
std::int32_t ibar_requested_player = 0;
std::int32_t ibar_player_remote = 0;
std::int32_t ibar_selected_square = 0;
std::int32_t ibar_lot_action_flags = 0;
// Compared with the shown seat's present cash in IBAR_SQUARE_ACTIONS; a difference makes
// UDIBAR_WantSlots ask for new ibar_lot_action_flags.
std::int32_t ibar_flags_cash = 0;
std::int32_t ibar_available_actions = 0;
std::int32_t ibar_inactive = 0;
std::int32_t ibar_last_inactive = 0;
std::int32_t ibar_pressed_button = -1;
std::int32_t ibar_redraw = 0;
std::int32_t buildable_lots = 0, sellable_lots = 0;
std::int32_t debt_uncoverable = 0;
std::int32_t received_mortgaged_lots = 0;
std::int32_t won_building_lots = 0;
std::int32_t quit_pending = 0;
std::int32_t quit_popup_open = 0, quit_popup_tick = 0, quit_asked = 0, new_game_asked = 0;
std::int32_t game_reset_requested = 0;
std::int32_t camera_cycle_count = 0;
std::int32_t hovered_strip_lot = -1;
std::int32_t hovered_panel = -1;
std::uint8_t ibar_slot_wanted[IBAR_SLOTS] = {};
std::int32_t strip_card_picture[42] = {};
UDIBAR_PanelCash panel_cash[GAME_MAX_SEATS];

// ---- Geometry ----

const plat::Rect ibar_button_rects[IBAR_BUTTON_RECTS] = {
    {10, 455, 69, 483},   {70, 455, 132, 483},  {148, 455, 252, 483}, {569, 455, 672, 483}, {256, 455, 357, 483},
    {464, 455, 567, 483}, {361, 455, 463, 483}, {690, 456, 727, 483}, {732, 456, 789, 483},
};
// This table and the two below hold only empty rectangles until UDIBAR_Init runs BuildRectTables.
plat::Rect ibar_button_rects_buy[IBAR_BUTTON_RECTS];
plat::Rect ibar_button_rects_tax[IBAR_BUTTON_RECTS];
plat::Rect ibar_button_rects_trade[IBAR_BUTTON_RECTS];
// Gives each lot its cell in the strip, counted down columns of three: cells 0-17 form the left
// block and 18-32 the right one. Cells 1, 4, 7, 10 and 31 stay empty. A value must not repeat, or
// two cards would share a rectangle.
const std::int8_t strip_grid_position[IBAR_STRIP_LOTS] = {11, 9,  2,  14, 13, 12, 17, 8,  16, 15, 0,  20, 19, 18,
                                                          23, 22, 21, 5,  26, 25, 6,  24, 29, 28, 27, 3,  32, 30};
plat::Rect strip_card_rect[IBAR_STRIP_LOTS];

namespace {

// Derives the three prompt tables from the normal one, then lays out the strip cards. Each prompt
// moves only the buttons that its slots map to in UDIBAR_SlotButton, so a change there has to be
// matched here.
void BuildRectTables() {
  auto copy = [](plat::Rect* table) {
    std::copy(ibar_button_rects, ibar_button_rects + IBAR_BUTTON_RECTS, table);
    // Zero width leaves these buttons without an area. Main gets a real rectangle again in each
    // table below; Build and Unmortgage stay empty, as the prompts using these tables have no slot
    // for them.
    for (int b : {IBAR_BUTTON_BUILD, IBAR_BUTTON_UNMORTGAGE, IBAR_BUTTON_MAIN}) table[b] = plat::Rect{0, 455, 0, 483};
  };
  copy(ibar_button_rects_buy);
  ibar_button_rects_buy[IBAR_BUTTON_MAIN] = {251, 455, 354, 483};
  ibar_button_rects_buy[IBAR_BUTTON_MORTGAGE] = {467, 455, 569, 483};
  copy(ibar_button_rects_tax);
  ibar_button_rects_tax[IBAR_BUTTON_MAIN] = {254, 455, 355, 483};
  ibar_button_rects_tax[IBAR_BUTTON_MORTGAGE] = {464, 455, 567, 483};
  copy(ibar_button_rects_trade);
  ibar_button_rects_trade[IBAR_BUTTON_MAIN] = {349, 420, 449, 448};
  ibar_button_rects_trade[IBAR_BUTTON_SELL] = {224, 420, 324, 448};
  ibar_button_rects_trade[IBAR_BUTTON_MORTGAGE] = {473, 420, 573, 448};
  for (int lot = 0; lot < IBAR_STRIP_LOTS; ++lot) {
    const int g = strip_grid_position[lot];
    const int r = g % 3;
    // Each row down shifts a card 10 pixels lower and 5 sideways, leftwards in the left block and
    // rightwards in the right one. Lot 0 has cell 11, so column 3 and row 2: left is 28 + 162 - 10
    // = 180 and top is 515. Lot 11 has cell 20, so column 0 and row 2 of the right block: left is
    // 482 + 10 = 492.
    const int left = g <= 17 ? 28 + 54 * (g / 3) - 5 * r : 482 + 54 * ((g - 18) / 3) + 5 * r;
    const int top = 495 + 10 * r;
    strip_card_rect[lot] = {left, top, left + 34, 537 + 10 * r};
  }
}


std::uint32_t Now() { return timers_clock.load(); }

// Runs once per load, on the first accepted request for a state other than idle; clearing the flag
// first keeps later requests from repeating it. The bank or another non-seat player counts as
// inactive and leaves the camera alone.
void PlaceTokensAfterLoad(int player) {
  tokens_need_placing = 0;
  game_running = 1;
  slot_shuffle_player = player;
  ibar_last_inactive = GAME_IsSeat(player) && seat_is_local[player] ? 0 : 1;
  if (GAME_IsSeat(player)) UDBOARD_SetCameraPreset(UDSCENE_GetCloseCamera(mirror_game_state.seats[player].square));
}

}  // namespace

const plat::Rect* UDIBAR_ButtonRects(int state) {
  switch (state) {
    case IBAR_BUY_OR_AUCTION:
      return ibar_button_rects_buy;
    case IBAR_INCOME_TAX:
      return ibar_button_rects_tax;
    case IBAR_TRADE_REVIEW:
      return ibar_button_rects_trade;
    default:
      return ibar_button_rects;
  }
}

int UDIBAR_SlotButton(int slot, int state) {
  // By slot; IBAR_SLOT_GAME_OVER_A quits, IBAR_SLOT_GAME_OVER_B starts a new game.
  static const IbarButton kButton[IBAR_SLOTS] = {
      IBAR_BUTTON_MORTGAGE,   IBAR_BUTTON_MAIN,     IBAR_BUTTON_CAMERA,   IBAR_BUTTON_MAIN,     IBAR_BUTTON_SELL,
      IBAR_BUTTON_MAIN,       IBAR_BUTTON_MORTGAGE, IBAR_BUTTON_BUILD,    IBAR_BUTTON_MORTGAGE, IBAR_BUTTON_SELL,
      IBAR_BUTTON_MAIN,       IBAR_BUTTON_MAIN,     IBAR_BUTTON_MORTGAGE, IBAR_BUTTON_VIEW,     IBAR_BUTTON_MENU,
      IBAR_BUTTON_SELL,       IBAR_BUTTON_MAIN,     IBAR_BUTTON_MAIN,     IBAR_BUTTON_VIEW,     IBAR_BUTTON_TRADE,
      IBAR_BUTTON_UNMORTGAGE, IBAR_BUTTON_SELL,     IBAR_BUTTON_NONE,     IBAR_BUTTON_MORTGAGE, IBAR_BUTTON_MAIN,
      IBAR_BUTTON_MAIN,       IBAR_BUTTON_NONE,     IBAR_BUTTON_NONE,
  };
  (void)state;
  // The state plays no part in the choice of button; it matters only for where that button lies,
  // through UDIBAR_ButtonRects.
  return slot >= 0 && slot < IBAR_SLOTS ? kButton[slot] : IBAR_BUTTON_NONE;
}

int UDIBAR_PanelWidth(int seat_count) { return seat_count > 4 ? 127 : 184; }

int UDIBAR_PanelX(int index, int seat_count) {
  if (index == IBAR_BANK) return IBAR_BANK_PANEL_X;
  const int n = std::max(1, seat_count);
  const int w = UDIBAR_PanelWidth(n);
  // The width left over is split into equal gaps before, between and after the panels. With four
  // seats the gap is (751 - 736) / 5 = 3, so panel 1 starts at 6 + 184 + 2 = 192. With six seats
  // it is -11 / 7, truncated to -1, so neighbours overlap by one pixel and panel 5 spans 631 to
  // 758.
  return (751 - n * w) / (n + 1) * (index + 1) + index * w + 2;
}

int UDIBAR_PanelAt(int x, int y, int seat_count) {
  // Six panels reach under the bank's left edge; a seat's panel is drawn there.
  if (y >= IBAR_PANEL_Y && y < IBAR_PANEL_Y + IBAR_PANEL_HEIGHT) {
    // The lowest index wins where panels overlap, and every seat is tried before the bank. A count
    // of zero or less skips the loop, leaving only the bank to be hit.
    for (int i = 0; i < std::min(seat_count, GAME_MAX_SEATS); ++i) {
      const int left = UDIBAR_PanelX(i, seat_count);
      if (x >= left && x < left + UDIBAR_PanelWidth(seat_count)) return i;
    }
  }
  if (x >= IBAR_BANK_PANEL_X && x < IBAR_BANK_PANEL_X + IBAR_BANK_PANEL_W && y >= IBAR_PANEL_Y &&
      y < IBAR_BANK_PANEL_BOTTOM)
    return IBAR_BANK;
  return -1;
}

// The seat test comes first because callers pass the bank's index and -1, which must not reach the
// array.
bool UDIBAR_IsLocalHuman(int seat) { return GAME_IsSeat(seat) && local_human_seats[seat] != 0; }

// ---- State ----

bool UDIBAR_IsDecision(int state) {
  // The states left out are idle, the picking and browsing ones, and game over: in those the bar
  // waits for no answer the game needs. A new state that asks something belongs in this list, or
  // UDIBAR_SetIbarState will let another seat's request replace it.
  switch (state) {
    case IBAR_ROLL:
    case IBAR_RAISE_CASH:
    case IBAR_END_TURN:
    case IBAR_BUY_OR_AUCTION:
    case IBAR_DRAW_CARD:
    case IBAR_JAIL_ROLL_PAY_CARD:
    case IBAR_JAIL_ROLL_PAY:
    case IBAR_JAIL_PAY_CARD:
    case IBAR_JAIL_PAY:
    case IBAR_TRADE_REVIEW:
    case IBAR_RECEIVED_MORTGAGES:
    case IBAR_INCOME_TAX:
    case IBAR_BUILDING_AUCTION_OFFER:
    case IBAR_BUILDING_AUCTION_OFFER_HOTELS:
    case IBAR_PLACE_WON_BUILDING:
    case IBAR_PLACE_WON_HOTEL:
    case IBAR_HOTEL_BREAK_UP:
      return true;
    default:
      return false;
  }
}

bool UDIBAR_PersonHereAsked() {
  // Tests the request and not the shown state, so a question still counts while the person is
  // browsing elsewhere on the bar.
  return UDIBAR_IsLocalHuman(ibar_requested_player) && UDIBAR_IsDecision(ibar_requested_state);
}

std::uint32_t UDIBAR_PersonBusy() {
  std::uint32_t busy = 0;
  const bool shown_decision = UDIBAR_IsLocalHuman(ibar_player) && UDIBAR_IsDecision(ibar_state);
  // A local person's turn counts as deciding even when neither the request nor the shown state is
  // a decision.
  const bool own_turn = game_running && UDIBAR_IsLocalHuman(mirror_game_state.current_seat);
  if (UDIBAR_PersonHereAsked() || shown_decision || own_turn || quit_popup_open) busy |= PERSON_DECIDES;
  // The range test relies on the four picking states and IBAR_MANAGE keeping consecutive values, 2
  // to 6.
  if (ibar_state >= IBAR_PICK_BUILD && ibar_state <= IBAR_MANAGE) busy |= PERSON_PICKS;
  if (screen_mode == SCREEN_STATUS_PANEL) busy |= PERSON_PANEL;
  if (screen_mode == SCREEN_GAME_MENU) busy |= PERSON_IN_MENU;
  // Composed here (no offer of the host's shown yet), or proposed by a person here.
  if (screen_mode == SCREEN_TRADE && (!trade_host_shown || UDIBAR_IsLocalHuman(trade_proposer) || trade_proposed_here))
    busy |= PERSON_TRADES;
  return busy;
}

// Only records the request; the bar changes when UDIBAR_AdoptRequestedState next runs. A state out
// of range, or one turned away by the test below, leaves the earlier request untouched.
void UDIBAR_SetIbarState(int state, int player) {
  if (state < 0 || state >= IBAR_STATES) return;
  // Another seat's decision waits behind one asked of a person here.
  if (UDIBAR_IsDecision(state) && player != ibar_requested_player && !UDIBAR_IsLocalHuman(player) &&
      UDIBAR_PersonHereAsked())
    return;
  ibar_requested_state = state;
  ibar_requested_player = player;
  // An idle request does not count as the first one after a load, so the flag stays set for the
  // next real state.
  if (tokens_need_placing && state != 0) PlaceTokensAfterLoad(player);
}

// Changes the shown state without touching the request or the shown player. While
// ibar_follows_game is set, the next UDIBAR_AdoptRequestedState puts the requested state back, so
// a caller who wants this one to last has to stop following or request it too.
void UDIBAR_ShowIbarState(int state) {
  if (state < 0 || state >= IBAR_STATES) return;
  GAME_SetIbarState(state);
  ibar_redraw = 1;
}

void UDIBAR_AdoptRequestedState() {
  if (!ibar_follows_game) return;
  // Without this test each call would force a redraw and show the status page again.
  if (ibar_state == ibar_requested_state && ibar_player == ibar_requested_player) return;
  GAME_SetIbarState(ibar_requested_state);
  ibar_player = ibar_requested_player;
  ibar_redraw = 1;
  UDTABS_ReshowStatusPage();
}

// Rebuilds the wanted slots from nothing on each call, from the screen, the shown state and
// player, and the lot masks. Slots that share a button must not be wanted together, as they would
// lie on the same rectangle.
void UDIBAR_WantSlots() {
  std::fill(ibar_slot_wanted, ibar_slot_wanted + IBAR_SLOTS, 0);
  ibar_available_actions = 0;
  // On other screens no slot is wanted, and ibar_inactive keeps its earlier value.
  if (screen_mode != SCREEN_STATUS_PANEL && screen_mode != SCREEN_BOARD && screen_mode != SCREEN_TRADE) return;
  const int p = ibar_player;
  const bool seat = GAME_IsSeat(p);
  // Viewing another player is never inactive, since the viewer and not the viewed seat works the
  // bar. Otherwise the bank and remote or computer seats make it inactive.
  ibar_inactive = ibar_state == IBAR_VIEW_OTHER ? 0 : !UDIBAR_IsLocalHuman(p);
  // Has to come before the switch, which reads buildable_lots and sellable_lots.
  UDIBAR_RefreshLotMasks(p, Now());
  auto want = [](IbarSlot slot) { ibar_slot_wanted[slot] = 1; };
  want(IBAR_SLOT_CAMERA);
  if (game_running) {
    want(IBAR_SLOT_MENU);
    // Both slots sit on the view button, so exactly one is chosen, according to the screen now
    // open.
    want(screen_mode == SCREEN_BOARD ? IBAR_SLOT_SHOW_STATUS : IBAR_SLOT_SHOW_BOARD);
    if (screen_mode != SCREEN_TRADE && seat && mirror_game_state.seats[p].square != SQUARE_OUT &&
        UDTRADE_FindTradingPlayer() != 6)
      want(IBAR_SLOT_TRADE);
  }
  const bool can_mortgage = UDIBAR_MortgageableLots(p) != 0;
  const bool can_pay_off = UDIBAR_PayableLots(p) != 0;
  // Build and Sell set their action bits whenever they are offered. The parameter covers only the
  // mortgage pair: IBAR_RECEIVED_MORTGAGES passes false and so shows those two buttons without
  // their bits.
  auto property_buttons = [&](bool with_bits_for_mortgages) {
    if (buildable_lots) want(IBAR_SLOT_BUILD), ibar_available_actions |= IBAR_ACT_BUILD;
    if (sellable_lots) want(IBAR_SLOT_SELL), ibar_available_actions |= IBAR_ACT_SELL;
    if (can_mortgage)
      want(IBAR_SLOT_MORTGAGE), ibar_available_actions |= with_bits_for_mortgages ? IBAR_ACT_MORTGAGE : 0;
    if (can_pay_off)
      want(IBAR_SLOT_UNMORTGAGE), ibar_available_actions |= with_bits_for_mortgages ? IBAR_ACT_UNMORTGAGE : 0;
  };
  switch (ibar_state) {
    case IBAR_ROLL:
      property_buttons(true);
      want(IBAR_SLOT_ROLL);
      break;
    case IBAR_PICK_BUILD:
    case IBAR_PICK_SELL:
    case IBAR_PICK_MORTGAGE:
    case IBAR_PICK_UNMORTGAGE:
      want(IBAR_SLOT_DONE);
      break;
    case IBAR_MANAGE:
    case IBAR_END_TURN:
      property_buttons(true);
      want(IBAR_SLOT_DONE);
      break;
    // Build and Unmortgage are absent because both cost money, and there is no Done: the seat
    // sells, mortgages or, when the debt cannot be covered, goes bankrupt.
    case IBAR_RAISE_CASH:
      if (sellable_lots) want(IBAR_SLOT_SELL), ibar_available_actions |= IBAR_ACT_SELL;
      if (can_mortgage) want(IBAR_SLOT_MORTGAGE), ibar_available_actions |= IBAR_ACT_MORTGAGE;
      if (debt_uncoverable) want(IBAR_SLOT_BANKRUPT);
      break;
    case IBAR_SQUARE_ACTIONS:
      // The flags are computed again only when the cash has changed since, or when no seat is
      // shown; testing the seat first also protects the array index. This state leaves
      // ibar_available_actions at 0.
      if (!seat || mirror_game_state.seats[p].cash != ibar_flags_cash) UDIBAR_UpdateLotActionFlags();
      if (ibar_lot_action_flags & IBAR_ACT_BUILD) want(IBAR_SLOT_BUILD);
      if (ibar_lot_action_flags & IBAR_ACT_SELL) want(IBAR_SLOT_SELL);
      if (ibar_lot_action_flags & IBAR_ACT_MORTGAGE) want(IBAR_SLOT_MORTGAGE);
      if (ibar_lot_action_flags & IBAR_ACT_UNMORTGAGE) want(IBAR_SLOT_UNMORTGAGE);
      want(IBAR_SLOT_DONE);
      break;
    case IBAR_VIEW_OTHER:
      // Done leads back from a view the person opened; while the bar follows the game there is
      // nothing to go back from.
      if (!ibar_follows_game) want(IBAR_SLOT_DONE);
      break;
    case IBAR_BUY_OR_AUCTION:
      want(IBAR_SLOT_DECLINE);
      want(IBAR_SLOT_BUY);
      break;
    case IBAR_DRAW_CARD:
      want(IBAR_SLOT_DONE);
      break;
    // The card, the roll and the fine map to the Mortgage, Main and Sell buttons, so all three fit
    // side by side.
    case IBAR_JAIL_ROLL_PAY_CARD:
      want(IBAR_SLOT_USE_JAIL_CARD);
      want(IBAR_SLOT_ROLL);
      want(IBAR_SLOT_PAY_FINE);
      break;
    case IBAR_JAIL_ROLL_PAY:
      want(IBAR_SLOT_ROLL);
      want(IBAR_SLOT_PAY_FINE);
      break;
    case IBAR_JAIL_PAY_CARD:
      want(IBAR_SLOT_USE_JAIL_CARD);
      want(IBAR_SLOT_PAY_FINE);
      break;
    case IBAR_JAIL_PAY:
      want(IBAR_SLOT_PAY_FINE);
      break;
    case IBAR_TRADE_REVIEW:
      want(IBAR_SLOT_TRADE_ANSWER_A);
      want(IBAR_SLOT_TRADE_ANSWER_B);
      want(IBAR_SLOT_TRADE_ANSWER_C);
      break;
    case IBAR_RECEIVED_MORTGAGES:
      property_buttons(false);
      want(IBAR_SLOT_DONE);
      break;
    case IBAR_INCOME_TAX:
      want(IBAR_SLOT_TAX_FIXED);
      want(IBAR_SLOT_TAX_PERCENT);
      break;
    case IBAR_BUILDING_AUCTION_OFFER:
      want(IBAR_SLOT_HOUSE_AUCTION);
      break;
    case IBAR_BUILDING_AUCTION_OFFER_HOTELS:
      want(IBAR_SLOT_HOTEL_AUCTION);
      break;
    case IBAR_PLACE_WON_BUILDING:
      // This slot and the hotel one map to no button, so they have no rectangle to press.
      want(IBAR_SLOT_PLACE_HOUSE);
      break;
    case IBAR_PLACE_WON_HOTEL:
      want(IBAR_SLOT_PLACE_HOTEL);
      break;
    case IBAR_HOTEL_BREAK_UP:
      // Wanted whatever sellable_lots says, unlike the Sell button of the other states.
      want(IBAR_SLOT_SELL);
      ibar_available_actions = IBAR_ACT_SELL;
      break;
    case IBAR_GAME_OVER:
      want(IBAR_SLOT_GAME_OVER_A);
      want(IBAR_SLOT_GAME_OVER_B);
      break;
    default:
      break;
  }
  // Another player's placement or break-up is pending: no property buttons here.
  if (ibar_player != ibar_requested_player &&
      (ibar_requested_state == IBAR_PLACE_WON_BUILDING || ibar_requested_state == IBAR_PLACE_WON_HOTEL ||
       ibar_requested_state == IBAR_HOTEL_BREAK_UP)) {
    // Runs after the switch to take back what it offered; other slots, such as Done, stay.
    for (int slot : {IBAR_SLOT_BUILD, IBAR_SLOT_SELL, IBAR_SLOT_MORTGAGE, IBAR_SLOT_UNMORTGAGE})
      ibar_slot_wanted[slot] = 0;
    ibar_available_actions = 0;
  }
}

// Moves one panel towards the game's cash and plays at most one sound a call. Changes made during
// the wait merge into one step, so a fall and an equal rise inside it go unheard.
int UDIBAR_StepPanelCash(UDIBAR_PanelCash* panel, std::int32_t cash, std::uint32_t now) {
  if (!panel) return 0;
  if (!panel->started) {
    panel->started = true;
    panel->shown = cash;
    // Dates the last fall a full wait back, so the first real change is not held up. The unsigned
    // subtraction may wrap near tick 0, yet the difference still comes out as 20.
    panel->last_fall = now - IBAR_CASH_SOUND_TICKS;
    return 0;
  }
  // Rises and falls both wait for the last fall to be far enough behind.
  if (cash == panel->shown || now - panel->last_fall < IBAR_CASH_SOUND_TICKS) return 0;
  // Taken before shown is overwritten. Only a fall restarts the wait: after a fall at tick 100 a
  // rise at 110 shows at 120, while a second rise may follow on the next call.
  const bool fell = cash < panel->shown;
  panel->shown = cash;
  if (fell) {
    panel->last_fall = now;
    UDSOUND_PlayCashDownSound();
  } else {
    UDSOUND_PlayCashUpSound();
  }
  return 1;
}

// ---- The module ----

void UDIBAR_Init() {
  // The idle state cannot trigger the placing of tokens, even if tokens_need_placing is still set
  // from an earlier game.
  UDIBAR_SetIbarState(IBAR_IDLE, 0);
  UDIBAR_ShowIbarState(IBAR_IDLE);
  ibar_follows_game = 1;
  // Differs from the requested player 0, so the first UDIBAR_AdoptRequestedState sees a change and
  // sets up the bar.
  ibar_player = -1;
  ibar_pressed_button = -1;
  UDBOARD_NoteInput();
  tokens_need_placing = 0;
  UDSOUND_ForgetCardDrawn();
  quit_popup_open = 0;
  hovered_strip_lot = -1;
  hovered_panel = -1;
  std::fill(ibar_slot_wanted, ibar_slot_wanted + IBAR_SLOTS, 0);
  std::fill(strip_card_picture, strip_card_picture + 42, 0);
  // Clears started, so each panel takes its first cash value silently.
  for (UDIBAR_PanelCash& p : panel_cash) p = UDIBAR_PanelCash{};
  UDIBAR_ResetNotifications();
  BuildRectTables();
  UDIBAR_ResetLotMasks();
  UDIBAR_InitDrawing();
  UDTABS_Init();
}
