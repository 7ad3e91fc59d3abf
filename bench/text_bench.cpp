// A line of text with a warm glyph cache: measured, drawn as coverage, and
// drawn by the fonts module into a 16-bit bitmap object.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Memory.h"
#include "platform/font.h"

namespace {

// Times one fixed line of text at three depths: its width alone, its drawing into a byte mask, and
// its drawing through the fonts module into a bitmap object. Fonts and targets are set up before
// each loop, so the passes share them and glyph setup weighs only on the first.
constexpr char16_t kLine[] = u"Pay $200 rent to the owner of Harbour Lane – twice";

plat::Font LineFont() {
  plat::Font font;
  font.SetFace("Arial");
  font.SetHeight(-plat::PointsToPixels(12));
  return font;
}

void BM_TextWidth(benchmark::State& state) {
  const plat::Font font = LineFont();
  for (auto _ : state) benchmark::DoNotOptimize(font.Width(kLine));
}
BENCHMARK(BM_TextWidth);

void BM_TextDrawCoverage(benchmark::State& state) {
  const plat::Font font = LineFont();
  // One byte per pixel, 400 across and 20 down, matching the sizes given to Draw.
  std::vector<std::uint8_t> mask(400 * 20);
  for (auto _ : state) {
    font.Draw(kLine, 1, 0, mask.data(), 400, 400, 20);
    // Nothing reads the mask, so this makes the compiler treat its writes as needed.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextDrawCoverage);

void BM_FontsDrawStringIntoObject(benchmark::State& state) {
  LI_MEMORY_InitSystem();
  LI_DATA_InitSystem();
  grafix_screen_depth = 16;
  // Masks for 5 red, 6 green and 5 blue bits, set with the depth before the object is created.
  LI_BLT_SetScreenMasks(0xF800, 0x07E0, 0x001F);
  LI_FONTS_InitSystem();
  LE_FONTS_LoadFontFile("Arial.ttf", "Arial");
  LE_FONTS_SetPointSize(12);
  const LE_DATA_DataId object = LE_GRAFIX_ObjectCreate(400, 20, 1);
  for (auto _ : state) {
    LE_FONTS_DrawString(object, 0, 0, 0xFFFFFF, kLine);
    benchmark::ClobberMemory();
  }
  // Modules go down in the reverse of their starting order.
  LI_FONTS_RemoveSystem();
  LI_DATA_RemoveSystem();
  LI_MEMORY_RemoveSystem();
}
BENCHMARK(BM_FontsDrawStringIntoObject);

}  // namespace

BENCHMARK_MAIN();
