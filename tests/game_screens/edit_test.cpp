// The entry line: typed 16-bit characters (surrogate pairs kept whole), the
// editing keys, the length limit and the read-only flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrevLib/L_Input.h"
#include "game/screens/UDEDIT.h"

namespace {

// Builds key and character messages by hand and passes them straight to UDEDIT_HandleMessage, with
// no window or queue in between. The table test gives each row a fresh field and compares text and
// caret after the row's whole input. The other test carries one field through a length limit, a
// replaced text and the read-only flag, so its steps depend on their order.
LE_QUEUE_MessageRecord Char(char16_t c) {
  LE_QUEUE_MessageRecord m;
  m.type = UIMSG_KEY_CHAR;
  m.a = c;
  return m;
}
// The code travels in the same member as a character; only the type tells them apart, so
// Char(0x08) is not the backspace key.
LE_QUEUE_MessageRecord Key(int k) {
  LE_QUEUE_MessageRecord m;
  m.type = UIMSG_KEY_DOWN;
  m.a = static_cast<std::uint32_t>(k);
  return m;
}

TEST(EntryLine, KeysEditTheTextAroundTheCaret) {
  constexpr char16_t kHigh = 0xD83D, kLow = 0xDE00;  // one character beyond 0xFFFF
  struct Case {
    const char* what;
    std::vector<LE_QUEUE_MessageRecord> input;
    std::u16string text;
    // Counted in 16-bit units, so a pair and "!" leave it at 3.
    std::size_t caret;
  };
  const Case cases[] = {
      {"typing", {Char(u'a'), Char(0x20AC), Char(0x0416)}, u"a\u20AC\u0416", 3},
      {"a pair typed whole", {Char(kHigh), Char(kLow), Char(u'!')}, u"\U0001F600!", 3},
      {"a lone low half is refused", {Char(kLow), Char(u'b')}, u"b", 1},
      {"control characters are keys", {Char(u'\r'), Char(0x08), Char(0x7F), Char(u'c')}, u"c", 1},
      {"backspace takes a pair whole", {Char(u'x'), Char(kHigh), Char(kLow), Key(LE_KEYBRD_KEY_BACKSPACE)}, u"x", 1},
      {"left steps over a pair", {Char(kHigh), Char(kLow), Key(LE_KEYBRD_KEY_LEFT), Char(u'y')}, u"y\U0001F600", 1},
      {"delete at the caret", {Char(u'a'), Char(u'b'), Key(LE_KEYBRD_KEY_HOME), Key(LE_KEYBRD_KEY_DELETE)}, u"b", 0},
      {"home and end",
       {Char(u'a'), Key(LE_KEYBRD_KEY_HOME), Char(u'b'), Key(LE_KEYBRD_KEY_END), Char(u'c')},
       u"bac",
       3},
      {"backspace at the start", {Key(LE_KEYBRD_KEY_BACKSPACE), Key(LE_KEYBRD_KEY_LEFT)}, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UDEDIT_Field f;
    for (const LE_QUEUE_MessageRecord& m : c.input) UDEDIT_HandleMessage(&f, &m);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.caret, c.caret);
  }
}

TEST(EntryLine, TheLimitAndReadOnlyHoldTheText) {
  UDEDIT_Field f;
  f.limit = 3;
  for (char16_t c : std::u16string(u"abcd")) {
    const LE_QUEUE_MessageRecord m = Char(c);
    UDEDIT_HandleMessage(&f, &m);
  }
  EXPECT_EQ(f.text, u"abc");
  UDEDIT_SetText(&f, u"wxyz", false);
  EXPECT_EQ(f.text, u"wxy");
  EXPECT_EQ(f.caret, 0u);
  f.read_only = true;
  // The caret stands at 0 before "wxy", so Delete would have a "w" to take if the flag did not
  // hold.
  const LE_QUEUE_MessageRecord del = Key(LE_KEYBRD_KEY_DELETE), end = Key(LE_KEYBRD_KEY_END);
  EXPECT_EQ(UDEDIT_HandleMessage(&f, &del), 0);
  EXPECT_EQ(UDEDIT_HandleMessage(&f, &end), 1) << "the caret still moves";
  EXPECT_EQ(f.text, u"wxy");
  // A limit never leaves half a pair.
  f.read_only = false;
  f.limit = 2;
  // Three units against a limit of 2: a plain cut would keep the first half of the pair, so the
  // text falls back to one unit.
  UDEDIT_SetText(&f, u"a\U0001F600", true);
  EXPECT_EQ(f.text, u"a");
}

}  // namespace
