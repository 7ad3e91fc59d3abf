/*
 * Plays sound buffers through one software mixer, fed either to SDL audio or to a null device that
 * only keeps time. With SDL, the audio thread pulls blocks through FillFromDevice; with the null
 * device, each call that takes a Guard first mixes up to the present clock, so positions and
 * endings look as if sound had been playing. One mutex covers the device, its buffer list and the
 * playing state of each buffer. SDL is opened and closed outside that mutex, because its thread
 * needs it too.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/audio_backend.h"
#include "platform/bytes.h"
#include "platform/timer.h"

namespace plat {

// A buffer's playing state; every field is guarded by the device mutex.
struct SoundBufferState {
  // The upper 32 bits are the frame and the lower 32 the fraction between frames, so a buffer can
  // be played at a rate other than the mixer's without drifting.
  std::uint64_t position = 0;  // frames, 32.32 fixed point
  bool playing = false;
  bool looping = false;
  // A lost buffer is skipped by the mixer and refuses to play, lock or move until Restore.
  bool lost = false;
  std::int32_t volume = 0;
  std::int32_t pan = 0;
  std::uint32_t frequency = 0;     // 0: the format's rate
  // 32768 stands for full volume. Both gains are worked out from volume and pan by UpdateGains
  // when either changes, not for each sample.
  std::int32_t gain_left = 32768;  // Q15
  std::int32_t gain_right = 32768;
};

namespace {

constexpr std::uint32_t kDefaultRate = 22050;
constexpr std::uint32_t kMixBlock = 1024;  // frames mixed at a time

// The list does not own its buffers; each one takes itself out when it is destroyed.
struct Device {
  std::mutex mutex;
  bool open = false;
  bool null = false;
  bool force_null = false;
  Mixer mixer{kDefaultRate};
  std::vector<SoundBuffer*> buffers;
  // The null device's clock and how far it has mixed.
  SoundClock clock = nullptr;
  std::uint32_t last_ms = 0;
  std::uint64_t elapsed_ms = 0;
  std::uint64_t frames_mixed = 0;
  bool capture = false;
  std::vector<std::int16_t> captured;
};

// Built on first use, so it is ready even for a caller that runs during the program's static
// initialisation.
Device& Dev() {
  static Device device;
  return device;
}

std::uint32_t ReadClock(const Device& d) { return d.clock ? d.clock() : GetTickCount(); }

// elapsed_ms and frames_mixed must be cleared together. Were only the time reset, the target would
// stay below frames_mixed and the null device would mix nothing until it caught up.
void RestartClock(Device& d) {
  d.last_ms = ReadClock(d);
  d.elapsed_ms = 0;
  d.frames_mixed = 0;
}

// The null device mixes up to the clock. Called with the mutex held.
void CatchUp(Device& d) {
  if (!d.open || !d.null) return;
  const std::uint32_t now = ReadClock(d);
  // Unsigned subtraction carries over the counter's wrap: from 0xFFFFFFF0 to 5 gives 21 ms. A
  // difference of half the range or more is taken as a clock set back.
  const std::uint32_t delta = now - d.last_ms;
  if (delta >= 0x80000000u) {  // the clock went back
    RestartClock(d);
    return;
  }
  d.last_ms = now;
  d.elapsed_ms += delta;
  // Worked out from the total time rather than from each delta, so fractions are not lost. At
  // 22050 Hz, twenty steps of 1 ms reach 441 frames, where rounding each step down to 22 would
  // give 440.
  const std::uint64_t target = d.elapsed_ms * d.mixer.rate() / 1000;
  if (target <= d.frames_mixed) return;
  std::uint64_t frames = target - d.frames_mixed;
  d.frames_mixed = target;
  // Without capture no samples are needed, so the buffers are only moved on, in pieces that fit
  // the mixer's 32-bit frame count.
  if (!d.capture) {
    while (frames > 0) {
      const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, 0x40000000u));
      d.mixer.Mix(d.buffers.data(), d.buffers.size(), nullptr, n);
      frames -= n;
    }
    return;
  }
  std::int16_t block[kMixBlock * 2];
  while (frames > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, kMixBlock));
    d.mixer.Mix(d.buffers.data(), d.buffers.size(), block, n);
    d.captured.insert(d.captured.end(), block, block + n * 2);
    frames -= n;
  }
}

// The audio thread's pull.
void FillFromDevice(std::int16_t* out, std::uint32_t frames) {
  // No CatchUp here: the device's own demand for frames is the clock. The mutex is held for the
  // whole block, so other calls should keep it only briefly.
  Device& d = Dev();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.mixer.Mix(d.buffers.data(), d.buffers.size(), out, frames);
}

// Locks the device and brings the null device up to its clock.
class Guard {
 public:
  // Catching up before the caller's change makes that change take effect now; otherwise a new
  // volume or a stop would also apply to time already passed.
  Guard() : lock_(Dev().mutex) { CatchUp(Dev()); }

 private:
  std::lock_guard<std::mutex> lock_;
};

std::int32_t Q15(double gain) { return static_cast<std::int32_t>(std::lround(gain * 32768.0)); }

void UpdateGains(SoundBufferState* s) {
  const double volume = SoundGain(s->volume);
  // Pan only lowers the side it moves away from. With volume -2000 and pan 2000, the left gain is
  // 0.1 * 0.1 = 0.01, stored as 328, and the right is 0.1, stored as 3277.
  const double left = s->pan > 0 ? SoundGain(-s->pan) : 1.0;
  const double right = s->pan < 0 ? SoundGain(s->pan) : 1.0;
  s->gain_left = Q15(volume * left);
  s->gain_right = Q15(volume * right);
}

// One frame of a buffer as 16-bit left and right.
template <int Bits, int Channels>
inline void ReadFrame(const std::uint8_t* bytes, std::uint64_t frame, std::int32_t* l, std::int32_t* r) {
  if constexpr (Bits == 8) {
    // 8-bit samples are unsigned with silence at 128, so 128 becomes 0, 0 becomes -32768 and 255
    // becomes 32512. A mono sample goes to both sides.
    const std::uint8_t* p = bytes + frame * Channels;
    *l = (static_cast<std::int32_t>(p[0]) - 128) * 256;
    *r = Channels == 2 ? (static_cast<std::int32_t>(p[1]) - 128) * 256 : *l;
  } else {
    const std::uint8_t* p = bytes + frame * 2 * Channels;
    *l = static_cast<std::int16_t>(GetLE16(p));
    *r = Channels == 2 ? static_cast<std::int16_t>(GetLE16(p + 2)) : *l;
  }
}

// Mixes up to frames frames of one buffer into acc; returns false when the
// buffer played to its end (it is then stopped at 0).
template <int Bits, int Channels>
bool MixBuffer(const std::uint8_t* bytes, std::uint64_t total, SoundBufferState* s, std::uint64_t step,
               std::int32_t* acc, std::uint32_t frames) {
  // One past the last frame in the same fixed point. The caller must pass a total of at least one
  // frame, which CreateSoundBuffer ensures.
  const std::uint64_t end = total << 32;
  std::uint64_t pos = s->position;
  const std::int32_t gl = s->gain_left, gr = s->gain_right;
  for (std::uint32_t i = 0; i < frames; ++i) {
    // A position of 2.5 frames gives index 2 and a fraction of 32768 out of 65536, halfway to the
    // next frame.
    const std::uint64_t index = pos >> 32;
    const auto frac = static_cast<std::int32_t>((pos >> 16) & 0xFFFF);
    std::int32_t l0, r0, l1, r1;
    ReadFrame<Bits, Channels>(bytes, index, &l0, &r0);
    std::uint64_t next = index + 1;
    // The last frame blends into the first when looping, so the seam is smooth; otherwise it
    // blends with itself and nothing past the end is read.
    if (next >= total) next = s->looping ? 0 : index;
    ReadFrame<Bits, Channels>(bytes, next, &l1, &r1);
    const std::int32_t l = l0 + (((l1 - l0) * frac) >> 16);
    const std::int32_t r = r0 + (((r1 - r0) * frac) >> 16);
    acc[2 * i] += (l * gl) >> 15;
    acc[2 * i + 1] += (r * gr) >> 15;
    pos += step;
    if (pos >= end) {
      if (!s->looping) {
        s->playing = false;
        s->position = 0;
        return false;
      }
      // The remainder keeps the overshoot, so a loop does not slip by a fraction of a frame at
      // each turn.
      pos %= end;
    }
  }
  s->position = pos;
  return true;
}

// Advances a buffer as mixing frames frames would.
void AdvanceBuffer(std::uint64_t total, SoundBufferState* s, std::uint64_t step, std::uint32_t frames) {
  // 128 bits because a step of 4.0 over 0x40000000 frames already reaches 2 to the power 64. The
  // end is treated as in MixBuffer, so silent and audible mixing leave a buffer in the same state.
  const unsigned __int128 end = static_cast<unsigned __int128>(total) << 32;
  const unsigned __int128 pos = s->position + static_cast<unsigned __int128>(step) * frames;
  if (pos < end) {
    s->position = static_cast<std::uint64_t>(pos);
  } else if (s->looping) {
    s->position = static_cast<std::uint64_t>(pos % end);
  } else {
    s->playing = false;
    s->position = 0;
  }
}

}  // namespace

bool IsPlayableFormat(const WaveFormat& f) {
  if (f.format_tag != kWaveFormatPcm) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
  if (f.samples_per_second < kSoundFrequencyMin || f.samples_per_second > kSoundFrequencyMax) return false;
  // The derived fields must agree with the others: 16-bit stereo at 22050 Hz needs a block of 4
  // bytes and 88200 bytes a second. The mixer divides by block_align and relies on this.
  if (f.block_align != f.channels * f.bits_per_sample / 8) return false;
  return f.bytes_per_second == f.samples_per_second * f.block_align;
}

WaveFormat PcmFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
  WaveFormat f;
  f.format_tag = kWaveFormatPcm;
  f.channels = channels;
  f.samples_per_second = rate;
  f.bits_per_sample = bits;
  // Bits are rounded up to whole bytes for each channel before multiplying.
  f.block_align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
  f.bytes_per_second = rate * f.block_align;
  return f;
}

double SoundGain(std::int32_t hundredths) {
  // The lowest volume is true silence, which the formula would only approach. Between the limits,
  // -2000 hundredths of a decibel (-20 dB) gives 10 to the power -1, or 0.1.
  if (hundredths <= kSoundVolumeMin) return 0.0;
  if (hundredths >= 0) return 1.0;
  return std::pow(10.0, hundredths / 2000.0);
}

// Mixer.

void Mixer::Mix(SoundBuffer* const* buffers, std::size_t count, std::int16_t* out, std::uint32_t frames) {
  // A null output asks for the passage of time only.
  if (out == nullptr) {
    for (std::size_t k = 0; k < count; ++k) {
      SoundBuffer* b = buffers[k];
      SoundBufferState* s = b->state_;
      if (!s->playing || s->lost) continue;
      const std::uint32_t hz = s->frequency ? s->frequency : b->format_.samples_per_second;
      AdvanceBuffer(b->size_ / b->format_.block_align, s, (static_cast<std::uint64_t>(hz) << 32) / rate_, frames);
    }
    return;
  }
  // Sums are kept in 32 bits and clamped once at the end, so 30000 + 10000 - 10000 comes out as
  // 30000 instead of being clipped on the way.
  std::int32_t acc[kMixBlock * 2];
  while (frames > 0) {
    const std::uint32_t n = std::min(frames, kMixBlock);
    std::memset(acc, 0, sizeof(std::int32_t) * n * 2);
    for (std::size_t k = 0; k < count; ++k) {
      SoundBuffer* b = buffers[k];
      SoundBufferState* s = b->state_;
      if (!s->playing || s->lost) continue;
      const std::uint32_t hz = s->frequency ? s->frequency : b->format_.samples_per_second;
      // Source frames for each output frame: 11025 Hz into 22050 Hz gives 0x80000000, half a
      // frame. It is worked out anew for each block, so a change of either rate takes effect
      // without touching the position.
      const std::uint64_t step = (static_cast<std::uint64_t>(hz) << 32) / rate_;
      const std::uint64_t total = b->size_ / b->format_.block_align;
      const std::uint8_t* bytes = b->bytes_.data();
      // Bit 1 is set for 16-bit samples and bit 0 for stereo. IsPlayableFormat admits only these
      // four kinds, so the default case is 16-bit stereo.
      const int kind = (b->format_.bits_per_sample == 16 ? 2 : 0) + (b->format_.channels == 2 ? 1 : 0);
      switch (kind) {
        case 0:
          MixBuffer<8, 1>(bytes, total, s, step, acc, n);
          break;
        case 1:
          MixBuffer<8, 2>(bytes, total, s, step, acc, n);
          break;
        case 2:
          MixBuffer<16, 1>(bytes, total, s, step, acc, n);
          break;
        default:
          MixBuffer<16, 2>(bytes, total, s, step, acc, n);
          break;
      }
    }
    for (std::uint32_t i = 0; i < n * 2; ++i) out[i] = static_cast<std::int16_t>(std::clamp(acc[i], -32768, 32767));
    out += n * 2;
    frames -= n;
  }
}

// Buffers.

SoundBuffer::SoundBuffer(const WaveFormat& format, std::uint32_t size, std::uint32_t caps)
    : format_(format), size_(size), caps_(caps), bytes_(size, format.bits_per_sample == 8 ? 0x80 : 0),
      state_(new SoundBufferState()) {}

SoundBuffer::~SoundBuffer() {
  {
    // The buffer leaves the list under the mutex before its state is freed; otherwise the audio
    // thread could be mixing it.
    std::lock_guard<std::mutex> lock(Dev().mutex);
    auto& list = Dev().buffers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  delete state_;
}

bool SoundBuffer::GetStatus(std::uint32_t* status) {
  Guard guard;
  if (status == nullptr) return false;
  *status = 0;
  // Lost is reported alone, without the playing or looping flags.
  if (state_->lost) {
    *status = kSoundLost;
    return true;
  }
  if (state_->playing) *status = kSoundPlaying | (state_->looping ? kSoundLooping : 0);
  return true;
}

bool SoundBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) {
  Guard guard;
  if (state_->lost) return false;
  // A byte offset of whole frames: frame 100 of 16-bit stereo is byte 400. While playing, the
  // write cursor is 404, wrapping to 0 after the last frame.
  const auto at = static_cast<std::uint32_t>((state_->position >> 32) * format_.block_align);
  if (play) *play = at;
  // The mixer has read the frame under the play cursor when it is playing.
  if (write) *write = state_->playing ? (at + format_.block_align) % size_ : at;
  return true;
}

bool SoundBuffer::SetCurrentPosition(std::uint32_t position) {
  Guard guard;
  if (state_->lost || position >= size_) return false;
  // Rounded down to a frame, so byte 403 of a 16-bit stereo buffer sets frame 100; the fraction is
  // dropped.
  state_->position = static_cast<std::uint64_t>(position / format_.block_align) << 32;
  return true;
}

bool SoundBuffer::Lock(std::uint32_t offset, std::uint32_t n, void** part1, std::uint32_t* size1, void** part2,
                       std::uint32_t* size2) {
  Guard guard;
  if (state_->lost || n == 0 || n > size_ || offset >= size_ || part1 == nullptr || size1 == nullptr) return false;
  // A range past the end continues at the start: in 1000 bytes, offset 900 and length 300 give 100
  // bytes there and 200 from the beginning. Such a range fails when the caller passes no second
  // part.
  const std::uint32_t first = std::min(n, size_ - offset);
  *part1 = bytes_.data() + offset;
  *size1 = first;
  if (part2) *part2 = first < n ? bytes_.data() : nullptr;
  if (size2) *size2 = n - first;
  if (first < n && (part2 == nullptr || size2 == nullptr)) return false;
  return true;
}

bool SoundBuffer::Unlock(void* part1, std::uint32_t size1, void* part2, std::uint32_t size2) {
  Guard guard;
  // The data is already in the buffer, so only the parts are checked to lie inside it. A null part
  // must have size 0.
  const auto inside = [&](void* p, std::uint32_t n) {
    if (p == nullptr) return n == 0;
    const auto* q = static_cast<std::uint8_t*>(p);
    return q >= bytes_.data() && n <= size_ && static_cast<std::uint32_t>(q - bytes_.data()) <= size_ - n;
  };
  return !state_->lost && inside(part1, size1) && inside(part2, size2);
}

bool SoundBuffer::Play(bool looping) {
  Guard guard;
  if (state_->lost) return false;
  // Playing goes on from the present position; Stop leaves that where it is, and only a sound that
  // runs out returns to 0 by itself.
  state_->playing = true;
  state_->looping = looping;
  return true;
}

bool SoundBuffer::Stop() {
  Guard guard;
  state_->playing = false;
  return true;
}

bool SoundBuffer::SetVolume(std::int32_t hundredths) {
  Guard guard;
  if (!(caps_ & kSoundCtrlVolume) || hundredths < kSoundVolumeMin || hundredths > 0) return false;
  state_->volume = hundredths;
  UpdateGains(state_);
  return true;
}

bool SoundBuffer::GetVolume(std::int32_t* hundredths) {
  Guard guard;
  if (!(caps_ & kSoundCtrlVolume) || hundredths == nullptr) return false;
  *hundredths = state_->volume;
  return true;
}

bool SoundBuffer::SetPan(std::int32_t hundredths) {
  Guard guard;
  if (!(caps_ & kSoundCtrlPan) || hundredths < kSoundPanLeft || hundredths > kSoundPanRight) return false;
  state_->pan = hundredths;
  UpdateGains(state_);
  return true;
}

bool SoundBuffer::GetPan(std::int32_t* hundredths) {
  Guard guard;
  if (!(caps_ & kSoundCtrlPan) || hundredths == nullptr) return false;
  *hundredths = state_->pan;
  return true;
}

bool SoundBuffer::SetFrequency(std::uint32_t hz) {
  Guard guard;
  if (!(caps_ & kSoundCtrlFrequency)) return false;
  if (hz != 0 && (hz < kSoundFrequencyMin || hz > kSoundFrequencyMax)) return false;
  // 0 is stored as it is and means the format's own rate, which GetFrequency then reports in its
  // place.
  state_->frequency = hz;
  return true;
}

bool SoundBuffer::GetFrequency(std::uint32_t* hz) {
  Guard guard;
  if (!(caps_ & kSoundCtrlFrequency) || hz == nullptr) return false;
  *hz = state_->frequency ? state_->frequency : format_.samples_per_second;
  return true;
}

bool SoundBuffer::Restore() {
  Guard guard;
  if (state_->lost) {
    state_->lost = false;
    // The old contents are gone: the buffer comes back silent (0x80 for 8 bits), stopped and at
    // its start, and its owner has to fill it and play it again.
    state_->position = 0;
    std::fill(bytes_.begin(), bytes_.end(), format_.bits_per_sample == 8 ? 0x80 : 0);
  }
  return true;
}

// The device.

bool OpenSoundDevice() {
  Device& d = Dev();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.open) return true;
  }
  // Opened without the lock: the audio thread may start pulling at once.
  const bool sdl = !d.force_null && detail::SdlAudioOpen(d.mixer.rate(), FillFromDevice);
  // Opening succeeds even when SDL cannot be opened: the null device takes over. Samples captured
  // in an earlier session are dropped, and the clock starts from here.
  std::lock_guard<std::mutex> lock(d.mutex);
  d.open = true;
  d.null = !sdl;
  d.captured.clear();
  RestartClock(d);
  return true;
}

void CloseSoundDevice() {
  Device& d = Dev();
  bool sdl = false;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.open) return;
    sdl = !d.null;
    d.open = false;
  }
  // FillFromDevice takes the mutex, so a close that waits for the audio thread would never return
  // if it were held here.
  if (sdl) detail::SdlAudioClose();
  std::lock_guard<std::mutex> lock(d.mutex);
  // Buffers still held by their owners stay valid but no longer play.
  for (SoundBuffer* b : d.buffers) b->state_->playing = false;
  // A rate chosen by SetPrimaryFormat does not outlast the device.
  d.mixer.set_rate(kDefaultRate);
  d.null = false;
}

bool SoundDeviceIsOpen() {
  std::lock_guard<std::mutex> lock(Dev().mutex);
  return Dev().open;
}

bool SoundDeviceIsNull() {
  std::lock_guard<std::mutex> lock(Dev().mutex);
  return Dev().open && Dev().null;
}

bool GetPrimaryFormat(WaveFormat* out) {
  Guard guard;
  if (!Dev().open || out == nullptr) return false;
  *out = PcmFormat(Dev().mixer.rate(), 16, 2);
  return true;
}

bool SetPrimaryFormat(const WaveFormat& wanted) {
  Device& d = Dev();
  // Only the rate of the wanted format is used, held between 8000 and 96000; output stays 16-bit
  // stereo, as GetPrimaryFormat reports.
  const std::uint32_t rate = std::clamp<std::uint32_t>(wanted.samples_per_second, 8000, 96000);
  bool reopen = false;
  {
    Guard guard;
    if (!d.open) return false;
    if (rate == d.mixer.rate()) return true;
    reopen = !d.null;
    if (!reopen) {
      d.mixer.set_rate(rate);
      // The Guard has already mixed up to now at the old rate. Without the restart, all the time
      // since opening would be counted again at the new one.
      RestartClock(d);
      return true;
    }
  }
  // The SDL device is opened again at the new rate, without the lock.
  detail::SdlAudioClose();
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    // Set before reopening, because the first pull may come at once and must already step at the
    // new rate.
    d.mixer.set_rate(rate);
  }
  ok = detail::SdlAudioOpen(rate, FillFromDevice);
  std::lock_guard<std::mutex> lock(d.mutex);
  if (!ok) {  // carry on silent, keeping time
    d.null = true;
    RestartClock(d);
  }
  return true;
}

SoundBuffer* CreateSoundBuffer(const WaveFormat& format, std::uint32_t size, std::uint32_t caps) {
  // A size of whole frames, at least one, is what the mixer's end and loop arithmetic depends on:
  // 1002 bytes of 16-bit stereo are refused.
  if (!IsPlayableFormat(format) || size == 0 || size % format.block_align != 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(Dev().mutex);
    if (!Dev().open) return nullptr;
  }
  // Allocated and filled with silence outside the mutex, so the audio thread does not wait for it.
  auto* b = new SoundBuffer(format, size, caps);
  Guard guard;
  Dev().buffers.push_back(b);
  return b;
}

void ReleaseSoundBuffer(SoundBuffer* buffer) { delete buffer; }

void SetSoundClock(SoundClock clock) {
  // The Guard catches up on the old clock before the new one is installed; the restart then keeps
  // the gap between the two from counting as time played.
  Guard guard;
  Dev().clock = clock;
  RestartClock(Dev());
}

void NullSoundCapture(bool on) {
  Guard guard;
  // Frames up to this moment were mixed under the old setting, so capture begins exactly here.
  Dev().capture = on;
  if (!on) Dev().captured.clear();
}

std::vector<std::int16_t> NullSoundTakeCaptured() {
  Guard guard;
  std::vector<std::int16_t> out;
  // The samples, left and right in turn, run up to the present clock, and the swap leaves the
  // store empty for the next call.
  out.swap(Dev().captured);
  return out;
}

void NullSoundLoseBuffers() {
  Guard guard;
  // Does nothing with SDL or with no device open.
  if (!Dev().null) return;
  for (SoundBuffer* b : Dev().buffers) {
    b->state_->lost = true;
    b->state_->playing = false;
  }
}

void ForceNullSoundDevice(bool force) {
  std::lock_guard<std::mutex> lock(Dev().mutex);
  // Read by the next OpenSoundDevice; a device already open is not changed.
  Dev().force_null = force;
}

}  // namespace plat
