// The card-draw sequences of the built data set as the control bar starts
// them, drawn by the engine's 2D renderer: a card half turned over and the
// card shown with its text (golden pictures), and each step ending.
#include <gtest/gtest.h>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Rend2D.h"
#include "golden.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "seqncr_fixture.h"
#include "tools/DataWriter.h"
#include "two_surface_display.h"

namespace {

// A window on the card's place: the card's middle (400, 150 from where a
// step is started) falls on the window's middle.
constexpr int kW = 300, kH = 200;
constexpr int kX = kW / 2 - 400, kY = kH / 2 - 150;
constexpr std::uint16_t kLabel = 1005;

class CardDrawing : public SeqncrFixture {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    plat::SetBoxPresenter([](const plat::BoxRequest&) { return 0; });
    SeqncrFixture::SetUp();
    ASSERT_EQ(TwoSurfaceDisplay::Start(32, kW, kH), 1);
    LI_REND2D_InitSystem();
    ASSERT_EQ(LE_REND2D_InitRenderer(2, kW / 2, kH / 2, 0.0f, 1.0f, 0, 0, kW, kH, 1000, 0, &grafix_render_surface,
                                     &grafix_primary_surface, 7),
              1);
    LE_SEQNCR_SetDefaultRenderers(1u << 2);
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_lm01.dat", 5, 0, nullptr));
    // What the card passes over, redrawn where a frame of it was.
    const LE_DATA_DataId ground =
        Item(datawriter::UapPicture(datawriter::PlainPicture(kW, kH, 0x305070), 1), LE_DATA_DataUAP);
    ASSERT_EQ(LE_SEQNCR_StartXY(ground, 1, 0, 0), 1);
  }
  void TearDown() override {
    LI_REND2D_RemoveSystem();
    TwoSurfaceDisplay::Stop();
    SeqncrFixture::TearDown();
    plat::SetBoxPresenter(nullptr);
    grafix_screen_depth = 0;
    LI_BLT_SetScreenMasks(0, 0, 0);
  }
  static plat::RgbaImage Screen() { return TwoSurfaceDisplay::Primary()->ToRgba(); }
};

TEST_F(CardDrawing, TheCardTurnsOverAndShowsItsText) {
  // Deck 2's card 70 (n 21): turning over, then shown.
  ASSERT_EQ(LE_SEQNCR_StartXYClockMode(0x50000 + 21 + 89, kLabel, kX, kY, 2), 1);
  Frame(0);
  Frames(9);  // past the edge: the face, still narrow
  EXPECT_TRUE(MatchesGolden("cards/turning_over", Screen()));
  EXPECT_FALSE(LE_SEQNCR_IsFinished(0x50000 + 21 + 89, kLabel, 0));
  Frames(10);
  EXPECT_TRUE(LE_SEQNCR_IsFinished(0x50000 + 21 + 89, kLabel, 0)) << "the bar then starts the next step";
  LE_SEQNCR_Stop(0x50000 + 21 + 89, kLabel);
  ASSERT_EQ(LE_SEQNCR_StartXYClockMode(0x50000 + 21 - 8, kLabel, kX, kY, 2), 1);
  Frame(0);
  Frames(20);
  EXPECT_TRUE(MatchesGolden("cards/shown", Screen()));
}

}  // namespace
