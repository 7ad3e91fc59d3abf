// UDHOPS: the tokens on the 3D board: the hops of a move, the tokens resting
// in the slots of their squares, the slide between slot and square front when
// the turn passes, the winner's lap, the escort that carries a token to jail,
// and where each token is drawn. Everything runs in the scene's update hook
// on the main thread; the game's messages wait (the busy count) until a moving
// token has arrived.
#pragma once
#include <cstdint>

#include "TrevLib/L_Math.h"
#include "TrevLib/L_Types.h"
#include "game/core/GameState.h"
#include "game/board/BoardGeometry.h"
#include "game/scene/UDPATH.h"

// One step of a move: a hop sequence placed on a square with a camera preset,
// or the closing record that only settles the move.
struct HopRecord {
  std::int32_t closing;
  std::int32_t reserved;
  std::int32_t camera;
  std::int32_t sequence;  // data ID, 0 none
  std::int32_t from;
  std::int32_t to;
  std::int32_t corner;  // the hop goes around or turns on a corner
};
constexpr int SCENE_MAX_HOPS = 12;
constexpr int SCENE_SLOT_SQUARES = 42;

// The token sequences: 99 items a token in group 8.
constexpr LE_DATA_DataId SCENE_TOKEN_SEQUENCES = 0x800F6;
constexpr int SCENE_SEQUENCES_PER_TOKEN = 99;
constexpr int SCENE_TOKENS = 11;
enum : int {
  SCENE_SEQ_CORNER_TURN = 0,  // 1-4: hops around a corner (below)
  SCENE_SEQ_CORNER_2 = 1,
  SCENE_SEQ_CORNER_3_PAST_2 = 2,
  SCENE_SEQ_CORNER_3_PAST_1 = 3,
  SCENE_SEQ_CORNER_4 = 4,
  SCENE_SEQ_RESTING = 23,     // + squares: the hop of 1-10 squares along a side
  SCENE_SEQ_BACK_THREE = 34,  // + the board third 0-2
  SCENE_SEQ_INTO_SLOT = 37,   // + 12 layout kind + 2 slot; + 1 walks out again
  SCENE_SEQ_ARRESTED = 97,
  SCENE_SEQ_INTO_CELL = 98,
};
constexpr LE_DATA_DataId UDSCENE_TokenSequence(int token, int offset) {
  return token < 0 || token >= SCENE_TOKENS || offset < 0 || offset >= SCENE_SEQUENCES_PER_TOKEN
             ? 0
             : SCENE_TOKEN_SEQUENCES + SCENE_SEQUENCES_PER_TOKEN * token + offset;
}

// The escort's sequences.
constexpr LE_DATA_DataId SCENE_ESCORT_AFTER_ARREST = 0x805C7;
constexpr LE_DATA_DataId SCENE_ESCORT_ARRIVED = 0x805C8;
constexpr LE_DATA_DataId SCENE_ESCORT_WAITING = 0x805C9;
constexpr LE_DATA_DataId SCENE_ESCORT_SETTING_OFF = 0x805CA;
constexpr LE_DATA_DataId SCENE_ESCORT_AT_JAIL = 0x805CB;
constexpr LE_DATA_DataId SCENE_ESCORT_DRIVING = 0x805CC;

constexpr std::uint16_t SCENE_HOP_LABEL = 100;
constexpr std::uint16_t SCENE_RESTING_LABEL = 224;  // + seat; the slot shuffle uses 224 itself
constexpr std::uint16_t SCENE_JAIL_LABEL = 77;

extern HopRecord scene_hops[SCENE_MAX_HOPS];
extern std::int32_t scene_hop_count;    // index of the list's last record
extern std::int32_t scene_hop_current;  // next record to start; -1 no move plays
extern std::int32_t scene_hop_element;  // the hop sequence playing under label 100
extern std::int32_t scene_hop_seat;     // the seat whose move plays
extern std::int32_t victory_lap_active, victory_lap_start, victory_lap_end, victory_lap_released, victory_lap_token;

// The seat standing in each of the six slots of each square, -1 none.
extern std::int8_t scene_slots[SCENE_SLOT_SQUARES][BOARD_TOKEN_SLOTS];
extern std::int32_t slot_shuffle_player;  // stands in front of its square, -1 none
extern std::int32_t slot_shuffle_state;   // 0 idle, 1 requested, 2 running
extern std::int32_t shuffle_arriving_seat, shuffle_arriving_element;
extern std::int32_t shuffle_leaving_seat, shuffle_leaving_element;
extern std::int32_t resting_token_elements[GAME_MAX_SEATS];
extern BoardSpot resting_token_poses[GAME_MAX_SEATS];
extern BoardSpot token_pose_cache[GAME_MAX_SEATS];
// The square each seat's token is shown on: the game's copy, except for a
// token that the escort has not yet put into the cell.
extern std::int32_t scene_shown_squares[GAME_MAX_SEATS];
extern std::int32_t follow_camera_hop;  // the record the follow camera last built for

// The states of the jail walk (jail_walk_state), run one after another.
enum JailWalkState : std::int32_t {
  JAIL_WALK_IDLE = 0,
  JAIL_WALK_PLAN_OUT = 1,     // the outbound path and its camera
  JAIL_WALK_SET_OFF = 2,      // the escort sets off
  JAIL_WALK_DRIVE_OUT = 3,    // to the token's square
  JAIL_WALK_ARRIVE = 4,       // the escort stops there
  JAIL_WALK_ARREST = 5,       // the token's arrest
  JAIL_WALK_LOAD = 6,         // the token is taken aboard
  JAIL_WALK_PLAN_BACK = 7,    // the return path and its camera
  JAIL_WALK_DRIVE_BACK = 8,   // back to the jail, the token aboard
  JAIL_WALK_ARRIVE_BACK = 9,  // the escort stops; the token goes to the cell
  JAIL_WALK_INTO_CELL = 10,   // until the token is in the cell
  JAIL_WALK_UNLOAD = 11,      // the token rests in the cell
  JAIL_WALK_AT_JAIL = 12,     // the escort's closing sequence
  JAIL_WALK_CLOSING = 13,     // until it has ended
  JAIL_WALK_END = 14,         // and above: stopped, back to idle
};
extern std::int32_t jail_walk_state;  // JailWalkState
extern std::int32_t jail_walk_from, jail_walk_square, jail_walk_seat;
extern std::int32_t jail_walk_mover;  // the seat sent to jail, -1 none
extern MotionPath jail_walk_path;
extern std::int32_t jail_escort_element, jailed_token_element;
extern Matrix4 jail_escort_matrix;

// What the tokens ask of the sequencer: the engine's by default, a recorder
// in tests. Every element starts at scale 1 on the presentation clock.
struct UDSCENE_TokenSequencer {
  int (*start)(LE_DATA_DataId id, std::uint16_t label, float heading, float x, float z);
  int (*stop)(LE_DATA_DataId id, std::uint16_t label);
  int (*set_end_mode)(LE_DATA_DataId id, std::uint16_t label, int end_mode);
  int (*move)(LE_DATA_DataId id, std::uint16_t label, float heading, float x, float z);
  int (*move_matrix)(LE_DATA_DataId id, std::uint16_t label, const LE_MATH_Matrix3D& m);
  // The element's elapsed and end times; 0 when there is no such element.
  int (*times)(LE_DATA_DataId id, std::uint16_t label, std::int32_t* time, std::int32_t* end_time);
  // Where the element was placed (its own 3D position), or where its first
  // mesh is drawn now; 0 when not found.
  int (*placed_pose)(LE_DATA_DataId id, std::uint16_t label, BoardSpot* pose);
  int (*mesh_pose)(LE_DATA_DataId id, std::uint16_t label, BoardSpot* pose);
};
extern UDSCENE_TokenSequencer udscene_sequencer;
void UDSCENE_UseEngineSequencer();

// A matrix's position and heading about y.
BoardSpot UDSCENE_PoseOfMatrix(const LE_MATH_Matrix3D& m);
// True when the element is gone or has reached its end time.
bool UDSCENE_ElementFinished(LE_DATA_DataId id, std::uint16_t label);

// The move list for a move of `seat` (notification kind 92-94) from one
// square to another, drawing the presentation generator; the number of
// records written (0 when the move has no list: the jail walk, leaving jail).
int UDSCENE_BuildHopList(int seat, int kind, int from, int to, HopRecord* out);

// The tokens of a new game stand in the slots of the start square.
void UDSCENE_PlaceTokensForNewGame();
// A loaded game: every seat but `player` takes the lowest free slot of its
// square (slot 0 when all are taken); the player is left to the slot shuffle.
void UDSCENE_PlaceTokensAfterLoad(int player);
// The turn passes: the previous mover walks into a slot, the new one out of
// its slot to the square's front (raises the busy count until both stand).
void UDSCENE_StartSlotShuffle();

// Parts of the scene's update and reset.
void UDSCENE_UpdateTokens();
void UDSCENE_ResetTokens();
void UDSCENE_UpdateJailWalk();
// A token sent to jail from a square: the escort fetches it (raises the busy
// count until the token is in the cell).
void UDSCENE_StartJailWalk(int seat, int from);
// Stops a walk that runs (the token left jail) and releases its hold.
void UDSCENE_EndJailWalk();
// Builds the escort's path out to the token's square (outbound) or back to
// the jail (return) for the side of jail_walk_square.
void UDSCENE_BuildJailPath(bool outbound);
// The camera preset of the escort's way out (outbound) or back.
int UDSCENE_JailCamera(int square, bool outbound);
