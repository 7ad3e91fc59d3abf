// 16-bit text: the game's wide strings, and their conversion at the platform boundary.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

std::size_t WStrLen(const char16_t* s);
// The length, counting at most max characters.
std::size_t WStrLen(const char16_t* s, std::size_t max);
// Copies at most size - 1 characters and terminates (size 0 copies nothing);
// returns the characters copied.
std::size_t WStrCopy(char16_t* out, std::size_t size, const char16_t* in);
int WStrCompare(const char16_t* a, const char16_t* b);
// Case-insensitive for ASCII and Latin-1 letters.
int WStrCompareNoCase(const char16_t* a, const char16_t* b);
// The code point of the UTF-8 sequence at utf8[*at], and *at moved past it.
// A malformed sequence (a stray continuation byte, an overlong form, an
// encoded surrogate, a value past U+10FFFF, a cut-off sequence) gives
// kInvalidCodePoint and moves past its lead and the continuation bytes that
// follow it; so does reading at the end.
constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;
char32_t DecodeUtf8(std::string_view utf8, std::size_t* at);
// Malformed sequences become U+FFFD.
std::u16string Utf8ToWide(std::string_view utf8);
// False (out partly written) at the first malformed sequence.
bool Utf8ToWideChecked(std::string_view utf8, std::u16string* out);
std::string WideToUtf8(std::u16string_view wide);
std::u16string Latin1ToWide(std::string_view text);
// Characters above 0xFF become '?'.
std::string WideToLatin1(std::u16string_view wide);
std::u16string IntToWide(long long value);

// Narrow names (files, INI sections and keys) compared regardless of ASCII letter case.
bool EqualNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace plat
