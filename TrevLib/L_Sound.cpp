/*
 * Plays sounds by feeding timed pieces of data into buffers of the sound device. A wave record
 * parses a RIFF file or a memory item and cuts it into pieces; a stream converts them where the
 * formats differ, stages them and writes them into its buffer; the renderer walks the element tree
 * and updates the waves it finds. Times are in sixtieths of a second, taken from the play cursor
 * for whole sounds and from queued time stamps for streamed ones. Finished whole sounds can be
 * parked in a shared cache. LI_SOUND_InitSystem must succeed before a stream can be created.
 */
#include "TrevLib/L_Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "TrevLib/L_Voice.h"
#include "platform/audio_convert.h"
#include "platform/files.h"
#include "platform/riff.h"

// Parked buffers of whole sounds, found by data id. A key of 0 marks a free slot, in_use one that
// a stream is borrowing, and creator_flag one that is not given up to another sound. The slot owns
// its buffer, also while it is lent out.
LE_SOUND_CacheSlot sound_shared_channels[LE_SOUND_CACHE_SLOTS];
// The format the device reported after set-up, or zeros while it is closed. The bit depth serves
// as the fallback for wave output.
std::uint32_t sound_primary_rate = 0;
std::uint16_t sound_primary_bits = 0;
std::uint16_t sound_primary_channels = 0;

namespace {

bool sound_open = false;

// The null device keeps the engine's time.
std::uint32_t LI_SOUND_EngineClockMs() { return timers_clock.load(std::memory_order_relaxed) * LE_TIMERS_TICK_MS; }

// Bytes for a length of time, rounded up to whole blocks: 31 sixtieths of 22050 Hz 16-bit mono are
// 22785 bytes, so the result is 22786. The cap stays below 2^31 and is itself a whole number of
// blocks.
std::uint32_t LI_SOUND_BlockBytes(const LE_SOUND_WaveFormat& f, std::uint32_t sixtieths) {
  const std::uint32_t align = std::max<std::uint32_t>(f.block_align, 1);
  const std::uint64_t bytes = static_cast<std::uint64_t>(sixtieths) * f.bytes_per_second;
  const std::uint64_t blocks = (bytes + 60ull * align - 1) / (60ull * align);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks * align, 0x7FFFFFFF / align * align));
}

// Stops the buffer before releasing it and resets the slot, so that its key can no longer match.
void LI_SOUND_ClearSlot(LE_SOUND_CacheSlot* slot) {
  if (slot->buffer != nullptr) {
    slot->buffer->Stop();
    plat::ReleaseSoundBuffer(slot->buffer);
  }
  *slot = LE_SOUND_CacheSlot{};
}

// The stream's buffer status; false when the call fails.
bool LI_SOUND_Status(LE_SOUND_StreamRecord* s, std::uint32_t* status) {
  return s->buffer != nullptr && s->buffer->GetStatus(status);
}

// Plays or stops the buffer as the stream's state asks, calling Play only
// when the state differs.
void LI_SOUND_KeepPlayState(LE_SOUND_StreamRecord* s, std::uint32_t status) {
  if (s->paused) {
    if (status & plat::kSoundPlaying) s->buffer->Stop();
    return;
  }
  // The ring of a streamed sound has to loop in any case, since new data is written behind the
  // cursor; a whole sound loops when it was asked to.
  const bool looping = !s->whole || s->looping;
  const std::uint32_t want = plat::kSoundPlaying | (looping ? plat::kSoundLooping : 0);
  if ((status & (plat::kSoundPlaying | plat::kSoundLooping)) != want) s->buffer->Play(looping);
}

// Free bytes of the ring ahead of the write position, up to the play cursor,
// less one block; 0 while the write position lies between the cursors.
std::uint32_t LI_SOUND_FreeSpace(const LE_SOUND_StreamRecord* s, std::uint32_t play, std::uint32_t write) {
  const std::uint32_t size = s->buffer_size;
  const std::uint32_t wp = s->write_position;
  const std::uint32_t ahead = (write + size - play) % size;  // the cursors' gap
  // Data placed between the two cursors would land in the part the device is already committed to
  // playing.
  if (ahead != 0 && (wp + size - play) % size < ahead) return 0;
  // With 1000 bytes, play at 100, writing at 600 and blocks of 2, 500 bytes are free and 498 are
  // returned. The block held back stops the write position from catching up with the play cursor,
  // where a full ring would look like an empty one.
  const std::uint32_t free = (play + size - wp - 1) % size + 1;
  const std::uint32_t block = std::max<std::uint32_t>(s->output_format->block_align, 1);
  return free > block ? free - block : 0;
}

// Copies bytes into the ring at the write position and advances it.
bool LI_SOUND_WriteRing(LE_SOUND_StreamRecord* s, const std::uint8_t* bytes, std::uint32_t n, std::uint8_t fill) {
  void *p1 = nullptr, *p2 = nullptr;
  std::uint32_t n1 = 0, n2 = 0;
  // The lock gives a second region when the bytes run past the end of the ring, so the copy has to
  // be split at n1. The callers take n from LI_SOUND_FreeSpace, which keeps it below the ring's
  // size.
  if (!s->buffer->Lock(s->write_position, n, &p1, &n1, &p2, &n2)) return false;
  if (bytes != nullptr) {
    std::memcpy(p1, bytes, n1);
    if (n2) std::memcpy(p2, bytes + n1, n2);
  } else {
    std::memset(p1, fill, n1);
    if (n2) std::memset(p2, fill, n2);
  }
  return s->buffer->Unlock(p1, n1, p2, n2);
}

// The dump's header: "RIFF", its size, "WAVE", "fmt " with the output
// format, "data", its size; both sizes are written again at the close.
bool LI_SOUND_StartDump(LE_SOUND_StreamRecord* s) {
  const LE_SOUND_WaveFormat& f = *s->output_format;
  // Room for the longest format there can be; LE_SOUND_CreateStream has already refused a larger
  // extra_size.
  std::uint8_t head[20 + 18 + LE_SOUND_FORMAT_MAX_EXTRA + 8];
  std::memcpy(head, "RIFF\0\0\0\0WAVEfmt ", 16);
  const std::uint32_t fmt = 18u + f.extra_size;
  plat::PutLE32(head + 16, fmt);
  std::uint8_t* p = head + 20;
  LE_SOUND_PutFormatBytes(f, p);
  std::memcpy(p + fmt, "data\0\0\0\0", 8);
  const std::size_t n = 20 + fmt + 8;
  return std::fwrite(head, 1, n, s->dump_file) == n;
}

// Needs output_format, so it must run before the stream's memory is freed. With 18 format bytes
// and 1000 data bytes the RIFF size is 1038, and the data size goes to offset 42.
void LI_SOUND_CloseDump(LE_SOUND_StreamRecord* s) {
  const std::uint32_t fmt = 18u + s->output_format->extra_size;
  std::uint8_t size[4];
  plat::PutLE32(size, 4 + 8 + fmt + 8 + s->dump_bytes);
  if (std::fseek(s->dump_file, 4, SEEK_SET) == 0) std::fwrite(size, 1, 4, s->dump_file);
  plat::PutLE32(size, s->dump_bytes);
  if (std::fseek(s->dump_file, static_cast<long>(20 + fmt + 4), SEEK_SET) == 0) std::fwrite(size, 1, 4, s->dump_file);
  std::fclose(s->dump_file);
  s->dump_file = nullptr;
}

}  // namespace

// Copies the plain fields; the extra format bytes are left behind.
plat::WaveFormat LE_SOUND_PlatformFormat(const LE_SOUND_WaveFormat& f) {
  plat::WaveFormat out;
  out.format_tag = f.format_tag;
  out.channels = f.channels;
  out.samples_per_second = f.samples_per_second;
  out.bytes_per_second = f.bytes_per_second;
  out.block_align = f.block_align;
  out.bits_per_sample = f.bits_per_sample;
  return out;
}

// Decides whether a stream needs a converter. The extra sizes are compared before the bytes, so
// both formats hold at least as many bytes as are compared.
bool LE_SOUND_SameFormat(const LE_SOUND_WaveFormat& a, const LE_SOUND_WaveFormat& b) {
  return a.format_tag == b.format_tag && a.channels == b.channels && a.samples_per_second == b.samples_per_second &&
         a.bytes_per_second == b.bytes_per_second && a.block_align == b.block_align &&
         a.bits_per_sample == b.bits_per_sample && a.extra_size == b.extra_size &&
         std::memcmp(a.extra, b.extra, std::min<std::uint32_t>(a.extra_size, LE_SOUND_FORMAT_MAX_EXTRA)) == 0;
}

// The device.

int LI_SOUND_InitSystem() {
  // A second call while the device is open changes nothing and reports success.
  if (sound_open) return 1;
  plat::SetSoundClock(LI_SOUND_EngineClockMs);
  LI_VOICE_LoadSettings();
  if (!plat::OpenSoundDevice()) return 0;
  plat::WaveFormat current;
  if (!plat::GetPrimaryFormat(&current)) {
    LI_SOUND_RemoveSystem();
    return 0;
  }
  // 22050 Hz with the device's bits and channels; then what it took, twice.
  const plat::WaveFormat wanted = plat::PcmFormat(22050, current.bits_per_sample, current.channels);
  plat::WaveFormat got;
  if (!plat::SetPrimaryFormat(wanted) || !plat::GetPrimaryFormat(&got) || !plat::SetPrimaryFormat(got) ||
      !plat::GetPrimaryFormat(&got)) {
    plat::CloseSoundDevice();
    return 0;
  }
  // These are the values the device answered with, which may differ from those asked for.
  sound_primary_rate = got.samples_per_second;
  sound_primary_bits = got.bits_per_sample;
  sound_primary_channels = got.channels;
  for (LE_SOUND_CacheSlot& slot : sound_shared_channels) slot = LE_SOUND_CacheSlot{};
  // Set after all the device calls have worked. Until then LE_SOUND_CreateStream returns null.
  sound_open = true;
  LI_VOICE_LoadSettings();
  return 1;
}

void LI_SOUND_EmptyHook() {}

// The parked buffers are released while the device is still open, and the clock is taken away
// after it has closed. Without an open device this does nothing.
void LI_SOUND_RemoveSystem() {
  if (!sound_open) return;
  LI_VOICE_SaveSettings();
  for (LE_SOUND_CacheSlot& slot : sound_shared_channels) LI_SOUND_ClearSlot(&slot);
  plat::CloseSoundDevice();
  plat::SetSoundClock(nullptr);
  sound_primary_rate = 0;
  sound_primary_bits = sound_primary_channels = 0;
  sound_open = false;
}

// Streams.

LE_SOUND_StreamRecord* LE_SOUND_CreateStream(const LE_SOUND_WaveFormat* source, const LE_SOUND_WaveFormat* output,
                                             const char* dump_file, int three_d, LE_DATA_DataId cache_key,
                                             int creator_flag, std::int32_t* cache_hit, int whole,
                                             std::uint32_t staging_sixtieths, std::uint32_t buffer_sixtieths) {
  // Cleared first, so that each failure below reports a miss.
  if (cache_hit) *cache_hit = 0;
  if (!sound_open || source == nullptr || output == nullptr) return nullptr;
  if (source->extra_size > LE_SOUND_FORMAT_MAX_EXTRA || output->extra_size > LE_SOUND_FORMAT_MAX_EXTRA) return nullptr;
  if (source->block_align == 0 || output->block_align == 0) return nullptr;
  bool convert = !LE_SOUND_SameFormat(*source, *output);

  LE_SOUND_CacheSlot* hit = nullptr;
  std::int32_t hit_index = -1;
  // A key of 0 means no caching. A slot in use is passed over, so the same sound played twice at
  // once gets a second buffer of its own.
  if (cache_key != 0) {
    for (int i = 0; i < LE_SOUND_CACHE_SLOTS; ++i) {
      LE_SOUND_CacheSlot& slot = sound_shared_channels[i];
      if (slot.key == cache_key && !slot.in_use && slot.buffer != nullptr) {
        hit = &slot;
        hit_index = i;
        break;
      }
    }
  }
  // A parked buffer already holds the data in the output format, so the stream needs neither a
  // converter nor staging space.
  if (hit) convert = false;
  const std::uint32_t out_staging = hit ? 0 : LI_SOUND_BlockBytes(*output, staging_sixtieths);
  const std::uint32_t src_staging = hit ? 0 : convert ? LI_SOUND_BlockBytes(*source, staging_sixtieths) : out_staging;

  // The record, both formats and the staging areas share one allocation, in that order, so a
  // single free releases them together.
  const std::size_t head = sizeof(LE_SOUND_StreamRecord) + 2 * sizeof(LE_SOUND_WaveFormat);
  const std::size_t total = head + out_staging + (convert ? src_staging : 0);
  auto* block = static_cast<std::uint8_t*>(LE_MEMORY_Alloc(total));
  if (block == nullptr) return nullptr;
  auto* s = new (block) LE_SOUND_StreamRecord();
  s->source_format = new (block + sizeof(LE_SOUND_StreamRecord)) LE_SOUND_WaveFormat(*source);
  s->output_format = new (block + sizeof(LE_SOUND_StreamRecord) + sizeof(LE_SOUND_WaveFormat))
      LE_SOUND_WaveFormat(*output);
  s->output_staging = block + head;
  s->output_capacity = out_staging;
  // Without conversion both names point at the same area, and its size is also the most that one
  // feed may bring.
  s->source_staging = convert ? block + head + out_staging : s->output_staging;
  s->source_capacity = src_staging;
  s->three_d = three_d ? 1 : 0;
  s->cache_key = cache_key;
  s->creator_flag = creator_flag ? 1 : 0;

  // LE_SOUND_CloseStream tests each part before closing it, so it can also take down a stream that
  // is only half built.
  const auto fail = [&]() -> LE_SOUND_StreamRecord* {
    LE_SOUND_CloseStream(s);
    return nullptr;
  };
  if (dump_file != nullptr && dump_file[0] != '\0') {
    s->dump_file = plat::OpenFile(dump_file, "wb");
    if (s->dump_file == nullptr || !LI_SOUND_StartDump(s)) return fail();
  }
  if (convert) {
    auto converter = plat::AudioConverter::Open(LE_SOUND_PlatformFormat(*source), LE_SOUND_PlatformFormat(*output));
    if (!converter) return fail();
    // The stream owns the converter from here on, and LE_SOUND_CloseStream deletes it.
    s->converter = converter.release();
  }
  if (hit) {
    // The times come from the slot because no data will be fed: LE_SOUND_FeedStream refuses a
    // stream that has a cache slot.
    hit->in_use = 1;
    if (creator_flag) hit->creator_flag = 1;
    s->cache_slot = hit_index;
    s->buffer = hit->buffer;
    s->buffer_size = hit->size;
    s->first_time = hit->first_time;
    s->end_time = hit->end_time;
    s->data_end_time = hit->end_time;
    s->last_passed.time = hit->end_time;
    s->whole = 1;
    // The controls of the buffer's last user do not carry over.
    s->buffer->SetVolume(0);
    s->buffer->SetPan(0);
    s->buffer->SetFrequency(0);
    if (cache_hit) *cache_hit = 1;
    return s;
  }
  // A length of 0 gives a stream without a buffer. Its data can still go to the dump file or to
  // the caller's copy, and is then dropped.
  if (buffer_sixtieths > 0) {
    const std::uint32_t size = LI_SOUND_BlockBytes(*output, buffer_sixtieths);
    // The buffer gets either 3D control or pan control, not both.
    const std::uint32_t caps = plat::kSoundCtrlVolume | plat::kSoundCtrlFrequency |
                               (three_d ? plat::kSoundCtrl3D : plat::kSoundCtrlPan);
    s->buffer = plat::CreateSoundBuffer(LE_SOUND_PlatformFormat(*output), size, caps);
    if (s->buffer == nullptr) return fail();
    s->buffer_size = size;
  }
  s->whole = whole ? 1 : 0;
  return s;
}

// Stamps are queued in the order their data is written. When the queue is full the new one is
// dropped.
void LI_SOUND_PushTimeStamp(LE_SOUND_StreamRecord* s, std::int32_t time, std::uint32_t position) {
  if (s == nullptr || s->stamp_count >= LE_SOUND_TIME_STAMPS) return;
  s->stamps[s->stamp_count++] = LE_SOUND_TimeStamp{time, position};
}

// Takes off the queue the stamps that the cursor has passed since the last call and keeps the
// latest of them in last_passed. It has to be called at least once per trip round the ring,
// because a full extra lap cannot be told from a short move.
void LI_SOUND_DropPlayedTimeStamps(LE_SOUND_StreamRecord* s, std::uint32_t play) {
  if (s == nullptr) return;
  const std::uint32_t from = s->last_play_position;
  s->last_play_position = play;
  if (play == from) return;
  const auto played = [&](std::uint32_t p) {
    if (play > from) return p >= from && p <= play;
    // With the cursor gone from 900 to 100 in a ring of 1000, stamps at 950 and 50 have been
    // played and one at 500 has not.
    return p >= from || p <= play;  // the cursor wrapped
  };
  int dropped = 0;
  while (dropped < s->stamp_count && played(s->stamps[dropped].position)) ++dropped;
  if (dropped == 0) return;
  s->last_passed = s->stamps[dropped - 1];
  std::memmove(s->stamps, s->stamps + dropped, sizeof(LE_SOUND_TimeStamp) * (s->stamp_count - dropped));
  s->stamp_count -= dropped;
}

// Takes a piece if there is room, then moves as much staged output into the ring as fits. With
// accepted at 0 the caller must offer the same piece again; still_waiting tells that output is
// left over. An n of 0 means that no more data will come. The result is 0 for bad arguments or a
// failed call.
int LE_SOUND_FeedStream(LE_SOUND_StreamRecord* s, std::uint32_t n, const void* data, std::int32_t* accepted,
                        std::uint32_t copy_capacity, void* copy_out, std::uint32_t* copied, std::int32_t* still_waiting,
                        std::int32_t start_time, std::int32_t end_time, int restart) {
  if (accepted) *accepted = 0;
  if (copied) *copied = 0;
  if (still_waiting) *still_waiting = 0;
  if (s == nullptr || s->cache_slot >= 0) return 0;
  if (n > s->source_capacity || (n > 0 && data == nullptr)) return 0;
  // Old data that has not reached the ring is thrown away, and the converter forgets what it kept
  // of it.
  if (restart) {
    s->source_held = 0;
    s->output_waiting = 0;
    s->output_read = 0;
    if (s->converter) s->converter->Reset();
  }
  bool took = false;
  // New data is taken once the earlier output has gone into the ring completely, so the staging
  // area holds one piece at a time.
  if (s->output_waiting == 0) {
    if (s->converter) {
      // Data that does not fit behind the held tail waits for the next offer.
      if (s->source_held + n <= s->source_capacity) {
        if (n) std::memcpy(s->source_staging + s->source_held, data, n);
        s->source_held += n;
        took = true;
      }
      std::uint32_t flags = 0;
      // A piece that does not start where the last one ended is a jump, and the converter is told
      // to begin afresh.
      if (took && n > 0 && start_time != s->data_end_time) flags |= plat::kConvertStart;
      if (n == 0) flags |= plat::kConvertEnd;
      std::uint32_t consumed = 0, produced = 0;
      if (!s->converter->Convert(s->source_staging, s->source_held, s->output_staging, s->output_capacity, flags,
                                 &consumed, &produced))
        return 0;
      // The converter may leave a tail of the input unused. It moves to the front, and the next
      // piece is appended to it.
      std::memmove(s->source_staging, s->source_staging + consumed, s->source_held - consumed);
      s->source_held -= consumed;
      s->source_consumed = consumed;
      s->output_waiting = produced;
      s->output_read = 0;
    } else {
      if (n) std::memcpy(s->output_staging, data, n);
      s->output_waiting = n;
      s->output_read = 0;
      took = true;
    }
    // The piece's times are noted here, but its stamp is queued with the first write, when its
    // place in the ring is known.
    if (took && n > 0) {
      s->pending_time = start_time;
      s->data_end_time = end_time;
      s->pending_unwritten = 1;
      // Done once for a stream: the first piece sets the start of its time line and the base for
      // the first interpolation.
      if (s->first_time == LE_SOUND_UNSET_TIME) {
        s->first_time = start_time;
        s->last_passed.time = start_time;
      }
    }
    if (took && accepted) *accepted = 1;
    // Done as the piece is taken, so output that needs several calls to reach the ring is dumped
    // once.
    if (took && s->dump_file != nullptr && s->output_waiting > 0) {
      if (std::fwrite(s->output_staging + s->output_read, 1, s->output_waiting, s->dump_file) != s->output_waiting)
        return 0;
      s->dump_bytes += s->output_waiting;
    }
    if (took && copy_out != nullptr && copy_capacity > 0) {
      if (copy_capacity < s->output_waiting) return 0;
      std::memcpy(copy_out, s->output_staging + s->output_read, s->output_waiting);
      if (copied) *copied = s->output_waiting;
    }
  }

  if (s->buffer != nullptr) {
    std::uint32_t status = 0;
    if (!LI_SOUND_Status(s, &status)) return 0;
    bool lost = (status & plat::kSoundLost) != 0;
    if (lost) {
      // The contents of a lost buffer are gone, so positions and stamps start again from zero and
      // the time stands at the end of the data taken so far.
      s->write_position = s->last_play_position = 0;
      s->stamp_count = 0;
      s->last_passed = LE_SOUND_TimeStamp{s->data_end_time, 0};
      // Restored when there is something to write. The waiting output is marked as unwritten
      // again, because its earlier stamp went with the queue.
      if (s->output_waiting > 0) {
        s->buffer->Restore();
        if (!LI_SOUND_Status(s, &status)) return 0;
        lost = (status & plat::kSoundLost) != 0;
        s->pending_unwritten = 1;
        s->pending_time = s->data_end_time;
      }
    }
    if (!lost) {
      std::uint32_t play = 0, write = 0;
      if (!s->buffer->GetCurrentPosition(&play, &write)) return 0;
      if (restart) {
        // Writing goes on at the device's own write cursor, so the new data is heard at once and
        // does not wait behind the old data in the ring.
        s->write_position = write;
        s->last_play_position = play;
        s->stamp_count = 0;
        s->last_passed = LE_SOUND_TimeStamp{start_time, write};
      } else {
        LI_SOUND_DropPlayedTimeStamps(s, play);
      }
      // A whole sound's time comes from its cursor, so a full queue never
      // holds back the filling of its buffer.
      if ((s->whole || s->stamp_count < LE_SOUND_TIME_STAMPS - 1) && s->output_waiting > 0) {
        const std::uint32_t k = std::min(LI_SOUND_FreeSpace(s, play, write), s->output_waiting);
        if (k > 0) {
          // The queue check above leaves room for two stamps, because one pass can add both this
          // one for the start and the one for the end below.
          if (s->pending_unwritten) {
            LI_SOUND_PushTimeStamp(s, s->pending_time, s->write_position);
            s->pending_unwritten = 0;
          }
          if (!LI_SOUND_WriteRing(s, s->output_staging + s->output_read, k, 0)) return 0;
          s->write_position = (s->write_position + k) % s->buffer_size;
          s->output_read += k;
          s->output_waiting -= k;
          // The end stamp gives LE_SOUND_GetStreamTime a second point, so it can tell the time
          // within the piece.
          if (s->output_waiting == 0) LI_SOUND_PushTimeStamp(s, s->data_end_time, s->write_position);
        }
      }
      if (s->output_waiting == 0 && n == 0) {
        // The owner has no more data: silence ahead, so the ring does not
        // play old data again. The write position follows the silence, so
        // the last data, once played, is covered too.
        s->end_time = s->data_end_time;
        const std::uint32_t block = std::max<std::uint32_t>(s->output_format->block_align, 1);
        const std::uint32_t free = LI_SOUND_FreeSpace(s, play, write) / block * block;
        // 8-bit samples are unsigned with their middle at 0x80; wider ones are signed, with
        // silence at 0.
        const std::uint8_t silence = s->output_format->bits_per_sample == 8 ? 0x80 : 0;
        if (free > 0) {
          if (!LI_SOUND_WriteRing(s, nullptr, free, silence)) return 0;
          s->write_position = (s->write_position + free) % s->buffer_size;
        }
      }
      // Play is decided after the writing, so a buffer that starts here already has its data. The
      // status is read anew because a restore may have changed it.
      if (!LI_SOUND_Status(s, &status)) return 0;
      LI_SOUND_KeepPlayState(s, status);
    }
  } else {
    s->output_waiting = 0;
  }
  if (still_waiting) *still_waiting = s->output_waiting > 0 ? 1 : 0;
  return 1;
}

// A borrowed buffer goes back to its slot, a complete whole sound may be parked in the cache, and
// other buffers are released. The record is freed as well, so the pointer is dead afterwards.
int LE_SOUND_CloseStream(LE_SOUND_StreamRecord* s) {
  if (s == nullptr) return 0;
  if (s->dump_file != nullptr) LI_SOUND_CloseDump(s);
  if (s->buffer != nullptr) {
    std::uint32_t status = 0;
    const bool ok = s->buffer->GetStatus(&status);
    if (ok && (status & plat::kSoundPlaying)) s->buffer->Stop();
    const bool lost = !ok || (status & plat::kSoundLost);
    if (s->cache_slot >= 0) {
      LE_SOUND_CacheSlot& slot = sound_shared_channels[s->cache_slot];
      if (lost) {
        LI_SOUND_ClearSlot(&slot);
      } else {
        slot.age = 0;
        slot.in_use = 0;
        // The next borrower expects the buffer to be stopped and at its beginning.
        s->buffer->SetCurrentPosition(0);
      }
    } else if (s->whole && s->cache_key != 0 && s->end_time != LE_SOUND_UNSET_TIME && !lost) {
      LE_SOUND_CacheSlot* park = nullptr;
      // First choice is a free slot or one with the same key, which is then replaced and not
      // doubled.
      for (LE_SOUND_CacheSlot& slot : sound_shared_channels) {
        if (!slot.in_use && !slot.creator_flag && (slot.key == 0 || slot.key == s->cache_key)) {
          park = &slot;
          break;
        }
      }
      // With no such slot, each candidate ages by one and the oldest makes room; between equal
      // ages the first wins. Slots in use or with creator_flag are passed over, so it can happen
      // that none is found.
      if (park == nullptr) {
        for (LE_SOUND_CacheSlot& slot : sound_shared_channels) {
          if (slot.in_use || slot.creator_flag) continue;
          if (slot.age < 0xFFFF) ++slot.age;
          if (park == nullptr || slot.age > park->age) park = &slot;
        }
      }
      if (park != nullptr) {
        // The slot takes over ownership of the stream's buffer, so the one it held before has to
        // be released first.
        if (park->buffer != nullptr && park->buffer != s->buffer) LI_SOUND_ClearSlot(park);
        s->buffer->SetCurrentPosition(0);
        *park = LE_SOUND_CacheSlot{s->cache_key, s->buffer, s->buffer_size,  s->first_time,
                                   s->end_time,  0,         s->creator_flag, 0};
      } else {
        plat::ReleaseSoundBuffer(s->buffer);
      }
    } else {
      plat::ReleaseSoundBuffer(s->buffer);
    }
    s->buffer = nullptr;
  }
  delete s->converter;
  s->converter = nullptr;
  // The record was built in raw memory with placement new, so its destructor is called by hand
  // before the block is returned. The formats and staging areas go with it.
  s->~LE_SOUND_StreamRecord();
  LE_MEMORY_Free(s);
  return 1;
}

// Stream controls.

std::int16_t LE_SOUND_VolumeToHundredths(int volume) {
  if (volume <= 0) return -10000;
  if (volume >= 100) return 0;
  // Each halving of the volume takes off 600 hundredths of a decibel: 50 gives -600, 25 gives
  // -1200 and 1 gives -3986. The tests above keep zero away from the logarithm.
  return static_cast<std::int16_t>(std::trunc(600.0 * std::log2(volume / 100.0)));
}

// Turns the distance from the middle into a loss on the other side: -50 gives -600, 50 gives 600,
// 0 gives 0 and the ends give -10000 and 10000.
std::int32_t LE_SOUND_PanToHundredths(int pan) {
  pan = std::clamp(pan, -100, 100);
  if (pan <= 0) return LE_SOUND_VolumeToHundredths(100 + pan);
  return -LE_SOUND_VolumeToHundredths(100 - pan);
}

// The time now being heard, or -1 when it cannot be told. For a streamed sound the call also drops
// played stamps, so it changes the stream.
std::int32_t LE_SOUND_GetStreamTime(LE_SOUND_StreamRecord* s) {
  if (s == nullptr) return -1;
  if (s->whole) {
    if (s->buffer == nullptr || s->first_time == LE_SOUND_UNSET_TIME || s->end_time == LE_SOUND_UNSET_TIME) return -1;
    std::uint32_t play = 0, status = 0;
    if (!s->buffer->GetStatus(&status) || (status & plat::kSoundLost)) return -1;
    if (!s->buffer->GetCurrentPosition(&play, nullptr)) return -1;
    // A stopped buffer at position 0 has either not begun or has played to its end and gone back.
    // The paused flag tells the two apart: paused counts as the start, otherwise the end time is
    // returned.
    if (!(status & plat::kSoundPlaying) && play == 0) play = s->paused ? 0 : s->buffer_size;
    if (play >= s->buffer_size) return s->end_time;
    const std::int64_t span = static_cast<std::int64_t>(s->end_time) - s->first_time;
    // The cursor's share of the buffer is laid over the span of time: from 0 to 120 in a buffer of
    // 1000 bytes, position 250 gives 30.
    return static_cast<std::int32_t>(s->first_time + span * play / s->buffer_size);
  }
  if (s->first_time == LE_SOUND_UNSET_TIME) return -1;
  if (s->buffer == nullptr) return s->data_end_time;
  std::uint32_t status = 0, play = 0;
  if (!s->buffer->GetStatus(&status)) return -1;
  if (status & plat::kSoundLost) {
    s->stamp_count = 0;
    s->last_passed.time = s->data_end_time;
    return s->data_end_time;
  }
  if (!s->buffer->GetCurrentPosition(&play, nullptr)) return -1;
  // After this call last_passed lies behind the cursor and the first stamp left in the queue lies
  // ahead of it, as the interpolation below needs.
  LI_SOUND_DropPlayedTimeStamps(s, play);
  if (s->stamp_count == 0) return s->last_passed.time != LE_SOUND_UNSET_TIME ? s->last_passed.time : s->data_end_time;
  const LE_SOUND_TimeStamp& last = s->last_passed;
  const LE_SOUND_TimeStamp& next = s->stamps[0];
  if (last.time == LE_SOUND_UNSET_TIME) return next.time;
  const std::uint32_t size = s->buffer_size;
  const std::uint32_t span = (next.position + size - last.position) % size;
  // Two stamps at the same place, such as the end of one piece and the start of the next, would
  // lead to a division by zero.
  if (span == 0) return next.time;
  const std::uint32_t done = std::min((play + size - last.position) % size, span);
  const std::int64_t dt = static_cast<std::int64_t>(next.time) - last.time;
  // With time 60 at position 900, time 90 at 200 and a ring of 1000, the span is 300. A cursor at
  // 50 has done 150 of it, which gives 75.
  return static_cast<std::int32_t>(last.time + static_cast<std::int64_t>(done) * dt / span);
}

// The state is remembered as well as applied, because feeding, looping and positioning look at it
// and leave a paused buffer stopped. Asking for the state it already has makes no device call.
int LE_SOUND_PauseStream(LE_SOUND_StreamRecord* s, int paused) {
  if (s == nullptr || s->buffer == nullptr) return 0;
  const std::uint8_t value = paused ? 1 : 0;
  if (s->paused == value) return 1;
  s->paused = value;
  return value ? s->buffer->Stop() : s->buffer->Play(s->looping || !s->whole);
}

int LE_SOUND_SetStreamLooping(LE_SOUND_StreamRecord* s, int looping) {
  if (s == nullptr || s->buffer == nullptr) return 0;
  const std::uint8_t value = looping ? 1 : 0;
  if (s->looping == value) return 1;
  s->looping = value;
  if (s->paused) return 1;
  // The loop mode is an argument of Play, so it is called again even when the buffer is already
  // playing.
  return s->buffer->Play(s->looping || !s->whole) ? 1 : 0;
}

// Moves the play cursor alone. The write position and the stamps stay as they are, which suits a
// whole sound and not a streamed one.
int LE_SOUND_SetStreamPosition(LE_SOUND_StreamRecord* s, std::uint32_t byte_position) {
  if (s == nullptr || s->buffer == nullptr) return 0;
  if (!s->buffer->SetCurrentPosition(byte_position)) return 0;
  if (s->paused) return 1;
  return s->buffer->Play(s->looping || !s->whole) ? 1 : 0;
}

int LE_SOUND_SetStreamPan(LE_SOUND_StreamRecord* s, int pan) {
  if (s == nullptr || s->buffer == nullptr) return 0;
  return s->buffer->SetPan(LE_SOUND_PanToHundredths(static_cast<std::int8_t>(pan))) ? 1 : 0;
}

// The value is cut to a byte first, so 256 becomes 0 and is silent, while 100 to 255 all mean full
// volume.
int LE_SOUND_SetStreamVolume(LE_SOUND_StreamRecord* s, int volume) {
  if (s == nullptr || s->buffer == nullptr) return 0;
  return s->buffer->SetVolume(LE_SOUND_VolumeToHundredths(static_cast<std::uint8_t>(volume))) ? 1 : 0;
}

int LE_SOUND_SetStreamFrequency(LE_SOUND_StreamRecord* s, std::uint32_t frequency) {
  if (s == nullptr || s->buffer == nullptr) return 0;
  if (frequency > plat::kSoundFrequencyMax) frequency = plat::kSoundFrequencyMax;
  // Zero is let through unraised; LE_SOUND_CreateStream also passes it to clear the last user's
  // setting.
  if (frequency > 0 && frequency < plat::kSoundFrequencyMin) frequency = plat::kSoundFrequencyMin;
  return s->buffer->SetFrequency(frequency) ? 1 : 0;
}

// Waves.

namespace {

// Reads bytes of a sound's source (a file or memory) at an offset.
class WaveSource {
 public:
  WaveSource(std::FILE* file, const std::uint8_t* bytes, std::uint32_t size)
      : file_(file), bytes_(bytes), size_(size) {}
  std::uint32_t size() const { return size_; }
  bool Read(std::uint64_t offset, void* out, std::uint32_t n) const {
    // The offset is tested first, so the subtraction after it cannot go below zero.
    if (offset > size_ || n > size_ - offset) return false;
    if (bytes_ != nullptr) {
      plat::ByteReader r(bytes_, size_);
      return r.Seek(static_cast<std::size_t>(offset)) && r.Read(out, n);
    }
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, n, file_) == n;
  }

 private:
  std::FILE* file_;
  const std::uint8_t* bytes_;
  std::uint32_t size_;
};

// A format whose fields do not agree is not played: the block holds one
// sample container per channel, and the rate gives the bytes a second.
bool LI_SOUND_FormatIsSound(const LE_SOUND_WaveFormat& f) {
  // Bits are rounded up to whole bytes: 12 bits take 2, so a stereo block must be 4 bytes. Formats
  // that pass have a block size and a byte rate above zero, and LE_SOUND_OpenWave divides by both.
  const std::uint32_t container = (f.bits_per_sample + 7u) / 8u;
  return f.format_tag == plat::kWaveFormatPcm && f.channels >= 1 && f.channels <= 8 && f.bits_per_sample >= 1 &&
         f.bits_per_sample <= 32 && f.samples_per_second >= plat::kSoundFrequencyMin &&
         f.samples_per_second <= plat::kSoundFrequencyMax && f.block_align == f.channels * container &&
         f.bytes_per_second == f.samples_per_second * f.block_align;
}

// Walks the chunks after the 12-byte form header, skips those it does not know and stops at the
// first data chunk. A format chunk has to come before it, and positions are offsets from the start
// of the source.
bool LI_SOUND_ParseWave(const WaveSource& src, LE_SOUND_WaveFormat* format, std::uint32_t* data_start,
                        std::uint32_t* data_size) {
  std::uint8_t head_bytes[12];
  if (!src.Read(0, head_bytes, 12)) return false;
  plat::ByteReader head(head_bytes, sizeof head_bytes);
  const std::uint32_t riff = head.U32();
  const std::uint32_t form_size = head.U32();
  if (riff != plat::kRiffId || head.U32() != plat::FourCC("WAVE")) return false;
  // The form ends where its size says, and never past the bytes there are.
  const std::uint64_t limit = std::min<std::uint64_t>(8ull + form_size, src.size());
  bool have_format = false;
  std::uint64_t at = 12;
  while (at + 8 <= limit) {
    std::uint8_t chunk_head[8];
    if (!src.Read(at, chunk_head, 8)) return false;
    plat::ByteReader header(chunk_head, sizeof chunk_head);
    const std::uint32_t id = header.U32();
    const std::uint32_t chunk = header.U32();
    const std::uint64_t body = at + 8;
    if (id == plat::FourCC("fmt ")) {
      // The fields read below need 16 bytes, and the local buffer holds 530.
      if (chunk > 530 || chunk < 16 || body + chunk > limit) return false;
      std::uint8_t f[530];
      if (!src.Read(body, f, chunk)) return false;
      plat::ByteReader fields(f, chunk);
      *format = LE_SOUND_WaveFormat{};
      format->format_tag = fields.U16();
      format->channels = fields.U16();
      format->samples_per_second = fields.U32();
      format->bytes_per_second = fields.U32();
      format->block_align = fields.U16();
      format->bits_per_sample = fields.U16();
      if (chunk >= 18) {
        // The size given in the chunk is cut to the bytes the chunk really has after its first 18.
        // A 16-byte format chunk has no extra part.
        format->extra_size = std::min<std::uint16_t>(fields.U16(), static_cast<std::uint16_t>(chunk - 18));
        fields.Read(format->extra, format->extra_size);
      }
      have_format = true;
    } else if (id == plat::FourCC("data")) {
      if (!have_format || chunk == 0 || body + chunk > limit || !LI_SOUND_FormatIsSound(*format)) return false;
      // Whole blocks only: a torn last block is not played.
      const std::uint32_t whole = chunk / format->block_align * format->block_align;
      // The data is shorter than a single block.
      if (whole == 0) return false;
      *data_start = static_cast<std::uint32_t>(body);
      *data_size = whole;
      return true;
    }
    // Chunks of odd length are followed by a padding byte: one of 5 bytes at offset 12 puts the
    // next at 26.
    at = body + chunk + (chunk & 1);
  }
  return false;
}

}  // namespace

bool LE_SOUND_ParseWaveBytes(const std::uint8_t* bytes, std::uint32_t size, LE_SOUND_WaveFormat* format,
                             std::uint32_t* data_start, std::uint32_t* data_size) {
  if (bytes == nullptr) return false;
  return LI_SOUND_ParseWave(WaveSource(nullptr, bytes, size), format, data_start, data_size);
}

namespace {

// The most bytes asked for in one file read; longer pieces take several.
constexpr std::uint32_t kFileReadLimit = 45000;

// The bytes of a piece of a wave's source into out.
bool LI_SOUND_ReadPiece(LE_SOUND_WaveRecord* w, std::int32_t from, std::uint32_t n, std::uint8_t* out) {
  if (w->file != nullptr) {
    std::uint32_t done = 0;
    while (done < n) {
      const std::uint32_t k = std::min(n - done, kFileReadLimit);
      const std::int64_t at = static_cast<std::int64_t>(from) + done;
      // The seek is left out while reads follow on from each other. A file_position of -1 matches
      // no offset and so forces it.
      if (w->file_position != at && std::fseek(w->file, static_cast<long>(at), SEEK_SET) != 0) return false;
      if (std::fread(out + done, 1, k, w->file) != k) return false;
      done += k;
      w->file_position = static_cast<std::int32_t>(at + k);
    }
    return true;
  }
  // The item's address is asked for at each piece and is not kept between updates.
  const auto* bytes = static_cast<const std::uint8_t*>(LE_DATA_Use(w->data_id));
  if (bytes == nullptr || from < 0) return false;
  plat::ByteReader item(bytes, LE_DATA_GetCurrentSize(w->data_id));
  return item.Seek(static_cast<std::size_t>(from)) && item.Read(out, n);
}

// With a duration of 120 and data from 44 to 1044, position 294 gives 30. The 64-bit product keeps
// long sounds from overflowing.
std::int32_t LI_SOUND_TimeAt(const LE_SOUND_WaveRecord* w, std::int64_t position) {
  const std::int64_t span = static_cast<std::int64_t>(w->data_end) - w->data_start;
  if (span <= 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(w->duration) * (position - w->data_start) / span);
}

}  // namespace

// Finds the data, picks an output format, creates the stream and fills its buffer once. A file
// name takes precedence over the data id. As failure closes the wave, its stream and file pointers
// must be null or valid on entry.
int LE_SOUND_OpenWave(LE_SOUND_WaveRecord* wave, const char* file_name, LE_DATA_DataId data_id, int three_d,
                      int start_paused, int force_whole) {
  if (wave == nullptr) return 0;
  const bool from_file = file_name != nullptr && file_name[0] != '\0';
  if (!from_file && data_id == LED_EI) return 0;
  const auto fail = [&] {
    LE_SOUND_CloseWave(wave);
    return 0;
  };

  LE_SOUND_WaveFormat format;
  std::uint32_t data_start = 0, data_size = 0;
  if (from_file) {
    // Holding the complete sound in the buffer can be forced for memory items but not for files.
    force_whole = 0;
    wave->file = plat::OpenFile(file_name, "rb");
    if (wave->file == nullptr) return fail();
    if (std::fseek(wave->file, 0, SEEK_END) != 0) return fail();
    const long end = std::ftell(wave->file);
    if (end <= 0 || std::fseek(wave->file, 0, SEEK_SET) != 0) return fail();
    const auto file_size = static_cast<std::uint32_t>(std::min<long>(end, 0x7FFFFFFF));
    if (!LI_SOUND_ParseWave(WaveSource(wave->file, nullptr, file_size), &format, &data_start, &data_size))
      return fail();
    // Unknown after the parse: the first read seeks.
    wave->file_position = -1;
    wave->data_id = LED_EI;
  } else {
    const auto* bytes = static_cast<const std::uint8_t*>(LE_DATA_Use(data_id));
    if (bytes == nullptr ||
        !LE_SOUND_ParseWaveBytes(bytes, LE_DATA_GetCurrentSize(data_id), &format, &data_start, &data_size))
      return fail();
    wave->data_id = data_id;
  }

  wave->data_start = static_cast<std::int32_t>(data_start);
  wave->data_end = static_cast<std::int32_t>(data_start + data_size);
  wave->current_position = wave->data_start;
  if (!from_file) wave->file_position = wave->data_start;
  wave->block_align = format.block_align;
  const std::int64_t duration = static_cast<std::int64_t>(data_size) * 60 / format.bytes_per_second;
  // 110250 bytes at 44100 a second last 150 sixtieths. The minimum of 1 keeps very short sounds
  // from having no length.
  wave->duration = static_cast<std::int32_t>(std::clamp<std::int64_t>(duration, 1, 0x7FFFFFFF));
  // A piece holds up to half a second in whole blocks, and at least one block: 22050 bytes for
  // 44100 bytes a second.
  const std::int64_t feed_blocks = static_cast<std::int64_t>(format.bytes_per_second) * std::min(wave->duration, 30) /
                                   60 / format.block_align;
  wave->feed_size = static_cast<std::int32_t>(std::max<std::int64_t>(feed_blocks, 1) * format.block_align);

  LE_SOUND_WaveFormat output;
  output.format_tag = plat::kWaveFormatPcm;
  // The device gets at most two channels of 8 or 16 bits at the sound's own rate. Anything else,
  // such as 24 bits or six channels, goes through the stream's converter.
  output.channels = std::min<std::uint16_t>(format.channels, 2);
  output.samples_per_second = format.samples_per_second;
  output.bits_per_sample = (format.bits_per_sample == 8 || format.bits_per_sample == 16) ? format.bits_per_sample
                                                                                         : sound_primary_bits;
  if (output.bits_per_sample != 8 && output.bits_per_sample != 16) output.bits_per_sample = 16;
  output.block_align = static_cast<std::uint16_t>(output.channels * output.bits_per_sample / 8);
  output.bytes_per_second = output.samples_per_second * output.block_align;

  const bool whole = force_whole || wave->duration < LE_SOUND_WHOLE_LIMIT;
  // One sixtieth more than a piece lasts, so that a full piece fits into the staging area.
  const auto staging = static_cast<std::uint32_t>(std::min(wave->duration, 30) + 1);
  // The extra sixtieth makes up for the block that LI_SOUND_FreeSpace holds back; without it the
  // end of a whole sound might not fit.
  const std::uint32_t length = whole ? static_cast<std::uint32_t>(wave->duration) + 1 : LE_SOUND_RING_SIXTIETHS;
  wave->whole_sound = 0;
  wave->cache_hit = 0;
  // The data id serves as the cache key for whole sounds from memory. File sounds and streamed
  // ones pass 0 and are not cached.
  wave->stream = LE_SOUND_CreateStream(&format, &output, nullptr, three_d, (whole && !from_file) ? data_id : 0,
                                       force_whole, &wave->cache_hit, whole ? 1 : 0, staging, length);
  if (wave->stream == nullptr) return fail();
  // Paused before the first feed, which would otherwise start the buffer. A cache hit needs no
  // feed, as its buffer is already full.
  LE_SOUND_PauseStream(wave->stream, 1);
  if (!wave->cache_hit && !LE_SOUND_UpdateWave(wave, 0)) return fail();
  // Set after the first update on purpose of order: while it is 0, LE_SOUND_UpdateWave takes the
  // feeding path and fills the buffer, and from now on it just follows the cursor.
  wave->whole_sound = whole ? 1 : 0;
  if (!start_paused) LE_SOUND_PauseStream(wave->stream, 0);
  return 1;
}

// For a whole sound this follows the cursor and carries out loops by moving it; for a streamed one
// it feeds pieces until the ring is full. A result of 0 makes the renderer discard the element.
int LE_SOUND_UpdateWave(LE_SOUND_WaveRecord* wave, int looping) {
  if (wave == nullptr || wave->stream == nullptr) return 0;
  LE_SOUND_StreamRecord* stream = wave->stream;
  const std::int32_t align = std::max(wave->block_align, 1);
  if (wave->loop_count > 0) {
    // The loop points are moved down to block borders, since positions advance in whole blocks and
    // the streamed path tests for equality with loop_from.
    wave->loop_from = wave->data_start + (wave->loop_from - wave->data_start) / align * align;
    wave->loop_to = wave->data_start + (wave->loop_to - wave->data_start) / align * align;
  }
  const std::int64_t span = static_cast<std::int64_t>(wave->data_end) - wave->data_start;

  if (wave->whole_sound) {
    LE_SOUND_SetStreamLooping(stream, looping);
    const auto position_at = [&](std::int32_t t) {
      // A time of -1 counts as 0, and the result is cut to the block border at or before it.
      const std::int64_t offset = span * std::max(t, 0) / std::max(wave->duration, 1);
      return static_cast<std::int32_t>(wave->data_start + std::min<std::int64_t>(offset, span) / align * align);
    };
    const std::int32_t previous = wave->current_position;
    std::int32_t t = LE_SOUND_GetStreamTime(stream);
    wave->play_time = t;
    wave->current_position = position_at(t);
    // The jump is made when loop_from lies between the last position and this one, because updates
    // seldom meet it exactly.
    if (wave->loop_count > 0 && wave->current_position >= wave->loop_from && wave->loop_from >= previous) {
      // The buffer holds the data in the output format: whole blocks map to whole blocks.
      const std::int64_t blocks = std::max(wave->loop_to - wave->data_start, 0) / align;
      // With source blocks of 6 bytes and output blocks of 4, a loop target 600 bytes into the
      // data is block 100, which is byte 400 of the buffer.
      LE_SOUND_SetStreamPosition(stream, static_cast<std::uint32_t>(blocks * stream->output_format->block_align));
      wave->loop_count -= 1;
      t = LE_SOUND_GetStreamTime(stream);
      wave->play_time = t;
      wave->current_position = position_at(t);
    }
    return 1;
  }

  std::vector<std::uint8_t> piece;
  for (;;) {
    int restart = 0;
    if (wave->loop_count > 0 && wave->current_position == wave->loop_from) {
      wave->current_position = wave->loop_to;
      // A loop of no length would jump to itself until the count ran out, so the count is dropped
      // at once.
      wave->loop_count = wave->loop_from == wave->loop_to ? 0 : wave->loop_count - 1;
      restart = wave->restart_at_loop;
    } else if (looping && wave->current_position >= wave->data_end) {
      wave->current_position = wave->data_start;
    }
    std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(wave->current_position) + wave->feed_size,
                                              wave->data_end);
    // The piece is cut short at the loop point, so that the next pass starts exactly on it and
    // takes the jump.
    if (wave->loop_count > 0 && wave->loop_from > wave->current_position && wave->loop_from < end)
      end = wave->loop_from;
    std::int32_t accepted = 0, waiting = 0;
    if (end <= wave->current_position) {
      // The end of the data: flush and pad with silence.
      const std::int32_t t = LI_SOUND_TimeAt(wave, wave->current_position);
      if (!LE_SOUND_FeedStream(stream, 0, nullptr, &accepted, 0, nullptr, nullptr, &waiting, t, t, restart)) return 0;
      wave->current_position = static_cast<std::int32_t>(end);
      break;
    }
    const auto n = static_cast<std::uint32_t>(end - wave->current_position);
    piece.resize(n);
    if (!LI_SOUND_ReadPiece(wave, wave->current_position, n, piece.data())) {
      // The data ended early: what was written plays out, then silence, and
      // no old data of the ring comes round again.
      const std::int32_t t = LI_SOUND_TimeAt(wave, wave->current_position);
      LE_SOUND_FeedStream(stream, 0, nullptr, &accepted, 0, nullptr, nullptr, &waiting, t, t, 0);
      wave->play_time = LE_SOUND_GetStreamTime(stream);
      return 0;
    }
    const std::int32_t t0 = LI_SOUND_TimeAt(wave, wave->current_position);
    const std::int32_t t1 = LI_SOUND_TimeAt(wave, end);
    if (!LE_SOUND_FeedStream(stream, n, piece.data(), &accepted, 0, nullptr, nullptr, &waiting, t0, t1, restart))
      return 0;
    // The first call may have made room by moving waiting output into the ring or by using up held
    // input, so the same piece is offered once more.
    if (!accepted &&
        !LE_SOUND_FeedStream(stream, n, piece.data(), &accepted, 0, nullptr, nullptr, &waiting, t0, t1, restart))
      return 0;
    // A piece that was refused leaves the position alone and is read again at the next update.
    if (accepted) wave->current_position = static_cast<std::int32_t>(end);
    if (waiting || !accepted) break;
  }
  wave->play_time = LE_SOUND_GetStreamTime(stream);
  return 1;
}

// The stream and the file are closed, while the record itself stays with the caller. Cleared
// pointers make a second call do nothing.
void LE_SOUND_CloseWave(LE_SOUND_WaveRecord* wave) {
  if (wave == nullptr) return;
  if (wave->stream != nullptr) {
    LE_SOUND_CloseStream(wave->stream);
    wave->stream = nullptr;
  }
  if (wave->file != nullptr) {
    std::fclose(wave->file);
    wave->file = nullptr;
  }
}

// The sound renderers.

LI_SOUND_RendererClass sound_renderers[LE_REND_RENDERER_COUNT];

// Sounds of every dimension: one inside a 3D grouping has no other renderer,
// and one inside a 2D grouping is fed here every frame while the 2D renderer
// places it.
int LI_SOUND_RendererClass::CanRender(std::uint8_t type, std::uint8_t) {
  // Groupings and indirect elements make no sound, but they are accepted so that DrawFrame can go
  // through them to the sounds below.
  return type == LE_SEQNCR_TYPE_GROUPING || type == LE_SEQNCR_TYPE_INDIRECT || type == LE_SEQNCR_TYPE_SOUND;
}

int LI_SOUND_RendererClass::AddElement(LE_SEQNCR_ElementRecord* element) {
  if (mask == 0) return 0;
  if (element->type == LE_SEQNCR_TYPE_GROUPING || element->type == LE_SEQNCR_TYPE_INDIRECT) return 1;
  if (element->type != LE_SEQNCR_TYPE_SOUND) return 0;
  auto* wave = static_cast<LE_SOUND_WaveRecord*>(element->type_record);
  if (wave == nullptr || wave->stream == nullptr) return 0;
  const std::uint8_t volume = LE_SEQNCR_GetVolume(element);
  // Settings at their neutral values, volume 100, pan 0 and frequency 0, are not sent, so the
  // stream keeps what it was created with.
  if (volume < 100) LE_SOUND_SetStreamVolume(wave->stream, volume);
  // A 2D sound's pan follows its place on the screen.
  const int pan = std::clamp<int>(LE_SEQNCR_GetPan(element), -100, 100);
  if (pan != 0 && element->dimension != 2) LE_SOUND_SetStreamPan(wave->stream, pan);
  const std::uint16_t frequency = LE_SEQNCR_GetFrequency(element);
  if (frequency != 0) LE_SOUND_SetStreamFrequency(wave->stream, frequency);
  return 1;
}

// Walks the tree without recursion, by child, sibling and parent links. An element that is not
// this renderer's is passed over together with its children.
void LI_SOUND_RendererClass::DrawFrame(LE_SEQNCR_ElementRecord* root) {
  // Depth first, entering only the elements this renderer draws.
  LE_SEQNCR_ElementRecord* e = root;
  while (e != nullptr) {
    const bool mine = (e->renderer_mask & mask) != 0;
    if (mine && e->type == LE_SEQNCR_TYPE_SOUND) {
      auto* wave = static_cast<LE_SOUND_WaveRecord*>(e->type_record);
      // A wave that can no longer be fed marks its element for removal through end_mode, and the
      // walk goes on.
      if (!LE_SOUND_UpdateWave(wave, e->end_mode == LE_SEQNCR_END_LOOP)) e->end_mode = LE_SEQNCR_END_DISCARD;
    }
    if (mine && e->first_child != nullptr) {
      e = e->first_child;
      continue;
    }
    while (e != nullptr && e != root && e->next_sibling == nullptr) e = e->parent;
    // Having climbed back to the root means that all is visited; the root's own siblings are not
    // part of this tree.
    if (e == nullptr || e == root) break;
    e = e->next_sibling;
  }
}

// The number is both the index into sound_renderers and the place it is registered under, so it is
// checked before either use.
int LE_SOUND_InitRenderer(std::uint8_t number) {
  if (number >= LE_REND_RENDERER_COUNT) return 0;
  return LE_REND_RegisterRenderer(&sound_renderers[number], number);
}

void LI_SOUND_RemoveRenderers() {
  for (LI_SOUND_RendererClass& renderer : sound_renderers) renderer.Unregister();
}

// Writes the fields one by one in little-endian order and returns the count, 18 for a format
// without extra bytes. The caller must provide room for 18 + extra_size bytes.
std::uint32_t LE_SOUND_PutFormatBytes(const LE_SOUND_WaveFormat& f, std::uint8_t* p) {
  plat::PutLE16(p, f.format_tag);
  plat::PutLE16(p + 2, f.channels);
  plat::PutLE32(p + 4, f.samples_per_second);
  plat::PutLE32(p + 8, f.bytes_per_second);
  plat::PutLE16(p + 12, f.block_align);
  plat::PutLE16(p + 14, f.bits_per_sample);
  plat::PutLE16(p + 16, f.extra_size);
  std::memcpy(p + 18, f.extra, f.extra_size);
  return 18u + f.extra_size;
}
