// Silent until the sound scheduler is built: no clip is started or awaited.
#include "game/scene/UDSOUND.h"

std::int32_t sound_frame_ready = 0;
std::int32_t sound_started_this_frame = 0;
LE_DATA_DataId held_voice_clip = LED_EI;
std::int32_t music_allowed = 0;

void UDSOUND_Init() {}
void UDSOUND_Shutdown() {}
void UDSOUND_Advance(std::uint32_t) {}
void UDSOUND_Update() {}
void UDSOUND_PlayHostLine(int, int) {}
void UDSOUND_PlayErrorSound() {}
