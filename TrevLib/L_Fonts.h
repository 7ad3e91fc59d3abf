// FONTS: fonts and text drawing.
#pragma once

void LI_FONTS_InitSystem();
void LI_FONTS_RemoveSystem();
