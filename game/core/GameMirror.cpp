// The one writer of this machine's copy of the game: every machine applies
// the notifications here, with or without screens, so the computer players
// and the screens read the same mirror.
// Every seat, square, deck and count from the host is checked before use.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "game/core/CustomBoard.h"
#include "game/core/GameNotify.h"
#include "game/core/LotNames.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/core/Seats.h"

namespace {

constexpr std::int32_t kMaxDealUses = 99;
constexpr int kFirstHotelLevel = 5;

bool IsSquare(std::int32_t v) { return v >= 0 && v < GAME_SQUARES; }
bool IsDeck(std::int32_t v) { return v >= 0 && v < GAME_DECKS; }
std::uint8_t Byte(std::int32_t v) { return static_cast<std::uint8_t>(v); }

// A new set-up: nothing owned or built, nobody on the board. A new game
// (seat count 0) clears everything; seats, holders and receivers then name
// nobody rather than seat 0.
// The rent totals of a loaded slot, until the loaded game's board arrives.
std::int32_t loaded_rents[GAME_SQUARES] = {};
bool loaded_rents_kept = false;

void ClearForSetUp(std::int32_t seat_count) {
  GameState& g = mirror_game_state;
  if (seat_count == 0) {
    g = GameState{};
    g.current_seat = SEAT_NONE;
    for (LotState& lot : g.lots) lot.receiver = SEAT_NONE;
    for (CardDeck& deck : g.decks) deck.jail_card_holder = deck.jail_card_receiver = SEAT_NONE;
  }
  // No deal outlives a set-up; the host sends the live ones after it.
  for (DealRecord& deal : g.deals) deal = DealRecord{.receiver = SEAT_NONE};
  g.rules.hotel_level = kFirstHotelLevel;
  for (LotState& lot : g.lots) {
    lot.owner = SEAT_NONE;
    lot.level = 0;
  }
  for (SeatRecord& seat : g.seats) seat.square = SQUARE_OUT;
}

void ApplyTradeItem(const GameMessage* m) {
  const auto item = GAME_Read<TradeItemValues>(*m);
  GameState& g = mirror_game_state;
  switch (item.kind) {
    case TRADE_ITEM_CASH:
      if (GAME_IsSeat(item.giver) && GAME_IsSeat(item.receiver))
        g.seats[item.giver].trade_cash[item.receiver] = item.value;
      break;
    case TRADE_ITEM_LOT:
      if (IsSquare(item.value)) g.lots[item.value].receiver = Byte(item.receiver);
      break;
    case TRADE_ITEM_JAIL_CARD:
      if (IsDeck(item.value)) g.decks[item.value].jail_card_receiver = Byte(item.receiver);
      break;
    case TRADE_ITEM_IMMUNITY:
    case TRADE_ITEM_FUTURE_RENT:
      GAME_UpdateDealRecord(item.giver, item.receiver,
                            item.kind == TRADE_ITEM_IMMUNITY ? DEAL_IMMUNITY : DEAL_FUTURE_RENT, item.value,
                            item.lot_mask, 1);
      break;
    default:
      break;
  }
}

// The payment prompts still open, as PENDING_DEBT entries of the mirror's
// stack: one per payer, dropped when the host reports the debt paid or the
// payer leaves the game.
void DropDebt(std::int32_t payer) {
  GameState& g = mirror_game_state;
  int depth = std::min<int>(g.pending_depth, GAME_PENDING);
  int kept = 0;
  for (int k = 0; k < depth; ++k)
    if (!(g.pending[k].type == PENDING_DEBT && g.pending[k].seat == payer)) g.pending[kept++] = g.pending[k];
  for (int k = kept; k < depth; ++k) g.pending[k] = PendingState{};
  g.pending_depth = static_cast<std::uint8_t>(kept);
}

void RecordDebt(const GameMessage* m) {
  const auto prompt = GAME_Read<NotifyPromptPay>(*m);
  if (!GAME_IsSeat(prompt.payer)) return;
  DropDebt(prompt.payer);
  GameState& g = mirror_game_state;
  const int depth = std::min<int>(g.pending_depth, GAME_PENDING);
  if (depth >= GAME_PENDING) return;
  for (int k = depth; k > 0; --k) g.pending[k] = g.pending[k - 1];
  g.pending[0] = PendingState{PENDING_DEBT, Byte(prompt.payer), Byte(prompt.payee), prompt.amount};
  g.pending_depth = static_cast<std::uint8_t>(depth + 1);
}

void ApplySeatInfo(const GameMessage* m) {
  const auto info = GAME_Read<SeatInfoValues>(*m);
  if (!GAME_IsSeat(info.seat)) return;
  SeatRecord& seat = mirror_game_state.seats[info.seat];
  seat.token = info.token;
  seat.colour = info.colour;
  seat.kind = Byte(info.kind);
  GAME_GetMessageText(*m, seat.name, GAME_NAME_CHARS);
}

}  // namespace

std::int32_t mirror_set_up = 0;

void GAME_UpdateDealRecord(std::int32_t grantor, std::int32_t receiver, std::int32_t kind, std::int32_t uses,
                           std::int32_t mask, std::int32_t pending) {
  const std::int32_t r = Byte(receiver);
  const std::int32_t g = Byte(grantor);
  const std::int32_t p = pending ? 1 : 0;
  // Uses handed back are at most a whole deal's.
  uses = std::clamp(uses, -kMaxDealUses, kMaxDealUses);
  if (uses < 0 && !p) uses = 0;
  auto same = [&](const DealRecord& d, std::int32_t is_pending) {
    return d.receiver == r && d.lot_mask == mask && d.deal_kind == kind && d.is_pending == is_pending;
  };
  DealRecord* chosen = nullptr;
  DealRecord* free_record = nullptr;
  for (DealRecord& d : mirror_game_state.deals) {
    if (!free_record && d.receiver == SEAT_NONE) free_record = &d;
    if (same(d, p)) {
      chosen = &d;
      break;
    }
  }
  if (!chosen) chosen = free_record;
  if (!chosen) {
    // The host keeps no more deals than the table holds: a full copy differs
    // from the host's, and the deals it holds stay.
    if (uses != 0) LOG_Warning("the deal table is full; a deal for seat %d was not kept", static_cast<int>(r));
    return;
  }
  if (p) {
    for (const DealRecord& d : mirror_game_state.deals) {
      if (!same(d, 0)) continue;
      if (uses + d.uses > kMaxDealUses) uses = kMaxDealUses - d.uses;
      break;
    }
  }
  if (uses == 0) {
    chosen->receiver = SEAT_NONE;
    chosen->is_pending = 0;
  } else {
    *chosen = DealRecord{mask, g, r, kind, p, uses};
  }
}

void GAME_KeepLoadedRentTotals(const std::int32_t totals[GAME_SQUARES]) {
  loaded_rents_kept = totals != nullptr;
  if (totals) std::memcpy(loaded_rents, totals, sizeof loaded_rents);
}

void GAME_UpdateMirror(const GameMessage* m) {
  if (!m) return;
  GameState& g = mirror_game_state;
  switch (m->code) {
    case NOTIFY_SEAT_COUNT: {
      const auto notice = GAME_Read<NotifySeatCount>(*m);
      if (notice.seats == 0 || !mirror_set_up) ClearForSetUp(notice.seats);
      g.seat_count = Byte(std::clamp(notice.seats, 0, GAME_MAX_SEATS));
      mirror_set_up = 1;
      break;
    }
    case NOTIFY_PROMPT_END_TURN:
    case NOTIFY_TURN_START: {
      const auto notice = GAME_Read<SeatValues>(*m);
      g.current_seat = Byte(notice.seat);
      break;
    }
    case NOTIFY_DICE: {
      const auto notice = GAME_Read<NotifyDice>(*m);
      g.dice[0] = Byte(notice.die0);
      g.dice[1] = Byte(notice.die1);
      break;
    }
    case NOTIFY_MOVE_FORWARD:
    case NOTIFY_MOVE_BACK:
    case NOTIFY_MOVE_DIRECT: {
      const auto notice = GAME_Read<MoveValues>(*m);
      if (GAME_IsSeat(notice.seat) && IsSquare(notice.destination)) g.seats[notice.seat].square = notice.destination;
      if (notice.destination == SQUARE_OUT) DropDebt(notice.seat);
      break;
    }
    case NOTIFY_CASH: {
      const auto notice = GAME_Read<NotifyCash>(*m);
      if (GAME_IsSeat(notice.seat)) g.seats[notice.seat].cash = notice.cash;
      break;
    }
    case NOTIFY_LOT_OWNER: {
      const auto notice = GAME_Read<NotifyLotOwner>(*m);
      if (IsSquare(notice.lot)) g.lots[notice.lot].owner = Byte(notice.owner);
      break;
    }
    case NOTIFY_LOT_MORTGAGE: {
      const auto notice = GAME_Read<NotifyLotMortgage>(*m);
      if (IsSquare(notice.lot)) g.lots[notice.lot].mortgaged = notice.mortgaged;
      break;
    }
    case NOTIFY_LOT_BUILDINGS: {
      const auto notice = GAME_Read<NotifyLotBuildings>(*m);
      if (IsSquare(notice.lot)) g.lots[notice.lot].level = Byte(notice.level);
      g.rules.hotel_level = Byte(notice.hotel_level);
      break;
    }
    case NOTIFY_JAIL_CARD_HOLDER: {
      const auto notice = GAME_Read<NotifyJailCardHolder>(*m);
      if (IsDeck(notice.deck)) g.decks[notice.deck].jail_card_holder = Byte(notice.holder);
      break;
    }
    case NOTIFY_IMMUNITY_DEAL:
    case NOTIFY_RENT_DEAL: {
      const auto notice = GAME_Read<DealValues>(*m);
      GAME_UpdateDealRecord(notice.grantor, notice.receiver,
                            m->code == NOTIFY_IMMUNITY_DEAL ? DEAL_IMMUNITY : DEAL_FUTURE_RENT, notice.uses,
                            notice.lot_mask, 0);
      break;
    }
    case NOTIFY_TRADE_ITEM:
      ApplyTradeItem(m);
      break;
    case NOTIFY_PARKING_POT: {
      const auto notice = GAME_Read<NotifyParkingPot>(*m);
      g.parking_pot = notice.pot;
      break;
    }
    case NOTIFY_BOARD_SNAPSHOT: {
      GAME_ApplyBoardSnapshot(m);
      BoardSnapshot snapshot;
      GAME_ReadBoardSnapshot(m->text, &snapshot);
      if (loaded_rents_kept && snapshot.reason == BOARD_SNAPSHOT_LOADED) {
        for (int q = 0; q < GAME_SQUARES; ++q) g.lots[q].rent_collected = loaded_rents[q];
        loaded_rents_kept = false;
      }
      break;
    }
    case NOTIFY_SEAT_INFO:
      ApplySeatInfo(m);
      break;
    case NOTIFY_SEAT_NAME: {
      const auto notice = GAME_Read<NotifySeatName>(*m);
      if (GAME_IsSeat(notice.seat)) GAME_GetMessageText(*m, g.seats[notice.seat].name, GAME_NAME_CHARS);
      break;
    }
    case NOTIFY_RULES:
      GAME_ReceiveRules(m);
      break;
    case NOTIFY_PROMPT_PAY:
      RecordDebt(m);
      break;
    case NOTIFY_TRADE_OPEN:
      // The host sends the whole offer after every opening: marks of a
      // finished trade go first.
      GAME_ClearTradeMarks();
      g.trade_open = 1;
      break;
    case NOTIFY_TRADE_CLOSED:
      // The host has dropped the trade's marks or carried them out: none stay.
      g.trade_open = 0;
      GAME_ClearTradeMarks();
      break;
    case NOTIFY_ACTION_RESULT: {
      const auto notice = GAME_Read<NotifyActionResult>(*m);
      if (notice.action == NOTIFY_PROMPT_PAY) DropDebt(notice.seat);  // the host's report of a debt paid
      if (notice.action == ACTION_RESET_GAME && notice.accepted) g.trade_open = 0;
      break;
    }
    case NOTIFY_TEXT: {
      const auto notice = GAME_Read<NotifyText>(*m);
      if (notice.text == TEXT_RENT && IsSquare(notice.value3) && notice.value1 > 0) {
        std::int32_t& collected = g.lots[notice.value3].rent_collected;
        collected = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{collected} + notice.value1, INT32_MAX));
      }
      break;
    }
    case NOTIFY_CARD_DRAWN: {
      const auto notice = GAME_Read<CardValues>(*m);
      if (notice.card == CARD_BANK_PAYS_50) ++bank_card_50_count;
      if (notice.card == CARD_BANK_PAYS_200) ++bank_card_200_count;
      break;
    }
    case NOTIFY_GAME_STARTED:
      loaded_rents_kept = false;
      for (LotState& lot : g.lots) lot.rent_collected = 0;
      for (DealRecord& deal : g.deals) {
        deal.receiver = SEAT_NONE;
        deal.is_pending = 0;
      }
      g.pending_depth = 0;
      break;
    default:
      break;
  }
}

void GAME_ReceiveRules(const GameMessage* m) {
  if (!m) return;
  const auto rules = GAME_Read<NotifyRules>(*m);
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  OPTS_ReadRules(bytes, size, &mirror_game_state.rules);
  if (rules.deal_rules <= 0) {
    mirror_game_state.rules.future_rent_deals = 0;
    mirror_game_state.rules.immunity_deals = 0;
  }
  // The host's board, and with it the board table, on the other machines;
  // the host machine keeps the board it chose.
  if (!m->sender.IsEmpty()) {
    const GameBoardChoice board = GAME_CheckBoardChoice(rules.board, GAME_ReadBoardFolder(*m));
    display_board = board.board;
    if (board.board == GAME_BOARD_CUSTOM) GAME_SetCustomBoardFolder(board.folder.c_str());
  }
  RULE_LoadLotNames(mirror_game_state.rules);
}
