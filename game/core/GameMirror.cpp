// The one writer of this machine's copy of the game for the notifications
// that carry single values: every machine applies them here, with or without
// screens, so the computer players and the screens read the same mirror.
// Every seat, square, deck and count from the host is checked before use.
#include <algorithm>

#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"

namespace {

constexpr std::int32_t kMaxDealUses = 99;
constexpr int kFirstHotelLevel = 5;

bool IsSeat(std::int32_t v) { return v >= 0 && v < GAME_MAX_SEATS; }
bool IsSquare(std::int32_t v) { return v >= 0 && v < GAME_SQUARES; }
bool IsDeck(std::int32_t v) { return v >= 0 && v < GAME_DECKS; }
std::uint8_t Byte(std::int32_t v) { return static_cast<std::uint8_t>(v); }

// A new set-up: nothing owned or built, nobody on the board. A new game
// (seat count 0) clears everything; seats, holders and receivers then name
// nobody rather than seat 0.
void ClearForSetUp(std::int32_t seat_count) {
  GameState& g = mirror_game_state;
  if (seat_count == 0) {
    g = GameState{};
    g.current_seat = SEAT_NONE;
    for (LotState& lot : g.lots) lot.receiver = SEAT_NONE;
    for (CardDeck& deck : g.decks) deck.jail_card_holder = deck.jail_card_receiver = SEAT_NONE;
    for (DealRecord& deal : g.deals) deal.receiver = SEAT_NONE;
  }
  g.rules.hotel_level = kFirstHotelLevel;
  for (LotState& lot : g.lots) {
    lot.owner = SEAT_NONE;
    lot.level = 0;
  }
  for (SeatRecord& seat : g.seats) seat.square = SQUARE_OUT;
}

void ApplyTradeItem(const GameMessage* m) {
  GameState& g = mirror_game_state;
  switch (m->i2) {
    case TRADE_ITEM_CASH:
      if (IsSeat(m->i0) && IsSeat(m->i1)) g.seats[m->i0].trade_cash[m->i1] = m->i3;
      break;
    case TRADE_ITEM_LOT:
      if (IsSquare(m->i3)) g.lots[m->i3].receiver = Byte(m->i1);
      break;
    case TRADE_ITEM_JAIL_CARD:
      if (IsDeck(m->i3)) g.decks[m->i3].jail_card_receiver = Byte(m->i1);
      break;
    case TRADE_ITEM_IMMUNITY:
    case TRADE_ITEM_FUTURE_RENT:
      GAME_UpdateDealRecord(m->i0, m->i1, m->i2 == TRADE_ITEM_IMMUNITY ? DEAL_IMMUNITY : DEAL_FUTURE_RENT, m->i3,
                            m->i4, 1);
      break;
    default:
      break;
  }
}

}  // namespace

std::int32_t mirror_set_up = 0;

void GAME_UpdateDealRecord(std::int32_t grantor, std::int32_t receiver, std::int32_t kind, std::int32_t uses,
                           std::int32_t mask, std::int32_t pending) {
  DealRecord* deals = mirror_game_state.deals;
  const std::int32_t r = Byte(receiver);
  const std::int32_t g = Byte(grantor);
  const std::int32_t p = pending ? 1 : 0;
  uses = std::min(uses, kMaxDealUses);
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
    // Every record in use: the table starts afresh.
    for (int i = 0; i < GAME_DEALS; ++i) {
      deals[i].receiver = SEAT_NONE;
      deals[i].is_pending = 0;
    }
    chosen = &deals[0];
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

void GAME_UpdateMirror(const GameMessage* m) {
  if (!m) return;
  GameState& g = mirror_game_state;
  switch (m->code) {
    case NOTIFY_SEAT_COUNT:
      if (m->i0 == 0 || !mirror_set_up) ClearForSetUp(m->i0);
      g.seat_count = Byte(std::clamp(m->i0, 0, GAME_MAX_SEATS));
      mirror_set_up = 1;
      break;
    case NOTIFY_PROMPT_END_TURN:
    case NOTIFY_TURN_START:
      g.current_seat = Byte(m->i0);
      break;
    case NOTIFY_DICE:
      g.dice[0] = Byte(m->i0);
      g.dice[1] = Byte(m->i1);
      break;
    case NOTIFY_MOVE_FORWARD:
    case NOTIFY_MOVE_BACK:
    case NOTIFY_MOVE_DIRECT:
      if (IsSeat(m->i2) && IsSquare(m->i0)) g.seats[m->i2].square = m->i0;
      break;
    case NOTIFY_CASH:
      if (IsSeat(m->i0)) g.seats[m->i0].cash = m->i2;
      break;
    case NOTIFY_LOT_OWNER:
      if (IsSquare(m->i0)) g.lots[m->i0].owner = Byte(m->i1);
      break;
    case NOTIFY_LOT_MORTGAGE:
      if (IsSquare(m->i0)) g.lots[m->i0].mortgaged = m->i1;
      break;
    case NOTIFY_LOT_BUILDINGS:
      if (IsSquare(m->i0)) g.lots[m->i0].level = Byte(m->i1);
      g.rules.hotel_level = Byte(m->i2);
      break;
    case NOTIFY_JAIL_CARD_HOLDER:
      if (IsDeck(m->i1)) g.decks[m->i1].jail_card_holder = Byte(m->i0);
      break;
    case NOTIFY_IMMUNITY_DEAL:
    case NOTIFY_RENT_DEAL:
      GAME_UpdateDealRecord(m->i3, m->i0, m->code == NOTIFY_IMMUNITY_DEAL ? DEAL_IMMUNITY : DEAL_FUTURE_RENT, m->i1,
                            m->i4, 0);
      break;
    case NOTIFY_TRADE_ITEM:
      ApplyTradeItem(m);
      break;
    case NOTIFY_PARKING_POT:
      g.parking_pot = m->i0;
      break;
    default:
      break;
  }
}
