// Video elements of the sequencer: an AVI file played inside the element
// tree by the AVI player, its frames decoded into a bitmap object of their
// own or (direct drawing) into the renderer's surface when it draws.
#pragma once
#include <cstdint>

#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Video.h"
#include "platform/types.h"

struct LE_SEQNCR_VideoRecord {
  LE_DATA_DataId frame_bitmap = LED_EI;
  LE_VIDEO_OutputHeader output_format;
  LE_VIDEO_PlayerRecord* player = nullptr;
  std::uint16_t alpha = 0;
  std::uint32_t current_frame = 0;
  std::uint32_t stall_clock = 0;
  std::uint32_t stall_frame = 0;
  std::uint32_t double_size = 0;
  std::uint32_t direct_drawing = 0;
  std::uint32_t opaque = 0;
  std::uint32_t audio_sync = 0;
  std::uint32_t pictures = 0;
  std::uint32_t setting_b = 0;
  std::uint32_t frame_count = 0;
  std::uint8_t decoder_state[3] = {};
  float frame_rate = 0;
  plat::Rect avi_rect;
};

// The first video stream's rate, length and frame rectangle; 0 (after the
// "Video Warning" message) for a file that cannot be read.
int LE_SEQNCR_GetAVIFileCharacteristics(const char* file_name, float* frame_rate, std::uint32_t* frame_count,
                                        plat::Rect* rect);
// The ten setting bytes of a video chunk into the record.
void LI_SEQNCR_SetVideoSettings(LE_SEQNCR_VideoRecord* v, const std::uint8_t settings[10]);
int LI_SEQNCR_SetUpVideoElement(LE_SEQNCR_ElementRecord* e, const char* file_name, const plat::Rect* bounds);
// Presents the frame due into the frame bitmap (or the destination bits at
// x, y); on failure the element is discarded at its next update.
int LI_SEQNCR_AdvanceVideoFrame(LE_SEQNCR_ElementRecord* e, LE_VIDEO_OutputHeader* format_out, void** bits_out,
                                std::int32_t x, std::int32_t y, void* destination_bits);
std::uint32_t LI_SEQNCR_GetVideoFrame(LE_SEQNCR_ElementRecord* e);
int LI_SEQNCR_IsVideoStalled(LE_SEQNCR_ElementRecord* e);
void LI_SEQNCR_CloseVideoElement(LE_SEQNCR_ElementRecord* e);
int LI_SEQNCR_SetVideoVolume(LE_SEQNCR_ElementRecord* e, int value);
int LI_SEQNCR_SetVideoPan(LE_SEQNCR_ElementRecord* e, int value);
int LI_SEQNCR_SetVideoFrequency(LE_SEQNCR_ElementRecord* e, int value);
// The per-update step of a video element that changes every tick.
void LI_SEQNCR_UpdateVideoElement(LE_SEQNCR_ElementRecord* e);
