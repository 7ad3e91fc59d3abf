/*
 * Checks how message templates become text: codes such as ^1 or ^p are filled in from a
 * GameMessage, the global lot table, the seat names in mirror_game_state and a string lookup
 * passed as a callback. The fixture puts known names into those globals before each test and
 * restores the lot names afterwards. Template tests mostly go through Expand, while lot lists and
 * prompt codes are checked by direct calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/rules/Rules.h"

namespace {

const char16_t* Names(int number) {
  switch (number) {
    case 900:
      return u"Bank";
    case 901:
      return u"Guest";
    case 902:
      return u"Everybody";
    default:
      return u"";
  }
}

struct Texts : ::testing::Test {
  void SetUp() override {
    saved_[0] = lot_info_table[1].name;
    saved_[1] = lot_info_table[3].name;
    lot_info_table[1].name = u"Elm Row";
    lot_info_table[3].name = u"Oak Lane";
    mirror_game_state = GameState{};
    // Eight bytes: three UTF-16 units and the terminator.
    std::memcpy(mirror_game_state.seats[2].name, u"Ann", 8);
  }
  void TearDown() override {
    lot_info_table[1].name = saved_[0];
    lot_info_table[3].name = saved_[1];
  }
  static std::u16string Expand(const char16_t* templ, const GameMessage& m, int capacity = 256) {
    // The filler makes a missing terminator visible, and the extra unit keeps out[n] in range even
    // for n equal to the capacity.
    std::u16string out(capacity + 1, u'#');
    int n = RULE_ExpandTemplate(&m, templ, Names, out.data(), capacity);
    EXPECT_EQ(out[n], 0);
    return out.substr(0, n);
  }
  const char16_t* saved_[2] = {};
};

TEST_F(Texts, TemplateCodes) {
  GameMessage m;
  m.i1 = -5;
  m.i2 = 2;
  m.i3 = 42;
  m.i4 = lot_bit_table[1] | lot_bit_table[3];
  struct Case {
    const char16_t* templ;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"^1 and ^2", u"-5 and 2"},
      {u"^p pays", u"Ann pays"},
      {u"^S", u"?"},
      {u"^Z", u"^Z"},
      {u"ab^", u"ab"},
      {u"^T", u"Elm Row, Oak Lane"},
      {u"", u""},
      {u"^^", u"^^"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.templ, m), c.expected) << std::string(c.templ, c.templ + 2);
  m.i3 = 3;
  EXPECT_EQ(Expand(u"^s", m), u"Oak Lane");
  // ^P takes its seat from i2 and ^Q from i1; the numbers 6, 7 and 9 are looked up through Names.
  for (auto [seat, name] : {std::pair{6, u"Bank"}, std::pair{7, u"Everybody"}, std::pair{9, u"Guest"}}) {
    m.i2 = seat;
    EXPECT_EQ(Expand(u"^P", m), name);
    m.i1 = seat;
    EXPECT_EQ(Expand(u"^Q", m), name);
  }
}

TEST_F(Texts, ResultFitsTheCapacity) {
  GameMessage m;
  m.i1 = 123456789;
  // The capacity includes the terminator, so 10 leaves nine units and the number is cut after two
  // digits.
  EXPECT_EQ(Expand(u"abcdef ^1 ghij", m, 10), u"abcdef 12");
  EXPECT_EQ(RULE_ExpandTemplate(&m, u"x", Names, nullptr, 10), 0);
  char16_t one[1] = {u'#'};
  EXPECT_EQ(RULE_ExpandTemplate(&m, u"x", Names, one, 1), 0);
  EXPECT_EQ(one[0], 0);
}

// The text field is read bounded by its 160 bytes, even without a terminator.
TEST_F(Texts, TextFieldIsBounded) {
  GameMessage m;
  // Sets the low byte of each little-endian unit.
  for (std::size_t i = 0; i < GAME_MESSAGE_TEXT_BYTES; i += 2) m.text[i] = 'q';
  EXPECT_EQ(Expand(u"<^A>", m, 2048), u"<" + std::u16string(GAME_MESSAGE_TEXT_CHARS, u'q') + u">");
}

TEST_F(Texts, LotLists) {
  auto list = [](std::int32_t mask, int capacity) {
    std::u16string out(capacity, u'#');
    RULE_FormatLotList(mask, out.data(), capacity);
    return std::u16string(out.c_str());
  };
  const std::int32_t both = lot_bit_table[1] | lot_bit_table[3];
  EXPECT_EQ(list(both, 100), u"Elm Row, Oak Lane");
  EXPECT_EQ(list(0, 100), u"");
  // The full list needs 17 units and a terminator. At 16 the second name gives way to dots, at 9
  // the first does too.
  EXPECT_EQ(list(both, 16), u"Elm Row...");
  EXPECT_EQ(list(both, 9), u"...");
  EXPECT_EQ(list(both, 4), u"");
}

TEST_F(Texts, PromptCodes) {
  int prompts = 0;
  // Adding up the results works because each is 1 or 0.
  for (int code = 0; code < 140; ++code) prompts += RULE_IsPromptMessage(code);
  EXPECT_EQ(prompts, 12);
  EXPECT_EQ(RULE_IsPromptMessage(NOTIFY_PROMPT_BUY), 1);
  EXPECT_EQ(RULE_IsPromptMessage(NOTIFY_DICE), 0);
}

}  // namespace
