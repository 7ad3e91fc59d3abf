// The status panel's calculator, bank pages, account-history viewer and
// deals popup drawn on the engine's memory display with the built data set:
// the calculator's step machine, the house rows' geometry, the history
// viewer over long and damaged files, the deals popup past its room, and
// golden pictures of each.
#include <cstring>
#include <string>
#include <vector>

#include "TrevLib/L_Grafix.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameNotify.h"
#include "game/core/LotNames.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDSTATUS.h"
#include "game/screens/UDTABS.h"
#include "status_screen_fixture.h"
#include "golden.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace {

constexpr int kBankTab = 2, kPlayersTab = 0;

std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

class StatusBank : public StatusScreenFixture {
 protected:
  void SetUp() override {
    saved_home_ = plat::HomeFolder();
    plat::SetHomeFolder(home_.path());
    bank_card_50_count = bank_card_200_count = 0;
    StatusScreenFixture::SetUp();
    RULE_LoadLotNames(mirror_game_state.rules);
  }
  void TearDown() override {
    StatusScreenFixture::TearDown();
    status_tab = 0;
    status_sub_page = 0;
    bank_card_50_count = bank_card_200_count = 0;
    plat::SetHomeFolder(saved_home_);
  }

  static void Seat(int s, const char16_t* name, int colour, std::int32_t cash, int square) {
    StatusScreenFixture::Seat(s, name, colour, cash);
    mirror_game_state.seats[s].square = square;
  }
  static void Own(int seat, std::initializer_list<int> squares, int level = 0) {
    StatusScreenFixture::Own(seat, squares);
    for (int q : squares) mirror_game_state.lots[q].level = static_cast<std::uint8_t>(level);
  }
  static void FourSeats() {
    Seat(0, u"Ada", 0, 1240, 5);
    Seat(1, u"Bartholomew", 1, 310, SQUARE_JAIL);
    Seat(2, u"Cy", 2, 2875, 24);
    Seat(3, u"Dora", 3, 95, 33);
    Own(0, {1, 3}, 2);
    Own(0, {5, 12});
    Own(1, {6, 8, 9}, 3);
    Own(1, {15, 25});
    mirror_game_state.lots[25].mortgaged = 1;
    Own(2, {37, 39}, 5);
    Own(2, {28, 21, 23, 24, 35});
    mirror_game_state.lots[23].level = 0;
    Own(3, {11, 13});
    mirror_game_state.lots[13].mortgaged = 1;
  }
  static void Pointer(std::uint8_t type, int x, int y) {
    LE_QUEUE_MessageRecord m{};
    m.type = type;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    UDSTATUS_HandleEvent(&m);
  }
  static void Click(int x, int y) { Pointer(UIMSG_LEFT_BUTTON_DOWN, x, y); }
  static void Move(int x, int y) { Pointer(UIMSG_MOUSE_MOVE, x, y); }
  static void ClickRect(const plat::Rect& r) { Click(r.left + 3, r.top + 3); }
  // The calculator grid's cell of a square (lot number d at 10 + 57 (d mod 7), 10 + 45 (d div 7)).
  static void ClickGridSquare(int square) {
    const int d = GAME_SquareLot(square);
    Click(200 + 10 + 57 * (d % 7) + 5, 230 + 10 + 45 * (d / 7) + 5);
  }
  static void EnterBank() {
    status_tab = kBankTab;
    UDSTATUS_EnterPanel();
  }
  void WriteHistory(const std::string& bytes) { home_.Write(UDIBAR_ACCOUNT_HISTORY_FILE, bytes); }
  static std::string Record(int player, int turn, const std::u16string& text, bool terminated = true) {
    AccountHistoryRecord r;
    r.player = player;
    r.turn = turn;
    for (std::size_t i = 0; i < text.size() && i < ACCOUNT_HISTORY_TEXT_CHARS; ++i) r.text[i] = text[i];
    if (!terminated)
      for (int i = static_cast<int>(text.size()); i < ACCOUNT_HISTORY_TEXT_CHARS; ++i) r.text[i] = u'x';
    std::string bytes(ACCOUNT_HISTORY_RECORD_BYTES, '\0');
    UDIBAR_EncodeHistoryRecord(r, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
  }
  static std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  // Record n's text: one, two or three lines in the list's width.
  static std::u16string HistoryText(int n) {
    std::string s = "Record " + std::to_string(n) + ": paid rent on Old Lane.";
    for (int k = 0; k < n % 3; ++k)
      s += " Then the bank paid out the card's money and a house was sold back to the bank.";
    return Widen(s);
  }
  static std::vector<std::uint32_t> PageBits() {
    const auto* bits = static_cast<const std::uint32_t*>(LE_GRAFIX_LockObjectBits(status_page_bitmap));
    std::vector<std::uint32_t> out;
    if (bits) out.assign(bits, bits + STATUS_PAGE_W * STATUS_PAGE_H);
    LE_GRAFIX_UnlockObjectBits(status_page_bitmap);
    return out;
  }
  // The buffer holds records by their file indices, within what it read.
  static void ExpectBufferConsistent() {
    ASSERT_EQ(history_buffer.size(), history_buffer_index.size());
    EXPECT_LE(history_loaded_end - history_buffer_first, HISTORY_BUFFER_RECORDS);
    for (std::size_t i = 0; i < history_buffer.size(); ++i) {
      EXPECT_GE(history_buffer_index[i], static_cast<std::size_t>(history_buffer_first));
      EXPECT_LT(history_buffer_index[i], static_cast<std::size_t>(history_loaded_end));
      const std::string text = Narrow(history_buffer[i].text);
      EXPECT_EQ(text.rfind("Record " + std::to_string(history_buffer_index[i]) + ":", 0), 0u) << text;
    }
    for (std::size_t d : history_drawn) {
      EXPECT_GE(d, static_cast<std::size_t>(history_buffer_first));
      EXPECT_LT(d, static_cast<std::size_t>(history_loaded_end));
    }
  }

  TempFolder home_;
  std::string saved_home_;
};

// ---- The calculator ----

TEST_F(StatusBank, TheCalculatorStepsThroughItsPicks) {
  FourSeats();
  mirror_game_state.current_seat = 0;
  status_tab = kPlayersTab;
  UDSTATUS_EnterPanel();
  for (const StatusButton& b : calc_menu_buttons) EXPECT_EQ(b.state, CALC_BUTTON_NORMAL);
  for (const StatusButton& k : calc_keys) EXPECT_EQ(k.state, CALC_BUTTON_NORMAL);
  const plat::Rect odds = calc_menu_buttons[MEASURE_LANDING_ODDS].rect;
  // A click without hovering does nothing; hovering arms the item, moving off clears it.
  ClickRect(odds);
  EXPECT_EQ(calc_step, CALC_IDLE);
  Move(odds.left + 3, odds.top + 3);
  EXPECT_EQ(calc_step, CALC_ARMED);
  Move(300, 300);
  EXPECT_EQ(calc_step, CALC_IDLE);
  EXPECT_EQ(calc_measure, -1);
  // Landing odds: the lot grid; a click off the grid keeps waiting; a lot answers.
  Move(odds.left + 3, odds.top + 3);
  ClickRect(odds);
  EXPECT_EQ(calc_step, CALC_FIRST_PICK);
  EXPECT_EQ(calc_measure, MEASURE_LANDING_ODDS);
  EXPECT_EQ(calc_menu_buttons[MEASURE_LANDING_ODDS].state, CALC_BUTTON_PRESSED);
  EXPECT_TRUE(calc_grid_shown);
  Click(150, 300);
  EXPECT_EQ(calc_step, CALC_FIRST_PICK);
  EXPECT_TRUE(calc_grid_shown);
  // Hovering another item no longer changes anything.
  const plat::Rect worth = calc_menu_buttons[MEASURE_NET_WORTH].rect;
  Move(worth.left + 3, worth.top + 3);
  EXPECT_EQ(calc_measure, MEASURE_LANDING_ODDS);
  ClickGridSquare(12);
  EXPECT_EQ(calc_step, CALC_ANSWERED);
  EXPECT_EQ(calc_lot, 12);
  EXPECT_FALSE(calc_grid_shown);
  EXPECT_EQ(calc_answer, u"16.7%");
  Click(10, 10);
  EXPECT_EQ(calc_step, CALC_HOLDING);
  // Reset, then the weighted rent: a lot, then a player by token.
  ClickRect(calc_keys[CALC_RESET_KEY].rect);
  EXPECT_EQ(calc_step, CALC_IDLE);
  EXPECT_EQ(calc_menu_buttons[MEASURE_LANDING_ODDS].state, CALC_BUTTON_NORMAL);
  const plat::Rect weighted = calc_menu_buttons[MEASURE_WEIGHTED_RENT].rect;
  Move(weighted.left + 3, weighted.top + 3);
  ClickRect(weighted);
  ClickGridSquare(11);
  EXPECT_EQ(calc_step, CALC_SECOND_PICK);
  EXPECT_TRUE(calc_tokens_shown);
  EXPECT_EQ(calc_keys[0].state, CALC_BUTTON_HIDDEN) << "the tokens stand where the keypad was";
  EXPECT_EQ(UDSTATUS_HitTestAt(STATUS_HIT_CALC_TOKENS, 560 + 5, 79 + 30 + 5), 3);
  Click(560 + 5, 79 + 30 + 5);
  EXPECT_EQ(calc_step, CALC_ANSWERED);
  EXPECT_EQ(calc_player, 3);
  EXPECT_FALSE(calc_tokens_shown);
  EXPECT_EQ(calc_keys[3].state, CALC_BUTTON_PRESSED);
  // 11 is 1 ahead of the next seat's square (seat 1 in jail rolls from 10).
  EXPECT_EQ(calc_answer, u"0");
  // Net worth answers on the token, and again on the next click.
  ClickRect(calc_keys[CALC_RESET_KEY].rect);
  Move(worth.left + 3, worth.top + 3);
  ClickRect(worth);
  Click(514 + 5, 79 + 30 + 5);
  EXPECT_EQ(calc_step, CALC_SECOND_PICK);
  EXPECT_EQ(calc_player, 2);
  // Cy's worth: 2875 cash, the lots' prices (350 + 400 + 150 + 220 + 220 +
  // 240 + 200) and the five buildings on each of 37 and 39 (5 x 200 each).
  EXPECT_EQ(calc_answer, u"6655");
  Click(10, 10);
  EXPECT_EQ(calc_step, CALC_ANSWERED);
  EXPECT_EQ(calc_keys[0].state, CALC_BUTTON_PRESSED);
  UDSTATUS_LeavePanel();
  EXPECT_EQ(calc_step, CALC_IDLE);
  for (const StatusButton& b : calc_menu_buttons) EXPECT_EQ(b.state, CALC_BUTTON_HIDDEN);
}

TEST_F(StatusBank, TheCalculatorWithAnAnswer) {
  FourSeats();
  mirror_game_state.current_seat = 0;
  status_tab = kPlayersTab;
  UDSTATUS_EnterPanel();
  UDSTATUS_SortPlayersBySeat();
  UDSTATUS_ShowNamePlates();
  UDSTATUS_ShowPlayerAssets();
  const plat::Rect rent = calc_menu_buttons[MEASURE_RENT_NEXT_ROLL].rect;
  Move(rent.left + 3, rent.top + 3);
  ClickRect(rent);
  Draw();
  EXPECT_TRUE(MatchesGolden("status/calculator_grid", Screen()));
  // 21 is 11 ahead of the jail's square, where the next seat rolls from: Cy's whole group, 2 x 18.
  ClickGridSquare(21);
  EXPECT_EQ(calc_answer, u"36");
  Draw();
  EXPECT_TRUE(MatchesGolden("status/calculator_answer", Screen()));
}

// ---- The bank pages ----

TEST_F(StatusBank, HouseRowsStayInsideTheirPage) {
  int line = -1;
  // With 32 houses in the bank a line holds 16, 21 apart; the second line is set off by 12.
  EXPECT_EQ(UDSTATUS_HouseX(15, 17, 32, &line), 38 + 15 * 21 + 2);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(UDSTATUS_HouseX(16, 17, 32, &line), 38 + 12);
  EXPECT_EQ(line, 1);
  const int kHouseW = 12, kRowRight = 384;
  for (int bank : {0, 1, 2, 3, 7, 31, 32, 33, 255}) {
    SCOPED_TRACE(bank);
    const int houses = bank == 0 ? 9 : bank;  // a stock of 0 while the rules are not yet known
    for (int r = 0; r < houses; ++r) {
      const int x = UDSTATUS_HouseX(r, houses, bank, &line);
      EXPECT_GE(x, 38);
      EXPECT_LE(x + kHouseW, kRowRight) << "house " << r;
    }
  }
}

TEST_F(StatusBank, TheFourBankPages) {
  FourSeats();
  mirror_game_state.rules.bank_houses = 32;
  mirror_game_state.rules.bank_hotels = 12;
  bank_card_50_count = 3;
  bank_card_200_count = 2;
  account_history_turns = 4;
  UDIBAR_AppendHistoryLine(0, u"Bought Old Lane for 60. ");
  account_history_turns = 5;
  UDIBAR_AppendHistoryLine(1, u"Paid 28 rent to Ada on the water works. ");
  account_history_turns = 17;
  UDIBAR_AppendHistoryLine(
      2, u"Built a house on the Harbour Road. Built a house on the Pier. Built a hotel on the Crown. ");
  account_history_turns = 0;
  EnterBank();
  const struct {
    const char* name;
    void (*show)();
  } pages[] = {{"status/bank_buildings", UDSTATUS_ShowBuildingsPage},
               {"status/bank_deeds", UDSTATUS_ShowDeedsPage},
               {"status/bank_payouts", UDSTATUS_ShowBankTotalsPage},
               {"status/bank_history", UDSTATUS_ShowHistoryPage}};
  int previous = -1;
  for (int sub = 0; sub < 4; ++sub) {
    SCOPED_TRACE(pages[sub].name);
    if (previous >= 0) UDSTATUS_HideBankPage(previous);
    pages[sub].show();
    previous = sub;
    status_sub_page = sub;
    Draw();
    EXPECT_TRUE(MatchesGolden(pages[sub].name, Screen()));
  }
  EXPECT_EQ(history_drawn, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(status_arrows[ARROW_UP].state, CALC_BUTTON_HIDDEN);
  EXPECT_EQ(status_arrows[ARROW_DOWN].state, CALC_BUTTON_HIDDEN) << "everything is on show";
}

TEST_F(StatusBank, NoBankHousesYetDividesNothingByZero) {
  FourSeats();
  mirror_game_state.rules.bank_houses = 32;
  EnterBank();
  UDSTATUS_ShowBuildingsPage();
  Draw();
  const std::vector<std::uint32_t> known = PageBits();
  UDSTATUS_HideBankPage(BANK_PAGE_BUILDINGS);
  // With no stock known yet the seats' houses still stand in their rows: the
  // page is drawn, and its houses are where a stock of 32 puts them (13 houses
  // fit a line of 16 either way), only the "left" totals differ.
  mirror_game_state.rules.bank_houses = 0;
  UDSTATUS_ShowBuildingsPage();
  Draw();
  const std::vector<std::uint32_t> unknown = PageBits();
  UDSTATUS_HideBankPage(BANK_PAGE_BUILDINGS);
  ASSERT_EQ(known.size(), unknown.size());
  ASSERT_FALSE(unknown.empty());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < known.size(); ++i) differing += known[i] != unknown[i];
  EXPECT_GT(differing, 0u) << "the totals change";
  EXPECT_LT(differing, known.size() / 20) << "the rows of houses stay";
}

// ---- The account history ----

TEST_F(StatusBank, AHistoryOfFiveHundredRecordsScrollsBothWays) {
  constexpr int kRecords = 500;
  std::string file;
  for (int n = 0; n < kRecords; ++n) file += Record(n % 4, n / 7, HistoryText(n));
  WriteHistory(file);
  FourSeats();
  EnterBank();
  UDSTATUS_ShowHistoryPage();
  ExpectBufferConsistent();
  EXPECT_EQ(history_top, 0);
  EXPECT_EQ(status_arrows[ARROW_UP].state, CALC_BUTTON_HIDDEN);
  ASSERT_EQ(status_arrows[ARROW_DOWN].state, CALC_BUTTON_NORMAL);
  const std::vector<std::size_t> first_drawn = history_drawn;
  const std::vector<std::uint32_t> first_page = PageBits();
  ASSERT_FALSE(first_drawn.empty());
  EXPECT_EQ(first_drawn.front(), 0u);
  // Down to the end, one line at a time, through the arrow's hot spot.
  std::vector<bool> seen(kRecords, false);
  for (std::size_t d : first_drawn) seen[d] = true;
  int steps = 0;
  std::int32_t top = history_top;
  while (status_arrows[ARROW_DOWN].state != CALC_BUTTON_HIDDEN && steps < 5000) {
    ClickRect(status_arrows[ARROW_DOWN].rect);
    ++steps;
    ASSERT_NO_FATAL_FAILURE(ExpectBufferConsistent());
    EXPECT_GE(history_top, top);
    top = history_top;
    for (std::size_t d : history_drawn) seen[d] = true;
    EXPECT_EQ(status_arrows[ARROW_UP].state, CALC_BUTTON_NORMAL);
  }
  EXPECT_LT(steps, 5000);
  EXPECT_GT(steps, kRecords);
  ASSERT_FALSE(history_drawn.empty());
  EXPECT_EQ(history_drawn.back(), static_cast<std::size_t>(kRecords - 1));
  for (int n = 0; n < kRecords; ++n) EXPECT_TRUE(seen[n]) << "record " << n;
  // Leaving the page and coming back keeps the place.
  const std::vector<std::size_t> bottom_drawn = history_drawn;
  UDSTATUS_HideBankPage(BANK_PAGE_HISTORY);
  UDSTATUS_ShowHistoryPage();
  EXPECT_EQ(history_drawn, bottom_drawn);
  // Up to the start: the same records at the same places as at first.
  int up_steps = 0;
  while (status_arrows[ARROW_UP].state != CALC_BUTTON_HIDDEN && up_steps < 5000) {
    ClickRect(status_arrows[ARROW_UP].rect);
    ++up_steps;
    ASSERT_NO_FATAL_FAILURE(ExpectBufferConsistent());
    EXPECT_LE(history_top, top);
    top = history_top;
    EXPECT_EQ(status_arrows[ARROW_DOWN].state, CALC_BUTTON_NORMAL);
  }
  EXPECT_EQ(up_steps, steps);
  EXPECT_EQ(history_top, 0);
  EXPECT_EQ(history_scroll_offset, 0);
  EXPECT_EQ(history_drawn, first_drawn);
  EXPECT_TRUE(PageBits() == first_page);
}

TEST_F(StatusBank, ADamagedHistoryShowsItsGoodRecordsOnly) {
  WriteHistory(Record(0, 1, u"Record 0: good.") + Record(-1, 1, u"Record 1: nobody.") +
               Record(2, 2, u"Record 2: good.") + Record(6, 2, u"Record 3: the bank.") +
               Record(1, 3, u"Record 4: ", false) + Record(3, 4, u"Record 5: good.") +
               Record(1, 5, u"Record 6: short.").substr(0, 600));
  FourSeats();
  EnterBank();
  UDSTATUS_ShowHistoryPage();
  ExpectBufferConsistent();
  EXPECT_EQ(history_drawn, (std::vector<std::size_t>{0, 2, 5}));
  ASSERT_EQ(history_buffer.size(), 3u);
  EXPECT_EQ(history_loaded_end, 6) << "six whole records read";
  EXPECT_EQ(status_arrows[ARROW_DOWN].state, CALC_BUTTON_HIDDEN);
  EXPECT_EQ(status_arrows[ARROW_UP].state, CALC_BUTTON_HIDDEN);
  // A missing file: the headings and nothing else.
  std::filesystem::remove(home_.path() + UDIBAR_ACCOUNT_HISTORY_FILE);
  UDSTATUS_HideBankPage(BANK_PAGE_HISTORY);
  UDSTATUS_ShowHistoryPage();
  EXPECT_TRUE(history_drawn.empty());
  EXPECT_EQ(status_arrows[ARROW_DOWN].state, CALC_BUTTON_HIDDEN);
  EXPECT_EQ(status_arrows[ARROW_UP].state, CALC_BUTTON_HIDDEN);
}

TEST_F(StatusBank, ANewGamesHistoryStartsTheViewerAtItsTop) {
  std::string file;
  for (int n = 0; n < 60; ++n) file += Record(n % 4, n, HistoryText(n));
  WriteHistory(file);
  FourSeats();
  EnterBank();
  UDSTATUS_ShowHistoryPage();
  for (int i = 0; i < 80; ++i) ClickRect(status_arrows[ARROW_DOWN].rect);
  ASSERT_GT(history_top, 10);
  UDSTATUS_HideBankPage(BANK_PAGE_HISTORY);
  // The first turn of a new game empties the file; the bar writes the new game's lines.
  account_history_turns = 0;
  UDIBAR_HistoryTurnStep();
  UDIBAR_AppendHistoryLine(0, u"Record 0: a new game.");
  UDIBAR_AppendHistoryLine(1, u"Record 1: its second line.");
  UDSTATUS_ShowHistoryPage();
  ExpectBufferConsistent();
  EXPECT_EQ(history_top, 0);
  EXPECT_EQ(history_drawn, (std::vector<std::size_t>{0, 1}));
  account_history_turns = 0;
}

// ---- The deals popup ----

TEST_F(StatusBank, ADealsPopupHoldsItsEntriesAndScrollsOnlyAsFarAsThem) {
  FourSeats();
  // Sixty immunity deals for seat 3, each over three lots: 180 lots for 42 entries.
  const int firsts[] = {1, 3, 6}, seconds[] = {21, 23, 24, 26, 27};
  for (int i = 0; i < GAME_DEALS; ++i)
    mirror_game_state.deals[i] = DealRecord{
        lot_bit_table[firsts[i % 3]] | lot_bit_table[seconds[i % 5]] | lot_bit_table[39],
        0,
        3,
        DEAL_IMMUNITY,
        0,
        i % 9 + 1};
  status_tab = kPlayersTab;
  UDSTATUS_EnterPanel();
  UDSTATUS_SortPlayersBySeat();
  UDSTATUS_ShowNamePlates();
  UDSTATUS_ShowPlayerAssets();
  const plat::Rect icon = status_immunity_icons[3].rect;
  ASSERT_EQ(status_immunity_icons[3].seat, 3);
  ClickRect(icon);
  ASSERT_TRUE(deals_popup_shown);
  EXPECT_EQ(deals_popup_count, DEALS_POPUP_ENTRIES);
  for (int i = 0; i < deals_popup_count; ++i) EXPECT_FALSE(deals_popup_entries[i].name.empty()) << i;
  EXPECT_EQ(status_arrows[ARROW_DOWN].state, CALC_BUTTON_NORMAL);
  EXPECT_EQ(status_arrows[ARROW_UP].state, CALC_BUTTON_HIDDEN);
  int steps = 0;
  for (; steps < 5; ++steps) ClickRect(status_arrows[ARROW_DOWN].rect);
  EXPECT_EQ(deals_popup_scroll, 5);
  Draw();
  EXPECT_TRUE(MatchesGolden("status/deals_popup_scrolled", Screen()));
  while (status_arrows[ARROW_DOWN].state != CALC_BUTTON_HIDDEN && steps < 100) {
    ClickRect(status_arrows[ARROW_DOWN].rect);
    ++steps;
    EXPECT_EQ(status_arrows[ARROW_UP].state, CALC_BUTTON_NORMAL);
  }
  EXPECT_EQ(steps, DEALS_POPUP_ENTRIES - DEALS_POPUP_LINES);
  EXPECT_EQ(deals_popup_scroll, DEALS_POPUP_ENTRIES - DEALS_POPUP_LINES);
  UDSTATUS_ScrollDealsPopup(ARROW_DOWN);
  EXPECT_EQ(deals_popup_scroll, DEALS_POPUP_ENTRIES - DEALS_POPUP_LINES) << "no further than the entries";
  Draw();
  while (status_arrows[ARROW_UP].state != CALC_BUTTON_HIDDEN && steps < 200) {
    ClickRect(status_arrows[ARROW_UP].rect);
    ++steps;
  }
  EXPECT_EQ(deals_popup_scroll, 0);
  // Another seat's popup draws only what it collected: eight entries fit, so no arrow.
  for (DealRecord& d : mirror_game_state.deals) d.receiver = SEAT_NONE;
  mirror_game_state.deals[0] = DealRecord{lot_bit_table[37] | lot_bit_table[39], 2, 0, DEAL_FUTURE_RENT, 0, 3};
  mirror_game_state.deals[7] = DealRecord{
      lot_bit_table[1] | lot_bit_table[3] | lot_bit_table[6] | lot_bit_table[8] | lot_bit_table[9] | lot_bit_table[11],
      1,
      0,
      DEAL_FUTURE_RENT,
      0,
      12};
  UDSTATUS_HidePlayerAssets();
  UDSTATUS_ShowPlayerAssets();
  UDSTATUS_HideDealsPopup();
  ClickRect(status_rent_icons[0].rect);
  ASSERT_TRUE(deals_popup_shown);
  EXPECT_EQ(deals_popup_count, 8);
  EXPECT_EQ(deals_popup_entries[0].uses, u" 3");
  EXPECT_EQ(deals_popup_entries[2].uses, u"12");
  EXPECT_EQ(status_arrows[ARROW_DOWN].state, CALC_BUTTON_HIDDEN);
  Draw();
  EXPECT_TRUE(MatchesGolden("status/deals_popup", Screen()));
  // The calculator's reset closes it.
  ClickRect(calc_keys[CALC_RESET_KEY].rect);
  EXPECT_FALSE(deals_popup_shown);
  EXPECT_EQ(status_arrows[ARROW_DOWN].state, CALC_BUTTON_HIDDEN);
}

}  // namespace
