#include "TrevLib/L_Sound.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "platform/files.h"
#include "platform/riff.h"

// Silent until the sound device is built: nothing to open or close.
void LI_SOUND_InitSystem() {}
void LI_SOUND_EmptyHook() {}
void LI_SOUND_RemoveSystem() {}

namespace {

// Engine clock steps (16 ms) as 1/60 s.
std::int64_t LI_SOUND_TicksToSixtieths(std::uint32_t ticks) {
  return static_cast<std::int64_t>(ticks) * LE_TIMERS_TICK_MS * 60 / 1000;
}

std::int32_t LI_SOUND_RawTime(const LE_SOUND_StreamRecord* s) {
  if (s->paused) return s->base_time;
  const std::uint32_t elapsed = timers_clock.load(std::memory_order_relaxed) - s->base_clock;
  return LI_SEQNCR_Clamp32(s->base_time + LI_SOUND_TicksToSixtieths(elapsed));
}

// Moves the play position to time t without changing the pause state.
void LI_SOUND_Restart(LE_SOUND_StreamRecord* s, std::int32_t t) {
  s->base_time = t;
  s->base_clock = timers_clock.load(std::memory_order_relaxed);
}

// Reads bytes of a sound's source at an offset; the count read.
class WaveSource {
 public:
  WaveSource(std::FILE* file, const std::uint8_t* bytes, std::uint32_t size) : file_(file), bytes_(bytes), size_(size) {}
  std::uint32_t size() const { return size_; }
  bool Read(std::uint32_t offset, void* out, std::uint32_t n) const {
    if (offset > size_ || n > size_ - offset) return false;
    if (bytes_ != nullptr) {
      std::memcpy(out, bytes_ + offset, n);
      return true;
    }
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, n, file_) == n;
  }

 private:
  std::FILE* file_;
  const std::uint8_t* bytes_;
  std::uint32_t size_;
};

// Finds the format and the data of a RIFF/WAVE sound.
bool LI_SOUND_ParseWave(const WaveSource& src, LE_SOUND_WaveFormat* format, std::uint32_t* data_start,
                        std::uint32_t* data_size) {
  std::uint8_t head[12];
  if (!src.Read(0, head, 12)) return false;
  if (plat::GetLE32(head) != plat::kRiffId || plat::GetLE32(head + 8) != plat::FourCC("WAVE")) return false;
  const std::uint64_t form_end = std::min<std::uint64_t>(8ull + plat::GetLE32(head + 4), src.size());
  bool have_format = false;
  std::uint64_t at = 12;
  while (at + 8 <= form_end) {
    std::uint8_t chunk[8];
    if (!src.Read(static_cast<std::uint32_t>(at), chunk, 8)) return false;
    const std::uint32_t id = plat::GetLE32(chunk);
    const std::uint32_t size = plat::GetLE32(chunk + 4);
    const std::uint64_t body = at + 8;
    if (id == plat::FourCC("fmt ")) {
      if (size > 530 || size < 16 || body + size > form_end) return false;
      std::uint8_t f[16];
      if (!src.Read(static_cast<std::uint32_t>(body), f, 16)) return false;
      format->format_tag = plat::GetLE16(f);
      format->channels = plat::GetLE16(f + 2);
      format->samples_per_second = plat::GetLE32(f + 4);
      format->bytes_per_second = plat::GetLE32(f + 8);
      format->block_align = plat::GetLE16(f + 12);
      format->bits_per_sample = plat::GetLE16(f + 14);
      have_format = true;
    } else if (id == plat::FourCC("data")) {
      if (!have_format || size == 0 || body + size > form_end) return false;
      *data_start = static_cast<std::uint32_t>(body);
      *data_size = size;
      return true;
    }
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace

std::int32_t LE_SOUND_GetStreamTime(LE_SOUND_StreamRecord* stream) {
  if (stream == nullptr) return -1;
  const std::int32_t t = LI_SOUND_RawTime(stream);
  const std::int64_t length = static_cast<std::int64_t>(stream->end_time_stamp) - stream->first_time_stamp;
  if (t < stream->end_time_stamp) return t;
  if (!stream->looping || length <= 0) return stream->end_time_stamp;
  return static_cast<std::int32_t>(stream->first_time_stamp + (t - stream->first_time_stamp) % length);
}

int LE_SOUND_PauseStream(LE_SOUND_StreamRecord* stream, int paused) {
  if (stream == nullptr) return 0;
  const std::uint8_t value = paused ? 1 : 0;
  if (stream->paused == value) return 1;
  LI_SOUND_Restart(stream, LE_SOUND_GetStreamTime(stream));
  stream->paused = value;
  return 1;
}

int LE_SOUND_SetStreamLooping(LE_SOUND_StreamRecord* stream, int looping) {
  if (stream == nullptr) return 0;
  const std::uint8_t value = looping ? 1 : 0;
  if (stream->looping == value) return 1;
  // Keep the position reached under the old choice.
  LI_SOUND_Restart(stream, LE_SOUND_GetStreamTime(stream));
  stream->looping = value;
  return 1;
}

int LE_SOUND_SetStreamPosition(LE_SOUND_StreamRecord* stream, std::uint32_t byte_position) {
  if (stream == nullptr) return 0;
  const std::int64_t length = static_cast<std::int64_t>(stream->end_time_stamp) - stream->first_time_stamp;
  std::int64_t t = stream->first_time_stamp;
  if (stream->data_bytes > 0 && length > 0)
    t += length * std::min<std::uint32_t>(byte_position, stream->data_bytes) / stream->data_bytes;
  LI_SOUND_Restart(stream, static_cast<std::int32_t>(t));
  return 1;
}

int LE_SOUND_SetStreamPan(LE_SOUND_StreamRecord* stream, int pan) {
  if (stream == nullptr) return 0;
  stream->pan = static_cast<std::int8_t>(std::clamp(pan, -100, 100));
  stream->controls_set |= 2;
  return 1;
}

int LE_SOUND_SetStreamVolume(LE_SOUND_StreamRecord* stream, int volume) {
  if (stream == nullptr) return 0;
  stream->volume = static_cast<std::uint8_t>(std::clamp(volume, 0, 100));
  stream->controls_set |= 1;
  return 1;
}

int LE_SOUND_SetStreamFrequency(LE_SOUND_StreamRecord* stream, std::uint32_t frequency) {
  if (stream == nullptr) return 0;
  if (frequency > 100000) frequency = 100000;
  if (frequency > 0 && frequency < 100) frequency = 100;
  stream->frequency = frequency;
  stream->controls_set |= 4;
  return 1;
}

int LE_SOUND_OpenWave(LE_SOUND_WaveRecord* wave, const char* file_name, LE_DATA_DataId data_id, int,
                      int start_paused, int force_whole) {
  if (wave == nullptr) return 0;
  const bool from_file = file_name != nullptr && file_name[0] != '\0';
  if (!from_file && data_id == LED_EI) return 0;

  std::FILE* file = nullptr;
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  if (from_file) {
    file = plat::OpenFile(file_name, "rb");
    if (file == nullptr) return 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
      const long end = std::ftell(file);
      if (end > 0) size = static_cast<std::uint32_t>(std::min<long>(end, 0x7FFFFFFF));
    }
    force_whole = 0;
  } else {
    bytes = static_cast<const std::uint8_t*>(LE_DATA_Use(data_id));
    if (bytes != nullptr) size = LE_DATA_GetCurrentSize(data_id);
  }

  LE_SOUND_WaveFormat format;
  std::uint32_t data_start = 0, data_size = 0;
  const bool parsed = size > 0 && LI_SOUND_ParseWave(WaveSource(file, bytes, size), &format, &data_start, &data_size);
  // The silent device reads nothing more of the file.
  if (file != nullptr) std::fclose(file);
  if (!parsed || format.bytes_per_second == 0 || format.block_align == 0) {
    LE_SOUND_CloseWave(wave);
    return 0;
  }

  wave->file = nullptr;
  wave->data_id = from_file ? LED_EI : data_id;
  wave->data_start = static_cast<std::int32_t>(data_start);
  wave->data_end = static_cast<std::int32_t>(data_start + data_size);
  wave->file_position = wave->current_position = wave->data_start;
  wave->block_align = format.block_align;
  const std::int64_t duration = static_cast<std::int64_t>(data_size) * 60 / format.bytes_per_second;
  wave->duration = static_cast<std::int32_t>(std::clamp<std::int64_t>(duration, 1, 0x7FFFFFFF));
  const std::int64_t feed_blocks =
      static_cast<std::int64_t>(format.bytes_per_second) * std::min(wave->duration, 30) / 60 / format.block_align;
  wave->feed_size = static_cast<std::int32_t>(std::max<std::int64_t>(feed_blocks, 1) * format.block_align);
  wave->whole_sound = (force_whole || wave->duration < LE_SOUND_WHOLE_LIMIT) ? 1 : 0;
  wave->cache_hit = 0;

  auto* stream = static_cast<LE_SOUND_StreamRecord*>(LE_MEMORY_Alloc(sizeof(LE_SOUND_StreamRecord)));
  if (stream == nullptr) {
    LE_SOUND_CloseWave(wave);
    return 0;
  }
  new (stream) LE_SOUND_StreamRecord();
  stream->output_format = format;
  stream->first_time_stamp = 0;
  stream->end_time_stamp = wave->duration;
  stream->data_bytes = data_size;
  stream->whole = static_cast<std::uint8_t>(wave->whole_sound);
  stream->paused = 1;
  wave->stream = stream;
  LE_SOUND_UpdateWave(wave, 0);
  if (!start_paused) LE_SOUND_PauseStream(stream, 0);
  return 1;
}

int LE_SOUND_UpdateWave(LE_SOUND_WaveRecord* wave, int looping) {
  if (wave == nullptr || wave->stream == nullptr) return 0;
  LE_SOUND_StreamRecord* stream = wave->stream;
  const std::int64_t span = static_cast<std::int64_t>(wave->data_end) - wave->data_start;
  const std::int32_t align = std::max(wave->block_align, 1);
  if (wave->loop_count > 0) {
    wave->loop_from = wave->data_start + (wave->loop_from - wave->data_start) / align * align;
    wave->loop_to = wave->data_start + (wave->loop_to - wave->data_start) / align * align;
  }
  LE_SOUND_SetStreamLooping(stream, looping);
  const auto position_at = [&](std::int32_t t) {
    const std::int64_t offset = span * std::max(t, 0) / std::max(wave->duration, 1);
    return static_cast<std::int32_t>(wave->data_start + std::min<std::int64_t>(offset, span) / align * align);
  };
  const std::int32_t previous = wave->current_position;
  std::int32_t t = LE_SOUND_GetStreamTime(stream);
  wave->play_time = t;
  wave->current_position = position_at(t);
  if (wave->loop_count > 0 && wave->current_position >= wave->loop_from && wave->loop_from >= previous) {
    LE_SOUND_SetStreamPosition(stream, static_cast<std::uint32_t>(std::max(wave->loop_to - wave->data_start, 0)));
    wave->loop_count -= 1;
    t = LE_SOUND_GetStreamTime(stream);
    wave->play_time = t;
    wave->current_position = position_at(t);
  }
  return 1;
}

void LE_SOUND_CloseWave(LE_SOUND_WaveRecord* wave) {
  if (wave == nullptr) return;
  if (wave->stream != nullptr) {
    wave->stream->~LE_SOUND_StreamRecord();
    LE_MEMORY_Free(wave->stream);
    wave->stream = nullptr;
  }
  if (wave->file != nullptr) {
    std::fclose(wave->file);
    wave->file = nullptr;
  }
}

// The sound renderers.

LI_SOUND_RendererClass sound_renderers[LE_REND_RENDERER_COUNT];

int LI_SOUND_RendererClass::CanRender(std::uint8_t type, std::uint8_t dimension) {
  if (type == LE_SEQNCR_TYPE_GROUPING || type == LE_SEQNCR_TYPE_INDIRECT) return 1;
  return type == LE_SEQNCR_TYPE_SOUND && dimension == 0;
}

int LI_SOUND_RendererClass::AddElement(LE_SEQNCR_ElementRecord* element) {
  if (mask == 0) return 0;
  if (element->type == LE_SEQNCR_TYPE_GROUPING || element->type == LE_SEQNCR_TYPE_INDIRECT) return 1;
  if (element->dimension != 0 || element->type != LE_SEQNCR_TYPE_SOUND) return 0;
  auto* wave = static_cast<LE_SOUND_WaveRecord*>(element->type_record);
  if (wave == nullptr || wave->stream == nullptr) return 0;
  const std::uint8_t volume = LE_SEQNCR_GetVolume(element);
  if (volume < 100) LE_SOUND_SetStreamVolume(wave->stream, volume);
  const int pan = std::clamp<int>(LE_SEQNCR_GetPan(element), -100, 100);
  if (pan != 0) LE_SOUND_SetStreamPan(wave->stream, pan);
  const std::uint16_t frequency = LE_SEQNCR_GetFrequency(element);
  if (frequency != 0) LE_SOUND_SetStreamFrequency(wave->stream, frequency);
  return 1;
}

void LI_SOUND_RendererClass::DrawFrame(LE_SEQNCR_ElementRecord* root) {
  // Depth first, entering only the elements this renderer draws.
  LE_SEQNCR_ElementRecord* e = root;
  while (e != nullptr) {
    const bool mine = (e->renderer_mask & mask) != 0;
    if (mine && e->type == LE_SEQNCR_TYPE_SOUND) {
      auto* wave = static_cast<LE_SOUND_WaveRecord*>(e->type_record);
      if (!LE_SOUND_UpdateWave(wave, e->end_mode == LE_SEQNCR_END_LOOP)) e->end_mode = LE_SEQNCR_END_DISCARD;
    }
    if (mine && e->first_child != nullptr) {
      e = e->first_child;
      continue;
    }
    while (e != nullptr && e != root && e->next_sibling == nullptr) e = e->parent;
    if (e == nullptr || e == root) break;
    e = e->next_sibling;
  }
}

int LE_SOUND_InitRenderer(std::uint8_t number) {
  if (number >= LE_REND_RENDERER_COUNT) return 0;
  return LE_REND_RegisterRenderer(&sound_renderers[number], number);
}

void LI_SOUND_RemoveRenderers() {
  for (LI_SOUND_RendererClass& renderer : sound_renderers) renderer.Unregister();
}
