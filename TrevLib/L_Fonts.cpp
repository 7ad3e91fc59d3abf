#include "TrevLib/L_Fonts.h"

void LI_FONTS_InitSystem() {}
void LI_FONTS_RemoveSystem() {}

int LE_FONTS_LoadFontFile(const char*, const char*) { return 0; }
void LE_FONTS_SetPointSize(int) {}
void LE_FONTS_SetWeight(int) {}
void LE_FONTS_SetItalic(std::uint8_t) {}
void LE_FONTS_DrawString(LE_DATA_DataId, std::int16_t, std::int16_t, std::uint32_t, const char16_t*) {}
