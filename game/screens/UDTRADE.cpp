// The trade screen's roles, flags and protocol: which trade notification
// changes what, and what the screen posts to the host. Seats from the host
// are checked before they index or shift anything.
#include "game/screens/UDTRADE.h"

#include "TrevLib/L_Input.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTRADEDraw.h"
#include "game/screens/UDTRADEInput.h"
#include "platform/log.h"
#include "platform/wstr.h"
#include "game/core/Seats.h"

// Keeps the state of one trade and moves it along as the host's notifications arrive.
// UDTRADE_StartTrade picks the seats for an offer made here, UDTRADE_Propose asks the host to open
// it, and OnEditor sends the stored items once the host names a local editor.
// UDTRADE_HandleTradeMessage passes each notification to a handler that updates the shared roles,
// flags and bar state. UDTRADE_Update notices the screen being entered or left and redraws it on a
// timer. UDTRADE_ResetOffer clears the roles along with the items, so seats must be assigned after
// it, not before.
std::int32_t trade_proposer = TRADE_NO_SEAT;
std::int32_t trade_partner = TRADE_NO_SEAT;
std::int32_t trade_sender_seat = TRADE_NO_SENDER;
std::int32_t trade_pair_code = TRADE_NO_PAIR;
std::int32_t trade_offer_editable = 1;
std::int32_t trade_locked = 0;
std::int32_t trade_screen_hidden = 1;
std::int32_t trade_proposer_is_computer = 0;
std::int32_t trade_buttons_lit = 0;
std::int32_t trade_host_shown = 0;
std::int32_t trade_proposed_here = 0;
std::uint32_t trade_last_nudge_tick = 0;
std::uint32_t trade_last_redraw_tick = 0;
std::int32_t trade_last_line = 0, trade_lines_played = 0;
std::int32_t trade_cash_values[TRADE_CASH_PLATES] = {};
std::int32_t trade_active_side = 0;
std::int32_t trade_picker_count = 0;
std::int32_t trade_picker_lots = 0;
std::int32_t trade_partner_list_open = 0, trade_keypad_open = 0;
std::int32_t trade_picker_mode[TRADE_PICKERS] = {};

namespace {

constexpr std::int32_t kOutcomeCounter = TRADE_OUTCOME_COUNTER;

// The seat test comes first because it guards the array index. A square above SQUARE_JAIL marks a
// seat that is out of the game.
bool Plays(int seat) {
  return GAME_IsSeat(seat) && seat < GAME_SeatCount() && mirror_game_state.seats[seat].square <= SQUARE_JAIL;
}
bool LocalHuman(std::int32_t seat) { return GAME_IsSeat(seat) && local_human_seats[seat] != 0; }
// False for TRADE_NO_SEAT, as LocalHuman is too, so a negated test such as !LocalHuman(seat) also
// holds when there is no seat at all.
bool Computer(std::int32_t seat) { return GAME_IsSeat(seat) && mirror_game_state.seats[seat].kind != SEAT_KIND_HUMAN; }
std::uint32_t Now() { return timers_clock.load(); }

void PlayLine(int line) {
  UDSOUND_PlayHostLine(line, TRADE_VOICE_MODE);
  trade_last_line = line;
  ++trade_lines_played;
}

// Proposer 2 and partner 4 give 24. Both roles must be set before the call.
void SetPair() { trade_pair_code = trade_proposer * TRADE_PAIR_FACTOR + trade_partner; }

// Every stored item is sent from the seat that edits now.
void ResendFrom(std::int32_t seat) {
  for (int i = 0; i < trade_item_count; ++i) trade_items[i].from = static_cast<std::uint8_t>(seat);
}

void ClosePopups(bool keep_viewing_pickers) { UDTRADE_ClosePopups(keep_viewing_pickers); }

void ButtonsUnlit() { trade_buttons_lit = 0; }

void BackToBoard() {
  trade_sender_seat = TRADE_NO_SENDER;
  UDTRADE_ResetOffer();
  trade_proposer = trade_partner = TRADE_NO_SEAT;
  ibar_pressed_button = IBAR_SLOT_SHOW_BOARD;
  UDBOARD_SetScreenMode(SCREEN_BOARD);
}

// The other seats still in the game.
int OtherPlayers(int seat, int* only) {
  // The out parameter ends as the last seat found, so it identifies the partner only when the
  // count is 1; with a count of 0 it is left untouched.
  int n = 0;
  for (int s = 0; s < GAME_SeatCount(); ++s) {
    if (s == seat || !Plays(s)) continue;
    ++n;
    *only = s;
  }
  return n;
}

void OnOpen(const GameMessage& m) {
  const auto open = GAME_Read<NotifyTradeOpen>(m);
  if (!GAME_IsSeat(open.proposer)) return;
  trade_locked = 1;
  // Only the first opening switches the screen and the bar; one that arrives while a host trade is
  // already shown just resets the roles below.
  if (!trade_host_shown) {
    LOG_Info("%s opens a trade", plat::WideToUtf8(mirror_game_state.seats[open.proposer].name).c_str());
    UDIBAR_SetIbarState(IBAR_IDLE, open.proposer);
    UDBOARD_SetScreenMode(SCREEN_TRADE);
    trade_proposer_is_computer = Computer(open.proposer) ? 1 : 0;
  }
  // Another machine's or a computer player's offer: the host sends its items.
  if (!LocalHuman(open.proposer)) UDTRADE_ResetOffer();
  // Assigned after the reset above, which would clear them. The partner stays unknown until OnItem
  // reads it from the first item that involves the proposer.
  trade_proposer = trade_sender_seat = open.proposer;
  trade_partner = TRADE_NO_SEAT;
  trade_offer_editable = 0;
  trade_host_shown = 1;
}

void OnItem(GameMessage* m) {
  const auto item = GAME_Read<TradeItemValues>(*m);
  if (!GAME_IsSeat(item.giver) || !GAME_IsSeat(item.receiver)) return;
  UDTRADE_StoreTradeItem(m);
  // The partner is whichever side of the item is not the proposer: with proposer 2, an item from 4
  // to 2 makes 4 the partner and the pair code 24. An item that names the proposer on neither side
  // leaves the partner as it was.
  if (item.giver == trade_proposer) trade_partner = item.receiver;
  else if (item.receiver == trade_proposer) trade_partner = item.giver;
  if (GAME_IsSeat(trade_proposer) && GAME_IsSeat(trade_partner)) {
    SetPair();
    UDIBAR_SetIbarState(IBAR_IDLE, trade_partner);
  }
  UDTRADE_Redraw();
}

void OnEditor(const GameMessage& m) {
  const auto editor = GAME_Read<NotifyTradeEditor>(m).editor;
  if (!GAME_IsSeat(editor)) return;
  // An editor other than the known proposer means a counter-offer. The same editor, or the first
  // one named while there is no proposer, skips this block.
  if (trade_proposer != TRADE_NO_SEAT && trade_proposer != editor) {
    LOG_Info("%s makes a counter-offer", plat::WideToUtf8(mirror_game_state.seats[editor].name).c_str());
    UDIBAR_RecordCounterOffer(editor);
    ResendFrom(editor);
    ButtonsUnlit();
    trade_locked = 1;
  }
  trade_proposer = trade_sender_seat = editor;
  GAME_SelectLocalPlayer(editor);
  // An editor named again ends the review: its answers leave the bar rather
  // than pass to the current seat's (a person's, who is not deciding).
  if (ibar_requested_state == IBAR_TRADE_REVIEW) ibar_requested_state = IBAR_IDLE;
  ibar_requested_player = mirror_game_state.current_seat;
  ibar_player = editor;
  // The second half of UDTRADE_Propose. The flag is cleared before posting so that a repeated
  // editor notification can't send the offer twice, and the items go ahead of the submission that
  // refers to them.
  if (LocalHuman(editor) && trade_proposed_here) {
    trade_proposed_here = 0;
    UDTRADE_SendTradeItems();
    NET_Post(static_cast<std::uint8_t>(editor), SEAT_HOST, ActionSubmitTrade{.step = SUBMIT_TRADE_SUBMIT, .seat = 1});
  }
}

// Tests and also restarts the interval, so call it once per notification. The unsigned difference
// stays right when the clock wraps; a gap of exactly 5000 ms is not yet due, 5001 is.
bool NudgeDue() {
  const std::uint32_t now = Now();
  if (now - trade_last_nudge_tick <= TRADE_NUDGE_MS) return false;
  trade_last_nudge_tick = now;
  return true;
}

void OnReview(const GameMessage& m) {
  const auto review = GAME_Read<NotifyTradeReview>(m);
  ClosePopups(true);
  ButtonsUnlit();
  // Partner 3 gives the mask 8; without a partner the mask is 0 and offers no seat to select.
  GAME_SelectLocalPlayerInMask(GAME_IsSeat(trade_partner) ? 1u << trade_partner : 0u);
  if (local_player < GAME_MAX_SEATS) {
    LOG_Info("%s is asked to answer a trade", plat::WideToUtf8(mirror_game_state.seats[local_player].name).c_str());
    if (NudgeDue()) {
      if (Computer(trade_proposer)) PlayLine(TRADE_LINE_COMPUTER_WAITS);
      else if (!LocalHuman(trade_proposer) && LocalHuman(trade_partner)) PlayLine(TRADE_LINE_PERSON_WAITS);
    }
    UDIBAR_SetIbarState(IBAR_TRADE_REVIEW, local_player);
    ibar_player = trade_partner;
    UDIBAR_ShowIbarState(IBAR_TRADE_REVIEW);
    return;
  }
  // NudgeDue runs first, so the interval restarts even when the players are not both computers and
  // no line is played.
  if (NudgeDue() && Computer(trade_proposer) && Computer(trade_partner)) PlayLine(TRADE_LINE_COMPUTER_WAITS);
  const auto mask = static_cast<std::uint32_t>(review.deciding_mask);
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    // Shifts first, then masks: 12 (binary 1100) stops at seat 2. Only the lowest deciding seat is
    // shown on the bar.
    if (mask >> s & 1) {
      UDIBAR_SetIbarState(IBAR_TRADE_REVIEW, s);
      break;
    }
  }
}

void OnClosed(const GameMessage& m) {
  const auto outcome = GAME_Read<NotifyTradeClosed>(m).outcome;
  trade_host_shown = 0;
  trade_proposed_here = 0;
  if (outcome == kOutcomeCounter) {
    // Copied because trade_partner is overwritten below, by the swap or by the reset in
    // BackToBoard.
    const std::int32_t partner = trade_partner;
    trade_sender_seat = partner;
    if (LocalHuman(partner) && GAME_IsSeat(trade_proposer)) {
      // The partner counters here: the offer stays with the sides swapped.
      ResendFrom(partner);
      // Proposer 1 and partner 3 become 3 and 1, so the pair code goes from 13 to 31. The items
      // are kept, so UDTRADE_OfferSetUp stays true and UDTRADE_Update doesn't start a fresh trade
      // over them.
      trade_partner = trade_proposer;
      trade_proposer = partner;
      SetPair();
      UDBOARD_SetScreenMode(SCREEN_TRADE);
      ibar_pressed_button = IBAR_SLOT_TRADE;
      ButtonsUnlit();
    } else {
      BackToBoard();
      UDTRADE_Redraw();
    }
  } else {
    if (outcome == TRADE_OUTCOME_ACCEPTED) PlayLine(TRADE_LINE_ACCEPTED);
    if (outcome == TRADE_OUTCOME_REJECTED) PlayLine(TRADE_LINE_REJECTED);
    BackToBoard();
    UDTRADE_Redraw();
  }
  // Every outcome ends here: editing is unlocked and the bar returns to the current seat, even
  // when a local counter-offer keeps the trade screen up.
  trade_offer_editable = 1;
  trade_proposer_is_computer = 0;
  UDIBAR_SetIbarState(IBAR_IDLE, mirror_game_state.current_seat);
  trade_locked = 0;
  ibar_follows_game = 1;
  ibar_player = mirror_game_state.current_seat;
}

void OnResult(const GameMessage& m) {
  const auto result = GAME_Read<NotifyActionResult>(m);
  if (result.action == ACTION_RESET_GAME) {
    trade_host_shown = trade_proposed_here = 0;
    trade_sender_seat = TRADE_NO_SENDER;
    UDTRADE_ResetOffer();
    trade_proposer = trade_partner = TRADE_NO_SEAT;
  } else if (result.action == ACTION_OPEN_TRADE) {
    if (!result.accepted) {
      // A refusal for another seat must not cancel an offer that is waiting to be sent from here.
      if (result.seat == trade_sender_seat) trade_proposed_here = 0;
      if (LocalHuman(result.seat)) UDSOUND_PlayErrorSound();
    } else {
      ClosePopups(false);
      ButtonsUnlit();
    }
  }
}

}  // namespace

void UDTRADE_Init() {
  trade_proposer = trade_partner = TRADE_NO_SEAT;
  trade_sender_seat = TRADE_NO_SENDER;
  trade_pair_code = TRADE_NO_PAIR;
  trade_offer_editable = 1;
  trade_locked = trade_proposer_is_computer = trade_buttons_lit = trade_host_shown = trade_proposed_here = 0;
  trade_screen_hidden = 1;
  trade_last_nudge_tick = trade_last_redraw_tick = 0;
  trade_last_line = trade_lines_played = 0;
  ClosePopups(false);
  UDTRADE_CreateDrawing();
  UDTRADE_InitPartnerList();
  UDTRADE_InitCashEntry();
  UDTRADE_InitPickers();
  UDTRADE_InitStacks();
  // Last, because the reset ends in a redraw, which uses the drawing and stacks set up above.
  UDTRADE_ResetOffer();
}

void UDTRADE_Shutdown() {
  UDTRADE_ShutdownInput();
  UDTRADE_FreeDrawing();
}

void UDTRADE_Update() {
  UDTRADE_StepSlide();
  // trade_screen_hidden still being set marks the first update after the screen is entered. A new
  // trade starts only if no computer's or host's trade is up and no offer was left set up here.
  if (screen_mode == SCREEN_TRADE && trade_screen_hidden) {
    if (!trade_proposer_is_computer && !trade_host_shown && !UDTRADE_OfferSetUp()) UDTRADE_StartTrade();
    trade_screen_hidden = 0;
    trade_proposer_is_computer = 0;
  } else if (screen_mode == SCREEN_TRADE) {
    const std::uint32_t now = Now();
    if (now - trade_last_redraw_tick >= TRADE_REDRAW_MS) {
      trade_last_redraw_tick = now;
      UDTRADE_Redraw();
    }
  } else {
    ClosePopups(false);
    // Redraws once on leaving; off the trade screen UDTRADE_DrawOffer works from an empty view,
    // which clears what was shown.
    if (!trade_screen_hidden) {
      UDTRADE_Redraw();
      trade_screen_hidden = 1;
    }
  }
}

void UDTRADE_HandleTradeMessage(const GameMessage* m) {
  if (!m) return;
  switch (m->code) {
    case NOTIFY_TRADE_OPEN:
      OnOpen(*m);
      break;
    case NOTIFY_TRADE_ITEM: {
      // A copy, because storing may lower a deal's uses in the item it is given, and the incoming
      // message is const.
      GameMessage item = *m;
      OnItem(&item);
      break;
    }
    case NOTIFY_TRADE_EDITOR:
      OnEditor(*m);
      break;
    case NOTIFY_TRADE_REVIEW:
      OnReview(*m);
      break;
    case NOTIFY_TRADE_CLOSED:
      OnClosed(*m);
      break;
    case NOTIFY_ACTION_RESULT:
      OnResult(*m);
      break;
    default:
      break;
  }
}

int UDTRADE_FindTradingPlayer() {
  const int n = GAME_SeatCount();
  if (n <= 0) return TRADE_NO_SEAT;
  int start = ibar_player;
  if (start >= n) start = n - 1;
  if (start < 0) start = 0;
  for (int k = 0; k < n; ++k) {
    // The remainder of a negative number is negative in C++, hence the added n. With 4 seats and
    // start 1 the order is 1, 0, 3, 2.
    const int s = ((start - k) % n + n) % n;
    if (local_human_seats[s] && mirror_game_state.seats[s].square <= SQUARE_JAIL) return s;
  }
  return TRADE_NO_SEAT;
}

void UDTRADE_StartTrade() {
  // The game's copy drops a finished trade's marks when the host opens the next.
  trade_locked = 0;
  UDTRADE_ResetOffer();
  const int proposer = UDTRADE_FindTradingPlayer();
  if (proposer == TRADE_NO_SEAT) {
    BackToBoard();
    return;
  }
  trade_sender_seat = trade_proposer = proposer;
  trade_partner = TRADE_NO_SEAT;
  int only = TRADE_NO_SEAT;
  const int others = OtherPlayers(proposer, &only);
  if (others == 0) {
    // Nobody to trade with.
    BackToBoard();
    return;
  }
  // Counts the seats of the game, not those still playing: in a three-seat game with one player
  // out, the list opens even though one partner is left.
  if (GAME_SeatCount() <= 2) {
    trade_partner = only;
    SetPair();
    trade_cash_values[TRADE_CASH_PARTNER] = trade_cash_values[TRADE_CASH_PARTNER_OFFERS] = 0;
    PlayLine(TRADE_LINE_PARTNER_SET);
    UDTRADE_Redraw();
  } else {
    // No partner yet, so the code carries TRADE_NO_SEAT in its place: proposer 2 gives 26.
    trade_pair_code = proposer * TRADE_PAIR_FACTOR + TRADE_NO_SEAT;
    UDTRADE_Redraw();
    UDTRADE_OpenPartnerList();
  }
}

void UDTRADE_ResetOffer() {
  // Only the count is cleared; old entries stay in trade_items but lie beyond the count and are
  // not read.
  trade_item_count = 0;
  trade_sender_seat = TRADE_NO_SENDER;
  trade_proposer = trade_partner = TRADE_NO_SEAT;
  trade_pair_code = TRADE_NO_PAIR;
  for (std::int32_t& v : trade_cash_values) v = 0;
  trade_picker_count = 0;
  trade_picker_lots = 0;
  trade_active_side = 0;
  UDTRADE_Redraw();
}

void UDTRADE_Propose() {
  if (!GAME_IsSeat(trade_sender_seat) || trade_item_count == 0) return;
  // Set before the post so that the answer finds it. Only the opening request goes out here;
  // OnEditor sends the items.
  trade_proposed_here = 1;
  constexpr std::int32_t kOpen = 1;
  NET_PostMessage(ACTION_OPEN_TRADE, static_cast<std::uint8_t>(trade_sender_seat), SEAT_HOST, kOpen, 0, 0, 0, nullptr,
                  0, nullptr);
}

bool UDTRADE_OfferSetUp() {
  return trade_sender_seat != TRADE_NO_SENDER && GAME_IsSeat(trade_proposer) && GAME_IsSeat(trade_partner) &&
         trade_item_count != 0;
}

void UDTRADE_Redraw() {
  // Leaves the screen when either party is out of the game. BackToBoard redraws through
  // UDTRADE_ResetOffer, but the roles are cleared by then, so this test fails on the nested call
  // and the recursion stops.
  if (screen_mode == SCREEN_TRADE && GAME_IsSeat(trade_proposer) && GAME_IsSeat(trade_partner) &&
      (mirror_game_state.seats[trade_proposer].square > SQUARE_JAIL ||
       mirror_game_state.seats[trade_partner].square > SQUARE_JAIL))
    BackToBoard();
  UDTRADE_InputRedraw();
  UDTRADE_DrawOffer();
}

void UDTRADE_DrawOffer() {
  // Computing the view can also drop settled deal items, so trade_item_count may shrink during a
  // draw. The cash plates below are overwritten from the view each time and are all 0 off the
  // trade screen.
  trade_view = screen_mode == SCREEN_TRADE ? UDTRADE_ComputeView() : TradeView{};
  trade_cash_values[TRADE_CASH_PROPOSER] = trade_view.cash_after[0];
  trade_cash_values[TRADE_CASH_PARTNER] = trade_view.cash_after[1];
  trade_cash_values[TRADE_CASH_PROPOSER_OFFERS] = trade_view.cash_offered[0];
  trade_cash_values[TRADE_CASH_PARTNER_OFFERS] = trade_view.cash_offered[1];
  // A deed the offer's change brought under the resting pointer pops up too.
  UDTRADE_HoverDeed(mouse_x, mouse_y);
  UDTRADE_DrawScreen();
}
