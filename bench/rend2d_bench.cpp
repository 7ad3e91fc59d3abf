// A frame of the 2D renderer at 800 x 600, 16 bits per pixel, through the
// sequencer: a screen's worth of bitmaps (a full-screen ground, panels,
// keyed and blended labels, a few stretched and rotated pictures) drawn and
// presented whole, and beside it a frame in which only a pointer-sized
// element moved.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Seqncr.h"
#include "platform/window.h"
#include "tests/TrevLib/sequencer_systems.h"
#include "tests/TrevLib/two_surface_display.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr std::uint8_t kMask = 1u << 2;
constexpr std::uint16_t kPointerLabel = 999;

LE_DATA_DataId Object(int w, int h, int opaque, std::uint16_t alpha, std::uint32_t rgb) {
  const LE_DATA_DataId o = LE_GRAFIX_ObjectCreateWithAlpha(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                                                           static_cast<std::int16_t>(opaque), alpha);
  // A pattern with a transparent green margin in the keyed ones.
  LE_GRAFIX_FillRect(o, 2, 2, static_cast<std::int16_t>(w - 4), static_cast<std::int16_t>(h - 4), rgb);
  LE_GRAFIX_FillRect(o, 4, 4, static_cast<std::int16_t>(w / 3), static_cast<std::int16_t>(h / 3), rgb ^ 0xFFFFFF);
  return o;
}

void Start(LE_DATA_DataId id, std::uint16_t label, int x, int y, float sx = 1.0f, float angle = 0.0f) {
  LE_MATH_Matrix2D m;
  const LE_MATH_Point2D origin{0, 0}, at{x, y};
  LE_MATH_Build2DTransform(&origin, sx, sx, angle, &at, &m);
  LE_SEQNCR_StartFull(id, label, LED_EI, 0, 0, 0, LED_EI, 0, 0, 2, &m, 0, 0, 0, 0, 0, LE_SEQNCR_END_HOLD, kMask,
                      nullptr, 0, 0, 0, 0, 0);
}

// The engine's modules over a memory display, with the screen's elements.
struct Scene {
  LE_DATA_DataId pointer = LED_EI;
  Scene() {
    plat::SelectBackend(plat::Backend::Null);
    StartSequencerSystems();
    LE_DATA_CreateMemoryItem(4, LE_DATA_DataUnknown, LE_DATA_GROUP_MEMORY);
    TwoSurfaceDisplay::Start(16, kW, kH);
    LI_REND2D_InitSystem();
    LE_REND2D_InitRenderer(2, kW / 2, kH / 2, 0.0f, 1.0f, 0, 0, kW, kH, 1000, 0, &grafix_render_surface,
                           &grafix_primary_surface, 7);
    std::uint16_t label = 1;
    Start(Object(kW, kH, 1, 255, 0x406080), label++, 0, 0);
    // Panels and buttons.
    const LE_DATA_DataId panel = Object(180, 120, 1, 255, 0x804020);
    for (int i = 0; i < 8; ++i) Start(panel, label++, 20 + (i % 4) * 195, 40 + (i / 4) * 140);
    // Labels: keyed text-like bitmaps and blended ones.
    const LE_DATA_DataId keyed = Object(140, 24, 0, 255, 0xF0F0F0);
    const LE_DATA_DataId blended = Object(140, 24, 0, 160, 0x20F0F0);
    for (int i = 0; i < 24; ++i) Start(i % 3 ? keyed : blended, label++, 30 + (i % 4) * 195, 60 + (i / 4) * 40);
    // A card stretched, a token rotated.
    Start(Object(100, 140, 1, 255, 0x2020A0), label++, 300, 330, 1.6f);
    Start(Object(60, 60, 1, 255, 0xA0A020), label++, 620, 420, 1.0f, std::numbers::pi_v<float> / 7);
    pointer = Object(32, 32, 0, 255, 0xFFFFFF);
    Start(pointer, kPointerLabel, 400, 300);
    LE_SEQNCR_RunFrame(1);
  }
  ~Scene() {
    LI_REND2D_RemoveSystem();
    TwoSurfaceDisplay::Stop();
    StopSequencerSystems();
  }
};

void BM_Rend2DFullFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    LE_SEQNCR_InvalidateRect(nullptr);
    LE_SEQNCR_RunFrame(1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Rend2DFullFrame)->Unit(benchmark::kMicrosecond);

void BM_Rend2DOneElementMoved(benchmark::State& state) {
  Scene scene;
  int step = 0;
  for (auto _ : state) {
    ++step;
    LE_SEQNCR_MoveXY(scene.pointer, kPointerLabel, 400 + (step % 8) * 3, 300 + (step % 5) * 2);
    LE_SEQNCR_RunFrame(1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Rend2DOneElementMoved)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
