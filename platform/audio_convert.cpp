/*
 * PCM sound is converted block by block: Decode turns a source block into a 16-bit left and right
 * pair, and Encode writes the pair in the output layout. At equal rates Convert does just this;
 * otherwise it interpolates between the last source frame and the next. That frame and the phase
 * between the two carry over from call to call, so a stream can arrive in pieces. GSM on either
 * side goes to a separate converter.
 */
#include "platform/audio_convert.h"

#include <algorithm>

#include "platform/bytes.h"

namespace plat {

namespace {

bool KnownSource(const WaveFormat& f) {
  if (f.format_tag != kWaveFormatPcm || f.channels < 1 || f.channels > 8) return false;
  if (f.bits_per_sample < 1 || f.bits_per_sample > 32 || f.samples_per_second == 0) return false;
  const std::uint32_t container = (f.bits_per_sample + 7u) / 8u;
  return f.block_align == f.channels * container;
}

}  // namespace

std::unique_ptr<AudioConverter> AudioConverter::Open(const WaveFormat& source, const WaveFormat& output) {
  if (source.format_tag == kWaveFormatGsm610 || output.format_tag == kWaveFormatGsm610) return OpenGsm(source, output);
  if (!KnownSource(source) || !IsPlayableFormat(output)) return nullptr;
  return std::unique_ptr<AudioConverter>(new AudioConverter(source, output));
}

// The step is fixed point with 32 fraction bits: 22050 Hz to 44100 Hz gives 2^31, half a source
// frame per output frame.
AudioConverter::AudioConverter(const WaveFormat& source, const WaveFormat& output)
    : source_(source), output_(output), container_((source.bits_per_sample + 7u) / 8u),
      step_((static_cast<std::uint64_t>(source.samples_per_second) << 32) / output.samples_per_second) {}

void AudioConverter::Reset() {
  phase_ = 0;
  have_previous_ = false;
}

// One source block as 16-bit left and right (mono: the same twice; more than
// two channels: the first two).
void AudioConverter::Decode(const std::uint8_t* block, std::int32_t* frame) const {
  const auto sample = [&](int channel) {
    const std::uint8_t* p = block + channel * container_;
    // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
    if (container_ == 1) return (static_cast<std::int32_t>(p[0]) - 128) * 256;
    // The top two bytes of a little-endian signed sample.
    return static_cast<std::int32_t>(static_cast<std::int16_t>(GetLE16(p + container_ - 2)));
  };
  frame[0] = sample(0);
  frame[1] = source_.channels >= 2 ? sample(1) : frame[0];
}

void AudioConverter::Encode(const std::int32_t* frame, std::uint8_t* out) const {
  std::int32_t v[2] = {frame[0], frame[1]};
  if (output_.channels == 1) v[0] = (frame[0] + frame[1]) / 2;
  for (int c = 0; c < output_.channels; ++c) {
    if (output_.bits_per_sample == 8) {
      out[c] = static_cast<std::uint8_t>((v[c] >> 8) + 128);
    } else {
      out[2 * c] = static_cast<std::uint8_t>(v[c]);
      out[2 * c + 1] = static_cast<std::uint8_t>(v[c] >> 8);
    }
  }
}

bool AudioConverter::Convert(const std::uint8_t* in, std::uint32_t n, std::uint8_t* out, std::uint32_t capacity,
                             std::uint32_t flags, std::uint32_t* consumed, std::uint32_t* produced) {
  *consumed = 0;
  *produced = 0;
  const std::uint32_t out_block = output_.block_align;
  if (capacity < out_block) return false;
  if (flags & kConvertStart) Reset();
  const std::uint32_t blocks = n / source_.block_align;
  std::uint32_t used = 0, made = 0;
  const auto room = [&] { return capacity - made >= out_block; };

  if (source_.samples_per_second == output_.samples_per_second) {
    // Same rate: block for block.
    for (; used < blocks && room(); ++used, made += out_block) {
      std::int32_t frame[2];
      Decode(in + static_cast<std::size_t>(used) * source_.block_align, frame);
      Encode(frame, out + made);
    }
  } else {
    // Each source frame closes the span from the carried frame to it; the
    // output frames that fall inside the span are interpolated.
    for (; used < blocks; ++used) {
      std::int32_t frame[2];
      Decode(in + static_cast<std::size_t>(used) * source_.block_align, frame);
      // The first frame opens a span but closes none, so it is consumed without output.
      if (!have_previous_) {
        previous_[0] = frame[0];
        previous_[1] = frame[1];
        have_previous_ = true;
        phase_ = 0;
        continue;
      }
      bool full = false;
      while (phase_ < (1ull << 32)) {
        // A block cut short here is not counted as consumed, and phase_ keeps its place: the
        // caller must pass the block again, and the span resumes where it stopped.
        if (!room()) {
          full = true;
          break;
        }
        // Halfway from 0 to 1000, frac is 32768 and the result 500. The product needs 64 bits, as
        // a full-scale difference times the fraction overflows 32.
        const auto frac = static_cast<std::int64_t>(phase_ >> 16);
        std::int32_t mixed[2];
        for (int c = 0; c < 2; ++c)
          mixed[c] = previous_[c] + static_cast<std::int32_t>(((frame[c] - previous_[c]) * frac) >> 16);
        Encode(mixed, out + made);
        made += out_block;
        phase_ += step_;
      }
      if (full) break;
      // When the rate goes down, a whole frame or more may remain: from 44100 Hz to 22050 Hz the
      // step is 2.0, so the next span yields nothing.
      phase_ -= 1ull << 32;
      previous_[0] = frame[0];
      previous_[1] = frame[1];
    }
    // The carried frame has no successor to close its span, so it is written as it is. Without
    // room it stays carried, and another call with the end flag and no input writes it.
    if ((flags & kConvertEnd) && used == blocks && have_previous_ && room()) {
      Encode(previous_, out + made);
      made += out_block;
      Reset();
    }
  }
  *consumed = used * source_.block_align;
  *produced = made;
  return true;
}

}  // namespace plat
