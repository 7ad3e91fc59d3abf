// The INI engine over arbitrary text: a write that is accepted reads back as
// the value written, a deleted key reads as missing, and every other key of
// the file reads as it did before; a section read whole gives each key the
// value a lookup of it gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.h"
#include "platform/wstr.h"

namespace {

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The value as a lookup gives it back: trimmed, one pair of quotes removed.
std::string AsRead(std::string_view value) {
  value = Trim(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// The next field of the input, up to a 0x01 byte; a name or value passes as
// a C string, so it ends at its first NUL.
std::string Field(std::string_view& in) {
  std::size_t cut = in.find('\x01');
  std::string field(in.substr(0, cut));
  in.remove_prefix(cut == std::string_view::npos ? in.size() : cut + 1);
  return field.substr(0, field.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string op = Field(in);
  const std::string section = Field(in), key = Field(in), value = Field(in);
  const std::string other_section = Field(in), other_key = Field(in);
  const std::string text(in);

  const std::optional<std::string> other_before = plat::IniLookup(text, other_section, other_key);
  std::vector<std::string> seen;
  for (const auto& entry : plat::IniSectionKeys(text, section)) {
    const auto& [name, got] = entry;
    const bool first = std::none_of(seen.begin(), seen.end(),
                                    [&](const std::string& s) { return plat::EqualNoCaseAscii(s, entry.first); });
    if (first && plat::IniLookup(text, section, name) != got) std::abort();
    seen.push_back(name);
  }
  const char* v = op == "d" ? nullptr : value.c_str();
  std::optional<std::string> edited = plat::IniEdit(text, section.c_str(), key.c_str(), v);
  if (!edited) return 0;

  const std::optional<std::string> read = plat::IniLookup(*edited, section, key);
  if (v) {
    if (!read || *read != AsRead(value)) std::abort();
  } else if (read) {
    std::abort();
  }
  const bool same_key = plat::EqualNoCaseAscii(Trim(other_section), Trim(section)) &&
                        plat::EqualNoCaseAscii(Trim(other_key), Trim(key));
  if (!same_key && plat::IniLookup(*edited, other_section, other_key) != other_before) std::abort();
  return 0;
}
