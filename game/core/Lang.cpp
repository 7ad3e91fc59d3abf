// LANG: the three language files, texts by number with a visible fallback,
// and the current text style.
#include "game/core/Lang.h"

#include <cstdio>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "platform/bytes.h"
#include "platform/wstr.h"
#include "platform/log.h"

std::int16_t display_language = 0;
std::int32_t lang_text_count = 0;
std::uint8_t lobby_language = 0;
LANG_TextStyle lang_text_style;

namespace {

constexpr int kLanguageCount = 10;
constexpr std::size_t kTrimmedSize = 512;
constexpr std::size_t kFallbackSize = 512;
// The fallback texts rotate through a few buffers, so a template being
// expanded survives the miss of a name it refers to.
constexpr int kFallbackBuffers = 4;
constexpr char16_t kNotAvailable[] = u" message not available.  (1:^1, 2:^2, 3:^3, A:^A, P:^P, S:^S)";

const auto& kFiles = game_language_files;
// Non-zero while the group of each file is open.
LE_DATA_DataId lang_group_handles[3] = {};
// The name of the language file that last failed to open.
char lang_failed_file[32] = "";

char16_t lang_trimmed_buffer[kTrimmedSize];
char16_t lang_fallback_buffers[kFallbackBuffers][kFallbackSize];
int lang_fallback_next = 0;
// The font index of the style last applied; -1 when forgotten.
std::int32_t lang_applied_font_index = -1;

// The name of file f of a language, as the game opens it.
std::string FileName(int f, int file_number) {
  char file[32];
  std::snprintf(file, sizeof file, kFiles[f].name, file_number);
  return std::string(GAME_LANGUAGE_FOLDER) + "\\" + file;
}

// Closes the group of file f if open and opens the file of the language.
bool OpenFile(int f, int file_number) {
  const std::uint16_t group = kFiles[f].group;
  if (lang_group_handles[f] != LED_EI) {
    LE_DATA_CloseGroup(group);
    lang_group_handles[f] = LED_EI;
  }
  const std::string name = FileName(f, file_number);
  if (!LE_DATA_InitDatafile(name.c_str(), group, 0, nullptr)) {
    std::snprintf(lang_failed_file, sizeof lang_failed_file, "%s", name.c_str());
    return false;
  }
  lang_group_handles[f] = LE_DATA_IdFromGroupItem(group, 0);
  return true;
}

// The data of a loaded item, locked so that the pointer handed out stays
// valid while the language stays loaded.
const std::uint8_t* Pinned(LE_DATA_DataId id) {
  if (LE_DATA_GetLockCount(id) > 0) return static_cast<const std::uint8_t*>(LE_DATA_GetPointer(id));
  return static_cast<const std::uint8_t*>(LE_DATA_UseAndLock(id));
}

// The highest key of the text index, 0 when the index is missing or empty.
std::int32_t LastTextNumber() {
  if (LE_DATA_GetType(LANG_TEXT_INDEX_ID) != LE_DATA_DataIndexTable) return 0;
  const std::uint8_t* index = Pinned(LANG_TEXT_INDEX_ID);
  const std::uint32_t entries = LE_DATA_GetCurrentSize(LANG_TEXT_INDEX_ID) / LE_DATA_INDEX_ENTRY_SIZE;
  if (index == nullptr || entries == 0) return 0;
  const std::uint8_t* last = index + (entries - 1) * LE_DATA_INDEX_ENTRY_SIZE;
  const std::uint32_t key = plat::GetLE32(last);
  return key > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(key);
}

// The number of the first text of the index that cannot be read, or -1.
std::int64_t FirstDamagedText() {
  const std::uint8_t* index = Pinned(LANG_TEXT_INDEX_ID);
  const std::uint32_t entries = LE_DATA_GetCurrentSize(LANG_TEXT_INDEX_ID) / LE_DATA_INDEX_ENTRY_SIZE;
  for (std::uint32_t i = 0; index != nullptr && i < entries; ++i) {
    const std::uint8_t* e = index + i * LE_DATA_INDEX_ENTRY_SIZE;
    const std::uint32_t key = plat::GetLE32(e);
    if (key > INT32_MAX || !LANG_LookupText(static_cast<int>(key))) return key;
  }
  return -1;
}

// Start-up cannot go on without its texts: the player is told which file is wrong.
int ReportBadLanguage(const char* file, const std::string& what) {
  LOG_Error("Estatory cannot start: the language file \"%s\" %s.", file, what.c_str());
  return 0;
}

void AppendText(char16_t* buffer, std::size_t size, const char16_t* text) {
  const std::size_t used = plat::WStrLen(buffer);
  if (used + 1 < size) plat::WStrCopy(buffer + used, size - used, text);
}

}  // namespace

std::int16_t LANG_GetInstallLanguage() { return 1; }

int LANG_LoadFiles(int language) {
  if (language & 0x8000) language = LANG_GetInstallLanguage();
  const int file_number = language >= 1 && language <= kLanguageCount ? language : 1;
  display_language = static_cast<std::int16_t>(file_number);
  if (!OpenFile(0, file_number)) {
    lang_text_count = 0;
    return 1;
  }
  lang_text_count = LastTextNumber();
  if (!OpenFile(1, file_number)) return 1;
  return OpenFile(2, file_number) ? 0 : 1;
}

int LANG_Init() {
  lang_failed_file[0] = '\0';
  if (LANG_LoadFiles(0xFFFF) != 0) return ReportBadLanguage(lang_failed_file, "is missing or damaged");
  const std::string text_file = FileName(0, display_language);
  if (lang_text_count == 0) return ReportBadLanguage(text_file.c_str(), "holds no texts");
  if (const std::int64_t bad = FirstDamagedText(); bad >= 0)
    return ReportBadLanguage(text_file.c_str(), "has a damaged text (number " + std::to_string(bad) + ")");
  lobby_language = static_cast<std::uint8_t>(display_language);
  LANG_ResetTextStyle(display_language);
  return 1;
}

const char16_t* LANG_LookupText(int number) {
  if (display_language == 0 || lang_group_handles[0] == LED_EI || number < 0 || number > lang_text_count)
    return nullptr;
  const LE_DATA_DataId id = LE_DATA_IndexTableLookup(LANG_TEXT_INDEX_ID, static_cast<std::uint32_t>(number));
  if (id == LED_EI || id == LANG_TEXT_INDEX_ID) return nullptr;
  const std::uint8_t* data = Pinned(id);
  const std::uint32_t size = LE_DATA_GetCurrentSize(id);
  // The file is untrusted: a text must end in its terminating zero.
  if (data == nullptr || size < 2 || size % 2 != 0 || data[size - 2] != 0 || data[size - 1] != 0) return nullptr;
  return reinterpret_cast<const char16_t*>(data);
}

const char16_t* LANG_GetText(int number) {
  if (const char16_t* text = LANG_LookupText(number)) return text;
  char16_t* buffer = lang_fallback_buffers[lang_fallback_next];
  lang_fallback_next = (lang_fallback_next + 1) % kFallbackBuffers;
  buffer[0] = u'#';
  buffer[1] = 0;
  AppendText(buffer, kFallbackSize, plat::IntToWide(number).c_str());
  const char16_t* missing = number != LANG_TEXT_MISSING ? LANG_LookupText(LANG_TEXT_MISSING) : nullptr;
  AppendText(buffer, kFallbackSize, missing ? missing : kNotAvailable);
  return buffer;
}

const char16_t* LANG_GetTrimmedText(int number) {
  plat::WStrCopy(lang_trimmed_buffer, kTrimmedSize, LANG_GetText(number));
  std::size_t n = plat::WStrLen(lang_trimmed_buffer);
  while (n > 1 && lang_trimmed_buffer[n - 1] <= 32) --n;
  lang_trimmed_buffer[n] = 0;
  return lang_trimmed_buffer;
}

// ---------------------------------------------------------------- text style

void LANG_ApplyTextStyle(const LANG_TextStyle* style) {
  if (style == nullptr) return;
  if (style != &lang_text_style) lang_text_style = *style;
  lang_applied_font_index = lang_text_style.font_index;
  const LANG_FontSettings f = LANG_FontSettingsOf(lang_text_style);
  if (f.reset_font) LE_FONTS_ResetFont();
  else LE_FONTS_SetPointSize(f.point_size);
  LE_FONTS_SetWeight(f.weight);
  LE_FONTS_SetItalic(f.italic ? 1 : 0);
}

void LANG_SetTextStyle(int font_index, int size, int style, int value) {
  if (font_index != -1 && font_index != lang_applied_font_index) {
    lang_text_style.font_index = font_index;
    lang_text_style.size = -1;
  }
  if (size != -1) lang_text_style.size = size;
  if (style != -1) lang_text_style.style = style;
  if (value != -1) lang_text_style.value = value;
  LANG_ApplyTextStyle(&lang_text_style);
}

void LANG_SetDefaultTextStyle() {
  LANG_SetTextStyle(2, 12, 3, 0);
  LANG_SetTextStyle(2, 12, 3, 0);
}

void LANG_ResetTextStyle(int) {
  lang_applied_font_index = -1;
  LANG_SetDefaultTextStyle();
}

LANG_FontSettings LANG_FontSettingsOf(const LANG_TextStyle& style) {
  LANG_FontSettings f;
  f.reset_font = style.size < 0;
  f.point_size = style.size < 4 ? 4 : style.size > 72 ? 72 : style.size;
  f.weight = style.style == 4 ? 700 : 400;
  f.italic = style.style == 5;
  return f;
}

// ---------------------------------------------------------------- measures and drawing

std::int16_t LANG_TextHeight(const char16_t* text) {
  return text == nullptr || text[0] == 0 ? 0 : LE_FONTS_GetStringHeight(text);
}

std::int16_t LANG_TextWidth(const char16_t* text) {
  return text == nullptr || text[0] == 0 ? 0 : LE_FONTS_GetStringWidth(text);
}

void LANG_DrawText(LE_DATA_DataId bitmap, std::int16_t x, std::int16_t y, std::uint32_t colour, const char16_t* text) {
  LE_FONTS_DrawString(bitmap, x, y, colour, text);
}
