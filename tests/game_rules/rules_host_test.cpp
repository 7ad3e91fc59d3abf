// The host's tick (game clock, idle seats, time-outs), saving and loading
// through the rules engine, pause, relays, the rules request and the test
// actions.
#include <cstring>
#include <string>

#include "game/core/GameNotify.h"
#include "game/core/MemBlock.h"
#include "game/rules/RuleHoldings.h"
#include "game/rules/RuleHost.h"
#include "game/rules/RuleSaveGame.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/RuleState.h"
#include "game/rules/RuleTurn.h"
#include "game/rules/Rules.h"
#include "platform/riff.h"
#include "platform/timer.h"
#include "rules_fixture.h"

namespace {

// The stack from the top down.
void Stack(std::initializer_list<std::int32_t> types_top_first) {
  // Depth is zeroed first so that what the game had pending is dropped. The pushes then run
  // backwards through the list: for {PENDING_RAISE_CASH, PENDING_ROLL} the roll goes in first and
  // the cash entry ends on top. The entries carry no seat or other values.
  host_game_state.pending_depth = 0;
  for (auto it = std::rbegin(types_top_first); it != std::rend(types_top_first); ++it) RULE_PushPending(*it, 0, 0, 0);
}

// Milliseconds as the rules engine sees them. It is 32 bits wide and unsigned, so adding to it
// wraps round to zero.
std::uint32_t fake_ms = 0;
std::uint32_t FakeClock() { return fake_ms; }

// A started game whose time moves only when a test moves it. TickAfter plays the host's own timer,
// while Do plays a message arriving from a seat, and both pump afterwards so that the answers can
// be read from the notes.
class HostTick : public RulesGame {
 protected:
  // The fake clock has to be in place before RULE_StartClock, which then takes 5000 as its
  // starting point. Otherwise the first tick would be measured against the real counter.
  void Begin(int seats = 3, HouseRules rules = rules_test::TestRules()) {
    Start(seats, rules);
    host->SetAllScripts([] { return std::make_shared<rules_test::AckScript>(); });
    fake_ms = 5000;
    rule_tick_source = FakeClock;
    RULE_StartClock();
  }
  // One tick at now + ms.
  void TickAfter(std::uint32_t ms) {
    // Time moves before the tick, so the tick sees the whole gap. The message goes straight to
    // RULE_HandleAction instead of the queue, because a tick that arrives as a seat's message does
    // not move the clock.
    fake_ms += ms;
    GameMessage tick = GAME_MakeMessage(ACTION_TICK, SEAT_HOST, SEAT_ALL);
    RULE_HandleAction(&tick);
    host->Pump();
  }
  // The block goes along with the queued message, so callers build a new one with Block for each
  // call, even when the bytes are the same.
  void Do(int seat, int code, std::int32_t i0 = 0, std::int32_t i1 = 0, MemBlock blob = nullptr,
          std::uint32_t blob_size = 0) {
    GameMessage m = GAME_MakeMessage(code, static_cast<std::uint8_t>(seat), SEAT_HOST, i0, i1);
    m.blob = blob;
    m.blob_size = blob_size;
    NET_QueueMessage(&m);
    host->Pump();
  }
  static MemBlock Block(const std::vector<std::uint8_t>& bytes) {
    MemBlock b = GAME_BlockAlloc(bytes.size());
    std::memcpy(GAME_BlockLock(b), bytes.data(), bytes.size());
    GAME_BlockUnlock(b);
    return b;
  }
  // Here bytes is the whole length and size_field is only what the header claims, so the two can
  // be made to disagree. Below 8 bytes no header is written and the block is filler alone. A
  // consistent block has 8 more bytes than its size field: 880 and 888.
  static std::vector<std::uint8_t> Blob(const char* tag, std::uint32_t size_field, std::size_t bytes) {
    std::vector<std::uint8_t> b(bytes, 0x11);
    if (bytes >= 8) {
      std::memcpy(b.data(), tag, 4);
      plat::PutLE32(b.data() + 4, size_field);
    }
    return b;
  }
  // Text notes share one code, and i0 tells which text it is.
  std::vector<const GameMessage*> Texts(int number) const {
    std::vector<const GameMessage*> out;
    for (const GameMessage* m : host->Notes(NOTIFY_TEXT))
      if (m->i0 == number) out.push_back(m);
    return out;
  }
  void TearDown() override {
    // The tick source is global, so it is put back here. If it were left, later tests would go on
    // reading the fake counter.
    RulesGame::TearDown();
    host.reset();
    rule_tick_source = plat::GetTickCount;
  }
};

TEST_F(HostTick, TheClockAddsWholeSecondsAndSkipsLongGaps) {
  Begin();
  const std::uint32_t base = G().game_clock;
  struct Step {
    std::uint32_t ms;
    std::uint32_t clock;
  };
  // Traced: 250 s count in full, and 301 s are skipped as too long a gap. Then 1500 ms give one
  // second and leave 500, so the next 1500 make 2000 and give two, from 251 to 253. A gap of
  // exactly 300 s still counts, and 999 ms are not yet a second.
  const Step steps[] = {{250000, 250}, {301000, 250}, {1500, 251}, {1500, 253}, {300000, 553}, {999, 553}};
  for (const Step& s : steps) {
    TickAfter(s.ms);
    EXPECT_EQ(G().game_clock - base, s.clock) << "after " << s.ms << " ms";
  }
}

TEST_F(HostTick, TheClockGoesOnOverTheCounterWrapping) {
  Begin();
  fake_ms = 0xFFFFFC18u;  // 1 s before the wrap
  // Begin started the clock at 5000, so it is started again from the new value. The tick then
  // reads 2000, and the unsigned difference from the start is still 3000 ms, which makes three
  // seconds.
  RULE_StartClock();
  const std::uint32_t clock = G().game_clock;
  TickAfter(3000);
  EXPECT_EQ(G().game_clock, clock + 3);
}

TEST_F(HostTick, OnlyTheHostsOwnPumpTicks) {
  Begin();
  const std::uint32_t base = G().game_clock;
  // Ten seconds are well under the gap that is skipped, so if the clock stands still it is because
  // of the tick's sender.
  fake_ms += 10000;
  Do(1, ACTION_TICK);
  EXPECT_EQ(G().game_clock, base);
}

TEST_F(HostTick, ASilentSeatIsWarnedThriceAndHandedToAComputer) {
  HouseRules rules = rules_test::TestRules();
  rules.idle_seconds = 60;
  Begin(3, rules);
  // Small ticks are needed: one jump of 360 s would be skipped as a long gap. With 60 idle seconds
  // to a strike, this loop reaches the sixth strike, at which the seat is handed over.
  for (int second = 1; second <= 360; ++second) TickAfter(1000);
  const auto warnings = Texts(73);
  ASSERT_EQ(warnings.size(), 3u);
  // Strikes one and two pass without a word. The third comes at 180 s with 180 s left, the fourth
  // at 240 with 120 left, the fifth at 300 with 60 left.
  const int strikes[] = {3, 4, 5};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(warnings[k]->i1, strikes[k] * 60);
    EXPECT_EQ(warnings[k]->i2, 0);  // only the seat asked to roll is idle
    EXPECT_EQ(warnings[k]->i3, (6 - strikes[k]) * 60);
  }
  EXPECT_EQ(Seat(0).kind, 3);
  EXPECT_EQ(Seat(1).kind, 0);
  EXPECT_EQ(Seat(2).kind, 0);
}

TEST_F(HostTick, NoStrikesWhilePausedOrBeforeTheGame) {
  HouseRules rules = rules_test::TestRules();
  rules.idle_seconds = 60;
  Begin(2, rules);
  Do(1, ACTION_PAUSE, 1);
  ASSERT_EQ(rules_test::TopType(), PENDING_PAUSED);
  // 400 s is more than the 360 that would hand over an idle seat.
  for (int second = 1; second <= 400; ++second) TickAfter(1000);
  EXPECT_TRUE(Texts(73).empty());
  EXPECT_EQ(Seat(0).idle_strikes, 0);
  // The pause's time does not count once the game goes on.
  Do(1, ACTION_PAUSE, 0);
  // One second short of a strike. Had any of the 400 paused seconds been counted, seat 0 would
  // have one by now.
  for (int second = 1; second <= 59; ++second) TickAfter(1000);
  EXPECT_EQ(Seat(0).idle_strikes, 0);
  SetStack({PENDING_LOBBY});
  for (int second = 1; second <= 400; ++second) TickAfter(1000);
  EXPECT_TRUE(Texts(73).empty());
}

TEST_F(HostTick, PauseAndResume) {
  Begin(2);
  // A machine without a seat cannot pause, so the roll stays on top.
  Do(SEAT_UNSEATED, ACTION_PAUSE, 1);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  // A second pause must not push a second entry, or a single resume would leave the game paused.
  const int depth = G().pending_depth;
  Do(1, ACTION_PAUSE, 1);
  EXPECT_EQ(rules_test::TopType(), PENDING_PAUSED);
  EXPECT_FALSE(Texts(76).empty());
  Do(0, ACTION_PAUSE, 1);  // already paused: nothing more
  EXPECT_EQ(G().pending_depth, depth + 1);
  Do(0, ACTION_PAUSE, 0);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  EXPECT_FALSE(Texts(77).empty());
  SetStack({PENDING_MOVE, PENDING_AFTER_MOVE});
  Do(0, ACTION_PAUSE, 1);
  EXPECT_EQ(rules_test::TopType(), PENDING_MOVE);
  EXPECT_EQ(Result(ACTION_PAUSE), 0);
}

TEST_F(HostTick, APauseIsRefusedOnlyWhileATokenMovesOrATurnEnds) {
  const struct {
    std::int32_t top;
    bool pauses;
  } cases[] = {
      {PENDING_ROLL, true},           {PENDING_MOVE, false},      {PENDING_TURN_END, false},
      {PENDING_AFTER_MOVE, true},     {PENDING_AUCTION, true},    {PENDING_TRADE_EDIT, true},
      {PENDING_BUY_OR_AUCTION, true}, {PENDING_RAISE_CASH, true}, {PENDING_JAIL_CHOICE, true},
  };
  Begin(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    // Only the top entry decides. The turn end below it would refuse a pause if it were on top,
    // yet it does not stop one here.
    SetStack({c.top, PENDING_TURN_END});
    // The text counts below are exact, so notes from the row before must go.
    host->ClearNotes();
    Do(1, ACTION_PAUSE, 1);
    EXPECT_EQ(rules_test::TopType(), c.pauses ? PENDING_PAUSED : c.top);
    EXPECT_EQ(Result(ACTION_PAUSE), c.pauses ? 1 : 0);
    EXPECT_EQ(Texts(76).size(), c.pauses ? 1u : 0u);
    // A refused pause leaves nothing to resume.
    if (!c.pauses) continue;
    Do(0, ACTION_PAUSE, 0);
    EXPECT_EQ(Texts(77).size(), 1u);
    EXPECT_NE(rules_test::TopType(), PENDING_PAUSED);
  }
}

TEST_F(HostTick, AnAcknowledgementWaitEndsAfterAMinute) {
  Begin(2);
  // Takes away the scripts Begin set, so that no acknowledgement comes and time alone can end the
  // wait.
  host->SetAllScripts([] { return nullptr; });
  RULE_WaitForAcknowledge(NOTIFY_TRADE_OPEN);
  host->Pump();
  ASSERT_EQ(rules_test::TopType(), PENDING_ACKNOWLEDGE);
  // The wait holds through 59 s and ends on the 60th tick, uncovering the roll below it.
  for (int second = 1; second <= 59; ++second) TickAfter(1000);
  EXPECT_EQ(rules_test::TopType(), PENDING_ACKNOWLEDGE);
  TickAfter(1000);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
}

TEST_F(HostTick, SavingWaitsForEveryComputerSeatsBlob) {
  Begin(3);
  // Kinds 2 and 3 both count as computer seats here. The save entry keeps one bit for each seat
  // still awaited: seats 1 and 2 give 0b010 | 0b100 = 0b110.
  Seat(1).kind = 2;
  Seat(2).kind = 3;
  Do(0, ACTION_SAVE_GAME);
  ASSERT_EQ(rules_test::TopType(), PENDING_SAVE);
  EXPECT_EQ(G().pending[0].seat, 0b110);
  EXPECT_EQ(host->Last(NOTIFY_SAVING)->i0, 0b110);
  struct BlobCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool kept;
  };
  // The good block comes last because the loop checks whether seat 1 has a stored block, and a
  // kept one would hide a later refusal. The second row is one byte short: a size of 880 needs 888
  // bytes in all.
  const BlobCase blobs[] = {
      {"seven bytes", Blob("AISV", 0, 7), false},
      {"shorter than its size", Blob("AISV", 880, 887), false},
      {"another tag", Blob("PLY1", 880, 888), false},
      {"a whole one", Blob("AISV", 880, 888), true},
  };
  for (const BlobCase& c : blobs) {
    SCOPED_TRACE(c.what);
    Do(1, ACTION_SEAT_SAVE_DATA, 0, 0, Block(c.bytes), static_cast<std::uint32_t>(c.bytes.size()));
    EXPECT_EQ(host_seat_blobs[1] != nullptr, c.kept);
    // Even the good block does not finish the save, as seat 2 is still awaited.
    EXPECT_EQ(rules_test::TopType(), PENDING_SAVE);
  }
  Do(0, ACTION_SEAT_SAVE_DATA, 0, 0, Block(Blob("AISV", 880, 888)), 888);  // a person's seat has none
  EXPECT_EQ(Result(ACTION_SEAT_SAVE_DATA), 0);
  GameMessage saved;
  bool got = false;
  host->ClearNotes();
  // Seat 2's block is the last one awaited, so handling it completes the save. It is queued by
  // hand instead of through Do, whose pump would take the saved game away before it could be read.
  GameMessage m = GAME_MakeMessage(ACTION_SEAT_SAVE_DATA, 2, SEAT_HOST);
  const auto bytes = Blob("AISV", 880, 888);
  m.blob = Block(bytes);
  m.blob_size = 888;
  NET_QueueMessage(&m);
  // Takes the saved game out of the ring before the harness frees it.
  while (NET_GetMessage(&saved)) {
    if (saved.code == NOTIFY_SAVED_GAME) {
      got = true;
      EXPECT_EQ(saved.to, 0);
      std::size_t size = 0;
      const std::uint8_t* block = GAME_MessageBlobBytes(&saved, &size);
      GameState state;
      // Starts out null, so that a seat without a block can be told from one whose block was read.
      MemBlock read_blobs[GAME_MAX_SEATS] = {};
      ASSERT_EQ(RULE_ReadSavedGame(block, size, &state, read_blobs), 1);
      EXPECT_EQ(state.pending[0].type, PENDING_ROLL);  // the save entry itself is not saved
      EXPECT_NE(read_blobs[1], nullptr);
      EXPECT_NE(read_blobs[2], nullptr);
      EXPECT_EQ(read_blobs[0], nullptr);
      // The blocks read back belong to the test, which frees them.
      for (MemBlock b : read_blobs) GAME_BlockFree(b);
    } else if (saved.to == SEAT_HOST || saved.to == SEAT_ALL) {
      // Stands in for the pump: messages meant for the host must still be handled, or seat 2's
      // block would never reach the rules.
      RULE_HandleAction(&saved);
    }
    NET_FreeMessageBlob(&saved);
  }
  EXPECT_TRUE(got);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  // The stored blocks do not outlive the save.
  for (MemBlock b : host_seat_blobs) EXPECT_EQ(b, nullptr);
}

TEST_F(HostTick, ASaveWithoutTheBlobsIsAbandonedAfterAHundredSeconds) {
  Begin(2);
  Seat(1).kind = 1;
  Do(0, ACTION_SAVE_GAME);
  ASSERT_EQ(rules_test::TopType(), PENDING_SAVE);
  // Seat 1 never sends its block. The save still waits at 100 s and is given up on the next tick.
  for (int second = 1; second <= 100; ++second) TickAfter(1000);
  EXPECT_EQ(rules_test::TopType(), PENDING_SAVE);
  TickAfter(1000);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  ASSERT_FALSE(Texts(50).empty());
  // The save that was given up is reported by text 50 with i2 at 0, and no saved game goes out.
  EXPECT_EQ(Texts(50).back()->i2, 0);
  EXPECT_EQ(host->Count(NOTIFY_SAVED_GAME), 0);
}

// One reason to refuse a save. The setup runs on a game of three seats that has already begun,
// from is the seat number the request claims, and text is the number of the message that must
// explain the refusal.
struct SaveRefusal {
  const char* name;
  std::function<void()> setup;
  int from;
  int text;
};

class SaveRefusals : public HostTick, public ::testing::WithParamInterface<SaveRefusal> {};

TEST_P(SaveRefusals, LeaveTheGameAsItWas) {
  Begin(3);
  GetParam().setup();
  // Taken after the setup, which may itself change the stack. The refused save must not leave an
  // entry of its own.
  const int depth = G().pending_depth;
  Do(GetParam().from, ACTION_SAVE_GAME);
  EXPECT_EQ(Result(ACTION_SAVE_GAME), 0);
  EXPECT_FALSE(Texts(GetParam().text).empty());
  EXPECT_EQ(G().pending_depth, depth);
}

const SaveRefusal kSaveRefusals[] = {
    {"while_an_undo_is_possible",
     [] {
       // The snapshot is what makes an undo possible, and it is taken with the breakup on top.
       // This case gets text 49, where the other refusals of a seated player get 5.
       Stack({PENDING_HOTEL_BREAKUP, PENDING_ROLL});
       RULE_TakeSnapshot();
     },
     0, 49},
    {"while_a_trade_is_open", [] { host_game_state.trade_open = 1; }, 0, 5},
    {"during_an_auction_below_a_wait",
     [] {
       // The auction lies under another entry, so looking at the top of the stack alone would let
       // this save through.
       Stack({PENDING_RAISE_CASH, PENDING_AUCTION, PENDING_ROLL});
     },
     0, 5},
    {"while_an_undo_is_possible_below_a_wait",
     [] {
       Stack({PENDING_HOTEL_BREAKUP, PENDING_ROLL});
       RULE_TakeSnapshot();
       // Pushed after the snapshot, so the undo is still open although the breakup is no longer on
       // top.
       RULE_PushPending(PENDING_RAISE_CASH, 0, 0, 0);
     },
     0, 49},
    {"during_an_auction",
     [] {
       Stack({PENDING_AUCTION, PENDING_ROLL});
     },
     0, 5},
    {"during_a_building_auction_offer_below_a_wait",
     [] {
       Stack({PENDING_RAISE_CASH, PENDING_BUILDING_AUCTION_OFFER, PENDING_ROLL});
     },
     0, 5},
    {"during_a_move",
     [] {
       Stack({PENDING_MOVE, PENDING_AFTER_MOVE});
     },
     0, 5},
    {"at_a_turn_start", [] { Stack({PENDING_TURN_START}); }, 0, 5},
    {"while_saving",
     [] {
       // Seat 1 becomes a computer seat to match the 0b010 in the save entry, which is the bit of
       // the seat still awaited.
       host_game_state.seats[1].kind = 1;
       Stack({PENDING_ROLL});
       RULE_PushPending(PENDING_SAVE, 0b010, 0, 0);
     },
     0, 5},
    {"from_a_seat_number_beyond_the_game", [] {}, 4, 6},
    {"from_a_machine_without_a_seat", [] {}, SEAT_UNSEATED, 6},
};
INSTANTIATE_TEST_SUITE_P(Table, SaveRefusals, ::testing::ValuesIn(kSaveRefusals),
                         [](const auto& i) { return i.param.name; });

// Writes the state directly, without asking the host to save. This way a test can save states it
// has altered, or ones the host would refuse, and no computer seat's block is included.
std::vector<std::uint8_t> SavedBytes(const GameState& state) {
  std::vector<std::uint8_t> bytes;
  plat::RiffWriter writer(&bytes);
  RULE_WriteSavedGameForm(&state, nullptr, &writer);
  return bytes;
}

TEST_F(HostTick, ABadSavedGameLeavesTheGameAsItWas) {
  Begin(3);
  Own(1, 2, 0, true);
  std::vector<std::uint8_t> bytes = SavedBytes(G());
  // Half the form is missing, so the load must fail without having changed any part of the running
  // game.
  bytes.resize(bytes.size() / 2);
  // Copied after Own, so the mortgaged lot is part of what must survive.
  const GameState before = G();
  Do(1, ACTION_LOAD_GAME, 0, 0, Block(bytes), static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(Result(ACTION_LOAD_GAME), 0);
  EXPECT_FALSE(Texts(51).empty());
  EXPECT_FALSE(RULE_StateDiffers(before, G()));
}

TEST_F(HostTick, AGameSavedAfterItsEndLoads) {
  Begin(3);
  Own(1, 2, 0, true);
  RULE_EndGame();
  host->Pump();
  ASSERT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  ASSERT_EQ(G().current_seat, SEAT_NONE);
  host->ClearNotes();
  // With no computer seats there are no blocks to wait for, so the saved game goes out within this
  // one call.
  Do(0, ACTION_SAVE_GAME);
  EXPECT_EQ(host->Count(NOTIFY_SAVED_GAME), 1) << "saving is allowed once the game is over";
  ASSERT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  const std::vector<std::uint8_t> bytes = SavedBytes(G());
  const GameState ended = G();
  Do(1, ACTION_LOAD_GAME, 0, 0, Block(bytes), static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(Result(ACTION_LOAD_GAME), 1);
  EXPECT_TRUE(Texts(51).empty());
  EXPECT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  EXPECT_EQ(G().current_seat, SEAT_NONE);
  EXPECT_EQ(G().lots[1].owner, ended.lots[1].owner);
  // During the play the turn must still be a seat's.
  GameState playing = ended;
  // Swaps the game-over entry for a roll while current_seat stays SEAT_NONE. That pair is what the
  // reader must turn down, although the same empty turn was accepted with the game over.
  playing.pending_depth = 0;
  playing.pending[0] = PendingState{PENDING_ROLL, 0, 0, 0};
  playing.pending_depth = 1;
  const std::vector<std::uint8_t> no_turn = SavedBytes(playing);
  GameState read;
  EXPECT_EQ(RULE_ReadSavedGame(no_turn.data(), no_turn.size(), &read, nullptr), 0);
}

TEST_F(HostTick, OnlyASeatLoadsAGame) {
  Begin(3);
  GameState saved = G();
  saved.parking_pot = 0;
  // A sum to recognise the loaded game by: seat 1 holds 77 only once a load has gone through.
  saved.seats[1].cash = 77;
  const std::vector<std::uint8_t> bytes = SavedBytes(saved);
  // Three seats are numbered 0 to 2, so 3 and 5 are outside the game. The last two are sender
  // values that name no single seat.
  for (int from : {3, 5, int{SEAT_UNSEATED}, int{SEAT_ALL}}) {
    SCOPED_TRACE(from);
    host->ClearNotes();
    Do(from, ACTION_LOAD_GAME, 0, 0, Block(bytes), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(Result(ACTION_LOAD_GAME), 0);
    EXPECT_NE(Seat(1).cash, 77);
  }
  host->check_invariants = false;  // the loaded cash is not the cash the game paid out
  Do(2, ACTION_LOAD_GAME, 0, 0, Block(bytes), static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(Seat(1).cash, 77);
}

// The other machines take the board from the rules the load sends: the board
// of the host machine's slot, not the one the game before was set up with.
TEST_F(HostTick, ALoadFromTheHostMachineSendsTheBoardOfItsSlot) {
  Begin(3);
  const std::vector<std::uint8_t> bytes = SavedBytes(G());
  const struct {
    std::int32_t has_board;
    std::int32_t board_sent;
  } kCases[] = {{1, 4}, {0, 2}};  // without a board the set-up's stays
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.has_board);
    // Put back for each row, so that the second does not start from the board 4 the first one
    // loaded.
    host_board = GameBoardChoice{2, ""};
    host->ClearNotes();
    // No sender address is set, and an empty address means the host machine, even though the
    // message comes from seat 1.
    GameMessage load = GAME_Make(1, SEAT_HOST, ActionLoadGame{.board = 4, .keep_screen = 0, .has_board = c.has_board});
    load.blob = Block(bytes);
    load.blob_size = static_cast<std::uint32_t>(bytes.size());
    NET_QueueMessage(&load);
    host->Pump();
    EXPECT_EQ(Result(ACTION_LOAD_GAME), 1);
    const auto rules = host->Notes(NOTIFY_RULES);
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(GAME_Read<NotifyRules>(*rules.back()).board, c.board_sent);
  }
}

TEST_F(HostTick, LoadingReplacesTheGameAndLeavesEverySeatUnclaimed) {
  Begin(3);
  Own(1, 2, 0, true);
  GameState saved = G();
  // With seat 0 out of play and all three of kind 3, the load has to pick a person from seats 1
  // and 2, and it takes the higher.
  saved.seats[0].square = SQUARE_OUT;
  for (int s = 0; s < 3; ++s) saved.seats[s].kind = 3;  // everybody played from another machine
  saved.parking_pot = 700;
  const std::vector<std::uint8_t> bytes = SavedBytes(saved);
  PeerAddress remote;
  remote.kind = PEER_TCP;
  remote.id = 4;
  // Seat 1 is tied to another machine before the load, so that the empty address found afterwards
  // shows that the load released it.
  NET_SetSeatAddress(1, remote);
  host->ClearNotes();
  Do(1, ACTION_LOAD_GAME, 0, 1, Block(bytes), static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(Result(ACTION_LOAD_GAME), 1);
  EXPECT_EQ(G().lots[1].owner, 2);
  EXPECT_EQ(G().lots[1].mortgaged, 1);
  EXPECT_EQ(G().parking_pot, 0);
  // The highest computer seat still on the board plays as a person.
  EXPECT_EQ(Seat(2).kind, 0);
  EXPECT_EQ(Seat(1).kind, 3);
  EXPECT_EQ(Seat(0).kind, 3);
  PeerAddress address;
  NET_GetSeatAddress(1, &address);
  EXPECT_TRUE(address.IsEmpty());
  const auto counts = host->Notes(NOTIFY_SEAT_COUNT);
  ASSERT_GE(counts.size(), 2u);
  // The load first announces a count of 0 and then the 3 seats of the loaded game, followed up by
  // a name for each of them.
  EXPECT_EQ(counts[0]->i0, 0);
  EXPECT_EQ(counts[0]->i1, 1);
  EXPECT_EQ(counts[1]->i0, 3);
  EXPECT_EQ(host->Count(NOTIFY_SEAT_NAME), 3);
}

TEST_F(HostTick, RelaysCarryTheSenderAndACopyOfTheBlock) {
  Begin(3);
  PeerAddress tcp;
  tcp.kind = PEER_TCP;
  tcp.socket_address[4] = 10;
  tcp.socket_address[7] = 1;
  GameMessage chat = GAME_MakeMessage(ACTION_CHAT, 1, SEAT_HOST, 2, 0, 5);
  chat.sender = tcp;
  // The text "hi" in 16-bit characters with its closing zero, 6 bytes.
  chat.blob = Block({'h', 0, 'i', 0, 0, 0});
  chat.blob_size = 6;
  // Handled directly and not pumped, so the relay stays in the queue to be popped and looked at.
  RULE_HandleAction(&chat);
  // The sender's block is freed before the relay is read. The relay's bytes can only be good if it
  // has a block of its own.
  NET_FreeMessageBlob(&chat);
  GameMessage relay;
  ASSERT_TRUE(NET_QueuePop(&relay));
  EXPECT_EQ(relay.code, NOTIFY_CHAT);
  EXPECT_EQ(relay.to, 2);
  EXPECT_EQ(relay.i0, 2);
  EXPECT_EQ(relay.i1, 1);
  EXPECT_EQ(relay.i2, 5);
  // The sender's address travels as one number: bytes 4 to 7 are 10, 0, 0, 1 with the lowest
  // first, which gives 0x0100000A.
  EXPECT_EQ(relay.i3, 0x0100000A);
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(&relay, &size);
  ASSERT_EQ(size, 6u);
  EXPECT_EQ(bytes[0], 'h');
  NET_FreeMessageBlob(&relay);
  // Broadcasts go on from the machines of seats alone.
  GameMessage broadcast = GAME_MakeMessage(ACTION_BROADCAST_2, 0, SEAT_HOST, 11, 12);
  // The message names seat 0, but no seat is tied to this machine yet, so nothing is relayed. Once
  // seat 1 has the address the same message passes: the machine counts here, not the seat number.
  broadcast.sender = tcp;
  RULE_HandleAction(&broadcast);
  EXPECT_EQ(NET_QueueCount(), 0u);
  NET_SetSeatAddress(1, tcp);
  RULE_HandleAction(&broadcast);
  NET_SetSeatAddress(1, PeerAddress{});
  ASSERT_TRUE(NET_QueuePop(&relay));
  EXPECT_EQ(relay.code, NOTIFY_BROADCAST_2);
  EXPECT_EQ(relay.to, SEAT_ALL);
  EXPECT_EQ(relay.i0, 11);
  // Unlike a chat relay's i3, a broadcast does not tell where it came from.
  EXPECT_TRUE(relay.sender.IsEmpty());
  NET_FreeMessageBlob(&relay);
}

TEST_F(HostTick, TheRulesGoToTheSeatThatAsks) {
  Begin(2);
  Do(1, ACTION_REQUEST_RULES);
  const GameMessage* rules = host->Last(NOTIFY_RULES_BLOB);
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->to, 1);
  host->ClearNotes();
  // A game of two has no seat 4, so no rules go out.
  Do(4, ACTION_REQUEST_RULES);
  EXPECT_EQ(host->Last(NOTIFY_RULES_BLOB), nullptr);
}

TEST_F(HostTick, TestActionsNeedTheDebugRule) {
  Begin(2);
  // For the cash action i0 is the seat and i1 the sum; for the owner action i0 is the seat and i1
  // the square.
  Do(0, ACTION_DEBUG_SET_CASH, 1, 77);
  Do(0, ACTION_DEBUG_SET_OWNER, 1, 3);
  EXPECT_NE(Seat(1).cash, 77);
  EXPECT_EQ(G().lots[3].owner, SEAT_NONE);
  G().rules.debug_actions = 1;
  host->check_invariants = false;  // test actions make money out of nothing
  Do(0, ACTION_DEBUG_SET_CASH, 1, 77);
  Do(0, ACTION_DEBUG_SET_OWNER, 1, 3);
  EXPECT_EQ(Seat(1).cash, 77);
  EXPECT_EQ(G().lots[3].owner, 1);
  // Giving a lot to the seat that already owns it takes it away again, so a repeated call works as
  // a switch.
  Do(0, ACTION_DEBUG_SET_OWNER, 1, 3);
  EXPECT_EQ(G().lots[3].owner, SEAT_NONE);
  Do(0, ACTION_DEBUG_SET_OWNER, 1, 2);  // a card square
  Do(0, ACTION_DEBUG_SET_OWNER, 5, 3);  // no seat of the game
  // Negative cash is refused too, and the 77 from before stays.
  Do(0, ACTION_DEBUG_SET_CASH, 1, -5);
  EXPECT_EQ(G().lots[2].owner, SEAT_NONE);
  EXPECT_EQ(G().lots[3].owner, SEAT_NONE);
  EXPECT_EQ(Seat(1).cash, 77);
}

}  // namespace
