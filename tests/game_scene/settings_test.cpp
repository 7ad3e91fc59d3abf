// The render and music settings in the program folder's Estatory.ini.
#include <gtest/gtest.h>

#include <string>

#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Memory.h"
#include "game/scene/UDUTILS.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "temp_folder.h"

namespace {

// Runs the settings code against an Estatory.ini in a temporary home folder and compares the
// globals with the file's text. A read clears both bytes of render_settings, then takes the keys
// in the order of this text and stops with 0 at the first one that is missing, keeping what came
// before. A write puts out the render keys and sets the music back to on and tune 0. Most tests
// start from this complete text and change a single part of it.
constexpr const char* kAllKeys =
    "[Classic Board]\r\nUseHighResMesh=1\r\nUseHighResTextures=0\r\nUseDithering=1\r\nUseBilinearFiltering=1\r\n"
    "[City Board]\r\nUseHighResMesh=0\r\nUseHighResTextures=1\r\nUseDithering=0\r\nUseBilinearFiltering=0\r\n"
    "[General]\r\nUse3DBoard=1\r\nUseBackground=1\r\n"
    "[Sound]\r\nPlayMusic=1\r\nTuneNumber=3\r\n";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetHomeFolder(home.path());
    // The starting values are ones the reads here do not produce, so a variable still holding 7
    // was not reached, and 0xAA shows whether the bytes were cleared.
    render_settings[0] = render_settings[1] = 0xAA;
    option_dithering = option_bilinear = option_3d_board = 7;
    music_on = 7;
    music_tune = 7;
  }
  void TearDown() override { plat::SetHomeFolder(""); }

  // The default text tells an absent key from one that is present with another value.
  std::string Value(const char* section, const char* key) {
    return plat::GetProfileString("Estatory.ini", section, key, "(missing)");
  }
  // The file with one key's line replaced.
  static std::string With(const std::string& line, const std::string& replacement) {
    std::string text = kAllKeys;
    // Finds the first match, so a line that both boards have with the same value changes in the
    // classic section. A line that is not in the text makes replace throw, which fails the test
    // instead of leaving the file unchanged.
    const std::size_t at = text.find(line);
    return text.replace(at, line.size(), replacement);
  }

  TempFolder home;
};

TEST_F(SettingsTest, TheProgramFolderIsTheHomeFolder) {
  char folder[512];
  UDUTILS_GetProgramFolder(folder, sizeof folder);
  EXPECT_EQ(std::string(folder), home.game_path());
  // The size includes the terminator: four bytes hold three characters of the path.
  char small[4];
  UDUTILS_GetProgramFolder(small, sizeof small);
  EXPECT_EQ(std::string(small), home.game_path().substr(0, 3));
}

TEST_F(SettingsTest, AFirstStartReadsNothingThenWritesEveryKey) {
  EXPECT_EQ(UDUTILS_ReadRenderSettings(), 0);
  EXPECT_EQ(render_settings[0], 0);
  EXPECT_EQ(render_settings[1], 0);
  // The low four bits are the classic board's mesh, textures, dithering and filtering, from 0x01
  // to 0x08; the high four are the city board's. The C here is 4 + 8.
  render_settings[0] = 0x5C;  // classic dithering and filtering, city mesh and textures
  render_settings[1] = UDUTILS_USE_3D_BOARD;
  ASSERT_EQ(UDUTILS_WriteRenderSettings(), 1);
  // The music variables held 7 before the write, so these values come from the write itself.
  EXPECT_EQ(music_on, 1);
  EXPECT_EQ(music_tune, 0);
  EXPECT_EQ(Value("Classic Board", "UseHighResMesh"), "0");
  EXPECT_EQ(Value("Classic Board", "UseDithering"), "1");
  EXPECT_EQ(Value("City Board", "UseHighResMesh"), "1");
  EXPECT_EQ(Value("City Board", "UseBilinearFiltering"), "0");
  EXPECT_EQ(Value("General", "Use3DBoard"), "1");
  EXPECT_EQ(Value("General", "UseBackground"), "0");
  EXPECT_EQ(Value("Sound", "PlayMusic"), "1");
  EXPECT_EQ(Value("Sound", "TuneNumber"), "0");

  // The next start reads back what was written.
  render_settings[0] = render_settings[1] = 0;
  ASSERT_EQ(UDUTILS_ReadRenderSettings(), 1);
  EXPECT_EQ(render_settings[0], 0x5C);
  EXPECT_EQ(render_settings[1], UDUTILS_USE_3D_BOARD);
  EXPECT_EQ(option_dithering, 1);
  // The option follows the classic board: the city board's filtering was just written as 0.
  EXPECT_EQ(option_bilinear, 1);
  EXPECT_EQ(option_3d_board, 1);
}

TEST_F(SettingsTest, AMissingMiddleKeyEndsTheReadWithWhatCameBefore) {
  // The classic board has this key as 0, so the first match for 1 is the city board's line.
  home.Write("Estatory.ini", With("UseHighResTextures=1\r\n", ""));  // the city board's
  EXPECT_EQ(UDUTILS_ReadRenderSettings(), 0);
  // Mesh 1, dithering 4 and filtering 8 make 0x0D; the classic textures key is 0 and adds nothing.
  EXPECT_EQ(render_settings[0], 0x0D);  // the classic keys, nothing of the city board's
  EXPECT_EQ(render_settings[1], 0);
  EXPECT_EQ(option_dithering, 1);
  EXPECT_EQ(option_bilinear, 1);
  EXPECT_EQ(option_3d_board, 7);  // not reached
  EXPECT_EQ(music_on, 7);
}

TEST_F(SettingsTest, ValuesAsTheyAreRead) {
  struct Case {
    const char* what;
    std::string line, replacement;
    int read;
    // The mask picks out the bits a case is about. Where the read stops early it also shows how
    // far it got: with the classic filtering unreadable, mesh 1 and dithering 4 leave 0x05.
    int byte, mask, expect;  // render_settings[byte] & mask
  };
  const Case cases[] = {
      {"bit 0 of 3 sets dithering", "UseDithering=1", "UseDithering=3", 1, 0, 0x04, 0x04},
      {"bit 0 of 2 clears it", "UseDithering=1", "UseDithering=2", 1, 0, 0x04, 0},
      {"the default value is missing", "UseHighResMesh=1", "UseHighResMesh=4294967295", 0, 0, 0xFF, 0},
      {"empty is missing", "UseBackground=1", "UseBackground=", 0, 1, 0x03, 0x01},
      {"minus one is the default value", "Use3DBoard=1", "Use3DBoard=-1", 0, 1, 0x03, 0},
      {"too large is the default value", "UseBilinearFiltering=1", "UseBilinearFiltering=99999999999", 0, 0, 0x0F,
       0x05},
      {"every key present", "", "", 1, 1, 0x03, 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    home.Write("Estatory.ini", c.line.empty() ? std::string(kAllKeys) : With(c.line, c.replacement));
    EXPECT_EQ(UDUTILS_ReadRenderSettings(), c.read);
    EXPECT_EQ(render_settings[c.byte] & c.mask, c.expect);
  }
}

TEST_F(SettingsTest, MusicSettings) {
  struct Case {
    const char* play;
    const char* tune;
    // The play value is kept whole, so 2 stays 2, while a tune above 4 becomes 4. Neither makes
    // the read fail.
    int on, tune_read;
  };
  const Case cases[] = {
      {"0", "4", 0, 4},  // music off; the fifth tune
      {"1", "0", 1, 0},
      {"2", "12", 2, 4},  // no tune 12: the last one
      {"1", "5", 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tune);
    home.Write("Estatory.ini",
               With("PlayMusic=1\r\nTuneNumber=3", std::string("PlayMusic=") + c.play + "\r\nTuneNumber=" + c.tune));
    EXPECT_EQ(UDUTILS_ReadRenderSettings(), 1);
    EXPECT_EQ(music_on, c.on);
    EXPECT_EQ(music_tune, c.tune_read);
  }
  // Both values differ from those the last case left in the file, so finding them there proves the
  // write.
  music_on = 0;
  music_tune = 2;
  ASSERT_EQ(UDUTILS_WriteSoundSettings(), 1);
  EXPECT_EQ(Value("Sound", "PlayMusic"), "0");
  EXPECT_EQ(Value("Sound", "TuneNumber"), "2");
}

TEST_F(SettingsTest, WritingKeepsOtherSectionsAndResetsTheMusic) {
  const std::string engine = "[Global Pathnames]\r\nPath0=Dat_Est\\\r\n\r\n";
  const std::string players = "[Player1]\r\nName=Ada\r\nWins=3\r\n";
  // The other sections stand before and after the settings, so a write that cut off either end of
  // the file would show.
  home.Write("Estatory.ini", engine + With("TuneNumber=3\r\n", "") + players);
  EXPECT_EQ(UDUTILS_ReadRenderSettings(), 0);  // every key but the tune: measured anew
  EXPECT_EQ(music_on, 1);
  render_settings[1] = UDUTILS_USE_3D_BOARD | UDUTILS_USE_BACKGROUND;
  ASSERT_EQ(UDUTILS_WriteRenderSettings(), 1);
  const std::string text = home.Read("Estatory.ini");
  // Searching backwards from position 0 can match only at the very start, so the first section
  // must still open the file unchanged.
  EXPECT_EQ(text.rfind(engine, 0), 0u) << text;
  EXPECT_NE(text.find(players), std::string::npos) << text;
  EXPECT_EQ(Value("Sound", "TuneNumber"), "0");
  EXPECT_EQ(Value("Sound", "PlayMusic"), "1");
  EXPECT_EQ(Value("General", "UseBackground"), "1");
  EXPECT_EQ(Value("Player1", "Wins"), "3");
  // Nothing names a folder.
  EXPECT_EQ(text.find(home.game_path()), std::string::npos);
  EXPECT_EQ(text.find(home.path()), std::string::npos);
}

TEST_F(SettingsTest, TheSearchPathsAndSettingsWrittenNameNoAbsoluteFolder) {
  LI_MEMORY_InitSystem();
  // The directory system is started after the memory system and removed before it. The search
  // paths and the settings end up in the same file.
  LI_DIRINI_InitSystem("Estatory.ini");
  ASSERT_EQ(UDUTILS_AddDataPaths(), 1);
  render_settings[0] = render_settings[1] = 0;
  ASSERT_EQ(UDUTILS_WriteRenderSettings(), 1);
  LI_DIRINI_RemoveSystem();
  LI_MEMORY_RemoveSystem();
  const std::string text = home.Read("Estatory.ini");
  EXPECT_NE(text.find("CD:\\Dat_Est\\"), std::string::npos) << text;
  EXPECT_NE(text.find("UseBackground=0"), std::string::npos) << text;
  EXPECT_EQ(text.find(home.game_path()), std::string::npos) << text;
  EXPECT_EQ(text.find(home.path()), std::string::npos) << text;
}

}  // namespace
