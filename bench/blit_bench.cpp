// Full-screen 800 x 600 drawing at 16 bits per pixel: the blitters and the
// rasteriser beside a plain memcpy of the same bytes, the physical limit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Rast.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 2;

// A 5-6-5 screen and two pictures with a quarter of their pixels in the key
// range: one of shapes (transparent squares of 40 pixels, as pictures have
// their transparency in runs) and one of noise, each pixel keyed at random.
struct Screen {
  std::vector<std::uint16_t> source, noise, dest, half;
  std::vector<std::uint8_t> indices;
  LE_BLT_PaletteEntry palette[256];
  Screen()
      : source(kWidth * kHeight), noise(kWidth * kHeight), dest(kWidth * kHeight), half(kWidth * kHeight / 4),
        indices(kWidth * kHeight) {
    grafix_screen_depth = 16;
    LI_BLT_SetScreenMasks(0xF800, 0x07E0, 0x001F);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < source.size(); ++i) {
      seed = seed * 214013 + 2531011;
      const auto v = static_cast<std::uint16_t>((seed >> 12) | 0x8000);
      const int x = static_cast<int>(i % kWidth), y = static_cast<int>(i / kWidth);
      const bool clear = (x / 40 + 2 * (y / 40)) % 4 == 0;
      source[i] = clear ? 0x07E0 : v;
      noise[i] = (seed >> 28) < 4 ? 0x07E0 : v;
      indices[i] = static_cast<std::uint8_t>(clear ? 0 : v);
    }
    for (std::size_t i = 0; i < half.size(); ++i) half[i] = source[i];
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint32_t>(i * 257), 255};
  }
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

const plat::Rect kWhole{0, 0, kWidth, kHeight};

void Finish(benchmark::State& state, Screen& s) {
  benchmark::DoNotOptimize(s.dest.data());
  benchmark::ClobberMemory();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}

void BM_Memcpy(benchmark::State& state) {
  Screen& s = TheScreen();
  for (auto _ : state) {
    std::memcpy(s.dest.data(), s.source.data(), kBytes);
    benchmark::ClobberMemory();
  }
  Finish(state, s);
}
BENCHMARK(BM_Memcpy);

void BM_Copy(benchmark::State& state) {
  Screen& s = TheScreen();
  for (auto _ : state)
    LE_BLT_Native16(s.source.data(), kWidth, kHeight, &kWhole, s.dest.data(), kWidth, kHeight, nullptr, nullptr, 0, 0);
  Finish(state, s);
}
BENCHMARK(BM_Copy);

// Argument 0: the picture of shapes; 1: the noise.
void BM_KeyedCopy(benchmark::State& state) {
  Screen& s = TheScreen();
  const std::uint16_t* picture = state.range(0) ? s.noise.data() : s.source.data();
  for (auto _ : state)
    LE_BLT_NativeKeyed16(picture, kWidth, kHeight, &kWhole, s.dest.data(), kWidth, kHeight, nullptr, nullptr, 0, 0);
  Finish(state, s);
}
BENCHMARK(BM_KeyedCopy)->Arg(0)->Arg(1);

void BM_KeyedPaletteCopy(benchmark::State& state) {
  Screen& s = TheScreen();
  for (auto _ : state)
    LE_BLT_PalKeyed16(s.indices.data(), kWidth, kHeight, s.palette, &kWhole, s.dest.data(), kWidth, kHeight, nullptr,
                      nullptr, 0, 0);
  Finish(state, s);
}
BENCHMARK(BM_KeyedPaletteCopy);

void BM_BlendedCopy(benchmark::State& state) {
  Screen& s = TheScreen();
  for (auto _ : state)
    LE_BLT_NativeAlpha16(s.source.data(), kWidth, kHeight, 128, &kWhole, s.dest.data(), kWidth, kHeight, nullptr,
                         nullptr, 0, 0);
  Finish(state, s);
}
BENCHMARK(BM_BlendedCopy);

// A 400 x 300 picture stretched onto the whole screen.
void BM_StretchedCopy(benchmark::State& state) {
  Screen& s = TheScreen();
  const plat::Rect source_rect{0, 0, kWidth / 2, kHeight / 2};
  for (auto _ : state)
    LE_BLT_NativeStretch16(s.half.data(), kWidth / 2, kHeight / 2, &source_rect, s.dest.data(), kWidth, kHeight,
                           nullptr, &kWhole);
  Finish(state, s);
}
BENCHMARK(BM_StretchedCopy);

// The whole picture mapped onto the whole screen, upright and turned a little.
void BM_TexturedQuad(benchmark::State& state) {
  Screen& s = TheScreen();
  const bool turned = state.range(0) != 0;
  for (auto _ : state) {
    if (turned)
      LE_RAST_QuadNative16(s.source.data(), kWidth * 2, kWidth, kHeight, s.dest.data(), kWidth * 2, kWidth, kHeight, 20,
                           -10, -10, 580, 780, 610, 810, 20);
    else
      LE_RAST_QuadNative16(s.source.data(), kWidth * 2, kWidth, kHeight, s.dest.data(), kWidth * 2, kWidth, kHeight, 0,
                           0, 0, kHeight - 1, kWidth - 1, kHeight - 1, kWidth - 1, 0);
  }
  Finish(state, s);
}
BENCHMARK(BM_TexturedQuad)->Arg(0)->Arg(1);

}  // namespace

// The engine library asks for the game's entry points; this program has no game.
int GAME_Init() { return 0; }
int GAME_Tick() { return 0; }
void GAME_Shutdown() {}

BENCHMARK_MAIN();
