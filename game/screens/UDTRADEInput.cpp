// The trade screen's input: presses and characters in screen mode 7 become
// changes of the stored offer, open the partner list, the cash keypad and
// the deal pickers, and send the proposal.
#include "game/screens/UDTRADEInput.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTRADEDraw.h"
#include "game/core/Seats.h"
#include "game/screens/UDBITMAPS.h"

// Routes each mouse or key event of the trade screen to one taker: the partner list first, then
// the cash keypad, then an open deal picker, and last the hot spots and deeds. Edits go through
// Store and RemoveFirst into the shared trade_items, presses on holdings and offers are tested
// against trade_view, and trade_cash_values holds the amounts on show. Popup state lives in
// globals that the open, input and close functions share. The keypad closes in two steps: accept
// or cancel marks it as closing, and UDTRADE_InputRedraw shuts it once the pressed picture has
// ended.
const TradeRect trade_hot_spots[TRADE_SPOTS][2] = {
    {{19, 395, 52, 425}, {9, 425, 61, 440}},       // cash, proposer
    {{619, 395, 652, 425}, {609, 425, 661, 440}},  // cash, partner
    {{219, 358, 252, 388}, {209, 388, 261, 403}},  // offered cash, proposer
    {{419, 358, 452, 388}, {409, 388, 461, 403}},  // offered cash, partner
    {{7, 197, 101, 220}, {0, 0, 0, 0}},            // new future-rent deal
    {{104, 197, 198, 220}, {0, 0, 0, 0}},          // new immunity deal
    {{202, 420, 303, 450}, {0, 0, 0, 0}},          // propose
    {{306, 420, 407, 450}, {0, 0, 0, 0}},          // cancel
};
// Indexed by deck, then by TradeButtonPlace. The second deck repeats the first 25 units lower, and
// the partner's holdings repeat the proposer's 600 units to the right.
const TradeRect trade_jail_card_rects[GAME_DECKS][TRADE_PLACES] = {
    {{66, 395, 99, 414}, {666, 395, 699, 414}, {266, 358, 299, 377}, {466, 358, 499, 377}},
    {{66, 420, 99, 439}, {666, 420, 699, 439}, {266, 383, 299, 402}, {466, 383, 499, 402}},
};
// Indexed by picker, then by the same places as the jail cards, so the row order must stay that of
// the picker constants.
const TradeRect trade_deal_button_rects[TRADE_PICKERS][TRADE_PLACES] = {
    {{104, 398, 165, 413}, {704, 398, 765, 413}, {304, 361, 365, 376}, {504, 361, 565, 376}},  // future rent
    {{104, 422, 165, 437}, {704, 422, 765, 437}, {304, 385, 365, 400}, {504, 385, 565, 400}},  // immunity
};
// Each ownable square stands here once. UDTRADE_HitTestDeedStacks walks only this table, so a
// square left out could not be pressed or hovered, and a changed order changes which of two
// overlapping deeds wins.
const int trade_stack_order[TRADE_OWNABLE_SQUARES] = {5,  15, 25, 35, 12, 28, 1,  3,  6,  8,  9,  11, 13, 14,
                                                      16, 18, 19, 21, 23, 24, 26, 27, 29, 31, 32, 34, 37, 39};
// In the order of TradeKeypadButton, since the index of the rectangle hit is used as the key. The
// rows meet at y 43 without overlapping: the bottom edge is exclusive, so 43 belongs to the lower
// row.
const TradeRect trade_keypad_rects[TRADE_KEYS] = {
    {7, 10, 31, 43},    {32, 10, 56, 43},   {57, 10, 81, 43}, {82, 10, 106, 43}, {107, 10, 131, 43},
    {132, 10, 156, 43}, {157, 10, 183, 43}, {7, 43, 57, 59},  {68, 43, 118, 59}, {129, 43, 179, 59},
};
// Indexed by the first seven keys, which therefore must stay ahead of accept, clear and cancel in
// TradeKeypadButton.
const std::int32_t trade_keypad_amounts[TRADE_KEY_AMOUNTS] = {500, 100, 50, 20, 10, 5, 1};


std::int32_t trade_partner_picked = -1;
// Relative to the list's top left corner, indexed by seat and not by row. A seat without a row
// keeps an empty rectangle, which contains no point.
TradeRect trade_partner_rects[GAME_MAX_SEATS] = {};
LE_DATA_DataId trade_partner_bitmap = LED_EI;

std::int32_t trade_keypad_value = 0;
std::int32_t trade_keypad_x = TRADE_KEYPAD_MARGIN, trade_keypad_y = TRADE_KEYPAD_Y;
// Nonzero from accept or cancel until the pressed picture ends. The keypad is still drawn and open
// then, but no longer takes input.
std::int32_t trade_keypad_closing = 0;
// The offered cash of both sides as it stood when the keypad opened, for cancel to bring back.
std::int32_t trade_keypad_remembered[TRADE_SIDES] = {};

namespace {

constexpr std::uint32_t kTextGrey = 0xDCDCDC;  // RGB 220, 220, 220
// Squares must stay below 100 for the hit to split cleanly: 239 is area 2, square 39.
constexpr int kLotArea = 100;                  // hit = area x 100 + square
constexpr int kTokenBoxW = 44, kTokenBoxH = 28, kTokenBoxX = 126;
// A row's hot rectangle reaches from 5 above its top to 24 below. Row 1 has top 32 and answers y
// 27 to 55, row 2 answers 59 to 87, and the three units between pick nobody.
constexpr int kListRowX = 5, kListRowTop = 4, kListTitleY = 12, kListHotRight = 179, kListHotAbove = 5,
              kListHotBelow = 24;
constexpr int kListPoints = 8, kListWeight = 400;
constexpr int kNoSeat = TRADE_NO_SEAT;

// The range tests come first because the seat indexes the array. A seat whose square lies beyond
// SQUARE_JAIL counts as out of the game and can't be a partner.
bool InGame(int seat) {
  return GAME_IsSeat(seat) && seat < GAME_SeatCount() && mirror_game_state.seats[seat].square <= SQUARE_JAIL;
}
std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

std::int32_t SeatOfSide(int side) { return side == TRADE_SIDE_PROPOSER ? trade_proposer : trade_partner; }

// Builds the same kind of message that would carry a trade item to the host, but hands it straight
// to the local store; nothing is sent here.
void Store(std::int32_t giver, std::int32_t receiver, std::int32_t kind, std::int32_t value) {
  GameMessage m = GAME_Make(ACTION_SET_TRADE_ITEM, static_cast<std::uint8_t>(trade_sender_seat), SEAT_HOST,
                            TradeItemValues{.giver = giver, .receiver = receiver, .kind = kind, .value = value});
  UDTRADE_StoreTradeItem(&m);
}

// Removes the first stored item of the kind (and value, when value >= 0); true when one went.
bool RemoveFirst(std::int32_t kind, std::int32_t value) {
  for (int i = 0; i < trade_item_count; ++i) {
    const auto v = GAME_Read<TradeItemValues>(trade_items[i]);
    // Only a negative value means any. Zero is matched exactly, because deck 0 is a real jail card
    // value.
    if (v.kind == kind && (value < 0 || v.value == value)) {
      // Returning at once matters: the removal changes the list this loop is indexing.
      UDTRADE_RemoveTradeItem(i);
      return true;
    }
  }
  return false;
}

// For spots with one rectangle the second is all zeros, and it never matches because Contains
// needs x below right, here 0, as well as x at or above 0.
bool Inside(const TradeRect (&spot)[2], int x, int y) { return spot[0].Contains(x, y) || spot[1].Contains(x, y); }

// Drops the whole offer and returns to the board. The offer and both parties are cleared before
// the redraw, so the redraw works from the emptied state.
void Leave() {
  UDSOUND_PlayClickSound();
  trade_sender_seat = TRADE_NO_SENDER;
  UDTRADE_ResetOffer();
  trade_proposer = trade_partner = kNoSeat;
  UDTRADE_Redraw();
  ibar_pressed_button = IBAR_SLOT_SHOW_BOARD;
  UDBOARD_SetScreenMode(SCREEN_BOARD);
}

// The offered cash of a side taken back: the first cash item it gives gets 0.
void TakeBackCash(int side) {
  const std::int32_t seat = SeatOfSide(side);
  for (int i = 0; i < trade_item_count; ++i) {
    auto v = GAME_Read<TradeItemValues>(trade_items[i]);
    if (v.kind != TRADE_ITEM_CASH || v.giver != seat) continue;
    v.value = 0;
    GAME_WriteValues(&trade_items[i], trade_items[i].code, v);
    trade_cash_values[side == TRADE_SIDE_PROPOSER ? TRADE_CASH_PROPOSER_OFFERS : TRADE_CASH_PARTNER_OFFERS] = 0;
    return;
  }
}

// A deed among the holdings is offered to the other party; a deed in an offer area is taken back
// out. The square comes from the hit test, so it is an ownable one.
void PressDeed(int hit) {
  const int area = hit / kLotArea, square = hit % kLotArea;
  if (area == TRADE_AREA_PROPOSER_HOLDS || area == TRADE_AREA_PARTNER_HOLDS) {
    const bool proposer_side = area == TRADE_AREA_PROPOSER_HOLDS;
    // The bit must still be set in the lots this side has after the trade. A deed drawn among the
    // holdings without that bit is not stored as an offer.
    const std::int32_t after = trade_view.lots_after[proposer_side ? 0 : 1];
    if (after & lot_bit_table[square]) {
      trade_slide_request = square;
      Store(mirror_game_state.lots[square].owner, proposer_side ? trade_partner : trade_proposer, TRADE_ITEM_LOT,
            square);
    }
  } else {
    RemoveFirst(TRADE_ITEM_LOT, square);
    trade_slide_request = square;
  }
  UDTRADE_Redraw();
}

// The jail cards: a press on a holding offers the card, on an offer takes it back.
void PressJailCard(int deck, int x, int y) {
  std::int32_t& state = trade_view.jail_card_state[deck];
  const TradeRect* r = trade_jail_card_rects[deck];
  if ((state & TRADE_HELD_BY_PROPOSER) && r[TRADE_PLACE_PROPOSER_HOLDS].Contains(x, y)) {
    state = TRADE_OFFERED_BY_PROPOSER;
    Store(trade_proposer, trade_partner, TRADE_ITEM_JAIL_CARD, deck);
  } else if ((state & TRADE_HELD_BY_PARTNER) && r[TRADE_PLACE_PARTNER_HOLDS].Contains(x, y)) {
    state = TRADE_OFFERED_BY_PARTNER;
    Store(trade_partner, trade_proposer, TRADE_ITEM_JAIL_CARD, deck);
  } else if ((state & TRADE_OFFERED_BY_PROPOSER) && r[TRADE_PLACE_PROPOSER_OFFERS].Contains(x, y)) {
    state = TRADE_HELD_BY_PROPOSER;
    RemoveFirst(TRADE_ITEM_JAIL_CARD, deck);
  } else if ((state & TRADE_OFFERED_BY_PARTNER) && r[TRADE_PLACE_PARTNER_OFFERS].Contains(x, y)) {
    state = TRADE_HELD_BY_PARTNER;
    RemoveFirst(TRADE_ITEM_JAIL_CARD, deck);
  }
}

// The deal buttons of the holdings (hand a live deal over) and of the offers
// (take a granted deal out).
void PressDealButtons(int picker, int x, int y) {
  // Future rent and immunity keep separate flag words. A button answers only while its bit is set
  // there, so a press on the place of an absent button does nothing.
  const std::int32_t flags =
      trade_view.deal_flags[picker == TRADE_PICKER_FUTURE_RENT ? TRADE_FLAGS_FUTURE_RENT : TRADE_FLAGS_IMMUNITY];
  const TradeRect* r = trade_deal_button_rects[picker];
  struct Button {
    int place;
    std::int32_t bit;
    DealPickerMode mode;
    int side;
  };
  static constexpr Button kButtons[] = {
      {TRADE_PLACE_PROPOSER_HOLDS, TRADE_HELD_BY_PROPOSER, DEAL_PICKER_HAND_OVER, TRADE_SIDE_PROPOSER},
      {TRADE_PLACE_PARTNER_HOLDS, TRADE_HELD_BY_PARTNER, DEAL_PICKER_HAND_OVER, TRADE_SIDE_PARTNER},
      {TRADE_PLACE_PROPOSER_OFFERS, TRADE_OFFERED_BY_PROPOSER, DEAL_PICKER_TAKE_OUT, TRADE_SIDE_PROPOSER},
      {TRADE_PLACE_PARTNER_OFFERS, TRADE_OFFERED_BY_PARTNER, DEAL_PICKER_TAKE_OUT, TRADE_SIDE_PARTNER},
  };
  for (const Button& b : kButtons) {
    if (!(flags & b.bit) || !r[b.place].Contains(x, y)) continue;
    // The holdings' buttons open only a closed picker.
    if (b.mode == DEAL_PICKER_HAND_OVER && trade_picker_open[picker]) continue;
    // The mode has to be set before the call, since UDTRADE_ShowPicker opens or redraws the picker
    // in whatever mode is current.
    trade_picker_mode[picker] = b.mode;
    UDTRADE_ShowPicker(picker, b.side);
    return;
  }
}

void Propose() {
  // Tested before the buttons' state, so a one-sided offer gets the spoken line even while the
  // propose button is unlit. A complete offer with unlit buttons is ignored silently.
  if (!UDTRADE_OfferGivesAndGets()) {
    UDSOUND_PlayHostLine(TRADE_LINE_BOTH_MUST_GIVE, TRADE_VOICE_MODE);
    trade_last_line = TRADE_LINE_BOTH_MUST_GIVE;
    ++trade_lines_played;
    return;
  }
  if (!trade_buttons_lit) return;
  UDSOUND_PlayClickSound();
  UDTRADE_Propose();
}

// Reached only when no partner list, active keypad or picker has taken the event. The tests run
// one after another and not as alternatives; cancel comes last because Leave wipes the offer the
// others work on.
void EditingPress(int x, int y) {
  if (!trade_keypad_open || trade_keypad_closing) {
    if (Inside(trade_hot_spots[TRADE_SPOT_CASH_PROPOSER], x, y)) UDTRADE_OpenCashEntry(TRADE_SIDE_PROPOSER);
    else if (Inside(trade_hot_spots[TRADE_SPOT_CASH_PARTNER], x, y)) UDTRADE_OpenCashEntry(TRADE_SIDE_PARTNER);
  }
  if (!trade_keypad_open || trade_keypad_closing) {
    if (Inside(trade_hot_spots[TRADE_SPOT_OFFERED_PROPOSER], x, y)) TakeBackCash(TRADE_SIDE_PROPOSER);
    else if (Inside(trade_hot_spots[TRADE_SPOT_OFFERED_PARTNER], x, y)) TakeBackCash(TRADE_SIDE_PARTNER);
  }
  // While a deed is still sliding, presses on deeds are ignored, so a second move can't start
  // before the first has ended.
  if (trade_slide_step == TRADE_SLIDE_NONE) {
    const int hit = UDTRADE_HitTestDeedStacks(x, y);
    if (hit >= 0) PressDeed(hit);
  }
  for (int deck = 0; deck < GAME_DECKS; ++deck) PressJailCard(deck, x, y);
  for (int picker = 0; picker < TRADE_PICKERS; ++picker) PressDealButtons(picker, x, y);
  // The house rules gate only the starting of new deals. The buttons for handing over or taking
  // out deals follow the deal flags instead.
  const HouseRules& rules = mirror_game_state.rules;
  if (rules.future_rent_deals && Inside(trade_hot_spots[TRADE_SPOT_NEW_FUTURE_RENT], x, y)) {
    trade_picker_mode[TRADE_PICKER_FUTURE_RENT] = DEAL_PICKER_START;
    UDTRADE_ShowPicker(TRADE_PICKER_FUTURE_RENT, TRADE_SIDE_PARTNER);
    UDSOUND_PlayClickSound();
  }
  if (rules.immunity_deals && Inside(trade_hot_spots[TRADE_SPOT_NEW_IMMUNITY], x, y)) {
    trade_picker_mode[TRADE_PICKER_IMMUNITY] = DEAL_PICKER_START;
    UDTRADE_ShowPicker(TRADE_PICKER_IMMUNITY, TRADE_SIDE_PARTNER);
    UDSOUND_PlayClickSound();
  }
  if (Inside(trade_hot_spots[TRADE_SPOT_PROPOSE], x, y)) Propose();
  if (Inside(trade_hot_spots[TRADE_SPOT_CANCEL], x, y)) Leave();
}

// A host trade shown: only the offers' deal buttons answer, for viewing.
void ViewingPress(int x, int y) {
  struct Button {
    int picker, place;
    std::int32_t bit;
    int side;
  };
  // Pairs each button's place with the flag bit that shows it. Both pickers share the table, so
  // the flag word is chosen per entry inside the loop.
  static constexpr Button kButtons[] = {
      {TRADE_PICKER_FUTURE_RENT, TRADE_PLACE_PROPOSER_OFFERS, TRADE_OFFERED_BY_PROPOSER, TRADE_SIDE_PROPOSER},
      {TRADE_PICKER_IMMUNITY, TRADE_PLACE_PROPOSER_OFFERS, TRADE_OFFERED_BY_PROPOSER, TRADE_SIDE_PROPOSER},
      {TRADE_PICKER_FUTURE_RENT, TRADE_PLACE_PARTNER_OFFERS, TRADE_OFFERED_BY_PARTNER, TRADE_SIDE_PARTNER},
      {TRADE_PICKER_IMMUNITY, TRADE_PLACE_PARTNER_OFFERS, TRADE_OFFERED_BY_PARTNER, TRADE_SIDE_PARTNER},
  };
  for (const Button& b : kButtons) {
    const int flags =
        trade_view.deal_flags[b.picker == TRADE_PICKER_FUTURE_RENT ? TRADE_FLAGS_FUTURE_RENT : TRADE_FLAGS_IMMUNITY];
    if (!(flags & b.bit) || !trade_deal_button_rects[b.picker][b.place].Contains(x, y)) continue;
    trade_picker_mode[b.picker] = DEAL_PICKER_VIEW;
    UDTRADE_ShowPicker(b.picker, b.side);
    return;
  }
}

void DrawCentred(LE_DATA_DataId bitmap, int width, int y, std::uint32_t colour, const char16_t* text) {
  // Text wider than the bitmap starts at the left edge instead of at a negative x. In a width of
  // 188, a text of 100 starts at 44.
  LANG_DrawText(bitmap, S16(std::max(0, (width - LANG_TextWidth(text)) / 2)), S16(y), colour, text);
}

// Stops at the first 0 or after GAME_NAME_CHARS - 1 characters, so a name that fills its array
// without an ending 0 is not read past its end.
std::u16string SeatName(int seat) {
  const char16_t* name = mirror_game_state.seats[seat].name;
  std::size_t n = 0;
  while (n < GAME_NAME_CHARS - 1 && name[n]) ++n;
  return std::u16string(name, n);
}

// The art already carries an offset for a keypad at 310, 353, so that is subtracted: a keypad at
// 4, 324 starts the picture at -306, -29. The picture removes itself at its end, and
// PressedPictureRuns relies on that to tell when the press has played out.
void KeypadPressed(LE_DATA_DataId picture, bool run_frame) {
  UDSOUND_PlayClickSound();
  LE_SEQNCR_StartXY(picture, TRADE_KEYPAD_LABEL_PRESSED, trade_keypad_x - TRADE_KEYPAD_PICTURE_X,
                    trade_keypad_y - TRADE_KEYPAD_PICTURE_Y);
  LE_SEQNCR_SetEndMode(picture, TRADE_KEYPAD_LABEL_PRESSED, LE_SEQNCR_END_REMOVE);
  if (run_frame) LE_SEQNCR_RunFrame(0);
}

bool PressedPictureRuns(LE_DATA_DataId picture) {
  LE_SEQNCR_ElementRecord r;
  return LE_SEQNCR_GetElementInfo(picture, TRADE_KEYPAD_LABEL_PRESSED, 0, &r, nullptr, nullptr, nullptr, nullptr) != 0;
}

}  // namespace

// ---- Events ----

void UDTRADE_HandleEvent(const LE_QUEUE_MessageRecord* m) {
  if (m && m->type == UIMSG_MOUSE_MOVE) UDTRADE_HoverDeed(static_cast<int>(m->a), static_cast<int>(m->b));
  // A null message and other event types end here. Mouse moves have done their work in the hover
  // call above.
  if (!m || (m->type != UIMSG_LEFT_BUTTON_DOWN && m->type != UIMSG_KEY_CHAR)) return;
  const bool press = m->type == UIMSG_LEFT_BUTTON_DOWN;
  if (press && trade_screen_hidden) return;
  if (screen_mode != SCREEN_TRADE) return;
  const int x = static_cast<int>(m->a), y = static_cast<int>(m->b);
  // An open partner list skips the keypad and the pickers, so it gets the event even if one of
  // them is open as well.
  if (!trade_partner_list_open) {
    // An accepted or cancelled keypad only plays its press out: the next click is the screen's.
    if (trade_keypad_open && !trade_keypad_closing) {
      UDTRADE_CashEntryInput(m->type, x, y);
      return;
    }
    // Future rent is asked first. The first open picker swallows the event, even a press outside
    // its panel, so nothing below it reacts.
    for (int picker : {TRADE_PICKER_FUTURE_RENT, TRADE_PICKER_IMMUNITY}) {
      if (!trade_picker_open[picker]) continue;
      UDTRADE_PickerInput(picker, m->type, x, y);
      return;
    }
  }
  if (!press) {
    // The typed digit is the number printed in the row: '2' gives key 2, which is seat 1. Other
    // characters give keys that UDTRADE_PickPartner turns down.
    if (trade_partner_list_open) UDTRADE_PickPartner(x - '0');
    return;
  }
  if (trade_partner_list_open) {
    for (int seat = 0; seat < GAME_SeatCount(); ++seat) {
      // The seats are checked again here and in UDTRADE_PickPartner, so a player who went out
      // after the list was opened can't be picked.
      if (seat == trade_proposer || !InGame(seat)) continue;
      // The row rectangles are relative to the list at 306, 234. A press at 320, 270 becomes 14,
      // 36 and lands in the first row, whose y range is 27 to 55.
      if (trade_partner_rects[seat].Contains(x - TRADE_LIST_X, y - TRADE_LIST_Y)) {
        UDTRADE_PickPartner(seat + 1);
        return;
      }
    }
    // A press beside the rows is swallowed and the list stays open.
    return;
  }
  if (!trade_offer_editable) ViewingPress(x, y);
  else EditingPress(x, y);
}

int UDTRADE_HitTestDeedStacks(int x, int y) {
  // In the order of the area constants: both holdings, then both offers, each split into plain and
  // mortgaged lots. The index doubles as the area part of the hit.
  const std::int32_t shown[TRADE_AREAS][2] = {
      {trade_view.holds[0], trade_view.holds_mortgaged[0]},
      {trade_view.holds[1], trade_view.holds_mortgaged[1]},
      {trade_view.offers[0], trade_view.offers_mortgaged[0]},
      {trade_view.offers[1], trade_view.offers_mortgaged[1]},
  };
  for (int area = 0; area < TRADE_AREAS; ++area) {
    const int ox = trade_area_origin[area][0], oy = trade_area_origin[area][1];
    if (x < ox || x >= ox + TRADE_AREA_W || y < oy || y >= oy + TRADE_AREA_H) continue;
    // The deeds as the area places them.
    DeedStack stack = trade_stacks[area];
    // The layout is rebuilt in a local copy, so testing a point leaves trade_stacks as the drawing
    // had it.
    UDTRADE_ClearStack(&stack);
    UDTRADE_GroupStack(shown[area][0], shown[area][1], &stack);
    for (int square : trade_stack_order) {
      if (!((shown[area][0] | shown[area][1]) & lot_bit_table[square])) continue;
      UDTRADE_GroupColumnLayout(&stack, UDTRADE_SquareSlot(square), square);
      const std::int32_t* r = stack.rect[square];
      const TradeRect deed{ox + r[0], oy + r[1], ox + r[2], oy + r[3]};
      if (deed.Contains(x, y)) return area * kLotArea + square;
    }
    // The point lies in this area but on no deed, so the remaining areas are not tried.
    return -1;
  }
  return -1;
}

// Cleared first, so each early return leaves no stale deed hovered.
void UDTRADE_HoverDeed(int x, int y) {
  trade_hover_deed = TRADE_NO_HOVER;
  // The keypad and the partner list lie over the deeds they leave unanswered.
  if (screen_mode != SCREEN_TRADE || trade_screen_hidden || trade_keypad_open || trade_partner_list_open) return;
  const int hit = UDTRADE_HitTestDeedStacks(x, y);
  if (hit < 0) return;
  const bool picker_open = trade_picker_open[TRADE_PICKER_FUTURE_RENT] || trade_picker_open[TRADE_PICKER_IMMUNITY];
  // With both pickers closed, square 39 in area 2 gives 1239; with one open it gives 239.
  trade_hover_deed = hit + (picker_open ? 0 : TRADE_HOVER_PICKERS_CLOSED);
}

// Seen from the proposer's side only: one counting item must leave the proposer and one must reach
// them. Cash of 0 does not count, so an offer whose cash was taken back or cancelled to nothing is
// still one-sided.
bool UDTRADE_OfferGivesAndGets() {
  bool gives = false, gets = false;
  for (int i = 0; i < trade_item_count; ++i) {
    const auto v = GAME_Read<TradeItemValues>(trade_items[i]);
    const bool counts = v.kind != TRADE_ITEM_CASH || v.value != 0;
    if (!counts) continue;
    if (v.giver == trade_proposer) gives = true;
    if (v.receiver == trade_proposer) gets = true;
  }
  return gives && gets;
}

void UDTRADE_InputRedraw() {
  if (screen_mode == SCREEN_TRADE) {
    // The drawing lights the propose and cancel buttons while the host does
    // not hold the offer; a held offer closes the popups.
    if (trade_locked) UDTRADE_ClosePopups(true);
  }
  // The keypad waits until none of the three pressed pictures is running, so the button is seen to
  // go down before the panel vanishes.
  if (trade_keypad_closing && !PressedPictureRuns(TRADE_KEYPAD_CLEAR_DOWN) &&
      !PressedPictureRuns(TRADE_KEYPAD_ACCEPT_DOWN) && !PressedPictureRuns(TRADE_KEYPAD_CANCEL_DOWN)) {
    trade_keypad_closing = 0;
    UDTRADE_CloseCashEntry();
  }
}

void UDTRADE_ClosePopups(bool keep_viewing) {
  if (trade_partner_list_open) UDTRADE_ClosePartnerList();
  if (trade_keypad_open) UDTRADE_CloseCashEntry();
  for (int picker = 0; picker < TRADE_PICKERS; ++picker) {
    // A picker that only shows a host trade changes nothing in the offer, so it may stay open
    // while the other popups go.
    if (keep_viewing && trade_picker_open[picker] && trade_picker_mode[picker] == DEAL_PICKER_VIEW) continue;
    if (trade_picker_open[picker]) UDTRADE_ClosePicker(picker);
    else trade_picker_mode[picker] = DEAL_PICKER_START;
  }
}

// ---- Partner list ----

void UDTRADE_InitPartnerList() {
  trade_partner_list_open = 0;
  trade_partner_picked = -1;
  for (TradeRect& r : trade_partner_rects) r = TradeRect{0, 0, 0, 0};
  // The bitmap is created once and reused by later calls while it is usable.
  if (!UDBITMAPS_Usable(trade_partner_bitmap))
    trade_partner_bitmap = LE_GRAFIX_ObjectCreate(TRADE_LIST_W, TRADE_LIST_H, 1);
}

void UDTRADE_OpenPartnerList() {
  trade_partner_list_open = 1;
  for (TradeRect& r : trade_partner_rects) r = TradeRect{0, 0, 0, 0};
  // Without a bitmap the list is not drawn, but the row rectangles are still set below, so clicks
  // and digits go on picking a partner.
  const bool drawn = UDBITMAPS_Usable(trade_partner_bitmap);
  if (drawn) {
    // The bitmap is reused, so names from an earlier opening have to be wiped first.
    LE_GRAFIX_FillRect(trade_partner_bitmap, 0, 0, TRADE_LIST_W, TRADE_LIST_H, 0);
    LE_GRAFIX_BlitUAP(trade_partner_bitmap, 0, 0, TRADE_LIST_PICTURE);
    LE_FONTS_SetUnderline(0);
    LE_FONTS_SetItalic(0);
    LE_FONTS_SetPointSize(kListPoints);
    LE_FONTS_SetWeight(kListWeight);
    DrawCentred(trade_partner_bitmap, TRADE_LIST_W, kListTitleY, kTextGrey, LANG_GetText(TRADE_TEXT_CHOOSE_PARTNER));
  }
  int row = 0;
  for (int seat = 0; seat < GAME_SeatCount(); ++seat) {
    if (seat == trade_proposer || !InGame(seat)) continue;
    // Rows count only the seats listed, so they close up over the proposer and players who are
    // out. With seat 0 proposing, seat 1 gets row 1, but its printed number is still 2.
    ++row;
    const int top = TRADE_LIST_ROW_H * row;
    // The whole row picks: its number and name as well as its token box.
    trade_partner_rects[seat] = TradeRect{kListRowX, top - kListHotAbove, kListHotRight, top + kListHotBelow};
    if (!drawn) continue;
    char line[16];
    // The number is padded to six places so the names line up. Widening the characters one by one
    // is enough because the line holds only ASCII.
    std::snprintf(line, sizeof line, "%*i: ", 6, seat + 1);
    std::u16string text(line, line + std::char_traits<char>::length(line));
    text += SeatName(seat);
    LANG_DrawText(trade_partner_bitmap, kListRowX, S16(top + kListRowTop), kTextGrey, text.c_str());
    const LE_DATA_DataId icon = TRADE_TOKEN_ICONS + static_cast<LE_DATA_DataId>(mirror_game_state.seats[seat].token);
    const int w = LE_GRAFIX_GetUAPWidth(icon), h = LE_GRAFIX_GetUAPHeight(icon);
    // Centres the icon in its 44 by 28 box. An icon 30 wide and 20 high in row 1 goes to x 133, y
    // 31.
    LE_GRAFIX_BlitUAPWithAlpha(trade_partner_bitmap, S16(kTokenBoxX + (kTokenBoxW - w) / 2),
                               S16(top - kListHotAbove + (kTokenBoxH - h) / 2), icon);
  }
  if (drawn) LE_SEQNCR_StartXY(trade_partner_bitmap, TRADE_LIST_LABEL, TRADE_LIST_X, TRADE_LIST_Y);
  UDSOUND_PlayHostLine(TRADE_LINE_CHOOSE_PARTNER, TRADE_VOICE_MODE);
  trade_last_line = TRADE_LINE_CHOOSE_PARTNER;
  ++trade_lines_played;
}

// A refused key leaves the list open and the trade untouched, with only the pick reset to none.
// The proposer can't pick themselves.
void UDTRADE_PickPartner(int key) {
  const int seat = key - 1;
  if (!GAME_IsSeat(seat) || seat == trade_proposer || !InGame(seat)) {
    trade_partner_picked = -1;
    return;
  }
  trade_partner_picked = seat;
  trade_sender_seat = trade_proposer;
  trade_partner = seat;
  trade_pair_code = trade_proposer * TRADE_PAIR_FACTOR + trade_partner;
  // The cash of a former partner must not show against the new one.
  trade_cash_values[TRADE_CASH_PARTNER] = trade_cash_values[TRADE_CASH_PARTNER_OFFERS] = 0;
  UDTRADE_Redraw();
  UDTRADE_ClosePartnerList();
}

void UDTRADE_ClosePartnerList() {
  trade_partner_list_open = 0;
  if (UDBITMAPS_Usable(trade_partner_bitmap)) {
    LE_SEQNCR_ElementRecord r;
    // Stopped only if the sequencer still has it, so closing a list that was never drawn is
    // harmless.
    if (LE_SEQNCR_GetElementInfo(trade_partner_bitmap, TRADE_LIST_LABEL, 0, &r, nullptr, nullptr, nullptr, nullptr))
      LE_SEQNCR_Stop(trade_partner_bitmap, TRADE_LIST_LABEL);
  }
  for (TradeRect& r : trade_partner_rects) r = TradeRect{0, 0, 0, 0};
}

// ---- Cash keypad ----

void UDTRADE_InitCashEntry() {
  trade_keypad_open = 0;
  trade_keypad_closing = 0;
  trade_keypad_x = TRADE_KEYPAD_MARGIN;
  trade_keypad_y = TRADE_KEYPAD_Y;
  trade_keypad_value = 0;
  trade_keypad_remembered[0] = trade_keypad_remembered[1] = 0;
}

void UDTRADE_OpenCashEntry(int side) {
  if (side != TRADE_SIDE_PROPOSER && side != TRADE_SIDE_PARTNER) return;
  if (trade_keypad_open) UDTRADE_CloseCashEntry();  // one still playing its press out
  // Both sides are saved, not just the one opened, because accepting zeroes the other side's
  // amount and cancel may have to restore that side instead.
  trade_keypad_remembered[TRADE_SIDE_PROPOSER] = trade_cash_values[TRADE_CASH_PROPOSER_OFFERS];
  trade_keypad_remembered[TRADE_SIDE_PARTNER] = trade_cash_values[TRADE_CASH_PARTNER_OFFERS];
  trade_active_side = side;
  trade_keypad_open = 1;
  trade_keypad_closing = 0;
  trade_keypad_x = side * TRADE_KEYPAD_SIDE_X + TRADE_KEYPAD_MARGIN;
  trade_keypad_y = TRADE_KEYPAD_Y;
  // Entry starts from 0 and not from the amount already offered.
  trade_keypad_value = 0;
  LE_SEQNCR_StartXY(TRADE_KEYPAD_PANEL, TRADE_KEYPAD_LABEL_PANEL, trade_keypad_x, trade_keypad_y);
  for (LE_DATA_DataId b : {TRADE_KEYPAD_CLEAR_UP, TRADE_KEYPAD_ACCEPT_UP, TRADE_KEYPAD_CANCEL_UP})
    LE_SEQNCR_StartXY(b, TRADE_KEYPAD_LABEL_BUTTONS, trade_keypad_x - TRADE_KEYPAD_PICTURE_X,
                      trade_keypad_y - TRADE_KEYPAD_PICTURE_Y);
}

// Worked out in 64 bits so that the sum can't overflow before it is clamped. Cash of 1500 that
// gives 200 and gets 50 leaves 1350.
std::int32_t UDTRADE_CashAfter(std::int32_t cash, std::int32_t gives, std::int32_t gets) {
  const std::int64_t v = static_cast<std::int64_t>(cash) - gives + gets;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void UDTRADE_CashEntryInput(int kind, int x_or_char, int y) {
  // The side is read from where the keypad stands: x is 4 for the proposer and 604 for the
  // partner.
  int side = trade_keypad_x > TRADE_AREA_W * 2 ? TRADE_SIDE_PARTNER : TRADE_SIDE_PROPOSER;
  const int offered[TRADE_SIDES] = {TRADE_CASH_PROPOSER_OFFERS, TRADE_CASH_PARTNER_OFFERS};
  // Captures side by reference, so when cancel switches sides the item and the amounts written at
  // the end follow the new side.
  auto store = [&] { Store(SeatOfSide(side), SeatOfSide(1 - side), TRADE_ITEM_CASH, trade_keypad_value); };
  auto press = [&](int key) {
    switch (key) {
      case TRADE_KEY_ACCEPT:
        KeypadPressed(TRADE_KEYPAD_ACCEPT_DOWN, true);
        trade_cash_values[offered[side]] = trade_keypad_value;
        // Cash goes one way only: accepting an amount for one side zeroes the amount shown for the
        // other.
        trade_cash_values[offered[1 - side]] = 0;
        store();
        trade_keypad_closing = 1;
        break;
      // Clear leaves the keypad open for a new amount. The -1 takes out the first cash item
      // whatever its amount.
      case TRADE_KEY_CLEAR:
        KeypadPressed(TRADE_KEYPAD_CLEAR_DOWN, false);
        trade_keypad_value = 0;
        RemoveFirst(TRADE_ITEM_CASH, -1);
        break;
      case TRADE_KEY_CANCEL: {
        KeypadPressed(TRADE_KEYPAD_CANCEL_DOWN, true);
        // The amounts from before the keypad opened return; one cash item carries them.
        std::int32_t value = 0;
        // The proposer's amount is looked at first. If the partner's keypad is cancelled after the
        // proposer had offered 300, the side switches and 300 is stored from the proposer again.
        // With neither remembered, an item of 0 is stored for the current side.
        if (trade_keypad_remembered[TRADE_SIDE_PROPOSER] != 0) {
          side = TRADE_SIDE_PROPOSER;
          value = trade_keypad_remembered[TRADE_SIDE_PROPOSER];
        } else if (trade_keypad_remembered[TRADE_SIDE_PARTNER] != 0) {
          side = TRADE_SIDE_PARTNER;
          value = trade_keypad_remembered[TRADE_SIDE_PARTNER];
        }
        trade_keypad_value = std::clamp(value, 0, TRADE_KEYPAD_MAX);
        trade_cash_values[offered[1 - side]] = 0;
        store();
        trade_keypad_closing = 1;
        break;
      }
      default: {
        const std::int32_t amount = trade_keypad_amounts[key];
        // Compared before adding, so the value never passes the limit: at 999600 the 500 key adds
        // nothing, while the 100 key gives 999700.
        if (trade_keypad_value <= TRADE_KEYPAD_MAX - amount) trade_keypad_value += amount;
        store();
        break;
      }
    }
  };
  if (kind == UIMSG_LEFT_BUTTON_DOWN) {
    for (int key = 0; key < TRADE_KEYS; ++key) {
      if (!trade_keypad_rects[key].Contains(x_or_char - trade_keypad_x, y - trade_keypad_y)) continue;
      press(key);
      break;
    }
  } else if (kind == UIMSG_KEY_CHAR) {
    if (x_or_char == TRADE_CHAR_BACKSPACE) {
      trade_keypad_value /= 10;
      store();
    } else if (x_or_char >= '0' && x_or_char <= '9') {
      // The limit keeps the result at six digits: 99999 followed by 9 gives 999999, and from
      // 100000 on further digits are ignored.
      if (trade_keypad_value < TRADE_KEYPAD_DIGITS_BELOW)
        trade_keypad_value = trade_keypad_value * 10 + (x_or_char - '0');
      store();
    } else if (x_or_char == TRADE_CHAR_RETURN) {
      press(TRADE_KEY_ACCEPT);
    }
  }
  // Runs after any input, even one that hit no key, so the shown amounts always follow the keypad
  // value. If the proposer with 1500 gives 200 to a partner with 900, the sides show 1300 and
  // 1100.
  trade_cash_values[offered[side]] = trade_keypad_value;
  const GameState& g = mirror_game_state;
  const std::int32_t gives0 = trade_cash_values[TRADE_CASH_PROPOSER_OFFERS],
                     gives1 = trade_cash_values[TRADE_CASH_PARTNER_OFFERS];
  trade_cash_values[TRADE_CASH_PROPOSER] = GAME_IsSeat(trade_proposer)
                                               ? UDTRADE_CashAfter(g.seats[trade_proposer].cash, gives0, gives1)
                                               : 0;
  trade_cash_values[TRADE_CASH_PARTNER] = GAME_IsSeat(trade_partner)
                                              ? UDTRADE_CashAfter(g.seats[trade_partner].cash, gives1, gives0)
                                              : 0;
  UDTRADE_DrawOffer();
}

// Only takes the pictures away; the value and the stored cash item stay as they are. The panel is
// tested on behalf of the buttons too, as they are started together with it.
void UDTRADE_CloseCashEntry() {
  trade_keypad_open = 0;
  LE_SEQNCR_ElementRecord r;
  if (LE_SEQNCR_GetElementInfo(TRADE_KEYPAD_PANEL, TRADE_KEYPAD_LABEL_PANEL, 0, &r, nullptr, nullptr, nullptr,
                               nullptr)) {
    LE_SEQNCR_Stop(TRADE_KEYPAD_PANEL, TRADE_KEYPAD_LABEL_PANEL);
    for (LE_DATA_DataId b : {TRADE_KEYPAD_CLEAR_UP, TRADE_KEYPAD_ACCEPT_UP, TRADE_KEYPAD_CANCEL_UP})
      LE_SEQNCR_Stop(b, TRADE_KEYPAD_LABEL_BUTTONS);
  }
}
