// LANG: the texts, localised pictures and localised items of the display
// language, and the text-style helpers the screens use.
#pragma once
#include <cstdint>

#include "TrevLib/L_Types.h"
#include "game/core/DataFiles.h"

// Language number 1-10 whose files are loaded; 0 before loading.
extern std::int16_t display_language;
// Highest text number of the loaded text file; 0 when it failed to open.
extern std::int32_t lang_text_count;
// The language number as reported in the lobby status record.
extern std::uint8_t lobby_language;


// Text numbers with a fixed meaning.
constexpr int LANG_TEXT_MISSING = 0;  // appended to "#<number>" for a missing text
constexpr int LANG_TEXT_HOST = 900;
constexpr int LANG_TEXT_UNSEATED = 901;
constexpr int LANG_TEXT_EVERYBODY = 902;
constexpr int LANG_TEXT_FIRST_LOT_NAME = 1001;

// Start-up: loads the install language; 0 fails the start-up.
int LANG_Init();
// Opens the three files of a language (0x8000 set: the install language);
// 0 on success, non-zero when a file failed to open.
int LANG_LoadFiles(int language);
std::int16_t LANG_GetInstallLanguage();
// The text of a number, or null when it has none.
const char16_t* LANG_LookupText(int number);
// The text of a number; never null (a missing number gives a visible fallback
// in a static buffer overwritten by the next miss).
const char16_t* LANG_GetText(int number);
// LANG_GetText copied into a static 512-character buffer without trailing
// blanks and control characters.
const char16_t* LANG_GetTrimmedText(int number);

// The current text style: font index, point size, style, a fourth value.
struct LANG_TextStyle {
  std::int32_t font_index = -1;
  std::int32_t size = -1;
  std::int32_t style = 0;
  std::int32_t value = 0;
};
extern LANG_TextStyle lang_text_style;

// Forgets the applied font index and sets the default style (2, 12, 3, 0).
void LANG_ResetTextStyle(int language);
void LANG_SetDefaultTextStyle();
// -1 keeps a field; a new font index also resets the size.
void LANG_SetTextStyle(int font_index, int size, int style, int value);
void LANG_ApplyTextStyle(const LANG_TextStyle* style);

// What a style sets in the fonts module: the point size clamped to 4-72 (or
// a reset of the font when the size is below 0), the weight and italics.
struct LANG_FontSettings {
  bool reset_font = false;
  int point_size = 12;
  int weight = 400;
  bool italic = false;
};
LANG_FontSettings LANG_FontSettingsOf(const LANG_TextStyle& style);

// The current font's height and width of a text; 0 for a null or empty text.
std::int16_t LANG_TextHeight(const char16_t* text);
std::int16_t LANG_TextWidth(const char16_t* text);
// Draws a text into a bitmap (see LE_FONTS_DrawString).
void LANG_DrawText(LE_DATA_DataId bitmap, std::int16_t x, std::int16_t y, std::uint32_t colour, const char16_t* text);
