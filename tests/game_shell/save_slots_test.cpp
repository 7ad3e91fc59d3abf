// The five save slots: their files, their records, the set-up after a load,
// and a save that is killed while it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/shell/GameNotify.h"
#include "game/shell/GameSave.h"
#include "game/core/Lang.h"
#include "game/core/Net.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/rules/Cards.h"
#include "game/rules/RuleSaveGame.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game_fixture.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "temp_folder.h"

namespace {

constexpr const char* kChildVariable = "ESTATORY_SAVE_CHILD";
// The boards the kill test's old and new saves are made on.
constexpr int kOldBoard = 2;
constexpr int kNewBoard = 5;

// A saved game of two seats; the variant tells two games apart.
GameMessage SavedGameMessage(int variant) {
  GameState g;
  OPTS_SetDefaultRules(&g.rules);
  g.seat_count = 2;
  for (LotState& lot : g.lots) lot.owner = lot.receiver = SEAT_NONE;
  for (DealRecord& deal : g.deals) deal.receiver = SEAT_NONE;
  GAME_SeedRandom(static_cast<std::uint32_t>(variant) + 1);
  CARD_InitDecks(&g);
  for (int s = 0; s < 2; ++s) {
    g.seats[s].cash = 1000 * (variant + 1) + s;
    g.seats[s].token = s;
    g.seats[s].colour = s;
    g.seats[s].name[0] = static_cast<char16_t>(u'A' + s);
  }
  g.lots[1 + variant * 2].owner = 1;
  g.pending_depth = 1;
  g.pending[0] = PendingState{PENDING_ROLL, 0, 0, 0};
  g.game_clock = 100u * static_cast<std::uint32_t>(variant);
  GameMessage m = GAME_MakeMessage(NOTIFY_SAVED_GAME, SEAT_HOST, 0);
  RULE_BuildSavedGame(&g, nullptr, &m);
  return m;
}

std::vector<std::uint8_t> BlobOf(const GameMessage& m) {
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(&m, &size);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

class SaveSlots : public GameCore {
 protected:
  void SetUp() override {
    GameCore::SetUp();
    saved_home_ = plat::HomeFolder();
    plat::SetHomeFolder(folder_.path());
    save_slot = 0;
    for (SaveSlotRecord& r : save_slot_records) r = SaveSlotRecord{};
    display_board = 0;
    display_system = 0;
    custom_board_folder[0] = 0;
    save_write_step = nullptr;
  }
  void TearDown() override {
    save_write_step = nullptr;
    plat::SetHomeFolder(saved_home_);
    GameCore::TearDown();
  }
  bool Save(int variant) {
    GameMessage m = SavedGameMessage(variant);
    const int ok = GAME_WriteSaveFiles(&m);
    NET_FreeMessageBlob(&m);
    return ok == 1;
  }
  TempFolder folder_;
  std::string saved_home_;
  // A load leaves the control bar waiting to place the tokens and the game
  // running; neither is this fixture's to leave behind.
  Restore<decltype(tokens_need_placing)> tokens_need_placing_{tokens_need_placing};
  Restore<decltype(game_running)> game_running_{game_running};
};

TEST_F(SaveSlots, EachSlotIsOneNumberedFileHoldingTheGameAndItsRecord) {
  for (int slot : {0, 4}) {
    save_slot = slot;
    display_board = slot + 1;
    ASSERT_TRUE(Save(slot));
    const std::string n = std::to_string(slot + 1);
    EXPECT_TRUE(folder_.Exists("savegame/game" + n + ".esv"));
    EXPECT_FALSE(folder_.Exists("savegame/game" + n + ".sgd"));
    GameMessage m = SavedGameMessage(slot);
    std::vector<std::uint8_t> game;
    SaveSlotRecord r;
    ASSERT_TRUE(GAME_ReadSlot(slot, &game, &r));
    EXPECT_EQ(game, BlobOf(m));
    EXPECT_EQ(r.board, slot + 1);
    EXPECT_EQ(save_slot_records[slot].board, slot + 1);
    NET_FreeMessageBlob(&m);
  }
  EXPECT_FALSE(folder_.Exists("savegame/game2.esv"));
  std::vector<std::uint8_t> game;
  SaveSlotRecord r;
  EXPECT_FALSE(GAME_ReadSlot(1, &game, &r));
  EXPECT_FALSE(GAME_ReadSlot(UDMENU_SAVE_SLOTS, &game, &r));
}

TEST_F(SaveSlots, TheRecordTellsTheBoardTheCurrencyAndThisMachinesRents) {
  mirror_game_state.lots[39].rent_collected = 450;
  host_game_state.lots[39].rent_collected = 7;
  std::memcpy(save_slot_records[2].title, u"Evening", 16);
  struct Case {
    int board;
    const char* folder;
    const char* recorded_folder;
  };
  // A folder too long for the record is left out, never cut to another one;
  // the longest that fits (99 bytes and the record's ending zero) is kept whole.
  const std::string long_folder = std::string(120, 'x') + "\\";
  const std::string fullest_folder = std::string(98, 'y') + "\\";
  const std::string one_over_folder = std::string(99, 'z') + "\\";
  const Case cases[] = {{0, "", ""},
                        {3, "ignored", ""},
                        {-1, "boards\\mine\\", "boards\\mine\\"},
                        {-1, long_folder.c_str(), ""},
                        {-1, fullest_folder.c_str(), fullest_folder.c_str()},
                        {-1, one_over_folder.c_str(), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    save_slot = 2;
    display_board = c.board;
    display_system = 5;
    ASSERT_EQ(GAME_SetCustomBoardFolder(c.folder), 1);
    ASSERT_TRUE(Save(1));
    std::vector<std::uint8_t> game;
    SaveSlotRecord r;
    ASSERT_TRUE(GAME_ReadSlot(2, &game, &r));
    EXPECT_EQ(std::u16string(r.title), u"Evening");
    EXPECT_EQ(r.board, c.board);
    EXPECT_EQ(r.currency, 5);
    EXPECT_EQ(r.rent_collected[39], 450);
    EXPECT_STREQ(r.custom_folder, c.recorded_folder);
  }
}

TEST_F(SaveSlots, AFailedWriteKeepsTheSlotsRecordAndOtherSlots) {
  save_slot = 1;
  ASSERT_TRUE(Save(1));
  save_slot = 0;
  display_board = 2;
  ASSERT_TRUE(Save(0));
  // The slot's file cannot be replaced: a folder stands in its way.
  std::filesystem::remove(folder_.path() + "savegame/game1.esv");
  std::filesystem::create_directories(folder_.path() + "savegame/game1.esv/x");
  display_board = 4;
  EXPECT_FALSE(Save(1));
  EXPECT_EQ(save_slot_records[0].board, 2);
  std::vector<std::uint8_t> game;
  SaveSlotRecord r;
  EXPECT_FALSE(GAME_ReadSlot(0, &game, &r));
  ASSERT_TRUE(GAME_ReadSlot(1, &game, &r));
  EXPECT_EQ(r.board, 0);
  GameMessage other = GAME_MakeMessage(NOTIFY_TEXT, SEAT_HOST, 0);
  EXPECT_EQ(GAME_WriteSaveFiles(&other), 0);
}

// A save that was not written is told to the person in the chat panel, and
// logged with the slot and the system's reason.
TEST_F(SaveSlots, AFailedSaveIsToldInTheChatPanelAndLoggedWithItsReason) {
  UDCHAT_Create();
  std::filesystem::create_directories(folder_.path() + "savegame/game2.esv/x");
  save_slot = 1;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Save(0));
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(UDCHAT_LineCount(), 1);
  EXPECT_NE(std::u16string(UDCHAT_GetLine(0)).find(LANG_GetText(GAME_TEXT_SAVE_FAILED)), std::u16string::npos);
  EXPECT_NE(said.find("the game was not saved in slot 2"), std::string::npos) << said;
  EXPECT_NE(said.find("Is a directory"), std::string::npos) << said;
  UDCHAT_Destroy();
}

TEST_F(SaveSlots, ADamagedSlotFileIsRefusedWhole) {
  display_board = 3;
  ASSERT_TRUE(Save(0));
  const std::string path = "savegame/game1.esv";
  const std::string whole = folder_.Read(path);
  const std::size_t game_size = whole.size() - SAVE_SLOT_RECORD_BYTES - 8;
  // The trailer names a game one byte shorter, or one longer, than the bytes before the record.
  auto with_size = [&](std::size_t named) {
    std::string bytes = whole;
    for (int b = 0; b < 4; ++b) bytes[game_size + SAVE_SLOT_RECORD_BYTES + b] = static_cast<char>(named >> (8 * b));
    return bytes;
  };
  std::string other_tag = whole;
  other_tag.back() = 'X';
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"the game alone", whole.substr(0, game_size)},
      {"cut in the record", whole.substr(0, game_size + 100)},
      {"cut in the trailer", whole.substr(0, whole.size() - 3)},
      {"a byte more", whole + "x"},
      {"a byte less of the game", whole.substr(1)},
      {"a game size one smaller", with_size(game_size - 1)},
      {"a game size one larger", with_size(game_size + 1)},
      {"another tag", other_tag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Write(path, c.bytes);
    std::vector<std::uint8_t> game{1};
    SaveSlotRecord r;
    r.board = 77;
    EXPECT_FALSE(GAME_ReadSlot(0, &game, &r));
    EXPECT_TRUE(game.empty());
    EXPECT_EQ(r.board, 77);
  }
  folder_.Write(path, whole);
  std::vector<std::uint8_t> game;
  SaveSlotRecord r;
  ASSERT_TRUE(GAME_ReadSlot(0, &game, &r));
  EXPECT_EQ(r.board, 3);
}

TEST_F(SaveSlots, ASlotFileLargerThanAnySavedGameIsNotReadIn) {
  // A well-formed file around a game far larger than any saved game.
  auto file_of = [](std::size_t game_size) {
    std::vector<std::uint8_t> bytes(game_size + SAVE_SLOT_RECORD_BYTES + 8, 0);
    SaveSlotRecord record;
    record.board = 4;
    GAME_WriteSlotRecord(record, bytes.data() + game_size);
    plat::PutLE32(bytes.data() + game_size + SAVE_SLOT_RECORD_BYTES, static_cast<std::uint32_t>(game_size));
    std::memcpy(bytes.data() + game_size + SAVE_SLOT_RECORD_BYTES + 4, "SLOT", 4);
    return std::string(bytes.begin(), bytes.end());
  };
  std::vector<std::uint8_t> game;
  SaveSlotRecord r;
  folder_.Write("savegame/game2.esv", file_of(SAVE_SLOT_FILE_MAX_BYTES));
  EXPECT_FALSE(GAME_ReadSlot(1, &game, &r));
  EXPECT_TRUE(game.empty());
  folder_.Write("savegame/game2.esv", file_of(1000));
  ASSERT_TRUE(GAME_ReadSlot(1, &game, &r));
  EXPECT_EQ(game.size(), 1000u);
  EXPECT_EQ(r.board, 4);
}

TEST_F(SaveSlots, AListReadAgainBeforeTheSavedGameArrivesKeepsTheTitleAskedFor) {
  constexpr int kSlot = 2;
  std::memcpy(save_slot_records[kSlot].title, u"Mine", 5 * sizeof(char16_t));
  ASSERT_EQ(GAME_AskSavedGame(0, kSlot), 1);
  NET_Reset();
  // The save list opened again reads the slot's old record and resets the pick.
  save_slot_records[kSlot] = SaveSlotRecord{};
  save_slot = -1;
  GameMessage m = SavedGameMessage(1);
  m.to = 0;
  GAME_HandleNotification(&m);
  NET_FreeMessageBlob(&m);
  std::vector<std::uint8_t> game;
  SaveSlotRecord r;
  ASSERT_TRUE(GAME_ReadSlot(kSlot, &game, &r));
  EXPECT_EQ(std::u16string(r.title), u"Mine");
}

TEST_F(SaveSlots, StartUpRemovesTheFilesOfStoppedSavesOnly) {
  ASSERT_TRUE(Save(0));
  const std::vector<std::string> stale = {"game1.esv.a1B2c3", "game5.sgd.XXXXXX", "game2.esv.000000"};
  const std::vector<std::string> kept = {"game1.esv",       "game1.sgd", "game6.esv.a1B2c3",
                                         "game1.esv.short", "notes.txt", "game1.esv.a1B2c3d"};
  for (const std::string& name : stale) folder_.Write("savegame/" + name, "half");
  for (const std::string& name : kept)
    if (name != "game1.esv") folder_.Write("savegame/" + name, "mine");
  GAME_RemoveStaleSaveFiles();
  for (const std::string& name : stale) EXPECT_FALSE(folder_.Exists("savegame/" + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(folder_.Exists("savegame/" + name)) << name;
  std::vector<std::uint8_t> game;
  SaveSlotRecord r;
  EXPECT_TRUE(GAME_ReadSlot(0, &game, &r));
  // No save folder at all: nothing to do.
  std::filesystem::remove_all(folder_.path() + "savegame");
  GAME_RemoveStaleSaveFiles();
}

TEST_F(SaveSlots, ALoadedGameTakesTheBoardOfItsSlot) {
  save_slot = 1;
  save_slot_records[1].board = 3;
  GAME_StartLoadedGame();
  EXPECT_EQ(display_board, 3);
  EXPECT_EQ(display_system, 13);
  // A custom board whose folder is gone gives way to the classic board.
  save_slot_records[1].board = -1;
  std::strcpy(save_slot_records[1].custom_folder, "gone\\");
  std::strcpy(custom_board_folder, "old\\");
  GAME_StartLoadedGame();
  EXPECT_EQ(display_board, 0);
  EXPECT_STREQ(custom_board_folder, "");
  // A custom board that is there: its folder is taken, and the board mesh
  // stays the board view's to choose, so no mesh is taken as held.
  folder_.Write("custbrds/Mine/2DBoards/2DVIEW01.BMP", "view");
  std::strcpy(save_slot_records[1].custom_folder, "custbrds\\Mine\\");
  board_mesh_element = 0;
  GAME_StartLoadedGame();
  EXPECT_EQ(display_board, -1);
  EXPECT_STREQ(custom_board_folder, "custbrds\\Mine\\");
  EXPECT_EQ(board_mesh_element, 0u);
  // A record's board out of range, or a folder that is no board's, is the
  // classic board.
  save_slot_records[1].board = 9999;
  GAME_StartLoadedGame();
  EXPECT_EQ(display_board, 0);
  folder_.Write("boards/mine/2DBoards/2DVIEW01.BMP", "view");
  save_slot_records[1].board = -1;
  std::strcpy(save_slot_records[1].custom_folder, "boards\\mine\\");
  GAME_StartLoadedGame();
  EXPECT_EQ(display_board, 0);
  EXPECT_STREQ(custom_board_folder, "");
  GAME_SetCustomBoardFolder(nullptr);
  display_board = 0;
}

TEST_F(SaveSlots, AGameSavedOnACustomBoardLoadsOnIt) {
  folder_.Write("custbrds/Harbourside/2DBoards/2DVIEW01.BMP", "view");
  save_slot = 3;
  display_board = -1;
  ASSERT_EQ(GAME_SetCustomBoardFolder("custbrds\\Harbourside\\"), 1);
  ASSERT_TRUE(Save(1));
  GAME_SetCustomBoardFolder(nullptr);
  display_board = 2;
  std::vector<std::uint8_t> game;
  ASSERT_TRUE(GAME_ReadSlot(3, &game, &save_slot_records[3]));
  GAME_StartLoadedGame();
  EXPECT_EQ(display_board, -1);
  EXPECT_STREQ(custom_board_folder, "custbrds\\Harbourside\\");
  GAME_SetCustomBoardFolder(nullptr);
  display_board = 0;
}

TEST_F(SaveSlots, TheFirstTurnOfALoadedGamePutsTheOtherTokensIntoSlotsOfTheirSquares) {
  save_slot = 1;
  save_slot_records[1].board = 0;
  GAME_StartLoadedGame();
  ASSERT_EQ(tokens_need_placing, 1);
  // Seats 0, 1 and the player 3 on square 7, seat 2 in jail, seat 4 on 24.
  mirror_game_state.seat_count = 5;
  const int squares[5] = {7, 7, SQUARE_JAIL, 7, 24};
  for (int s = 0; s < 5; ++s) mirror_game_state.seats[s].square = squares[s];
  const auto slots = [](int square) { return std::vector<int>(scene_slots[square], scene_slots[square] + 6); };
  EXPECT_EQ(slots(7), (std::vector<int>(6, -1))) << "nothing is placed before the first turn";
  // A request for the idle state is no turn: only the first real state places the tokens.
  UDIBAR_SetIbarState(IBAR_IDLE, 1);
  EXPECT_EQ(tokens_need_placing, 1);
  EXPECT_EQ(slots(7), (std::vector<int>(6, -1)));
  GameMessage roll = GAME_MakeMessage(NOTIFY_PROMPT_ROLL, SEAT_HOST, SEAT_ALL, 3);
  GAME_HandleNotification(&roll);
  EXPECT_EQ(tokens_need_placing, 0);
  EXPECT_EQ(slot_shuffle_player, 3) << "the player stands in front of its square";
  EXPECT_EQ(slots(7), (std::vector<int>{0, 1, -1, -1, -1, -1}));
  EXPECT_EQ(slots(SQUARE_JAIL), (std::vector<int>{2, -1, -1, -1, -1, -1}));
  EXPECT_EQ(slots(24), (std::vector<int>{4, -1, -1, -1, -1, -1}));
  EXPECT_EQ(slots(0), (std::vector<int>(6, -1)));
  // Later turns leave the slots to the shuffle.
  GAME_HandleNotification(&roll);
  EXPECT_EQ(slots(7), (std::vector<int>{0, 1, -1, -1, -1, -1}));
}

// The child side of the kill test: saves game 1 over game 0 and stops for
// good at the write step the parent names, after leaving a mark.
struct ChildStop {
  int at = 0;
  int seen = 0;
  std::string mark;
};

void StopAtStep(void* user) {
  auto* stop = static_cast<ChildStop*>(user);
  if (stop->seen++ != stop->at) return;
  std::ofstream(stop->mark) << "at " << stop->at;
  for (;;) plat::Sleep(1000);
}

void CountStep(void* user) { ++*static_cast<int*>(user); }

TEST(SaveSlotsChild, DISABLED_SavesUntilStopped) {
  const char* request = std::getenv(kChildVariable);
  if (!request) GTEST_SKIP();
  const std::string s = request;
  const std::size_t bar = s.find('|');
  ChildStop stop;
  stop.at = std::atoi(s.substr(0, bar).c_str());
  const std::string home = s.substr(bar + 1);
  stop.mark = home + "mark";
  plat::SetHomeFolder(home);
  save_slot = 0;
  display_board = kNewBoard;
  save_write_step = StopAtStep;
  save_write_step_user = &stop;
  GameMessage m = SavedGameMessage(1);
  ASSERT_EQ(GAME_WriteSaveFiles(&m), 1);
  NET_FreeMessageBlob(&m);
  std::ofstream(stop.mark) << "done";
}

TEST_F(SaveSlots, ASaveKilledAtAnyPointOfItsWriteLeavesTheSlotsGameWithItsOwnRecord) {
  GameMessage old_game = SavedGameMessage(0);
  GameMessage new_game = SavedGameMessage(1);
  const std::vector<std::uint8_t> old_bytes = BlobOf(old_game);
  const std::vector<std::uint8_t> new_bytes = BlobOf(new_game);
  NET_FreeMessageBlob(&old_game);
  NET_FreeMessageBlob(&new_game);
  ASSERT_NE(old_bytes, new_bytes);
  // How many steps a whole save takes.
  int steps = 0;
  save_write_step = CountStep;
  save_write_step_user = &steps;
  ASSERT_TRUE(Save(1));
  save_write_step = nullptr;
  ASSERT_GT(steps, 6);
  int old_seen = 0;
  int new_seen = 0;
  for (int at = 0; at <= steps; ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at));
    display_board = kOldBoard;
    ASSERT_TRUE(Save(0));
    std::filesystem::remove(folder_.path() + "mark");
    const int child = plat::StartSelf({"--gtest_filter=SaveSlotsChild.DISABLED_SavesUntilStopped",
                                       "--gtest_also_run_disabled_tests", "--gtest_brief=1"},
                                      kChildVariable, std::to_string(at) + "|" + folder_.path());
    ASSERT_GT(child, 0);
    // The child marks the point it stopped at (or its end); a stuck child fails.
    int waited = 0;
    while (!folder_.Exists("mark") && waited++ < 30000) plat::Sleep(1);
    plat::KillChild(child);
    ASSERT_TRUE(folder_.Exists("mark"));
    std::vector<std::uint8_t> game;
    SaveSlotRecord record;
    ASSERT_TRUE(GAME_ReadSlot(0, &game, &record));
    ASSERT_TRUE(game == old_bytes || game == new_bytes);
    const bool is_old = game == old_bytes;
    (is_old ? old_seen : new_seen) += 1;
    // The record belongs to the game beside it.
    EXPECT_EQ(record.board, is_old ? kOldBoard : kNewBoard);
    GameState read;
    EXPECT_EQ(RULE_ReadSavedGame(game.data(), game.size(), &read, nullptr), 1);
  }
  // What the stopped saves left behind goes at the next start.
  GAME_RemoveStaleSaveFiles();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path() + "savegame"),
                          std::filesystem::directory_iterator()),
            1);
  // Killed early the slot held the old game, after the rename the new one.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A saved game reaches this machine's slots only as the answer to its own
// request: the seat that asked, the slot it chose, once.
struct ArrivalCase {
  const char* name;
  int ask_seat;     // -1: nobody asked
  bool refused;     // the host turned the request down first
  std::uint8_t to;  // the notification's receiver
  int arrivals;
  bool written;
};

class SaveArrival : public SaveSlots, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(SaveArrival, OnlyTheAskedForGameIsWrittenIntoTheChosenSlot) {
  const ArrivalCase& c = GetParam();
  constexpr int kChosen = 3;
  save_slot = 0;
  ASSERT_TRUE(Save(1));  // the player's own game in the slot in use
  if (c.ask_seat >= 0) {
    ASSERT_EQ(GAME_AskSavedGame(static_cast<std::uint8_t>(c.ask_seat), kChosen), 1);
  }
  if (c.refused) {
    GameMessage no = GAME_MakeMessage(NOTIFY_ACTION_RESULT, SEAT_HOST, SEAT_ALL, ACTION_SAVE_GAME, 0, c.ask_seat);
    GAME_HandleNotification(&no);
  }
  NET_Reset();
  for (int n = 0; n < c.arrivals; ++n) {
    GameMessage m = SavedGameMessage(2 + n);
    m.to = c.to;
    GAME_HandleNotification(&m);
    NET_FreeMessageBlob(&m);
  }
  std::vector<std::uint8_t> game;
  SaveSlotRecord r;
  ASSERT_TRUE(GAME_ReadSlot(0, &game, &r));
  GameMessage own = SavedGameMessage(1);
  EXPECT_EQ(game, BlobOf(own)) << "the slot in use is never overwritten";
  NET_FreeMessageBlob(&own);
  EXPECT_EQ(GAME_ReadSlot(kChosen, &game, &r), c.written);
  if (c.written) {
    GameMessage first = SavedGameMessage(2);
    EXPECT_EQ(game, BlobOf(first)) << "a second arrival is not written over the first";
    NET_FreeMessageBlob(&first);
  }
  GAME_ForgetSaveRequest(static_cast<std::uint8_t>(c.ask_seat));
}

const ArrivalCase kArrivals[] = {
    {"unasked", -1, false, 0, 1, false},
    {"asked", 0, false, 0, 1, true},
    {"asked_by_another_seat", 1, false, 0, 1, false},
    {"sent_to_every_machine", 0, false, SEAT_ALL, 1, false},
    {"after_a_refusal", 0, true, 0, 1, false},
    {"twice", 0, false, 0, 2, true},
};
INSTANTIATE_TEST_SUITE_P(Table, SaveArrival, ::testing::ValuesIn(kArrivals),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
