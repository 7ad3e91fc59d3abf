// GSM 6.10 (the wave form: two frames of 160 samples in 65 bytes) through
// libgsm, on either side of the PCM converter.
#include <gsm.h>

#include <cstring>
#include <vector>

#include "platform/audio_convert.h"

namespace plat {

// With 320 samples in a block, 8000 samples a second make 8000 * 65 / 320 = 1625 bytes a second.
// Multiplying before dividing leaves a single rounding down at the end: 11025 samples a second
// give 2239.
WaveFormat GsmFormat(std::uint32_t samples_per_second) {
  WaveFormat f;
  f.format_tag = kWaveFormatGsm610;
  f.channels = 1;
  f.samples_per_second = samples_per_second;
  f.bytes_per_second = samples_per_second * kGsmBlockBytes / kGsmBlockSamples;
  f.block_align = static_cast<std::uint16_t>(kGsmBlockBytes);
  // A sample takes 1.625 bits on average, which no whole number can state, so the field is 0.
  f.bits_per_sample = 0;
  return f;
}

namespace {

WaveFormat Pcm16Mono(std::uint32_t rate) {
  WaveFormat f;
  f.format_tag = kWaveFormatPcm;
  f.channels = 1;
  f.samples_per_second = rate;
  f.bytes_per_second = rate * 2;
  f.block_align = 2;
  f.bits_per_sample = 16;
  return f;
}

bool SaneGsm(const WaveFormat& f) {
  return f.format_tag == kWaveFormatGsm610 && f.channels == 1 && f.samples_per_second >= 4000 &&
         f.samples_per_second <= 48000 && f.block_align == kGsmBlockBytes;
}

// Owns one libgsm handle. The codec's state carries over from frame to frame, so a stream needs a
// handle of its own and its blocks in order. Copying is deleted because two owners would destroy
// the same handle.
class GsmState {
 public:
  GsmState() { Reset(); }
  ~GsmState() {
    if (g_) gsm_destroy(g_);
  }
  GsmState(const GsmState&) = delete;
  GsmState& operator=(const GsmState&) = delete;
  // Starts the codec afresh by replacing the handle. If gsm_create fails, g_ stays null and ok()
  // turns false; Encode and Decode must not be called then.
  void Reset() {
    if (g_) gsm_destroy(g_);
    g_ = gsm_create();
    int one = 1;
    // The option belongs to the handle, so a new one needs it again; without it libgsm writes
    // separate 33-byte frames.
    if (g_) gsm_option(g_, GSM_OPT_WAV49, &one);
  }
  bool ok() const { return g_ != nullptr; }
  void Encode(std::int16_t* samples, std::uint8_t* block) {
    gsm_encode(g_, samples, block);
    // A frame is 260 bits, or 32 and a half bytes. The first call writes 32 bytes and holds the
    // last four bits in the handle; the second puts them before its own and writes 33.
    gsm_encode(g_, samples + 160, block + 32);
  }
  bool Decode(const std::uint8_t* block, std::int16_t* samples) {
    // libgsm reads the frames in place but takes them as writable bytes.
    std::uint8_t copy[kGsmBlockBytes];
    std::memcpy(copy, block, kGsmBlockBytes);
    // Reading splits the block the other way round: the first call takes 33 bytes and keeps the
    // unused half byte for the second, which takes the last 32.
    return gsm_decode(g_, copy, samples) == 0 && gsm_decode(g_, copy + 33, samples + 160) == 0;
  }

 private:
  gsm g_ = nullptr;
};

// Pcm -> 16-bit mono at the codec's rate -> GSM blocks.
class GsmEncoder final : public AudioConverter {
 public:
  GsmEncoder(const WaveFormat& source, const WaveFormat& output, std::unique_ptr<AudioConverter> pcm)
      : AudioConverter(source, output), pcm_(std::move(pcm)) {}
  bool ok() const { return gsm_.ok(); }
  void Reset() override {
    pcm_->Reset();
    gsm_.Reset();
    pending_.clear();
  }
  bool Convert(const std::uint8_t* in, std::uint32_t n, std::uint8_t* out, std::uint32_t capacity, std::uint32_t flags,
               std::uint32_t* consumed, std::uint32_t* produced) override {
    *consumed = 0;
    *produced = 0;
    if (capacity < kGsmBlockBytes || !gsm_.ok()) return false;
    if (flags & kConvertStart) Reset();
    const std::uint32_t blocks = capacity / kGsmBlockBytes;
    // Asks pcm_ for no more samples than fit in out once encoded: a capacity of 200 holds 3
    // blocks, so 960 samples, and with 100 pending the buffer is 860 * 2 = 1720 bytes.
    const std::size_t wanted = static_cast<std::size_t>(blocks) * kGsmBlockSamples;
    if (pending_.size() < wanted && n > 0) {
      std::vector<std::uint8_t> pcm((wanted - pending_.size()) * 2);
      std::uint32_t used = 0, made = 0;
      // Only the end flag is passed on, since Reset has already restarted pcm_ for a start.
      if (!pcm_->Convert(in, n, pcm.data(), static_cast<std::uint32_t>(pcm.size()), flags & kConvertEnd, &used,
                         &made) &&
          pcm.size() >= 2)
        return false;
      for (std::uint32_t i = 0; i + 1 < made; i += 2)
        pending_.push_back(static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8)));
      *consumed = used;
    }
    // At the end of the stream a partial block is filled up with silence, as the codec takes only
    // whole ones: 400 samples become 640.
    if ((flags & kConvertEnd) && !pending_.empty() && pending_.size() % kGsmBlockSamples)
      pending_.resize((pending_.size() / kGsmBlockSamples + 1) * kGsmBlockSamples, 0);
    std::size_t taken = 0;
    while (pending_.size() - taken >= kGsmBlockSamples && *produced + kGsmBlockBytes <= capacity) {
      gsm_.Encode(pending_.data() + taken, out + *produced);
      taken += kGsmBlockSamples;
      *produced += kGsmBlockBytes;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
    return true;
  }

 private:
  std::unique_ptr<AudioConverter> pcm_;
  GsmState gsm_;
  // Samples short of a whole block, kept for the next call.
  std::vector<std::int16_t> pending_;
};

// GSM blocks -> 16-bit mono at the codec's rate -> the wanted PCM.
class GsmDecoder final : public AudioConverter {
 public:
  GsmDecoder(const WaveFormat& source, const WaveFormat& output, std::unique_ptr<AudioConverter> pcm)
      : AudioConverter(source, output), pcm_(std::move(pcm)), out_block_(output.block_align) {}
  bool ok() const { return gsm_.ok(); }
  void Reset() override {
    pcm_->Reset();
    gsm_.Reset();
    decoded_.clear();
  }
  bool Convert(const std::uint8_t* in, std::uint32_t n, std::uint8_t* out, std::uint32_t capacity, std::uint32_t flags,
               std::uint32_t* consumed, std::uint32_t* produced) override {
    *consumed = 0;
    *produced = 0;
    if (capacity < out_block_ || !gsm_.ok()) return false;
    if (flags & kConvertStart) Reset();
    for (;;) {
      if (!decoded_.empty()) {
        std::uint32_t used = 0, made = 0;
        // Earlier samples go out before another block is decoded, which keeps the order and leaves
        // the input unconsumed while out is full.
        if (!pcm_->Convert(decoded_.data(), static_cast<std::uint32_t>(decoded_.size()), out + *produced,
                           capacity - *produced, 0, &used, &made))
          break;  // out is full
        decoded_.erase(decoded_.begin(), decoded_.begin() + used);
        *produced += made;
        if (!decoded_.empty()) break;
      }
      // A partial block at the end of the input is not consumed; the caller sees that from
      // *consumed.
      if (n - *consumed < kGsmBlockBytes) break;
      std::int16_t samples[kGsmBlockSamples];
      // A block the codec cannot read plays as silence.
      if (!gsm_.Decode(in + *consumed, samples)) std::memset(samples, 0, sizeof samples);
      *consumed += kGsmBlockBytes;
      // Low byte first, the layout of 16-bit PCM that pcm_ reads.
      for (std::int16_t s : samples) {
        decoded_.push_back(static_cast<std::uint8_t>(s));
        decoded_.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
      }
    }
    return true;
  }

 private:
  std::unique_ptr<AudioConverter> pcm_;
  std::uint32_t out_block_;
  GsmState gsm_;
  // Holds at most one block's 640 bytes, because the next is decoded only once this is empty.
  std::vector<std::uint8_t> decoded_;
};

}  // namespace

// Exactly one side must be GSM and the other PCM; other pairs give null, as does a PCM conversion
// that Open refuses or a codec that cannot be created.
std::unique_ptr<AudioConverter> AudioConverter::OpenGsm(const WaveFormat& source, const WaveFormat& output) {
  if (SaneGsm(output) && source.format_tag == kWaveFormatPcm) {
    auto pcm = Open(source, Pcm16Mono(output.samples_per_second));
    if (!pcm) return nullptr;
    auto c = std::make_unique<GsmEncoder>(source, output, std::move(pcm));
    if (!c->ok()) return nullptr;
    return c;
  }
  if (SaneGsm(source) && output.format_tag == kWaveFormatPcm) {
    auto pcm = Open(Pcm16Mono(source.samples_per_second), output);
    if (!pcm) return nullptr;
    auto c = std::make_unique<GsmDecoder>(source, output, std::move(pcm));
    if (!c->ok()) return nullptr;
    return c;
  }
  return nullptr;
}

}  // namespace plat
