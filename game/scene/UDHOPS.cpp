/*
 * Animates the tokens: it turns a reported move into a list of hops with a camera preset for each,
 * plays the list through the sequencer, and keeps the other tokens standing in the slots of their
 * squares. UDSCENE_BuildMoveAnimation starts or queues a move, and UDSCENE_UpdateTokens advances
 * whatever is running once a frame. A playing list, a waiting move and a slot shuffle each carry a
 * GameBusyHold, which has to be released on every way out. Sequencer calls go through the function
 * table udscene_sequencer, so that table can be exchanged. The slots must be cleared by a reset or
 * a new game before they are used.
 */
#include "game/scene/UDHOPS.h"

#include <cmath>

#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "game/core/Seats.h"

HopRecord scene_hops[SCENE_MAX_HOPS] = {};
// The index of the last record, not the number of records: StartList stores n - 1.
std::int32_t scene_hop_count = 0;
// -1 when nothing plays, else the index of the record to start next. While record 0 is playing
// this is already 1.
std::int32_t scene_hop_current = -1;
std::int32_t scene_hop_element = 0;
std::int32_t scene_hop_seat = -1;
// Start and end are indexes into scene_hops: the records from start up to, but not including, end
// repeat. Released is 1 once the lap no longer keeps the game waiting.
std::int32_t victory_lap_active = 0, victory_lap_start = 0, victory_lap_end = 0, victory_lap_released = 1,
             victory_lap_token = 0;

// The seat in each slot, -1 for empty. The initial zeros would read as seat 0.
std::int8_t scene_slots[SCENE_SLOT_SQUARES][BOARD_TOKEN_SLOTS];
// The seat that stands at the square's edge point instead of in a slot; a shuffle walks it in and
// brings the current seat out.
std::int32_t slot_shuffle_player = -1;
// 0 idle, 1 asked for, 2 walking.
std::int32_t slot_shuffle_state = 0;
std::int32_t shuffle_arriving_seat = -1, shuffle_arriving_element = 0;
std::int32_t shuffle_leaving_seat = -1, shuffle_leaving_element = 0;
std::int32_t resting_token_elements[GAME_MAX_SEATS] = {};
// An x of -1 marks a pose that is not valid.
BoardSpot resting_token_poses[GAME_MAX_SEATS] = {};
// The last pose found for the seat, the answer when no running element can give one.
BoardSpot token_pose_cache[GAME_MAX_SEATS] = {};
// The square a seat is drawn on, which differs from the game's copy while the jail escort is under
// way.
std::int32_t scene_shown_squares[GAME_MAX_SEATS] = {};
// The value of scene_hop_current the follow camera last acted on, -1 before its first.
std::int32_t follow_camera_hop = -1;

namespace {

constexpr int kEndHold = 2;
constexpr int kEndLoop = 3;
constexpr int kFollowTicks = 120;

// The raise of the busy count held by the playing list, the slot shuffle.
GameBusyHold list_hold, shuffle_hold;

// A move that arrived while a list was playing; it starts when that ends.
struct QueuedMove {
  std::int32_t seat, kind, from, to;
  GameBusyHold hold;
};
constexpr int kQueuedMoves = 4;
QueuedMove queued_moves[kQueuedMoves];
int queued_count = 0;

std::uint32_t Now() { return timers_clock.load(); }

int TokenOf(int seat) { return seat >= 0 && seat < GAME_MAX_SEATS ? mirror_game_state.seats[seat].token : -1; }
bool BoardScreen() {
  return screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD || screen_mode == SCREEN_TRADE;
}
// Adding 40 before the second remainder handles negative distances, whose remainder is negative in
// C++: -3 becomes 37.
int Wrap(int square) { return ((square % 40) + 40) % 40; }

// The hop list's rand(): the presentation's own generator.
int Random() { return GAME_PresentRandom(); }

int HopSquares(const HopRecord& h) { return Wrap(h.to - h.from); }

void StartAt(LE_DATA_DataId id, std::uint16_t label, const BoardSpot& at, int end_mode) {
  udscene_sequencer.start(id, label, at.heading, at.x, at.z);
  udscene_sequencer.set_end_mode(id, label, end_mode);
}

// Splits a forward walk into hops that mostly run along one side, and ends with a closing record
// on the target. From 5 to 12 it may hop 5 to 9, then 9 to 12 round the corner, then close. The
// corner at 10 is too near the target to rest on, so the first hop stops one or two squares short
// of it at random. Without animations only the closing record is made and the token simply appears
// on the target.
int BuildMove(int token, int from, int to, HopRecord* out) {
  const LE_DATA_DataId corner_base = UDSCENE_TokenSequence(token, SCENE_SEQ_CORNER_TURN);
  const LE_DATA_DataId resting = UDSCENE_TokenSequence(token, SCENE_SEQ_RESTING);
  int n = 0;
  if (option_animations) {
    const int from_side = from / 10;
    // A corner counts as the end of the side before it, so square 10 belongs to side 0 and square
    // 0 to side 3.
    const int to_side = to == 0 ? 3 : (to - 1) / 10;
    int sides = to_side - from_side;
    if (sides < 0) sides += 4;
    // Same side with the target behind means nearly a full lap: from 8 to 3 passes four corners.
    if (sides == 0 && from > to) sides = 4;
    int cur = from;
    bool first = true;
    // One place is kept back for the closing record.
    while (cur != to && n < SCENE_MAX_HOPS - 1) {
      // Aims at the next corner, or at the target if it comes first; 40 is square 0.
      int next = cur + 10 - cur % 10;
      if (next > to && cur < to) next = to;
      if (next == 40) next = 0;
      if (next != to) {
        const int short_of = Wrap(to - next);
        if (short_of == 1 || short_of == 2) {
          // From the last two squares of a side there is no room to stop short, so the hop goes
          // straight over the corner to the target.
          next = cur % 10 < 8 ? next - 1 - Random() % 2 : to;
        } else if (sides == 1) {
          // With one side to cross and the target further on, the stop falls one or two squares
          // before the corner, or past it when the hop starts within two squares of it.
          next = cur % 10 < 8 ? next - 1 - Random() % 2 : next + 1 + Random() % 2;
        }
        next = Wrap(next);
      }
      const int off = Wrap(next - cur);
      HopRecord h = {0, 0, first ? UDSCENE_GetWideCamera(from) : UDSCENE_GetMoveCamera(cur, off), 0, cur, next, 0};
      // True when the hop ends beyond the corner rather than on it: 9 to 12 compares 2 with 1,
      // while 5 to 10 compares 1 with 1.
      if (((next + 9) / 10) % 4 != ((cur + 10) / 10) % 4) {
        h.corner = 1;
        h.sequence = static_cast<std::int32_t>(corner_base + (off == 2         ? SCENE_SEQ_CORNER_2
                                                              : off == 4       ? SCENE_SEQ_CORNER_4
                                                              : next % 10 == 1 ? SCENE_SEQ_CORNER_3_PAST_1
                                                                               : SCENE_SEQ_CORNER_3_PAST_2));
        out[n++] = h;
      } else {
        // A token's hop along a side is its resting sequence plus the number of squares.
        h.sequence = static_cast<std::int32_t>(resting + off);
        out[n++] = h;
        // Landing on a corner adds a turn on the spot, except after a full ten-square hop.
        if (next % 10 == 0 && off != 10 && n < SCENE_MAX_HOPS - 1)
          out[n++] = {0, 0, UDSCENE_GetMoveCamera(next, 0), static_cast<std::int32_t>(corner_base), next, next, 1};
      }
      cur = next;
      first = false;
    }
  }
  out[n++] = {1, 0, UDSCENE_GetCloseCamera(to), 0, to, to, 0};
  return n;
}

// Two plays of the resting sequence, then the one for an eight-square hop, then a closing record
// on the out square. Building the list also starts the farewell line, so it must be built once for
// a departure.
int BuildLeaving(int seat, int token, int from, HopRecord* out) {
  const LE_DATA_DataId resting = UDSCENE_TokenSequence(token, SCENE_SEQ_RESTING);
  const int camera = UDSCENE_GetCloseCamera(from);
  out[0] = {0, 0, camera, static_cast<std::int32_t>(resting), from, from, 0};
  out[1] = out[0];
  out[2] = {0, 0, camera, static_cast<std::int32_t>(resting + 8), from, from, 0};
  out[3] = {1, 0, 1, 0, BOARD_SQUARE_OUT, BOARD_SQUARE_OUT, 0};
  if (seat >= 0 && local_human_seats[seat]) {
    UDSOUND_PlayHostLine(99, 3);
  } else {
    UDSOUND_PlayTokenVoice(token, Random() % 2 == 0 ? 67 : 68, 3);
  }
  return 4;
}

// Brings the token to a corner, then adds four ten-square hops that PlayHops repeats. From 13, a
// is 7: a hop to 20, a turn, then the sides, so the repeated part is records 2 to 5. From a corner
// a is 10, no turn is added and it starts at record 1. There is no closing record, since the list
// rewinds before its end.
int BuildVictoryLap(int token, int from, HopRecord* out) {
  const LE_DATA_DataId corner_base = UDSCENE_TokenSequence(token, SCENE_SEQ_CORNER_TURN);
  const LE_DATA_DataId resting = UDSCENE_TokenSequence(token, SCENE_SEQ_RESTING);
  const int a = 10 - from % 10;
  int n = 0;
  out[n++] = {0, 0, UDSCENE_GetWideCamera(from), static_cast<std::int32_t>(resting + a), from, from, 0};
  int square = Wrap(from + a);
  if (a != 10)
    out[n++] = {0, 0, UDSCENE_GetWideCamera(square), static_cast<std::int32_t>(corner_base), square, square, 1};
  victory_lap_start = n;
  for (int side = 0; side < 4; ++side) {
    out[n++] = {0, 0, UDSCENE_GetWideCamera(square), static_cast<std::int32_t>(resting + 10), square, square, 0};
    square = Wrap(square + 10);
  }
  victory_lap_end = n;
  victory_lap_active = 1;
  victory_lap_released = 0;
  victory_lap_token = token;
  UDSOUND_PlayHostLine(100, 3);
  return n;
}

void StopHopElement() {
  if (scene_hop_element) udscene_sequencer.stop(static_cast<LE_DATA_DataId>(scene_hop_element), SCENE_HOP_LABEL);
  scene_hop_element = 0;
}

void StartList(int seat, int kind, int from, int to, const GameBusyHold& hold) {
  const int n = UDSCENE_BuildHopList(seat, kind, from, to, scene_hops);
  // Nothing to play: the raise that came with the move must still be given back, or the game would
  // go on waiting.
  if (n == 0) {
    GameBusyHold h = hold;
    h.Release();
    return;
  }
  list_hold = hold;
  scene_hop_seat = seat;
  scene_hop_count = n - 1;
  scene_hop_current = 0;
}

void StartQueuedMove() {
  // Loops because a move that yields an empty list leaves the player idle, and the next one should
  // then start at once.
  while (scene_hop_current == -1 && queued_count > 0) {
    const QueuedMove m = queued_moves[0];
    for (int i = 1; i < queued_count; ++i) queued_moves[i - 1] = queued_moves[i];
    --queued_count;
    StartList(m.seat, m.kind, m.from, m.to, m.hold);
  }
}

// The point where a ray from `from` along `direction` meets the board plane.
Vector3 OnBoardPlane(const Vector3& from, const Vector3& direction) {
  // A level ray never meets the board, so a point 100 units ahead stands in. Otherwise the
  // distance is height over descent: from y = 100 with direction y = -0.5, 200 units along.
  if (std::fabs(direction.y) < 1e-6f) return from + direction * 100.0f;
  return from + direction * (-from.y / direction.y);
}

// Works in two stages. Once the first hop has started, it leaves a curved path to the closing
// record's camera in camera_pending_path; on later frames it steers the running path toward the
// token. When the list moves past that hop it switches itself off.
void UpdateFollowCamera(std::uint32_t now) {
  if (!follow_camera_active) return;
  // Waits while another move is pending, since camera_pending_path holds just one.
  if (follow_camera_hop != scene_hop_current && !camera_pending) {
    follow_camera_hop = scene_hop_current;
    if (scene_hop_current < 0 || scene_hop_current > scene_hop_count || scene_hop_current != 1) {
      follow_camera_active = 0;
      return;
    }
    // The index has already moved on, so the hop now playing is the one before it.
    const HopRecord& started = scene_hops[scene_hop_current - 1];
    const CameraPose end = UDPATH_PresetPose(scene_hops[scene_hop_current].camera);
    MotionPath& p = camera_pending_path;
    p = MotionPath{};
    UDPATH_SetPoses(p, {camera_path.end_position, camera_path.end_direction, camera_path.end_up}, end);
    p.ease_mode = MOTION_EASE_SINE;
    p.position_mode = MOTION_POSITION_BEZIER;
    p.orientation_mode = MOTION_ORIENT_LOOK_AT;
    p.progress_override = -1;
    p.start_tick = p.now_tick = static_cast<std::int32_t>(now);
    p.end_tick = static_cast<std::int32_t>(now) + kFollowTicks;
    // The curve's two control points hang 240 units above the squares where the hop starts and
    // ends.
    const Vector3 raise(0, 240, 0);
    const Vector3 c1 = UDPATH_Vector({UDSCENE_GetSquareEdgePoint(started.from).x, 0,
                                      UDSCENE_GetSquareEdgePoint(started.from).z}) +
                       raise;
    const Vector3 c2 =
        UDPATH_Vector({UDSCENE_GetSquareEdgePoint(started.to).x, 0, UDSCENE_GetSquareEdgePoint(started.to).z}) + raise;
    UDPATH_SetSegment(&p, 0, p.start_position, c1, c2, end.position, 0.0005f);
    p.look_at = OnBoardPlane(p.start_position, end.direction);
    camera_pending = 1;
    return;
  }
  // While the first hop plays the camera's look-at point leans toward the token.
  if (scene_hop_current != 1 || camera_pending || camera_fixed || camera_user_control) return;
  const BoardSpot token = UDSCENE_GetTokenPose(scene_hop_seat);
  const Vector3 t(token.x, token.y, token.z);
  const Vector3 d = t - camera_path.look_at;
  // The share of the gap closed in a frame grows with the distance: 66 units give 0.26, under
  // about 41 it stays at 0.16 and over about 89 at 0.35.
  float factor = d.Magnitude() / 66.0f * 0.26f;
  factor = factor < 0.16f ? 0.16f : factor > 0.35f ? 0.35f : factor;
  camera_path.look_at = camera_path.look_at * (1 - factor) + t * factor;
  // The camera's end is moved to the hop's remaining time, so that both arrive together.
  std::int32_t time = 0, end_time = 0;
  if (scene_hop_element &&
      udscene_sequencer.times(static_cast<LE_DATA_DataId>(scene_hop_element), SCENE_HOP_LABEL, &time, &end_time) &&
      end_time > time && end_time != LE_SEQNCR_NEVER)
    camera_path.end_tick = static_cast<std::int32_t>(now) + (end_time - time);
}

// Starts record h and moves the index on. A closing record starts no element and leaves the last
// one held; it just sets the camera.
void StartRecord(int h) {
  const HopRecord& r = scene_hops[h];
  if (!r.closing) {
    StopHopElement();
    scene_hop_element = r.sequence;
    // True for a hop such as 38 to 3. A seat that the game's copy has on square 0 is left out, so
    // landing there is not announced as passing.
    if (r.from >= 30 && r.from <= 39 && r.to >= 0 && r.to <= 9 && GAME_IsSeatInPlay(scene_hop_seat) &&
        mirror_game_state.seats[scene_hop_seat].square != 0)
      UDSOUND_SayPassedGo();
    BoardSpot at = UDSCENE_GetSquareEdgePoint(r.from);
    const LE_DATA_DataId seq = static_cast<LE_DATA_DataId>(r.sequence);
    // Picks out a token's first sequence, the turn on the spot at a corner.
    if (seq >= SCENE_TOKEN_SEQUENCES && (seq - SCENE_TOKEN_SEQUENCES) % SCENE_SEQUENCES_PER_TOKEN == 0 &&
        r.from % 10 == 0 && r.from < 40) {
      // The turn starts where the side's hops end, a corner's reach short of
      // the corner's front either way, and ends on the front.
      at.heading -= BOARD_PI / 2;
      constexpr float reach = BOARD_CORNER_REACH;
      switch (r.from) {
        case 0:
          at.x += reach, at.z -= reach;
          break;
        case 10:
          at.x -= reach, at.z -= reach;
          break;
        case 20:
          at.x -= reach, at.z += reach;
          break;
        // Only square 30 is left here, as the condition lets through nothing but 0, 10, 20 and 30.
        default:
          at.x += reach, at.z += reach;
          break;
      }
    }
    if (seq) StartAt(seq, SCENE_HOP_LABEL, at, kEndHold);
  }
  current_camera_preset = r.camera;
  ++scene_hop_current;
}

// The index and the hold must be cleared before StartQueuedMove, which starts only from -1 and
// overwrites list_hold.
void EndList() {
  follow_camera_active = 0;
  scene_hop_current = -1;
  const int seat = scene_hop_seat;
  if (GAME_IsSeatInPlay(seat)) UDSOUND_SayLanding(seat, mirror_game_state.seats[seat].square);
  list_hold.Release();
  StopHopElement();
  StartQueuedMove();
}

void PlayHops(std::uint32_t now) {
  StartQueuedMove();
  if (scene_hop_current < 0) return;
  // The follow camera is for a move of a single hop of more than five squares, and then only about
  // half the time.
  if (scene_hop_current == 0 && board_3d_enabled && scene_hop_count == 1 && HopSquares(scene_hops[0]) > 5 &&
      Random() % 2 == 0) {
    follow_camera_active = 1;
    follow_camera_since = static_cast<std::int32_t>(now);
    follow_camera_hop = -1;
  }
  // Off the board screens the rest of the list is skipped; an index past the end makes EndList run
  // below in this frame.
  if (!BoardScreen()) {
    scene_hop_current = scene_hop_count + 1;
  } else if (scene_hop_current == 0 || scene_hop_element == 0 ||
             UDSCENE_ElementFinished(static_cast<LE_DATA_DataId>(scene_hop_element), SCENE_HOP_LABEL)) {
    StartRecord(scene_hop_current);
    // The last side has just started, so the index goes back for the next lap. The first time
    // round the hold is released, which lets the game go on while the lap keeps playing.
    if (victory_lap_active && scene_hop_current == victory_lap_end) {
      scene_hop_current = victory_lap_start;
      if (!victory_lap_released) {
        list_hold.Release();
        victory_lap_released = 1;
      }
      UDSOUND_PlayTokenVoice(victory_lap_token, 70, 2);
      if (victory_lap_token >= 0 && victory_lap_token < SCENE_TOKENS && voice_slots.tokens[victory_lap_token])
        UDSOUND_QueueVoiceClip(voice_slots.tokens[victory_lap_token]);
    }
  }
  UpdateFollowCamera(now);
  if (scene_hop_current > scene_hop_count) EndList();
}

// The last slot of the square that holds the seat, -1 none.
int SlotOf(int square, int seat) {
  if (square < 0 || square >= SCENE_SLOT_SQUARES) return -1;
  int found = -1;
  for (int s = 0; s < BOARD_TOKEN_SLOTS; ++s)
    if (scene_slots[square][s] == seat) found = s;
  return found;
}

BoardSpot SlotWalkStart(int square) {
  BoardSpot at = UDSCENE_GetSquareEdgePoint(square);
  const int kind = square_layout_kinds[square];
  if (kind == LAYOUT_CORNER || kind == LAYOUT_JAIL_CELL || kind == LAYOUT_JUST_VISITING) at.heading -= BOARD_PI / 2;
  return at;
}

// Walks the seat that stood at the edge into a slot and the current seat out of its own. If they
// are the same seat nobody walks and only the state changes.
void StartShuffle() {
  const int current = mirror_game_state.current_seat;
  const int arriving = slot_shuffle_player;
  shuffle_arriving_seat = shuffle_leaving_seat = -1;
  shuffle_arriving_element = shuffle_leaving_element = 0;
  if (arriving != current && GAME_IsSeatInPlay(arriving)) {
    const int square = scene_shown_squares[arriving];
    // Clears the seat from all squares first, so that it never holds two slots.
    for (auto& slots : scene_slots)
      for (std::int8_t& s : slots)
        if (s == arriving) s = -1;
    if (square >= 0 && square <= BOARD_SQUARE_JAIL) {
      int slot = 0;
      while (slot < BOARD_TOKEN_SLOTS && scene_slots[square][slot] != -1) ++slot;
      // With all slots taken the first one is reused and its entry overwritten.
      if (slot == BOARD_TOKEN_SLOTS) slot = 0;
      scene_slots[square][slot] = static_cast<std::int8_t>(arriving);
      shuffle_arriving_seat = arriving;
      // Twelve sequences to a layout kind and two to a slot, walking in and walking out: kind 2,
      // slot 3 is offset 30 for in and 31 for out.
      shuffle_arriving_element = static_cast<std::int32_t>(
          UDSCENE_TokenSequence(TokenOf(arriving), SCENE_SEQ_INTO_SLOT + 12 * square_layout_kinds[square] + 2 * slot));
      StartAt(static_cast<LE_DATA_DataId>(shuffle_arriving_element), SCENE_RESTING_LABEL, SlotWalkStart(square),
              kEndHold);
    }
  }
  if (arriving != current && GAME_IsSeatInPlay(current)) {
    const int square = scene_shown_squares[current];
    if (square >= 0 && square <= BOARD_SQUARE_JAIL) {
      int slot = SlotOf(square, current);
      if (slot >= 0) scene_slots[square][slot] = -1;
      // A seat without a slot still walks out, as if from slot 0.
      if (slot < 0) slot = 0;
      shuffle_leaving_seat = current;
      shuffle_leaving_element = static_cast<std::int32_t>(UDSCENE_TokenSequence(
          TokenOf(current), SCENE_SEQ_INTO_SLOT + 1 + 12 * square_layout_kinds[square] + 2 * slot));
      StartAt(static_cast<LE_DATA_DataId>(shuffle_leaving_element), SCENE_RESTING_LABEL, SlotWalkStart(square),
              kEndHold);
    }
  }
  slot_shuffle_state = 2;
  slot_shuffle_player = current;
}

void FinishShuffleElement(std::int32_t* seat, std::int32_t* element) {
  if (*seat < 0) return;
  // An ID of 0 has nothing to wait for, so the walk counts as finished.
  const LE_DATA_DataId id = static_cast<LE_DATA_DataId>(*element);
  if (id && !UDSCENE_ElementFinished(id, SCENE_RESTING_LABEL)) return;
  if (id) udscene_sequencer.stop(id, SCENE_RESTING_LABEL);
  *seat = -1;
  *element = 0;
}

void PlayShuffle() {
  if (slot_shuffle_state == 1) {
    StartShuffle();
    // The sequencer starts the walks at its next frame: they are looked at
    // from the frame after this one.
    if (shuffle_arriving_seat != -1 || shuffle_leaving_seat != -1) return;
  }
  if (slot_shuffle_state != 2) return;
  FinishShuffleElement(&shuffle_arriving_seat, &shuffle_arriving_element);
  FinishShuffleElement(&shuffle_leaving_seat, &shuffle_leaving_element);
  if (shuffle_arriving_seat == -1 && shuffle_leaving_seat == -1) {
    slot_shuffle_state = 0;
    // Gives back the raise made in UDSCENE_StartSlotShuffle. When nobody had to walk, this is
    // reached in the frame the shuffle began.
    shuffle_hold.Release();
  }
}

bool SamePose(const BoardSpot& a, const BoardSpot& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.heading == b.heading;
}

// Starts, moves or stops the standing token of each seat. A seat that a hop, a shuffle walk or the
// jail escort is drawing is left out, or its token would be seen twice.
void ShowRestingTokens() {
  for (int seat = 0; seat < GAME_MAX_SEATS; ++seat) {
    const int square = scene_shown_squares[seat];
    const bool shown = GAME_IsSeatInPlay(seat) && BoardScreen() &&
                       (scene_hop_current == -1 || seat != scene_hop_seat) && seat != jail_walk_seat &&
                       seat != shuffle_arriving_seat && seat != shuffle_leaving_seat && square >= 0 &&
                       square < BOARD_SQUARE_OUT;
    const std::uint16_t label = static_cast<std::uint16_t>(SCENE_RESTING_LABEL + seat);
    std::int32_t wanted = 0;
    BoardSpot pose = {-1, 0, 0, 0};
    if (shown) {
      wanted = static_cast<std::int32_t>(UDSCENE_TokenSequence(TokenOf(seat), SCENE_SEQ_RESTING));
      const int slot = SlotOf(square, seat);
      // The slot shuffle's seat stands at the edge; others stand in their slot, or in slot 0 if
      // none is recorded.
      pose = seat == slot_shuffle_player ? UDSCENE_GetSquareEdgePoint(square)
                                         : UDSCENE_GetSlotSpot(square, slot < 0 ? 0 : slot, TokenOf(seat));
    }
    if (wanted != resting_token_elements[seat]) {
      if (resting_token_elements[seat])
        udscene_sequencer.stop(static_cast<LE_DATA_DataId>(resting_token_elements[seat]), label);
      resting_token_elements[seat] = wanted;
      if (wanted) StartAt(static_cast<LE_DATA_DataId>(wanted), label, pose, option_animations ? kEndLoop : kEndHold);
      resting_token_poses[seat] = pose;
    } else if (wanted && !SamePose(pose, resting_token_poses[seat])) {
      udscene_sequencer.move(static_cast<LE_DATA_DataId>(wanted), label, pose.heading, pose.x, pose.z);
      resting_token_poses[seat] = pose;
    }
    // Marks the pose as not valid, so that UDSCENE_GetTokenPose looks elsewhere.
    if (!wanted) resting_token_poses[seat].x = -1;
  }
}

void UpdateShownSquares() {
  for (int seat = 0; seat < GAME_MAX_SEATS; ++seat) {
    const bool walking = seat == jail_walk_mover && jail_walk_state > JAIL_WALK_IDLE &&
                         jail_walk_state < JAIL_WALK_UNLOAD;
    // During the escort the game's copy is passed over for the square the walk is using.
    scene_shown_squares[seat] = walking ? jail_walk_square : mirror_game_state.seats[seat].square;
  }
}

}  // namespace

// Fills `out` and returns the number of records. It also has side effects: a departure or a lap
// starts its voice line, and a lap sets the victory_lap values.
int UDSCENE_BuildHopList(int seat, int kind, int from, int to, HopRecord* out) {
  const int token = TokenOf(seat);
  if (from == BOARD_SQUARE_JAIL && to != BOARD_SQUARE_JAIL) from = 10;  // the cell sits on the jail corner
  if (kind == NOTIFY_MOVE_BACK) {
    // One of three backward sequences by target: up to 10, up to 30, or beyond, so moving back to
    // 19 takes the second. The record is placed on the target square, not on the one the token
    // leaves.
    const int v = to <= 10 ? 0 : to <= 30 ? 1 : 2;
    const int camera = UDSCENE_GetCloseCamera(to);
    out[0] = {0,  0,  camera, static_cast<std::int32_t>(UDSCENE_TokenSequence(token, SCENE_SEQ_BACK_THREE + v)),
              to, to, 0};
    out[1] = {1, 0, camera, 0, to, to, 0};
    if (!option_animations) {
      out[0] = out[1];
      return 1;
    }
    return 2;
  }
  if (kind == NOTIFY_MOVE_DIRECT && to == BOARD_SQUARE_OUT) {
    int out_count = 0;
    for (int s = 0; s < GAME_SeatCount(); ++s)
      if (s != seat && mirror_game_state.seats[s].square >= BOARD_SQUARE_OUT) ++out_count;
    if (from >= BOARD_SQUARE_OUT) from = 0;
    // With four seats and one other already out, 1 < 3 and the seat leaves. When all three others
    // are out, the same notification makes it the winner and starts the lap.
    if (out_count < GAME_SeatCount() - 1) {
      slot_shuffle_player = -1;
      return BuildLeaving(seat, token, from, out);
    }
    return BuildVictoryLap(token, from, out);
  }
  return BuildMove(token, from, to, out);
}

// Checks the move, hands jail moves to the escort, and starts or queues the rest. Input out of
// range is dropped without a trace, and before any hold is raised.
void UDSCENE_BuildMoveAnimation(int seat, int kind, int from, int to) {
  if (seat < 0 || seat >= GAME_MAX_SEATS || from < 0 || from > BOARD_SQUARE_OUT || to < 0 || to > BOARD_SQUARE_OUT)
    return;
  if (kind != NOTIFY_MOVE_FORWARD && kind != NOTIFY_MOVE_BACK && kind != NOTIFY_MOVE_DIRECT) return;
  // Only a direct move reaches the cell or leaves the game.
  if (kind != NOTIFY_MOVE_DIRECT && (to >= BOARD_SQUARE_JAIL || from > BOARD_SQUARE_JAIL)) return;
  last_input_tick = static_cast<std::int32_t>(Now());
  if (to == BOARD_SQUARE_JAIL) {
    UDSCENE_StartJailWalk(seat, from);
    return;
  }
  if (from == BOARD_SQUARE_JAIL && to == 10 && kind == NOTIFY_MOVE_DIRECT) {
    UDSCENE_EndJailWalk();
    return;
  }
  if (scene_hop_current != -1 && victory_lap_active && victory_lap_released) {
    // The winner's lap runs until something else is shown: it gives way.
    StopHopElement();
    victory_lap_active = 0;
    scene_hop_current = -1;
    follow_camera_active = 0;
  }
  // Raised on arrival and handed along with the move, so the game stays busy while the move waits
  // in the queue as well as while it plays.
  GameBusyHold hold;
  hold.Raise();
  // The queue is tested too, so that a new move cannot overtake one already waiting.
  if (scene_hop_current != -1 || queued_count > 0) {
    if (queued_count < kQueuedMoves) {
      queued_moves[queued_count++] = {seat, kind, from, to, hold};
      return;
    }
    // More moves than a presentation can keep up with: the oldest waiting one
    // is dropped, its hold with it.
    queued_moves[0].hold.Release();
    for (int i = 1; i < queued_count; ++i) queued_moves[i - 1] = queued_moves[i];
    queued_moves[queued_count - 1] = {seat, kind, from, to, hold};
    return;
  }
  StartList(seat, kind, from, to, hold);
}

void UDSCENE_PlaceTokensForNewGame() {
  for (auto& slots : scene_slots)
    for (std::int8_t& s : slots) s = -1;
  const int seats = GAME_SeatCount();
  // Filled in reverse: with four seats, slot 0 of the first square holds seat 3 and slot 3 holds
  // seat 0.
  for (int i = 0; i < seats; ++i) scene_slots[0][i] = static_cast<std::int8_t>(seats - 1 - i);
  victory_lap_active = 0;
  victory_lap_released = 1;
}

// Gives every seat but `player` the first free slot on its square. It does not clear the slots, so
// that must have been done before.
void UDSCENE_PlaceTokensAfterLoad(int player) {
  const int seats = GAME_SeatCount();
  for (int seat = 0; seat < seats; ++seat) {
    const int square = mirror_game_state.seats[seat].square;
    if (seat == player || square < 0 || square >= SCENE_SLOT_SQUARES) continue;
    int slot = 0;
    while (slot < BOARD_TOKEN_SLOTS && scene_slots[square][slot] != -1) ++slot;
    if (slot == BOARD_TOKEN_SLOTS) slot = 0;
    scene_slots[square][slot] = static_cast<std::int8_t>(seat);
  }
}

void UDSCENE_StartSlotShuffle() {
  if (slot_shuffle_state != 0) return;  // the running shuffle holds its own raise
  // This is just a request; the walks start in the next UDSCENE_UpdateTokens.
  slot_shuffle_state = 1;
  shuffle_hold.Raise();
}

// The shown squares are worked out twice: first for the shuffle, then again because the jail walk
// may have changed state or square before the standing tokens are drawn.
void UDSCENE_UpdateTokens() {
  const std::uint32_t now = Now();
  UpdateShownSquares();
  PlayHops(now);
  PlayShuffle();
  UDSCENE_UpdateJailWalk();
  UpdateShownSquares();
  ShowRestingTokens();
}

void UDSCENE_ResetTokens() {
  for (auto& slots : scene_slots)
    for (std::int8_t& s : slots) s = -1;
  // Holds are given back before the records that carry them are forgotten; otherwise the busy
  // count would stay raised.
  for (int i = 0; i < queued_count; ++i) queued_moves[i].hold.Release();
  queued_count = 0;
  if (scene_hop_current != -1) {
    StopHopElement();
    list_hold.Release();
  }
  scene_hop_current = -1;
  scene_hop_count = 0;
  victory_lap_active = 0;
  victory_lap_released = 1;
  follow_camera_active = 0;
  if (slot_shuffle_state) shuffle_hold.Release();
  slot_shuffle_state = 0;
  slot_shuffle_player = shuffle_leaving_seat = shuffle_arriving_seat = -1;
  shuffle_leaving_element = shuffle_arriving_element = 0;
  UDSCENE_EndJailWalk();
}

// Asks whichever element draws the seat now: standing, hopping, shuffling or escorted. If none
// answers, the last known pose is returned, so callers do not see the token jump; a seat not in
// play gets all zeros.
BoardSpot UDSCENE_GetTokenPose(int seat) {
  if (!GAME_IsSeatInPlay(seat)) return {0, 0, 0, 0};
  BoardSpot pose;
  bool found = false;
  if (resting_token_elements[seat] && resting_token_poses[seat].x >= 0) {
    // Where it was last started or moved this frame: the sequencer's own
    // record catches up only when it runs the frame's commands, after the
    // markers and the spotlight have asked.
    pose = resting_token_poses[seat];
    found = true;
  } else if (resting_token_elements[seat]) {
    found = udscene_sequencer.placed_pose(static_cast<LE_DATA_DataId>(resting_token_elements[seat]),
                                          static_cast<std::uint16_t>(SCENE_RESTING_LABEL + seat), &pose);
  } else if (scene_hop_element && scene_hop_current != -1 && seat == scene_hop_seat) {
    found = udscene_sequencer.mesh_pose(static_cast<LE_DATA_DataId>(scene_hop_element), SCENE_HOP_LABEL, &pose);
  } else if (seat == shuffle_arriving_seat && shuffle_arriving_element) {
    found = udscene_sequencer.mesh_pose(static_cast<LE_DATA_DataId>(shuffle_arriving_element), SCENE_RESTING_LABEL,
                                        &pose);
  } else if (seat == shuffle_leaving_seat && shuffle_leaving_element) {
    found = udscene_sequencer.mesh_pose(static_cast<LE_DATA_DataId>(shuffle_leaving_element), SCENE_RESTING_LABEL,
                                        &pose);
  } else if (seat == jail_walk_seat && jailed_token_element) {
    found = udscene_sequencer.mesh_pose(static_cast<LE_DATA_DataId>(jailed_token_element), SCENE_JAIL_LABEL, &pose);
  }
  if (found) token_pose_cache[seat] = pose;
  return token_pose_cache[seat];
}

BoardSpot UDSCENE_PoseOfMatrix(const LE_MATH_Matrix3D& m) {
  // Position is the matrix's fourth row. The heading comes from the first column: m[0][0] = 0 with
  // m[2][0] = 1 is a quarter turn.
  return {m.m[3][0], m.m[3][1], m.m[3][2], std::atan2(m.m[2][0], m.m[0][0])};
}

bool UDSCENE_ElementFinished(LE_DATA_DataId id, std::uint16_t label) {
  std::int32_t time = 0, end_time = 0;
  // An element the sequencer does not know counts as finished, so a sequence that failed to start
  // cannot hold up a list or a shuffle.
  return !udscene_sequencer.times(id, label, &time, &end_time) || time >= end_time;
}

namespace {

// A token's 99 move sequences are each played once in a while: a sequence's
// item leaves the data cache when its element goes, so a long game does not
// fill the cache with them (the token's model stays). The escort's few stay.
int EngineStart(LE_DATA_DataId id, std::uint16_t label, float heading, float x, float z) {
  const bool token_move = id >= SCENE_TOKEN_SEQUENCES &&
                          id < SCENE_TOKEN_SEQUENCES + SCENE_TOKENS * SCENE_SEQUENCES_PER_TOKEN;
  return LE_SEQNCR_Start3DReleased(id, label, heading, 1.0f, x, z, 2, token_move ? LE_SEQNCR_RELEASE_UNLOAD : -1);
}
int EngineMoveMatrix(LE_DATA_DataId id, std::uint16_t label, const LE_MATH_Matrix3D& m) {
  return LE_SEQNCR_MoveFull(id, label, LED_EI, 0, 0, 0, 0, 3, &m);
}
int EngineMove(LE_DATA_DataId id, std::uint16_t label, float heading, float x, float z) {
  return LE_SEQNCR_Move3D(id, label, heading, 1.0f, x, z);
}
int EngineTimes(LE_DATA_DataId id, std::uint16_t label, std::int32_t* time, std::int32_t* end_time) {
  LE_SEQNCR_ElementRecord e;
  if (!LE_SEQNCR_GetElementInfo(id, label, 0, &e, nullptr, nullptr, nullptr, nullptr)) return 0;
  *time = e.time;
  *end_time = e.end_time;
  return 1;
}
int EnginePlacedPose(LE_DATA_DataId id, std::uint16_t label, BoardSpot* pose) {
  LE_SEQNCR_ElementRecord e;
  LE_SEQNCR_Position3DRecord p;
  // Refuses elements that are not 3D, and prefers the local matrix where the element has one.
  if (!LE_SEQNCR_GetElementInfo(id, label, 0, &e, nullptr, &p, nullptr, nullptr) || e.dimension != 3) return 0;
  *pose = UDSCENE_PoseOfMatrix(p.local_matrix_present ? p.local_matrix : p.world_matrix);
  return 1;
}
int EngineMeshPose(LE_DATA_DataId id, std::uint16_t label, BoardSpot* pose) {
  LE_MATH_Matrix3D m;
  if (!LE_SEQNCR_GetMeshMatrix(id, label, &m)) return 0;
  *pose = UDSCENE_PoseOfMatrix(m);
  return 1;
}

// Filled by position, so the order must follow the fields of UDSCENE_TokenSequencer.
constexpr UDSCENE_TokenSequencer kEngineSequencer = {EngineStart,      LE_SEQNCR_Stop,   LE_SEQNCR_SetEndMode,
                                                     EngineMove,       EngineMoveMatrix, EngineTimes,
                                                     EnginePlacedPose, EngineMeshPose};

}  // namespace

UDSCENE_TokenSequencer udscene_sequencer = kEngineSequencer;
void UDSCENE_UseEngineSequencer() { udscene_sequencer = kEngineSequencer; }
