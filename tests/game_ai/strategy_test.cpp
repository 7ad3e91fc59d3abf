/*
 * Checks how strategy text becomes an AIStrategy block, how the drone config is read, and how a
 * block travels as a seat blob. Most tests write text into the test folder, read it for one level
 * into seat 0's block and look at the fields. Message boxes are collected in boxes and answered by
 * box_answer, so a test can prove that a question was asked or that none was. The last two tests
 * cover validation, which swaps unplayable values for those of a fallback block.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <limits>

#include "ai_fixture.h"

namespace {

class StrategyFile : public AITest {
 protected:
  // Reads the text as a strategy file for the level into seat 0's block.
  int Read(const std::string& text, int level, int seat = 0) {
    // Each call overwrites the same test.ai, so only the latest text is ever read.
    folder_.Write("test.ai", text);
    return AI_ReadStrategyFile(u"test.ai", seat, level);
  }
  // Returns a reference, so assigning AIStrategy{} to it clears the block between readings. It
  // shows seat 0 only, whatever seat Read was given.
  AIStrategy& Block() { return ai_strategies[0]; }
};

// Each line of a file under "GLOBAL SETTINGS" and the field it must set.
struct LineCase {
  const char* line;
  // Byte offset into AIStrategy. Moving a field in that struct breaks these cases even when the
  // reader still works.
  std::size_t offset;
  // Tells whether the four bytes at the offset are compared as a float or as a 32-bit integer.
  bool is_float;
  // A double holds every 32-bit integer exactly, so one column serves both kinds.
  double expected;
};

TEST_F(StrategyFile, LinesFillTheirFieldsWhateverTheCaseAndSpacing) {
  // Some integers have a range of their own: the property trade count turns 7 into 3 and -2 into
  // 0, and a negative MAX TRADES becomes 0.
  const LineCase cases[] = {
      {"cash strategy = 2", 140, false, 2},
      {"MINIMUM CASH ON HAND =\t250", 136, false, 250},
      {"Minimum Cash On Hand = 99.9", 136, false, 99},    // integers truncate
      {"MINIMUM CASH ON HAND = -99.9", 136, false, -99},  // toward zero
      {"MAX TRADES = -3", 124, false, 0},
      {"NUMBER OF TIMES CONSIDER PROPERTY TRADE = 7", 372, false, 3},
      {"NUMBER OF TIMES CONSIDER PROPERTY TRADE = -2", 372, false, 0},
      {"ODDS OF WINNING FACTOR = 1e2", 168, true, 100},
      {"CASH FACTOR = x 0.25", 176, true, 0.25},    // a word is passed over
      {"CASH FACTOR = nan 0.5", 176, true, 0.5},    // so is nan
      {"CASH FACTOR = inf 0.75", 176, true, 0.75},  // and inf
      {"CASH FACTOR = +1.5", 176, true, 1.5},
      {"PATIENCE = 20000", 368, false, 20000},
      {"MINIMUM PAUSE FOR ACTION = 9999999999", 356, false, 2147483647},  // clamped, never undefined
      {"ESTATORY SUICIDE FACTOR = 0.7", 388, true, 0.7},
      {"LOWEST PROPERTY STRAT FACTOR FOR COUNTER PROPOSAL = 0.4", 380, true, 0.4},
      {"MINIMUM EVALUATION IF FED UP = -3", 384, true, -3},
      {"MINIMUM NON-ESTATORY ATTITUDE = -0.5", 392, true, -0.5},
      {"MAXIMUMG HOUSES PER SQUARE FOR ESTATORY GIVE AWAY = 2", 352, false, 2},
      {"TURNS BEFORE FORGETTING PROPERTY WAS TRADED = 12", 376, false, 12},
  };
  for (const LineCase& c : cases) {
    // Clears what the case before left, so a line that sets nothing cannot pass on an old value.
    Block() = AIStrategy{};
    // The section heading is needed, because lines ahead of any section count for no level.
    ASSERT_EQ(Read(std::string("GLOBAL SETTINGS\n") + c.line + "\n", 2), 1) << c.line;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Block());
    if (c.is_float) {
      float v;
      // Copying the bytes out reads the field by offset without an aliased pointer.
      std::memcpy(&v, bytes + c.offset, 4);
      // The expected value is narrowed first, since 0.7 as a double differs from 0.7 as a float.
      EXPECT_FLOAT_EQ(v, static_cast<float>(c.expected)) << c.line;
    } else {
      std::int32_t v;
      std::memcpy(&v, bytes + c.offset, 4);
      EXPECT_EQ(v, static_cast<std::int32_t>(c.expected)) << c.line;
    }
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StrategyFile, ArraysTakeTheirCountsAndMissingNumbersKeepTheirValues) {
  ASSERT_EQ(Read("GLOBAL SETTINGS\n"
                 "PLAYER ATTITUDE = 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n"
                 "PROPERTY FACTORS = 1 2 3 4 5 6 7 8 9 10 11\n"
                 "ESTATORY VETO IMPORTANCE VALUES = 9 8 7\n",
                 1),
            1);
  EXPECT_FLOAT_EQ(Block().player_attitude[5], 0.6f);
  EXPECT_FLOAT_EQ(Block().attitude_lost_rejecting, 0.0f);  // the seventh number is not its
  // Eleven numbers were given for eight places: the eighth is kept and the ninth does not spill
  // into the cash cow factors.
  EXPECT_FLOAT_EQ(Block().property_factors[7], 8.0f);
  EXPECT_FLOAT_EQ(Block().cash_cow_factors[0], 0.0f);
  EXPECT_FLOAT_EQ(Block().estatory_veto_importance[2], 7.0f);
  // Only three veto values were given, so the fourth keeps the zero it had.
  EXPECT_FLOAT_EQ(Block().estatory_veto_importance[3], 0.0f);
}

TEST_F(StrategyFile, ASeventhCashCowFactorReplacesTheStrategicFactorWrittenBefore) {
  // CASH COW FACTORS has six places of its own, and a seventh number lands in
  // property_strategic_factor. The later line wins: 10 is written first, then replaced by 7.
  ASSERT_EQ(Read("GLOBAL SETTINGS\nPROPERTY STRATEGIC FACTOR = 10\nCASH COW FACTORS = 1 2 3 4 5 6 7\n", 3), 1);
  EXPECT_FLOAT_EQ(Block().cash_cow_factors[5], 6.0f);
  EXPECT_FLOAT_EQ(Block().property_strategic_factor, 7.0f);
  // With six numbers the strategic factor is left to its own line, which gives 10.
  ASSERT_EQ(Read("GLOBAL SETTINGS\nCASH COW FACTORS = 1 2 3 4 5 6\nPROPERTY STRATEGIC FACTOR = 10\n", 3), 1);
  EXPECT_FLOAT_EQ(Block().property_strategic_factor, 10.0f);
}

TEST_F(StrategyFile, BandsStoreTheGroupRuleRaisedByNine) {
  ASSERT_EQ(Read("GLOBAL SETTINGS\nWHAT TO TRADE  0.5 = 1 2 0 1 1.25\nWHAT TO TRADE -0.9 = 0 3 1 0 0.5\n"
                 "what to trade  1.0 = 2 0 0 0 2\n",
                 1),
            1);
  // Bands run from -0.9 at index 0 in steps of 0.1, so 0.5 is index 14 and 1.0 is index 19. The
  // first number, 1, is stored as 1 + 9 = 10.
  const TradeBand& b = Block().bands[14];
  EXPECT_EQ(b.group_rule, 10);
  EXPECT_EQ(b.lot_rounds, 2);
  EXPECT_EQ(b.rail_utility_rounds, 0);
  EXPECT_EQ(b.check_rounds, 1);
  EXPECT_DOUBLE_EQ(b.factor, 1.25);
  EXPECT_EQ(Block().bands[0].group_rule, 0);  // a first number of 0 stays 0
  EXPECT_EQ(Block().bands[0].lot_rounds, 3);
  EXPECT_EQ(Block().bands[19].group_rule, 11);
  // Raising the largest or smallest number stays inside the range.
  ASSERT_EQ(Read("GLOBAL SETTINGS\nWHAT TO TRADE  0.0 = 2147483647\nWHAT TO TRADE  0.1 = -2147483648\n", 1), 1);
  // Adding 9 here would overflow, so the value stays at the largest integer; the smallest one has
  // room and becomes -2147483639.
  EXPECT_EQ(Block().bands[9].group_rule, 2147483647);
  EXPECT_EQ(Block().bands[10].group_rule, -2147483639);
}

TEST_F(StrategyFile, SectionsChooseTheLevelAndEarlierLinesCountForNone) {
  const std::string text =
      "CASH STRATEGY = 4\n"  // before any section: for no level
      "GLOBAL SETTINGS\nMINIMUM CASH ON HAND = 50\n"
      "STRATEGY FOR LEVEL 1\nMINIMUM CASH ON HAND = 400\nMINIMUM CASH ON HAND 999\n"
      "Strategy for level 3\nMINIMUM CASH ON HAND = 120\nCASH STRATEGY = 2\n";
  // Indexed by level, with entry 0 unused. Level 2 has no section and keeps the global 50, while
  // levels 1 and 3 override it. The line with 999 has no equals sign, so level 1 stays at 400.
  const int expected_cash[4] = {0, 400, 50, 120};
  for (int level = 1; level <= 3; ++level) {
    Block() = AIStrategy{};
    ASSERT_EQ(Read(text, level), 1);
    EXPECT_EQ(Block().minimum_cash_on_hand, expected_cash[level]) << level;
    EXPECT_EQ(Block().cash_strategy, level == 3 ? 2 : 0) << level;
  }
}

TEST_F(StrategyFile, CommentsLineEndsAndALastLineWithoutANewline) {
  // The slash makes the whole first line a comment, even though it contains a valid setting. The
  // other lines end in carriage return and newline, and the last ends with the file.
  ASSERT_EQ(Read("/ a comment: CASH STRATEGY = 3\r\nGLOBAL SETTINGS\r\nMAX TRADES = 5\r\nTRADE COUNTER LIMIT = 10", 2),
            1);
  EXPECT_EQ(Block().cash_strategy, 0);
  EXPECT_EQ(Block().max_trades, 5);
  EXPECT_EQ(Block().trade_counter_limit, 10);  // the last character stays
}

TEST_F(StrategyFile, UnknownKeysAskAndCancelStopsTheReading) {
  // With the fixture's usual answer the unknown line is passed over and reading goes on to MAX
  // TRADES.
  EXPECT_EQ(Read("GLOBAL SETTINGS\nNO SUCH KEY = 1\nMAX TRADES = 4\n", 1), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Don't know what this means in AI file.");
  EXPECT_EQ(Block().max_trades, 4);
  Block() = AIStrategy{};
  // Cancel makes the reader return 0 at the unknown line. Values read before it stay, so
  // max_trades is 2, and the line after it is never applied.
  box_answer = plat::IDCANCEL;
  EXPECT_EQ(Read("GLOBAL SETTINGS\nMAX TRADES = 2\nGLOBAL SETTINGS = 1\nTRADE COUNTER LIMIT = 3\n", 1), 0);
  EXPECT_EQ(Block().max_trades, 2);
  EXPECT_EQ(Block().trade_counter_limit, 0);
  EXPECT_EQ(AI_ReadStrategyFile(u"missing.ai", 0, 1), 0);
  EXPECT_EQ(boxes.size(), 2u);  // a missing file asks nothing
}

TEST_F(StrategyFile, KeysAreFoundByTheFirstContainedEntry) {
  // The search looks for a table entry inside the text, so trailing blanks or leading extra words
  // do no harm.
  EXPECT_EQ(AI_FindStrategyKey("PLAYER ATTITUDE "), 0);
  EXPECT_EQ(AI_FindStrategyKey("XX MINIMUM NON-ESTATORY ATTITUDE"), 49);
  // Band keys are the band index plus 50: -0.1 is band 8 and key 58, 0.0 is band 9 and key 59.
  EXPECT_EQ(AI_FindStrategyKey("WHAT TO TRADE -0.1"), 58);
  EXPECT_EQ(AI_FindStrategyKey("WHAT TO TRADE  0.0"), 59);
  EXPECT_EQ(AI_FindStrategyKey("WHAT TO TRADE 0.0"), AI_KEY_NONE);  // one blank names no band
  EXPECT_EQ(AI_FindStrategyKey("STRATEGY FOR LEVEL 2"), 71);
  EXPECT_EQ(AI_FindStrategyKey(nullptr), AI_KEY_NONE);
  EXPECT_EQ(AI_FindDroneKey("NUMBER OF GAMES TO PLAY "), 3);
  // Containment works one way only: a fragment of an entry's name does not find that entry.
  EXPECT_EQ(AI_FindDroneKey("GAMES"), AI_DRONE_KEY_NONE);
}

TEST_F(StrategyFile, FilesAreFoundInTheHomeFolderNotTheCurrentOne) {
  folder_.Write("anvil.ai", "GLOBAL SETTINGS\nMAX TRADES = 7\n");
  EXPECT_EQ(AI_LoadStrategyFile(1, 0, 2), 1);  // token 0's file, matched in any case
  EXPECT_EQ(ai_strategies[1].max_trades, 7);
  // Tokens 11 and -1 have no strategy file, so loading gives 0.
  EXPECT_EQ(AI_LoadStrategyFile(1, 11, 2), 0);
  EXPECT_EQ(AI_LoadStrategyFile(1, -1, 2), 0);
}

// A strategy file that cannot serve is refused with the file and who needs
// it named: missing, empty, blanks alone, or too large to be one (a sparse
// gigabyte is refused by its size, not read).
TEST_F(StrategyFile, FilesThatCannotServeAreRefusedNamingTheFileAndTheSeat) {
  struct Case {
    const char* what;
    // Puts the file into the state under test. The lambdas capture nothing, which lets them
    // convert to a plain function pointer.
    void (*make)(const std::string& path);
    const char* said;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "is missing"},
      {"empty", [](const std::string& p) { std::ofstream(p).flush(); }, "is empty"},
      {"blanks alone", [](const std::string& p) { std::ofstream(p) << " \r\n\t\n"; }, "is empty"},
      {"a sparse gigabyte",
       [](const std::string& p) {
         // The file opens with valid settings, so only its size can be the reason for refusing it.
         std::ofstream(p) << "GLOBAL SETTINGS\nMAX TRADES = 7\n";
         std::filesystem::resize_file(p, std::uintmax_t{1} << 30);
       },
       "holds 1073741824 bytes"},
  };
  const std::string file = ai_strategy_files[3];
  for (const Case& c : cases) {
    // Removes the file the case before made; the missing case relies on this, as its own step does
    // nothing.
    std::filesystem::remove(folder_.path() + file);
    c.make(folder_.path() + file);
    // Each bad file is loaded twice, for a player and for the host's common strategy. Messages
    // count seats from one, so seat index 2 is named as seat 3.
    for (const auto& [seat, who] : {std::pair{2, std::string("the computer player of seat 3 cannot play")},
                                    std::pair{int{SEAT_HOST}, std::string("common strategy")}}) {
      // Reset before each load, so the count of 1 below belongs to this load alone.
      ai_missing_strategy_files = 0;
      testing::internal::CaptureStderr();
      EXPECT_EQ(AI_LoadStrategyFile(seat, 3, 2), 0) << c.what;
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(ai_missing_strategy_files, 1) << c.what;
      EXPECT_NE(said.find("\"" + file + "\" " + c.said), std::string::npos) << c.what << ": " << said;
      EXPECT_NE(said.find(who), std::string::npos) << c.what << ": " << said;
    }
  }
  std::filesystem::remove(folder_.path() + file);
  // These refusals go to the error stream and never open a message box.
  EXPECT_TRUE(boxes.empty());
}

// The series' file too large to be one is refused by its size.
TEST_F(StrategyFile, ADroneConfigTooLargeIsRefusedNamingIt) {
  folder_.Write("drone.cfg", "NUMBER OF GAMES TO PLAY = 9\n");
  std::filesystem::resize_file(folder_.path() + "drone.cfg", std::uintmax_t{1} << 30);
  drone_config = DroneConfig{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(AI_ReadDroneConfig(u"drone.cfg"), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  // The file begins with a games line of 9, so a count still at 0 shows that nothing was read from
  // it.
  EXPECT_EQ(drone_config.games, 0);
  EXPECT_NE(said.find("\"drone.cfg\" is larger than"), std::string::npos) << said;
}

// Every shipped strategy file reads at every level without a question, and
// the three levels come out playable and different.
TEST_F(StrategyFile, TheShippedFilesReadCleanlyForEveryLevel) {
  for (int token = 0; token < AI_STRATEGY_FILES; ++token) {
    const std::string path = std::string(ESTATORY_CONTENT_DIR) + "/ai/" + ai_strategy_files[token];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    std::string text;
    // The character is held in an int so that a byte of 0xFF is not taken for the end of the file.
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    // Indexed by level from 1 to 3; entry 0 stays unused.
    AIStrategy levels[4];
    for (int level = 1; level <= 3; ++level) {
      Block() = AIStrategy{};
      ASSERT_EQ(Read(text, level), 1) << path;
      levels[level] = Block();
      // Validation corrects the block in place and returns how many values it replaced, so it
      // works on a copy and must report 0.
      AIStrategy checked = levels[level];
      EXPECT_EQ(AI_ValidateStrategy(&checked, AIStrategy{}), 0) << path << " level " << level;
      EXPECT_GT(levels[level].minimum_pause, 0);
      EXPECT_GT(levels[level].estatory_suicide_factor, 0.0f);
    }
    // Level 1 must hold back more cash than level 3, and the two must follow different cash
    // strategies.
    EXPECT_GT(levels[1].minimum_cash_on_hand, levels[3].minimum_cash_on_hand) << path;
    EXPECT_NE(levels[1].cash_strategy, levels[3].cash_strategy) << path;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StrategyFile, DroneConfigHoldsTokensCyclingTimeAndGames) {
  folder_.Write("drone.cfg",
                "/ test\nTOKENS PLAYING = 4 5 6\nCYCLE PLAYERS = 1\nMAX GAME TIME = 60000\n"
                "NUMBER OF GAMES TO PLAY = 9\nTOKENS = 1\n");
  drone_config = DroneConfig{};
  EXPECT_EQ(AI_ReadDroneConfig(u"drone.cfg"), 1);
  EXPECT_EQ(drone_config.token_count, 3);
  EXPECT_EQ(drone_config.tokens[2], 6);
  EXPECT_EQ(drone_config.cycle_players, 1);
  EXPECT_EQ(drone_config.max_game_time_ms, 60000u);
  EXPECT_EQ(drone_config.games, 9);
  // The one question comes from the last line, as TOKENS alone is not a known key; the settings
  // above it are kept.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Don't know what this means in Drone config file.");
  // Unlike a missing strategy file, a missing drone config raises a box, the second one here.
  EXPECT_EQ(AI_ReadDroneConfig(u"none.cfg"), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Estatory Error!");
}

TEST_F(StrategyFile, AResetReadsNoDroneConfigOutsideASeries) {
  AI_Reset();
  // No drone.cfg is written here, and trying to read a missing one would have raised a box.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(AITest, TheSeatBlobCarriesTheBlockAndRefusesUnplayableValues) {
  // Serves as the fallback for validation, so the fields that must not be zero, such as the pauses
  // and each band's factor, get playable values first.
  AIStrategy file_values{};
  file_values.minimum_pause = 1;
  file_values.maximum_pause = 3;
  file_values.trade_pause = 4;
  file_values.patience_ms = 5000;
  file_values.cash_factor = 0.5f;
  file_values.cash_liquid_assets_dependance = 1.5f;
  file_values.turns_before_forgetting = 8;
  file_values.max_trades = 3;
  for (TradeBand& b : file_values.bands) b.factor = 1.0;

  AIStrategy sent = file_values;
  sent.player_attitude[2] = 0.25f;
  sent.trade_slot_timers[3] = 6;
  std::uint8_t blob[AI_SEAT_BLOB_BYTES];
  AI_WriteSeatBlob(sent, blob);
  EXPECT_EQ(std::memcmp(blob, "AISV", 4), 0);
  // The tag is followed by a 16-bit number, low byte first: 880 is stored as 0x70, 0x03.
  EXPECT_EQ(blob[4] | (blob[5] << 8), 880);
  AIStrategy back{};
  ASSERT_TRUE(AI_ReadSeatBlob(blob, sizeof blob, &back));
  EXPECT_EQ(std::memcmp(&back, &sent, sizeof sent), 0);
  // A blob even one byte short is refused.
  EXPECT_FALSE(AI_ReadSeatBlob(blob, sizeof blob - 1, &back));
  EXPECT_EQ(AI_ValidateStrategy(&back, file_values), 0);

  // Nine fields are spoiled, each in its own way, and validation must count exactly nine
  // replacements. Each takes the fallback's value: max_trades falls from 50 to 3, and the infinite
  // odds factor becomes 0, which the fallback never set.
  AIStrategy bad = sent;
  bad.cash_factor = std::numeric_limits<float>::quiet_NaN();
  bad.odds_of_winning_factor = std::numeric_limits<float>::infinity();
  bad.cash_liquid_assets_dependance = 0.0f;
  bad.minimum_pause = -1;
  bad.trade_pause = 0;
  bad.turns_before_forgetting = 0;
  bad.max_trades = 50;
  bad.bands[4].factor = 0.0;
  bad.bands[5].group_rule = 3;
  EXPECT_EQ(AI_ValidateStrategy(&bad, file_values), 9);
  EXPECT_FLOAT_EQ(bad.cash_factor, 0.5f);
  EXPECT_FLOAT_EQ(bad.odds_of_winning_factor, 0.0f);
  EXPECT_FLOAT_EQ(bad.cash_liquid_assets_dependance, 1.5f);
  EXPECT_EQ(bad.minimum_pause, 1);
  EXPECT_EQ(bad.trade_pause, 4);
  EXPECT_EQ(bad.turns_before_forgetting, 8);
  EXPECT_EQ(bad.max_trades, 3);
  EXPECT_DOUBLE_EQ(bad.bands[4].factor, 1.0);
  EXPECT_EQ(bad.bands[5].group_rule, 0);
  EXPECT_FLOAT_EQ(bad.player_attitude[2], 0.25f);  // playable values stay
}

TEST_F(AITest, ASnapshotFromTheHostIsCheckedBeforeItReplacesTheBlock) {
  Computer(2);
  ai_strategies[2].minimum_pause = 2;
  ai_strategies[2].maximum_pause = 3;
  AIStrategy sent = ai_strategies[2];
  sent.minimum_pause = -5;  // would freeze the seat
  sent.player_attitude[1] = -0.5f;
  // The blob is written while the block is locked and unlocked again before the message carries
  // it.
  MemBlock block = GAME_BlockAlloc(AI_SEAT_BLOB_BYTES);
  AI_WriteSeatBlob(sent, static_cast<std::uint8_t*>(GAME_BlockLock(block)));
  GAME_BlockUnlock(block);
  // The last argument arrives as i0 and names the seat whose block is to be replaced.
  GameMessage m = GAME_MakeMessage(NOTIFY_SEAT_SAVE_DATA, SEAT_HOST, SEAT_ALL, 2);
  m.blob = block;
  m.blob_size = AI_SEAT_BLOB_BYTES;
  AI_HandleNotification(&m);
  // Values are checked one by one against the block already in place: the bad pause keeps the old
  // 2, while the playable attitude from the same snapshot is taken.
  EXPECT_EQ(ai_strategies[2].minimum_pause, 2);
  EXPECT_FLOAT_EQ(ai_strategies[2].player_attitude[1], -0.5f);
  m.i0 = 9;  // no seat: nothing changes
  AI_HandleNotification(&m);
  // Freed only now, because both deliveries use the same blob.
  NET_FreeMessageBlob(&m);
}

}  // namespace
