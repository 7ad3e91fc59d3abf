// Video elements, the chunky item that wraps an AVI file, and full-screen
// playback that holds the screen until the video ends or the player cuts it
// short.
#include "TrevLib/L_SeqncrVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Error.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Timers.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Main.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "platform/window.h"

#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Seqncr.h"
#include "platform/bytes.h"

// Holds the caller in a loop of its own until the video is over. It returns 1 when the player
// reports the end, and 0 both for a video that could not start and for one that a key or click cut
// short.
int LE_SEQNCR_PlayBinkVideo(const char* file_name, int double_size) {
  plat::DisplaySurface* screen = grafix_primary_dd;
  const plat::FrameBuffer& s = grafix_primary_surface;
  std::string path;
  if (!screen || !s.pixels || !file_name || !LE_DIRINI_FindFile(file_name, &path, nullptr)) return 0;
  const int bits = static_cast<int>(s.format.bitCount);
  if (bits != 16 && bits != 24 && bits != 32) return 0;
  LE_VIDEO_FileLayout layout;
  std::FILE* f = plat::OpenFile(path.c_str(), "rb");
  if (!f) return 0;
  const bool readable = LE_VIDEO_ReadFileLayout(f, &layout);
  std::fclose(f);
  // The scale is a divisor in the frame calculation below, and a rate of zero would keep that
  // calculation on frame 0.
  if (!readable || layout.video_rate == 0 || layout.video_scale == 0) return 0;
  const std::int32_t vw = layout.width, vh = std::abs(layout.height);
  // Doubling needs both doubled sides to fit: 320 by 240 is doubled on a 640 by 480 surface, but
  // on 640 by 400 it plays at its own size.
  const bool twice = double_size && 2 * vw <= s.width && 2 * vh <= s.height;
  LE_VIDEO_OutputHeader out;
  // The width handed to the player is the row length in pixels, padding included, so that it steps
  // correctly from row to row. A pitch of 1280 bytes at 16 bits gives 640.
  out.width = s.pitch / (bits / 8);
  out.height = s.height;
  out.bit_count = static_cast<std::uint16_t>(bits);
  out.compression = bits == 24 ? 0 : 3;
  out.red_mask = s.format.rMask;
  out.green_mask = s.format.gMask;
  out.blue_mask = s.format.bMask;
  const std::int32_t w = twice ? 2 * vw : vw, h = twice ? 2 * vh : vh;
  // The second attempt differs in one argument, the one that LI_SEQNCR_SetUpVideoElement fills
  // from audio_sync. The size passed is already doubled when the last argument is 1.
  LE_VIDEO_PlayerRecord* player = LE_VIDEO_OpenAVI(path.c_str(), &out, w, h, 0, 1, 1, 1, 0, 0, twice ? 1 : 0);
  if (!player) player = LE_VIDEO_OpenAVI(path.c_str(), &out, w, h, 0, 1, 1, 0, 0, 0, twice ? 1 : 0);  // silent
  if (!player) return 0;
  // Centres the picture. A video wider or higher than the surface would give a negative offset,
  // which is held at 0.
  const std::int32_t x = std::max(0, (s.width - w) / 2), y = std::max(0, (s.height - h) / 2);
  plat::BltFx black;
  black.fillColor = 0;
  screen->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL | plat::BLT_WAIT, &black);
  const std::uint32_t start = plat::GetTickCount();
  const auto last = static_cast<std::int32_t>(layout.video_length) - 1;
  bool last_shown = false;
  int result = 0;
  for (;;) {
    plat::Msg m;
    // Checked before each frame, so a cut takes effect without another picture being drawn, and
    // result stays 0.
    if (plat::TakeMessageOf(main_window, plat::WM_KEYDOWN, plat::WM_LBUTTONDOWN, m)) break;
    // The frame follows the clock and not the number of passes, so a slow pass skips frames and
    // keeps the speed. 2000 ms at rate 30000 and scale 1001 gives frame 59. The product needs 64
    // bits: at that rate it passes 32 bits after about 143 seconds.
    std::int32_t frame = static_cast<std::int32_t>(static_cast<std::uint64_t>(plat::GetTickCount() - start) *
                                                   layout.video_rate / layout.video_scale / 1000);
    // With 300 frames, a clock already at 305 is pulled back to 299 once. Later passes hand the
    // player the larger number.
    if (frame >= last && !last_shown) {  // the last picture is shown before the end
      frame = last;
      last_shown = true;
    }
    plat::SurfaceDesc d;
    const plat::HResult locked = screen->Lock(nullptr, d, plat::LOCK_WAIT);
    // The clock runs on while the surface is lost, so playback goes on at the frame due by then.
    // The key check at the top of the loop still runs on each try.
    if (locked == plat::DDERR_SURFACELOST) {
      screen->Restore();
      continue;
    }
    if (locked != plat::DD_OK) break;
    int finished = 0;
    const int shown = LE_VIDEO_PresentFrame(player, &frame, d.memory, x, y, 0, 0, 0, &finished);
    // Unlocked before the results are tested, because both exits below would otherwise leave the
    // surface locked.
    screen->Unlock(nullptr);
    if (!shown) break;
    if (finished) {
      result = 1;
      break;
    }
    plat::Sleep(4);
  }
  LE_VIDEO_CloseAVI(player);
  return result;
}

namespace {

// The type check that the element functions here start with: a null element or one of another type
// gives null, and they then do nothing or return 0.
LE_SEQNCR_VideoRecord* Record(LE_SEQNCR_ElementRecord* e) {
  return e && e->type == LE_SEQNCR_TYPE_VIDEO ? static_cast<LE_SEQNCR_VideoRecord*>(e->type_record) : nullptr;
}

// Asks the player for its audio stream on each call and keeps no pointer. Null makes the volume,
// pan and frequency setters below return 0.
LE_SOUND_StreamRecord* AudioOf(LE_SEQNCR_ElementRecord* e) {
  LE_SEQNCR_VideoRecord* v = Record(e);
  LE_VIDEO_PlaybackInfo info;
  if (!v || !v->player || !LE_VIDEO_GetPlaybackInfo(v->player, &info)) return nullptr;
  return info.audio_stream;
}

}  // namespace

int LE_SEQNCR_GetAVIFileCharacteristics(const char* file_name, float* frame_rate, std::uint32_t* frame_count,
                                        plat::Rect* rect) {
  // Code 1 stands for a missing name or a file that does not open, 5 for one whose layout cannot
  // be read. Both end in the warning, and the outputs are then left untouched.
  int code = 1;
  if (file_name != nullptr && file_name[0] != '\0') {
    if (std::FILE* f = plat::OpenFile(file_name, "rb")) {
      LE_VIDEO_FileLayout layout;
      code = LE_VIDEO_ReadFileLayout(f, &layout) ? 0 : 5;
      std::fclose(f);
      if (code == 0) {
        // Frames per second: a rate of 30000 over a scale of 1001 gives about 29.97. Each output
        // pointer may be null.
        if (frame_rate) *frame_rate = static_cast<float>(layout.video_rate) / static_cast<float>(layout.video_scale);
        if (frame_count) *frame_count = layout.video_length;
        if (rect) *rect = plat::Rect{0, 0, layout.width, layout.height < 0 ? -layout.height : layout.height};
        return 1;
      }
    }
  }
  char text[600];
  std::snprintf(text, sizeof text,
                "LE_SEQNCR_GetAVIFileCharacteristics: Unable to open video file named \"%s\", error code %d.\r\n",
                file_name ? file_name : "", code);
  LI_ERROR_ShowDialog(text, "Video Warning");
  return 0;
}

// The byte order must match the settings array in LE_SEQNCR_CreateAVISequence.
// LI_SEQNCR_SetUpVideoElement reads these fields, so they have to be filled in before it runs.
void LI_SEQNCR_SetVideoSettings(LE_SEQNCR_VideoRecord* v, const std::uint8_t b[10]) {
  v->opaque = b[0];
  v->setting_b = b[1];
  v->alpha = b[2];
  v->pictures = b[3];
  v->audio_sync = b[4];
  v->direct_drawing = b[5];
  v->double_size = b[6];
  v->decoder_state[0] = b[7];
  v->decoder_state[1] = b[8];
  v->decoder_state[2] = b[9];
}

// Settles the element's bounds and the output format, opens the player, then fits the element's
// timing to the film. It returns 0 for failure, with no player or frame bitmap left behind by this
// call.
int LI_SEQNCR_SetUpVideoElement(LE_SEQNCR_ElementRecord* e, const char* file_name, const plat::Rect* bounds) {
  LE_SEQNCR_VideoRecord* v = Record(e);
  LE_SEQNCR_Position2DRecord* p2 = LE_SEQNCR_Position2D(e);
  if (!v || !p2) return 0;
  if (!LE_SEQNCR_GetAVIFileCharacteristics(file_name, &v->frame_rate, &v->frame_count, &v->avi_rect)) return 0;
  // The frame bitmap is made at the film's own size, so pictures that go through it are not
  // doubled.
  if (v->pictures && v->double_size && !v->direct_drawing) v->double_size = 0;
  const std::int32_t w = v->avi_rect.right - v->avi_rect.left, h = v->avi_rect.bottom - v->avi_rect.top;
  // Bounds from the caller win, and doubling survives when they are exactly twice the film: 320 by
  // 240 needs 640 by 480, and 600 by 480 switches it off.
  if (bounds) {
    p2->bounds = *bounds;
    if (!(v->pictures && bounds->right - bounds->left == 2 * w && bounds->bottom - bounds->top == 2 * h))
      v->double_size = 0;
  } else if (v->pictures) {
    p2->bounds = plat::Rect{0, 0, v->double_size ? 2 * w : w, v->double_size ? 2 * h : h};
  } else {
    p2->bounds = plat::Rect{0, 0, 1, 1};
  }
  LE_VIDEO_OutputHeader& out = v->output_format;
  out = LE_VIDEO_OutputHeader{};
  out.red_mask = grafix_red_mask;
  out.green_mask = grafix_green_mask;
  out.blue_mask = grafix_blue_mask;
  if (v->direct_drawing) {
    // The frames go straight into the render surface when it is drawn.
    const plat::FrameBuffer& s = grafix_render_surface;
    const std::uint32_t bits = s.format.bitCount;
    // The surface must exist by now, because its row length, depth and masks are taken once here
    // and given to the player for the whole film.
    if (s.pixels == nullptr || s.width <= 0 || s.height <= 0 || (bits != 16 && bits != 24 && bits != 32)) return 0;
    out.width = s.pitch / static_cast<std::int32_t>(bits / 8);
    out.height = s.height;
    out.bit_count = static_cast<std::uint16_t>(bits);
    out.red_mask = s.format.rMask;
    out.green_mask = s.format.gMask;
    out.blue_mask = s.format.bMask;
  } else {
    // A frame bitmap in the screen's format.
    if (grafix_screen_depth != 16 && grafix_screen_depth != 24 && grafix_screen_depth != 32) return 0;
    v->frame_bitmap = LE_GRAFIX_ObjectCreate(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 1);
    // Either value means there is no bitmap. The field goes back to LED_EI so that closing the
    // element does not try to free it.
    if (v->frame_bitmap == LED_EI || v->frame_bitmap == LE_GRAFIX_NO_OBJECT) {
      v->frame_bitmap = LED_EI;
      return 0;
    }
    out.width = w;
    out.height = h;
    out.bit_count = static_cast<std::uint16_t>(grafix_screen_depth);
  }
  out.compression = out.bit_count == 24 ? 0 : 3;
  // Frames drawn straight into the surface are sized to the element's bounds.
  const plat::Rect& b = p2->bounds;
  const std::int32_t frame_w = v->direct_drawing ? b.right - b.left : w;
  const std::int32_t frame_h = v->direct_drawing ? b.bottom - b.top : h;
  // setting_b goes in inverted. Looping is taken from end_mode at this moment and passed to the
  // player with the open.
  v->player = LE_VIDEO_OpenAVI(file_name, &out, frame_w, frame_h, e->end_mode == LE_SEQNCR_END_LOOP,
                               v->setting_b ? 0 : 1, v->pictures ? 1 : 0, v->audio_sync ? 1 : 0, e->dimension == 3, 0,
                               static_cast<int>(v->double_size));
  if (!v->player) {
    LI_SEQNCR_CloseVideoElement(e);
    return 0;
  }
  if (v->frame_rate > 0) {
    // Times are in sixtieths of a second: 300 frames at 15 a second end at 1200. The film can
    // shorten the element's end time but does not extend it.
    const double end = std::trunc(static_cast<double>(v->frame_count) * 60.0 / v->frame_rate);
    if (end < e->end_time) e->end_time = static_cast<std::int32_t>(end);
    // Half a frame's duration, held to what a byte can store: 15 frames a second gives 2, while 60
    // gives 0.5, which is cut to 0 and raised to 1.
    e->frame_step = static_cast<std::uint8_t>(std::clamp(std::trunc(60.0 / v->frame_rate * 0.5), 1.0, 255.0));
  }
  // LI_SEQNCR_UpdateVideoElement skips elements without this flag, so a video with no pictures is
  // not advanced there.
  if (v->pictures) e->flags |= LE_SEQNCR_FLAG_EVERY_TICK;
  return 1;
}

// The frame that is due now. With audio sync it is the player's audio_time, taken as a frame
// number; otherwise it comes from the element's time, where 90 sixtieths at 15 frames a second
// give 22. The result can equal frame_count, one past the last index.
std::uint32_t LI_SEQNCR_GetVideoFrame(LE_SEQNCR_ElementRecord* e) {
  LE_SEQNCR_VideoRecord* v = Record(e);
  if (!v) return 0;
  std::uint32_t frame = 0;
  if (v->audio_sync) {
    LE_VIDEO_PlaybackInfo info;
    if (v->player && LE_VIDEO_GetPlaybackInfo(v->player, &info) && info.audio_time > 0)
      frame = static_cast<std::uint32_t>(info.audio_time);
  } else {
    const double f = std::trunc(std::max<std::int32_t>(e->time, 0) * (1.0 / 60.0) * v->frame_rate);
    // Limited while still a double, because converting a value outside the range of the integer
    // type is undefined.
    frame = f > 0 ? static_cast<std::uint32_t>(std::min(f, 4294967295.0)) : 0;
  }
  return std::min(frame, v->frame_count);
}

// Reports a stall when current_frame has stood still for 120 clock ticks, then starts the wait
// again, so it returns 1 once per 120 ticks. Each call may change the stall fields, so it is not a
// plain query.
int LI_SEQNCR_IsVideoStalled(LE_SEQNCR_ElementRecord* e) {
  LE_SEQNCR_VideoRecord* v = Record(e);
  if (!v || (e->flags & LE_SEQNCR_FLAG_PAUSED)) return 0;
  const std::uint32_t now = timers_clock.load();
  if (v->current_frame == v->stall_frame) {
    if (now - v->stall_clock >= 120) {
      v->stall_clock = now;
      return 1;
    }
    return 0;
  }
  v->stall_frame = v->current_frame;
  v->stall_clock = now;
  return 0;
}

// Without audio sync the frame comes from the element's time; with it, the player picks the frame
// and writes it back into current_frame. The two output pointers are filled in when the element
// has a frame bitmap.
int LI_SEQNCR_AdvanceVideoFrame(LE_SEQNCR_ElementRecord* e, LE_VIDEO_OutputHeader* format_out, void** bits_out,
                                std::int32_t x, std::int32_t y, void* destination_bits) {
  LE_SEQNCR_VideoRecord* v = Record(e);
  if (!v || !v->player) return 0;
  if (!v->audio_sync)
    v->current_frame = static_cast<std::uint32_t>(
        std::max(0.0, std::trunc(std::max<std::int32_t>(e->time, 0) * (1.0 / 60.0) * v->frame_rate)));
  void* bits = destination_bits;
  // A frame bitmap takes precedence over the caller's destination and position. Its pixels start
  // right after the object header.
  if (v->frame_bitmap) {
    auto* object = static_cast<std::uint8_t*>(LE_DATA_UseAndLock(v->frame_bitmap));
    bits = object ? object + LE_GRAFIX_OBJECT_HEADER_SIZE : nullptr;
    x = y = 0;
  }
  auto frame = static_cast<std::int32_t>(std::min<std::uint32_t>(v->current_frame, INT32_MAX));
  int finished = 0;
  // The decoder bytes are passed in the order 1, 2, 0, which is not the order they are stored in.
  const int ok = LE_VIDEO_PresentFrame(v->player, &frame, bits, x, y, v->decoder_state[1], v->decoder_state[2],
                                       v->decoder_state[0], &finished);
  if (v->audio_sync && frame >= 0) v->current_frame = static_cast<std::uint32_t>(frame);
  // Unlocked before the result is looked at, so a failed frame does not leave the bitmap locked.
  if (v->frame_bitmap) LE_DATA_Unlock(v->frame_bitmap);
  if (!ok) {
    e->end_mode = LE_SEQNCR_END_DISCARD;
    return 0;
  }
  if (v->frame_bitmap) {
    if (format_out) *format_out = v->output_format;
    if (bits_out) *bits_out = bits;
  }
  return 1;
}

void LI_SEQNCR_UpdateVideoElement(LE_SEQNCR_ElementRecord* e) {
  LE_SEQNCR_VideoRecord* v = Record(e);
  if (!v || !(e->flags & LE_SEQNCR_FLAG_EVERY_TICK)) return;
  // The stall check runs when the due frame equals the current one. The test for frame 0 is needed
  // at the start, when both numbers are 0 and the first picture would otherwise have to wait for a
  // change.
  if (LI_SEQNCR_GetVideoFrame(e) != v->current_frame || LI_SEQNCR_IsVideoStalled(e) || v->current_frame == 0) {
    e->flags |= LE_SEQNCR_FLAG_CHANGED;
    // A directly drawn video is decoded by the 2D renderer as it draws it.
    if (!v->direct_drawing) LI_SEQNCR_AdvanceVideoFrame(e, nullptr, nullptr, 0, 0, nullptr);
  }
}

void LI_SEQNCR_CloseVideoElement(LE_SEQNCR_ElementRecord* e) {
  LE_SEQNCR_VideoRecord* v = Record(e);
  if (!v) return;
  if (v->player) LE_VIDEO_CloseAVI(v->player);
  v->player = nullptr;
  // The tests of this field, here and in LI_SEQNCR_AdvanceVideoFrame, rely on LED_EI counting as
  // false.
  if (v->frame_bitmap) LE_DATA_FreeItem(v->frame_bitmap);
  v->frame_bitmap = LED_EI;
}

int LI_SEQNCR_SetVideoVolume(LE_SEQNCR_ElementRecord* e, int value) {
  LE_SOUND_StreamRecord* s = AudioOf(e);
  return s ? LE_SOUND_SetStreamVolume(s, value & 0xFF) : 0;
}
// The low byte is read as signed, so 0x9C means -100.
int LI_SEQNCR_SetVideoPan(LE_SEQNCR_ElementRecord* e, int value) {
  LE_SOUND_StreamRecord* s = AudioOf(e);
  return s ? LE_SOUND_SetStreamPan(s, static_cast<std::int8_t>(value & 0xFF)) : 0;
}
int LI_SEQNCR_SetVideoFrequency(LE_SEQNCR_ElementRecord* e, int value) {
  LE_SOUND_StreamRecord* s = AudioOf(e);
  return s ? LE_SOUND_SetStreamFrequency(s, static_cast<std::uint32_t>(value)) : 0;
}

// Builds one item of size n + 55: the video header and settings (26 bytes), a bounds chunk (20), a
// dimension chunk (5) and the file name chunk (n + 4). The caller gets the item, or LED_EI on
// failure.
LE_DATA_DataId LE_SEQNCR_CreateAVISequence(const char* file_name, int opaque, int alpha, const plat::Rect* rect,
                                           int setting_b, int pictures, int audio_sync, int direct_drawing,
                                           int double_size, int decoder_a, int decoder_b, int decoder_c) {
  if (file_name == nullptr) return LED_EI;
  // Counts the closing zero and stops at 260. "intro.avi" gives 10, so the item is 65 bytes; a
  // longer name is cut to 259 characters.
  const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(std::strlen(file_name) + 1, 260));
  const std::uint32_t size = n + 55;
  const LE_DATA_DataId item = LE_DATA_CreateMemoryItem(size, LE_DATA_DataChunky, LE_DATA_GROUP_MEMORY);
  if (item == LED_EI) return LED_EI;
  auto* b = static_cast<std::uint8_t*>(LE_DATA_UseForWriting(item));
  if (b == nullptr) {
    LE_DATA_FreeItem(item);
    return LED_EI;
  }
  std::memset(b, 0, size);
  plat::PutLE32(b, LE_CHUNK_HeaderWord(LE_CHUNK_ID_SEQ_VIDEO, size));
  plat::PutLE32(b + 8, 1u << 24);  // frame step 1, never ends
  plat::PutLE32(b + 12, LE_SEQNCR_END_REMOVE);
  const int settings[10] = {opaque,         setting_b,   alpha,     pictures,  audio_sync,
                            direct_drawing, double_size, decoder_a, decoder_b, decoder_c};
  for (int i = 0; i < 10; ++i) b[16 + i] = static_cast<std::uint8_t>(settings[i]);
  // Without a rectangle the chunk gets the id 0xFF but keeps its 20 bytes, so the chunks after it
  // stay at their fixed offsets.
  plat::PutLE32(b + 26, LE_CHUNK_HeaderWord(rect ? LE_CHUNK_ID_2D_BOUNDS : 0xFF, 20));
  if (rect != nullptr) {
    plat::PutLE32(b + 30, static_cast<std::uint32_t>(rect->left));
    plat::PutLE32(b + 34, static_cast<std::uint32_t>(rect->top));
    plat::PutLE32(b + 38, static_cast<std::uint32_t>(rect->right));
    plat::PutLE32(b + 42, static_cast<std::uint32_t>(rect->bottom));
  }
  plat::PutLE32(b + 46, LE_CHUNK_HeaderWord(LE_CHUNK_ID_DIMENSION, 5));
  b[50] = 2;
  plat::PutLE32(b + 51, LE_CHUNK_HeaderWord(LE_CHUNK_ID_FILE_NAME_1, n + 4));
  // The closing zero is not copied: it is already there from the memset.
  std::memcpy(b + 55, file_name, n - 1);
  return item;
}
