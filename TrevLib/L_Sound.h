// SOUND: the sound device, its streams and the sound renderers.
#pragma once

void LI_SOUND_InitSystem();
void LI_SOUND_EmptyHook();
void LI_SOUND_RemoveRenderers();
void LI_SOUND_RemoveSystem();
