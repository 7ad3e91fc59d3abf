// What the scene and the screens share: the presentation generator and the
// custom board's folder.
#include <gtest/gtest.h>

#include <string>

#include "game/core/Presentation.h"
#include "game/core/Random.h"

namespace {

TEST(Presentation, TheGeneratorIsSeededAndDrawsFifteenBits) {
  GAME_SeedPresentRandom(1);
  EXPECT_EQ(GAME_PresentRandom(), 41);
  EXPECT_EQ(GAME_PresentRandom(), 18467);
  EXPECT_EQ(GAME_PresentRandom(), 6334);
  GAME_SeedPresentRandom(1);
  EXPECT_EQ(GAME_PresentRandom(), 41);
  // Drawing it leaves the game's generator where it was.
  GAME_SeedRandom(77);
  const int first = GAME_Random();
  GAME_SeedRandom(77);
  for (int i = 0; i < 10000; ++i) {
    const int r = GAME_PresentRandom();
    ASSERT_TRUE(r >= 0 && r <= 32767);
  }
  EXPECT_EQ(GAME_Random(), first);
}

TEST(Presentation, TheCustomBoardFolderHoldsRealPathsAndRefusesWhatDoesNotFit) {
  const std::string deep = "\\home\\player\\games\\estatory\\custbrds\\" + std::string(300, 'b') + "\\";
  ASSERT_EQ(GAME_SetCustomBoardFolder(deep.c_str()), 1);
  EXPECT_EQ(std::string(custom_board_folder), deep);
  const std::string longest(GAME_FOLDER_CHARS - 1, 'f');
  ASSERT_EQ(GAME_SetCustomBoardFolder(longest.c_str()), 1);
  EXPECT_EQ(std::string(custom_board_folder), longest);
  // One character too many: refused, the folder stays whole.
  ASSERT_EQ(GAME_SetCustomBoardFolder(deep.c_str()), 1);
  EXPECT_EQ(GAME_SetCustomBoardFolder((longest + "g").c_str()), 0);
  EXPECT_EQ(std::string(custom_board_folder), deep);
  ASSERT_EQ(GAME_SetCustomBoardFolder(nullptr), 1);
  EXPECT_EQ(custom_board_folder[0], '\0');
}

}  // namespace
