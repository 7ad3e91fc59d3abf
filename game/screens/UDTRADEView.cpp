// What the trade screen shows, derived from the game's copy and the stored
// offer: the deed stacks by colour group, each party's holdings and offer,
// the jail cards, the deals and the cash. The input reads the same view.
#include "game/board/BoardSquares.h"
#include "game/core/MessageViews.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTRADE.h"
#include "game/screens/UDTRADEInput.h"
#include "game/core/Seats.h"

// Works out what the trade screen displays and where each deed lies. UDTRADE_ComputeView builds a
// fresh TradeView from mirror_game_state and the stored offer, and when deals are allowed it also
// drops settled ones from that offer. The stacks follow an order: UDTRADE_InitStacks or
// UDTRADE_ClearStack empties one, UDTRADE_GroupStack records its lots and numbers its columns, and
// UDTRADE_GroupColumnLayout then places one deed at a time from that record. Placement rests on
// the slot from UDTRADE_SquareSlot, which gives a colour group's column and the row within it.
const std::int32_t trade_area_origin[TRADE_AREAS][2] = {{0, 225}, {600, 225}, {200, 244}, {400, 244}};
DeedStack trade_stacks[TRADE_STACKS];
TradeView trade_view;

namespace {

constexpr int kRows = 3;
constexpr int kHoldingsX = 11, kHoldingsY = 40, kSecondLineY = 105, kHoldingsSpacing = 27, kRowShiftX = 3,
              kRowShiftY = 10, kFirstLineSlots = 15, kColumnsPerLine = 5;
constexpr int kOfferY = 45, kOfferWidth = 163;
constexpr int kLabelTop = 32;
// Holdings that fit stand side by side in rows, in strip order, none over
// another; so do the deeds of an offer that fit on one row of its panel.
constexpr int kPackedColumns = 5, kPackedRows = 3, kPackedX = 6, kPackedPitchX = 38, kPackedPitchY = 44;
constexpr int kOfferPacked = 5, kOfferPitchX = 37;

bool IsSquare(std::int32_t q) { return q >= 0 && q < GAME_SQUARES; }
bool IsHoldings(const DeedStack& s) { return s.id == TRADE_AREA_PROPOSER_HOLDS || s.id == TRADE_AREA_PARTNER_HOLDS; }

// Which party (0 proposer, 1 partner) a seat is; -1 neither.
int Party(std::int32_t seat) {
  // Testing for a real seat first keeps an unset party from matching the owner value of an unowned
  // lot.
  if (GAME_IsSeat(trade_proposer) && seat == trade_proposer) return 0;
  if (GAME_IsSeat(trade_partner) && seat == trade_partner) return 1;
  return -1;
}

}  // namespace

std::uint32_t UDTRADE_DeedPicture(int square, bool mortgaged) {
  const int lot = GAME_SquareLot(square);
  if (lot < 0) return 0;
  return (mortgaged ? TRADE_MORTGAGED_DEED_PICTURES : TRADE_DEED_PICTURES) + static_cast<std::uint32_t>(lot);
}

int UDTRADE_SquareSlot(int square) {
  const int lot = GAME_SquareLot(square);
  return lot < 0 ? -1 : strip_grid_position[lot];
}

void UDTRADE_InitStacks() {
  for (int i = 0; i < TRADE_STACKS; ++i) {
    trade_stacks[i] = DeedStack{};
    trade_stacks[i].id = static_cast<std::int16_t>(i);
    UDTRADE_ClearStack(&trade_stacks[i]);
  }
}

void UDTRADE_ClearStack(DeedStack* stack) {
  for (auto& group : stack->group_column)
    for (std::int16_t& c : group) c = -1;
  for (std::int32_t& p : stack->group_present) p = 0;
  stack->column_count = -1;
  stack->lots = 0;
  if (screen_mode != SCREEN_TRADE)
    for (std::uint32_t& p : stack->picture) p = 0;
}

// Only adds to the stack's lots and group marks, so the stack must have been cleared first. Lots
// marked as moving count even when neither mask has them.
void UDTRADE_GroupStack(std::int32_t a, std::int32_t b, DeedStack* stack) {
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const int slot = UDTRADE_SquareSlot(q);
    if (slot < 0) continue;
    if (!stack->moving[q] && !((a | b) & lot_bit_table[q])) continue;
    stack->group_present[slot / kRows] = 1;
    stack->lots |= lot_bit_table[q];
  }
  std::int16_t next = 0;
  for (int g = 0; g < TRADE_COLUMN_GROUPS; ++g) {
    if (!stack->group_present[g]) continue;
    // Columns are numbered without gaps: with groups 0, 3 and 5 present, they get columns 0, 1 and
    // 2.
    for (std::int16_t& c : stack->group_column[g]) c = next;
    ++next;
  }
  stack->column_count = next;
}

void UDTRADE_GroupColumnLayout(DeedStack* stack, int slot, int square) {
  if (slot < 0 || !IsSquare(square)) return;
  const int row = slot % kRows, col = slot / kRows;
  int x, y;
  // count picks the layout and before is the deed's place among the stack's lots in strip order,
  // so UDTRADE_GroupStack must have filled lots.
  int count = 0, before = 0;
  for (int q = 0; q < GAME_SQUARES; ++q) {
    if (!(stack->lots & lot_bit_table[q])) continue;
    ++count;
    if (UDTRADE_SquareSlot(q) < slot) ++before;
  }
  if (IsHoldings(*stack) && count <= kPackedColumns * kPackedRows) {
    // The eighth deed has before = 7: column 2, row 1, so x = 6 + 2 * 38 = 82 and y = 40 + 44 =
    // 84.
    x = kPackedX + kPackedPitchX * (before % kPackedColumns);
    y = kHoldingsY + kPackedPitchY * (before / kPackedColumns);
  } else if (IsHoldings(*stack)) {
    // More than fit: the strip's columns, a group's deeds fanned over each other.
    const bool second_line = slot >= kFirstLineSlots;
    // Slot 17 is column 5, row 2, on the second line: x = 11 + 0 + 6 = 17 and y = 105 + 20 = 125.
    x = kHoldingsX + kHoldingsSpacing * (second_line ? col - kColumnsPerLine : col) + kRowShiftX * row;
    y = (second_line ? kSecondLineY : kHoldingsY) + kRowShiftY * row;
  } else if (count <= kOfferPacked) {
    x = kHoldingsX + kOfferPitchX * before;
    y = kOfferY;
  } else {
    // The panel width is shared among the columns present, 163 / 4 = 40 for four; the test avoids
    // dividing by 0 or by the -1 of an ungrouped stack.
    const int spacing = stack->column_count > 0 ? kOfferWidth / stack->column_count : 0;
    const int column = stack->group_column[col][row] < 0 ? 0 : stack->group_column[col][row];
    x = kHoldingsX + spacing * column + kRowShiftX * row;
    y = kOfferY + kRowShiftY * row;
  }
  std::int32_t* r = stack->rect[square];
  r[0] = x;
  r[1] = y;
  r[2] = x + TRADE_DEED_W;
  r[3] = y + TRADE_DEED_H;
  // Rows 0 and 2 exchanged: the lower deeds of a column lie on top.
  const int e = row == 0 ? slot + 2 : row == 2 ? slot - 2 : slot;
  // Slots 6, 7 and 8 of one column get labels 24, 25 and 26.
  stack->label[square] = static_cast<std::uint16_t>(kLabelTop - e);
}

TradeView UDTRADE_ComputeView() {
  TradeView v;
  const GameState& g = mirror_game_state;
  const std::int32_t seats[2] = {trade_proposer, trade_partner};
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const int party = Party(g.lots[q].owner);
    if (party < 0 || !lot_bit_table[q]) continue;
    (g.lots[q].mortgaged ? v.holds_mortgaged : v.holds)[party] |= lot_bit_table[q];
  }
  for (int d = 0; d < GAME_DECKS; ++d) {
    const int party = Party(g.decks[d].jail_card_holder);
    v.jail_card_state[d] = party == 0 ? TRADE_HELD_BY_PROPOSER : party == 1 ? TRADE_HELD_BY_PARTNER : 0;
  }
  for (int i = 0; i < trade_item_count; ++i) {
    const auto item = GAME_Read<TradeItemValues>(trade_items[i]);
    const int party = Party(item.giver);
    if (party < 0) continue;
    switch (item.kind) {
      case TRADE_ITEM_CASH:
        // One cash item stands for both directions, so the giver's amount also clears the other
        // party's.
        v.cash_offered[party] = item.value;
        v.cash_offered[1 - party] = 0;
        break;
      case TRADE_ITEM_LOT:
        if (IsSquare(item.value) && lot_bit_table[item.value])
          (g.lots[item.value].mortgaged ? v.offers_mortgaged : v.offers)[party] |= lot_bit_table[item.value];
        break;
      case TRADE_ITEM_JAIL_CARD:
        // The card counts as offered only while its giver still holds it in the game's copy.
        if (item.value >= 0 && item.value < GAME_DECKS && Party(g.decks[item.value].jail_card_holder) == party)
          v.jail_card_state[item.value] = party == 0 ? TRADE_OFFERED_BY_PROPOSER : TRADE_OFFERED_BY_PARTNER;
        break;
      default:
        break;
    }
  }
  for (int p = 0; p < 2; ++p) {
    // An offered lot leaves both holdings masks, so a deed appears in one place at a time.
    v.holds[p] &= ~(v.offers[p] | v.offers_mortgaged[p]);
    v.holds_mortgaged[p] &= ~(v.offers[p] | v.offers_mortgaged[p]);
  }
  for (int p = 0; p < 2; ++p) {
    // Holding bits 0110, offering 0010 and being offered 1000 leaves 0100 | 1000 = 1100.
    v.lots_after[p] = v.holds[p] | v.holds_mortgaged[p] | v.offers[1 - p] | v.offers_mortgaged[1 - p];
    v.cash_after[p] = GAME_IsSeat(seats[p])
                          ? UDTRADE_CashAfter(g.seats[seats[p]].cash, v.cash_offered[p], v.cash_offered[1 - p])
                          : 0;
  }
  if (g.rules.future_rent_deals || g.rules.immunity_deals) {
    // Must come after lots_after is known and before the item loop below, since it removes entries
    // from trade_items and the flags would otherwise show deals that are gone.
    UDTRADE_DropSettledDeals(v.lots_after);
    for (const DealRecord& d : g.deals) {
      if (d.receiver == SEAT_NONE || d.is_pending || (d.deal_kind != DEAL_FUTURE_RENT && d.deal_kind != DEAL_IMMUNITY))
        continue;
      const int party = Party(d.receiver);
      if (party < 0) continue;
      const int flag = d.deal_kind == DEAL_FUTURE_RENT ? TRADE_FLAGS_FUTURE_RENT : TRADE_FLAGS_IMMUNITY;
      v.deal_flags[flag] |= party == 0 ? TRADE_HELD_BY_PROPOSER : TRADE_HELD_BY_PARTNER;
    }
    for (int i = 0; i < trade_item_count; ++i) {
      const auto item = GAME_Read<TradeItemValues>(trade_items[i]);
      // The negative item of a hand-over names the receiving party as giver; skipping it keeps
      // that party from being flagged as offering.
      if ((item.kind != TRADE_ITEM_FUTURE_RENT && item.kind != TRADE_ITEM_IMMUNITY) || item.value <= 0) continue;
      const int party = Party(item.giver);
      if (party < 0) continue;
      const int flag = item.kind == TRADE_ITEM_FUTURE_RENT ? TRADE_FLAGS_FUTURE_RENT : TRADE_FLAGS_IMMUNITY;
      v.deal_flags[flag] |= party == 0 ? TRADE_OFFERED_BY_PROPOSER : TRADE_OFFERED_BY_PARTNER;
    }
  }
  return v;
}
