// SOUND: the sound device, its streams, wave playback and the sound renderers.
// No device is opened yet: streams are silent and only keep their playback
// time by the engine clock, so that sound elements last as long as their
// sounds.
#pragma once
#include <cstdint>
#include <cstdio>

#include "TrevLib/L_Rend.h"
#include "TrevLib/L_Types.h"

void LI_SOUND_InitSystem();
void LI_SOUND_EmptyHook();
void LI_SOUND_RemoveRenderers();
void LI_SOUND_RemoveSystem();

// The format of a sound's samples (the leading fields of a wave "fmt " chunk).
struct LE_SOUND_WaveFormat {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
};

// A playing sound. Times are in 1/60 s from the start of the sound.
struct LE_SOUND_StreamRecord {
  LE_SOUND_WaveFormat output_format;
  std::int32_t first_time_stamp = 0;
  std::int32_t end_time_stamp = 0;
  std::uint32_t data_bytes = 0;  // bytes of the whole sound, for byte positions
  // Playback stands at base_time at engine clock base_clock (while paused it
  // stays at base_time).
  std::int32_t base_time = 0;
  std::uint32_t base_clock = 0;
  std::uint8_t paused = 0;
  std::uint8_t looping = 0;
  std::uint8_t whole = 0;
  // Controls as last set, and which of them were ever set (bits 0 volume,
  // 1 pan, 2 frequency).
  std::uint8_t volume = 100;
  std::int8_t pan = 0;
  std::uint32_t frequency = 0;
  std::uint8_t controls_set = 0;
};

// The type record of a sound element; its owner allocates it zero-filled.
struct LE_SOUND_WaveRecord {
  std::int32_t loop_from = 0;
  std::int32_t loop_to = 0;
  std::int32_t loop_count = 0;
  std::int32_t restart_at_loop = 0;
  LE_SOUND_StreamRecord* stream = nullptr;
  std::int32_t cache_hit = 0;
  std::int32_t whole_sound = 0;
  std::FILE* file = nullptr;
  LE_DATA_DataId data_id = LED_EI;
  std::int32_t data_start = 0;
  std::int32_t data_end = 0;
  std::int32_t file_position = 0;
  std::int32_t current_position = 0;
  std::int32_t block_align = 0;
  std::int32_t duration = 0;  // 1/60 s, at least 1
  std::int32_t feed_size = 0;
  std::int32_t play_time = 0;  // 1/60 s, after the last update
};

// Sounds of at least this many 1/60 s are streamed rather than held whole.
constexpr std::int32_t LE_SOUND_WHOLE_LIMIT = 5401;

// Stream controls: 1 on success, 0 without a stream.
std::int32_t LE_SOUND_GetStreamTime(LE_SOUND_StreamRecord* stream);
int LE_SOUND_PauseStream(LE_SOUND_StreamRecord* stream, int paused);
int LE_SOUND_SetStreamLooping(LE_SOUND_StreamRecord* stream, int looping);
int LE_SOUND_SetStreamPosition(LE_SOUND_StreamRecord* stream, std::uint32_t byte_position);
int LE_SOUND_SetStreamPan(LE_SOUND_StreamRecord* stream, int pan);
int LE_SOUND_SetStreamVolume(LE_SOUND_StreamRecord* stream, int volume);
int LE_SOUND_SetStreamFrequency(LE_SOUND_StreamRecord* stream, std::uint32_t frequency);

// Opens a RIFF/WAVE sound from a file (a non-empty name) or a data item.
int LE_SOUND_OpenWave(LE_SOUND_WaveRecord* wave, const char* file_name, LE_DATA_DataId data_id, int three_d,
                      int start_paused = 0, int force_whole = 0);
// Follows playback once per tick; 0 without a record or stream.
int LE_SOUND_UpdateWave(LE_SOUND_WaveRecord* wave, int looping);
void LE_SOUND_CloseWave(LE_SOUND_WaveRecord* wave);

// The sound renderer: plays the sound elements of the tree.
class LI_SOUND_RendererClass : public LI_REND_RendererClass {
 public:
  int AddElement(LE_SEQNCR_ElementRecord* element) override;
  int CanRender(std::uint8_t element_type, std::uint8_t dimension) override;
  void DrawFrame(LE_SEQNCR_ElementRecord* root) override;
};

extern LI_SOUND_RendererClass sound_renderers[LE_REND_RENDERER_COUNT];

// Registers sound renderer object n under number n.
int LE_SOUND_InitRenderer(std::uint8_t number);
