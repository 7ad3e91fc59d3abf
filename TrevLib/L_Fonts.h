// FONTS: one current font made from a font description, loaded font files,
// saved font settings, and wide strings measured and drawn into bitmap
// objects, UAP images, surface bitmaps or the screen.
#pragma once
#include <cstdint>

#include "TrevLib/L_Types.h"
#include "platform/types.h"

void LI_FONTS_InitSystem();
void LI_FONTS_RemoveSystem();

// The description the current font is made from.
constexpr int LE_FONTS_FACE_SIZE = 32;
struct LE_FONTS_LogFontRecord {
  std::int32_t height;  // negative: character height in pixels; positive: cell height
  std::int32_t width;
  std::int32_t escapement;
  std::int32_t orientation;
  std::int32_t weight;  // 400 normal, 700 bold
  std::uint8_t italic;
  std::uint8_t underline;
  std::uint8_t strike_out;
  std::uint8_t char_set;
  std::uint8_t out_precision;
  std::uint8_t clip_precision;
  std::uint8_t quality;
  std::uint8_t pitch_and_family;
  char face_name[LE_FONTS_FACE_SIZE];
};

constexpr int LE_FONTS_SAVED_SLOTS = 10;
constexpr int LE_FONTS_SAVED_FACE_SIZE = 260;
struct LE_FONTS_SavedFontRecord {
  LE_FONTS_LogFontRecord logfont;
  char face_name[LE_FONTS_SAVED_FACE_SIZE];
  std::uint16_t point_size;
  std::uint16_t weight;
};

// The kind DrawString takes data ID 0 (the screen) for.
constexpr int LE_FONTS_SCREEN_TYPE = 18;
constexpr int LE_FONTS_FW_NORMAL = 400;

extern int fonts_point_size;
extern int fonts_weight;
extern int fonts_screen_dpi;

// 1 when the file became the current font; otherwise the System font is
// made current and 0 returned.
int LE_FONTS_LoadFontFile(const char* file_name, const char* face_name);
void LI_FONTS_UnloadFontFile();
void LE_FONTS_ResetFont();
void LE_FONTS_SetPointSize(int points);
void LE_FONTS_SetWeight(int weight);
void LE_FONTS_SetUnderline(std::uint8_t underline);
void LE_FONTS_SetItalic(std::uint8_t italic);
// Slots 0-9: SaveFont returns the weight (0 for another slot, nothing saved).
int LE_FONTS_SaveFont(int slot);
void LE_FONTS_RestoreFont(int slot);
// The current description; after changing it, reset or resize the font.
LE_FONTS_LogFontRecord* LE_FONTS_GetLogFont();

// Width (advances + 1) and height of a line of the string; 0 when empty.
std::int16_t LE_FONTS_GetStringWidth(const char16_t* text);
std::int16_t LE_FONTS_GetStringHeight(const char16_t* text);
// Draws a string with its box's top-left at x - 1, y; the text is cut at its
// box and at the target's edges.
void LE_FONTS_DrawString(LE_DATA_DataId target, std::int16_t x, std::int16_t y, std::uint32_t colour,
                         const char16_t* text);
// Copies the non-zero bytes of the clip rectangle of an 8-bit source to the
// target at x, y (rows of both padded to four bytes), cut at the target.
void LI_FONTS_CopyTextPixels(std::uint8_t* target, int target_width, int target_height, int x, int y,
                             const std::uint8_t* source, int source_width, const plat::Rect& clip);
