// The lot names of the chosen board, read from the language file.
#include <gtest/gtest.h>

#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Memory.h"
#include "game/core/Lang.h"
#include "game/core/Options.h"
#include "game/rules/RuleNewGame.h"
#include "game/screens/UDFRONT.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "temp_folder.h"
#include "tools/datamaker/DataSet.h"
#include "tools/datawriter/DataWriter.h"

namespace {

// Writes a small language file into a temporary folder, loads it through the global path list and
// checks which names RULE_LoadLotNames then puts into lot_info_table. Each test calls
// WriteLanguage first, sets display_board and then loads. The table and the display globals are
// shared by the whole program, so TearDown puts them back for the next test. The memory system
// comes up before the data system and goes down after it.
class LotNames : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    plat::SetBoxPresenter([](const plat::BoxRequest&) { return 0; });
    LI_MEMORY_InitSystem();
    LI_DATA_InitSystem();
    display_language = 0;
    lang_text_count = 0;
    OPTS_SetDefaultRules(&rules);
  }
  void TearDown() override {
    // The names point into the language file: none may outlive it.
    for (LotInfo& row : lot_info_table) row.name = nullptr;
    // The names are cleared above, so the record of the board they came from must go with them.
    loaded_lot_names_board = -1;
    display_board = 0;
    display_language = 0;
    LI_DATA_RemoveSystem();
    LI_MEMORY_RemoveSystem();
    LE_DIRINI_FreePathList(&dirini_global_paths);
    plat::SetBoxPresenter(nullptr);
  }
  // A language file with the names of board 0 and those of board 1 that the
  // table gives (the others "*"); board 2 lacks square 41's name.
  void WriteLanguage() {
    datawriter::TextTable texts;
    texts[0] = u" missing";
    for (int i = 0; i < 42; ++i) {
      // Each board has 42 ids in a row, starting at 1001, 1043 and 1085. plat_number counts
      // characters from 'A' (65), so square 1 ends in B and square 41 in 'j' (65 + 41 = 106).
      texts[1001 + i] = u"Classic " + plat_number(i);
      texts[1043 + i] = i % 2 ? u"City " + plat_number(i) : u"*";
      if (i < 41) texts[1085 + i] = u"Other " + plat_number(i);
    }
    // Id 1126, for square 41 of board 2, stays unset. The text after it makes this a gap inside
    // the table and not merely its end.
    texts[1127] = u"Next board";
    const datawriter::Bytes b = datawriter::BuildDataFile(datawriter::LanguageTextItems(texts));
    folder.Write("Dat_Est/dat_ln01.dat", std::string(b.begin(), b.end()));
    ASSERT_TRUE(LE_DIRINI_AddPath(folder.game_path().c_str(), &dirini_global_paths));
    LANG_LoadFiles(1);
    ASSERT_EQ(display_language, 1);
  }
  static std::u16string plat_number(int i) { return std::u16string(1, static_cast<char16_t>(u'A' + i)); }
  static std::u16string Name(int square) {
    return lot_info_table[square].name ? std::u16string(lot_info_table[square].name) : u"(none)";
  }
  TempFolder folder;
  HouseRules rules;
};

TEST_F(LotNames, ComeFromTheChosenBoardAndTheClassicBoardWhereItKeepsTheName) {
  WriteLanguage();
  display_board = 1;
  ASSERT_EQ(RULE_LoadLotNames(rules), 1);
  EXPECT_EQ(loaded_lot_names_board, 1);
  EXPECT_EQ(Name(1), u"City B");
  // Square 2 is even, so board 1 holds "*" there and the name comes from id 1003 of board 0.
  EXPECT_EQ(Name(2), u"Classic C");
  EXPECT_EQ(Name(41), u"City j");
}

TEST_F(LotNames, OfABoardWithAMissingNameAreNotMixedWithAnotherBoards) {
  WriteLanguage();
  display_board = 0;
  ASSERT_EQ(RULE_LoadLotNames(rules), 1);
  display_board = 2;
  EXPECT_EQ(RULE_LoadLotNames(rules), 0);
  EXPECT_EQ(loaded_lot_names_board, 0);
  // Squares 1 and 40 do have names on board 2, yet they keep those of board 0: one gap rejects the
  // whole board.
  EXPECT_EQ(Name(1), u"Classic B");
  EXPECT_EQ(Name(40), u"Classic i");
}

}  // namespace
