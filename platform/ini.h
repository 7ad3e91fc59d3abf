// INI profile files with Windows semantics: sections and keys compare
// case-insensitively, values are trimmed (one pair of enclosing quotes is
// removed), a missing value reads as the default, writes keep every other
// line of the file and replace the file atomically.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// Copies the value (or the default) into out, truncated to size - 1
// characters and terminated; returns the characters copied.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                                      char* out, std::uint32_t size, const std::string& file);
std::string GetProfileString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& default_value);
// The value read as a decimal number (leading digits, optional sign); the
// default when the key is missing or holds no number.
std::uint32_t GetPrivateProfileInt(const char* section, const char* key, std::uint32_t default_value,
                                   const std::string& file);
// Writes a value; a null value deletes the key, a null key deletes the
// section. Creates the file when needed. False when the file cannot be written.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& file);

}  // namespace plat
