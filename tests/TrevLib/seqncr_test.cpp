// The sequencer: starting, moving and stopping by data ID and label, end
// modes, "after" ordering, cancelling, notices, hold, pause and the clock,
// drawing order, the element tree's update rules and the mouse pointer.
#include <algorithm>

#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Main.h"
#include "seqncr_fixture.h"

namespace {

using chunkwriter::Timing;

class Seqncr : public SeqncrFixture {};

TEST_F(Seqncr, StartMoveAndStopActOnEveryElementOfTheDataIdAndLabel) {
  const LE_DATA_DataId bitmap = BitmapItem(10, 20);
  // The recording renderer is needed for the removal count at the end, which is read from its log.
  AddRenderer(0);
  ASSERT_TRUE(LE_SEQNCR_StartXY(bitmap, 5, 1, 2));
  ASSERT_TRUE(LE_SEQNCR_StartXY(bitmap, 5, 3, 4));
  ASSERT_TRUE(LE_SEQNCR_StartXY(bitmap, 6, 5, 6));
  EXPECT_EQ(Count(bitmap, 5), 0);  // commands run in the next frame
  Frame();
  EXPECT_EQ(Count(bitmap, 5), 2);
  EXPECT_EQ(Count(bitmap, 6), 1);

  ASSERT_TRUE(LE_SEQNCR_MoveXY(bitmap, 5, 70, 80));
  Frame();
  // Passing the last hit back to the search continues after it, so the loop reaches both elements
  // of label 5.
  for (auto* e = Find(bitmap, 5); e; e = LI_SEQNCR_FindElement(bitmap, 5, 0, e)) {
    // Row 2 of the matrix holds the translation, x in column 0 and y in column 1.
    const auto* p = LE_SEQNCR_Position2D(e);
    EXPECT_EQ(p->world_matrix.m[2][0], 70.0f);
    EXPECT_EQ(p->world_matrix.m[2][1], 80.0f);
  }
  // Label 6 shares the data ID but not the label, so it keeps the x of 5 it was started with.
  EXPECT_EQ(LE_SEQNCR_Position2D(Find(bitmap, 6))->world_matrix.m[2][0], 5.0f);

  ASSERT_TRUE(LE_SEQNCR_Stop(bitmap, 5));
  Frame();
  EXPECT_EQ(Count(bitmap, 5), 0);
  EXPECT_EQ(Count(bitmap, 6), 1);
  // Log entries read "remove", renderer number, label. Two of them show that each element of label
  // 5 was taken from the renderer once.
  EXPECT_EQ(std::count(log.begin(), log.end(), "remove 0 5"), 2);
}

TEST_F(Seqncr, AStopFindsElementsBelowOtherElementsOnlyWhenDeep) {
  const LE_DATA_DataId group = Group(0);
  const LE_DATA_DataId child = Group(0);
  LE_SEQNCR_Start(group, 1);
  Frame();
  // The seventh and eighth arguments name the parent by data ID and label. The parent must already
  // exist when the command runs, hence the frame before.
  ASSERT_TRUE(LE_SEQNCR_StartFull(child, 2, LED_EI, 0, 0, 0, group, 1, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0,
                                  0, 0, 0, 0));
  Frame();
  ASSERT_EQ(Count(child, 2, 1), 1);
  EXPECT_EQ(Find(child, 2, 1)->parent, Find(group, 1));
  // A plain stop searches only the top level, so it misses the child below the group.
  LE_SEQNCR_Stop(child, 2);
  Frame();
  EXPECT_EQ(Count(child, 2, 1), 1);
  // The last argument makes the search deep. Only the child goes, since the group has another data
  // ID.
  LE_SEQNCR_StopFull(child, 2, LED_EI, 0, 0, 0, 0, 0, 1);
  Frame();
  EXPECT_EQ(Count(child, 2, 1), 0);
  EXPECT_EQ(Count(group, 1), 1);
}

TEST_F(Seqncr, AStartBelowAMissingParentIsDropped) {
  const LE_DATA_DataId child = Group(0);
  // The parent's item exists but was never started as an element. The notify code 9 would produce
  // a started notice if the child were made after all, which the empty notice list rules out.
  LE_SEQNCR_StartFull(child, 2, LED_EI, 0, 0, 0, Group(0), 1, 0, 0, nullptr, 0, 9, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0,
                      0);
  Frame();
  EXPECT_EQ(Count(child, 2, 1), 0);
  EXPECT_TRUE(Notices().empty());
}

struct EndModeCase {
  const char* name;
  std::uint8_t data_mode;  // end mode in the data (0-7)
  int command_mode;        // end mode of the start (0: the data's)
  bool exists_after;       // after 12 frames of 1 tick
  int ended_notices;
  // Compared only when the element still exists.
  std::int32_t time_after;
};

TEST_F(Seqncr, EndModesRemoveHoldOrLoop) {
  // The first of the 12 frames makes the element at time 0, so 11 ticks pass. With an end of 5 a
  // loop ends twice and stands at 11 - 5 - 5 = 1, while a hold ends once and stays at 5.
  const EndModeCase cases[] = {
      {"remove", 1, 0, false, 1, 0},
      {"hold", 2, 0, true, 1, 5},
      {"loop", 3, 0, true, 2, 1},
      {"discard ends at once", 0, 0, false, 1, 0},
      {"the start's mode wins", 1, 3, true, 2, 1},
      {"undefined modes end plainly", 5, 0, false, 1, 0},
      {"undefined mode 7", 7, 0, false, 1, 0},
  };
  for (const EndModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made with raw mode bits: the writer refuses modes above 3.
    Timing t;
    t.end = 5;
    auto bytes = chunkwriter::Grouping(t).Encode();
    // Byte 12 of the encoded grouping carries the end mode, so values the writer would refuse can
    // be put there directly.
    bytes[12] = c.data_mode;
    const LE_DATA_DataId id = Item(bytes, LE_DATA_DataChunky);
    // Empties the queue, so that the removal notice of the previous case is not carried into this
    // one.
    Notices();
    // Notify code 7 makes the element post notices; the end mode is the seventeenth argument.
    LE_SEQNCR_StartFull(id, 1, LED_EI, 0, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, 7, 0, 0, 0, c.command_mode, 0, nullptr, 0,
                        0, 0, 0, 0);
    Frames(12);
    const std::vector<Notice> notices = Notices();
    // Started and removed notices arrive in the same list, so only the ended ones are counted.
    const int ended = static_cast<int>(
        std::count_if(notices.begin(), notices.end(), [](const Notice& n) { return n.type == UIMSG_ELEMENT_ENDED; }));
    EXPECT_EQ(ended, c.ended_notices);
    const LE_SEQNCR_ElementRecord* e = Find(id, 1);
    EXPECT_EQ(e != nullptr, c.exists_after);
    if (e) {
      EXPECT_EQ(e->time, c.time_after);
    }
    // Held and looping elements would otherwise live on into the next case. For the other cases
    // the stop finds nothing.
    LE_SEQNCR_Stop(id, 1);
    Frame();
  }
}

TEST_F(Seqncr, NoticesCarryTheElementAndTheClock) {
  const LE_DATA_DataId parent_id = Group(3);
  const LE_DATA_DataId child_id = Group(0);
  // The frame of 2 ticks puts the clock at 2 when the parent starts. Its end of 3 is counted from
  // there, so it ends at clock 5.
  StartNotify(parent_id, 1, 4);
  Frame(2);
  LE_SEQNCR_StartFull(child_id, 9, LED_EI, 0, 0, 0, parent_id, 1, 0, 0, nullptr, 0, 5, 0, 0, 0, 0, 0, nullptr, 0, 0, 0,
                      0, 0);
  Frame();
  // The table is indexed by notify code and points at the live element. Removal must clear the
  // entry, as the last two checks show, or it would point at a freed record.
  EXPECT_EQ(seqncr_notify_elements[4], Find(parent_id, 1));
  EXPECT_EQ(seqncr_notify_elements[5], Find(child_id, 9, 1));
  Frames(3);
  // The fields are data ID, label, notify code, then the type (for an ended notice the end mode),
  // then the clock. The child has no end of its own, so it is removed without an ended notice.
  const std::vector<Notice> expected = {
      {UIMSG_ELEMENT_STARTED, parent_id, 1, 4, LE_SEQNCR_TYPE_GROUPING, 2},
      {UIMSG_ELEMENT_STARTED, child_id, 9, 5, LE_SEQNCR_TYPE_GROUPING, 3},
      {UIMSG_ELEMENT_ENDED, parent_id, 1, 4, LE_SEQNCR_END_REMOVE, 5},
      // Removing a parent removes its children first.
      {UIMSG_ELEMENT_REMOVED, child_id, 9, 5, LE_SEQNCR_TYPE_GROUPING, 5},
      {UIMSG_ELEMENT_REMOVED, parent_id, 1, 4, LE_SEQNCR_TYPE_GROUPING, 5},
  };
  EXPECT_EQ(Notices(), expected);
  EXPECT_EQ(seqncr_notify_elements[4], nullptr);
  EXPECT_EQ(seqncr_notify_elements[5], nullptr);
}

// "After" ordering.

TEST_F(Seqncr, AStartAfterAnElementWaitsUntilItEnds) {
  const LE_DATA_DataId a = Group(3);
  const LE_DATA_DataId b = Group(0);
  StartNotify(a, 1, 1);
  Frame();
  // The third and fourth arguments name the element to wait for, and the 0 after them lets it run
  // to its own end.
  LE_SEQNCR_StartFull(b, 2, a, 1, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, 2, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0);
  Frame();
  EXPECT_EQ(Count(b, 2), 0);
  // Drops a's started notice, leaving only the handover from a to b to be checked.
  Notices();
  Frames(2);  // a reaches its end in the second
  EXPECT_EQ(Count(a, 1), 0);
  EXPECT_EQ(Count(b, 2), 1);
  // a is completely gone before b starts, although all three happen within one frame.
  const std::vector<std::uint8_t> order = {UIMSG_ELEMENT_ENDED, UIMSG_ELEMENT_REMOVED, UIMSG_ELEMENT_STARTED};
  EXPECT_EQ(NoticeTypes(), order);
}

TEST_F(Seqncr, AnAfterElementThatDoesNotExistDoesNotHoldTheCommandBack) {
  // The outcome must be the same whether or not the command asks to end the element it waits for.
  for (int end_now : {0, 1}) {
    SCOPED_TRACE(end_now);
    const LE_DATA_DataId b = Group(0);
    // The item to wait for exists as data but was never started, so there is no element to wait
    // for.
    LE_SEQNCR_StartXYAfter(b, 2, Group(0), 1, end_now, 0, 0, 0);
    Frame();
    EXPECT_EQ(Count(b, 2), 1);
    // A full pool shows that the command was run directly and not set aside.
    EXPECT_EQ(LI_SEQNCR_FreeDelayedCount(), LE_SEQNCR_DELAYED_POOL_SIZE);
  }
}

TEST_F(Seqncr, EndingTheAfterElementNowRunsTheCommandInTheSameFrame) {
  const LE_DATA_DataId a = Group(0);
  const LE_DATA_DataId b = Group(0);
  LE_SEQNCR_Start(a, 1);
  Frame();
  // a would run for ever by itself. The 1 after its label ends it, which releases the start of b
  // within the same frame.
  LE_SEQNCR_StartXYAfter(b, 2, a, 1, 1, 0, 0, 0);
  Frame();
  EXPECT_EQ(Count(a, 1), 0);
  EXPECT_EQ(Count(b, 2), 1);
}

TEST_F(Seqncr, AWaitingCommandOutlivesAStopWithoutCancelWaiting) {
  const LE_DATA_DataId a = Group(2);
  const LE_DATA_DataId b = Group(0);
  LE_SEQNCR_Start(a, 1);
  Frame();
  LE_SEQNCR_StartXYAfter(b, 2, a, 1, 0, 0, 0, 0);
  // Both commands run in one frame: the start is set aside first, then a is removed before
  // reaching its end. A removal by stop does not release what waits.
  LE_SEQNCR_Stop(a, 1);
  Frames(3);
  EXPECT_EQ(Count(b, 2), 0);
  // One record of the pool is still held by the waiting start.
  EXPECT_EQ(LI_SEQNCR_FreeDelayedCount(), LE_SEQNCR_DELAYED_POOL_SIZE - 1);
  // Waiting goes by data ID and label, not by a particular element, so a second a can release the
  // command. It is made at time 0 and reaches its end of 2 in the third frame.
  LE_SEQNCR_Start(a, 1);  // a new a ends and releases it
  Frames(3);
  EXPECT_EQ(Count(b, 2), 1);
  EXPECT_EQ(LI_SEQNCR_FreeDelayedCount(), LE_SEQNCR_DELAYED_POOL_SIZE);
}

TEST_F(Seqncr, StoppingWithCancelWaitingDropsTheCommandsThatWait) {
  const LE_DATA_DataId a = Group(0);
  const LE_DATA_DataId b = Group(0);
  const LE_DATA_DataId c = Group(2);
  LE_SEQNCR_Start(a, 1);
  Frame();
  LE_SEQNCR_StartXYAfter(b, 2, a, 1, 0, 0, 0, 0);
  Frame();
  // The eighth argument cancels the commands that wait for the stopped element, which gives their
  // pool record back.
  LE_SEQNCR_StopFull(a, 1, LED_EI, 0, 0, 0, 0, 1, 0);
  Frame();
  EXPECT_EQ(LI_SEQNCR_FreeDelayedCount(), LE_SEQNCR_DELAYED_POOL_SIZE);
  // A new a ending starts nothing.
  LE_SEQNCR_Start(c, 3);
  Frames(4);
  EXPECT_EQ(Count(b, 2), 0);
}

TEST_F(Seqncr, ACancelledWaitingStartTakesItsAfterElementWithIt) {
  const LE_DATA_DataId x = Group(0);
  const LE_DATA_DataId y = Group(0);
  LE_SEQNCR_Start(y, 1);
  Frame();
  LE_SEQNCR_StartXYAfter(x, 2, y, 1, 0, 0, 0, 0);
  Frame();
  // x exists only as a waiting command, which the seventh argument lets the stop reach. Cancelling
  // it also ends y, though the stop does not name y.
  LE_SEQNCR_StopFull(x, 2, LED_EI, 0, 0, 0, 1, 0, 0);
  Frame();
  EXPECT_EQ(Count(y, 1), 0);
  EXPECT_EQ(LI_SEQNCR_FreeDelayedCount(), LE_SEQNCR_DELAYED_POOL_SIZE);
}

TEST_F(Seqncr, CommandsLeftWaitingForGoneElementsNeverUseUpThePool) {
  const LE_DATA_DataId gone = Group(0);
  const LE_DATA_DataId item = Group(0);
  LE_DATA_DataId locked[LE_SEQNCR_DELAYED_POOL_SIZE];
  LE_SEQNCR_Start(gone, 1);
  Frame();
  // Fills the pool with starts that all wait for the same element. Each has an item of its own,
  // locked through the second to last argument, so that the lock counts show which command was
  // given up.
  for (int i = 0; i < LE_SEQNCR_DELAYED_POOL_SIZE; ++i) {
    locked[i] = Group(0);
    LE_SEQNCR_StartFull(locked[i], 2, gone, 1, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 1,
                        0);
  }
  // The stop is posted after the starts, so they are already waiting when the element goes. In the
  // other order there would be nothing to wait for and they would run at once.
  LE_SEQNCR_Stop(gone, 1);
  Frame();
  ASSERT_EQ(LI_SEQNCR_FreeDelayedCount(), 0);
  // A new command that waits for an element that exists still finds room.
  const LE_DATA_DataId a = Group(2);
  LE_SEQNCR_Start(a, 3);
  Frame();
  LE_SEQNCR_StartXYAfter(item, 4, a, 3, 0, 0, 0, 0);
  Frame();
  // The oldest orphan gave its place and its lock back.
  EXPECT_EQ(LE_DATA_GetLockCount(locked[0]), 1);  // a run-time item's own lock
  // The second orphan still waits, so its item has both its own lock and the one taken by the
  // start.
  EXPECT_EQ(LE_DATA_GetLockCount(locked[1]), 2);
  EXPECT_EQ(Count(item, 4), 0);
  // a reaches its end of 2 and releases the new start, which shows that the command was stored
  // properly in the place it took over.
  Frames(2);
  EXPECT_EQ(Count(item, 4), 1);
}

TEST_F(Seqncr, StartsThatFailOrAreCancelledGiveTheirLocksBack) {
  const LE_DATA_DataId seq = Group(0);
  const LE_DATA_DataId after = Group(0);
  // Takes the parent first and the element to wait for second, both with label 1. LED_EI means
  // none.
  const auto start_locked = [&](LE_DATA_DataId parent, LE_DATA_DataId after_id) {
    return LE_SEQNCR_StartFull(seq, 1, after_id, 1, 0, 0, parent, 1, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0,
                               0, 1, 0);
  };
  const std::uint16_t base = LE_DATA_GetLockCount(seq);  // a run-time item holds one lock of its own
  ASSERT_TRUE(start_locked(Group(0), LED_EI));           // its parent does not exist
  // The lock is taken when the command is posted, before a frame runs, so each way a command can
  // end has to give it back.
  EXPECT_EQ(LE_DATA_GetLockCount(seq), base + 1);
  Frame();
  EXPECT_EQ(LE_DATA_GetLockCount(seq), base);

  LE_SEQNCR_Start(after, 1);
  Frame();
  ASSERT_TRUE(start_locked(LED_EI, after));
  Frame();
  // The command is waiting now, and the data must stay locked for as long as it does.
  EXPECT_EQ(LE_DATA_GetLockCount(seq), base + 1);
  LE_SEQNCR_StopFull(seq, 1, LED_EI, 0, 0, 0, 1, 0, 0);  // cancels the waiting start
  Frame();
  EXPECT_EQ(LE_DATA_GetLockCount(seq), base);

  // A started element gives its lock back when it is removed.
  ASSERT_TRUE(start_locked(LED_EI, LED_EI));
  Frame();
  EXPECT_EQ(LE_DATA_GetLockCount(seq), base + 1);
  LE_SEQNCR_Stop(seq, 1);
  Frame();
  EXPECT_EQ(LE_DATA_GetLockCount(seq), base);
}

TEST_F(Seqncr, AStartThatCannotBePostedGivesItsLockBack) {
  const LE_DATA_DataId seq = Group(0);
  const std::uint16_t base = LE_DATA_GetLockCount(seq);
  // No frame runs in this test, so nothing empties the queue. Redraw commands take no lock and
  // fill it until posting fails.
  int posted = 0;
  while (LE_SEQNCR_Redraw(seq, 1)) ++posted;
  EXPECT_EQ(posted, LE_SEQNCR_COMMAND_QUEUE_SIZE);
  EXPECT_FALSE(LE_SEQNCR_StartFull(seq, 1, LED_EI, 0, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0,
                                   0, 0, 1, 0));
  // The start locks the item for its command, so a refused post must undo that lock. There is no
  // command left that could do it later.
  EXPECT_EQ(LE_DATA_GetLockCount(seq), base);
}

// Hold, pause and the clock.

TEST_F(Seqncr, HeldCommandsRunWhenTheLastHoldIsReleased) {
  const LE_DATA_DataId a = Group(0);
  // Holds are counted and the new count is returned, so two holders can overlap and only the last
  // release runs the commands.
  EXPECT_EQ(LE_SEQNCR_HoldCommands(), 1);
  EXPECT_EQ(LE_SEQNCR_HoldCommands(), 2);
  LE_SEQNCR_Start(a, 1);
  // The frame runs while held and must leave the start in the queue.
  Frame();
  EXPECT_EQ(Count(a, 1), 0);
  EXPECT_EQ(LE_SEQNCR_ReleaseCommands(), 1);
  EXPECT_EQ(Count(a, 1), 0);
  EXPECT_EQ(LE_SEQNCR_ReleaseCommands(), 0);
  EXPECT_EQ(Count(a, 1), 1);  // at once, without a frame
  // A release without a hold leaves the count at 0, so the next hold holds,
  // and runs nothing before the next frame.
  const LE_DATA_DataId b = Group(0);
  LE_SEQNCR_Start(b, 1);
  EXPECT_EQ(LE_SEQNCR_ReleaseCommands(), 0);
  EXPECT_EQ(Count(b, 1), 0);
  Frame();
  EXPECT_EQ(Count(b, 1), 1);
  EXPECT_EQ(LE_SEQNCR_HoldCommands(), 1);
  // This stop has to stay queued, which proves that the extra release did not push the count below
  // 0 and cancel out the new hold.
  LE_SEQNCR_Stop(a, 1);
  Frame();
  EXPECT_EQ(Count(a, 1), 1);
}

// Released commands are carried out at once and drawn once, by the clock's
// frame; what they changed stays flagged until that frame draws it.
TEST_F(Seqncr, ReleasedCommandsAreDrawnByTheClocksFrame) {
  AddRenderer(0);
  const LE_DATA_DataId a = Group(0);
  // How far the engine clock moves, whether the sequencer is paused, and the renderer's log after
  // the release and after the clock update.
  struct Case {
    std::uint32_t engine_jump;
    int pause;
    std::vector<std::string> after_release, after_clock;
  };
  const std::vector<Case> cases = {
      {1, 0, {"add 0 1"}, {"prepare 0", "draw 0: 1"}},    // a tick: its frame draws what was released
      {0, 0, {"add 0 1"}, {"prepare 0", "draw 0: 1"}},    // no tick: the clock draws it
      {1, 1, {"add 0 1", "prepare 0", "draw 0: 1"}, {}},  // paused: drawn at once, as the clock stands still
  };
  for (const Case& c : cases) {
    // Removes the element of the previous case, so that each case draws only what it released
    // itself.
    LE_SEQNCR_StopAll(255, 0);
    Frame();
    LE_SEQNCR_SetPause(c.pause);
    log.clear();
    LE_SEQNCR_HoldCommands();
    LE_SEQNCR_Start(a, 1);
    // Carries out the start without a frame. Outside a pause the log then holds the add but no
    // drawing.
    LE_SEQNCR_ReleaseCommands();
    ASSERT_NE(Find(a, 1), nullptr);
    EXPECT_EQ(log, c.after_release) << c.engine_jump << " " << c.pause;
    log.clear();
    timers_clock += c.engine_jump;
    LE_SEQNCR_UpdateClock();
    EXPECT_EQ(log, c.after_clock) << c.engine_jump << " " << c.pause;
    // The flag survives the drawing in all three cases.
    EXPECT_TRUE(Find(a, 1)->flags & LE_SEQNCR_FLAG_CHANGED) << c.engine_jump << " " << c.pause;
    // Without this the pause of the last case would carry over into the checks below.
    LE_SEQNCR_SetPause(0);
  }
  // Nothing released: a clock without a tick draws nothing.
  LE_SEQNCR_UpdateClock();
  log.clear();
  // The update before this one takes up the redraw that the end of the pause brought. This one has
  // nothing left to draw.
  LE_SEQNCR_UpdateClock();
  EXPECT_TRUE(log.empty());
}

TEST_F(Seqncr, TheClockFollowsTheEngineClockInSteps) {
  struct Step {
    std::uint32_t engine_jump;
    std::uint32_t sequencer_advance;
  };
  // A jump of 60 still counts in full, while 61 is over the limit and counts as a single tick.
  const Step steps[] = {{60, 60}, {61, 1}, {0, 0}, {1, 1}, {7, 7}};
  for (const Step& s : steps) {
    const std::uint32_t before = seqncr_clock;
    // Steps add up on the same clocks, so each checks the advance since the one before and not an
    // absolute time.
    timers_clock += s.engine_jump;
    LE_SEQNCR_UpdateClock();
    EXPECT_EQ(seqncr_clock - before, s.sequencer_advance) << s.engine_jump;
  }
}

TEST_F(Seqncr, PausingStopsTheClockAndResumingRedrawsTheWindow) {
  RecordingRenderer* r = AddRenderer(0);
  // Window and screen are the same size at the same place, so the area redrawn on resuming needs
  // no scaling.
  grafix_window_rect = plat::Rect{0, 0, 800, 600};
  grafix_virtual_screen_rect = plat::Rect{0, 0, 800, 600};
  const LE_DATA_DataId a = Group(0);
  LE_SEQNCR_Start(a, 1);
  timers_clock += 1;
  LE_SEQNCR_UpdateClock();
  const std::int32_t time = Find(a, 1)->time;
  LE_SEQNCR_SetPause(1);
  // These 10 ticks pass during the pause and must not be made up for. After resuming, the element
  // is only 1 further on.
  timers_clock += 10;
  LE_SEQNCR_UpdateClock();
  EXPECT_EQ(Find(a, 1)->time, time);
  LE_SEQNCR_SetPause(0);
  LE_SEQNCR_UpdateClock();
  EXPECT_EQ(Find(a, 1)->time, time + 1);  // a long stall counts as one tick
  EXPECT_EQ(r->invalid, plat::Region(plat::Rect{0, 0, 800, 600}));
  // These rectangles are globals that the fixture does not reset, so later tests would inherit
  // them.
  grafix_window_rect = plat::Rect{};
  grafix_virtual_screen_rect = plat::Rect{};
}

// The screen's primary names the renderers of the screen: those presenting to it.
TEST_F(Seqncr, InvalidationsReachTheRenderersThatPresentToThePrimary) {
  std::uint16_t pixels[4] = {};
  std::uint16_t other[4] = {};
  // The surface's pixel pointer is what ties a renderer to the primary here, so two surfaces with
  // the same pointer count as one.
  grafix_primary_surface.pixels = pixels;
  grafix_window_rect = plat::Rect{100, 100, 500, 400};  // the window shows the 800 x 600 screen
  grafix_virtual_screen_rect = plat::Rect{0, 0, 800, 600};
  RecordingRenderer* same = AddRenderer(0);
  same->target.pixels = pixels;  // another copy of the primary
  RecordingRenderer* elsewhere = AddRenderer(1);
  elsewhere->target.pixels = other;
  RecordingRenderer* masked_out = AddRenderer(2);
  masked_out->target.pixels = pixels;
  // The window is 400 x 300 at (100, 100) and shows 800 x 600, a factor of 2. The right edge
  // becomes (300 - 100) * 2 = 400 and the bottom (250 - 100) * 2 = 300.
  const plat::Rect window{100, 100, 300, 250};
  // Mask 0x3 addresses renderers 0 and 1. Number 1 drops out for its other surface, and number 2
  // for its missing bit although its surface fits.
  LE_SEQNCR_InvalidateRectFull(&window, LED_EI, 0, 0, 0, 0x3);
  Frame();
  EXPECT_EQ(same->invalid, plat::Region(plat::Rect{0, 0, 400, 300}));
  EXPECT_TRUE(elsewhere->invalid.Empty());
  EXPECT_TRUE(masked_out->invalid.Empty());
  // Left equals right, so there is no area. The call reports success but puts no command in the
  // queue.
  const plat::Rect empty{10, 10, 10, 20};
  EXPECT_EQ(LE_SEQNCR_InvalidateRect(&empty), 1);
  EXPECT_EQ(LE_QUEUE_Count(&seqncr_command_queue), 0);
  // The pointer leads to an array on this test's stack and would dangle once the test returns.
  grafix_primary_surface.pixels = nullptr;
  grafix_window_rect = plat::Rect{};
  grafix_virtual_screen_rect = plat::Rect{};
}

TEST_F(Seqncr, PostingFailsWhileTheSequencerIsDownAndQueriesSayFinished) {
  const LE_DATA_DataId a = Group(0);
  LE_SEQNCR_Start(a, 1);
  Frame();
  EXPECT_EQ(LE_SEQNCR_IsFinished(a, 1, 0), 0);
  // Label 2 was never started; an element that cannot be found counts as finished.
  EXPECT_EQ(LE_SEQNCR_IsFinished(a, 2, 0), 1);
  LI_SEQNCR_RemoveSystem();
  EXPECT_EQ(LE_SEQNCR_Start(a, 1), 0);
  EXPECT_EQ(LE_SEQNCR_HoldCommands(), 0);
  EXPECT_EQ(LE_SEQNCR_IsFinished(a, 1, 0), 1);
  // Both calls are made without a sequencer and have to return without reaching for the element
  // tree.
  LE_SEQNCR_RunFrame(1);
  LE_SEQNCR_DetachRenderer(0xFF);
  // The fixture's TearDown expects a running sequencer to stop.
  LI_SEQNCR_InitSystem();
}

TEST_F(Seqncr, SetEndModeAcceptsOnlyTheDefinedEndModes) {
  const LE_DATA_DataId a = Group(0);
  // 0 stands for the data's own mode in a start but is no mode to change to, and 4 is above the
  // last defined one. Both are refused at the call, before anything is queued.
  EXPECT_EQ(LE_SEQNCR_SetEndMode(a, 1, 0), 0);
  EXPECT_EQ(LE_SEQNCR_SetEndMode(a, 1, 4), 0);
  EXPECT_EQ(LE_QUEUE_Count(&seqncr_command_queue), 0);
  LE_SEQNCR_Start(a, 1);
  // Commands run in the order they were posted, so the element exists by the time this one looks
  // for it within the same frame.
  LE_SEQNCR_SetEndMode(a, 1, LE_SEQNCR_END_HOLD);
  Frame();
  EXPECT_EQ(Find(a, 1)->end_mode, LE_SEQNCR_END_HOLD);
}

// Renderers and drawing.

TEST_F(Seqncr, AFrameDrawsInLabelOrderThroughEveryRendererInNumberOrder) {
  // Registered in descending order, so a result in ascending order must come from the numbers.
  AddRenderer(2);
  AddRenderer(0);
  const LE_DATA_DataId bitmap = BitmapItem(4, 4);
  // Mask 0x5 is bits 0 and 2, the two registered renderers. The labels are out of order on
  // purpose.
  for (std::uint16_t label : {30, 10, 20}) LE_SEQNCR_StartXYAfter(bitmap, label, LED_EI, 0, 0, 0, 0, 0x5);
  log.clear();
  Frame();
  // The log starts with the adds of the three elements, so only the last four entries belong to
  // the drawing. All renderers prepare before the first one draws.
  const std::vector<std::string> frame(log.end() - 4, log.end());
  const std::vector<std::string> expected = {"prepare 0", "prepare 2", "draw 0: 10 20 30", "draw 2: 10 20 30"};
  EXPECT_EQ(frame, expected);
}

TEST_F(Seqncr, TheNewestOfEqualLabelsComesFirst) {
  const LE_DATA_DataId first = Group(0);
  const LE_DATA_DataId second = Group(0);
  LE_SEQNCR_Start(first, 7);
  Frame();
  LE_SEQNCR_Start(second, 7);
  Frame();
  // With equal labels the newer element is put in front of the older one, so it is also visited
  // first when drawing.
  EXPECT_EQ(seqncr_root->first_child->data_id, second);
  EXPECT_EQ(seqncr_root->first_child->next_sibling->data_id, first);
}

TEST_F(Seqncr, RenderersAreChosenFromTheMaskAndAnyRefusalAbandonsTheElement) {
  AddRenderer(0);
  RecordingRenderer* one = AddRenderer(1);
  one->type_mask = 1u << LE_SEQNCR_TYPE_GROUPING;  // does not draw bitmaps
  const LE_DATA_DataId bitmap = BitmapItem(4, 4);
  // Both renderers are asked for, but number 1 cannot draw the type. It is left out of the
  // element's mask without making the start fail.
  LE_SEQNCR_StartXYAfter(bitmap, 1, LED_EI, 0, 0, 0, 0, 0x3);
  Frame();
  ASSERT_NE(Find(bitmap, 1), nullptr);
  EXPECT_EQ(Find(bitmap, 1)->renderer_mask, 0x1);

  one->type_mask = 0xFFFFFFFF;
  // Renderer 1 now says it can draw the type but then refuses the element itself, which is a
  // failure and not a mere choice.
  one->refuse_add = true;
  // Taken before the failing start, to show afterwards that neither an element nor a position
  // record was lost.
  const int free_elements = LI_SEQNCR_FreeElementCount();
  const int free_2d = LI_SEQNCR_Free2DPositionCount();
  log.clear();
  LE_SEQNCR_StartXYAfter(bitmap, 2, LED_EI, 0, 0, 0, 0, 0x3);
  Frame();
  EXPECT_EQ(Find(bitmap, 2), nullptr);
  // Renderer 0 had already accepted the element and must be told to remove it. Renderer 1 refused
  // it and gets no such call.
  const std::vector<std::string> calls(log.begin(), log.begin() + 3);
  const std::vector<std::string> expected = {"add 0 2", "add 1 2", "remove 0 2"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(LI_SEQNCR_FreeElementCount(), free_elements);
  EXPECT_EQ(LI_SEQNCR_Free2DPositionCount(), free_2d);
}

TEST_F(Seqncr, WhenEveryElementRecordIsTakenAStartDoesNothing) {
  const LE_DATA_DataId a = Group(0);
  // The root is one of the records.
  for (int label = 0; label < LE_SEQNCR_ELEMENT_POOL_SIZE - 1; ++label) {
    StartNotify(a, static_cast<std::uint16_t>(label), 1);
    // Empties the command queue after every 100 starts, before it can fill up. Zero ticks keep the
    // clock still.
    if (label % 100 == 99) Frame(0);
  }
  Frame(0);
  EXPECT_EQ(LI_SEQNCR_FreeElementCount(), 0);
  EXPECT_EQ(Children(seqncr_root), LE_SEQNCR_ELEMENT_POOL_SIZE - 1);
  // Drops the started notices of the elements made so far, so that the failed start can be seen to
  // post none.
  Notices();
  StartNotify(a, 9999, 1);
  Frame(0);
  EXPECT_EQ(Find(a, 9999), nullptr);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(Seqncr, ViewportAndCameraCommandsReachTheirRenderer) {
  RecordingRenderer* r = AddRenderer(3);
  const plat::Rect view{1, 2, 3, 4};
  LE_SEQNCR_SetViewport(&view, 3);
  LE_SEQNCR_SetViewport(&view, 4);  // not registered: nothing
  const LE_MATH_Vector3D eye{1, 2, 3}, target{}, up{0, 1, 0};
  // The last argument is the renderer number. The mode 2, the eye and the value 77 must arrive
  // unchanged.
  LE_SEQNCR_SetCameraFull(2, &eye, &target, &up, 77, 0, 0, LED_EI, 0, 0, 0, 3);
  Frame();
  // The viewport meant for number 4 is dropped and does not stop the commands queued behind it.
  EXPECT_EQ(r->viewport.right, 3);
  EXPECT_EQ(r->camera_mode, 2);
  EXPECT_EQ(r->camera_eye.z, 3.0f);
  EXPECT_EQ(r->camera_value, 77u);
}

TEST_F(Seqncr, UnregisteringARendererRemovesItsTopLevelElements) {
  RecordingRenderer* zero = AddRenderer(0);
  AddRenderer(1);
  const LE_DATA_DataId a = Group(0);
  const LE_DATA_DataId b = Group(0);
  // Each group belongs to one renderer only, 0x1 to number 0 and 0x2 to number 1.
  LE_SEQNCR_StartXYAfter(a, 1, LED_EI, 0, 0, 0, 0, 0x1);
  LE_SEQNCR_StartXYAfter(b, 2, LED_EI, 0, 0, 0, 0, 0x2);
  Frame();
  // The elements go during this call, without a frame. The object itself stays alive, owned by the
  // fixture, so its fields can still be checked.
  EXPECT_EQ(zero->Unregister(), 1);
  EXPECT_EQ(Count(a, 1), 0);
  EXPECT_EQ(Count(b, 2), 1);
  EXPECT_EQ(zero->number, LE_REND_RENDERER_NONE);
  EXPECT_EQ(zero->mask, 0);
  EXPECT_EQ(zero->Unregister(), 0);
}

// The tree's update rules.

TEST_F(Seqncr, AFrameStepLimitsTheClockUnlessTheElementKeepsToItsParent) {
  for (bool parent_clock : {false, true}) {
    Timing t;
    t.frame_step = 4;
    t.parent_clock = parent_clock;
    const LE_DATA_DataId id = Chunky(chunkwriter::Grouping(t));
    LE_SEQNCR_Start(id, 1);
    Frame();
    Frame(10);
    // Of the 10 ticks an element with its own clock takes at most its frame step of 4, while one
    // on the parent's clock takes them all.
    EXPECT_EQ(Find(id, 1)->time, parent_clock ? 10 : 4);
    Frame(3);  // below the frame step: no update
    EXPECT_EQ(Find(id, 1)->time, parent_clock ? 10 : 4);
    LE_SEQNCR_Stop(id, 1);
    Frame();
  }
}

TEST_F(Seqncr, ChildrenAreMadeWhenTheirStartComesDue) {
  Timing group;
  group.end_mode = 2;
  // Lets the group take the jump of 19 ticks in one go instead of being held to its frame step.
  group.parent_clock = true;
  Timing late;
  late.start = 30;
  late.label = 1;
  // The end counts from the child's own start, so this one lasts from 10 to 15 and is past at time
  // 19.
  Timing over;
  over.start = 10;
  over.end = 5;
  over.label = 2;
  // Children in ascending start order; "over" comes first in the data.
  Timing early = over;
  early.start = 5;
  early.end = 0;
  early.label = 3;
  const LE_DATA_DataId id = Chunky(chunkwriter::Grouping(group)
                                       .Add(chunkwriter::Grouping(early))
                                       .Add(chunkwriter::Grouping(over))
                                       .Add(chunkwriter::Grouping(late)));
  LE_SEQNCR_Start(id, 1);
  Frame();
  LE_SEQNCR_ElementRecord* e = Find(id, 1);
  EXPECT_EQ(Children(e), 0);
  Frame(19);  // time 19: "early" is due; "over" would already be over
  ASSERT_EQ(Children(e), 1);
  EXPECT_EQ(e->first_child->label, 3);
  // Time 29 is one short of the last child's start, so nothing is added yet.
  Frame(10);
  EXPECT_EQ(Children(e), 1);
  Frame(1);  // time 30
  EXPECT_EQ(Children(e), 2);
  EXPECT_EQ(e->first_child->label, 1);  // children stand in label order
}

TEST_F(Seqncr, AChildThatWouldBeOverIsNotMadeWhateverItsEndModeSays) {
  struct Case {
    std::uint8_t mode;  // raw end mode bits of the child, undefined above 3
    int reach;          // the parent's time at its second update
    int children;
  };
  // The child lasts from 10 to 15. Time 20 is past it, so it is not made even with an undefined
  // mode, while time 12 falls inside and the same mode 5 does not prevent it.
  const Case cases[] = {{1, 20, 0}, {5, 20, 0}, {7, 20, 0}, {5, 12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " at " << c.reach);
    Timing group;
    group.end_mode = 2;
    group.parent_clock = true;
    Timing child;
    child.start = 10;
    child.end = 5;
    auto bytes = chunkwriter::Grouping(group).Add(chunkwriter::Grouping(child)).Encode();
    // The group's own chunk takes the first 16 bytes. The child follows, with its mode at the same
    // offset of 12.
    bytes[16 + 12] = c.mode;  // the child's mode word
    const LE_DATA_DataId id = Item(bytes, LE_DATA_DataChunky);
    LE_SEQNCR_Start(id, 1);
    Frame();
    // One jump from time 0 to the target, so the group has no update in between at which it could
    // make the child.
    Frame(c.reach);
    EXPECT_EQ(Children(Find(id, 1)), c.children);
    LE_SEQNCR_Stop(id, 1);
    Frame();
  }
}

TEST_F(Seqncr, LoopingRebuildsTheChildrenFromTheStart) {
  Timing group;
  group.end = 10;
  group.end_mode = 3;
  Timing child;
  child.start = 2;
  child.end = 3;
  const LE_DATA_DataId id = Chunky(chunkwriter::Grouping(group).Add(chunkwriter::Grouping(child)));
  LE_SEQNCR_Start(id, 1);
  Frame();
  // Entry i is the count at group time i + 1, since the frame above leaves the group at time 0.
  // Entry 11 is time 12, which is time 2 of the second loop, so the child is back.
  std::vector<int> children;
  for (int i = 0; i < 24; ++i) {
    Frame();
    children.push_back(Children(Find(id, 1)));
  }
  // Present at times 2-4 of every loop of 10.
  const std::vector<int> expected = {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
  EXPECT_EQ(children, expected);
}

TEST_F(Seqncr, AHiddenElementThatRunsOnlyWhileVisibleStartsAgainWhenShown) {
  RecordingRenderer* r = AddRenderer(0);
  Timing group;
  group.only_visible = true;
  group.end_mode = 2;
  Timing child;
  child.start = 1;
  const LE_DATA_DataId id = Chunky(
      chunkwriter::Grouping(group).Add(chunkwriter::Dimension(2)).Add(chunkwriter::Grouping(child)));
  LE_SEQNCR_Start(id, 1);
  Frames(3);
  LE_SEQNCR_ElementRecord* e = Find(id, 1);
  EXPECT_EQ(Children(e), 1);
  // The renderer returns this value from ChangeElement. The move that follows gives the sequencer
  // a change to report, so that the new answer is picked up.
  r->visible = 0;
  LE_SEQNCR_MoveXY(id, 1, 5, 5);
  Frames(3);
  // While hidden, the element keeps its own record but loses its children.
  EXPECT_EQ(Children(e), 0);
  r->visible = 1;
  LE_SEQNCR_MoveXY(id, 1, 6, 6);
  Frames(3);
  // The child starts at time 1, so its return shows that the element's time is running again.
  EXPECT_EQ(Children(e), 1);
  EXPECT_GE(e->time, 1);
}

TEST_F(Seqncr, AMoveWithTheSameMatrixChangesNothing) {
  const LE_DATA_DataId bitmap = BitmapItem(4, 4);
  LE_SEQNCR_StartXY(bitmap, 1, 3, 4);
  Frame();
  LE_SEQNCR_ElementRecord* e = Find(bitmap, 1);
  LE_MATH_Matrix2D m;
  const LE_MATH_Point2D at{3, 4};
  LE_MATH_Translate2D(&at, &m);
  // The matrix equals the one from the start, so neither the element nor the root may be flagged
  // for an update.
  LI_SEQNCR_SetElementMatrix(e, &m, sizeof m);
  EXPECT_EQ(e->flags & (LE_SEQNCR_FLAG_MOVED | LE_SEQNCR_FLAG_FORCED), 0u);
  EXPECT_EQ(seqncr_root->flags & LE_SEQNCR_FLAG_FORCED, 0u);
  const LE_MATH_Point2D other{5, 4};
  LE_MATH_Translate2D(&other, &m);
  LI_SEQNCR_SetElementMatrix(e, &m, sizeof m);
  EXPECT_NE(e->flags & LE_SEQNCR_FLAG_MOVED, 0u);
  // A real change flags the root as well, so the next frame takes it up even without a tick of its
  // own.
  EXPECT_NE(seqncr_root->flags & LE_SEQNCR_FLAG_FORCED, 0u);
  // Any other length sets the identity.
  LI_SEQNCR_SetElementMatrix(e, &m, 5);
  EXPECT_EQ(LE_SEQNCR_Position2D(e)->local_matrix_present, 0);
}

TEST_F(Seqncr, ChildMatricesComposeWithTheirParents) {
  Timing t;
  t.end_mode = 2;
  const LE_DATA_DataId id = Chunky(chunkwriter::Grouping(t)
                                       .Add(chunkwriter::Offset2D(100, 50))
                                       .Add(chunkwriter::Grouping(t).Add(chunkwriter::Offset2D(1, 2))));
  LE_SEQNCR_Start(id, 1);
  Frames(2);
  const LE_SEQNCR_ElementRecord* child = Find(id, 1)->first_child;
  ASSERT_NE(child, nullptr);
  // The offsets add up through the parent: 100 + 1 = 101 and 50 + 2 = 52.
  EXPECT_EQ(LE_SEQNCR_Position2D(child)->world_matrix.m[2][0], 101.0f);
  EXPECT_EQ(LE_SEQNCR_Position2D(child)->world_matrix.m[2][1], 52.0f);
  // The move replaces the group's own offset of 100 and does not add to it. The child follows with
  // 10 + 1 = 11 without being addressed itself.
  LE_SEQNCR_MoveXY(id, 1, 10, 10);
  Frame();
  EXPECT_EQ(LE_SEQNCR_Position2D(child)->world_matrix.m[2][0], 11.0f);
}

TEST_F(Seqncr, DataThatEndsAtOnceOrNeverDividesByNothing) {
  // Negative and zero end times, with every end mode.
  for (std::int32_t end : {-5, -1, 0, 0x7FFFFF}) {
    for (std::uint8_t mode : {0, 1, 2, 3}) {
      Timing t;
      t.end = end;
      t.end_mode = mode;
      // The tweeker moves between two offsets over the same end time, so a length of 0 or less
      // reaches its interpolation too.
      Timing tweek;
      tweek.end = end;
      const LE_DATA_DataId id = Chunky(
          chunkwriter::Grouping(t)
              .Add(chunkwriter::Dimension(2))
              .Add(chunkwriter::Tweeker(tweek, 2).Add(chunkwriter::Offset2D(0, 0)).Add(chunkwriter::Offset2D(10, 10))));
      LE_SEQNCR_Start(id, 1);
      Frames(3);
      // Some modes have already removed the element by now, and then the stop finds nothing. The
      // count must be 0 either way.
      LE_SEQNCR_Stop(id, 1);
      Frame();
      EXPECT_EQ(Count(id, 1), 0);
    }
  }
}

// The mouse pointer.

TEST_F(Seqncr, ThePointerGroupFollowsTheMouseOnlyWhenItMoves) {
  AddRenderer(2);
  // Mask 0x4 is the bit of renderer 2, registered just above. 0xFFFF is the group's label, by
  // which it is looked up below.
  ASSERT_EQ(LE_SEQNCR_InitMousePointer(0x4, 0xFFFF), 1);
  ASSERT_NE(seqncr_pointer_item, LED_EI);
  // The item has to be an exact copy of the built-in sequence.
  EXPECT_EQ(std::memcmp(LE_DATA_Use(seqncr_pointer_item), seqncr_pointer_sequence, 21), 0);
  EXPECT_EQ(LE_DATA_GetType(seqncr_pointer_item), LE_DATA_DataChunky);
  mouse_x = 0;
  mouse_y = 0;
  Frames(2);
  LE_SEQNCR_ElementRecord* group = Find(seqncr_pointer_item, 0xFFFF);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->dimension, 2);
  // With the mouse at the origin the group needs no matrix of its own.
  EXPECT_EQ(LE_SEQNCR_Position2D(group)->local_matrix_present, 0);
  mouse_x = 40;
  mouse_y = 30;
  Frame();
  EXPECT_EQ(LE_SEQNCR_Position2D(group)->world_matrix.m[2][0], 40.0f);
  EXPECT_EQ(LE_SEQNCR_Position2D(group)->world_matrix.m[2][1], 30.0f);
  Frame();
  // The mouse did not move in the last frame, so the group must not be flagged and redrawn.
  EXPECT_EQ(group->flags & LE_SEQNCR_FLAG_CHANGED, 0u);

  const LE_DATA_DataId image = BitmapItem(8, 8);
  EXPECT_EQ(LE_SEQNCR_SetMousePointerImageXY(image, 100, -2, -3, 0), 1);
  Frame();
  ASSERT_EQ(Children(group), 1);
  EXPECT_EQ(group->first_child->end_mode, LE_SEQNCR_END_LOOP);
  // The image is a child of the group and is shifted by its own offset: 40 - 2 = 38.
  EXPECT_EQ(LE_SEQNCR_Position2D(group->first_child)->world_matrix.m[2][0], 38.0f);
  // Data ID 0 restarts the group without an image.
  EXPECT_EQ(LE_SEQNCR_SetMousePointerImage(LED_EI), 1);
  Frame();
  // The restart removed the old group and made another, so the earlier pointer must not be used
  // any more.
  group = Find(seqncr_pointer_item, 0xFFFF);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Children(group), 0);

  // Removing the pointer resets the global to LED_EI, so the ID is kept here for the search
  // afterwards.
  const LE_DATA_DataId item = seqncr_pointer_item;
  LE_SEQNCR_RemoveMousePointer();
  EXPECT_EQ(Find(item, 0xFFFF), nullptr);
  EXPECT_EQ(seqncr_pointer_item, LED_EI);
  EXPECT_EQ(LE_SEQNCR_SetMousePointerImage(image), 0);
  // The mouse position is global and would reach later tests.
  mouse_x = mouse_y = 0;
}

TEST_F(Seqncr, ShutDownRemovesEveryElementAndFreesWaitingCommands) {
  const LE_DATA_DataId a = Group(0);
  const LE_DATA_DataId b = Group(0);
  StartNotify(a, 1, 3);
  Frame();
  // Waits for a, which never ends, and holds a lock on b. Shutting down is the only thing here
  // that can release it.
  LE_SEQNCR_StartFull(b, 2, a, 1, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 1, 0);
  Frame();
  // Left in the queue without a frame, so the shutdown also meets a command that was posted but
  // not yet run.
  LE_SEQNCR_Start(b, 3);
  Notices();
  const std::uint16_t locks = LE_DATA_GetLockCount(b);
  LI_SEQNCR_RemoveSystem();
  EXPECT_EQ(seqncr_root, nullptr);
  EXPECT_EQ(LE_DATA_GetLockCount(b), locks - 1);
  // Only a was ever an element, so only a is reported. Neither start of b produces a notice.
  EXPECT_EQ(NoticeTypes(), std::vector<std::uint8_t>{UIMSG_ELEMENT_REMOVED});
  // TearDown stops the systems once more, which needs a sequencer that is up.
  LI_SEQNCR_InitSystem();
}

}  // namespace
