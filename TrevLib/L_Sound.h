// SOUND: the sound device, its streams, wave playback and the sound renderers.
// A stream is a sound buffer of the platform's device fed from memory through
// an optional format conversion, with a queue of time stamps so its owner can
// ask how far playback has come in its own time units. Whole sounds from data
// items keep their filled buffers in seven cache slots after they close.
#pragma once
#include <cstdint>
#include <cstdio>

#include "TrevLib/L_Rend.h"
#include "TrevLib/L_Types.h"
#include "platform/audio.h"

namespace plat {
class AudioConverter;
}

// 1 when sound is available (also when it was open already).
int LI_SOUND_InitSystem();
void LI_SOUND_EmptyHook();
void LI_SOUND_RemoveRenderers();
void LI_SOUND_RemoveSystem();

// A wave format as a "fmt " chunk holds it: the PCM fields, then the size of
// the extra bytes and the bytes (the chunk is at most 530 bytes).
constexpr std::uint32_t LE_SOUND_FORMAT_MAX_EXTRA = 512;
struct LE_SOUND_WaveFormat {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint16_t extra_size = 0;
  std::uint8_t extra[LE_SOUND_FORMAT_MAX_EXTRA] = {};
};
// The same format in the platform's terms.
plat::WaveFormat LE_SOUND_PlatformFormat(const LE_SOUND_WaveFormat& f);
// Writes the format's 18 + extra bytes as a "fmt " chunk holds them; returns their count.
std::uint32_t LE_SOUND_PutFormatBytes(const LE_SOUND_WaveFormat& f, std::uint8_t* out);
// The format's 18 + extra bytes, byte for byte equal.
bool LE_SOUND_SameFormat(const LE_SOUND_WaveFormat& a, const LE_SOUND_WaveFormat& b);

constexpr std::int32_t LE_SOUND_UNSET_TIME = INT32_MIN;
constexpr int LE_SOUND_TIME_STAMPS = 540;
constexpr int LE_SOUND_CACHE_SLOTS = 7;

struct LE_SOUND_TimeStamp {
  std::int32_t time = LE_SOUND_UNSET_TIME;
  std::uint32_t position = 0;
};

struct LE_SOUND_StreamRecord {
  LE_SOUND_WaveFormat* source_format = nullptr;
  LE_SOUND_WaveFormat* output_format = nullptr;
  plat::AudioConverter* converter = nullptr;  // none when the formats are equal
  // Staging: the source bytes held and consumed, and the converted bytes
  // waiting to be written from the read offset. Without conversion the two
  // areas are one.
  std::uint8_t* source_staging = nullptr;
  std::uint32_t source_held = 0;
  std::uint32_t source_consumed = 0;
  std::uint32_t source_capacity = 0;
  std::uint8_t* output_staging = nullptr;
  std::uint32_t output_waiting = 0;
  std::uint32_t output_read = 0;
  std::uint32_t output_capacity = 0;
  std::FILE* dump_file = nullptr;  // the converted output as a wave file
  std::uint32_t dump_bytes = 0;
  std::uint32_t buffer_size = 0;
  plat::SoundBuffer* buffer = nullptr;  // none for a converter-only stream
  std::uint8_t three_d = 0;
  std::uint32_t write_position = 0;
  std::uint32_t last_play_position = 0;
  LE_SOUND_TimeStamp stamps[LE_SOUND_TIME_STAMPS];
  std::int32_t stamp_count = 0;
  LE_SOUND_TimeStamp last_passed;
  std::int32_t first_time = LE_SOUND_UNSET_TIME;
  std::int32_t end_time = LE_SOUND_UNSET_TIME;
  std::int32_t pending_time = LE_SOUND_UNSET_TIME;  // start of the data taken, not yet written
  std::int32_t data_end_time = LE_SOUND_UNSET_TIME;
  std::uint8_t pending_unwritten = 0;  // the pending pair is still to be queued
  LE_DATA_DataId cache_key = 0;
  std::uint8_t creator_flag = 0;
  std::int32_t cache_slot = -1;  // -1: the stream owns its buffer
  std::uint8_t paused = 0;
  std::uint8_t whole = 0;  // the buffer holds the whole sound; else a fed ring
  std::uint8_t looping = 0;
};

// A parked buffer of a whole sound.
struct LE_SOUND_CacheSlot {
  LE_DATA_DataId key = 0;
  plat::SoundBuffer* buffer = nullptr;
  std::uint32_t size = 0;
  std::int32_t first_time = LE_SOUND_UNSET_TIME;
  std::int32_t end_time = LE_SOUND_UNSET_TIME;
  std::uint8_t in_use = 0;
  std::uint8_t creator_flag = 0;
  std::uint16_t age = 0;
};
extern LE_SOUND_CacheSlot sound_shared_channels[LE_SOUND_CACHE_SLOTS];
// The primary format in effect (0 without a device).
extern std::uint32_t sound_primary_rate;
extern std::uint16_t sound_primary_bits;
extern std::uint16_t sound_primary_channels;

// Staging and buffer lengths are in 1/60 s; a buffer length of 0 makes a
// converter-only stream. A dump file name (or none) receives the converted
// output as a wave file, its sizes written when the stream closes.
LE_SOUND_StreamRecord* LE_SOUND_CreateStream(const LE_SOUND_WaveFormat* source, const LE_SOUND_WaveFormat* output,
                                             const char* dump_file, int three_d, LE_DATA_DataId cache_key,
                                             int creator_flag, std::int32_t* cache_hit, int whole,
                                             std::uint32_t staging_sixtieths, std::uint32_t buffer_sixtieths);
int LE_SOUND_FeedStream(LE_SOUND_StreamRecord* stream, std::uint32_t n, const void* data, std::int32_t* accepted,
                        std::uint32_t copy_capacity, void* copy_out, std::uint32_t* copied, std::int32_t* still_waiting,
                        std::int32_t start_time, std::int32_t end_time, int restart);
int LE_SOUND_CloseStream(LE_SOUND_StreamRecord* stream);
void LI_SOUND_PushTimeStamp(LE_SOUND_StreamRecord* stream, std::int32_t time, std::uint32_t position);
void LI_SOUND_DropPlayedTimeStamps(LE_SOUND_StreamRecord* stream, std::uint32_t play_position);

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
// The ring of a streamed sound, 1/60 s.
constexpr std::uint32_t LE_SOUND_RING_SIXTIETHS = 421;

// The volume table: hundredths of a decibel for volumes 0-100.
std::int16_t LE_SOUND_VolumeToHundredths(int volume);
// The buffer pan of a stream pan (clamped to -100..100).
std::int32_t LE_SOUND_PanToHundredths(int pan);

// Stream controls: 1 on success; 0 for a missing stream, one without a
// buffer, or a failing buffer call.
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
// Follows playback once per tick; 0 on a read failure or without a record or stream.
int LE_SOUND_UpdateWave(LE_SOUND_WaveRecord* wave, int looping);
void LE_SOUND_CloseWave(LE_SOUND_WaveRecord* wave);

// Finds the format and the data of RIFF/WAVE bytes: the format checked
// (PCM-like fields that agree with each other) and the data inside the form.
// Shared with the fuzz target.
[[nodiscard]] bool LE_SOUND_ParseWaveBytes(const std::uint8_t* bytes, std::uint32_t size, LE_SOUND_WaveFormat* format,
                                           std::uint32_t* data_start, std::uint32_t* data_size);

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
