// The software display: a full 800 x 600 frame copied from the render target
// to the primary (what presenting a frame costs before the window), a colour
// fill and a keyed copy, beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/display.h"

namespace {

// Times whole-screen copies and fills on a pair of off-screen RGB 565 surfaces. Each surface
// benchmark makes its own Frame before the timed loop, so creating the surfaces is not measured.
// The display member has to stay first, because members are initialised in order and Make creates
// both surfaces through it; the destructor lets the surfaces go before the display.
struct Frame {
  plat::DisplayObject* display = plat::CreateDisplayObject();
  plat::DisplaySurface* a = Make(plat::FormatRGB565());
  plat::DisplaySurface* b = Make(plat::FormatRGB565());
  ~Frame() {
    a->Release();
    b->Release();
    display->Release();
  }
  plat::DisplaySurface* Make(const plat::PixelFormat& format) {
    plat::SurfaceDesc d;
    d.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT | plat::SD_PIXELFORMAT;
    d.width = 800;
    d.height = 600;
    d.format = format;
    d.caps = plat::CAPS_OFFSCREENPLAIN;
    plat::DisplaySurface* s = nullptr;
    display->CreateSurface(d, &s);
    return s;
  }
};

void BM_Memcpy800x600x16(benchmark::State& state) {
  // Both vectors are filled on creation, so the cost of touching their pages for the first time
  // falls outside the loop.
  std::vector<std::uint8_t> from(800 * 600 * 2, 1), to(800 * 600 * 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::ClobberMemory();
  }
  // A pass counts 960,000 bytes, the same as in the surface benchmarks, so the rates can be
  // compared directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 800 * 600 * 2);
}

void BM_FrameCopy800x600x16(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    f.b->BltFast(0, 0, f.a, nullptr, plat::BLTFAST_WAIT);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 800 * 600 * 2);
}

void BM_ColourFill800x600x16(benchmark::State& state) {
  Frame f;
  plat::BltFx fx;
  fx.fillColor = 0x1234;
  for (auto _ : state) {
    f.b->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 800 * 600 * 2);
}

void BM_KeyedCopy800x600x16(benchmark::State& state) {
  Frame f;
  // The low and high bounds are equal, so exactly one colour is keyed: pure green, with all six
  // green bits set.
  plat::ColorKey key{0x07E0, 0x07E0};
  // The key belongs to the surface copied from, and must be set before a copy that asks for the
  // source key.
  f.a->SetColorKey(plat::CKEY_SRCBLT, &key);
  for (auto _ : state) {
    f.b->Blt(nullptr, f.a, nullptr, plat::BLT_KEYSRC, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 800 * 600 * 2);
}

BENCHMARK(BM_Memcpy800x600x16);
BENCHMARK(BM_FrameCopy800x600x16);
BENCHMARK(BM_ColourFill800x600x16);
BENCHMARK(BM_KeyedCopy800x600x16);

}  // namespace

BENCHMARK_MAIN();
