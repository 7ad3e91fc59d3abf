// Decoding what players see and hear: one frame of an intro-sized MS Video 1
// stream decoded and copied to a 16-bit screen, and one second of voice
// compressed and expanded again through GSM 6.10.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio_convert.h"
#include "platform/video_codec.h"

namespace {

// Measures two codecs on made-up input. The video benchmark encodes thirty frames beforehand and
// times only decoding and presenting them in a cycle, while the voice benchmark times both
// directions together with opening the converters.
constexpr int kW = 400, kH = 300;

void BM_DecodeMsVideo1Frame(benchmark::State& state) {
  auto encoder = plat::VideoEncoder::OpenMsVideo1(kW, kH, 15, 15);
  std::vector<std::vector<std::uint8_t>> chunks;
  std::vector<bool> keys;
  std::vector<std::uint8_t> rgb(kW * kH * 3);
  for (int f = 0; f < 30; ++f) {
    for (int i = 0; i < kW * kH; ++i) {
      // The ramp moves by four pixels a frame, so successive frames differ. Values wrap at 256:
      // column 300 of frame 0 gives 44.
      rgb[3 * i] = static_cast<std::uint8_t>(i % kW + f * 4);
      rgb[3 * i + 1] = static_cast<std::uint8_t>(i / kW);
      rgb[3 * i + 2] = static_cast<std::uint8_t>(f * 8);
    }
    std::vector<std::uint8_t> out;
    bool key = false;
    encoder->Encode(rgb.data(), &out, &key);
    // Chunks and key flags share an index and stay in encoding order, since a frame may build on
    // the one before it.
    chunks.push_back(out);
    keys.push_back(key);
  }
  plat::VideoStreamFormat format{plat::VideoEncoder::kHandler, plat::VideoEncoder::kHandler, kW, kH, 16, {}};
  auto decoder = plat::VideoDecoder::Open(format);
  std::vector<std::uint16_t> screen(800 * 600);
  // A row is 1600 bytes, 800 pixels of two bytes, with the masks of RGB 565.
  plat::FrameTarget t{reinterpret_cast<std::uint8_t*>(screen.data()), 1600, 800, 600, 16, 0xF800, 0x07E0, 0x001F};
  std::size_t f = 0;
  for (auto _ : state) {
    decoder->Decode(chunks[f].data(), chunks[f].size(), keys[f], false);
    // Centres the picture: (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150.
    decoder->Present(t, 200, 150);
    benchmark::DoNotOptimize(screen.data());
    f = (f + 1) % chunks.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeMsVideo1Frame);

void BM_GsmSecondOfVoice(benchmark::State& state) {
  const plat::WaveFormat pcm = plat::PcmFormat(11025, 8, 1);
  const plat::WaveFormat gsm = plat::GsmFormat(11025);
  std::vector<std::uint8_t> speech(11025);
  // A tone of about 439 Hz that stays between 48 and 208, inside the unsigned byte range around
  // its midpoint 128.
  for (std::size_t i = 0; i < speech.size(); ++i)
    speech[i] = static_cast<std::uint8_t>(128 + 80 * std::sin(static_cast<double>(i) * 0.25));
  // Room to spare: 35 GSM blocks of 65 bytes hold the second in 2,275 bytes and expand to 11,200
  // samples.
  std::vector<std::uint8_t> packed(4096), back(16384);
  for (auto _ : state) {
    auto enc = plat::AudioConverter::Open(pcm, gsm);
    auto dec = plat::AudioConverter::Open(gsm, pcm);
    std::uint32_t used = 0, made = 0, used2 = 0, made2 = 0;
    enc->Convert(speech.data(), static_cast<std::uint32_t>(speech.size()), packed.data(),
                 static_cast<std::uint32_t>(packed.size()), plat::kConvertEnd, &used, &made);
    // Only the bytes the encoder made are expanded, not the whole buffer.
    dec->Convert(packed.data(), made, back.data(), static_cast<std::uint32_t>(back.size()), 0, &used2, &made2);
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_GsmSecondOfVoice);

}  // namespace

BENCHMARK_MAIN();
