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
  for (const char* m : malformed) EXPECT_EQ(plat::Utf8ToWide(std::string("a") + m + "b"), u"a\uFFFDb") << m;
  EXPECT_EQ(plat::WideToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(plat::WideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(WStr, Latin1Conversions) {
  EXPECT_EQ(plat::Latin1ToWide("A\xE9\xFF"), u"A\u00E9\u00FF");
  EXPECT_EQ(plat::WideToLatin1(u"A\u00E9\u20AC"), "A\xE9?");
}

TEST(WStr, BoundedCopyAndCompare) {
  char16_t out[5] = {u'#', u'#', u'#', u'#', u'#'};
  EXPECT_EQ(plat::WStrCopy(out, 3, u"abcd"), 2u);
  EXPECT_EQ(std::u16string(out), u"ab");
  EXPECT_EQ(out[3], u'#');
  EXPECT_EQ(plat::WStrCopy(out, 0, u"abcd"), 0u);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(plat::WStrLen(u"abc"), 3u);

  EXPECT_EQ(plat::WStrCompare(u"abc", u"abc"), 0);
  EXPECT_LT(plat::WStrCompare(u"abc", u"abd"), 0);
  EXPECT_GT(plat::WStrCompare(u"abc", u"ab"), 0);
  EXPECT_LT(plat::WStrCompare(u"ABC", u"abc"), 0);
  EXPECT_EQ(plat::WStrCompareNoCase(u"\u00C9cole Park", u"\u00E9COLE pARK"), 0);
  EXPECT_NE(plat::WStrCompareNoCase(u"\u00D7", u"\u00F7"), 0);  // signs, not letters
  EXPECT_LT(plat::WStrCompareNoCase(u"apple", u"BANANA"), 0);
}

TEST(WStr, IntToWide) {
  EXPECT_EQ(plat::IntToWide(0), u"0");
  EXPECT_EQ(plat::IntToWide(-1500), u"-1500");
  EXPECT_EQ(plat::IntToWide(LLONG_MIN), u"-9223372036854775808");
}

}  // namespace
