// UDBOARD: the board view and the screen mode that every screen follows.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Types.h"
#include "game/scene/UDPATH.h"
#include "platform/types.h"

enum ScreenMode : std::int32_t {
  SCREEN_INTRO = 0,
  SCREEN_FRONT_END = 1,
  SCREEN_RULES_SETUP = 2,
  SCREEN_GAME_MENU = 3,
  SCREEN_STATUS_PANEL = 4,
  SCREEN_BOARD = 5,
  SCREEN_AUCTION = 6,
  SCREEN_TRADE = 7,
};

extern std::int32_t screen_mode;
// The mode the previous board-view update applied (-1 before the first); the
// screens return to it from the in-game menu.
extern std::int32_t last_screen_mode;
// The 3D view's rectangles in layout units (800 x 600): 0 the board above
// the control bar, 1 the status panel's half-size view, 2 the trade screen's
// centred one, 3 no visible view. The board view scales the one in use to
// the render surface when it hands it to the 3D renderer.
constexpr int BOARD_VIEW_LAYOUTS = 4;
constexpr int BOARD_VIEW_HIDDEN = 3;
extern plat::Rect board_view_rects[BOARD_VIEW_LAYOUTS];
extern std::int32_t board_view_layout;           // 0-3
extern std::int32_t board_clear_target;          // renderer 1 clears its target before drawing
extern LE_DATA_DataId board_background_element;  // the picture under label 10 (0 none)
extern std::int32_t board_3d_shown;              // the board mesh is on screen
extern std::int32_t menu_tabs_available;         // the control bar offers the menu's page tabs

// Camera state of the board view. The control bar, the dice, the token hops
// and the sound scheduler write the preset and the requests; the board view
// turns them into camera moves.
extern std::int32_t current_camera_preset;  // 0-38
// The preset the board view moves the camera to (the screens' way to change it).
void UDBOARD_SetCameraPreset(int preset);
// A user input or a game notification now: the camera's idle time starts again.
void UDBOARD_NoteInput();
extern std::int32_t last_camera_preset;  // -1 before the first update
extern MotionPath camera_path;           // its current pose is the camera
extern MotionPath camera_pending_path;   // replaces camera_path when the current move ends
extern std::int32_t camera_pending;
extern std::int32_t camera_drifting;
extern std::int32_t camera_drift_allowed;
extern Vector3 camera_drift_offset;
extern std::int32_t camera_wandering;
extern std::int32_t wander_preset;
extern std::int32_t wander_start_preset;
extern std::int32_t wander_interval;
extern std::int32_t wander_timer;
extern std::int32_t wander_laps;
extern std::int32_t last_input_tick;  // last user input or game notification
extern std::int32_t camera_user_control;
extern std::int32_t camera_user_since;
extern std::int32_t camera_fixed;  // the automatic camera is off
extern std::int32_t camera_fixed_preset;
extern std::int32_t camera_return_requested;
extern std::int32_t camera_refresh_pending;
extern std::int32_t camera_refresh_ready;
extern std::int32_t temp_view_state;  // 0 none, 1 requested, 2 shown
extern std::int32_t temp_view_preset;
extern std::int32_t temp_view_since;
extern std::int32_t temp_view_return_preset;
extern std::int32_t follow_camera_active;
extern std::int32_t follow_camera_since;

// Board-view labels of the sequencer.
constexpr std::uint16_t BOARD_BACKGROUND_LABEL = 10;
constexpr std::uint16_t BOARD_MARKER_LABEL = 12;  // + square
constexpr std::uint16_t BOARD_MESH_LABEL = 90;

// Lights of renderer 1 and the spotlight over the current player's square.
extern std::int32_t light0_on, light1_on, spot_on;
extern std::int32_t ambient_is_plain;  // the level without the effects is set
extern MotionPath spot_path;           // the point the spotlight hangs above
extern std::int32_t spot_sweep_x, spot_sweep_z;
// Where the renderer lights the spotlight from, and the tick it was put there
// (the idle sweep relights the board a step at a time, not every tick).
extern Vector3 spot_lit_position;
extern std::int32_t spot_lit_tick;
extern ColourValue spot_colour;
extern const std::uint32_t player_colour_rgb[6];  // 0x00BBGGRR

// Ownership markers by square: the item shown (0 none).
extern LE_DATA_DataId ownership_marker_elements[42];

// The 2D board views: four full-size bitmaps shared by least recent use and
// one half-size bitmap.
struct BoardViewSlot {
  std::int32_t view = -1;  // camera preset drawn in it, -1 none
  std::int32_t board = 0;  // the board (display_board) it was drawn for
  std::int32_t last_use = 0;
  LE_DATA_DataId bitmap = 0;
};
constexpr int BOARD_VIEW_SLOTS = 4;
extern BoardViewSlot board_view_slots[BOARD_VIEW_SLOTS];
extern std::int32_t board_view_slot;
extern LE_DATA_DataId board_view_half;
// The custom board's full-size views by camera preset (0 none).
extern LE_DATA_DataId custom_board_views[CAMERA_PRESET_COUNT];

// Data IDs of the 2D board views of a preset on the board in play.
LE_DATA_DataId UDBOARD_FullViewId(int view);
LE_DATA_DataId UDBOARD_HalfViewId(int view);
// The marker of a square owned by a seat (3D, or the 2D one of a camera
// preset); 0 for a square that cannot be owned, a seat outside the game or a
// colour or preset out of range.
LE_DATA_DataId UDBOARD_MarkerId(int square, int owner, int mortgaged, int preset, int three_d);
// Draws view `view` into the half-size bitmap (modes 4, 7) or full-size slot
// `slot` (mode 5).
void UDBOARD_ShowBoardView(int view, int slot);
// Picks the bitmap that shows a view: the half-size one, or in mode 5 the
// slot already holding it for the board in play or else the least recently
// used, drawn afresh.
void UDBOARD_SelectBoardView(int view);
// Forgets what the full-size slots hold.
void UDBOARD_ClearViewSlots();

// Starts the move to a preset (75 ticks with the 3D board shown, at once without).
void UDBOARD_StartCameraMove(int preset);
// Moves to a preset unless the follow camera holds it; selects the 2D view without the 3D board.
void UDBOARD_MoveToCameraPreset(int preset);
// Kind 0: the wide preset of the current seat's square; kind 1: the jail corner; else the current one.
int UDBOARD_GetCameraPreset(int kind, int second);
// A property event on a square (the sound module's kinds: 0 building added,
// 1 removed, 2 mortgaged, 3 paid off): a building cuts to the square's close
// view for a while when the camera is free for it, a mortgage only while
// such a view already shows.
void UDBOARD_PropertyCameraCut(int square, int kind);

void UDBOARD_Init();
void UDBOARD_Shutdown();
void UDBOARD_Advance(std::uint32_t elapsed_ticks);
void UDBOARD_Update();
void UDBOARD_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Stores screen_mode (0-7); the next update applies it. Returns the mode.
int UDBOARD_SetScreenMode(int mode);
// The options page's choices: the automatic camera on or off (off fixes the
// camera); the 3D board or the 2D views (a change forgets the cached 2D
// views; switching the 3D board off hands the camera back to the game and
// refreshes it).
void UDBOARD_SetAutoCamera(int on);
void UDBOARD_SetBoard3D(int on);
