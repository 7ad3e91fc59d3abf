// VOICE: voice chat. The microphone is captured, reduced to 11025 Hz 8-bit
// mono, cut into utterances by loudness, heralded by a short tone,
// compressed with GSM 6.10 and handed to the game as tagged packets ("CHAT",
// "DAT1", "DATN", "STOP"); packets from other machines are decoded and played
// on one of ten talker streams, each keyed by the sending machine as the
// network transport identified it.
//
// An endpoint holds all of this; the machine has one (voice_endpoint), which
// the functions use when they are given none.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "TrevLib/L_Sound.h"
#include "platform/audio_capture.h"

struct LE_VOICE_SettingsRecord {
  std::int32_t enable = 0;
  float silence_threshold = 0.05f;
  std::int32_t codec_number = 49;
  std::int32_t data_rate = 2048;
  std::int32_t herald_sound_type = 0;
  std::int32_t herald_delay = 20;
  std::int32_t post_silence_delay = 120;
  std::int32_t volume = 100;
  std::int32_t init_record_before_play = 1;
};

// (packet, byte length, must-deliver) -> non-zero when the packet was taken.
using LE_VOICE_SendCallback = int (*)(const void* packet, std::uint32_t size, int must_deliver);

constexpr int LE_VOICE_TALKERS = 10;
constexpr std::uint32_t LE_VOICE_RATE = 11025;
constexpr std::uint32_t LE_VOICE_WORK_BYTES = 50000;
constexpr std::uint32_t LE_VOICE_PACKET_BYTES = 10008;
constexpr std::uint32_t LE_VOICE_COLLECTION_BYTES = 11025;
constexpr std::uint32_t LE_VOICE_QUIET_TICKS = 360;

struct LE_VOICE_Talker {
  std::int32_t sender = 0;
  LE_SOUND_StreamRecord* stream = nullptr;
  std::int32_t counter = 0;
  std::uint32_t piece_size = 0;
};

struct LE_VOICE_Endpoint {
  LE_VOICE_SettingsRecord settings;
  bool capture_ready = false;  // the codec was found and capture may start
  std::unique_ptr<plat::CaptureBuffer> capture;
  LE_SOUND_WaveFormat capture_format;
  LE_SOUND_WaveFormat codec_format;
  LE_SOUND_StreamRecord* encoder = nullptr;
  LE_VOICE_SendCallback callback = nullptr;
  std::uint32_t last_read = 0;
  int talk_state = 0;  // 0 idle, 1 collecting the start of an utterance, 2 streaming
  std::uint32_t last_loud_tick = 0;
  std::uint32_t utterance_start = 0;
  std::vector<std::uint8_t> collection;  // a "DAT1" record being collected, its header included
  std::int32_t stamp_counter = 0;
  LE_VOICE_Talker talkers[LE_VOICE_TALKERS];
  ~LE_VOICE_Endpoint();
};

extern LE_VOICE_Endpoint voice_endpoint;

// Called by the sound device's start-up (before and after the output device
// is made) and shut-down.
int LI_VOICE_LoadSettings(LE_VOICE_Endpoint* e = nullptr);
void LI_VOICE_SaveSettings(LE_VOICE_Endpoint* e = nullptr);
int LI_VOICE_FindCodecFormat(LE_VOICE_Endpoint* e = nullptr);

int LE_VOICE_StartRecording(LE_VOICE_SendCallback callback, std::int32_t dims, LE_VOICE_Endpoint* e = nullptr);
int LE_VOICE_StopRecording(LE_VOICE_Endpoint* e = nullptr);
int LE_VOICE_Poll(LE_VOICE_Endpoint* e = nullptr);
// The block's records from the sending machine named by sender_id, which the
// caller takes from the network transport, never from the packet.
int LE_VOICE_ReceivePacket(const void* block, std::uint32_t size, std::int32_t sender_id,
                           LE_VOICE_Endpoint* e = nullptr);
int LE_VOICE_StopAllPlayback(LE_VOICE_Endpoint* e = nullptr);

// The herald of a type: n samples of 8-bit sound.
void LI_VOICE_MakeHerald(int type, std::uint32_t n, std::uint8_t* out);
