// The player records of Estatory.ini: new records for the people of a game,
// wins, a full file, names the settings file would otherwise trim or strip,
// damaged sections, the hall of fame's order and the list of earlier names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TrevLib/L_DirIni.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/screens/UDFRONT.h"
#include "platform/wstr.h"
#include "temp_folder.h"

namespace {

// Runs the player-record functions against a real Estatory.ini in a temporary folder. A test seats
// people in the mirror or writes the file's text, calls the functions that register players or
// record a win, and reads the outcome back as parsed records or raw text. Registering also opens a
// new game for the win counter, so it has to come before each win that should count. The seats,
// the settings path and the list of names are globals, which the fixture clears around each test.
constexpr int kComputer = 2;

class FrontRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // The format puts nothing between folder and file name, so the folder's path has to end in its
    // own separator.
    std::snprintf(dirini_ini_path, sizeof dirini_ini_path, "%sEstatory.ini", folder_.path().c_str());
    mirror_game_state = GameState{};
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = computer_seats[s] = 0;
    // Cleared so that no win noted by an earlier test carries over into this one.
    win_recorded = 0;
  }
  void TearDown() override {
    // An empty path stands for having no settings file, so code run later does not look into a
    // folder that is gone.
    dirini_ini_path[0] = '\0';
    mirror_game_state = GameState{};
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = computer_seats[s] = 0;
    known_name_count = 0;
  }
  // The seats of the game: name, kind, played here.
  struct SeatSpec {
    std::u16string name;
    int kind;
    bool local;
  };
  // Fills the mirror from seat 0 on, in the order given. Seats past the end of the list keep what
  // they held before; only the seat count hides them.
  static void Seats(const std::vector<SeatSpec>& seats) {
    mirror_game_state.seat_count = static_cast<std::uint8_t>(seats.size());
    for (std::size_t s = 0; s < seats.size(); ++s) {
      plat::WStrCopy(mirror_game_state.seats[s].name, GAME_NAME_CHARS, seats[s].name.c_str());
      mirror_game_state.seats[s].kind = static_cast<std::uint8_t>(seats[s].kind);
      seat_is_local[s] = seats[s].local;
      // Only a computer player of this machine is marked: "Far" has the same kind as "Bot" but is
      // played elsewhere and stays 0.
      computer_seats[s] = seats[s].local && seats[s].kind != SEAT_KIND_HUMAN;
    }
  }
  // Free records are left out, so a position in this list is not a record number; Find gives that.
  static std::vector<std::u16string> Names() {
    std::vector<std::u16string> out;
    for (const PlayerRecord& r : UDFRONT_ReadPlayerRecords())
      if (!r.name.empty()) out.push_back(r.name);
    return out;
  }
  // The result counts from 0, so [Player1] is 0, and -1 means no record has the name. With a name
  // stored twice the lower record is returned.
  static int Find(const std::u16string& name) {
    const std::vector<PlayerRecord> records = UDFRONT_ReadPlayerRecords();
    for (int r = 0; r < UDFRONT_PLAYER_RECORDS; ++r)
      if (records[r].name == name) return r;
    return -1;
  }
  std::string File() const { return folder_.Read("Estatory.ini"); }
  void Write(const std::string& text) const { folder_.Write("Estatory.ini", text); }
  // Records 1-n: name "P<k>", wins and worth given per record.
  void Fill(int n, int (*wins)(int), int (*worth)(int)) const {
    // The two callbacks are plain function pointers, so the lambdas passed in cannot capture
    // anything; they get the record number counted from 1.
    std::string text;
    for (int k = 1; k <= n; ++k)
      text += "[Player" + std::to_string(k) + "]\nName=P" + std::to_string(k) + "\nWins=" + std::to_string(wins(k)) +
              "\nGreatestNetWorth=" + std::to_string(worth(k)) + "\n";
    Write(text);
  }

  // gtest builds a new fixture object for each test, so each starts with a folder of its own.
  TempFolder folder_;
};

// Whether a seat gets a record depends on its kind and not on where it is played: Bea is remote
// and gets one, Bot is local and does not.
TEST_F(FrontRecords, AGameWritesARecordForEachPersonOnceAndNoneForComputerPlayers) {
  Seats({{u"Ada", SEAT_KIND_HUMAN, true},
         {u"Bot", kComputer, true},
         {u"Bea", SEAT_KIND_HUMAN, false},
         {u"Far", kComputer, false}});
  UDFRONT_RegisterPlayerRecords();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Ada", u"Bea"})) << "people here and elsewhere, no computers";
  UDFRONT_RegisterPlayerRecords();
  EXPECT_EQ(Names().size(), 2u) << "a known name is not written again";
  EXPECT_NE(File().find("[Player1]"), std::string::npos);
  EXPECT_NE(File().find("Wins=0"), std::string::npos);
}

TEST_F(FrontRecords, AWinCountsOnceForAPersonWithARecordAndKeepsTheGreatestWorth) {
  Seats({{u"Ada", SEAT_KIND_HUMAN, true}, {u"Bea", SEAT_KIND_HUMAN, true}});
  UDFRONT_RegisterPlayerRecords();
  // A step's new_game registers the seats again before the win. Ada's wins then run 1, 1, 2, 2, 2,
  // 3: the second step falls in the same game, the fourth names a computer player and the fifth a
  // stranger.
  struct Step {
    bool new_game;
    const char16_t* winner;
    int worth, kind;
    int ada_wins, ada_worth;
  };
  const Step steps[] = {
      {false, u"Ada", 3000, SEAT_KIND_HUMAN, 1, 3000},
      {false, u"Ada", 9000, SEAT_KIND_HUMAN, 1, 3000},  // a second game-over of the same game
      {true, u"Ada", 1000, SEAT_KIND_HUMAN, 2, 3000},   // a smaller worth keeps the greatest
      {true, u"Ada", 5000, kComputer, 2, 3000},         // a computer of that name
      {true, u"Nobody", 5000, SEAT_KIND_HUMAN, 2, 3000},
      {true, u" Ada ", 7000, SEAT_KIND_HUMAN, 3, 7000},  // the same player with blanks around the name
  };
  for (const Step& s : steps) {
    // Without this call the next win would be ignored as a repeat, which the second step shows:
    // even its larger worth of 9000 is not taken.
    if (s.new_game) UDFRONT_RegisterPlayerRecords();
    UDFRONT_RecordPlayerWin(s.winner, s.worth, s.kind);
    // Ada sat first when the empty file was filled, so hers is record 0 throughout.
    const PlayerRecord ada = UDFRONT_ReadPlayerRecords()[0];
    EXPECT_EQ(ada.wins, s.ada_wins) << plat::WideToUtf8(s.winner) << " " << s.worth;
    EXPECT_EQ(ada.worth, s.ada_worth) << plat::WideToUtf8(s.winner) << " " << s.worth;
  }
  // Neither the stranger's win nor the name with blanks around it has added a record.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Ada", u"Bea"}));
}

TEST_F(FrontRecords, NamesKeepAccentsBlanksQuotesAndPercentSignsInTheFile) {
  const std::u16string names[] = {
      u"Zo\u00EB \u0141uk",
      u"  Ada  ",
      u"\"Bo\"",
      u"O'Neil",
      u"100% Al",
      u"'x'",
      u"\U0001F600 Joy",
      u"Tab\there",
      u"Ev\r\n[Player1]\r\nName=X",  // a remote seat's name that would make a record of its own
  };
  for (const std::u16string& name : names) {
    SCOPED_TRACE(plat::WideToUtf8(name));
    const std::string stored = UDFRONT_EncodeRecordName(name);
    EXPECT_EQ(UDFRONT_DecodeRecordName(stored), name);
    // Quotes, line ends and outer blanks must be gone from the stored form, because they would not
    // survive as part of a value in the settings file. A line end becomes %0D%0A, an outer blank a
    // percent code too.
    EXPECT_EQ(stored.find_first_of("\"'\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.front(), ' ');
    EXPECT_NE(stored.back(), ' ');
  }
  // Six of the nine names go through the file as seats; the other three are checked only by
  // encoding and decoding.
  Seats({{names[0], SEAT_KIND_HUMAN, true},
         {names[1], SEAT_KIND_HUMAN, false},
         {names[2], SEAT_KIND_HUMAN, false},
         {names[3], SEAT_KIND_HUMAN, false},
         {names[4], SEAT_KIND_HUMAN, false},
         {names[8], SEAT_KIND_HUMAN, false}});
  UDFRONT_RegisterPlayerRecords();
  EXPECT_NE(File().find("Name=Zo\xC3\xAB \xC5\x81uk"), std::string::npos) << "UTF-8 as it stands:\n" << File();
  // The empty file is filled in seat order, so seat s owns record s. The name is looked up as the
  // mirror holds it, since copying into a seat is bounded by GAME_NAME_CHARS.
  for (int s = 0; s < 6; ++s) EXPECT_EQ(Find(mirror_game_state.seats[s].name), s);
  const std::string file = File();
  // The search begins with a line end because the genuine first section opens the file and has
  // none before it. A hit could come only from the text inside the last name.
  EXPECT_EQ(file.find("\n[Player1]"), std::string::npos) << "no section made by a name:\n" << file;
  EXPECT_NE(file.find("Name=Ev%0D%0A[Player1]%0D%0AName=X"), std::string::npos) << "one line";
  UDFRONT_RegisterPlayerRecords();
  EXPECT_EQ(Names().size(), 6u) << "every name matches its own record again";
  // A record written trimmed (by hand, or before names were kept whole)
  // is the same player's.
  Write("[Player1]\nName=Ada\nWins=4\n");
  // The seat's name has a leading blank and the record does not, yet they must match: no second
  // record appears, and the win below raises this one from 4 to 5.
  Seats({{u" Ada", SEAT_KIND_HUMAN, true}});
  UDFRONT_RegisterPlayerRecords();
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"Ada"});
  UDFRONT_RecordPlayerWin(u" Ada", 100, SEAT_KIND_HUMAN);
  EXPECT_EQ(UDFRONT_ReadPlayerRecords()[0].wins, 5);
}

TEST_F(FrontRecords, WithAHundredRecordsANewNameTakesTheLeastValuedRecordOfNobodyPlaying) {
  // Record 1 is the best player; record 57 and record 80 have the fewest
  // wins, and 80 the smaller worth.
  Fill(
      100, [](int k) { return k == 1               ? 50
                              : k == 57 || k == 80 ? 0
                                                   : 3; }, [](int k) { return k == 80 ? 10 : 1000; });
  // P80 has the least valued record, 0 wins and a worth of 10, but sits in this game and is passed
  // over. New1 therefore takes record 57 with 0 wins and 1000.
  Seats({{u"P80", SEAT_KIND_HUMAN, true}, {u"New1", SEAT_KIND_HUMAN, true}, {u"New2", SEAT_KIND_HUMAN, false}});
  UDFRONT_RegisterPlayerRecords();
  const std::vector<PlayerRecord> records = UDFRONT_ReadPlayerRecords();
  EXPECT_EQ(records[0].name, u"P1") << "the best player's record stays";
  EXPECT_EQ(records[0].wins, 50);
  EXPECT_EQ(records[79].name, u"P80") << "a player of this game keeps the record";
  EXPECT_EQ(records[56].name, u"New1") << "fewest wins goes first";
  EXPECT_EQ(records[56].wins, 0);
  EXPECT_EQ(records[56].worth, 0);
  // The next: the records of 3 wins and 1000 are equal; the first goes, never New1.
  EXPECT_EQ(records[1].name, u"New2");
  EXPECT_EQ(Names().size(), 100u);
  // The empty list protects nobody, so the records without wins compete: New2 at index 1 and New1
  // at 56 both have worth 0, P80 at 79 has 10. The lower index settles the tie.
  EXPECT_EQ(UDFRONT_RecordToReplace(records, {}), 1) << "New2 now has the fewest wins, and comes before New1";
}

TEST_F(FrontRecords, ADamagedFileReadsWhatItCanAndKeepsTheRestWhenWritten) {
  Write(
      "[General]\nUse3DBoard=1\n"
      "[Player1]\nName=Ada\nWins=abc\nGreatestNetWorth=12x\n"
      "[Player2]\nWins=5\nGreatestNetWorth=900\n"  // no name: a free record
      "[Player3]\nName=Bea\nWins=-4\nName=Other\nWins=7\n"
      "[Player4\nName=Broken\n"
      "[player5]\n NAME = Cy \nwins = 2\ngreatestnetworth=99999999999\n"
      "[Player6]\nName=%ZZ%4\nWins=1\n"
      "[Player7]\nName=\"\"\nWins=3\n"
      "\x01\x02garbage=\xFF\xFE\n");
  // Indexes are one less than the section numbers, so [player5] is read from r[4].
  const std::vector<PlayerRecord> r = UDFRONT_ReadPlayerRecords();
  EXPECT_EQ(r[0].name, u"Ada");
  EXPECT_EQ(r[0].wins, 0) << "no digits: 0";
  EXPECT_EQ(r[0].worth, 12) << "leading digits";
  EXPECT_TRUE(r[1].name.empty());
  EXPECT_EQ(r[2].name, u"Bea") << "the first of a key given twice";
  // The first Wins line decides even though its value is unusable; the later 7 is not used in its
  // place.
  EXPECT_EQ(r[2].wins, 0) << "below 0: 0";
  EXPECT_EQ(r[4].name, u"Cy") << "names of sections and keys in any case";
  EXPECT_EQ(r[4].wins, 2);
  // The number is too large for 32 bits and is held at the maximum, where wrapping could have made
  // it small or negative.
  EXPECT_EQ(r[4].worth, INT32_MAX);
  EXPECT_EQ(r[5].name, u"%ZZ%4") << "a percent sign without two digits stands as it is";
  EXPECT_TRUE(r[6].name.empty()) << "an empty quoted name";
  Seats({{u"Dee", SEAT_KIND_HUMAN, true}});
  UDFRONT_RegisterPlayerRecords();
  // [Player2] has wins but no name, and the missing name alone makes it free. [Player7] is free as
  // well but comes later.
  EXPECT_EQ(UDFRONT_ReadPlayerRecords()[1].name, u"Dee") << "into the first free record";
  const std::string after = File();
  // Registering changes the player's record and carries the other lines over, so settings of other
  // parts of the game survive it.
  EXPECT_NE(after.find("[General]\nUse3DBoard=1\n"), std::string::npos) << after;
  EXPECT_NE(after.find("garbage"), std::string::npos) << "lines of no record are kept";
  EXPECT_NE(after.find("Name=Broken"), std::string::npos);
}

TEST_F(FrontRecords, TheHallOfFameListsByWinsThenWorthEachRecordOnce) {
  struct Case {
    std::string file;
    std::vector<std::u16string> names;
  };
  // In the second file A leads with 3 wins and E follows with 2. B and C tie on 1 win and 500 and
  // stay in file order. D's 900 does not help without a win, and record 6 repeats B's name, wins
  // and worth, so it is not listed again.
  const Case cases[] = {
      {"[Player1]\nName=Solo\nWins=1\n", {u"Solo"}},
      {"[Player1]\nName=A\nWins=3\nGreatestNetWorth=100\n[Player2]\nName=B\nWins=1\nGreatestNetWorth=500\n"
       "[Player3]\nName=C\nWins=1\nGreatestNetWorth=500\n[Player4]\nName=D\nWins=0\nGreatestNetWorth=900\n"
       "[Player5]\nName=E\nWins=2\nGreatestNetWorth=50\n[Player6]\nName=B\nWins=1\nGreatestNetWorth=500\n",
       {u"A", u"E", u"B", u"C"}},
      {"[Player1]\nName=Zero\nWins=0\n", {}},
      {"", {}},
  };
  constexpr int kRows = UDFRONT_HALL_ROWS, kChars = 64;
  char16_t names[kRows][kChars], wins[kRows][kChars], worth[kRows][kChars];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file);
    // Each column is one flat block with its row width passed along, so the width must match the
    // array's second dimension or the rows would land in the wrong places.
    const int rows = UDFRONT_ReadHallOfFame(&names[0][0], kChars, &wins[0][0], kChars, &worth[0][0], kChars, kRows);
    ASSERT_EQ(rows, static_cast<int>(c.names.size()));
    for (int i = 0; i < rows; ++i) EXPECT_EQ(std::u16string(names[i]), c.names[i]) << "row " << i;
    // The arrays start uninitialised, so this holds only if the function itself empties the rows
    // it does not use.
    for (int i = rows; i < kRows; ++i) EXPECT_EQ(names[i][0], 0);
  }
  EXPECT_EQ(std::u16string(wins[0]), u"") << "the last case had no rows";
  Fill(
      12, [](int k) { return k; }, [](int k) { return 1000 * k; });
  // Twelve records compete for the rows, and row i holds the player with 12 - i wins: row 7 is P5.
  ASSERT_EQ(UDFRONT_ReadHallOfFame(&names[0][0], kChars, &wins[0][0], kChars, &worth[0][0], kChars, kRows), kRows);
  EXPECT_EQ(std::u16string(names[0]), u"P12");
  EXPECT_EQ(std::u16string(wins[0]), u"12");
  // Only the leading digits of 12000 are looked for, so the check does not depend on how the
  // amount is written.
  EXPECT_NE(std::u16string(worth[0]).find(u"12"), std::u16string::npos);
  EXPECT_EQ(std::u16string(names[7]), u"P5");
  // A missing column gives no rows at all, although the other two could have been filled.
  EXPECT_EQ(UDFRONT_ReadHallOfFame(nullptr, kChars, &wins[0][0], kChars, &worth[0][0], kChars, kRows), 0);
  dirini_ini_path[0] = '\0';
  EXPECT_EQ(UDFRONT_ReadHallOfFame(&names[0][0], kChars, &wins[0][0], kChars, &worth[0][0], kChars, kRows), 0)
      << "no settings file: no records";
}

TEST_F(FrontRecords, TheEarlierNamesLeaveOutWholeNamesOfSeatsAndShowTenCharacters) {
  Write(
      "[Player1]\nName=Alexandrina\n[Player2]\nName=Alexandrina Smith\n[Player3]\nName=Bo\n"
      "[Player4]\nName=Bo\n[Player9]\nName=Cyd\n");
  // Whole names are compared before the cut to ten characters. "Alexandrina Smith" is therefore
  // kept although it shows just like the seated "Alexandrina". " Cyd" still matches "Cyd" despite
  // its blank.
  Seats({{u"Alexandrina", SEAT_KIND_HUMAN, true}, {u" Cyd", SEAT_KIND_HUMAN, false}});
  // Five records less the two seated names. Bo is counted twice, since equal earlier names are not
  // merged.
  ASSERT_EQ(UDFRONT_ReadKnownNames(), 3);
  EXPECT_EQ(std::u16string(known_names[0]), u"Alexandrin") << "a name shows cut to ten characters";
  EXPECT_EQ(std::u16string(known_names[1]), u"Bo");
  EXPECT_EQ(std::u16string(known_names[2]), u"Bo");
  EXPECT_EQ(known_name_page, 0);
}

}  // namespace
