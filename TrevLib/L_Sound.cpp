#include "TrevLib/L_Sound.h"

// Silent until the sound device is built: nothing to open or close.
void LI_SOUND_InitSystem() {}
void LI_SOUND_EmptyHook() {}
void LI_SOUND_RemoveRenderers() {}
void LI_SOUND_RemoveSystem() {}
