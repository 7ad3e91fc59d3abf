// The control bar's input: buttons, keys, deed cards, player panels, the
// camera button and the quit or new-game box. Every decision leaves as an
// action to the host; the bar changes only what it shows.
#include <algorithm>

#include "TrevLib/L_Input.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Presentation.h"
#include "game/board/BoardGeometry.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDTABS.h"
#include "game/screens/UDTRADE.h"
#include "game/core/Seats.h"

namespace {

// Quitting holds the game's messages until the program ends.
GameBusyHold quit_hold;

constexpr std::uint32_t kKeyEscape = 29, kKeyYes = 25, kKeyNo = 14, kKeySpace = 31, kKeyControl = 65;
constexpr LE_DATA_DataId kQuitBox = 0x502F4, kQuitYes = 0x516BA, kQuitNo = 0x50E4F;
constexpr std::uint16_t kQuitBoxLabel = 5000, kQuitButtonLabel = 5001;
constexpr int kHostLineBuild = 72, kHostLineUnmortgage = 71, kHostLineSell = 73, kHostLineMortgage = 70;

// The screens on which hovering, Space, the dice and the deed cards work; the front end takes
// clicks as well, but none of the rest.
bool BarMode() {
  return screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD || screen_mode == SCREEN_TRADE;
}
// Right and bottom edges are outside, so adjoining rectangles do not both claim a point.
bool Inside(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
std::int32_t Now() { return static_cast<std::int32_t>(timers_clock.load()); }

void Send(int code, int from) { NET_Post(code, static_cast<std::uint8_t>(from), SEAT_HOST); }
template <GameMessageCodeView V>
void Send(int from, const V& values) {
  NET_Post(static_cast<std::uint8_t>(from), SEAT_HOST, values);
}
// Sends as the player on the bar, even when a notification has since made another seat the local
// player.
void SendAsShown(int code) { Send(code, ibar_player); }
template <GameMessageCodeView V>
void SendAsShown(const V& values) {
  Send(ibar_player, values);
}
// A building, sale or mortgage of the shown player's lot.
void SendLotAction(int code, int square, bool outside_session) {
  // The lot field carries a board square, not a lot number. The session flag is 0 for cards
  // clicked while placing a won building or settling received mortgages, and 1 for the other
  // building, sale and mortgage requests.
  NET_Post(code, static_cast<std::uint8_t>(ibar_player), SEAT_HOST,
           ActionLot{.lot = square, .outside_session = outside_session ? 1 : 0});
}
// A person's decision comes from the person the bar shows it for, whichever
// seat a notification since made the local player.
int LocalSender() { return UDIBAR_IsLocalHuman(ibar_player) ? ibar_player : local_player; }
void SendAsLocal(int code) { Send(code, LocalSender()); }
template <GameMessageCodeView V>
void SendAsLocal(const V& values) {
  Send(LocalSender(), values);
}

bool ShownSquareIs(int square) {
  return GAME_IsSeat(ibar_player) && mirror_game_state.seats[ibar_player].square == square;
}

// The bank is no seat, so trading is refused while its holdings are on show, as it is for a player
// whose square is SQUARE_OUT.
bool TradeAllowed() {
  return screen_mode != SCREEN_TRADE && game_running && GAME_IsSeat(ibar_player) && !ShownSquareIs(SQUARE_OUT) &&
         UDTRADE_FindTradingPlayer() != 6;
}

// The states from which the build, sell, mortgage and unmortgage buttons may start a pick. Selling
// and mortgaging are also allowed while raising cash, which their own cases add.
bool ManageState(int state) {
  return state == IBAR_ROLL || state == IBAR_MANAGE || state == IBAR_END_TURN || state == IBAR_RECEIVED_MORTGAGES;
}

// Starts a mode in which clicks on deed cards act at once. If the bar was following the game it is
// first pinned to the requested player, so a later notification does not swap the player in
// mid-pick; if the user had already chosen a player, that choice stays.
void EnterPick(int pick_state, int host_line, IbarSlot slot) {
  if (ibar_follows_game) {
    ibar_follows_game = 0;
    ibar_player = ibar_requested_player;
  }
  UDSOUND_PlayHostLine(host_line, 2);
  ibar_pressed_button = slot;
  UDIBAR_ShowIbarState(pick_state);
  UDTABS_ReshowStatusPage();
}

// Undoes EnterPick. When the shown player is the one the game is asking, the bar simply follows
// the game again. Otherwise it stays on that player and falls back to a browsing state, and the
// page is not shown again whatever reshow_page says.
void LeavePick(bool reshow_page) {
  if (ibar_player == ibar_requested_player) {
    ibar_follows_game = 1;
    ibar_pressed_button = IBAR_SLOT_DONE;
    if (reshow_page) UDTABS_ReshowStatusPage();
  } else {
    // The bank and local people get the manage view; other seats can only be looked at.
    UDIBAR_ShowIbarState(UDIBAR_IsLocalHuman(ibar_player) || ibar_player == IBAR_BANK ? IBAR_MANAGE : IBAR_VIEW_OTHER);
    ibar_pressed_button = IBAR_SLOT_DONE;
  }
}

// A slot's picture is on show in this frame.
bool SlotShown(int slot) { return slot >= 0 && slot < IBAR_SLOTS && ibar_slot_wanted[slot]; }

// Space presses the main button only where a picture of the state sits on it.
bool MainButtonShown() {
  for (int slot = 0; slot < IBAR_SLOTS; ++slot)
    if (SlotShown(slot) && UDIBAR_SlotButton(slot, ibar_state) == IBAR_BUTTON_MAIN) return true;
  return false;
}

// Escape depends on how far quitting has gone: a quit already confirmed ends the program now, an
// open box is closed, and otherwise the box opens.
void HandleEscape() {
  if (quit_pending) {
    UDMENU_QuitProgram();
  } else if (quit_popup_open) {
    UDIBAR_CloseQuitPopup();
  } else {
    UDIBAR_OpenQuitPopup();
  }
}

// Searches from the last rectangle down, so where two overlap the higher button number wins.
// Returns -1 for a miss.
int ButtonAt(int x, int y) {
  const plat::Rect* rects = UDIBAR_ButtonRects(ibar_state);
  for (int b = IBAR_BUTTON_RECTS - 1; b >= 0; --b)
    if (Inside(rects[b], x, y)) return b;
  return -1;
}

// Returns a square, although the rectangles are stored by lot. A card without a picture is passed
// over unless the click was forwarded: on the status panel UDIBAR_UpdateStripCards clears the
// pictures, yet forwarded clicks must still find their card.
int CardAt(int x, int y, bool forwarded) {
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const int lot = GAME_SquareLot(s);
    if (lot < 0 || !Inside(strip_card_rect[lot], x, y)) continue;
    if (strip_card_picture[s] || forwarded) return s;
  }
  return -1;
}

}  // namespace

// ---- Quit and new-game box ----

void UDIBAR_OpenQuitPopup() {
  // A second request leaves the open box alone, so it does not restart the time-out.
  if (quit_popup_open) return;
  LE_SEQNCR_StartXY(kQuitBox, kQuitBoxLabel, 289, 83);
  LE_SEQNCR_StartXY(kQuitYes, kQuitButtonLabel, 299, 183);
  LE_SEQNCR_StartXY(kQuitNo, kQuitButtonLabel, 419, 183);
  quit_popup_open = 1;
  quit_popup_tick = Now();
}

void UDIBAR_CloseQuitPopup() {
  if (!quit_popup_open) return;
  // Each stop repeats the id and label pair used when the box was opened, so the two lists must be
  // kept in step.
  LE_SEQNCR_Stop(kQuitBox, kQuitBoxLabel);
  LE_SEQNCR_Stop(kQuitYes, kQuitButtonLabel);
  LE_SEQNCR_Stop(kQuitNo, kQuitButtonLabel);
  quit_popup_open = 0;
}

// Yes has three outcomes. A requested new game sends a reset and stays connected; leaving a
// running game disconnects and then sends the reset; anything else, including a quit chosen at
// game over, goes on to the credits and ends the program later. No only closes the box and leaves
// the menu if that is where it was opened.
void UDIBAR_AnswerQuitPopup(bool yes) {
  UDSOUND_PlayClickSound();
  if (yes) {
    const int first_local = GAME_FirstLocalSeat();
    if (new_game_asked) {
      Send(ACTION_RESET_GAME, first_local);
      game_reset_requested = 1;
    } else if ((BarMode() || game_running) && !quit_asked) {
      NET_Disconnect();
      Send(ACTION_RESET_GAME, first_local);
      game_reset_requested = 1;
    } else {
      // From here on Escape ends the program at once, and the mode change at the end of this
      // method is skipped so that the credits stay up.
      quit_pending = 1;
      NET_Disconnect();
      quit_hold.Raise();
      menu_page = MENU_PAGE_CREDITS;
      UDIBAR_SelectMenuPage(MENU_PAGE_CREDITS);
      // The menu may already be the current screen, in which case the credits are shown directly
      // instead of by a mode change.
      if (screen_mode == SCREEN_GAME_MENU) UDMENU_ShowCreditsAtOnce();
      else UDBOARD_SetScreenMode(SCREEN_GAME_MENU);
    }
    // Both resets and quitting make the front end the screen to return to, which the last line
    // uses after a reset chosen in the menu.
    menu_return_mode = SCREEN_FRONT_END;
    menu_exit_mark = 0;
  }
  UDIBAR_CloseQuitPopup();
  // The two requests hold for one answer; left set, they would steer the next box to the wrong
  // outcome.
  quit_asked = 0;
  new_game_asked = 0;
  if (screen_mode == SCREEN_GAME_MENU && !quit_pending) UDBOARD_SetScreenMode(menu_return_mode);
}

// ---- Camera ----

void UDIBAR_StepCamera() {
  // Clamped first because the preset selects a group and is stepped by a modulus below.
  const int preset = std::clamp(current_camera_preset, 0, CAMERA_PRESET_COUNT - 1);
  int next = preset;
  // The bank has no square, so square 0 stands in for it.
  const int square = GAME_IsSeat(ibar_player) ? mirror_game_state.seats[ibar_player].square : 0;
  // With the third mouse button or Control held, the presets are walked one at a time, from the
  // last back to 0.
  if (mouse_button_down[2] || LE_KEYBRD_IsKeyDown(kKeyControl)) {
    next = (preset + 1) % CAMERA_PRESET_COUNT;
  } else {
    // Each press moves on to the next group: overview, close, then the wide
    // views of the shown player's square.
    const auto to = static_cast<CameraGroup>((CAMERA_PresetGroup(preset) + 1) % CAMERA_GROUP_COUNT);
    switch (to) {
      case CAMERA_GROUP_OVERVIEW:
        // The counter outlives the press, so successive visits to the overview group show
        // different presets in turn.
        next = camera_cycle_count++ % CAMERA_OVERVIEW_PRESETS;
        break;
      case CAMERA_GROUP_CLOSE:
        next = UDSCENE_GetCloseCamera(square);
        break;
      default:
        next = UDSCENE_GetWideCamera(square);
        // The jail corner is not accepted as a wide view here; an overview preset takes its place
        // and advances the same counter.
        if (next == CAMERA_PRESET_JAIL_CORNER) next = camera_cycle_count++ % CAMERA_OVERVIEW_PRESETS;
        break;
    }
  }
  UDBOARD_SetCameraPreset(next);
  // With a fixed or user-driven camera the choice must also become the fixed preset, so that the
  // requested return goes to the new view and not the old one.
  if (camera_fixed || camera_user_control) {
    camera_fixed_preset = next;
    camera_return_requested = 1;
  }
}

// ---- Buttons, cards, panels ----

void UDIBAR_PressButton(int button) {
  // The state and flags are copied before anything acts, because EnterPick and LeavePick change
  // the live ones. An inactive bar still allows the menu, trade, camera and view buttons, the
  // game-over choices and leaving a browsing view; game decisions need active.
  const bool active = !ibar_inactive;
  const int state = ibar_state;
  const int flags = ibar_lot_action_flags;
  const int offered = ibar_available_actions;
  switch (button) {
    case IBAR_BUTTON_MENU:
      if (screen_mode != SCREEN_INTRO && screen_mode != SCREEN_AUCTION && game_running) {
        ibar_pressed_button = IBAR_SLOT_MENU;
        menu_opened_from_game = 1;
        menu_opened_from_screen = 0;
        menu_input_armed = 0;
        // Must be saved before the mode changes, as this is the screen the menu goes back to.
        menu_return_mode = screen_mode;
        UDBOARD_SetScreenMode(SCREEN_GAME_MENU);
      }
      break;
    case IBAR_BUTTON_TRADE:
      if (TradeAllowed()) {
        UDBOARD_SetScreenMode(SCREEN_TRADE);
        ibar_pressed_button = IBAR_SLOT_TRADE;
        // An offer already laid out is kept, so reopening the trade screen does not lose it.
        if (!UDTRADE_OfferSetUp()) {
          // An empty offer from the person's seat (the reset empties the roles too).
          UDTRADE_ResetOffer();
          // The local player may be no real seat, and then the first local seat becomes the
          // sender.
          trade_sender_seat = local_player < GAME_MAX_SEATS ? local_player : GAME_FirstLocalSeat();
          trade_proposer = trade_sender_seat;
        }
      }
      break;
    case IBAR_BUTTON_BUILD:
      // The button has two routes. In a managing state it starts a pick, after which a card click
      // names the lot; with one square already selected it sends the request for that square
      // directly. The first route is gated by the actions offered to the player, the second by the
      // flags of that lot. Unmortgage, sell and mortgage follow the same pattern.
      if (active && (offered & IBAR_ACT_BUILD) && ManageState(state))
        EnterPick(IBAR_PICK_BUILD, kHostLineBuild, IBAR_SLOT_BUILD);
      else if (state == IBAR_SQUARE_ACTIONS && active && (flags & IBAR_ACT_BUILD))
        SendLotAction(ACTION_BUILD, ibar_selected_square, true);
      break;
    case IBAR_BUTTON_UNMORTGAGE:
      if (active && (offered & IBAR_ACT_UNMORTGAGE) && ManageState(state))
        EnterPick(IBAR_PICK_UNMORTGAGE, kHostLineUnmortgage, IBAR_SLOT_UNMORTGAGE);
      else if (state == IBAR_SQUARE_ACTIONS && active && (flags & IBAR_ACT_UNMORTGAGE))
        SendLotAction(ACTION_TOGGLE_MORTGAGE, ibar_selected_square, true);
      break;
    case IBAR_BUTTON_SELL:
      // This button also means counter-offer in a trade review, pay in jail and new game after the
      // end. The jail test is a range, so the jail states must stay next to each other in the
      // enumeration, from IBAR_JAIL_ROLL_PAY_CARD to IBAR_JAIL_PAY.
      if (active && (offered & IBAR_ACT_SELL) && (ManageState(state) || state == IBAR_RAISE_CASH))
        EnterPick(IBAR_PICK_SELL, kHostLineSell, IBAR_SLOT_SELL);
      else if (active && state == IBAR_TRADE_REVIEW)
        SendAsShown(ActionAnswerTrade{.accept = 0, .outcome = TRADE_OUTCOME_COUNTER});
      else if (active && state >= IBAR_JAIL_ROLL_PAY_CARD && state <= IBAR_JAIL_PAY)
        SendAsShown(ActionJailChoice{JAIL_CHOICE_PAY});
      else if (state == IBAR_SQUARE_ACTIONS && active && (flags & IBAR_ACT_SELL))
        SendLotAction(ACTION_SELL_BUILDING, ibar_selected_square, true);
      else if (state == IBAR_GAME_OVER) Send(ACTION_RESET_GAME, GAME_FirstLocalSeat());
      break;
    case IBAR_BUTTON_MORTGAGE:
      // The same button declines a purchase, picks the percentage tax, accepts a trade or uses a
      // jail card, depending on the state. Mortgaging is tested first, so a state added to that
      // test would hide the later meanings whenever mortgaging is on offer.
      if (active && (offered & IBAR_ACT_MORTGAGE) && (ManageState(state) || state == IBAR_RAISE_CASH))
        EnterPick(IBAR_PICK_MORTGAGE, kHostLineMortgage, IBAR_SLOT_MORTGAGE);
      else if (active && state == IBAR_BUY_OR_AUCTION) SendAsShown(ActionBuy{.buy = 0});
      else if (active && state == IBAR_INCOME_TAX) SendAsLocal(ActionIncomeTax{INCOME_TAX_PERCENT});
      else if (active && state == IBAR_TRADE_REVIEW)
        SendAsShown(ActionAnswerTrade{.accept = 1, .outcome = TRADE_OUTCOME_ACCEPTED});
      else if (active && (state == IBAR_JAIL_ROLL_PAY_CARD || state == IBAR_JAIL_PAY_CARD))
        SendAsLocal(ActionJailChoice{JAIL_CHOICE_CARD});
      else if (state == IBAR_SQUARE_ACTIONS && active && (flags & IBAR_ACT_MORTGAGE))
        SendLotAction(ACTION_TOGGLE_MORTGAGE, ibar_selected_square, true);
      break;
    case IBAR_BUTTON_MAIN:
      if (state == IBAR_GAME_OVER) {
        // Set before the box opens, so that Yes leads to the credits and not to a reset.
        quit_asked = 1;
        if (!quit_pending) HandleEscape();
        break;
      }
      // Done leaves any view of the bank's or a player's holdings for the game.
      if (state == IBAR_MANAGE || state == IBAR_VIEW_OTHER) {
        // Only the following flag changes here; no action goes to the host.
        ibar_follows_game = 1;
        break;
      }
      if (!active) break;
      switch (state) {
        case IBAR_ROLL:
          SendAsLocal(ACTION_ROLL);
          break;
        case IBAR_PICK_BUILD:
        case IBAR_PICK_SELL:
        case IBAR_PICK_MORTGAGE:
        case IBAR_PICK_UNMORTGAGE:
          LeavePick(true);
          break;
        case IBAR_RAISE_CASH:
          SendAsShown(ACTION_GO_BANKRUPT);
          break;
        case IBAR_END_TURN:
          SendAsLocal(ACTION_END_TURN);
          break;
        case IBAR_SQUARE_ACTIONS:
          // Selecting a square did not bring up a new status page, so none is shown again on
          // leaving.
          LeavePick(false);
          break;
        case IBAR_BUY_OR_AUCTION:
          SendAsShown(ActionBuy{.buy = 1});
          break;
        case IBAR_DRAW_CARD:
          SendAsLocal(ACTION_DRAW_CARD);
          break;
        case IBAR_JAIL_ROLL_PAY_CARD:
        case IBAR_JAIL_ROLL_PAY:
          SendAsLocal(ActionJailChoice{JAIL_CHOICE_ROLL});
          break;
        case IBAR_TRADE_REVIEW:
          SendAsShown(ActionAnswerTrade{.accept = 0, .outcome = TRADE_OUTCOME_REJECTED});
          break;
        case IBAR_RECEIVED_MORTGAGES:
          SendAsShown(ACTION_DONE_RECEIVED_LOTS);
          break;
        case IBAR_INCOME_TAX:
          SendAsShown(ActionIncomeTax{INCOME_TAX_FIXED});
          break;
        case IBAR_BUILDING_AUCTION_OFFER:
        case IBAR_BUILDING_AUCTION_OFFER_HOTELS:
          SendAsShown(ACTION_JOIN_BUILDING_AUCTION);
          break;
        default:
          break;
      }
      break;
    case IBAR_BUTTON_CAMERA:
      ibar_pressed_button = IBAR_SLOT_CAMERA;
      ibar_redraw = 1;
      UDIBAR_StepCamera();
      break;
    case IBAR_BUTTON_VIEW:
      // One button toggles between board and status panel; from the trade screen it goes to the
      // board.
      if ((screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_TRADE) && game_running) {
        ibar_pressed_button = IBAR_SLOT_SHOW_BOARD;
        UDBOARD_SetScreenMode(SCREEN_BOARD);
      } else if (screen_mode == SCREEN_BOARD) {
        ibar_pressed_button = IBAR_SLOT_SHOW_STATUS;
        UDBOARD_SetScreenMode(SCREEN_STATUS_PANEL);
      }
      break;
    default:
      break;
  }
}

void UDIBAR_ClickCard(int s) {
  if (s < 0 || s >= GAME_SQUARES) return;
  // In the ordinary states a click selects one of the player's own lots and shows what can be done
  // with it. In the pick and placement states the same click sends the request at once.
  switch (ibar_state) {
    case IBAR_ROLL:
    case IBAR_MANAGE:
    case IBAR_RAISE_CASH:
    case IBAR_END_TURN:
    case IBAR_BUY_OR_AUCTION:
    case IBAR_JAIL_ROLL_PAY_CARD:
    case IBAR_JAIL_ROLL_PAY:
    case IBAR_JAIL_PAY_CARD:
    case IBAR_JAIL_PAY: {
      // While the bar follows the game, ownership is checked against the player the game is
      // asking, who is also the one the bar is then pinned to.
      const int shown = ibar_follows_game ? ibar_requested_player : ibar_player;
      if (!GAME_IsSeat(shown) || mirror_game_state.lots[s].owner != shown) break;
      ibar_follows_game = 0;
      ibar_player = ibar_requested_player;
      // Set before the flags are updated, since they are worked out from the shown player and this
      // square.
      ibar_selected_square = s;
      UDIBAR_ShowIbarState(IBAR_SQUARE_ACTIONS);
      UDIBAR_UpdateLotActionFlags();
      break;
    }
    case IBAR_PICK_BUILD:
      SendLotAction(ACTION_BUILD, s, true);
      break;
    case IBAR_PICK_SELL:
    case IBAR_HOTEL_BREAK_UP:
      SendLotAction(ACTION_SELL_BUILDING, s, true);
      break;
    case IBAR_PICK_MORTGAGE:
    case IBAR_PICK_UNMORTGAGE:
      // One toggle serves both directions; the host gets no separate code for paying off.
      SendLotAction(ACTION_TOGGLE_MORTGAGE, s, true);
      break;
    case IBAR_RECEIVED_MORTGAGES:
      SendLotAction(ACTION_TOGGLE_MORTGAGE, s, false);
      break;
    case IBAR_PLACE_WON_BUILDING:
    case IBAR_PLACE_WON_HOTEL:
      SendLotAction(ACTION_BUILD, s, false);
      break;
    default:
      break;
  }
}

// Chooses whose holdings the bar shows. Clicking the player the game is asking returns the bar to
// following; another seat or the bank pins it there in a browsing state. In the front end and
// rules setup a click removes that player from the roster instead.
void UDIBAR_ClickPanel(int p) {
  if (screen_mode == SCREEN_FRONT_END || screen_mode == SCREEN_RULES_SETUP) {
    // Only a panel on show is removed; the bank has none here.
    if (p < GAME_SeatCount() && UDIBAR_PanelEnabled(p)) UDFRONT_RemoveRosterPlayer(p);
    return;
  }
  if (p == ibar_requested_player) {
    ibar_follows_game = 1;
  } else {
    ibar_follows_game = 0;
    UDIBAR_ShowIbarState(p == IBAR_BANK || UDIBAR_IsLocalHuman(p) ? IBAR_MANAGE : IBAR_VIEW_OTHER);
  }
  ibar_player = p;
}

// Takes one input message through numbered steps, in which an earlier step may consume it or
// rewrite it for the later ones. Space and a click on the dice become ordinary left clicks, so
// they share the button code in step 6.
void UDIBAR_HandleEvent(const LE_QUEUE_MessageRecord* message) {
  if (!message) return;
  // Worked on as a copy because steps 4 and 5 change it; the tab bars receive the changed version.
  LE_QUEUE_MessageRecord m = *message;
  // 1. Input stamps the idle clock; Escape opens or closes the box.
  if (m.type == UIMSG_LEFT_BUTTON_DOWN) UDBOARD_NoteInput();
  if (m.type == UIMSG_KEY_DOWN) {
    UDBOARD_NoteInput();
    if (m.a == kKeyEscape) {
      HandleEscape();
      return;
    }
  }
  // 2. The box's answers and its time-out.
  if (quit_popup_open) {
    const auto x = static_cast<int>(m.a), y = static_cast<int>(m.b);
    const bool click = m.type == UIMSG_LEFT_BUTTON_DOWN;
    // The bounds include both edges and start where the Yes and No pictures were placed, at
    // 299,183 and 419,183. Messages that do not answer the box go on to the steps below.
    if ((m.type == UIMSG_KEY_DOWN && m.a == kKeyYes) || (click && x >= 299 && x <= 381 && y >= 183 && y <= 219)) {
      UDIBAR_AnswerQuitPopup(true);
      return;
    }
    // The time-out is tested when a message arrives and counts as No, click sound included.
    if ((m.type == UIMSG_KEY_DOWN && m.a == kKeyNo) || (click && x >= 419 && x <= 501 && y >= 183 && y <= 219) ||
        Now() - quit_popup_tick >= IBAR_QUIT_TIMEOUT_TICKS) {
      UDIBAR_AnswerQuitPopup(false);
      return;
    }
  }
  // 3. Hover over the strip and the panels.
  if (m.type == UIMSG_MOUSE_MOVE && BarMode()) {
    const auto x = static_cast<int>(m.a), y = static_cast<int>(m.b);
    // Holds a square or -1, as CardAt returns it. The status panel leaves it alone, since this
    // strip has no pictures there.
    if (screen_mode != SCREEN_STATUS_PANEL) hovered_strip_lot = CardAt(x, y, false);
    hovered_panel = UDIBAR_PanelAt(x, y, GAME_SeatCount());
  }
  if (BarMode()) {
    // 4. Space is the main button, where the state shows one.
    if (m.type == UIMSG_KEY_DOWN && m.a == kKeySpace && MainButtonShown()) {
      const plat::Rect& r = UDIBAR_ButtonRects(ibar_state)[IBAR_BUTTON_MAIN];
      // A fresh record drops the key's leftover fields. The top left corner is used because Inside
      // counts those two edges as part of the button.
      m = LE_QUEUE_MessageRecord{};
      m.type = UIMSG_LEFT_BUTTON_DOWN;
      m.a = static_cast<std::uint32_t>(r.left);
      m.b = static_cast<std::uint32_t>(r.top);
    }
    // 5. The dice roll while the bar asks for a roll.
    if (ibar_state == IBAR_ROLL && m.type == UIMSG_LEFT_BUTTON_DOWN) {
      const auto x = static_cast<int>(m.a), y = static_cast<int>(m.b);
      // A click at 400,500, for example, goes on as 361,455, which passes the height test below
      // and enters the button search like any other click.
      if (x >= 390 && x <= 459 && y >= 483 && y <= 530) {
        m.a = 361;
        m.b = 455;
      }
    }
  }
  // 6. Buttons, cards and panels.
  bool card_hit = false;
  // Clicks above y 413 skip the bar and reach only the tab bars, and this applies to the rewritten
  // clicks too.
  if (m.type == UIMSG_LEFT_BUTTON_DOWN && static_cast<int>(m.b) >= 413 &&
      (screen_mode == SCREEN_FRONT_END || BarMode())) {
    const auto x = static_cast<int>(m.a), y = static_cast<int>(m.b);
    // All three searches finish before anything acts, because pressing a button can change the
    // state whose rectangles are searched.
    const int button = ButtonAt(x, y);
    const int card = CardAt(x, y, m.e == IBAR_FORWARDED_CLICK);
    const int panel = UDIBAR_PanelAt(x, y, GAME_SeatCount());
    if (button >= 0 || card >= 0 || panel >= 0) UDBOARD_NoteInput();
    card_hit = card >= 0;
    if (button >= 0) UDIBAR_PressButton(button);
    if (card >= 0) UDIBAR_ClickCard(card);
    // A panel beyond the seated players is ignored, except for the bank's.
    if (panel >= 0 && (panel == IBAR_BANK || panel < GAME_SeatCount())) UDIBAR_ClickPanel(panel);
  }
  // 7. The tab bars.
  UDTABS_HandleEvent(&m, card_hit);
}
