// The control bar's following of the game: what each of the host's
// notifications and action results starts on this machine (state requests,
// dice, token moves, voices, the money popup) and the lines of the account
// history. The game's copy already holds the notification's new values; what
// the bar needs of the state before (a building level, where a lot came
// from) it keeps itself.
#include <algorithm>
#include <cstdio>

#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Timers.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Presentation.h"
#include "game/board/BoardGeometry.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMONEY.h"
#include "game/screens/UDTABS.h"
#include "game/rules/MessageText.h"
#include "game/core/Seats.h"

std::int32_t debt_amount = 0;
std::uint32_t raise_cash_line_tick[GAME_MAX_SEATS] = {};
std::int32_t shortage_offer_seats = 0;
std::int32_t shortage_last_step = 2;
std::int32_t turns_started = 0;
char16_t money_popup_text[MONEY_POPUP_CHARS] = {};
std::uint32_t money_popup_colour = 0xFFFFFF;

namespace {

constexpr int kHostLineJailMayRoll = 57;
constexpr int kHostLineShortage = 89;
constexpr int kHostLineRaiseCash = 95;
constexpr int kHostLineMode = 3;
constexpr LE_DATA_DataId kSaveRefusedSound = 0x20856;
constexpr LE_DATA_DataId kOfferedDeeds = 0x50CD0;
constexpr int kDeedBoards = 11;
constexpr std::uint32_t kPaymentInk = 0xFFFFFF, kDebtInk = 0x4040FF, kHousesInk = 0x0000FF;
constexpr int kCardsPerDeck = GAME_DECK_CARDS;
constexpr int kFirstDeckFirstCard = 1, kSecondDeckFirstCard = 65;

// The building level of each square as the bar last saw it, and the owner a
// lot being handed over came from (SEAT_NONE: the bank or nobody).
std::uint8_t known_level[GAME_SQUARES] = {};
std::uint8_t handover_origin[GAME_SQUARES] = {};

bool IsSquare(int square) { return square >= 0 && square < GAME_SQUARES; }
std::uint32_t Now() { return timers_clock.load(); }

void SyncKnownLevels() {
  for (int q = 0; q < GAME_SQUARES; ++q) known_level[q] = mirror_game_state.lots[q].level;
}

// A line of the history for a lot: prefix, the lot's name (cut so the line
// fits), ". ". Nothing for a square that is no lot.
void AppendLotLine(int player, const char16_t* prefix, int square) {
  if (!GAME_IsSeat(player) || GAME_SquareLot(square) < 0) return;
  char16_t line[ACCOUNT_HISTORY_LINE_CHARS];
  constexpr int kLast = ACCOUNT_HISTORY_LINE_CHARS - 1;
  constexpr int kEnd = 2;  // ". "
  int n = 0;
  for (const char16_t* p = prefix; *p && n < kLast - kEnd; ++p) line[n++] = *p;
  if (const char16_t* name = lot_info_table[square].name)
    for (const char16_t* p = name; *p && n < kLast - kEnd; ++p) line[n++] = *p;
  // A name that ends in a full stop ("Co.") ends the sentence itself.
  if (n == 0 || line[n - 1] != u'.') line[n++] = u'.';
  line[n++] = u' ';
  line[n] = 0;
  UDIBAR_AppendHistoryLine(player, line);
}

void AppendOwnerLine(int player, const char16_t* text) {
  if (GAME_IsSeat(player)) UDIBAR_AppendHistoryLine(player, text);
}

std::uint8_t LotOwner(int square) { return IsSquare(square) ? mirror_game_state.lots[square].owner : SEAT_NONE; }

// A lot changes hands: one notification sends it to the hand-over owner with
// the owner it had, the next gives it to its receiver. A lot that came from a
// seat (a trade, a bankruptcy) is received, one from the bank or nobody is
// bought.
void LotOwnerChanged(const GameMessage* m) {
  const auto change = GAME_Read<NotifyLotOwner>(*m);
  const int square = change.lot;
  if (!IsSquare(square)) return;
  if (change.owner == OWNER_HANDOVER) {
    if (change.old_owner != OWNER_HANDOVER)
      handover_origin[square] = GAME_IsSeat(change.old_owner) ? static_cast<std::uint8_t>(change.old_owner) : SEAT_NONE;
    return;
  }
  const int origin = change.old_owner == OWNER_HANDOVER ? handover_origin[square] : change.old_owner;
  handover_origin[square] = SEAT_NONE;
  if (!GAME_IsSeat(change.owner)) return;
  UDTABS_ReshowStatusPage();
  AppendLotLine(change.owner,
                GAME_IsSeat(origin) && origin != change.owner ? u"Received property " : u"Purchased property ", square);
}

void BuildingsChanged(const GameMessage* m) {
  const auto change = GAME_Read<NotifyLotBuildings>(*m);
  const int square = change.lot;
  if (!IsSquare(square)) return;
  const int before = known_level[square];
  const int level = change.level;
  const int hotel = change.hotel_level;
  SyncKnownLevels();
  const int owner = LotOwner(square);
  UDSOUND_PlayPropertyEvent(owner, square, before < level ? 0 : 1);
  if (ibar_state == IBAR_SQUARE_ACTIONS) UDIBAR_UpdateLotActionFlags();
  UDTABS_ReshowStatusPage();
  if (before > level) AppendOwnerLine(owner, before == hotel ? u"Sold a hotel. " : u"Sold a house. ");
  else AppendOwnerLine(owner, level == hotel ? u"Purchased a hotel. " : u"Purchased a house. ");
}

void MortgageChanged(const GameMessage* m) {
  const auto change = GAME_Read<NotifyLotMortgage>(*m);
  const int square = change.lot;
  if (!IsSquare(square)) return;
  const int owner = LotOwner(square);
  if (ibar_state == IBAR_SQUARE_ACTIONS) UDIBAR_UpdateLotActionFlags();
  UDSOUND_PlayPropertyEvent(owner, square, change.mortgaged ? 2 : 3);
  AppendLotLine(owner, change.mortgaged ? u"Mortgaged property " : u"Unmortgaged property ", square);
}

// The offer goes to the first local human below the seat count in the mask
// without the asker, else to the mask's first seat (its buttons inactive).
void BuildingShortage(const GameMessage* m) {
  const auto shortage = GAME_Read<NotifyBuildingShortage>(*m);
  std::int32_t mask = shortage.mask & 0xFF;
  if (shortage.seat >= 0 && shortage.seat < 8) mask &= ~(1 << shortage.seat);
  shortage_offer_seats = mask;
  const int state = shortage.left < 0 ? IBAR_BUILDING_AUCTION_OFFER : IBAR_BUILDING_AUCTION_OFFER_HOTELS;
  const int n = GAME_SeatCount();
  int first = -1;
  for (int s = 0; s < n; ++s) {
    if (!(mask >> s & 1)) continue;
    if (first < 0) first = s;
    if (!UDIBAR_IsLocalHuman(s)) continue;
    ibar_follows_game = 1;
    UDIBAR_SetIbarState(state, s);
    if (shortage.step == 0 && shortage_last_step != 0) UDSOUND_PlayHostLine(kHostLineShortage, kHostLineMode);
    shortage_last_step = shortage.step;
    return;
  }
  if (first < 0) return;
  ibar_follows_game = 1;
  UDIBAR_SetIbarState(state, first);
}

int JailState(const GameMessage* m) {
  const auto prompt = GAME_Read<NotifyPromptJail>(*m);
  if (prompt.may_roll) return prompt.holds_card ? IBAR_JAIL_ROLL_PAY_CARD : IBAR_JAIL_ROLL_PAY;
  return prompt.holds_card ? IBAR_JAIL_PAY_CARD : IBAR_JAIL_PAY;
}

// The card picture a draw prompt offers; -1 for a card of neither deck.
std::int32_t PromptedCard(std::int32_t deck, std::int32_t card) {
  const std::int32_t first = deck == 0 ? kFirstDeckFirstCard : kSecondDeckFirstCard;
  const std::int32_t index = card - first;
  if (index < 0 || index >= kCardsPerDeck) return -1;
  return index + (deck == 0 ? 0 : kCardsPerDeck);
}

// The deed of the lot on a square for the board shown; 0 when there is none.
std::int32_t OfferedDeed(int square) {
  const int lot = GAME_SquareLot(square);
  const int board = std::max<std::int32_t>(display_board, 0);
  if (lot < 0 || board >= kDeedBoards) return 0;
  return static_cast<std::int32_t>(kOfferedDeeds) + lot + IBAR_STRIP_LOTS * board;
}

void MovePresentation(const GameMessage* m) {
  const auto move = GAME_Read<MoveValues>(*m);
  UDSCENE_BuildMoveAnimation(move.seat, m->code, move.origin, move.destination);
  if (move.destination == SQUARE_JAIL) UDSOUND_SayGoToJail();
}

void PaymentPopup(std::int32_t amount) {
  if (ibar_requested_state == IBAR_RAISE_CASH || ibar_requested_state == IBAR_HOTEL_BREAK_UP) return;
  char16_t text[UDBRASS_MONEY_CHARS];
  UDBRASS_FormatMoney(amount, static_cast<std::int16_t>(display_system), text, 1);
  UDIBAR_SetMoneyPopup(text, kPaymentInk);
  money_popup_tick = static_cast<std::int32_t>(Now());
}

void DebtPopup(std::int32_t amount) {
  char16_t text[UDBRASS_MONEY_CHARS];
  // The negative of the lowest amount is itself: print it as it is.
  UDBRASS_FormatMoney(amount == INT32_MIN ? amount : -amount, static_cast<std::int16_t>(display_system), text, 1);
  UDIBAR_SetMoneyPopup(text, kDebtInk);
}

void HousesPopup(std::int32_t over) {
  char narrow[MONEY_POPUP_CHARS];
  std::snprintf(narrow, sizeof narrow, "%lld houses", -static_cast<long long>(over));
  char16_t text[MONEY_POPUP_CHARS];
  int n = 0;
  for (; narrow[n] && n + 1 < MONEY_POPUP_CHARS; ++n) text[n] = static_cast<char16_t>(narrow[n]);
  text[n] = 0;
  UDIBAR_SetMoneyPopup(text, kHousesInk);
}

void CashChanged() {
  const bool players = status_tab == 0;
  const bool property_page_four = status_tab == 1 && status_sub_page == 3;
  if (players || property_page_four) UDTABS_ReshowStatusPage();
}

}  // namespace

void UDIBAR_ResetNotifications() {
  prompted_card = -1;
  shortage_offer_seats = 0;
  shortage_last_step = 2;
  turns_started = 0;
  debt_amount = 0;
  money_popup_tick = 0;
  money_popup_new_text = 0;
  money_popup_text[0] = 0;
  money_popup_colour = kPaymentInk;
  // The first debt of each seat is spoken at once.
  for (std::uint32_t& t : raise_cash_line_tick) t = Now() - IBAR_RAISE_CASH_LINE_TICKS - 1;
  SyncKnownLevels();
  std::fill(handover_origin, handover_origin + GAME_SQUARES, SEAT_NONE);
}

void UDIBAR_SetMoneyPopup(const char16_t* text, std::uint32_t colour) {
  int n = 0;
  for (; text && text[n] && n + 1 < MONEY_POPUP_CHARS; ++n) money_popup_text[n] = text[n];
  money_popup_text[n] = 0;
  money_popup_colour = colour;
  UDIBAR_DrawMoneyPopupText(money_popup);
  money_popup_new_text = 1;
}

void UDIBAR_DrawMoneyPopupText(LE_DATA_DataId bitmap) {
  if (bitmap == LED_EI) return;
  LE_GRAFIX_FillRect(bitmap, 0, 0, MONEY_POPUP_WIDTH, MONEY_POPUP_HEIGHT, MONEY_POPUP_TRANSPARENT);
  LE_FONTS_SetUnderline(0);
  LE_FONTS_SetItalic(0);
  LE_FONTS_SetPointSize(12);
  LE_FONTS_SetWeight(900);
  const int x = MONEY_POPUP_WIDTH - LE_FONTS_GetStringWidth(money_popup_text);
  LE_FONTS_DrawString(bitmap, static_cast<std::int16_t>(x), 0, money_popup_colour, money_popup_text);
}

int UDIBAR_RaiseCashLine(int seat) {
  if (!GAME_IsSeat(seat)) return 0;
  const bool bar_mode = screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD ||
                        screen_mode == SCREEN_TRADE;
  const std::uint32_t now = Now();
  if (now - raise_cash_line_tick[seat] <= IBAR_RAISE_CASH_LINE_TICKS || !bar_mode || held_voice_clip.id) return 0;
  UDSOUND_PlayHostLine(kHostLineRaiseCash, kHostLineMode);
  raise_cash_line_tick[seat] = now;
  return 1;
}

void UDIBAR_HandleNotification(const GameMessage* m) {
  if (!m) return;
  UDBOARD_NoteInput();
  if (m->code != NOTIFY_LOT_BUILDINGS) SyncKnownLevels();
  switch (m->code) {
    case NOTIFY_PROMPT_END_TURN: {
      const auto notice = GAME_Read<SeatValues>(*m);
      GAME_SelectLocalPlayer(notice.seat);
      turns_started = 1;
      UDIBAR_SetIbarState(IBAR_END_TURN, notice.seat);
      UDIBAR_EmptyTurnHook(-1);
      break;
    }
    case NOTIFY_TURN_START: {
      const auto notice = GAME_Read<SeatValues>(*m);
      UDSOUND_SayTurnStart(notice.seat);
      if (GAME_IsSeat(notice.seat))
        UDBOARD_SetCameraPreset(UDSCENE_GetCloseCamera(mirror_game_state.seats[notice.seat].square));
      // The shuffle holds the game's messages until it has run.
      UDSCENE_StartSlotShuffle();
      game_running = 1;
      GAME_SelectLocalPlayer(notice.seat);
      turns_started = 1;
      UDIBAR_SetIbarState(IBAR_IDLE, notice.seat);
      UDIBAR_HistoryTurnStep();
      break;
    }
    case NOTIFY_PROMPT_JAIL: {
      const auto notice = GAME_Read<NotifyPromptJail>(*m);
      GAME_SelectLocalPlayer(notice.seat);
      UDBOARD_SetCameraPreset(UDBOARD_GetCameraPreset(1, 1));
      if (notice.may_roll && UDIBAR_IsLocalHuman(notice.seat))
        UDSOUND_PlayHostLine(kHostLineJailMayRoll, kHostLineMode);
      UDIBAR_SetIbarState(JailState(m), notice.seat);
      break;
    }
    case NOTIFY_PROMPT_ROLL: {
      const auto notice = GAME_Read<NotifyPromptRoll>(*m);
      GAME_SelectLocalPlayer(notice.seat);
      UDBOARD_SetCameraPreset(UDBOARD_GetCameraPreset(0, 0));
      UDIBAR_SetIbarState(IBAR_ROLL, notice.seat);
      GAME_RedrawDiceFaces();
      game_running = 1;
      break;
    }
    case NOTIFY_DICE:
      UDIBAR_EmptyTurnHook(-1);
      UDIBAR_SetIbarState(IBAR_IDLE, ibar_player);
      // The dice presentation shows the roll and lowers the hold when it ends.
      GAME_BeginDiceRoll(timers_clock);
      break;
    case NOTIFY_MOVE_FORWARD:
    case NOTIFY_MOVE_BACK:
    case NOTIFY_MOVE_DIRECT:
      MovePresentation(m);
      break;
    case NOTIFY_CASH:
      CashChanged();
      break;
    case NOTIFY_PAYMENT: {
      const auto notice = GAME_Read<NotifyPayment>(*m);
      PaymentPopup(notice.amount);
      break;
    }
    case NOTIFY_PROMPT_PAY: {
      const auto notice = GAME_Read<NotifyPromptPay>(*m);
      GAME_SelectLocalPlayer(notice.payer);
      UDIBAR_SetIbarState(IBAR_RAISE_CASH, notice.payer);
      UDIBAR_RaiseCashLine(notice.payer);
      debt_amount = notice.amount;
      // The popup says what is short (i3, the debt less the cash in hand), not the whole debt.
      DebtPopup(notice.shortfall > 0 ? notice.shortfall : debt_amount);
      debt_uncoverable = notice.cannot_cover;
      break;
    }
    case NOTIFY_LOT_OWNER:
      LotOwnerChanged(m);
      break;
    case NOTIFY_LOT_MORTGAGE:
      MortgageChanged(m);
      break;
    case NOTIFY_LOT_BUILDINGS:
      BuildingsChanged(m);
      break;
    case NOTIFY_PROMPT_CARD: {
      const auto notice = GAME_Read<CardValues>(*m);
      UDIBAR_SetIbarState(IBAR_DRAW_CARD, notice.seat);
      prompted_card = PromptedCard(notice.deck, notice.card);
      GAME_SelectLocalPlayer(notice.seat);
      break;
    }
    case NOTIFY_CARD_DRAWN: {
      const auto notice = GAME_Read<CardValues>(*m);
      UDIBAR_SetIbarState(IBAR_IDLE, notice.seat);
      UDIBAR_EmptyTurnHook(-1);
      break;
    }
    case NOTIFY_PROMPT_BUY: {
      const auto notice = GAME_Read<NotifyPromptBuy>(*m);
      UDSOUND_SayBuyOffer(notice.seat);
      GAME_SelectLocalPlayer(notice.seat);
      offered_deed_sprite = OfferedDeed(notice.square);
      UDIBAR_SetIbarState(IBAR_BUY_OR_AUCTION, notice.seat);
      break;
    }
    case NOTIFY_BUILDING_SHORTAGE:
      BuildingShortage(m);
      break;
    case NOTIFY_PROMPT_RECEIVED_LOTS: {
      const auto notice = GAME_Read<NotifyPromptReceivedLots>(*m);
      UDIBAR_EmptyTurnHook(-1);
      GAME_SelectLocalPlayer(notice.seat);
      if (notice.lot_mask == 0) break;
      ibar_follows_game = 1;
      UDIBAR_SetIbarState(IBAR_RECEIVED_MORTGAGES, notice.seat);
      received_mortgaged_lots = notice.lot_mask;
      break;
    }
    case NOTIFY_PROMPT_INCOME_TAX: {
      const auto notice = GAME_Read<NotifyPromptIncomeTax>(*m);
      GAME_SelectLocalPlayer(notice.seat);
      UDIBAR_SetIbarState(IBAR_INCOME_TAX, notice.seat);
      break;
    }
    case NOTIFY_PROMPT_RAISE_CASH: {
      const auto notice = GAME_Read<NotifyPromptRaiseCash>(*m);
      GAME_SelectLocalPlayer(notice.seat);
      if (notice.seat == SEAT_ALL) UDIBAR_SetIbarState(IBAR_IDLE, ibar_player);
      else UDIBAR_SetIbarState(IBAR_MANAGE, notice.seat);
      break;
    }
    case NOTIFY_PROMPT_BREAK_UP: {
      const auto notice = GAME_Read<NotifyPromptBreakUp>(*m);
      GAME_SelectLocalPlayer(notice.seat);
      UDIBAR_SetIbarState(IBAR_HOTEL_BREAK_UP, notice.seat);
      HousesPopup(notice.houses_over);
      break;
    }
    case NOTIFY_PROMPT_PLACE_BUILDING: {
      const auto notice = GAME_Read<NotifyPromptPlaceBuilding>(*m);
      GAME_SelectLocalPlayer(notice.seat);
      UDIBAR_SetIbarState(notice.building < 0 ? IBAR_PLACE_WON_BUILDING : IBAR_PLACE_WON_HOTEL, notice.seat);
      won_building_lots = notice.lot_mask;
      break;
    }
    default:
      // The deals, the jail cards, the pot and the passing of the start
      // square are all in the game's copy already.
      break;
  }
}

namespace {

constexpr int kTextRefusedWrongState = TEXT_REFUSED_WRONG_STATE, kTextRefusedSender = TEXT_REFUSED_SENDER;
constexpr int kTextTradeAccepted = 42, kTextTradeRejected = 43, kTextSaveFailed = 50;
constexpr int kAuctionSold = 3;  // the auction's last step: the lot goes to the high bidder
constexpr int kAuctionHouse = 40, kAuctionHotel = 41;

void AppendLine(int player, const std::u16string& text) { UDIBAR_AppendHistoryLine(player, (text + u" ").c_str()); }

// The notice as its text table says it, for the seat it names.
void AppendNotice(int player, const GameMessage* m) {
  char16_t text[GAME_EXPANDED_TEXT_CHARS];
  GAME_ExpandMessageText(m, text);
  if (text[0]) AppendLine(player, text);
}

}  // namespace

void UDIBAR_RecordOutcome(const GameMessage* m) {
  if (!m) return;
  switch (m->code) {
    case NOTIFY_TEXT: {
      const auto notice = GAME_Read<NotifyText>(*m);
      const int seat = notice.value2;
      if (notice.text == kTextTradeAccepted || notice.text == kTextTradeRejected) {
        AppendNotice(seat, m);
      } else if (notice.text == kTextRefusedWrongState || notice.text == kTextRefusedSender) {
        // A request of a person here that the host refused: said, not dropped.
        if (!UDIBAR_IsLocalHuman(seat)) return;
        AppendNotice(seat, m);
        UDSOUND_PlayErrorSound();
      } else if (notice.text == kTextSaveFailed && UDIBAR_IsLocalHuman(seat)) {
        AppendNotice(seat, m);
      }
      return;
    }
    case NOTIFY_AUCTION_STEP: {
      const auto step = GAME_Read<NotifyAuctionStep>(*m);
      if (step.step != kAuctionSold || !GAME_IsSeat(step.bidder)) return;
      std::u16string what;
      if (step.lot == kAuctionHouse) what = u"a house";
      else if (step.lot == kAuctionHotel) what = u"a hotel";
      else if (GAME_SquareLot(step.lot) >= 0 && lot_info_table[step.lot].name) what = lot_info_table[step.lot].name;
      else return;
      AppendLine(step.bidder, u"Won the auction of " + what + u" for " + UDBRASS_MoneyText(step.bid, 1) + u".");
      return;
    }
    default:
      return;
  }
}

void UDIBAR_RecordSave(int player, int slot, bool saved) {
  AppendLine(player, saved ? u"Saved the game in slot " + std::u16string(1, static_cast<char16_t>(u'0' + slot)) + u"."
                           : u"The game could not be saved.");
}

void UDIBAR_RecordCounterOffer(int player) {
  AppendLine(player, u"Made a counter-offer: the sides of the trade swap.");
}

void UDIBAR_HandleActionResult(const GameMessage* m) {
  if (!m || m->code != NOTIFY_ACTION_RESULT) return;
  const auto result = GAME_Read<NotifyActionResult>(*m);
  if (result.action == ACTION_ANSWER_TRADE) ibar_follows_game = 1;
  const int seat = result.seat;
  // A person's settled debt asks nothing more of them.
  if (result.action == NOTIFY_PROMPT_PAY && result.accepted && seat == ibar_requested_player &&
      ibar_requested_state == IBAR_RAISE_CASH) {
    UDIBAR_SetIbarState(IBAR_IDLE, seat);
    return;
  }
  if (!result.accepted) {
    if (result.action == ACTION_GO_BANKRUPT) UDSOUND_PlayErrorSound();
    if (result.action == ACTION_SAVE_GAME && GAME_IsSeat(seat) && seat_is_local[seat])
      udsound_sequencer.start(kSaveRefusedSound, 0);
    return;
  }
  int pressed = IBAR_SLOT_NONE;
  switch (result.action) {
    case ACTION_END_TURN:
    case ACTION_DONE_RECEIVED_LOTS:
      pressed = IBAR_SLOT_DONE;
      break;
    case ACTION_DRAW_CARD:
      pressed = IBAR_SLOT_DONE;
      prompted_card = -1;
      UDSOUND_NoteCardDrawn();
      break;
    case ACTION_ROLL:
      pressed = IBAR_SLOT_ROLL;
      break;
    case ACTION_JAIL_CHOICE:
      pressed = result.detail == JAIL_CHOICE_ROLL  ? IBAR_SLOT_ROLL
                : result.detail == JAIL_CHOICE_PAY ? IBAR_SLOT_PAY_FINE
                                                   : IBAR_SLOT_USE_JAIL_CARD;
      break;
    case ACTION_GO_BANKRUPT:
      pressed = IBAR_SLOT_BANKRUPT;
      break;
    case ACTION_BUY:
      pressed = result.detail ? IBAR_SLOT_BUY : IBAR_SLOT_DECLINE;
      if (GAME_IsSeat(seat)) {
        // The buyer counts as the lot's owner already; the game's copy learns
        // it from the owner notification that follows.
        const int square = mirror_game_state.seats[seat].square;
        if (result.detail) UDSOUND_SayLotBought(square, seat);
        else UDSOUND_SayLotDeclined(square, seat);
      }
      break;
    case ACTION_INCOME_TAX:
      pressed = result.detail == INCOME_TAX_FIXED ? IBAR_SLOT_TAX_FIXED : IBAR_SLOT_TAX_PERCENT;
      break;
    case ACTION_JOIN_BUILDING_AUCTION:
      pressed = ibar_state == IBAR_BUILDING_AUCTION_OFFER ? IBAR_SLOT_HOUSE_AUCTION : IBAR_SLOT_HOTEL_AUCTION;
      break;
    default:
      return;
  }
  // Another seat's answer leaves a person's open decision on the bar.
  if (seat != ibar_requested_player && UDIBAR_PersonHereAsked()) return;
  UDIBAR_SetIbarState(IBAR_IDLE, ibar_player);
  ibar_pressed_button = pressed;
}

void UDIBAR_EmptyTurnHook(int) {}
