/*
 * Checks when a voice clip starts, waits, is skipped or cuts another off, how long voices hold the
 * busy count, and which music and effects are started. The fixture tests drive the module through
 * the recording sequencer: they call it, set element states by hand, step with NextFrame and then
 * UDSOUND_Advance, and compare the recorded calls with the module's globals. Recording a start
 * does not make an element play, so a test that needs a clip still speaking in a later frame must
 * call Playing itself. The table tests read the clip tables directly, and the last test runs real
 * sounds through the engine's sequencer.
 */
#include <set>

#include "TrevLib/seqncr_fixture.h"
#include "sound_fixture.h"
#include "temp_folder.h"
#include "tools/datawriter/DataWriter.h"

namespace {

constexpr LE_DATA_DataId kSpeaking = UDSOUND_VOICE_GROUP | 1885;  // host line 0's clip
// A line with a single clip keeps the random choice of variant out of the expected ids.
constexpr int kLine = 16;                                         // one clip: 1920
constexpr LE_DATA_DataId kLineClip = UDSOUND_VOICE_GROUP | 1920;

// One row per mode and host state. Mode 0 cuts the speaking clip off, and mode 1 does the same but
// also lists its own clip. Mode 2 gives way to a speaking clip. Modes 3 and 4 are held behind one;
// when idle both start at once, but only mode 4 lists its clip and so raises the busy count.
struct ModeCase {
  const char* name;
  int mode;
  bool host_speaking;
  bool starts;      // the line's clip starts now
  bool held;        // the line's clip is held
  bool stops_host;  // the speaking clip is stopped
  bool waits;       // the line's clip is on the wait list
  // Can be 1 while waits is false: in the two busy_holds rows the count is up although the new
  // line's clip is held, not listed.
  int busy;         // busy count afterwards
};

class SoundModes : public SoundTest, public ::testing::WithParamInterface<ModeCase> {};

// Calls are compared as a whole list, so order counts too: the old clip's stop comes before the
// new clip's start, and the volume is set after the start. A held or skipped line must leave no
// call at all.
TEST_P(SoundModes, InterruptWaitOrSkip) {
  const ModeCase& c = GetParam();
  if (c.host_speaking) {
    UDSOUND_PlayHostClip(1885, 0);
    // Both steps are needed for a host that is really speaking. Without Playing the sequencer
    // would report the clip gone and its slot would be emptied; without NextFrame the clip would
    // still count as started in this frame.
    Playing(kSpeaking);
    NextFrame();
    sound_calls.clear();
  }
  UDSOUND_PlayHostLine(kLine, c.mode);
  std::vector<SoundCall> expected;
  if (c.stops_host) expected.push_back({"stop", kSpeaking, 0});
  if (c.starts) {
    expected.push_back({"start", kLineClip, 0});
    expected.push_back({"volume", kLineClip, UDSOUND_HOST_VOLUME});
  }
  EXPECT_EQ(sound_calls, expected);
  EXPECT_EQ(held_voice_clip.id, c.held ? kLineClip : LED_EI);
  if (c.held) {
    EXPECT_EQ(held_voice_clip.volume, UDSOUND_HOST_VOLUME);
  }
  const bool listed = std::find(voice_wait_list.clips, voice_wait_list.clips + voice_wait_list.count, kLineClip) !=
                      voice_wait_list.clips + voice_wait_list.count;
  EXPECT_EQ(listed, c.waits);
  EXPECT_EQ(busy_count, c.busy);
  // In the rows with a speaking host NextFrame had set this flag to 1, so the request itself
  // clears it, even in mode 2 where the line is skipped.
  EXPECT_EQ(sound_frame_ready, 0);
}

// The row's name becomes the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SoundModes,
                         ::testing::Values(ModeCase{"mode0_idle", 0, false, true, false, false, false, 0},
                                           ModeCase{"mode0_cuts_the_host_off", 0, true, true, false, true, false, 0},
                                           ModeCase{"mode1_idle_waits", 1, false, true, false, false, true, 1},
                                           ModeCase{"mode1_cuts_and_waits", 1, true, true, false, true, true, 1},
                                           ModeCase{"mode2_idle_plays", 2, false, true, false, false, false, 0},
                                           ModeCase{"mode2_busy_skips", 2, true, false, false, false, false, 0},
                                           ModeCase{"mode3_idle_plays", 3, false, true, false, false, false, 0},
                                           ModeCase{"mode3_busy_holds", 3, true, false, true, false, false, 1},
                                           ModeCase{"mode4_idle_plays_and_waits", 4, false, true, false, false, true,
                                                    1},
                                           ModeCase{"mode4_busy_holds", 4, true, false, true, false, false, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SoundTest, OptionsOffChangeNothingAtAll) {
  option_host_lines = 0;
  option_token_voices = 0;
  // Set to 1 first so that the check at the end can tell an ignored request from one that clears
  // the flag, as a skipped line does with the options on.
  sound_frame_ready = 1;
  UDSOUND_PlayHostLine(kLine, 0);
  UDSOUND_PlayHostClip(1920, 1);
  UDSOUND_PlayCardClip(3);
  // With the voices switched off the result is 0, the same as for a started voice, so 0 alone does
  // not prove that a clip was started.
  EXPECT_EQ(UDSOUND_PlayTokenVoice(2, 6, 0), 0);
  UDSOUND_PlayAmbientSound();
  EXPECT_TRUE(sound_calls.empty());
  EXPECT_EQ(sound_frame_ready, 1);
  EXPECT_EQ(busy_count, 0);
}

// The result is 0 when the clip starts and 1 when nothing is played, whether the voice is busy,
// the token has no line for the event or an argument is out of range.
TEST_F(SoundTest, TokenVoicePlaysInItsOwnSlotAndReportsWhatHappened) {
  EXPECT_EQ(UDSOUND_PlayTokenVoice(4, 36, 0), 0);
  ASSERT_EQ(sound_calls.size(), 2u);
  EXPECT_EQ(VoiceOf(sound_calls[0].id), "token 4 event 36");
  EXPECT_EQ(sound_calls[1], (SoundCall{"volume", sound_calls[0].id, 100}));
  EXPECT_EQ(voice_slots.tokens[4], sound_calls[0].id);
  // Marked as playing before the frame changes; otherwise the slot would be found empty in the
  // next frame and the mode 2 request below would play instead of being skipped.
  Playing(voice_slots.tokens[4]);
  NextFrame();
  EXPECT_EQ(UDSOUND_PlayTokenVoice(5, 36, 2), 1);  // busy: skipped
  // Token 0 has no line for event 14; out-of-range tokens and events play nothing.
  for (auto [token, event] : {std::pair{0, 14}, {11, 6}, {-1, 6}, {3, 73}, {3, -1}}) {
    sound_calls.clear();
    EXPECT_EQ(UDSOUND_PlayTokenVoice(token, event, 0), 1) << token << " " << event;
    // Only starts are ruled out, so a stop recorded on the way to finding no clip does not fail
    // the test.
    for (const SoundCall& c : sound_calls) EXPECT_NE(c.what, "start");
  }
}

TEST_F(SoundTest, OutOfRangeLinesAndCardsPlayNothing) {
  for (int line : {-1, 0, 133, 1000}) UDSOUND_PlayHostLine(line, 0);
  for (int card : {-1, 32, 500}) UDSOUND_PlayCardClip(card);
  UDSOUND_PlayHostClip(0, 0);
  EXPECT_TRUE(TakeStarts().empty());
  // Cards run from 0 to 31. The last valid one is played to show that the silence above comes from
  // the range check and not from a module that plays nothing.
  UDSOUND_PlayCardClip(31);
  EXPECT_EQ(TakeStarts(), std::vector<LE_DATA_DataId>{Clip(2096)});
}

// Clips 100 to 104 are offered and the fifth is dropped without a word, so the last entry is 103.
// The whole list shares one raise of the busy count, however many clips are on it.
TEST_F(SoundTest, TheWaitListHoldsFourClipsAndOneRaise) {
  for (int i = 0; i < 5; ++i) UDSOUND_QueueVoiceClip(Clip(100 + i));
  EXPECT_EQ(voice_wait_list.count, 4);
  EXPECT_EQ(voice_wait_list.clips[3], Clip(103));
  EXPECT_EQ(busy_count, 1);
  UDSOUND_QueueVoiceClip(Clip(101));  // listed already
  EXPECT_EQ(voice_wait_list.count, 4);
  EXPECT_EQ(busy_count, 1);
}

TEST_F(SoundTest, AnEmptyHostSlotQueuesNothingAndRaisesNothing) {
  UDSOUND_QueueVoiceClip(voice_slots.host);
  EXPECT_EQ(voice_wait_list.count, 0);
  EXPECT_FALSE(voice_wait_list.hold.Holds());
  EXPECT_EQ(busy_count, 0);
}

// Pruning must not release the hold while a listed clip still plays. Four clips less the two that
// ended, plus the new one, leaves three, and the busy count stays at 1 throughout. The set leaves
// the order of the entries open.
TEST_F(SoundTest, PrunedEntriesMakeRoomOnTheList) {
  for (int i = 0; i < 4; ++i) {
    UDSOUND_QueueVoiceClip(Clip(100 + i));
    Playing(Clip(100 + i));
  }
  Ended(Clip(100));
  Ended(Clip(101));
  NextFrame();
  UDSOUND_Advance(1);  // two still play: the ended two are pruned
  EXPECT_EQ(busy_count, 1);
  UDSOUND_QueueVoiceClip(Clip(200));
  const std::set<LE_DATA_DataId> listed(voice_wait_list.clips, voice_wait_list.clips + voice_wait_list.count);
  EXPECT_EQ(listed, (std::set<LE_DATA_DataId>{Clip(102), Clip(103), Clip(200)}));
  EXPECT_EQ(busy_count, 1);
}

// The pump gave up on the voices: when they end, the list lowers nothing of
// what a newer presentation (a token's hops) raised since.
TEST_F(SoundTest, AListEndingAfterThePumpsTimeOutLowersNoNewerRaise) {
  UDSOUND_QueueVoiceClip(Clip(100));
  Playing(Clip(100));
  busy_count = 0;  // the pump's time-out drops every raise
  // The generation marks raises made before the count was dropped to 0 as void. Without it the
  // list would release its old raise below and take away the one that hops makes now.
  ++busy_generation;
  GameBusyHold hops;
  hops.Raise();
  Gone(Clip(100));
  NextFrame();
  UDSOUND_Advance(1);
  EXPECT_EQ(busy_count, 1) << "the hops still hold the game";
  EXPECT_EQ(voice_wait_list.count, 0);
  // A clip listed now holds the game afresh, and lets go once.
  UDSOUND_QueueVoiceClip(Clip(101));
  // One raise from hops and one from the list, which took a new hold because its earlier one was
  // over.
  EXPECT_EQ(busy_count, 2);
  Gone(Clip(101));
  UDSOUND_Advance(1);
  EXPECT_EQ(busy_count, 1);
  hops.Release();
  EXPECT_EQ(busy_count, 0);
}

// Mode 1 lists the host clip and raises the count; the mode 3 token voice is held behind it. When
// the listed clip ends, one advance empties the list, lowers the count and starts the held clip.
// That clip is not listed in its turn, so it speaks without holding the game.
TEST_F(SoundTest, TheBusyCountFallsOnceWhenTheListedClipsEndAndTheHeldClipThenStarts) {
  UDSOUND_PlayHostLine(kLine, 1);  // listed
  Playing(kLineClip);
  UDSOUND_PlayTokenVoice(2, 36, 3);  // started this frame: held
  ASSERT_NE(held_voice_clip.id, LED_EI);
  const LE_DATA_DataId held = held_voice_clip.id;
  EXPECT_EQ(busy_count, 1);
  UDSOUND_Advance(1);  // not ready: nothing moves
  EXPECT_EQ(held_voice_clip.id, held);
  sound_calls.clear();
  for (int frame = 0; frame < 3; ++frame) {
    NextFrame();
    UDSOUND_Advance(1);
    EXPECT_EQ(busy_count, 1) << frame;
  }
  // While the listed clip plays, advancing neither starts the held clip nor touches the sequencer
  // with any recorded call.
  EXPECT_TRUE(sound_calls.empty());
  // Ended differs from gone: the sequencer still knows the element, but the list must count it as
  // finished all the same.
  Ended(kLineClip);
  NextFrame();
  UDSOUND_Advance(1);
  EXPECT_EQ(busy_count, 0);
  EXPECT_EQ(sound_calls, (std::vector<SoundCall>{{"start", held, 0}, {"volume", held, 100}}));
  EXPECT_EQ(voice_slots.tokens[2], held);
  EXPECT_EQ(held_voice_clip.id, LED_EI);
  EXPECT_EQ(voice_wait_list.count, 0);
  NextFrame();
  UDSOUND_Advance(1);
  EXPECT_EQ(busy_count, 0);  // lowered exactly once
}

// The first line starts because nobody speaks, and mode 3 does not list it. The second is held
// only because a clip was started in the same frame. With an empty wait list there is nothing for
// it to follow, so the next advance drops it even though the first line still plays.
TEST_F(SoundTest, TwoWaitingLinesInOneFrameWithNothingQueued) {
  UDSOUND_PlayHostLine(kLine, 3);
  EXPECT_EQ(TakeStarts(), std::vector<LE_DATA_DataId>{kLineClip});
  UDSOUND_PlayHostLine(17, 3);
  EXPECT_TRUE(TakeStarts().empty());
  EXPECT_EQ(VoiceOf(held_voice_clip.id), "host 17");
  Playing(kLineClip);
  NextFrame();
  UDSOUND_Advance(1);
  EXPECT_EQ(held_voice_clip.id, LED_EI);  // dropped, never heard
  EXPECT_TRUE(TakeStarts().empty());
  EXPECT_EQ(busy_count, 0);
}

TEST_F(SoundTest, AWaitingLineFollowsTheQueuedLines) {
  // Mode 1 puts this clip on the wait list, and that is what saves the held line here: it has a
  // listed clip to follow, so it starts when that clip ends.
  UDSOUND_PlayHostLine(kLine, 1);
  Playing(kLineClip);
  NextFrame();
  UDSOUND_PlayHostLine(17, 3);  // the host still speaks: held
  EXPECT_EQ(VoiceOf(held_voice_clip.id), "host 17");
  sound_calls.clear();
  Ended(kLineClip);
  NextFrame();
  UDSOUND_Advance(1);
  const std::vector<LE_DATA_DataId> starts = TakeStarts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(VoiceOf(starts[0]), "host 17");
  EXPECT_EQ(voice_slots.host, starts[0]);
}

TEST_F(SoundTest, AHeldClipHoldsTheBusyCountUntilThePumpTimesOut) {
  UDSOUND_PlayHostLine(kLine, 4);
  Playing(kLineClip);
  NextFrame();
  UDSOUND_PlayHostLine(17, 4);
  ASSERT_NE(held_voice_clip.id, LED_EI);
  // Fifty advances with a clip that never ends neither lower the count nor drop the held line, so
  // the module does not time out by itself in that span.
  for (int frame = 0; frame < 50; ++frame) {
    NextFrame();
    UDSOUND_Advance(1);
  }
  EXPECT_EQ(busy_count, 1);  // the clip never ends
  EXPECT_NE(held_voice_clip.id, LED_EI);
}

TEST_F(SoundTest, StoppingEmptiesTheSlotsButNotTheWaitList) {
  UDSOUND_PlayHostLine(kLine, 1);
  // Sets up three states at once: the host clip is stopped but still listed, token 1 speaks from
  // its slot, and token 3 below is held because a clip started in this frame.
  UDSOUND_PlayTokenVoice(1, 36, 0);  // mode 0 stops the host first
  UDSOUND_PlayTokenVoice(3, 36, 3);
  const LE_DATA_DataId token_clip = voice_slots.tokens[1];
  sound_calls.clear();
  UDSOUND_StopVoices();
  // Just one stop: the host's slot was already emptied when token 1 cut it off, and the held clip
  // had never started.
  EXPECT_EQ(sound_calls, (std::vector<SoundCall>{{"stop", token_clip, 0}}));
  EXPECT_EQ(held_voice_clip.id, LED_EI);
  EXPECT_EQ(voice_slots.tokens[1], LED_EI);
  // The stopped host clip keeps its entry on the list; stopping the voices does not prune it.
  EXPECT_EQ(voice_wait_list.count, 1);
}

TEST_F(SoundTest, SlotsTheSequencerForgotAreEmptiedButNotInTheFrameTheyStarted) {
  UDSOUND_PlayHostLine(kLine, 0);
  // The sequencer does not know the clip yet, so a plain state check would call it gone. The
  // started flag covers this first frame and keeps the slot.
  EXPECT_EQ(UDSOUND_WaitForVoices(), 1);  // started this frame
  EXPECT_EQ(voice_slots.host, kLineClip);
  NextFrame();
  // Asking has a side effect: the query itself empties a slot whose clip the sequencer no longer
  // knows.
  EXPECT_EQ(UDSOUND_IsVoiceBusy(), 0);
  EXPECT_EQ(voice_slots.host, LED_EI);
}

TEST_F(SoundTest, ClipChoiceKeepsToTheLinesRuns) {
  std::set<int> line115, token0_event1, dice7;
  for (int r = 0; r < 200; ++r) {
    line115.insert(UDSOUND_HostLineClip(115, r));
    token0_event1.insert(UDSOUND_TokenVoiceClip(0, 1, r));
    dice7.insert(UDSOUND_HostLineClip(35, r));
  }
  EXPECT_EQ(line115, (std::set<int>{2321, 2322, 2324, 2325}));
  EXPECT_EQ(token0_event1, (std::set<int>{0, 1}));  // 0 plays nothing
  EXPECT_EQ(dice7, (std::set<int>{2007, 2008, 2009}));
  EXPECT_EQ(UDSOUND_HostLineClip(0, 5), 1885);
  // Token 0's first variant of event 1 is clip 0: nothing plays.
  int silent = 0;
  // Mode 0 is used so that a clip from an earlier round cannot make the next one busy; a result of
  // 1 then means that clip 0 was drawn. Both variants must turn up within the 40 draws.
  for (int i = 0; i < 40; ++i) {
    sound_calls.clear();
    silent += UDSOUND_PlayTokenVoice(0, 1, 0);
  }
  EXPECT_GT(silent, 0);
  EXPECT_LT(silent, 40);
}

struct MusicCase {
  const char* name;
  int allowed, on, tune, mode, page;
  LE_DATA_DataId wanted;
};

class SoundMusic : public SoundTest, public ::testing::WithParamInterface<MusicCase> {};

// Tunes get end mode 3 and the credits intro does not, since it has to end and make way for the
// loop. Before the intro starts, the tune that will follow it is locked and unlocked once.
TEST_P(SoundMusic, TheWantedTuneLoopsAtItsVolume) {
  const MusicCase& c = GetParam();
  music_allowed = c.allowed;
  music_on = c.on;
  music_tune = c.tune;
  screen_mode = c.mode;
  menu_page = c.page;
  UDSOUND_UpdateMusic();
  std::vector<SoundCall> expected;
  if (c.wanted) {
    if (c.wanted == UDSOUND_CREDITS_INTRO) {
      expected.push_back({"lock", UDSOUND_FIRST_TUNE, 0});
      expected.push_back({"unlock", UDSOUND_FIRST_TUNE, 0});
    }
    expected.push_back({"start", c.wanted, 0});
    if (c.wanted != UDSOUND_CREDITS_INTRO) expected.push_back({"end", c.wanted, 3});
    expected.push_back({"volume", c.wanted, UDSOUND_MUSIC_VOLUME});
  }
  EXPECT_EQ(sound_calls, expected);
  EXPECT_EQ(music_playing_item, c.wanted);
  sound_calls.clear();
  UDSOUND_UpdateMusic();
  // The intro is left out because the recorder reports it gone, so a second update already moves
  // on to the loop. An ordinary tune is just as unknown to the recorder, yet it is not started
  // again.
  if (c.wanted != UDSOUND_CREDITS_INTRO) {
    EXPECT_TRUE(sound_calls.empty());  // nothing restarts
  }
}

// The item is 0x2084F plus the tune, so tune 2 gives 0x20851, and a tune out of range falls back
// to 0x2084F. The credits page plays its intro even with music off and not allowed, while another
// menu page keeps the game's tune.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundMusic,
    ::testing::Values(MusicCase{"no_game_yet", 0, 1, 2, SCREEN_BOARD, MENU_PAGE_MAIN, LED_EI},
                      MusicCase{"music_off", 1, 0, 2, SCREEN_BOARD, MENU_PAGE_MAIN, LED_EI},
                      MusicCase{"tune_2", 1, 1, 2, SCREEN_BOARD, MENU_PAGE_MAIN, 0x20851},
                      MusicCase{"tune_4", 1, 1, 4, SCREEN_STATUS_PANEL, MENU_PAGE_MAIN, 0x20853},
                      MusicCase{"bad_tune_plays_tune_0", 1, 1, 12, SCREEN_BOARD, MENU_PAGE_MAIN, 0x2084F},
                      MusicCase{"negative_tune_plays_tune_0", 1, 1, -3, SCREEN_BOARD, MENU_PAGE_MAIN, 0x2084F},
                      MusicCase{"menu_other_page", 1, 1, 1, SCREEN_GAME_MENU, MENU_PAGE_OPTIONS, 0x20850},
                      MusicCase{"credits_even_without_music", 0, 0, 0, SCREEN_GAME_MENU, MENU_PAGE_CREDITS,
                                UDSOUND_CREDITS_INTRO}),
    [](const auto& i) { return std::string(i.param.name); });

// The state is 0 away from the credits, 1 during the intro and 2 in the loop. An update moves from
// 1 to 2 only once the intro is gone from the sequencer, and leaving the page resets it to 0 and
// stops the loop before the game's tune returns.
TEST_F(SoundTest, CreditsPlayTheIntroOnceThenLoopAndLeavingReturnsToTheTune) {
  music_allowed = 1;
  music_tune = 3;
  UDSOUND_UpdateMusic();
  EXPECT_EQ(music_playing_item, 0x20852u);
  screen_mode = SCREEN_GAME_MENU;
  menu_page = MENU_PAGE_CREDITS;
  UDSOUND_UpdateMusic();
  EXPECT_EQ(music_playing_item, UDSOUND_CREDITS_INTRO);
  EXPECT_EQ(credits_music_state, 1);
  Playing(UDSOUND_CREDITS_INTRO);
  UDSOUND_UpdateMusic();
  EXPECT_EQ(music_playing_item, UDSOUND_CREDITS_INTRO);
  Gone(UDSOUND_CREDITS_INTRO);
  sound_calls.clear();
  UDSOUND_UpdateMusic();
  EXPECT_EQ(credits_music_state, 2);
  EXPECT_EQ(sound_calls, (std::vector<SoundCall>{{"stop", UDSOUND_CREDITS_INTRO, 0},
                                                 {"start", UDSOUND_FIRST_TUNE, 0},
                                                 {"end", UDSOUND_FIRST_TUNE, 3},
                                                 {"volume", UDSOUND_FIRST_TUNE, 20}}));
  screen_mode = SCREEN_BOARD;
  sound_calls.clear();
  UDSOUND_UpdateMusic();
  EXPECT_EQ(credits_music_state, 0);
  EXPECT_EQ(music_playing_item, 0x20852u);
  EXPECT_EQ(sound_calls.front(), (SoundCall{"stop", UDSOUND_FIRST_TUNE, 0}));
}

TEST_F(SoundTest, EffectsStartTheirItemsAtTheirVolumes) {
  UDSOUND_PlayErrorSound();
  UDSOUND_PlayClickSound();
  UDSOUND_PlayCashUpSound();
  UDSOUND_PlayCashDownSound();
  EXPECT_EQ(sound_calls, (std::vector<SoundCall>{{"start", 0x20849, 0},
                                                 {"start", 0x2084A, 0},
                                                 {"volume", 0x2084A, 25},
                                                 {"start", 0x2084C, 0},
                                                 {"start", 0x2084D, 0}}));
  std::set<LE_DATA_DataId> ambient;
  // Twenty draws are enough to meet both ambient items; each draw must be one start followed by
  // one volume call.
  for (int i = 0; i < 20; ++i) {
    sound_calls.clear();
    UDSOUND_PlayAmbientSound();
    ASSERT_EQ(sound_calls.size(), 2u);
    EXPECT_EQ(sound_calls[1].value, 74);
    ambient.insert(sound_calls[0].id);
  }
  EXPECT_EQ(ambient, (std::set<LE_DATA_DataId>{0x8066B, 0x8066C}));
}

TEST_F(SoundTest, PropertyEventsSayTheFirstBuildingOnceAndStampEachSeatAndKind) {
  std::vector<std::pair<int, int>> cuts;
  // The lambda has no capture and can reach only static or global data, hence the static pointer
  // to the local log. TearDown clears the queries, so no later test writes through it once the log
  // is gone.
  static std::vector<std::pair<int, int>>* cut_log;
  cut_log = &cuts;
  udsound_queries.property_camera_cut = [](int square, int kind) { cut_log->push_back({square, kind}); };
  timers_clock = 5000;
  UDSOUND_PlayPropertyEvent(2, 11, 0);
  std::vector<LE_DATA_DataId> starts = TakeStarts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], UDSOUND_BUILDING_ADDED);
  EXPECT_EQ(VoiceOf(starts[1]), "host 75");
  Playing(starts[1]);
  NextFrame();
  timers_clock = 5100;
  UDSOUND_PlayPropertyEvent(2, 13, 0);  // within 1800 ticks: the sound only
  EXPECT_EQ(TakeStarts(), std::vector<LE_DATA_DataId>{UDSOUND_BUILDING_ADDED});
  // The event at 5100 came 100 ticks after the stamp and did not renew it, so the quiet time is
  // counted from the last event that got past it.
  EXPECT_EQ(property_event_ticks[2][0], 5000);
  // With the host silent and 2000 ticks gone since the stamp, neither a busy voice nor the quiet
  // time explains the missing line below; only the first building being over does.
  Gone(starts[1]);
  timers_clock = 7000;
  UDSOUND_PlayPropertyEvent(2, 13, 0);  // not the first building any more
  EXPECT_EQ(TakeStarts(), std::vector<LE_DATA_DataId>{UDSOUND_BUILDING_ADDED});
  EXPECT_EQ(property_event_ticks[2][0], 7000);
  UDSOUND_PlayPropertyEvent(2, 13, 1);
  UDSOUND_PlayPropertyEvent(2, 13, 2);
  EXPECT_EQ(TakeStarts(), (std::vector<LE_DATA_DataId>{UDSOUND_BUILDING_REMOVED, UDSOUND_CLICK_SOUND}));
  for (auto [seat, kind] : {std::pair{6, 0}, {-1, 0}, {0, 4}, {0, -1}}) UDSOUND_PlayPropertyEvent(seat, 13, kind);
  EXPECT_TRUE(TakeStarts().empty());
  // The camera is told about all five valid events, even the one inside the quiet time, and about
  // none of those with a bad seat or kind.
  EXPECT_EQ(cuts, (std::vector<std::pair<int, int>>{{11, 0}, {13, 0}, {13, 0}, {13, 1}, {13, 2}}));
}

TEST(SoundTables, EveryClipBelongsToOneLineAndTokensKeepToTheirBlocks) {
  // First and last clip of each token's block, both inclusive, in token order.
  constexpr int kBlocks[UDSOUND_TOKENS][2] = {{0, 160},     {173, 334},   {347, 504},   {517, 674},
                                              {687, 842},   {855, 1009},  {1022, 1183}, {1196, 1359},
                                              {1372, 1528}, {1541, 1700}, {1713, 1872}};
  std::map<int, std::string> owner;
  // Records who owns a clip; a second claim fails and names both owners. VoiceOf relies on this,
  // as it returns the first run that contains the clip.
  auto claim = [&owner](int clip, const std::string& who) {
    const auto [it, fresh] = owner.emplace(clip, who);
    EXPECT_TRUE(fresh) << "clip " << clip << " of " << who << " and " << it->second;
  };
  for (int line = 0; line < UDSOUND_HOST_LINES; ++line) {
    const UDSOUND_ClipRun& r = host_lines[line];
    EXPECT_GT(r.count, 0) << line;
    for (int c = r.first; c < r.first + r.count; ++c) claim(c, "host line " + std::to_string(line));
    EXPECT_GE(r.first, 1885);
    // The same as saying that the line's last clip lies below the first name clip.
    EXPECT_LT(r.first + r.count, UDSOUND_FIRST_NAME_CLIP + 1);
  }
  for (int e = 0; e < UDSOUND_TOKEN_EVENTS; ++e)
    for (int t = 0; t < UDSOUND_TOKENS; ++t) {
      const UDSOUND_ClipRun& r = token_voice_table[e * UDSOUND_TOKENS + t];
      // A count of 0 means the token has no line for this event. Its first clip is then
      // meaningless and would fail the block check for any token but 0.
      if (r.count == 0) continue;
      EXPECT_GE(r.first, kBlocks[t][0]) << t << " " << e;
      EXPECT_LE(r.first + r.count - 1, kBlocks[t][1]) << t << " " << e;
      for (int c = r.first; c < r.first + r.count; ++c)
        claim(c, "token " + std::to_string(t) + " event " + std::to_string(e));
    }
  // The events the game asks for have a line for every token.
  for (int e : {6,  7,  8,  27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45,
                46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 67, 68, 70, 71})
    for (int t = 0; t < UDSOUND_TOKENS; ++t)
      EXPECT_GT(token_voice_table[e * UDSOUND_TOKENS + t].count, 0) << t << " " << e;
}

TEST(SoundTables, TheGivenRowsOfTheTokenTable) {
  struct Row {
    int event, token, first, count;
  };
  // Each row is event, token, first clip and count: {0, 2, 408, 10} stands for clips 408 to 417.
  const Row rows[] = {{0, 0, 66, 7},     {0, 1, 238, 7},   {0, 2, 408, 10},  {0, 10, 1777, 8}, {1, 0, 0, 2},
                      {1, 1, 173, 2},    {1, 2, 347, 2},   {1, 10, 1713, 2}, {6, 0, 155, 5},   {6, 1, 329, 5},
                      {6, 2, 501, 3},    {6, 10, 1869, 4}, {14, 0, 0, 0},    {14, 1, 285, 2},  {14, 2, 442, 2},
                      {14, 10, 1824, 2}, {70, 0, 54, 6},   {70, 1, 225, 7},  {70, 2, 395, 7},  {70, 10, 1765, 6},
                      {72, 0, 92, 7},    {72, 1, 265, 8},  {72, 2, 437, 5},  {72, 10, 1804, 8}};
  for (const Row& r : rows) {
    const UDSOUND_ClipRun& run = token_voice_table[r.event * UDSOUND_TOKENS + r.token];
    EXPECT_EQ(run.first, r.first) << r.event << " " << r.token;
    EXPECT_EQ(run.count, r.count) << r.event << " " << r.token;
  }
}

// Through the engine's sequencer and sound renderer: a voice clip's item, and
// an ambient sound's, leave the data cache when the sound ends, so a long game
// does not fill the cache with them; any other sound's item stays cached for
// its next use.
TEST(SoundOnTheSequencer, VoiceClipsAndAmbientSoundsAreUnloadedWhenTheirSoundsEndOtherSoundsStayCached) {
  constexpr std::uint16_t kOtherGroup = 11;
  constexpr std::uint8_t kSoundRenderer = 3;
  StartSequencerSystems();
  LE_SOUND_InitRenderer(kSoundRenderer);
  LE_SEQNCR_SetDefaultRenderers(1u << kSoundRenderer);
  LE_SEQNCR_SetStartDefaults(1, 0, 0);  // the game's: preload, keep
  UDSOUND_UseEngineSequencer();
  TempFolder temp;
  const datawriter::Bytes wave = WaveBytes(WaveFields{}, datawriter::Bytes(600, 0x80));  // a tenth of a second
  // Two items, because the cases below play item 1 of their groups.
  const datawriter::Bytes file = datawriter::BuildDataFile(std::vector<datawriter::Item>(2, {LE_DATA_DataWave, wave}));
  temp.Write("sounds.dat", std::string(file.begin(), file.end()));
  const std::string path = temp.game_path() + "sounds.dat";
  // The ambient sounds' group, its other items empty.
  const LE_DATA_DataId ambient = UDSOUND_AMBIENT_SOUNDS[1];
  // An item's number is its place in the file, so the list must reach up to the ambient sound's
  // own number for the wave to get the right id.
  std::vector<datawriter::Item> scene(LE_DATA_ItemOf(ambient) + 1, datawriter::Item{LE_DATA_DataChunky, {}});
  scene[LE_DATA_ItemOf(ambient)] = {LE_DATA_DataWave, wave};
  const datawriter::Bytes scene_file = datawriter::BuildDataFile(scene);
  temp.Write("scene.dat", std::string(scene_file.begin(), scene_file.end()));
  ASSERT_TRUE(LE_DATA_InitDatafile(path.c_str(), LE_DATA_GroupOf(UDSOUND_VOICE_GROUP), 0, nullptr));
  // The same file is opened under a second group, so the voice clip and the other sound have
  // identical data and only the group can make the difference in unloading.
  ASSERT_TRUE(LE_DATA_InitDatafile(path.c_str(), kOtherGroup, 0, nullptr));
  ASSERT_TRUE(LE_DATA_InitDatafile((temp.game_path() + "scene.dat").c_str(), LE_DATA_GroupOf(ambient), 0, nullptr));
  const struct {
    const char* name;
    LE_DATA_DataId id;
    bool unloaded;
  } cases[] = {
      {"voice clip", UDSOUND_VOICE_GROUP | 1, true},
      {"ambient sound", ambient, true},
      {"other sound", LE_DATA_IdFromGroupItem(kOtherGroup, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LE_DATA_DataId id = c.id;
    udsound_sequencer.start(id, 0);
    LE_SEQNCR_RunFrame(1);
    ASSERT_EQ(udsound_sequencer.element_state(id), UDSOUND_ELEMENT_PLAYING);
    // Shows that the item was in the cache while playing, so a null pointer after the end means it
    // was unloaded and not that it never loaded.
    EXPECT_NE(LE_DATA_GetPointer(id), nullptr);
    // Sixty ticks is only a limit that keeps a sound that never ends from hanging the test; the
    // state check after the loop reports that case.
    for (int tick = 0; tick < 60 && udsound_sequencer.element_state(id) != UDSOUND_ELEMENT_GONE; ++tick) {
      ++timers_clock;  // the null sound device plays by the engine's clock
      LE_SEQNCR_RunFrame(1);
    }
    EXPECT_EQ(udsound_sequencer.element_state(id), UDSOUND_ELEMENT_GONE) << "the sound ended";
    EXPECT_EQ(LE_DATA_GetPointer(id) == nullptr, c.unloaded);
  }
  // The start defaults are shared by the whole engine, so they are put back before the systems
  // stop, lest later tests start with preloading on.
  LE_SEQNCR_SetStartDefaults(0, 0, 0);
  StopSequencerSystems();
}

}  // namespace
