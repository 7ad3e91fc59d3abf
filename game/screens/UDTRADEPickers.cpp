// The two deal pickers of the trade screen (future rent and rent immunity):
// small wizards in one panel at the top right that add deals on lots with a
// use count to the stored offer, hand a party's live deals over, or take the
// offer's deals out. The twins differ only by the table below.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/rules/MessageText.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDTRADEDraw.h"
#include "game/screens/UDTRADEInput.h"
#include "game/core/Seats.h"
#include "game/screens/UDBITMAPS.h"

// Runs both deal pickers as step machines: trade_picker_mode holds each picker's step,
// UDTRADE_ShowPicker paints the step and loads its rows, and UDTRADE_PickerInput handles presses
// and keys, moves to the next step and shows it again. UDTRADE_InitPickers comes first, since it
// finds or creates the panel the others draw into. The rows, scroll position, chosen lots, count
// and side are shared by both pickers, so working one overwrites the state of the other. Finished
// deals reach the stored offer through StoreDeal, and UDTRADE_ClosePicker puts the step back to
// the start.
const TradeRect trade_picker_ok_rect{660, 187, 740, 209};
const TradeRect trade_picker_up_rect{767, 115, 785, 141};
const TradeRect trade_picker_down_rect{767, 155, 785, 181};
TradePickerRow trade_picker_rows[TRADE_PICKER_ROWS];
std::int32_t trade_picker_row_count = 0, trade_picker_top_row = 0;
std::int32_t trade_picker_open[TRADE_PICKERS] = {};
LE_DATA_DataId trade_picker_panel = LED_EI;
namespace {
bool picker_panel_owned = false;  // created here, not the drawing's panel
}  // namespace

namespace {

// What tells the twins apart.
struct PickerKind {
  int header_text;  // the mode texts follow: 0, 1 (two, by side), 2, 3, 4, 5, 6
  std::int32_t item_kind;
  std::int32_t deal_kind;
  int flags_word;
  bool click_on_side;  // a click when the party is chosen
};
constexpr PickerKind kKinds[TRADE_PICKERS] = {
    {2016, TRADE_ITEM_FUTURE_RENT, DEAL_FUTURE_RENT, TRADE_FLAGS_FUTURE_RENT, true},
    {2025, TRADE_ITEM_IMMUNITY, DEAL_IMMUNITY, TRADE_FLAGS_IMMUNITY, false},
};
// Offsets of the mode texts from the header text.
constexpr int kModeTextOffset[] = {1, 2, 4, 5, 6, 7, 8};  // mode 1 adds the side
constexpr int kTextOk = 933;

// Colours as the engine takes them: 0xBBGGRR.
constexpr std::uint32_t kTransparent = 0x00FF00, kGrey = 0xDCDCDC, kWhite = 0xFFFFFF, kBlack = 0, kMarked = 0x0000B4,
                        kButtonFace = 0xBEBEBE, kButtonLight = 0xDEDEDE, kButtonDark = 0x646464;
constexpr int kWrapWidth = 176, kTextTop = 15, kTextGap = 3;
constexpr int kPoints = 8, kWeight = 700;
// kRowLeft and kRowRight are screen positions, as the hit test needs, while kRowTextX is measured
// from the panel's left edge; drawing subtracts TRADE_PICKER_X from the first two.
constexpr int kRowH = 14, kRowTop = 114, kRowLeft = 614, kRowRight = 764, kRowTextX = 16, kRowTextTop = 113;
constexpr int kListBoxX = 14, kListBoxY = 115, kListBoxW = 152, kListBoxH = 69;
constexpr int kSideBoxX = 166, kSideBoxW = 50;
constexpr int kCountX = 20, kCountY = 104, kCountW = 20, kCountH = 9, kCountTextY = 101;
constexpr int kNameX = 42, kNameY = 101;
constexpr int kArrowX = 22, kArrowUpY = -168, kArrowDownY = -247;
constexpr int kBevel = 2, kOkTextDown = 4;

int picker_side = TRADE_SIDE_PROPOSER;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }
std::int32_t SeatOfSide(int side) { return side == TRADE_SIDE_PROPOSER ? trade_proposer : trade_partner; }
// The receiving party of a deal made in modes 1-3: side 0 grants to the partner.
std::int32_t Receiver(int side) { return side == TRADE_SIDE_PROPOSER ? trade_partner : trade_proposer; }

void Fill(int x, int y, int w, int h, std::uint32_t colour) {
  if (UDBITMAPS_Usable(trade_picker_panel))
    LE_GRAFIX_FillRect(trade_picker_panel, S16(x), S16(y), S16(w), S16(h), colour);
}

void Font() {
  LE_FONTS_SetUnderline(0);
  LE_FONTS_SetItalic(0);
  LE_FONTS_SetPointSize(kPoints);
  LE_FONTS_SetWeight(kWeight);
}

void Text(int x, int y, std::uint32_t colour, const std::u16string& text) {
  if (UDBITMAPS_Usable(trade_picker_panel)) LANG_DrawText(trade_picker_panel, S16(x), S16(y), colour, text.c_str());
}

std::u16string Widen(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

std::u16string SeatName(std::int32_t seat) {
  if (!GAME_IsSeat(seat)) return {};
  const char16_t* name = mirror_game_state.seats[seat].name;
  std::size_t n = 0;
  while (n < GAME_NAME_CHARS - 1 && name[n]) ++n;
  return std::u16string(name, n);
}

std::u16string LotName(int square) {
  if (square < 0 || square >= GAME_SQUARES || !lot_info_table[square].name) return {};
  return lot_info_table[square].name;
}

// A row: its text cut to the row's width in characters.
void AddRow(const std::u16string& text, std::int32_t mask, std::int32_t uses) {
  if (trade_picker_row_count >= TRADE_PICKER_ROWS) return;
  TradePickerRow& r = trade_picker_rows[trade_picker_row_count++];
  r = TradePickerRow{};
  const std::size_t n = std::min<std::size_t>(text.size(), TRADE_PICKER_ROW_CHARS - 1);
  std::copy_n(text.begin(), n, r.text);
  r.text[n] = 0;
  r.lot_mask = mask;
  r.uses = uses;
}

// Shows 7 uses as "07 " followed by the lot's name; a mask with several lots is named after its
// lowest one, while the row keeps the whole mask.
void AddDealRow(std::int32_t uses, std::int32_t mask) {
  char count[16];
  std::snprintf(count, sizeof count, "%02d ", static_cast<int>(uses));
  AddRow(Widen(count) + LotName(RULE_LowestLotInMask(mask)), mask, uses);
}

// Leaves trade_picker_top_row alone; callers that need the list at its top reset it themselves.
void ClearRows() {
  for (TradePickerRow& r : trade_picker_rows) r = TradePickerRow{};
  trade_picker_row_count = 0;
}

// The squares of the lots in lot-bit order.
std::vector<int> SquaresInBitOrder(std::int32_t mask) {
  std::vector<int> out;
  // The outer loop over bits gives the order, whatever the squares' places on the board. A square
  // whose table entry is 0 matches no bit and is left out.
  for (int bit = 0; bit < 32; ++bit)
    for (int q = 0; q < GAME_SQUARES; ++q)
      if (lot_bit_table[q] == (std::int32_t{1} << bit) && (mask & lot_bit_table[q])) out.push_back(q);
  return out;
}

// Builds the message as a change made by trade_sender_seat and hands it to UDTRADE_StoreTradeItem,
// which may cap the uses, replace an equal deal or, with 0 uses, remove it. The store's result is
// dropped here; a full list is reported by the store itself with a sound.
void StoreDeal(int picker, std::int32_t giver, std::int32_t receiver, std::int32_t uses, std::int32_t mask) {
  GameMessage m = GAME_Make(
      ACTION_SET_TRADE_ITEM, static_cast<std::uint8_t>(trade_sender_seat), SEAT_HOST,
      TradeItemValues{
          .giver = giver, .receiver = receiver, .kind = kKinds[picker].item_kind, .value = uses, .lot_mask = mask});
  UDTRADE_StoreTradeItem(&m);
}

void DrawCount() {
  Fill(kCountX, kCountY, kCountW, kCountH, kTransparent);
  char text[8];
  std::snprintf(text, sizeof text, "%2i", static_cast<int>(trade_picker_count));
  Font();
  const std::u16string t = Widen(text);
  Text(kCountX + (kCountW - LANG_TextWidth(t.c_str())) / 2, kCountTextY, kGrey, t);
}

// The mode's text: the confirmation sentence in mode 3.
std::u16string ModeText(int picker) {
  const int mode = trade_picker_mode[picker];
  const int base = kKinds[picker].header_text;
  if (mode == DEAL_PICKER_CONFIRM) {
    NotifyText values;
    values.text = base + kModeTextOffset[mode];
    values.value1 = trade_picker_count;
    values.value2 = Receiver(picker_side);
    const GameMessage m = GAME_Make(NOTIFY_TEXT, SEAT_HOST, SEAT_ALL, values);
    char16_t expanded[GAME_EXPANDED_TEXT_CHARS];
    GAME_ExpandMessageText(&m, expanded);
    return expanded;
  }
  // The clamp keeps the table index in range. For the first picker in the lot step this gives 2016
  // + 2 = 2018 for side 0 and 2019 for side 1.
  int text = base + kModeTextOffset[std::clamp(mode, 0, static_cast<int>(DEAL_PICKER_VIEW))];
  if (mode == DEAL_PICKER_LOTS) text += picker_side;
  return LANG_GetText(text);
}

void DrawTexts(int picker) {
  Font();
  int y = kTextTop;
  for (const std::u16string& t : {std::u16string(LANG_GetText(kKinds[picker].header_text)), ModeText(picker)}) {
    for (const std::u16string& line : UDCHAT_WrapText(t, kWrapWidth)) {
      Text((TRADE_PICKER_W - LANG_TextWidth(line.c_str())) / 2, y, kGrey, line);
      y += LE_FONTS_GetStringHeight(line.c_str());
    }
    y += kTextGap;
  }
}

void DrawOkButton() {
  // Only x is shifted from screen to panel, since the panel starts at the top of the screen: 660
  // becomes 60.
  const TradeRect r{trade_picker_ok_rect.left - TRADE_PICKER_X, trade_picker_ok_rect.top,
                    trade_picker_ok_rect.right - TRADE_PICKER_X, trade_picker_ok_rect.bottom};
  const int w = r.right - r.left, h = r.bottom - r.top;
  Fill(r.left, r.top, w, h, kButtonFace);
  Fill(r.left, r.top, w, kBevel, kButtonLight);
  Fill(r.left, r.top, kBevel, h, kButtonLight);
  Fill(r.right - kBevel, r.top, kBevel, h, kButtonDark);
  Fill(r.left, r.bottom - kBevel, w, kBevel, kButtonDark);
  Font();
  const char16_t* ok = LANG_GetText(kTextOk);
  Text(r.left + (w - LANG_TextWidth(ok)) / 2, r.top + kOkTextDown, kBlack, ok);
}

void Invalidate() {
  const plat::Rect r{TRADE_PICKER_X, TRADE_PICKER_Y, TRADE_PICKER_X + TRADE_PICKER_W, TRADE_PICKER_Y + TRADE_PICKER_H};
  LE_SEQNCR_InvalidateRect(&r);
}

void DrawList(int picker) {
  Fill(kListBoxX, kListBoxY, kListBoxW, kListBoxH, kTransparent);
  Font();
  for (int k = 0; k < TRADE_PICKER_VISIBLE_ROWS; ++k) {
    const int i = trade_picker_top_row + k;
    if (i >= trade_picker_row_count) break;
    const TradePickerRow& row = trade_picker_rows[i];
    const int top = kRowTop + kRowH * k;
    Fill(kRowLeft - TRADE_PICKER_X, top, kRowRight - kRowLeft, kRowH, row.marked ? kMarked : kTransparent);
    Text(kRowTextX, kRowTextTop + kRowH * k, row.marked ? kWhite : kGrey, row.text);
  }
  // Comes after the rows: the list box ends at 14 + 152 = 166, and this wipes row text that ran
  // past it.
  Fill(kSideBoxX, kListBoxY, kSideBoxW, kListBoxH, kTransparent);
  if (trade_picker_mode[picker] != DEAL_PICKER_CONFIRM) Text(kNameX, kNameY, kGrey, SeatName(Receiver(picker_side)));
  Invalidate();
}

void Scroll(int x, int y) {
  if (trade_picker_up_rect.Contains(x, y)) --trade_picker_top_row;
  if (trade_picker_down_rect.Contains(x, y)) ++trade_picker_top_row;
  // The last row may become the top one, so the list can show a single row; an empty list stays at
  // 0.
  trade_picker_top_row = std::clamp(trade_picker_top_row, 0, std::max(0, trade_picker_row_count - 1));
}

void ToggleRow(int x, int y) {
  const int row = UDTRADE_HitTestPickerRow(x, y);
  if (row >= 0) trade_picker_rows[row].marked = !trade_picker_rows[row].marked;
}

// Mode 1: a deed of the granting party's lots after the trade toggles.
void ToggleLot(int x, int y) {
  const int hit = UDTRADE_HitTestDeedStacks(x, y);
  if (hit < 0) return;
  // The hit packs area and square into one number: 217 is area 2, square 17.
  const int area = hit / 100, square = hit % 100;
  const bool side0 = picker_side == TRADE_SIDE_PROPOSER;
  const bool area_ok = side0 ? (area == TRADE_AREA_PROPOSER_HOLDS || area == TRADE_AREA_PARTNER_OFFERS)
                             : (area == TRADE_AREA_PARTNER_HOLDS || area == TRADE_AREA_PROPOSER_OFFERS);
  const std::int32_t bit = lot_bit_table[square];
  // The party can grant deals on what it will own after the trade: its lots less those it offers,
  // plus those it is offered. The area test rejects a deed shown on the wrong side.
  if (!area_ok || !(trade_view.lots_after[side0 ? 0 : 1] & bit)) return;
  const bool added = !(trade_picker_lots & bit);
  trade_picker_lots ^= bit;
  ClearRows();
  trade_picker_top_row = 0;
  for (int q : SquaresInBitOrder(trade_picker_lots)) {
    // The row count is the index the next row gets, so a newly chosen lot is scrolled to the top;
    // taking one away returns the list to row 0.
    if (added && q == square) trade_picker_top_row = trade_picker_row_count;
    AddRow(LotName(q), lot_bit_table[q], 0);
  }
}

void Ok() { UDSOUND_PlayClickSound(); }

}  // namespace

void UDTRADE_InitPickers() {
  for (int p = 0; p < TRADE_PICKERS; ++p) {
    trade_picker_open[p] = 0;
    trade_picker_mode[p] = DEAL_PICKER_START;
  }
  ClearRows();
  trade_picker_top_row = 0;
  // The pickers draw into the panel the screen's drawing shows at 600, 0;
  // without the drawing (tests of the pickers alone) into a bitmap of their own.
  if (!picker_panel_owned) trade_picker_panel = UDTRADE_PickerPanel();
  // A bitmap made by an earlier call is still usable here, so repeated calls create no second one.
  if (!UDBITMAPS_Usable(trade_picker_panel)) {
    trade_picker_panel = LE_GRAFIX_ObjectCreate(TRADE_PICKER_W, TRADE_PICKER_H, 0);
    picker_panel_owned = true;
  }
  Fill(0, 0, TRADE_PICKER_W, TRADE_PICKER_H, kTransparent);
}

void UDTRADE_ShutdownInput() {
  UDTRADE_ClosePopups(false);
  // The drawing's panel is let go before the loop; otherwise the loop would free a bitmap this
  // code does not own.
  if (!picker_panel_owned) trade_picker_panel = LED_EI;
  picker_panel_owned = false;
  for (LE_DATA_DataId* id : {&trade_picker_panel, &trade_partner_bitmap}) {
    if (UDBITMAPS_Usable(*id)) LE_DATA_FreeItem(*id);
    *id = LED_EI;
  }
}

// Paints the picker for its current step and loads the rows that step lists. It changes no step
// itself: a caller that wants the hand-over, take-out or view step sets trade_picker_mode before
// calling.
void UDTRADE_ShowPicker(int picker, int side) {
  if (picker < 0 || picker >= TRADE_PICKERS) return;
  trade_active_side = picker_side = side == TRADE_SIDE_PARTNER ? TRADE_SIDE_PARTNER : TRADE_SIDE_PROPOSER;
  trade_picker_open[picker] = 1;
  LE_SEQNCR_StartXY(TRADE_PICKER_ARROW_UP, TRADE_PICKER_ARROW_LABEL, kArrowX, kArrowUpY);
  LE_SEQNCR_StartXY(TRADE_PICKER_ARROW_DOWN, TRADE_PICKER_ARROW_LABEL, kArrowX, kArrowDownY);
  Fill(0, 0, TRADE_PICKER_W, TRADE_PICKER_H, kTransparent);
  // The rows keep their text, so the chosen lots stay listed through the count and confirm steps;
  // the deals are built from trade_picker_lots, not from these masks.
  for (TradePickerRow& r : trade_picker_rows) r.lot_mask = 0;
  const PickerKind& k = kKinds[picker];
  const int mode = trade_picker_mode[picker];
  const std::int32_t party = SeatOfSide(picker_side);
  switch (mode) {
    case DEAL_PICKER_START:
      ClearRows();
      trade_picker_top_row = 0;
      trade_picker_lots = 0;
      trade_picker_count = 0;
      break;
    case DEAL_PICKER_COUNT:
      DrawCount();
      break;
    case DEAL_PICKER_HAND_OVER:
      ClearRows();
      // A party can hand over what it already receives: live deals of this kind in which it is the
      // receiver and uses remain.
      for (const DealRecord& d : mirror_game_state.deals)
        if (d.receiver != SEAT_NONE && d.deal_kind == k.deal_kind && GAME_IsSeat(party) && d.receiver == party &&
            !d.is_pending && d.uses != 0)
          AddDealRow(d.uses, d.lot_mask);
      break;
    case DEAL_PICKER_TAKE_OUT:
    case DEAL_PICKER_VIEW:
      ClearRows();
      for (int i = 0; i < trade_item_count; ++i) {
        const auto v = GAME_Read<TradeItemValues>(trade_items[i]);
        // Lists the offer's deals granted to the other party. A hand-over's second item has
        // negative uses and is listed as well when its receiver is that party.
        if (v.kind == k.item_kind && v.value != 0 && v.receiver == SeatOfSide(1 - picker_side))
          AddDealRow(v.value, v.lot_mask);
      }
      break;
    default:
      break;
  }
  DrawTexts(picker);
  DrawOkButton();
  // A press at 0, 0 lies outside the OK button, the arrows and the rows, so the step stays as it
  // is and the call falls through to DrawList. The start step skips this and leaves the list area
  // blank.
  if (mode != DEAL_PICKER_START) UDTRADE_PickerInput(picker, UIMSG_LEFT_BUTTON_DOWN, 0, 0);
  Invalidate();
}

// Steps that finish return at once, because UDTRADE_ShowPicker and UDTRADE_ClosePicker have
// already painted; the rest fall out of the switch to scroll and redraw. For a kind other than a
// press, x carries a character code.
void UDTRADE_PickerInput(int picker, int kind, int x, int y) {
  if (picker < 0 || picker >= TRADE_PICKERS || !trade_picker_open[picker]) return;
  const PickerKind& k = kKinds[picker];
  const bool press = kind == UIMSG_LEFT_BUTTON_DOWN;
  const bool ok = press && trade_picker_ok_rect.Contains(x, y);
  const std::int32_t granting = SeatOfSide(picker_side), receiving = Receiver(picker_side);
  switch (trade_picker_mode[picker]) {
    case DEAL_PICKER_START:
      if (ok) {
        Ok();
        UDTRADE_ClosePicker(picker);
        return;
      }
      if (!press) break;
      for (int area = 0; area < TRADE_AREAS; ++area) {
        const int ox = trade_area_origin[area][0], oy = trade_area_origin[area][1];
        if (x < ox || x >= ox + TRADE_AREA_W || y < oy || y >= oy + TRADE_AREA_H) continue;
        if (k.click_on_side) UDSOUND_PlayClickSound();
        trade_picker_mode[picker] = DEAL_PICKER_LOTS;
        // Areas 0 and 2 give side 1, areas 1 and 3 give side 0. The new step must be set before
        // this call, which reads it.
        UDTRADE_ShowPicker(picker, 1 - area % 2);
        return;
      }
      break;
    case DEAL_PICKER_LOTS:
      if (ok) {
        Ok();
        if (trade_picker_lots == 0) {
          UDTRADE_ClosePicker(picker);
        } else {
          trade_picker_mode[picker] = DEAL_PICKER_COUNT;
          UDTRADE_ShowPicker(picker, picker_side);
        }
        return;
      }
      if (press) ToggleLot(x, y);
      break;
    case DEAL_PICKER_COUNT: {
      const bool enter = ok || (!press && x == TRADE_CHAR_RETURN);
      if (enter) {
        Ok();
        if (trade_picker_count < 1) {
          UDTRADE_ClosePicker(picker);
        } else {
          trade_picker_mode[picker] = DEAL_PICKER_CONFIRM;
          UDTRADE_ShowPicker(picker, picker_side);
        }
        return;
      }
      if (!press && x >= '0' && x <= '9') {
        // Taking a digit only below 10 limits the count to two digits: 4 then 2 gives 42, and a
        // further 7 is ignored.
        if (trade_picker_count < 10) trade_picker_count = trade_picker_count * 10 + (x - '0');
        DrawCount();
      } else if (!press && x == TRADE_CHAR_BACKSPACE) {
        trade_picker_count /= 10;
        DrawCount();
      }
      break;
    }
    case DEAL_PICKER_CONFIRM:
      if (ok) {
        Ok();
        // Each lot becomes a deal of its own with a single-bit mask, so lots chosen together can
        // later be replaced or taken out one by one.
        for (int q : SquaresInBitOrder(trade_picker_lots))
          StoreDeal(picker, granting, receiving, std::clamp(trade_picker_count, 0, TRADE_PICKER_MAX_COUNT),
                    lot_bit_table[q]);
        UDTRADE_ClosePicker(picker);
        UDTRADE_Redraw();
        return;
      }
      break;
    case DEAL_PICKER_HAND_OVER:
      if (ok) {
        Ok();
        // The row's party hands its uses to the other party; the pair's
        // second item takes as many from the holder, after the other
        // party's cap, so the host loses no uses.
        const std::int32_t holder = SeatOfSide(picker_side), other = SeatOfSide(1 - picker_side);
        for (int i = 0; i < trade_picker_row_count; ++i) {
          const TradePickerRow& row = trade_picker_rows[i];
          if (!row.marked) continue;
          // Example: a marked row has 30 uses and the other party already has 80 on the lot, so 99
          // - 80 = 19 pass over: +19 for the other party, -19 for the holder.
          const std::int32_t uses = UDTRADE_CapDealUses(other, k.item_kind, row.lot_mask,
                                                        std::clamp(row.uses, 0, TRADE_PICKER_MAX_COUNT));
          // Storing 0 would remove a deal already in the offer, so a row with nothing to hand over
          // is passed by.
          if (uses <= 0) continue;
          StoreDeal(picker, holder, other, uses, row.lot_mask);
          StoreDeal(picker, other, holder, -uses, row.lot_mask);
        }
        UDTRADE_ClosePicker(picker);
        UDTRADE_Redraw();
        return;
      }
      if (press) ToggleRow(x, y);
      break;
    case DEAL_PICKER_TAKE_OUT:
      if (ok) {
        Ok();
        const std::int32_t party = SeatOfSide(picker_side), other = SeatOfSide(1 - picker_side);
        for (int i = 0; i < trade_picker_row_count; ++i) {
          const TradePickerRow& row = trade_picker_rows[i];
          if (!row.marked) continue;
          // Zero uses makes the store delete the entry. Both directions are sent because a
          // hand-over is a pair with the seats swapped; where only one exists, the other call is
          // ignored.
          StoreDeal(picker, party, other, 0, row.lot_mask);
          StoreDeal(picker, other, party, 0, row.lot_mask);
        }
        UDTRADE_ClosePicker(picker);
        UDTRADE_Redraw();
        return;
      }
      if (press) ToggleRow(x, y);
      break;
    case DEAL_PICKER_VIEW:
      if (ok) {
        Ok();
        UDTRADE_ClosePicker(picker);
        return;
      }
      break;
    default:
      break;
  }
  if (press) Scroll(x, y);
  DrawList(picker);
}

void UDTRADE_ClosePicker(int picker) {
  if (picker < 0 || picker >= TRADE_PICKERS) return;
  trade_picker_open[picker] = 0;
  Fill(0, 0, TRADE_PICKER_W, TRADE_PICKER_H, kTransparent);
  Invalidate();
  LE_SEQNCR_Stop(TRADE_PICKER_ARROW_UP, TRADE_PICKER_ARROW_LABEL);
  LE_SEQNCR_Stop(TRADE_PICKER_ARROW_DOWN, TRADE_PICKER_ARROW_LABEL);
  // The next opening begins at the start step, unless the caller sets another one, and that step
  // clears the rows and lots still held here.
  trade_picker_mode[picker] = DEAL_PICKER_START;
}

int UDTRADE_HitTestPickerRow(int x, int y) {
  for (int k = 0; k < TRADE_PICKER_VISIBLE_ROWS; ++k) {
    const TradeRect box{kRowLeft, kRowTop + kRowH * k, kRowRight, kRowTop + kRowH * (k + 1)};
    if (!box.Contains(x, y)) continue;
    const int row = trade_picker_top_row + k;
    return row < trade_picker_row_count ? row : -1;
  }
  return -1;
}
