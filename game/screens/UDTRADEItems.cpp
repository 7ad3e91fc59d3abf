// The offer being prepared: a keyed list of ACTION_SET_TRADE_ITEM messages,
// also holding a copy of every item the host announces, so the screen draws
// from one list. Items leave the list by moving the later ones up.
#include <algorithm>
#include <cstdio>

#include "platform/log.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDTRADE.h"

// Keeps the offer as a compact array whose first trade_item_count entries are in use and whose
// freed tail slots are reset. UDTRADE_StoreTradeItem puts entries in: it caps deal uses, looks for
// an entry about the same thing, and then adds, replaces or removes. UDTRADE_TakeBackItem and
// UDTRADE_DropSettledDeals take entries out through UDTRADE_RemoveTradeItem, which shifts indices,
// so loops that remove must not step past the entry that moved in. UDTRADE_SendTradeItems posts
// what is left, in list order.
GameMessage trade_items[TRADE_MAX_ITEMS];
std::int32_t trade_item_count = 0;

namespace {

bool IsDealItem(std::int32_t kind) { return kind == TRADE_ITEM_IMMUNITY || kind == TRADE_ITEM_FUTURE_RENT; }

std::int32_t DealKindOf(std::int32_t item_kind) {
  return item_kind == TRADE_ITEM_IMMUNITY ? DEAL_IMMUNITY : DEAL_FUTURE_RENT;
}

std::int32_t ReceiverByte(std::int32_t seat) { return static_cast<std::uint8_t>(seat); }

// Decides whether a new item replaces a stored one, so it compares what the item is about and not
// its amount. Any two cash items match, which keeps one cash entry in the list; the uses of a deal
// are left out of the comparison.
bool SameItem(const TradeItemValues& a, const TradeItemValues& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TRADE_ITEM_CASH:
      return true;
    case TRADE_ITEM_LOT:
    case TRADE_ITEM_JAIL_CARD:
      return a.value == b.value && a.receiver == b.receiver;
    default:
      return a.receiver == b.receiver && a.lot_mask == b.lot_mask;
  }
}

TradeItemValues Values(const GameMessage& m) { return GAME_Read<TradeItemValues>(m); }

}  // namespace

std::int32_t UDTRADE_CapDealUses(std::int32_t receiver, std::int32_t kind, std::int32_t lot_mask, std::int32_t uses) {
  // With the receiver's live deal on the same lots a deal comes to at most 99 uses.
  uses = std::clamp(uses, -TRADE_MAX_DEAL_USES, TRADE_MAX_DEAL_USES);
  for (const DealRecord& d : mirror_game_state.deals) {
    if (d.receiver != ReceiverByte(receiver) || d.lot_mask != lot_mask || d.deal_kind != DealKindOf(kind) ||
        d.is_pending)
      continue;
    // With 95 uses live, a request for 10 becomes 99 - 95 = 4; a live deal already at 99 leaves 0,
    // which the store treats as a removal.
    if (uses + d.uses > TRADE_MAX_DEAL_USES) uses = TRADE_MAX_DEAL_USES - d.uses;
    break;
  }
  return uses;
}

TradeStoreResult UDTRADE_StoreTradeItem(GameMessage* item) {
  if (!item) return TRADE_STORE_IGNORED;
  TradeItemValues v = Values(*item);
  if (v.kind < TRADE_ITEM_CASH || v.kind > TRADE_ITEM_FUTURE_RENT) return TRADE_STORE_IGNORED;
  int match = -1;
  for (int i = 0; i < trade_item_count; ++i)
    if (SameItem(Values(trade_items[i]), v)) match = i;
  if (IsDealItem(v.kind)) {
    v.value = UDTRADE_CapDealUses(v.receiver, v.kind, v.lot_mask, v.value);
    // The capped count goes back into the caller's message too, so the caller sees the value that
    // was stored.
    GAME_WriteValues(item, item->code, v);
  }
  GameMessage entry = *item;
  entry.code = ACTION_SET_TRADE_ITEM;
  entry.from = static_cast<std::uint8_t>(trade_sender_seat);
  entry.to = SEAT_HOST;
  entry.blob = nullptr;
  entry.blob_offset = 0;
  entry.blob_size = 0;
  entry.blob_data = nullptr;
  // Zero means removal only for deals; a cash item of 0 is stored like any other amount.
  const bool removes = IsDealItem(v.kind) && v.value == 0;
  if (match < 0) {
    if (removes) return TRADE_STORE_IGNORED;
    if (trade_item_count >= TRADE_MAX_ITEMS) {
      LOG_Warning("the trade holds %d items; one more was refused", TRADE_MAX_ITEMS);
      UDSOUND_PlayErrorSound();
      return TRADE_STORE_LIST_FULL;
    }
    trade_items[trade_item_count++] = entry;
    return TRADE_STORE_ADDED;
  }
  if (removes) {
    UDTRADE_RemoveTradeItem(match);
    return TRADE_STORE_REMOVED;
  }
  trade_items[match] = entry;
  return TRADE_STORE_REPLACED;
}

void UDTRADE_RemoveTradeItem(int index) {
  if (index < 0 || index >= trade_item_count) return;
  std::move(trade_items + index + 1, trade_items + trade_item_count, trade_items + index);
  trade_items[--trade_item_count] = GameMessage{};
}

void UDTRADE_TakeBackItem(std::int32_t kind, std::int32_t value) {
  if (kind != TRADE_ITEM_LOT && kind != TRADE_ITEM_JAIL_CARD) return;
  for (int i = 0; i < trade_item_count;) {
    const TradeItemValues v = Values(trade_items[i]);
    if (v.kind == kind && v.value == value) UDTRADE_RemoveTradeItem(i);  // the next item moved into i
    else ++i;
  }
}

// Takes out deals with positive uses whose receiver would own one of their lots after the trade,
// together with the negative second item of a hand-over. after_lots holds the lot masks of
// proposer and partner, in that order.
void UDTRADE_DropSettledDeals(const std::int32_t after_lots[2]) {
  if (trade_proposer < 0 || trade_proposer >= GAME_MAX_SEATS || trade_partner < 0 || trade_partner >= GAME_MAX_SEATS)
    return;
  auto lots_of = [&](std::int32_t seat) -> std::int32_t {
    if (seat == trade_proposer) return after_lots[0];
    if (seat == trade_partner) return after_lots[1];
    return 0;
  };
  for (int i = 0; i < trade_item_count;) {
    const TradeItemValues v = Values(trade_items[i]);
    if (!IsDealItem(v.kind) || v.value <= 0 || (v.lot_mask & lots_of(v.receiver)) == 0) {
      ++i;
      continue;
    }
    UDTRADE_RemoveTradeItem(i);
    int removed_before = 0;
    for (int j = 0; j < trade_item_count; ++j) {
      const TradeItemValues w = Values(trade_items[j]);
      // The pair's own second item: the same lots, the seats swapped.
      if (w.kind == v.kind && w.value < 0 && w.lot_mask == v.lot_mask && w.giver == v.receiver &&
          w.receiver == v.giver) {
        UDTRADE_RemoveTradeItem(j);
        if (j < i) removed_before = 1;
        break;
      }
    }
    // Example: the second item is at 0 and the deal at 1; both go, the later items move up by two,
    // and i drops from 1 to 0.
    i -= removed_before;  // i now holds the item after the one removed
  }
}

void UDTRADE_SendTradeItems() {
  for (int i = 0; i < trade_item_count; ++i) {
    const GameMessage& m = trade_items[i];
    NET_Post(m.code, m.from, m.to, GAME_Read<TradeItemValues>(m), m.text, 0, nullptr);
  }
}
