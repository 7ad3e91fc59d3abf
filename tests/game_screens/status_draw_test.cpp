// The status panel drawn on the engine's memory display with the built data
// set and the game's font: the wrapped-text helpers, the name plates'
// shrinking names, and golden pictures of the players page, the four
// properties pages and a deed card.
#include <string>
#include <vector>

#include "TrevLib/L_Grafix.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameNotify.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDSTATUS.h"
#include "game/screens/UDTABS.h"
#include "status_screen_fixture.h"
#include "golden.h"

namespace {


// Each test seats players and hands out lots in mirror_game_state first, then calls the panel's
// own functions and reads back either their results or the finished screen. The two page helpers
// put the panel calls in the order the pictures depend on. The golden pictures cover the whole
// screen, so a change to the shared board in FourSeats changes every picture here.
class StatusDrawing : public StatusScreenFixture {
 protected:
  // Four seats in the middle of a game.
  static void FourSeats() {
    Seat(0, u"Ada", 0, 1240);
    Seat(1, u"Bartholomew the Magnificent", 1, 310);
    Seat(2, u"Cy", 2, 2875);
    Seat(3, u"Dora", 3, 95);
    Own(0, {1, 3, 5, 12});
    // Levels and mortgages are written after Own, which here takes only the seat and its squares.
    mirror_game_state.lots[3].level = 2;
    mirror_game_state.lots[1].level = 2;
    Own(1, {6, 8, 9, 15, 25});
    mirror_game_state.lots[25].mortgaged = 1;
    Own(2, {37, 39, 28, 21, 23, 24, 35});
    mirror_game_state.lots[39].level = 5;
    mirror_game_state.lots[37].level = 4;
    Own(3, {11, 13});
    mirror_game_state.lots[13].mortgaged = 1;
    mirror_game_state.decks[1].jail_card_holder = 3;
    // Each deal's lot belongs to the seat in its second field: 37 is seat 2's, with immunity for
    // seat 3, and 6 is seat 1's, with future rent for seat 0.
    mirror_game_state.deals[0] = DealRecord{lot_bit_table[37], 2, 3, DEAL_IMMUNITY, 0, 2};
    mirror_game_state.deals[1] = DealRecord{lot_bit_table[6], 1, 0, DEAL_FUTURE_RENT, 0, 1};
    // The amounts contain ties as well as differences: 39 gets 200, 24 and 3 get 160, 37 and 9 get
    // 120, and 1 gets 80. The collected page's picture therefore also fixes how equal lots are
    // ordered.
    for (int q : {39, 37, 24, 1, 3, 9}) mirror_game_state.lots[q].rent_collected = 40 * (q % 7 + 1);
  }
  // The tab is chosen before the panel is entered, and the seats must already be set up, since the
  // plates and assets are built from them.
  static void PlayersPage() {
    status_tab = 0;
    UDSTATUS_EnterPanel();
    UDSTATUS_SortPlayersBySeat();
    UDSTATUS_ShowNamePlates();
    UDSTATUS_ShowPlayerAssets();
  }
  // The grid is hidden before the sort changes the display order and shown again afterwards, so
  // that it appears in the new order.
  static void PropertiesPage(void (*sort)()) {
    UDSTATUS_HideLotGrid();
    sort();
    UDSTATUS_ShowLotGrid();
  }
};

TEST_F(StatusDrawing, FittingWordsIntoALine) {
  char16_t line[64];
  // Widths are measured in the loaded font, so the cases hold whatever its metrics are. At the
  // width of "abc de" six characters would fit, but the cut falls back to the blank and takes 4.
  // One pixel less than "abcd" takes 3.
  const int abc_de = LE_FONTS_GetStringWidth(u"abc de"), abcd = LE_FONTS_GetStringWidth(u"abcd");
  struct Case {
    const char16_t* text;
    int start, width, count, taken;
    const char16_t* line;
  };
  // The count taken leaves out the control character that ended the line, so "ab\ncd" gives 2 and
  // a caller has to step over the line feed itself. A start at or past the end takes 0.
  const Case cases[] = {
      {u"abc def ghi", 0, abc_de, 50, 4, u"abc "},  // cut after the last blank
      {u"abc def ghi", 4, 1000, 50, 7, u"def ghi"},
      {u"abcdefghij", 0, abcd, 50, 4, u"abcd"},  // no blank: what fits
      {u"abcdefghij", 0, abcd - 1, 50, 3, u"abc"},
      {u"abcdefghij", 0, 1, 50, 1, u"a"},  // at least one character
      {u"abcdef", 0, 1000, 3, 3, u"abc"},  // the count
      {u"ab\ncd", 0, 1000, 50, 2, u"ab"},  // a control character ends it
      {u"\nabc", 0, 1000, 50, 0, u""},
      {u"\x01"
       u"abc",
       0, 1000, 50, 0, u""},
      {u"abc", 3, 1000, 50, 0, u""},
      {u"abc", 9, 1000, 50, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(UDSTATUS_FitWords(c.text, c.start, c.width, c.count, line, 64), c.taken);
    EXPECT_EQ(std::u16string(line), std::u16string(c.line));
  }
  // A buffer of 4 holds three characters and the terminating zero.
  EXPECT_EQ(UDSTATUS_FitWords(u"abcdefgh", 0, 1000, 50, line, 4), 3) << "the line buffer's room";
  EXPECT_EQ(UDSTATUS_FitWords(nullptr, 0, 1000, 50, line, 64), 0);
  // Starting from -1 shows that the second call's 0 and the first call's offset were really
  // written.
  int x = -1;
  EXPECT_EQ(UDSTATUS_AlignText(u"abcd", STATUS_ALIGN_RIGHT, 100, &x), abcd);
  EXPECT_EQ(x, 100 - abcd);
  EXPECT_EQ(UDSTATUS_AlignText(u"abcd", 1, 100, &x), abcd);
  EXPECT_EQ(x, 0);
}

// What is measured is what is drawn: line feeds only end lines, another
// control character is a line of its own, high codes and the last
// character count like any other.
TEST_F(StatusDrawing, MeasuredTextIsTheDrawnText) {
  const int h = LE_FONTS_GetStringHeight(u"TEST");
  ASSERT_GT(h, 0);
  struct Case {
    const char16_t* text;
    int width, bottom, lines;
  };
  // A bottom of 1000 leaves room for every line, while 2 * h stops the same long text after two. A
  // lines value of -1 asks only for more than two, as the exact wrap depends on the font. Two line
  // feeds in a row leave no empty line between them.
  const Case cases[] = {
      {u"short", 300, 1000, 1},
      {u"a\nb", 300, 1000, 2},
      {u"a\n\nb", 300, 1000, 2},
      {u"a\rb", 300, 1000, 3},
      {u"degrees 90\u00B0", 300, 1000, 1},
      {u"one\u00B0\ntwo\u00E9", 300, 1000, 2},
      {u"x", 300, 1000, 1},
      {u"", 300, 1000, 0},
      {u"one two three four five six seven eight nine ten", 60, 1000, -1},
      {u"one two three four five six seven eight nine ten", 60, 2 * h, 2},
      {u"unbreakablewordthatiswiderthanitsline", 40, 1000, -1},
  };
  const LE_DATA_DataId bitmap = LE_GRAFIX_ObjectCreate(300, 400, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    int height = 0;
    const auto lines = UDSTATUS_LayOutWrappedText(c.text, 0, c.width, c.bottom, &height);
    if (c.lines >= 0) EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
    else EXPECT_GT(lines.size(), 2u);
    // Layout, drawing and measuring must agree on the height, or text would overrun the space
    // measured for it.
    const int drawn = UDSTATUS_DrawWrappedText(bitmap, c.text, 0, 0, c.width, c.bottom);
    EXPECT_EQ(drawn, static_cast<int>(lines.size()) * h);
    EXPECT_EQ(UDSTATUS_MeasureWrappedText(c.text, 0, 0, c.width, c.bottom), drawn);
    for (const StatusTextLine& l : lines) {
      // Two kinds of line may be wider than the limit: a single character, which is taken even
      // when it doesn't fit, and a line that keeps its closing blank.
      if (l.length > 1 && c.text[l.start + l.length - 1] != u' ') {
        EXPECT_LE(LE_FONTS_GetStringWidth(std::u16string(c.text + l.start, l.length).c_str()), c.width);
      }
    }
  }
  LE_DATA_FreeItem(bitmap);
}

TEST_F(StatusDrawing, ANameTooWideShrinksToAFloorAndIsCut) {
  Seat(0, u"Bartholomew the Magnificent", 0, 100);
  Seat(1, u"Al", 1, 100);
  Seat(2, u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 2, 100);
  Seat(3, u"Mm", 3, 100);
  Seat(4, u"Ee", 4, 100);
  UDSTATUS_BuildNamePlates();
  EXPECT_EQ(player_plates[1].name_points, STATUS_NAME_POINTS);
  // The size between full and floor depends on the font, so only the range is checked.
  EXPECT_LT(player_plates[0].name_points, STATUS_NAME_POINTS);
  EXPECT_GE(player_plates[0].name_points, STATUS_MIN_NAME_POINTS);
  EXPECT_EQ(player_plates[2].name_points, STATUS_MIN_NAME_POINTS) << "never fits: the floor, and the name cut";
}

TEST_F(StatusDrawing, ThePlayersPageWithFourSeats) {
  FourSeats();
  PlayersPage();
  Frame(0);
  Frames(2);
  EXPECT_TRUE(MatchesGolden("status/players_four_seats", Screen()));
}

TEST_F(StatusDrawing, TheFourPropertiesPagesAndADeedCard) {
  FourSeats();
  status_tab = 1;
  UDSTATUS_EnterPanel();
  const struct {
    const char* name;
    void (*sort)();
  } pages[] = {{"status/properties_price", UDSTATUS_SortLotsByPrice},
               {"status/properties_owner", UDSTATUS_SortLotsByOwner},
               {"status/properties_rent", UDSTATUS_SortLotsByRent},
               {"status/properties_collected", UDSTATUS_SortLotsByCollected}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    PropertiesPage(page.sort);
    // Square 34 is in none of FourSeats' lists, so it has no owner to show. The first pixel and
    // one halfway through the buffer are compared with the top byte masked off.
    if (page.sort == UDSTATUS_SortLotsByOwner) {
      // An unowned lot's label (square 34) is cleared to the transparent colour, not black.
      const auto* bits = static_cast<const std::uint32_t*>(LE_GRAFIX_LockObjectBits(lot_value_labels[34].bitmap));
      ASSERT_NE(bits, nullptr);
      EXPECT_EQ(bits[0] & 0xFFFFFF, 0x00FF00u);
      EXPECT_EQ(bits[STATUS_VALUE_W * STATUS_VALUE_H / 2] & 0xFFFFFF, 0x00FF00u);
      LE_GRAFIX_UnlockObjectBits(lot_value_labels[34].bitmap);
    }
    Frame(0);
    Frames(2);
    EXPECT_TRUE(MatchesGolden(page.name, Screen()));
  }
  // The pointer over the first card of the price page: its deed card on the right half.
  PropertiesPage(UDSTATUS_SortLotsByPrice);
  // The array is read in two ways: square is indexed by place in the sorted order, rect by the
  // square itself.
  const int square = lot_display_order[0].square;
  const plat::Rect r = lot_display_order[square].rect;
  LE_QUEUE_MessageRecord move{};
  move.type = UIMSG_MOUSE_MOVE;
  move.a = static_cast<std::uint32_t>(r.left + 3);
  move.b = static_cast<std::uint32_t>(r.top + 3);
  UDSTATUS_HandleEvent(&move);
  EXPECT_EQ(status_deed_square, square);
  Frame(0);
  Frames(2);
  EXPECT_TRUE(MatchesGolden("status/deed_card", Screen()));
  // Off the cards the card goes.
  move.a = 790;
  // The same record is sent again, still a mouse move, with only its position changed.
  move.b = 100;
  UDSTATUS_HandleEvent(&move);
  EXPECT_EQ(status_deed_square, -1);
}

}  // namespace
