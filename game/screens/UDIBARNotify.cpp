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

bool IsSeat(int seat) { return seat >= 0 && seat < GAME_MAX_SEATS; }
bool IsSquare(int square) { return square >= 0 && square < GAME_SQUARES; }
int SeatCount() { return std::min<int>(mirror_game_state.seat_count, GAME_MAX_SEATS); }
std::uint32_t Now() { return timers_clock.load(); }

void SyncKnownLevels() {
  for (int q = 0; q < GAME_SQUARES; ++q) known_level[q] = mirror_game_state.lots[q].level;
}

// A line of the history for a lot: prefix, the lot's name (cut so the line
// fits), ". ". Nothing for a square that is no lot.
void AppendLotLine(int player, const char16_t* prefix, int square) {
  if (!IsSeat(player) || GAME_SquareLot(square) < 0) return;
  char16_t line[ACCOUNT_HISTORY_LINE_CHARS];
  constexpr int kLast = ACCOUNT_HISTORY_LINE_CHARS - 1;
  constexpr int kEnd = 2;  // ". "
  int n = 0;
  for (const char16_t* p = prefix; *p && n < kLast - kEnd; ++p) line[n++] = *p;
  if (const char16_t* name = lot_info_table[square].name)
    for (const char16_t* p = name; *p && n < kLast - kEnd; ++p) line[n++] = *p;
  line[n++] = u'.';
  line[n++] = u' ';
  line[n] = 0;
  UDIBAR_AppendHistoryLine(player, line);
}

void AppendOwnerLine(int player, const char16_t* text) {
  if (IsSeat(player)) UDIBAR_AppendHistoryLine(player, text);
}

std::uint8_t LotOwner(int square) { return IsSquare(square) ? mirror_game_state.lots[square].owner : SEAT_NONE; }

// A lot changes hands: one notification sends it to the hand-over owner with
// the owner it had, the next gives it to its receiver. A lot that came from a
// seat (a trade, a bankruptcy) is received, one from the bank or nobody is
// bought.
void LotOwnerChanged(const GameMessage* m) {
  const int square = m->i0;
  if (!IsSquare(square)) return;
  if (m->i1 == OWNER_HANDOVER) {
    if (m->i2 != OWNER_HANDOVER) handover_origin[square] = IsSeat(m->i2) ? static_cast<std::uint8_t>(m->i2) : SEAT_NONE;
    return;
  }
  const int origin = m->i2 == OWNER_HANDOVER ? handover_origin[square] : m->i2;
  handover_origin[square] = SEAT_NONE;
  if (!IsSeat(m->i1)) return;
  UDTABS_ReshowStatusPage();
  AppendLotLine(m->i1, IsSeat(origin) && origin != m->i1 ? u"Received property " : u"Purchased property ", square);
}

void BuildingsChanged(const GameMessage* m) {
  const int square = m->i0;
  if (!IsSquare(square)) return;
  const int before = known_level[square];
  const int level = m->i1;
  const int hotel = m->i2;
  SyncKnownLevels();
  const int owner = LotOwner(square);
  UDSOUND_PlayPropertyEvent(owner, square, before < level ? 0 : 1);
  if (ibar_state == IBAR_SQUARE_ACTIONS) UDIBAR_UpdateLotActionFlags();
  UDTABS_ReshowStatusPage();
  if (before > level) AppendOwnerLine(owner, before == hotel ? u"Sold a hotel. " : u"Sold a house. ");
  else AppendOwnerLine(owner, level == hotel ? u"Purchased a hotel. " : u"Purchased a house. ");
}

void MortgageChanged(const GameMessage* m) {
  const int square = m->i0;
  if (!IsSquare(square)) return;
  const int owner = LotOwner(square);
  if (ibar_state == IBAR_SQUARE_ACTIONS) UDIBAR_UpdateLotActionFlags();
  UDSOUND_PlayPropertyEvent(owner, square, m->i1 ? 2 : 3);
  AppendLotLine(owner, m->i1 ? u"Mortgaged property " : u"Unmortgaged property ", square);
}

// The offer goes to the first local human below the seat count in the mask
// without the asker, else to the mask's first seat (its buttons inactive).
void BuildingShortage(const GameMessage* m) {
  std::int32_t mask = m->i4 & 0xFF;
  if (m->i0 >= 0 && m->i0 < 8) mask &= ~(1 << m->i0);
  shortage_offer_seats = mask;
  const int state = m->i2 < 0 ? IBAR_BUILDING_AUCTION_OFFER : IBAR_BUILDING_AUCTION_OFFER + 1;
  const int n = SeatCount();
  int first = -1;
  for (int s = 0; s < n; ++s) {
    if (!(mask >> s & 1)) continue;
    if (first < 0) first = s;
    if (!UDIBAR_IsLocalHuman(s)) continue;
    ibar_follows_game = 1;
    UDIBAR_SetIbarState(state, s);
    if (m->i3 == 0 && shortage_last_step != 0) UDSOUND_PlayHostLine(kHostLineShortage, kHostLineMode);
    shortage_last_step = m->i3;
    return;
  }
  if (first < 0) return;
  ibar_follows_game = 1;
  UDIBAR_SetIbarState(state, first);
}

int JailState(const GameMessage* m) {
  if (m->i1) return m->i3 ? IBAR_JAIL_ROLL_PAY_CARD : IBAR_JAIL_ROLL_PAY;
  return m->i3 ? IBAR_JAIL_PAY_CARD : IBAR_JAIL_PAY;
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
  UDSCENE_BuildMoveAnimation(m->i2, m->code, m->i1, m->i0);
  if (m->i0 == SQUARE_JAIL) UDSOUND_SayGoToJail();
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
  if (!IsSeat(seat)) return 0;
  const bool bar_mode =
      screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD || screen_mode == SCREEN_TRADE;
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
    case NOTIFY_PROMPT_END_TURN:
      GAME_SelectLocalPlayer(m->i0);
      turns_started = 1;
      UDIBAR_SetIbarState(IBAR_END_TURN, m->i0);
      UDIBAR_EmptyTurnHook(-1);
      break;
    case NOTIFY_TURN_START:
      UDSOUND_SayTurnStart(m->i0);
      if (IsSeat(m->i0)) UDBOARD_SetCameraPreset(UDSCENE_GetCloseCamera(mirror_game_state.seats[m->i0].square));
      // The shuffle holds the game's messages until it has run.
      UDSCENE_StartSlotShuffle();
      game_running = 1;
      GAME_SelectLocalPlayer(m->i0);
      turns_started = 1;
      UDIBAR_SetIbarState(IBAR_IDLE, m->i0);
      UDIBAR_HistoryTurnStep();
      break;
    case NOTIFY_PROMPT_JAIL:
      GAME_SelectLocalPlayer(m->i0);
      UDBOARD_SetCameraPreset(UDBOARD_GetCameraPreset(1, 1));
      if (m->i1 && UDIBAR_IsLocalHuman(m->i0)) UDSOUND_PlayHostLine(kHostLineJailMayRoll, kHostLineMode);
      UDIBAR_SetIbarState(JailState(m), m->i0);
      break;
    case NOTIFY_PROMPT_ROLL:
      GAME_SelectLocalPlayer(m->i0);
      UDBOARD_SetCameraPreset(UDBOARD_GetCameraPreset(0, 0));
      UDIBAR_SetIbarState(IBAR_ROLL, m->i0);
      GAME_RedrawDiceFaces();
      game_running = 1;
      break;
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
    case NOTIFY_PAYMENT:
      PaymentPopup(m->i2);
      break;
    case NOTIFY_PROMPT_PAY:
      GAME_SelectLocalPlayer(m->i0);
      UDIBAR_SetIbarState(IBAR_RAISE_CASH, m->i0);
      UDIBAR_RaiseCashLine(m->i0);
      debt_amount = m->i2;
      // The popup says what is short (i3, the debt less the cash in hand), not the whole debt.
      DebtPopup(m->i3 > 0 ? m->i3 : debt_amount);
      debt_uncoverable = m->i4;
      break;
    case NOTIFY_LOT_OWNER:
      LotOwnerChanged(m);
      break;
    case NOTIFY_LOT_MORTGAGE:
      MortgageChanged(m);
      break;
    case NOTIFY_LOT_BUILDINGS:
      BuildingsChanged(m);
      break;
    case NOTIFY_PROMPT_CARD:
      UDIBAR_SetIbarState(IBAR_DRAW_CARD, m->i0);
      prompted_card = PromptedCard(m->i1, m->i2);
      GAME_SelectLocalPlayer(m->i0);
      break;
    case NOTIFY_CARD_DRAWN:
      UDIBAR_SetIbarState(IBAR_IDLE, m->i0);
      UDIBAR_EmptyTurnHook(-1);
      break;
    case NOTIFY_PROMPT_BUY:
      UDSOUND_SayBuyOffer(m->i0);
      GAME_SelectLocalPlayer(m->i0);
      offered_deed_sprite = OfferedDeed(m->i1);
      UDIBAR_SetIbarState(IBAR_BUY_OR_AUCTION, m->i0);
      break;
    case NOTIFY_BUILDING_SHORTAGE:
      BuildingShortage(m);
      break;
    case NOTIFY_PROMPT_RECEIVED_LOTS:
      UDIBAR_EmptyTurnHook(-1);
      GAME_SelectLocalPlayer(m->i0);
      if (m->i1 == 0) break;
      ibar_follows_game = 1;
      UDIBAR_SetIbarState(IBAR_RECEIVED_MORTGAGES, m->i0);
      received_mortgaged_lots = m->i1;
      break;
    case NOTIFY_PROMPT_INCOME_TAX:
      GAME_SelectLocalPlayer(m->i0);
      UDIBAR_SetIbarState(IBAR_INCOME_TAX, m->i0);
      break;
    case NOTIFY_PROMPT_RAISE_CASH:
      GAME_SelectLocalPlayer(m->i0);
      if (m->i0 == SEAT_ALL) UDIBAR_SetIbarState(IBAR_IDLE, ibar_player);
      else UDIBAR_SetIbarState(IBAR_MANAGE, m->i0);
      break;
    case NOTIFY_PROMPT_BREAK_UP:
      GAME_SelectLocalPlayer(m->i0);
      UDIBAR_SetIbarState(IBAR_HOTEL_BREAK_UP, m->i0);
      HousesPopup(m->i1);
      break;
    case NOTIFY_PROMPT_PLACE_BUILDING:
      GAME_SelectLocalPlayer(m->i0);
      UDIBAR_SetIbarState(m->i1 < 0 ? IBAR_PLACE_WON_BUILDING : IBAR_PLACE_WON_BUILDING + 1, m->i0);
      won_building_lots = m->i2;
      break;
    default:
      // The deals, the jail cards, the pot and the passing of the start
      // square are all in the game's copy already.
      break;
  }
}

void UDIBAR_HandleActionResult(const GameMessage* m) {
  if (!m || m->code != NOTIFY_ACTION_RESULT) return;
  if (m->i0 == ACTION_ANSWER_TRADE) ibar_follows_game = 1;
  const int seat = m->i2;
  // A person's settled debt asks nothing more of them.
  if (m->i0 == NOTIFY_PROMPT_PAY && m->i1 && seat == ibar_requested_player && ibar_requested_state == IBAR_RAISE_CASH) {
    UDIBAR_SetIbarState(IBAR_IDLE, seat);
    return;
  }
  if (!m->i1) {
    if (m->i0 == ACTION_GO_BANKRUPT) UDSOUND_PlayErrorSound();
    if (m->i0 == ACTION_SAVE_GAME && IsSeat(seat) && seat_is_local[seat])
      udsound_sequencer.start(kSaveRefusedSound, 0);
    return;
  }
  int pressed = -1;
  switch (m->i0) {
    case ACTION_END_TURN: case ACTION_DONE_RECEIVED_LOTS: pressed = 3; break;
    case ACTION_DRAW_CARD:
      pressed = 3;
      prompted_card = -1;
      card_just_drawn = 1;
      break;
    case ACTION_ROLL: pressed = 17; break;
    case ACTION_JAIL_CHOICE: pressed = m->i3 == 0 ? 17 : m->i3 == 1 ? 15 : 23; break;
    case ACTION_GO_BANKRUPT: pressed = 10; break;
    case ACTION_BUY:
      pressed = m->i3 ? 1 : 0;
      if (IsSeat(seat)) {
        // The buyer counts as the lot's owner already; the game's copy learns
        // it from the owner notification that follows.
        const int square = mirror_game_state.seats[seat].square;
        if (m->i3) UDSOUND_SayLotBought(square, seat);
        else UDSOUND_SayLotDeclined(square, seat);
      }
      break;
    case ACTION_INCOME_TAX: pressed = m->i3 == 0 ? 5 : 6; break;
    case ACTION_JOIN_BUILDING_AUCTION: pressed = ibar_state == IBAR_BUILDING_AUCTION_OFFER ? 24 : 25; break;
    default: return;
  }
  // Another seat's answer leaves a person's open decision on the bar.
  if (seat != ibar_requested_player && UDIBAR_PersonHereAsked()) return;
  UDIBAR_SetIbarState(IBAR_IDLE, ibar_player);
  ibar_pressed_button = pressed;
}

void UDIBAR_EmptyTurnHook(int) {}
