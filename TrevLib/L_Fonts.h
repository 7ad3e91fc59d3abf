// FONTS: fonts and text drawing.
#pragma once

void LI_FONTS_InitSystem();
void LI_FONTS_RemoveSystem();

#include <cstdint>

#include "TrevLib/L_Types.h"

// Least forms until fonts are built: no font file is loaded and nothing is drawn.
// 1 when the file became the current font.
int LE_FONTS_LoadFontFile(const char* file_name, const char* face_name);
void LE_FONTS_SetPointSize(int points);
void LE_FONTS_SetWeight(int weight);
void LE_FONTS_SetItalic(std::uint8_t italic);
// Draws a wide string into a bitmap object.
void LE_FONTS_DrawString(LE_DATA_DataId target, std::int16_t x, std::int16_t y, std::uint32_t colour,
                         const char16_t* text);
