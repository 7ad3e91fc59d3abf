// A screen drawn on the engine's memory display: a 32-bit display of the
// screen's size under the 2D renderer, the game's font and texts, and one
// file of the built data set; the render target filled and the display read.
#pragma once
#include <gtest/gtest.h>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Rend2D.h"
#include "game/core/Lang.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "seqncr_fixture.h"
#include "two_surface_display.h"

// The display, 2D renderer, font and texts a drawn screen needs, once the
// sequencer runs; under ASSERT_NO_FATAL_FAILURE.
inline void StartDrawnDisplay(int w, int h) {
  ASSERT_EQ(TwoSurfaceDisplay::Start(32, w, h), 1);
  LI_REND2D_InitSystem();
  ASSERT_EQ(LE_REND2D_InitRenderer(2, w / 2, h / 2, 0.0f, 1.0f, 0, 0, w, h, 1000, 0, &grafix_render_surface,
                                   &grafix_primary_surface, 7),
            1);
  LE_SEQNCR_SetDefaultRenderers(1u << 2);
  LI_FONTS_InitSystem();
  ASSERT_EQ(LE_FONTS_LoadFontFile("Arial.ttf", "Arial"), 1);
  LE_FONTS_SetPointSize(10);
  ASSERT_TRUE(LE_DIRINI_AddPath(ESTATORY_GAME_DIR "/", &dirini_global_paths));
  ASSERT_EQ(LANG_Init(), 1);
}
// Its undoing, in two halves around the sequencer's own stop.
inline void StopDrawnDisplay() {
  LI_FONTS_RemoveSystem();
  LI_REND2D_RemoveSystem();
  TwoSurfaceDisplay::Stop();
}
inline void ResetDrawnScreenGlobals() {
  LE_DIRINI_FreePathList(&dirini_global_paths);
  plat::SetBoxPresenter(nullptr);
  grafix_screen_depth = 0;
  LI_BLT_SetScreenMasks(0, 0, 0);
}

class DrawnScreenFixture : public SeqncrFixture {
 protected:
  // From SetUp, under ASSERT_NO_FATAL_FAILURE: a display of w x h with the
  // data file (relative to the game folder) loaded into the group.
  void StartScreen(int w, int h, const char* data_file, int group) {
    plat::SelectBackend(plat::Backend::Null);
    plat::SetBoxPresenter([](const plat::BoxRequest&) { return 0; });
    SeqncrFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartDrawnDisplay(w, h));
    ASSERT_TRUE(LE_DATA_InitDatafile((std::string(ESTATORY_GAME_DIR "/") + data_file).c_str(), group, 0, nullptr));
  }
  // From TearDown, after the screen's own clean-up.
  void StopScreen() {
    StopDrawnDisplay();
    SeqncrFixture::TearDown();
    ResetDrawnScreenGlobals();
  }
  static void FillRender(std::uint32_t rgb) {
    plat::BltFx fx;
    fx.fillColor = LE_BLT_RGBToPixel(rgb);
    TwoSurfaceDisplay::Render()->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
  }
  static plat::RgbaImage Screen() { return TwoSurfaceDisplay::Primary()->ToRgba(); }
};
