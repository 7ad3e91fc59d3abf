// Mixing: 32 looping buffers of mixed formats, volumes, pans and frequencies
// into one second of 16-bit stereo at 22050 Hz, in the device's 512-frame
// blocks. "cpu_per_audio_second" is the CPU time one second of sound takes
// (20ms would be 2% of one core).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/audio.h"

namespace {

std::uint32_t StillClock() { return 0; }

void BM_Mix32StreamsForOneSecond(benchmark::State& state) {
  plat::ForceNullSoundDevice(true);
  plat::SetSoundClock(StillClock);
  plat::OpenSoundDevice();
  const plat::WaveFormat formats[4] = {plat::PcmFormat(22050, 16, 2), plat::PcmFormat(11025, 8, 1),
                                       plat::PcmFormat(44100, 16, 1), plat::PcmFormat(22050, 8, 2)};
  std::vector<plat::SoundBuffer*> buffers;
  for (int i = 0; i < 32; ++i) {
    const plat::WaveFormat& f = formats[i % 4];
    plat::SoundBuffer* b = plat::CreateSoundBuffer(
        f, f.bytes_per_second / f.block_align * f.block_align,
        plat::kSoundCtrlVolume | plat::kSoundCtrlPan | plat::kSoundCtrlFrequency);
    void *p1, *p2;
    std::uint32_t n1, n2;
    b->Lock(0, b->size(), &p1, &n1, &p2, &n2);
    for (std::uint32_t k = 0; k < n1; ++k) static_cast<std::uint8_t*>(p1)[k] = static_cast<std::uint8_t>(k * 7 + i);
    b->Unlock(p1, n1, p2, n2);
    b->SetVolume(-100 * (i % 10));
    b->SetPan(-5000 + 300 * i);
    if (i % 3 == 0) b->SetFrequency(f.samples_per_second * 3 / 4 + 100);
    b->Play(true);
    buffers.push_back(b);
  }
  plat::Mixer mixer(22050);
  std::vector<std::int16_t> out(512 * 2);
  for (auto _ : state) {
    for (std::uint32_t done = 0; done < 22050; done += 512) {
      mixer.Mix(buffers.data(), buffers.size(), out.data(), std::min<std::uint32_t>(512, 22050 - done));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["cpu_per_audio_second"] = benchmark::Counter(
      1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  for (plat::SoundBuffer* b : buffers) plat::ReleaseSoundBuffer(b);
  plat::CloseSoundDevice();
  plat::SetSoundClock(nullptr);
  plat::ForceNullSoundDevice(false);
}
BENCHMARK(BM_Mix32StreamsForOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
