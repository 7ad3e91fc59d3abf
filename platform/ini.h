// INI profile files with Windows semantics: sections and keys compare
// case-insensitively, values are trimmed (one pair of enclosing quotes is
// removed), a missing value reads as the default, writes keep every other
// line of the file and replace the file atomically.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// The text engine behind the file functions, over a file's contents. Lines
// end in CRLF or LF; lines starting with ';' are comments.
// The value of key in section (the first match), or nullopt when missing.
std::optional<std::string> IniLookup(std::string_view text, std::string_view section, std::string_view key);
// The text after the write (a null value deletes the key, a null key the
// section); every other line is kept byte for byte. nullopt when the write is
// refused: no section, a line break in a name or value, a key holding '=' or
// starting with ';' or '['.
std::optional<std::string> IniEdit(std::string_view text, const char* section, const char* key, const char* value);
// Every key of the sections named section, in file order, with its value as
// IniLookup reads it (a key given twice appears twice; the first counts).
std::vector<std::pair<std::string, std::string>> IniSectionKeys(std::string_view text, std::string_view section);

// Copies the value (or the default) into out, truncated to size - 1
// characters and terminated; returns the characters copied. A null section
// or key reads as the default.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* default_value, char* out,
                                      std::uint32_t size, const std::string& file);
std::string GetProfileString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& default_value);
// The value read as a decimal number (leading digits, optional sign); the
// default when the key is missing or holds no number.
// The keys of a section of the file, read once (see IniSectionKeys).
std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& file, const std::string& section);
// The whole text of the file (empty when missing), for many lookups
// (IniSectionKeys) after one read.
std::string GetProfileText(const std::string& file);
std::uint32_t GetPrivateProfileInt(const char* section, const char* key, std::uint32_t default_value,
                                   const std::string& file);
// Writes a value; a null value deletes the key, a null key deletes the
// section. Creates the file when needed. False when the file cannot be written
// or IniEdit refuses the write.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& file);
// Several such writes to one section, in order, with one replacement of the
// file; nothing is written when any of them is refused.
struct ProfileWrite {
  std::string key;
  const char* value;  // null deletes the key
};
bool WritePrivateProfileKeys(const char* section, const std::vector<ProfileWrite>& writes, const std::string& file);

}  // namespace plat
