// VIDEO: the AVI player. A player parses the file's headers and index, reads
// the movie data ahead on a thread of its own into eight buffers of whole
// key-frame groups, decodes the frame due into a pixel buffer and plays the
// interleaved sound through a sound stream whose playback time picks that
// frame. The player and its thread talk only through two engine queues.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "TrevLib/L_Sound.h"

struct LE_VIDEO_PlayerRecord;

// The destination of decoded frames, as a bitmap header describes it.
struct LE_VIDEO_OutputHeader {
  std::uint32_t size = 108;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows top-down
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 0;    // 16, 24 or 32
  std::uint32_t compression = 0;  // 0 plain, 3 bit fields
  std::uint32_t image_size = 0;
  std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
};

struct LE_VIDEO_PlaybackInfo {
  std::int32_t last_decoded_frame = -1;
  std::int32_t audio_time = 0;  // of the sound stream, in video frames
  std::int32_t length = 0;      // frames
  LE_SOUND_StreamRecord* audio_stream = nullptr;
};

// Index entry flags and the read-ahead's message types.
constexpr std::uint32_t LE_VIDEO_KEY_FRAME = 0x10;
constexpr int LE_VIDEO_READ_BUFFERS = 8;
enum : std::uint8_t {
  LE_VIDEO_MSG_QUIT = 0,
  LE_VIDEO_MSG_QUIT_DONE = 1,
  LE_VIDEO_MSG_FILL = 2,
  LE_VIDEO_MSG_FILLED = 3,
  LE_VIDEO_MSG_FAILED = 8,
};

// Opens a player, or none for a missing, malformed or undecodable file. With
// no header the output takes the screen's format and size. Without top_down,
// frames are placed at y counted up from the output's bottom edge.
LE_VIDEO_PlayerRecord* LE_VIDEO_OpenAVI(const char* file_name, const LE_VIDEO_OutputHeader* header, std::int32_t width,
                                        std::int32_t height, int loop, int top_down, int decode_video, int play_audio,
                                        int three_d, int indeo_option, int force_indeo_zoom);
// Presents the frame due: with sound, the sound's time picks it (and is
// written to *frame); without, *frame does. Output bits are the header's
// size; none keeps the frame in the player. 0 on a failure of the thread or
// the codec; *finished is 1 when a non-looping video has reached its end.
int LE_VIDEO_PresentFrame(LE_VIDEO_PlayerRecord* player, std::int32_t* frame, void* output_bits, std::int32_t x,
                          std::int32_t y, std::uint16_t decoder_a, std::uint16_t decoder_b, std::uint16_t decoder_c,
                          int* finished);
int LE_VIDEO_GetPlaybackInfo(LE_VIDEO_PlayerRecord* player, LE_VIDEO_PlaybackInfo* out);
int LE_VIDEO_CloseAVI(LE_VIDEO_PlayerRecord* player);

// Counts of what a player did, for tests: frames handed to the codec (hurry-
// up ones included) and spans read by the thread.
struct LE_VIDEO_Counters {
  std::uint32_t decoded = 0;
  std::uint32_t reads = 0;
};
LE_VIDEO_Counters LE_VIDEO_GetCounters(const LE_VIDEO_PlayerRecord* player);

// The checked structure of AVI bytes: the header part and index, as the
// player opens them. Shared with the fuzz target.
struct LE_VIDEO_IndexEntry {
  std::uint32_t id = 0;
  std::uint32_t flags = 0;
  std::uint64_t offset = 0;  // of the chunk's header in the file
  std::uint32_t size = 0;
};
struct LE_VIDEO_FileLayout {
  std::uint32_t stream_count = 0;
  std::uint32_t micro_seconds_per_frame = 0;
  // Video stream: its header's handler, rate, scale and length; its format.
  int video_stream = -1;
  int audio_stream = -1;
  std::uint32_t video_handler = 0, video_rate = 0, video_scale = 0, video_length = 0;
  std::int32_t width = 0, height = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = 0;
  std::vector<std::uint8_t> video_extra;
  // Audio stream: its format.
  LE_SOUND_WaveFormat audio_format;
  std::vector<std::uint8_t> audio_extra;
  std::uint64_t movi_offset = 0;  // of the "movi" type code
  std::uint64_t movi_end = 0;
  std::vector<LE_VIDEO_IndexEntry> index;  // video and audio chunks only, in file order
};
// Reads the layout from a file's bytes through read(offset, n, out) -> bytes
// read; false for a structure that does not hold together.
using LE_VIDEO_ReadFn = std::uint64_t (*)(void* context, std::uint64_t offset, std::uint64_t n, void* out);
[[nodiscard]] bool LE_VIDEO_ReadLayout(LE_VIDEO_ReadFn read, void* context, std::uint64_t file_size,
                                       LE_VIDEO_FileLayout* out);
// The layout of an open file.
[[nodiscard]] bool LE_VIDEO_ReadFileLayout(std::FILE* file, LE_VIDEO_FileLayout* out);
// The two-digit stream number of a chunk id ("00dc" is 0), or -1.
int LE_VIDEO_StreamOf(std::uint32_t chunk_id);
