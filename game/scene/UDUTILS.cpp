/*
 * Keeps the render, music and presentation choices in memory and in an ini file in the program's
 * folder. Reading fills render_settings bit by bit and copies the classic board's dithering and
 * filtering bits and the 3D board bit into their option variables. The setters change bits and
 * option variables together, so a later write stores what is in force; until a write function is
 * called, nothing is saved. One key table serves both reading and writing, which keeps each key on
 * the same bit. The program folder found here also leads the data search paths.
 */
#include "game/scene/UDUTILS.h"

#include <cstring>
#include <optional>
#include <string>

#include "PC3D/PC3D.h"
#include "TrevLib/L_DirIni.h"
#include "game/core/Presentation.h"
#include "platform/files.h"
#include "platform/ini.h"

std::uint8_t render_settings[2] = {};
std::int32_t board_3d_enabled = 0;
std::int32_t option_3d_board = 0;
std::int32_t option_dithering = 0;
std::int32_t option_bilinear = 0;
std::int32_t music_on = 1;
std::int32_t music_tune = 0;

int UDUTILS_AddDataPaths() {
  char program[LE_DIRINI_MAX_PATH + 1];
  UDUTILS_GetProgramFolder(program, sizeof program);
  const std::string folders[] = {
      program,      "CD:\\", std::string(program) + "Dat_Est\\", "CD:\\Dat_Est\\", std::string(program) + "AVI\\",
      "CD:\\AVI\\",
  };
  // A failure ends the loop with the folders added so far still in the list. The subfolder names
  // are joined without a separator because the program folder brings its trailing backslash.
  for (const std::string& folder : folders)
    if (!LE_DIRINI_AddPath(folder.c_str(), &dirini_global_paths)) return 0;
  return 1;
}

namespace {

constexpr const char* kSettingsFile = "Estatory.ini";
// This is 0xFFFFFFFF in decimal. It is the default handed to the ini reader, so an absent key and
// a key holding this number look the same to ReadValue.
constexpr const char* kMissing = "4294967295";

// The render keys in their order, each with its bit: byte * 8 + bit.
struct RenderKey {
  const char* section;
  const char* key;
  // Bit 9, for example, is byte 9 / 8 = 1 and bit 9 % 8 = 1 within it.
  int bit;
};
// The order matters: reading stops at the first missing key and sets the option variables while
// passing bits 3 and 8, so bit 2 has to stand before bit 3.
constexpr RenderKey kRenderKeys[] = {
    {"Classic Board", "UseHighResMesh", 0}, {"Classic Board", "UseHighResTextures", 1},
    {"Classic Board", "UseDithering", 2},   {"Classic Board", "UseBilinearFiltering", 3},
    {"City Board", "UseHighResMesh", 4},    {"City Board", "UseHighResTextures", 5},
    {"City Board", "UseDithering", 6},      {"City Board", "UseBilinearFiltering", 7},
    {"General", "Use3DBoard", 8},           {"General", "UseBackground", 9},
};
constexpr const char* kSoundSection = "Sound";
constexpr const char* kOptionsSection = "Options";

// The presentation options' keys, in the order of PresentationOption.
constexpr const char* kOptionKeys[GAME_PRESENTATION_OPTIONS] = {"TokenVoices", "HostLines", "Animations", "AutoCamera",
                                                                "Effects"};
// The render bits of dithering and filtering on the classic and the city board.
constexpr std::uint8_t kDitheringBits = 0x44, kFilteringBits = 0x88;

std::string SettingsFile() {
  char folder[LE_DIRINI_MAX_PATH + 1];
  UDUTILS_GetProgramFolder(folder, sizeof folder);
  return std::string(folder) + kSettingsFile;
}

int Bit(int bit) { return (render_settings[bit / 8] >> (bit % 8)) & 1; }

// A stored value, or nothing when the key is missing: absent, empty, or the
// missing-value default itself.
std::optional<std::uint32_t> ReadValue(const std::string& file, const char* section, const char* key) {
  char text[20];
  plat::GetPrivateProfileString(section, key, kMissing, text, sizeof text, file);
  if (text[0] == '\0') return std::nullopt;
  // An unsigned 32-bit decimal number from the leading digits: too large a
  // number reads as the largest, a minus sign negates modulo 2^32.
  const char* c = text;
  const bool negative = *c == '-';
  if (*c == '-' || *c == '+') ++c;
  // Capping at each digit keeps the 64-bit value from overflowing, however long the number.
  // "12abc" gives 12, "-5" gives 4294967291, and text without leading digits gives 0.
  std::uint64_t value = 0;
  for (; *c >= '0' && *c <= '9'; ++c) {
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
  }
  auto result = static_cast<std::uint32_t>(value);
  if (negative && value != 0xFFFFFFFFu) result = 0u - result;
  // "-1" and numbers capped at the top end here too and count as missing.
  if (result == 0xFFFFFFFFu) return std::nullopt;
  return result;
}

bool WriteValue(const std::string& file, const char* section, const char* key, std::uint32_t value) {
  return plat::WritePrivateProfileString(section, key, std::to_string(value).c_str(), file);
}

}  // namespace

// Being unsigned, the argument needs one comparison only: a tune of -1 arrives as 4294967295 and
// becomes 4.
std::int32_t UDUTILS_ClampTune(std::uint32_t tune) {
  return static_cast<std::int32_t>(tune < UDUTILS_MUSIC_TUNES ? tune : UDUTILS_MUSIC_TUNES - 1);
}

void UDUTILS_TakeRenderOptions() {
  option_3d_board = render_settings[1] & UDUTILS_USE_3D_BOARD;
  option_dithering = (render_settings[0] >> 2) & 1;
  option_bilinear = (render_settings[0] >> 3) & 1;
}

int UDUTILS_ReadRenderSettings() {
  const std::string file = SettingsFile();
  // The loop only sets bits, so old ones must go first. After an early return the bits not reached
  // are 0, while music variables not reached keep their values.
  render_settings[0] = render_settings[1] = 0;
  for (const RenderKey& k : kRenderKeys) {
    const std::optional<std::uint32_t> value = ReadValue(file, k.section, k.key);
    if (!value) return 0;
    // Only the lowest bit of the stored number counts: 3 switches the key on, 2 switches it off.
    if (*value & 1) render_settings[k.bit / 8] |= static_cast<std::uint8_t>(1u << (k.bit % 8));
    // Bit 2 was read one step before, so both options can be taken here. The city board's bits 6
    // and 7 do not reach the option variables.
    if (k.bit == 3) {
      option_dithering = Bit(2);
      option_bilinear = Bit(3);
    } else if (k.bit == 8) {
      option_3d_board = Bit(8);
    }
  }
  const std::optional<std::uint32_t> play = ReadValue(file, kSoundSection, "PlayMusic");
  if (!play) return 0;
  music_on = static_cast<std::int32_t>(*play);
  const std::optional<std::uint32_t> tune = ReadValue(file, kSoundSection, "TuneNumber");
  if (!tune) return 0;
  music_tune = UDUTILS_ClampTune(*tune);
  return 1;
}

int UDUTILS_WriteRenderBits() {
  const std::string file = SettingsFile();
  for (const RenderKey& k : kRenderKeys)
    if (!WriteValue(file, k.section, k.key, static_cast<std::uint32_t>(Bit(k.bit)))) return 0;
  return 1;
}

int UDUTILS_WriteRenderSettings() {
  if (!UDUTILS_WriteRenderBits()) return 0;
  // Set after the bits are written, so a failure there leaves the current music choice alone.
  music_on = 1;
  music_tune = 0;
  return UDUTILS_WriteSoundSettings();
}

void UDUTILS_ReadPresentationOptions() {
  const std::string file = SettingsFile();
  for (int option = 0; option < GAME_PRESENTATION_OPTIONS; ++option)
    if (const std::optional<std::uint32_t> value = ReadValue(file, kOptionsSection, kOptionKeys[option]))
      GAME_SetPresentationOption(option, static_cast<int>(*value & 1));
}

int UDUTILS_WritePresentationOptions() {
  const std::string file = SettingsFile();
  for (int option = 0; option < GAME_PRESENTATION_OPTIONS; ++option)
    if (!WriteValue(file, kOptionsSection, kOptionKeys[option],
                    static_cast<std::uint32_t>(GAME_PresentationOption(option) ? 1 : 0)))
      return 0;
  return 1;
}

int UDUTILS_WriteOptionSettings() {
  // The chain stops at the first failure, and the groups after it are then not written.
  return UDUTILS_WriteRenderBits() && UDUTILS_WriteSoundSettings() && UDUTILS_WritePresentationOptions() ? 1 : 0;
}

namespace {
// Several bits change in one call and the others stay: switching 0x44 on turns 0x01 into 0x45, and
// switching it off gives 0x01 again.
void SetRenderBits(int byte, std::uint8_t bits, int on) {
  if (on) render_settings[byte] = static_cast<std::uint8_t>(render_settings[byte] | bits);
  else render_settings[byte] = static_cast<std::uint8_t>(render_settings[byte] & ~bits);
}
}  // namespace

void UDUTILS_SetUse3DBoard(int on) {
  option_3d_board = on ? 1 : 0;
  SetRenderBits(1, UDUTILS_USE_3D_BOARD, on);
}
void UDUTILS_SetDithering(int on) {
  option_dithering = on ? 1 : 0;
  SetRenderBits(0, kDitheringBits, on);
  SetDithering(option_dithering);
}
void UDUTILS_SetBilinearFiltering(int on) {
  option_bilinear = on ? 1 : 0;
  SetRenderBits(0, kFilteringBits, on);
  SetBilinearFiltering(0, option_bilinear);
}
void UDUTILS_SetMusicOn(int on) { music_on = on ? 1 : 0; }
void UDUTILS_SetMusicTune(int tune) { music_tune = UDUTILS_ClampTune(static_cast<std::uint32_t>(tune)); }

int UDUTILS_WriteSoundSettings() {
  const std::string file = SettingsFile();
  return WriteValue(file, kSoundSection, "PlayMusic", static_cast<std::uint32_t>(music_on)) &&
                 WriteValue(file, kSoundSection, "TuneNumber", static_cast<std::uint32_t>(music_tune))
             ? 1
             : 0;
}

void UDUTILS_GetProgramFolder(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  // The home folder: the program's folder, which the engine's settings and
  // search paths use too.
  const std::string path = plat::GetFullPathName("CD:\\");
  // One byte is kept for the terminator: a path of 10 characters in a buffer of 8 is cut to 7. A
  // cut path loses its trailing backslash, so code that appends names needs a large enough buffer.
  std::size_t n = path.size() < size ? path.size() : size - 1;
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
}
