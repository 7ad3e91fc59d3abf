// Showing the 800 x 600 frame in a window of 800 x 600, 1024 x 768 and
// 1920 x 1080 pixels: converted and scaled through SDL's surface blit for
// every present (the yardstick, stretched), or by our scaler, which keeps the
// frame's 4:3 shape (1440 x 1080 between bars at 1920 x 1080), scales it
// smoothly and draws only what changed: the whole frame, one element's
// worth, or nothing.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/frame_scaler.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Frames {
  // Two different pictures, so that each present shows a changed frame.
  std::vector<std::uint16_t> a = Picture(0), b = Picture(1), first = a;
  static std::vector<std::uint16_t> Picture(int seed) {
    std::vector<std::uint16_t> p(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) p[y * kW + x] = static_cast<std::uint16_t>((x * 7 + y * 13 + seed * 977) * 31);
    return p;
  }
  static plat::FrameBuffer Of(std::vector<std::uint16_t>& p) {
    return plat::FrameBuffer{p.data(), kW, kH, kW * 2, plat::FormatRGB565()};
  }
};

void BM_PresentSdlBlitScaled(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Frames frames;
  SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  bool odd = false;
  for (auto _ : state) {
    std::vector<std::uint16_t>& p = odd ? frames.b : frames.a;
    odd = !odd;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(p.data(), kW, kH, 16, kW * 2, SDL_PIXELFORMAT_RGB565);
    if (w == kW && h == kH) SDL_BlitSurface(source, nullptr, window, nullptr);
    else SDL_BlitScaled(source, nullptr, window, nullptr);
    SDL_FreeSurface(source);
    benchmark::DoNotOptimize(window->pixels);
  }
  SDL_FreeSurface(window);
}

// What changes between presents: 0 the whole frame, 1 a 64 x 48 element, 2 nothing.
void BM_PresentFrameScaler(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int change = static_cast<int>(state.range(2));
  Frames frames;
  std::vector<std::uint32_t> window(static_cast<std::size_t>(w) * h);
  const plat::ScaleTarget target{window.data(), w, h, w * 4};
  plat::FrameScaler scaler;
  scaler.Update(Frames::Of(frames.a), target);
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    if (change == 0) {
      scaler.Update(Frames::Of(odd ? frames.b : frames.a), target);
    } else {
      if (change == 1)
        for (int y = 300; y < 348; ++y)
          std::memcpy(&frames.a[y * kW + 400], &(odd ? frames.b : frames.first)[y * kW + 400], 64 * 2);
      scaler.Update(Frames::Of(frames.a), target);
    }
    benchmark::DoNotOptimize(window.data());
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{800, 600}, {1024, 768}, {1920, 1080}}) b->Args({w, h});
}
void SizesAndChanges(benchmark::internal::Benchmark* b) {
  for (int change = 0; change < 3; ++change)
    for (const auto& [w, h] : {std::pair{800, 600}, {1024, 768}, {1920, 1080}}) b->Args({w, h, change});
}

BENCHMARK(BM_PresentSdlBlitScaled)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFrameScaler)->Apply(SizesAndChanges)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
