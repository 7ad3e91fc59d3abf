/*
 * Converts text between 16-bit strings, UTF-8 and Latin-1, and measures, copies and compares
 * null-terminated 16-bit strings. Both UTF-8 readers loop over DecodeUtf8, which advances the
 * position itself, and hand each code point to AppendUtf16; they differ in replacing a malformed
 * sequence or stopping at it. WideToUtf8 goes the other way, joining surrogate pairs before
 * AppendUtf8. No state is kept between calls.
 */
#include "platform/wstr.h"

#include <cstdint>

namespace plat {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// 0x41 becomes 0x61 and 0xC9 becomes 0xE9; characters outside the two ranges compare by their
// exact code.
char16_t FoldLatin1(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  // Latin-1 capitals 0xC0-0xDE, except the multiplication sign 0xD7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  return c;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC leaves as E2 82 AC: its top four bits, then two groups of six.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // cp must not exceed 0x10FFFF. U+1F600 less 0x10000 is 0xF600, whose upper ten bits give D83D
    // and lower ten DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::size_t WStrLen(const char16_t* s) { return WStrLen(s, SIZE_MAX); }

std::size_t WStrLen(const char16_t* s, std::size_t max) {
  if (!s) return 0;
  std::size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

std::size_t WStrCopy(char16_t* out, std::size_t size, const char16_t* in) {
  if (!out || size == 0) return 0;
  std::size_t n = 0;
  if (in) {
    // One place is kept for the terminator: size 4 with "HELLO" stores "HEL" and returns 3.
    while (n + 1 < size && in[n]) {
      out[n] = in[n];
      ++n;
    }
  }
  out[n] = 0;
  return n;
}

int WStrCompare(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  // Orders by code unit; the terminator is the smallest, so "ab" comes before "abc".
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

int WStrCompareNoCase(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    char16_t ca = FoldLatin1(*a), cb = FoldLatin1(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

char32_t DecodeUtf8(std::string_view utf8, std::size_t* at) {
  const std::size_t n = utf8.size();
  std::size_t i = *at;
  // The position stays put here, so callers end their loops by testing it against the size.
  if (i >= n) return kInvalidCodePoint;
  const unsigned char lead = static_cast<unsigned char>(utf8[i]);
  if (lead < 0x80) {
    *at = i + 1;
    return lead;
  }
  int extra;
  char32_t cp, min;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    *at = i + 1;
    return kInvalidCodePoint;
  }
  std::size_t j = i + 1;
  int got = 0;
  // Stops at the first byte that does not continue the sequence and leaves it for the next call:
  // E2 82 41 fails once, then 41 decodes as A.
  while (got < extra && j < n && (static_cast<unsigned char>(utf8[j]) & 0xC0) == 0x80) {
    cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    ++j, ++got;
  }
  *at = j;
  // The min test catches overlong forms: C0 80 decodes to 0, below the 0x80 where two-byte forms
  // begin.
  if (got < extra || cp < min || cp > 0x10FFFF || IsHighSurrogate(cp) || IsLowSurrogate(cp)) return kInvalidCodePoint;
  return cp;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, &i);
    AppendUtf16(out, cp == kInvalidCodePoint ? kReplacement : cp);
  }
  return out;
}

bool Utf8ToWideChecked(std::string_view utf8, std::u16string* out) {
  out->clear();
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, &i);
    // kInvalidCodePoint lies outside Unicode, so a properly encoded U+FFFD in the input is
    // accepted.
    if (cp == kInvalidCodePoint) return false;
    AppendUtf16(*out, cp);
  }
  return true;
}

// Lone surrogates become U+FFFD.
std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Latin1ToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // char may be signed; without the unsigned step 0xE9 would widen to 0xFFE9.
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::string WideToLatin1(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (char16_t c : wide) out += c <= 0xFF ? static_cast<char>(c) : '?';
  return out;
}

std::u16string IntToWide(long long value) {
  // Work in the unsigned type so the most negative value has a magnitude.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  char16_t digits[24];
  int n = 0;
  // Digits come out lowest first and are reversed below. The body runs at least once, so 0 gives
  // "0".
  do {
    digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  std::u16string out;
  if (value < 0) out += u'-';
  while (n) out += digits[--n];
  return out;
}

bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
  // Bytes from 0x80 up are not folded and must match exactly.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace plat
