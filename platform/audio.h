// The sound device: sound buffers with the laws the engine's streams rely on
// (ring memory locked in two parts, play and write cursors, play once or
// looped, volume and pan in hundredths of a decibel, a frequency per buffer),
// mixed by our own mixer into 16-bit stereo at the device's rate.
//
// Two devices: the SDL2 audio device, mixed on SDL's audio thread, and a null
// device (no audio, or SDL's dummy driver) that mixes on the calling thread as
// far as the sound clock has come, so positions follow the engine's clock
// exactly and tests can read the mixed samples.
//
// Locking: one mutex guards every buffer's state and the list of playing
// buffers. The mixer holds it only while it mixes one block; no call made
// with it held ever waits for the mixer thread (the device is opened, paused
// and closed without it).
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

// A PCM format (the leading fields of a wave "fmt " chunk).
struct WaveFormat {
  std::uint16_t format_tag = 0;  // 1: PCM
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
};
constexpr std::uint16_t kWaveFormatPcm = 1;

// A format the mixer can play: PCM, 1 or 2 channels of 8 or 16 bits, block
// align and bytes per second that follow, a rate of 100-100000 Hz.
bool IsPlayableFormat(const WaveFormat& f);
// PCM with the given layout; block align and bytes per second follow.
WaveFormat PcmFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels);

// Buffer capabilities asked for at creation.
constexpr std::uint32_t kSoundCtrlVolume = 0x1;
constexpr std::uint32_t kSoundCtrlPan = 0x2;
constexpr std::uint32_t kSoundCtrlFrequency = 0x4;
constexpr std::uint32_t kSoundCtrl3D = 0x8;  // plays centred: no pan

// Status bits.
constexpr std::uint32_t kSoundPlaying = 0x1;
constexpr std::uint32_t kSoundLost = 0x2;
constexpr std::uint32_t kSoundLooping = 0x4;

// Volume and pan limits, hundredths of a decibel.
constexpr std::int32_t kSoundVolumeMin = -10000;  // silence
constexpr std::int32_t kSoundPanLeft = -10000;    // right channel silent
constexpr std::int32_t kSoundPanRight = 10000;    // left channel silent
constexpr std::uint32_t kSoundFrequencyMin = 100;
constexpr std::uint32_t kSoundFrequencyMax = 100000;

// The gain of an attenuation in hundredths of a decibel (0 or below):
// 10^(h / 2000); -10000 is silence.
double SoundGain(std::int32_t hundredths);

struct SoundBufferState;

class SoundBuffer {
 public:
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  const WaveFormat& format() const { return format_; }
  std::uint32_t size() const { return size_; }
  std::uint32_t caps() const { return caps_; }

  // Status bits (kSoundPlaying, kSoundLooping, kSoundLost).
  bool GetStatus(std::uint32_t* status);
  // The play cursor (the next byte the mixer reads) and the write cursor (the
  // first byte that is safe to write: the mixer has read everything before it).
  bool GetCurrentPosition(std::uint32_t* play, std::uint32_t* write);
  // Moves the play cursor (rounded down to a whole block); false beyond the end.
  bool SetCurrentPosition(std::uint32_t position);
  // The bytes from offset for n bytes, in two parts around the ring's end
  // (the second empty when none is needed); false when n is 0 or above the
  // size, or the offset is outside the buffer.
  bool Lock(std::uint32_t offset, std::uint32_t n, void** part1, std::uint32_t* size1, void** part2,
            std::uint32_t* size2);
  bool Unlock(void* part1, std::uint32_t size1, void* part2, std::uint32_t size2);
  bool Play(bool looping);
  bool Stop();
  // -10000..0; false without kSoundCtrlVolume or out of range.
  bool SetVolume(std::int32_t hundredths);
  bool GetVolume(std::int32_t* hundredths);
  // -10000..10000; false without kSoundCtrlPan (3D buffers have none).
  bool SetPan(std::int32_t hundredths);
  bool GetPan(std::int32_t* hundredths);
  // 100..100000 Hz, or 0 for the format's own rate.
  bool SetFrequency(std::uint32_t hz);
  bool GetFrequency(std::uint32_t* hz);
  // A lost buffer's memory is given back (its contents must be written again).
  bool Restore();

 private:
  friend SoundBuffer* CreateSoundBuffer(const WaveFormat&, std::uint32_t, std::uint32_t);
  friend class Mixer;
  friend void CloseSoundDevice();
  friend void NullSoundLoseBuffers();
  SoundBuffer(const WaveFormat& format, std::uint32_t size, std::uint32_t caps);

  WaveFormat format_;
  std::uint32_t size_;
  std::uint32_t caps_;
  std::vector<std::uint8_t> bytes_;
  SoundBufferState* state_;
};

// The device. Open picks SDL2's audio device unless SDL has none (or only its
// dummy driver), else the null device; false only when neither can be had.
bool OpenSoundDevice();
void CloseSoundDevice();
bool SoundDeviceIsOpen();
bool SoundDeviceIsNull();

// The primary format: 16-bit stereo at the mixing rate. Setting it takes the
// rate (8000-96000 Hz); bits and channels stay as the mixer makes them.
bool GetPrimaryFormat(WaveFormat* out);
bool SetPrimaryFormat(const WaveFormat& wanted);

// A silent buffer, stopped at 0; null without a device, for a format the
// mixer cannot play or a size that is not a whole number of blocks (or 0).
SoundBuffer* CreateSoundBuffer(const WaveFormat& format, std::uint32_t size, std::uint32_t caps);
void ReleaseSoundBuffer(SoundBuffer* buffer);

// The null device's clock: milliseconds, wrapping at 2^32; the device mixes up
// to the time it reads at every buffer call. A clock that goes back restarts
// from its new value. Null restores the platform tick count.
using SoundClock = std::uint32_t (*)();
void SetSoundClock(SoundClock clock);

// Null device: while capturing, every mixed frame (left, right) is appended;
// Take returns them and empties the store.
void NullSoundCapture(bool on);
std::vector<std::int16_t> NullSoundTakeCaptured();
// Null device: marks every buffer lost, as a device that was taken away.
void NullSoundLoseBuffers();
// For tests: forces the null device at the next open, whatever SDL offers.
void ForceNullSoundDevice(bool force);

// The mixer on its own, for the device backends and the benchmark: mixes
// the given buffers' next frames into out (frames x 2 samples, interleaved
// left, right), advancing their positions.
class Mixer {
 public:
  explicit Mixer(std::uint32_t rate) : rate_(rate) {}
  std::uint32_t rate() const { return rate_; }
  void set_rate(std::uint32_t rate) { rate_ = rate; }
  // out may be null: positions advance and nothing is mixed.
  void Mix(SoundBuffer* const* buffers, std::size_t count, std::int16_t* out, std::uint32_t frames);

 private:
  std::uint32_t rate_;
};

}  // namespace plat
