// The card-draw sequences of the built data set as the control bar starts
// them, drawn by the engine's 2D renderer: a card half turned over and the
// card shown with its text (golden pictures), and each step ending.
#include <gtest/gtest.h>

#include "drawn_screen_fixture.h"
#include "golden.h"
#include "tools/datawriter/DataWriter.h"

namespace {

// A window on the card's place: the card's middle (400, 150 from where a
// step is started) falls on the window's middle.
constexpr int kW = 300, kH = 200;
constexpr int kX = kW / 2 - 400, kY = kH / 2 - 150;
constexpr std::uint16_t kLabel = 1005;

// The cards come from the language's pictures, which the texts open.
class CardDrawing : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_main.dat", 2));
    // What the card passes over, redrawn where a frame of it was.
    const LE_DATA_DataId ground = Item(datawriter::UapPicture(datawriter::PlainPicture(kW, kH, 0x305070), 1),
                                       LE_DATA_DataUAP);
    ASSERT_EQ(LE_SEQNCR_StartXY(ground, 1, 0, 0), 1);
  }
  void TearDown() override { StopScreen(); }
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
