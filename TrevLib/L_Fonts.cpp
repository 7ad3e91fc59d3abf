#include "TrevLib/L_Fonts.h"

void LI_FONTS_InitSystem() {}
void LI_FONTS_RemoveSystem() {}
