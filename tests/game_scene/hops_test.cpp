// The token hops: the move lists, their playing over a scripted clock, the
// busy count they hold, the slot shuffle, the resting tokens and the lap.
#include "game/core/MessageCodes.h"
#include "game_scene/token_fixture.h"

namespace {

// Counts squares forward around the 40-square ring. C++ remainders keep the sign of the dividend,
// so 40 is added before the second remainder: 38 to 2 gives -36, then 4. Equal squares give 0,
// which is how a turn in place measures.
int Squares(const HopRecord& h) { return ((h.to - h.from) % 40 + 40) % 40; }

// Walks each list with cur, which must match the from of the next record, so a gap or overlap
// between hops fails at the record that causes it. The seeds vary the random choice of hops, so
// the checks are on ranges and rules, not on one fixed list.
TEST_F(TokenTest, EveryForwardMoveIsAChainOfHopsEndingOnItsSquare) {
  HopRecord list[SCENE_MAX_HOPS];
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    GAME_SeedPresentRandom(seed);
    for (int from = 0; from < 40; ++from)
      for (int roll = 2; roll <= 12; ++roll) {
        // The ring wraps at the start square: 36 with a roll of 7 gives 43, which is square 3.
        const int to = (from + roll) % 40;
        const int n = UDSCENE_BuildHopList(0, NOTIFY_MOVE_FORWARD, from, to, list);
        // Two is the least a move can have, one hop and the closing record. The upper bound of
        // seven counts the closing record too.
        ASSERT_GE(n, 2) << from << "+" << roll;
        ASSERT_LE(n, 7) << from << "+" << roll;
        int cur = from;
        // Stops one short of the end because the closing record moves nothing and is checked after
        // the loop.
        for (int i = 0; i + 1 < n; ++i) {
          const HopRecord& h = list[i];
          EXPECT_EQ(h.closing, 0);
          EXPECT_EQ(h.from, cur) << from << "+" << roll << " record " << i;
          const int offset = Offset(static_cast<LE_DATA_DataId>(h.sequence), 0);
          // A corner record comes in two forms. With equal squares it is a turn on the spot, so it
          // must stand on a multiple of ten; with different squares it is a hop around the corner.
          if (h.corner && h.from == h.to) {
            EXPECT_EQ(offset, SCENE_SEQ_CORNER_TURN);
            EXPECT_EQ(h.from % 10, 0);
          } else if (h.corner) {
            EXPECT_GE(offset, SCENE_SEQ_CORNER_2);
            EXPECT_LE(offset, SCENE_SEQ_CORNER_4);
            // Dividing by ten gives the side of the board, and the hop must end on the next one.
            // From 38 to 2 that is side 3, then (3 + 1) % 4 = 0, the side of square 2.
            EXPECT_EQ((h.from / 10 + 1) % 4, h.to / 10) << from << "+" << roll << ": crosses one corner";
            EXPECT_GE(Squares(h), 2);
            EXPECT_LE(Squares(h), 4);
          } else {
            // A straight hop is chosen by its length alone: seven squares play the sequence seven
            // past the resting one. Ten squares, a whole side, is the longest.
            EXPECT_EQ(offset, SCENE_SEQ_RESTING + Squares(h)) << from << "+" << roll;
            EXPECT_LE(Squares(h), 10);
            EXPECT_GE(Squares(h), 1);
          }
          cur = h.to;
        }
        EXPECT_EQ(cur, to) << from << "+" << roll;
        EXPECT_EQ(list[n - 1].closing, 1);
        EXPECT_EQ(list[n - 1].to, to);
        EXPECT_EQ(list[n - 1].camera, UDSCENE_GetCloseCamera(to));
        // The move opens on the wide view of the square it leaves and closes on the near view of
        // the square it reaches.
        EXPECT_EQ(list[0].camera, UDSCENE_GetWideCamera(from));
      }
  }
}

TEST_F(TokenTest, MoveListsOfTheNamedCases) {
  struct Case {
    const char* why;
    int kind, from, to;
    std::vector<int> offsets;  // sequence offsets of the records before the closing one
  };
  // Ending on a corner does not by itself add a turn: 0 to 10 covers the side in one hop and has
  // none, while 15 to 20 is followed by the turn at offset 0. The move from 40 is measured from
  // square 10, so reaching 17 takes a hop of seven.
  const Case cases[] = {
      {"whole side, no corner turn", NOTIFY_MOVE_FORWARD, 0, 10, {SCENE_SEQ_RESTING + 10}},
      {"ends on a corner: a turn follows", NOTIFY_MOVE_FORWARD, 15, 20, {SCENE_SEQ_RESTING + 5, 0}},
      {"along one side", NOTIFY_MOVE_FORWARD, 11, 18, {SCENE_SEQ_RESTING + 7}},
      {"back three, first third", NOTIFY_MOVE_BACK, 7, 4, {SCENE_SEQ_BACK_THREE}},
      {"back three, middle", NOTIFY_MOVE_BACK, 22, 19, {SCENE_SEQ_BACK_THREE + 1}},
      {"back three, last third", NOTIFY_MOVE_BACK, 36, 33, {SCENE_SEQ_BACK_THREE + 2}},
      {"out of the cell counts from the jail corner", NOTIFY_MOVE_FORWARD, 40, 17, {SCENE_SEQ_RESTING + 7}},
  };
  HopRecord list[SCENE_MAX_HOPS];
  for (const Case& c : cases) {
    const int n = UDSCENE_BuildHopList(1, c.kind, c.from, c.to, list);
    std::vector<int> offsets;
    // Seat 1 plays token 4, so offsets are taken from that token's first sequence.
    for (int i = 0; i + 1 < n; ++i) offsets.push_back(Offset(static_cast<LE_DATA_DataId>(list[i].sequence), 4));
    EXPECT_EQ(offsets, c.offsets) << c.why;
    EXPECT_EQ(list[n - 1].closing, 1) << c.why;
    EXPECT_EQ(list[n - 1].to, c.to) << c.why;
  }
  // A 12 from 30 to 2 stops one or two squares before the start corner, then
  // hops around it.
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    // The stopping square is a random choice, so several seeds are tried and both outcomes
    // accepted. Stopping at 38 leaves four squares to 2, stopping at 39 leaves three, and the
    // corner sequence must fit whichever was picked.
    GAME_SeedPresentRandom(seed);
    ASSERT_EQ(UDSCENE_BuildHopList(0, NOTIFY_MOVE_FORWARD, 30, 2, list), 3);
    EXPECT_TRUE(list[0].to == 38 || list[0].to == 39) << list[0].to;
    EXPECT_EQ(list[1].corner, 1);
    EXPECT_EQ(Offset(static_cast<LE_DATA_DataId>(list[1].sequence), 0),
              list[0].to == 39 ? SCENE_SEQ_CORNER_3_PAST_2 : SCENE_SEQ_CORNER_4);
  }
  // With animations off the list shrinks to its closing record, which still brings the camera to
  // the destination.
  option_animations = 0;
  ASSERT_EQ(UDSCENE_BuildHopList(0, NOTIFY_MOVE_FORWARD, 3, 11, list), 1);
  EXPECT_EQ(list[0].closing, 1);
  EXPECT_EQ(list[0].camera, UDSCENE_GetCloseCamera(11));
}

TEST_F(TokenTest, AListHoldsTheBusyCountUntilTheTokenStandsOnItsSquare) {
  // The hold is taken when the move is notified, before a frame has run, so the game cannot go on
  // in between.
  Move(0, NOTIFY_MOVE_FORWARD, 0, 7);
  EXPECT_EQ(busy_count, 1);
  Frame();
  const std::vector<TokenCall> hops = Starts(SCENE_HOP_LABEL);
  ASSERT_EQ(hops.size(), 1u);
  EXPECT_EQ(Offset(hops[0].id, 0), SCENE_SEQ_RESTING + 7);
  // The hop is placed at the front of the square it leaves, not in the slot where the token
  // rested.
  const BoardSpot edge = UDSCENE_GetSquareEdgePoint(0);
  EXPECT_FLOAT_EQ(hops[0].at.x, edge.x);
  EXPECT_FLOAT_EQ(hops[0].at.z, edge.z);
  EXPECT_EQ(current_camera_preset, UDSCENE_GetWideCamera(0));
  for (int t = 0; t < 28; ++t) Frame();
  EXPECT_EQ(busy_count, 1) << "the hop still plays";
  RunUntilIdle();
  EXPECT_EQ(busy_count, 0);
  EXPECT_EQ(current_camera_preset, UDSCENE_GetCloseCamera(7));
  EXPECT_EQ(token_elements.count({hops[0].id, SCENE_HOP_LABEL}), 0u) << "the hop element is stopped";
  // The token now rests on its square.
  Frame();
  // The resting element appears one frame after the list ends. Square 7 is otherwise empty, so the
  // token takes slot 0.
  ASSERT_EQ(resting_token_elements[0], static_cast<std::int32_t>(UDSCENE_TokenSequence(0, SCENE_SEQ_RESTING)));
  const BoardSpot pose = UDSCENE_GetTokenPose(0);
  const BoardSpot slot = UDSCENE_GetSlotSpot(7, 0, 0);
  EXPECT_FLOAT_EQ(pose.x, slot.x);
  EXPECT_FLOAT_EQ(pose.z, slot.z);
}

TEST_F(TokenTest, AMoveNotifiedDuringAListStartsAfterIt) {
  Move(0, NOTIFY_MOVE_FORWARD, 0, 4);
  Frame(5);
  // The second move arrives while the first still plays. It takes its own hold at once but must
  // wait its turn, so the count is 2 while the playing seat stays 0.
  Move(1, NOTIFY_MOVE_FORWARD, 0, 6);
  EXPECT_EQ(busy_count, 2);
  EXPECT_EQ(scene_hop_seat, 0) << "the playing list goes on";
  RunUntilIdle();
  EXPECT_EQ(busy_count, 0);
  std::vector<int> offsets;
  // Only tokens 0 and 4 move here, and token 4's sequences have the higher ids, so the id tells
  // which token an offset belongs to.
  for (const TokenCall& c : Starts(SCENE_HOP_LABEL))
    offsets.push_back(Offset(c.id, c.id >= UDSCENE_TokenSequence(4, 0) ? 4 : 0));
  EXPECT_EQ(offsets, (std::vector<int>{SCENE_SEQ_RESTING + 4, SCENE_SEQ_RESTING + 6}));
}

TEST_F(TokenTest, AListEndingAfterThePumpsTimeOutLowersNoOtherRaise) {
  Move(0, NOTIFY_MOVE_FORWARD, 0, 9);
  Frame();
  // The pump gives up on the presentation and drops every raise.
  busy_count = 0;
  // The new generation marks the earlier raises as void. The list started before it, so its end
  // must leave the count alone; otherwise it would take away the raise made next and the count
  // would end at 0.
  ++busy_generation;
  GAME_BeginBusy();  // the next presentation
  RunUntilIdle();
  EXPECT_EQ(busy_count, 1);
}

// More moves than the scene keeps waiting: the oldest waiting one is dropped
// and its hold with it, so the game is let go once the rest have played.
TEST_F(TokenTest, ADroppedMoveLetsGoOfItsHold) {
  Move(0, NOTIFY_MOVE_FORWARD, 0, 4);
  Frame();
  // Five moves join the one playing, which would make six holds. Only four can wait, so one hold
  // goes with the dropped move and five remain.
  for (int i = 0; i < 5; ++i) Move(1 + i % 2, NOTIFY_MOVE_FORWARD, i, i + 2);
  EXPECT_EQ(busy_count, 5) << "the playing move and four waiting ones";
  RunUntilIdle();
  EXPECT_EQ(busy_count, 0);
}

// Landing on the start square says the start line once; passing it says the
// passed-start line, which is the same line, once.
TEST_F(TokenTest, TheStartLineIsSaidOnceOnLandingOrPassing) {
  option_host_lines = 1;
  constexpr const char* kStartLine = "host 58";
  const struct {
    const char* name;
    int from, to, said;
  } cases[] = {{"landing", 36, 0, 1}, {"passing", 36, 3, 1}, {"short of it", 33, 38, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UDSOUND_Init();
    sound_calls.clear();
    Move(0, NOTIFY_MOVE_FORWARD, c.from, c.to);
    int said = 0;
    // Runs at least ten frames, then until the hops are over and no voice is waiting, since a line
    // may still be queued when the token has arrived. The cap keeps a stuck list from hanging the
    // test.
    for (int f = 0; f < 2000 && (f < 10 || scene_hop_current != -1 || voice_wait_list.count > 0); ++f) {
      Frame();
      NextFrame();
      UDSOUND_Advance(1);
      for (LE_DATA_DataId id : TakeStarts()) said += VoiceOf(id) == kStartLine;
    }
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(scene_hop_current, -1);
  }
  option_host_lines = 0;
}

// Away from the board the list is finished without starting a hop, yet its hold must still be
// released or the game would wait on it.
TEST_F(TokenTest, OffTheBoardScreensAMoveEndsInOneFrame) {
  screen_mode = SCREEN_AUCTION;
  Move(2, NOTIFY_MOVE_FORWARD, 0, 8);
  Frame();
  EXPECT_EQ(scene_hop_current, -1);
  EXPECT_EQ(busy_count, 0);
  EXPECT_TRUE(Starts(SCENE_HOP_LABEL).empty());
}

TEST_F(TokenTest, MissingHopDataIsSkipped) {
  // A duration of zero stands for a sequence with no data. The list must step over such hops
  // rather than wait for an end that never comes.
  for (int offset = 0; offset < SCENE_SEQUENCES_PER_TOKEN; ++offset)
    token_durations[UDSCENE_TokenSequence(0, offset)] = 0;
  Move(0, NOTIFY_MOVE_FORWARD, 5, 16);
  EXPECT_LE(RunUntilIdle(), 6);
  EXPECT_EQ(busy_count, 0);
}

TEST_F(TokenTest, NotificationsOutOfRangeAreIgnored) {
  // The rows cover a bad seat, a bad square, a kind that is not a move, and two special squares
  // paired with a kind that does not lead there. A rejected call must take no hold, as no list
  // would exist to release it.
  const int bad[][4] = {{6, NOTIFY_MOVE_FORWARD, 0, 5},
                        {-1, NOTIFY_MOVE_FORWARD, 0, 5},
                        {0, NOTIFY_MOVE_FORWARD, 0, 42},
                        {0, NOTIFY_MOVE_FORWARD, -3, 5},
                        {0, NOTIFY_TURN_START, 0, 5},
                        {0, NOTIFY_MOVE_FORWARD, 3, BOARD_SQUARE_OUT},
                        {0, NOTIFY_MOVE_BACK, 5, BOARD_SQUARE_JAIL}};
  for (const auto& b : bad) UDSCENE_BuildMoveAnimation(b[0], b[1], b[2], b[3]);
  EXPECT_EQ(busy_count, 0);
  EXPECT_EQ(scene_hop_current, -1);
  EXPECT_EQ(jail_walk_state, JAIL_WALK_IDLE);
  EXPECT_EQ(UDSCENE_GetTokenPose(3).x, 0) << "no fourth seat";
  EXPECT_EQ(UDSCENE_GetTokenPose(-2).x, 0);
}

TEST_F(TokenTest, TheTurnPassingSlidesTokensBetweenSlotAndSquareFront) {
  // Seats 2, 1, 0 stand in slots 0, 1, 2 of the start square.
  EXPECT_EQ(scene_slots[0][0], 2);
  EXPECT_EQ(scene_slots[0][2], 0);
  // Seat 0 moved last and now stands on square 6, while seat 1 is about to move from the start
  // square. One shuffle therefore has a token to bring into a slot and another to bring out.
  slot_shuffle_player = 0;
  mirror_game_state.seats[0].square = 6;
  mirror_game_state.current_seat = 1;
  UDSCENE_StartSlotShuffle();
  EXPECT_EQ(busy_count, 1);
  Frame();
  EXPECT_EQ(scene_slots[6][0], 0) << "the previous mover takes the first free slot";
  EXPECT_EQ(scene_slots[0][1], -1) << "the new mover leaves its slot";
  const std::vector<TokenCall> walks = Starts(SCENE_RESTING_LABEL);
  ASSERT_EQ(walks.size(), 2u);
  // A slot walk's offset is built from 12 for each layout, 2 for each slot, and 1 more for walking
  // out. Seat 0 walks into slot 0 of a lot, adding nothing for the slot; seat 1 walks out of slot
  // 1 of a corner, adding 2 + 1.
  EXPECT_EQ(Offset(walks[0].id, 0), SCENE_SEQ_INTO_SLOT + 12 * LAYOUT_LOT + 0);
  EXPECT_EQ(Offset(walks[1].id, 4), SCENE_SEQ_INTO_SLOT + 1 + 12 * LAYOUT_CORNER + 2 * 1);
  EXPECT_NEAR(walks[1].at.heading, UDSCENE_GetSquareEdgePoint(0).heading - BOARD_PI / 2, 1e-5);
  EXPECT_EQ(resting_token_elements[0], 0) << "a sliding token does not rest";
  RunUntilIdle();
  EXPECT_EQ(busy_count, 0);
  // The new mover is recorded once the walks are over; from then on its resting place is the front
  // of its square instead of a slot.
  EXPECT_EQ(slot_shuffle_player, 1);
  Frame();
  const BoardSpot front = UDSCENE_GetSquareEdgePoint(0);
  EXPECT_FLOAT_EQ(resting_token_poses[1].x, front.x) << "the mover waits at the square's front";
  const BoardSpot slot = UDSCENE_GetSlotSpot(6, 0, 0);
  EXPECT_FLOAT_EQ(resting_token_poses[0].x, slot.x);
  EXPECT_FLOAT_EQ(resting_token_poses[0].z, slot.z);
}

TEST_F(TokenTest, ATurnThatStaysWithTheMoverSlidesNothing) {
  // The seat already at the front is also the current one, so there is no token to bring in or
  // out, and the shuffle must end without keeping a hold.
  slot_shuffle_player = 1;
  mirror_game_state.current_seat = 1;  // another turn of the same seat (doubles)
  UDSCENE_StartSlotShuffle();
  Frame();
  for (const TokenCall& c : token_calls)
    EXPECT_FALSE(c.what == "start" && Offset(c.id, 4) >= SCENE_SEQ_INTO_SLOT && Offset(c.id, 4) < SCENE_SEQ_ARRESTED)
        << "no slot walk";
  EXPECT_EQ(shuffle_arriving_seat, -1);
  EXPECT_EQ(shuffle_leaving_seat, -1);
  EXPECT_EQ(slot_shuffle_state, 0);
  EXPECT_EQ(busy_count, 0);
  EXPECT_FLOAT_EQ(resting_token_poses[1].x, UDSCENE_GetSquareEdgePoint(0).x) << "it stays at the front";
}

TEST_F(TokenTest, TheLastSeatLeftCirclesTheBoardUntilANewGame) {
  mirror_game_state.seats[1].square = BOARD_SQUARE_OUT;
  Move(0, NOTIFY_MOVE_DIRECT, 13, BOARD_SQUARE_OUT);
  EXPECT_EQ(victory_lap_active, 0) << "seat 2 is still in: seat 0 only leaves";
  // The count is 3 while the record at index 3 carries the final destination, so that record is
  // not included in the count.
  EXPECT_EQ(scene_hop_count, 3);
  EXPECT_EQ(scene_hops[3].to, BOARD_SQUARE_OUT);
  RunUntilIdle();
  EXPECT_EQ(busy_count, 0);

  mirror_game_state.seats[0].square = BOARD_SQUARE_OUT;
  token_calls.clear();
  Move(2, NOTIFY_MOVE_DIRECT, 23, BOARD_SQUARE_OUT);
  ASSERT_EQ(victory_lap_active, 1);
  // A lap has no end of its own, so a fixed number of frames is run instead of waiting for idle.
  // The hold is dropped after one lap so that the game can continue while the token keeps
  // circling.
  for (int f = 0; f < 30 * 7; ++f) Frame();
  EXPECT_EQ(busy_count, 0) << "released after the first lap";
  EXPECT_NE(scene_hop_current, -1) << "the lap goes on";
  std::vector<int> offsets;
  for (const TokenCall& c : Starts(SCENE_HOP_LABEL)) offsets.push_back(Offset(c.id, 9));
  ASSERT_GE(offsets.size(), 7u);
  // From 23, seven squares reach corner 30, where the token turns. The tens that follow are whole
  // sides: 0, 10, 20, 30 and 0 again, with no turn between them.
  const std::vector<int> first(offsets.begin(), offsets.begin() + 7);
  EXPECT_EQ(first, (std::vector<int>{SCENE_SEQ_RESTING + 7, 0, SCENE_SEQ_RESTING + 10, SCENE_SEQ_RESTING + 10,
                                     SCENE_SEQ_RESTING + 10, SCENE_SEQ_RESTING + 10, SCENE_SEQ_RESTING + 10}));
  // Placing the tokens for a new game is what ends the lap here; without it the wait for idle
  // below would have nothing to end on.
  UDSCENE_PlaceTokensForNewGame();
  RunUntilIdle();
  EXPECT_EQ(scene_hop_current, -1);
  EXPECT_EQ(busy_count, 0);
}

TEST_F(TokenTest, TheWinnersLapGivesWayToTheNextMove) {
  mirror_game_state.seats[1].square = mirror_game_state.seats[2].square = BOARD_SQUARE_OUT;
  Move(0, NOTIFY_MOVE_DIRECT, 5, BOARD_SQUARE_OUT);
  for (int f = 0; f < 30 * 8; ++f) Frame();
  ASSERT_EQ(victory_lap_released, 1);
  // A loaded game goes on without a new game's start.
  mirror_game_state.seats[1].square = 3;
  Move(1, NOTIFY_MOVE_FORWARD, 3, 9);
  // An ordinary list makes a new move wait, but the lap would never finish, so the move replaces
  // it at once.
  EXPECT_EQ(scene_hop_seat, 1);
  EXPECT_EQ(victory_lap_active, 0);
  RunUntilIdle();
  EXPECT_EQ(busy_count, 0);
}

TEST_F(TokenTest, RestingTokensLoopWithAnimationsAndHoldWithout) {
  Frame();
  for (int seat = 0; seat < 3; ++seat) {
    // The label is offset by the seat, which gives each resting token its own element key.
    const auto it = token_elements.find(
        {UDSCENE_TokenSequence(mirror_game_state.seats[seat].token, SCENE_SEQ_RESTING), SCENE_RESTING_LABEL + seat});
    ASSERT_NE(it, token_elements.end()) << seat;
    EXPECT_EQ(it->second.end_mode, 3);
    // The new game placement fills the start square in reverse seat order, so seat 0 is in slot 2
    // and seat 2 in slot 0.
    const BoardSpot slot = UDSCENE_GetSlotSpot(0, 2 - seat, mirror_game_state.seats[seat].token);
    EXPECT_FLOAT_EQ(it->second.placed.x, slot.x) << seat;
  }
  EXPECT_EQ(token_elements.count({UDSCENE_TokenSequence(0, SCENE_SEQ_RESTING), SCENE_RESTING_LABEL + 3}), 0u);
  UDSCENE_Reset();
  option_animations = 0;
  screen_mode = SCREEN_FRONT_END;
  Frame();
  EXPECT_EQ(resting_token_elements[0], 0) << "nothing shows off the board screens";
  screen_mode = SCREEN_BOARD;
  Frame();
  const auto it = token_elements.find({UDSCENE_TokenSequence(0, SCENE_SEQ_RESTING), SCENE_RESTING_LABEL});
  ASSERT_NE(it, token_elements.end());
  // With animations off the same resting sequence is started with end mode 2 instead of 3, so it
  // holds rather than loops.
  EXPECT_EQ(it->second.end_mode, 2);
  const BoardSpot slot0 = UDSCENE_GetSlotSpot(0, 0, 0);
  EXPECT_FLOAT_EQ(it->second.placed.x, slot0.x) << "after a reset every token stands in slot 0";
}

}  // namespace
