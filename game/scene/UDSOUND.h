// UDSOUND: the scheduler of music, effects, host lines and token voices.
#pragma once
#include <cstdint>

#include "TrevLib/L_Types.h"

constexpr LE_DATA_DataId UDSOUND_ERROR_SOUND = 0x20849;
constexpr int UDSOUND_HOST_LINES = 133;

extern std::int32_t sound_frame_ready;         // set after the modules' update hooks
extern std::int32_t sound_started_this_frame;  // cleared before them
extern LE_DATA_DataId held_voice_clip;         // waits for the current voice lines; 0 none
extern std::int32_t music_allowed;

void UDSOUND_Init();
void UDSOUND_Shutdown();
void UDSOUND_Advance(std::uint32_t elapsed_ticks);
void UDSOUND_Update();
// A random variant of host line 0-132 in mode 0-4.
void UDSOUND_PlayHostLine(int line, int mode);
// The refused-input sound effect.
void UDSOUND_PlayErrorSound();
