// 16-bit text helpers and their conversions.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/wstr.h"

namespace {

TEST(WStr, Utf8Conversions) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"Abc", u"Abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::Utf8ToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(plat::WideToUtf8(c.wide), c.utf8) << c.utf8;
  }
  // Malformed input becomes U+FFFD and the rest is kept.
  const char* malformed[] = {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"};
  // The letters on both sides show that each bad sequence yields a single U+FFFD, even the four
  // bytes F4 90 80 80, and that the "b" after a cut-off one is not swallowed.
  for (const char* m : malformed) EXPECT_EQ(plat::Utf8ToWide(std::string("a") + m + "b"), u"a\uFFFDb") << m;
  // A high surrogate with no low one after it. The expected literal is split because "\xBDb" would
  // be read as one longer hex escape.
  EXPECT_EQ(plat::WideToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(plat::WideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

// The one UTF-8 decoder: each sequence's code point (or kInvalidCodePoint)
// and how many bytes it takes, then the strict conversion of the same.
TEST(WStr, Utf8DecoderTakesEachSequenceOrRefusesIt) {
  constexpr char32_t kBad = plat::kInvalidCodePoint;
  struct Case {
    const char* what;
    std::string bytes;
    char32_t code_point;
    // Counted for refused sequences too, as it decides where decoding resumes: E2 before "A" takes
    // 1, leaving the "A" to be read next, while the overlong C0 AF takes both bytes.
    std::size_t taken;
  };
  // The NUL row gives its length, since a plain literal would end at the NUL and be empty.
  const Case cases[] = {
      {"ASCII", "A", U'A', 1},
      {"NUL", std::string(1, '\0'), 0, 1},
      {"two bytes", "\xC3\xA9", 0xE9, 2},
      {"smallest two-byte", "\xC2\x80", 0x80, 2},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"last before surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
      {"four bytes", "\xF0\x9F\x8E\xB2", 0x1F3B2, 4},
      {"largest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"stray continuation", "\x80", kBad, 1},
      {"lead FF", "\xFF", kBad, 1},
      {"lead F8", "\xF8\x88\x80\x80\x80", kBad, 1},
      {"overlong slash", "\xC0\xAF", kBad, 2},
      {"overlong three-byte", "\xE0\x80\xAF", kBad, 3},
      {"overlong four-byte", "\xF0\x80\x80\xAF", kBad, 4},
      {"encoded surrogate", "\xED\xA0\x80", kBad, 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kBad, 4},
      {"cut off at the end", "\xE2\x82", kBad, 2},
      {"cut off by ASCII",
       "\xE2"
       "A",
       kBad, 1},
      {"lead alone", "\xC3", kBad, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t at = 0;
    EXPECT_EQ(plat::DecodeUtf8(c.bytes, &at), c.code_point);
    EXPECT_EQ(at, c.taken);
    std::u16string wide;
    // The checked conversion reports a bad sequence by returning false, where Utf8ToWide puts in
    // U+FFFD and goes on.
    EXPECT_EQ(plat::Utf8ToWideChecked(c.bytes, &wide), c.code_point != kBad);
  }
  // At the end the decoder returns the same value as for bad input but does not advance, so a loop
  // has to compare the position with the length itself.
  std::size_t at = 3;
  EXPECT_EQ(plat::DecodeUtf8("abc", &at), kBad) << "nothing left";
  EXPECT_EQ(at, 3u);
  std::u16string wide;
  ASSERT_TRUE(plat::Utf8ToWideChecked("a\xC3\xA9\xF0\x9F\x8E\xB2", &wide));
  EXPECT_EQ(wide, u"a\u00E9\U0001F3B2");
}

TEST(WStr, Latin1Conversions) {
  EXPECT_EQ(plat::Latin1ToWide("A\xE9\xFF"), u"A\u00E9\u00FF");
  EXPECT_EQ(plat::WideToLatin1(u"A\u00E9\u20AC"), "A\xE9?");
}

TEST(WStr, BoundedCopyAndCompare) {
  // Filled with '#' so that a write past the given size shows.
  char16_t out[5] = {u'#', u'#', u'#', u'#', u'#'};
  // The size includes the terminator: 3 leaves room for "ab" and the zero, and the result counts
  // only the 2 characters.
  EXPECT_EQ(plat::WStrCopy(out, 3, u"abcd"), 2u);
  EXPECT_EQ(std::u16string(out), u"ab");
  EXPECT_EQ(out[3], u'#');
  // With size 0 there is no room even for a terminator, so the buffer keeps its "ab".
  EXPECT_EQ(plat::WStrCopy(out, 0, u"abcd"), 0u);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(plat::WStrLen(u"abc"), 3u);
  EXPECT_EQ(plat::WStrLen(u"abc", 2), 2u) << "a field without its terminator";
  EXPECT_EQ(plat::WStrLen(u"abc", 8), 3u);
  EXPECT_EQ(plat::WStrLen(nullptr, 8), 0u);

  EXPECT_EQ(plat::WStrCompare(u"abc", u"abc"), 0);
  EXPECT_LT(plat::WStrCompare(u"abc", u"abd"), 0);
  EXPECT_GT(plat::WStrCompare(u"abc", u"ab"), 0);
  EXPECT_LT(plat::WStrCompare(u"ABC", u"abc"), 0);
  EXPECT_EQ(plat::WStrCompareNoCase(u"\u00C9cole Park", u"\u00E9COLE pARK"), 0);
  EXPECT_NE(plat::WStrCompareNoCase(u"\u00D7", u"\u00F7"), 0);  // signs, not letters
  // Holds only with case folded: by plain code 'a' (0x61) comes after 'B' (0x42).
  EXPECT_LT(plat::WStrCompareNoCase(u"apple", u"BANANA"), 0);
}

TEST(WStr, IntToWide) {
  EXPECT_EQ(plat::IntToWide(0), u"0");
  EXPECT_EQ(plat::IntToWide(-1500), u"-1500");
  // Its magnitude is one more than LLONG_MAX, so negating it as a long long before taking the
  // digits would overflow.
  EXPECT_EQ(plat::IntToWide(LLONG_MIN), u"-9223372036854775808");
}

}  // namespace
