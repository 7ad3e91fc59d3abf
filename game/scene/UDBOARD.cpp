// UDBOARD: the board view. Each screen mode becomes a layout of renderer 1
// (its rectangle, its background picture, whether it clears and whether the
// board mesh shows); the camera travels between its presets, makes an
// excursion after each move, wanders when nobody plays and follows the mouse;
// the board is lit with a spotlight over the current player; owned squares
// carry their markers; without the 3D board the 2D pictures of the presets
// take its place.
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "PC3D/PC3D.h"
#include "PC3D/Rend3D.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Math.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDUTILS.h"
#include "platform/log.h"

// The mode asked for and the mode UDBOARD_Update last applied. Setting screen_mode changes nothing
// on the screen by itself: the next update sees the difference, runs ApplyMode and then makes the
// two equal. The -1 matches no mode, so the first update applies one in full.
std::int32_t screen_mode = SCREEN_INTRO;
std::int32_t last_screen_mode = -1;
// Indexed by board_view_layout and given in layout units, 800 across. ApplyViewport turns them
// into pixels for the renderer, while pictures and pointer tests use them as they are. The last
// one is a single unit square, which is how the board is hidden.
plat::Rect board_view_rects[BOARD_VIEW_LAYOUTS] = {
    {0, 0, 800, 450}, {0, 0, 400, 225}, {200, 0, 600, 225}, {0, 0, 1, 1}};
std::int32_t board_view_layout = BOARD_VIEW_HIDDEN;
std::int32_t board_clear_target = 0;
LE_DATA_DataId board_background_element = 0;
std::int32_t board_3d_shown = 0;
std::int32_t menu_tabs_available = 1;

// The preset wanted and the preset last acted on. A caller asks for a view by changing the first;
// the move itself is started by the next UDBOARD_Update, through ApplyMode.
std::int32_t current_camera_preset = 1;
std::int32_t last_camera_preset = -1;
// camera_path is the pose on the screen now. camera_pending_path holds one requested move until
// the first has finished or is just making an excursion; a newer request overwrites the waiting
// one, so requests do not queue.
MotionPath camera_path;
MotionPath camera_pending_path;
std::int32_t camera_pending = 0;
// The two flags give one excursion to an adopted move: adopting sets camera_drift_allowed,
// starting the excursion clears it and sets camera_drifting. A drifting camera may be interrupted
// by a new move or by the mouse, a travelling one may not.
std::int32_t camera_drifting = 0;
std::int32_t camera_drift_allowed = 0;
Vector3 camera_drift_offset = {};
std::int32_t camera_wandering = 0;
std::int32_t wander_preset = 0;
std::int32_t wander_start_preset = 0;
std::int32_t wander_interval = 0;
std::int32_t wander_timer = 0;
std::int32_t wander_laps = 0;
std::int32_t last_input_tick = 0;
std::int32_t camera_user_control = 0;
std::int32_t camera_user_since = 0;
std::int32_t camera_fixed = 0;
std::int32_t camera_fixed_preset = 0;
std::int32_t camera_return_requested = 0;
// Both must be set before UDBOARD_Update reapplies the mode without a change of mode or preset.
// ApplyMode clears them together.
std::int32_t camera_refresh_pending = 0;
std::int32_t camera_refresh_ready = 0;
// 0: no temporary view. 1: a close view was asked for. 2: its camera move has been adopted. The
// adoption after that, or the time limit in UDBOARD_Advance, brings it back to 0.
std::int32_t temp_view_state = 0;
std::int32_t temp_view_preset = 0;
std::int32_t temp_view_since = 0;
std::int32_t temp_view_return_preset = 0;
std::int32_t follow_camera_active = 0;
std::int32_t follow_camera_since = 0;

std::int32_t light0_on = 0, light1_on = 0, spot_on = 0;
// Which of the two ambient levels the renderer holds now. It has to agree with what was last sent,
// because UpdateLights sends a level only when this flag says the other one is set.
std::int32_t ambient_is_plain = 0;
MotionPath spot_path;
std::int32_t spot_sweep_x = 1, spot_sweep_z = 1;
Vector3 spot_lit_position;
std::int32_t spot_lit_tick = 0;
ColourValue spot_colour = {1, 1, 1, 0};
// Red is in the lowest byte and blue in the third, so 0x0000FF is pure red and 0xFF0000 pure blue.
const std::uint32_t player_colour_rgb[6] = {0x0000FF, 0xFF0000, 0x309630, 0x00FFFF, 0xFF00FF, 0x0080FF};

// The marker running on each square, 0 for none. UpdateMarkers compares it with the marker wanted,
// so an entry must be cleared whenever its marker is stopped.
LE_DATA_DataId ownership_marker_elements[42] = {};

// A small cache of full-size 2D views. A slot is known by its view and its board together, and the
// one unused for longest is drawn over when a new view is needed.
BoardViewSlot board_view_slots[BOARD_VIEW_SLOTS];
std::int32_t board_view_slot = 0;
LE_DATA_DataId board_view_half = 0;
LE_DATA_DataId custom_board_views[CAMERA_PRESET_COUNT] = {};

namespace {

constexpr int kRenderer = 1;
constexpr std::int32_t kMoveTicks = 75;
constexpr std::int32_t kExcursionTicks = 100;
constexpr std::int32_t kWanderIdleTicks = 5400;
constexpr std::int32_t kTempViewTicks = 300;
constexpr std::int32_t kUserControlTicks = 1200;
constexpr std::int32_t kFollowHoldTicks = 1200;
constexpr std::int32_t kSpotIdleTicks = 1500;
constexpr std::int32_t kSpotGlideTicks = 210;
// The idle sweep moves only the light, and slowly: the board is relit at this
// many ticks a step rather than every tick, each step where the sweep is then.
constexpr std::int32_t kSweepStepTicks = 6;
constexpr float kFieldOfView = BOARD_PI / 4;
constexpr float kNearPlane = 10;
constexpr float kFarPlane = 1540;
const Vector3 kOrbitCentre{243, 10, 243};
// The steered eye stays this high over the board's surface at every tilt
// and zoom: lower, the view would pass under the board and show nothing.
constexpr float kLowestEyeHeight = 20;
constexpr float kAmbientWithLights = 0.53f;
constexpr float kAmbientPlain = 0.84f;
constexpr int kLights = 4;  // slot 3 is made and never lit
constexpr int kLightSpot = 2, kLightDirectional = 3;
constexpr LE_DATA_DataId kViewBase = 0x60000;
constexpr int kHalfViewOffset = 429;
constexpr LE_DATA_DataId kMarker2D = 0x6035A, kMarker2DMortgaged = 0x70000;
constexpr LE_DATA_DataId kMarker3D = 0x800EF, kMarker3DMortgaged = 0x800E9;
constexpr float kModelScale = 0.1f;
constexpr int kLayoutUnitsWide = 800;

// Signed, so that the difference of two ticks can be negative and be tested as such.
std::int32_t Now() { return static_cast<std::int32_t>(timers_clock.load()); }

bool BoardModeShowsBoard(int mode) {
  return mode == SCREEN_STATUS_PANEL || mode == SCREEN_BOARD || mode == SCREEN_TRADE;
}
bool HalfViewMode(int mode) { return mode == SCREEN_STATUS_PANEL || mode == SCREEN_TRADE; }
// board_3d_enabled is the wish and board_3d_shown the state UpdateBoardMesh has reached, which
// lags until the next update. The camera travels, wanders and can be steered only while both hold.
bool Board3DVisible() { return board_3d_shown && board_3d_enabled; }
// An exact comparison, so whoever moves now_tick forward must stop it at end_tick. UDBOARD_Advance
// does this for the camera; a tick past the end would leave the path looking unfinished.
bool PathAtEnd(const MotionPath& p) { return p.now_tick == p.end_tick; }

// LE_SEQNCR_SetCamera takes its angle and clip planes as the raw bits of a float. Copying the
// bytes avoids reading a float through an integer pointer, which the language does not allow.
std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

CameraPose CurrentPose(const MotionPath& p) { return {p.current_position, p.current_direction, p.current_up}; }
void SetModes(MotionPath& p, std::int32_t ease, std::int32_t position, float progress) {
  p.ease_mode = ease;
  p.position_mode = position;
  p.orientation_mode = MOTION_ORIENT_LERP;
  p.progress_override = progress;
}
// A duration of 0 makes start, now and end equal, so the path counts as finished at once. This is
// how a pose is set without travel.
void SetTicks(MotionPath& p, std::int32_t now, std::int32_t duration) {
  p.start_tick = p.now_tick = now;
  p.end_tick = now + duration;
}

// Renderer 1's camera follows the camera path's pose.
void ApplyCamera() {
  Vector3 position, direction, up;
  LE_REND3D_GetCameraPosition(&position, kRenderer);
  LE_REND3D_GetCameraDirection(&direction, kRenderer);
  LE_REND3D_GetCameraUp(&up, kRenderer);
  // The renderer's own pose is the reference, not a stored copy, so a camera at rest causes no
  // further call.
  if (position == camera_path.current_position && direction == camera_path.current_direction &&
      up == camera_path.current_up)
    return;
  const LE_MATH_Vector3D eye{camera_path.current_position.x, camera_path.current_position.y,
                             camera_path.current_position.z};
  const LE_MATH_Vector3D dir{camera_path.current_direction.x, camera_path.current_direction.y,
                             camera_path.current_direction.z};
  const LE_MATH_Vector3D upv{camera_path.current_up.x, camera_path.current_up.y, camera_path.current_up.z};
  LE_SEQNCR_SetCamera(&eye, &dir, &upv, Bits(kFieldOfView), Bits(kNearPlane), Bits(kFarPlane), kRenderer);
}

// The layout rectangle in the render surface's pixels, for renderer 1.
std::int32_t viewport_width = 0;  // render width the viewport was last scaled to
void ApplyViewport() {
  // Both directions are scaled by the width, which keeps the shape of the layout. At a render
  // width of 1024 the rectangle {0, 0, 400, 225} becomes 512 by 288 pixels. A width not yet known
  // counts as 800, a scale of one.
  const int width = grafix_render_width > 0 ? grafix_render_width : kLayoutUnitsWide;
  const plat::Rect& r = board_view_rects[board_view_layout];
  // Right and bottom are kept at least one pixel beyond left and top. At a width of 400 the hidden
  // layout's right edge would be 1 * 400 / 800 = 0, an empty viewport, and is raised to 1.
  const plat::Rect px{r.left * width / kLayoutUnitsWide, r.top * width / kLayoutUnitsWide,
                      std::max(r.right * width / kLayoutUnitsWide, r.left * width / kLayoutUnitsWide + 1),
                      std::max(r.bottom * width / kLayoutUnitsWide, r.top * width / kLayoutUnitsWide + 1)};
  LE_SEQNCR_SetViewport(&px, kRenderer);
  viewport_width = width;
}

// Per mode: layout, background and the menu tabs (-1 leaves them as they are).
struct ModeLayout {
  std::int32_t layout;
  LE_DATA_DataId background;
  std::int32_t menu_tabs;
};
// A background of 0 in the three board modes is filled in later by UDBOARD_MoveToCameraPreset when
// the 2D pictures are in use. Modes not listed get the hidden layout and no menu tabs.
ModeLayout LayoutOfMode(int mode) {
  switch (mode) {
    case SCREEN_FRONT_END:
      return {3, 0x50003, 1};
    case SCREEN_RULES_SETUP:
      return {3, 0x30002, -1};
    case SCREEN_GAME_MENU:
      return {3, 0x30002, 1};
    case SCREEN_STATUS_PANEL:
      return {1, 0, 0};
    case SCREEN_BOARD:
      return {0, 0, 0};
    case SCREEN_AUCTION:
      return {3, 0x30000, 0};
    case SCREEN_TRADE:
      return {2, 0, 0};
    default:
      return {3, 0, 0};
  }
}

void ApplyMode(bool mode_changed) {
  // A change of screen counts as input, so neither the wander nor the idle sweep of the light
  // begins right after it.
  if (mode_changed) last_input_tick = Now();
  if (camera_refresh_pending && camera_refresh_ready) camera_refresh_pending = camera_refresh_ready = 0;
  // The old picture has to be stopped before its id is overwritten below; afterwards nothing here
  // would know which element to stop.
  if (board_background_element) LE_SEQNCR_Stop(board_background_element, BOARD_BACKGROUND_LABEL);
  board_background_element = 0;
  const std::int32_t old_layout = board_view_layout, old_clear = board_clear_target;
  board_clear_target = board_3d_enabled != 0;
  const ModeLayout m = LayoutOfMode(screen_mode);
  board_view_layout = m.layout;
  board_background_element = m.background;
  if (m.menu_tabs >= 0) menu_tabs_available = m.menu_tabs;
  if (board_view_layout != old_layout || viewport_width != grafix_render_width) ApplyViewport();
  if (board_clear_target != old_clear) LE_REND3D_SetClearTarget(kRenderer, board_clear_target);
  // Must come after the background was taken from the table and before it is started: on a 2D
  // board this call replaces board_background_element with the bitmap of the chosen view.
  UDBOARD_MoveToCameraPreset(current_camera_preset);
  if (board_background_element) {
    const plat::Rect& r = board_view_rects[board_view_layout];
    // A screen's picture (the auction hall, the menus' baize) leaves the cache
    // with its screen; the board's view slots are locked objects and stay.
    LE_SEQNCR_StartXYReleased(board_background_element, BOARD_BACKGROUND_LABEL, r.left, r.top, 1, 0,
                              LE_SEQNCR_RELEASE_UNLOAD);
  }
}

// Acts only when the wanted state differs from the shown one, so the mesh is started once and
// stopped once. The flag is set even if no mesh could be selected, which keeps the selection from
// being tried again at every update.
void UpdateBoardMesh() {
  const bool wanted = board_3d_enabled && BoardModeShowsBoard(screen_mode);
  if (wanted && !board_3d_shown) {
    board_3d_shown = 1;
    UDUTILS_SelectBoardMesh();
    if (board_mesh_element) {
      LE_SEQNCR_Start(board_mesh_element, BOARD_MESH_LABEL);
      // The mesh is started first and then given its placement: the origin, and a scale of 0.1.
      LE_MATH_Matrix3D scale;
      LE_MATH_Scale3D(kModelScale, &scale);
      LE_SEQNCR_MoveFull(board_mesh_element, BOARD_MESH_LABEL, LED_EI, 0, 0, 0, 0, 3, &scale);
    }
  } else if (!wanted && board_3d_shown) {
    board_3d_shown = 0;
    if (board_mesh_element) LE_SEQNCR_Stop(board_mesh_element, BOARD_MESH_LABEL);
  }
}

// The two offsets of a picture's header, read as signed.
bool PictureOffsets(LE_DATA_DataId id, int* x, int* y) {
  // The item is locked while its bytes are read, so each way out after a successful lock has to
  // pass the unlock. Fewer than 8 bytes means no full header: the result is false and x and y keep
  // their values.
  const auto* bytes = static_cast<const std::uint8_t*>(LE_DATA_UseAndLock(id));
  if (!bytes) return false;
  const bool ok = LE_DATA_GetCurrentSize(id) >= 8;
  if (ok) {
    *x = static_cast<std::int16_t>(bytes[4] | bytes[5] << 8);
    *y = static_cast<std::int16_t>(bytes[6] | bytes[7] << 8);
  }
  LE_DATA_Unlock(id);
  return ok;
}

// The label is made from the square as it was at the start of the marker, so the pair names
// exactly that element. Safe to call on a square without a marker.
void StopMarker(int square) {
  LE_DATA_DataId& shown = ownership_marker_elements[square];
  if (shown) LE_SEQNCR_Stop(shown, static_cast<std::uint16_t>(BOARD_MARKER_LABEL + square));
  shown = 0;
}

void UpdateMarkers() {
  // The half views use the model markers even when the 3D board is off; only the full board screen
  // without 3D uses the 2D marker pictures.
  const bool three_d = board_3d_shown || HalfViewMode(screen_mode);
  for (int square = 0; square < GAME_SQUARES; ++square) {
    const LotState& lot = mirror_game_state.lots[square];
    // Outside the board screens the wanted marker is 0 for all squares, so this same loop also
    // clears the markers away. A new owner, mortgage, colour or, in 2D, preset gives another id
    // and so a restart.
    const LE_DATA_DataId wanted = BoardModeShowsBoard(screen_mode) ? UDBOARD_MarkerId(square, lot.owner, lot.mortgaged,
                                                                                      current_camera_preset, three_d)
                                                                   : 0;
    if (wanted == ownership_marker_elements[square]) continue;
    StopMarker(square);
    if (!wanted) continue;
    const auto label = static_cast<std::uint16_t>(BOARD_MARKER_LABEL + square);
    if (three_d) {
      const BoardSpot spot = UDBOARD_GetMarkerSpot(square);
      LE_SEQNCR_Start3D(wanted, label, spot.heading, kModelScale, spot.x, spot.z);
    } else {
      int x = 0, y = 0;
      // A picture without a readable header is not started. Its entry stays 0 after StopMarker, so
      // the next update tries it again.
      if (!PictureOffsets(wanted, &x, &y)) continue;
      // One picture a preset, lot and colour: each leaves the cache when
      // the camera or the owner changes, rather than all of them piling up.
      LE_SEQNCR_StartXYReleased(wanted, label, x, y, 1, 0, LE_SEQNCR_RELEASE_UNLOAD);
    }
    ownership_marker_elements[square] = wanted;
  }
}

// Draws a picture item into a bitmap object, whatever kind of picture it is.
// The object keeps the pixels, so the item is unloaded at once: a view is
// read again only when the camera comes back to it out of the slots, and the
// views of a long game do not pile up in the data cache.
void DrawPicture(LE_DATA_DataId into, LE_DATA_DataId picture) {
  if (!into || !picture) return;
  if (LE_DATA_GetType(picture) == LE_DATA_DataUAP) LE_GRAFIX_BlitUAP(into, 0, 0, picture);
  else LE_GRAFIX_BlitObject(into, 0, 0, picture);
  LE_DATA_Unload(picture);
}

// Boards outside 1 to 10 use the picture set of board 0. That includes -1, the custom board, whose
// half views therefore come from the standard set.
int BoardOfViews() { return display_board > 0 && display_board <= 10 ? display_board : 0; }

// Lights 0 and 1: directional, on with the 3D board and the effects.
void UpdateDirectional(int index, std::int32_t& on, const float* colour, const Vector3& direction, bool wanted) {
  // Type, colour and direction are set before the flag that turns the light on. The stored state
  // means that a light already as wanted costs no renderer call.
  if (wanted && !on) {
    LE_REND3D_SetLightType(kRenderer, index, kLightDirectional);
    LE_REND3D_SetLightColour(kRenderer, index, colour);
    LE_REND3D_SetLightDirection(kRenderer, index, &direction);
    LE_REND3D_SetLightFlags(kRenderer, index, 1);
    on = 1;
  } else if (!wanted && on) {
    LE_REND3D_SetLightFlags(kRenderer, index, 0);
    on = 0;
  }
}

int CurrentSeat() {
  // A seat number past the end reads as seat 0, so the result can index the seats array.
  const int seat = mirror_game_state.current_seat;
  return seat < GAME_MAX_SEATS ? seat : 0;
}

bool spot_set = false;  // the spotlight's position and colour have been handed to the renderer

void UpdateSpotlight(std::uint32_t elapsed) {
  const std::int32_t now = Now();
  // With the board or the effects off the light is switched off once. Clearing spot_on also makes
  // the next time it is needed go through the full set-up below.
  if (!(board_3d_enabled && board_3d_shown && option_effects)) {
    if (spot_on) {
      LE_REND3D_SetLightFlags(kRenderer, kLightSpot, 0);
      spot_on = 0;
    }
    return;
  }
  if (!spot_on) {
    const float white[4] = {1, 1, 1, 0};
    const Vector3 position{240, 300, 240}, down{0, -1, 0}, attenuation{0, 1, 0};
    LE_REND3D_SetLightType(kRenderer, kLightSpot, kLightSpot);
    LE_REND3D_SetLightColour(kRenderer, kLightSpot, white);
    LE_REND3D_SetLightPosition(kRenderer, kLightSpot, &position);
    LE_REND3D_SetLightDirection(kRenderer, kLightSpot, &down);
    LE_REND3D_SetLightAttenuation(kRenderer, kLightSpot, &attenuation);
    LE_REND3D_SetLightRange(kRenderer, kLightSpot, 300);
    LE_REND3D_SetLightFalloff(kRenderer, kLightSpot, 4);
    LE_REND3D_SetLightTheta(kRenderer, kLightSpot, BOARD_PI / 7);
    LE_REND3D_SetLightPhi(kRenderer, kLightSpot, BOARD_PI / 2);
    LE_REND3D_SetLightFlags(kRenderer, kLightSpot, 1);
    spot_on = 1;
    // Forces the position and the colour out at the end of this call, even if they equal the
    // values sent before the light was switched off.
    spot_set = false;
    const CameraPose rest{position, {0, 0, 0}, {0, 1, 0}};
    UDPATH_SetPoses(spot_path, rest, rest);
    spot_path.current_position = position;
    spot_path.current_direction = rest.direction;
    spot_path.current_up = rest.up;
    SetModes(spot_path, MOTION_EASE_SINE, MOTION_POSITION_LINEAR, -1);
    SetTicks(spot_path, now, 0);
  }
  const int seat = CurrentSeat();
  // After 1500 idle ticks the light leaves the player and roams. Otherwise it rests at the current
  // seat's square, or chases the token while a hop is under way.
  const bool sweeping = last_input_tick + kSpotIdleTicks < now && board_3d_shown;
  // One step for each tick passed, so the speed of the light does not depend on how often the
  // scene is drawn.
  for (std::uint32_t i = 0; i < elapsed; ++i) {
    if (sweeping) {
      SetTicks(spot_path, now, 0);
      Vector3& p = spot_path.end_position;
      const auto sweep = [](float& v, std::int32_t& dir) {
        // 3 units a tick, turned round at 0 and 420. From 418 going up, v becomes 421, is set to
        // 420 and comes down from the next tick. The two axes turn independently of each other.
        v += dir ? 3.0f : -3.0f;
        if (v >= 420) {
          v = 420;
          dir = 0;
        } else if (v <= 0) {
          v = 0;
          dir = 1;
        }
      };
      sweep(p.x, spot_sweep_x);
      sweep(p.z, spot_sweep_z);
    } else if (scene_hop_current == -1) {
      const BoardSpot edge = UDSCENE_GetSquareEdgePoint(board_detail::Square(mirror_game_state.seats[seat].square));
      const Vector3 target{edge.x, edge.y, edge.z};
      // A glide starts only when the target has changed. Without the test each tick would restart
      // it at its beginning. It starts from the present pose, so the light does not jump when the
      // turn passes.
      if (!(spot_path.end_position == target)) {
        UDPATH_SetPoses(spot_path, CurrentPose(spot_path), {target, spot_path.end_direction, spot_path.end_up});
        SetModes(spot_path, MOTION_EASE_SINE, MOTION_POSITION_LINEAR, -1);
        SetTicks(spot_path, now, kSpotGlideTicks);
      }
    } else {
      const BoardSpot token = UDSCENE_GetTokenPose(seat);
      // The token keeps moving, so no timed glide is set up: each tick the path is laid anew from
      // the light's present place to the token, with its progress fixed at 0.3.
      UDPATH_SetPoses(spot_path, CurrentPose(spot_path),
                      {{token.x, token.y, token.z}, spot_path.end_direction, spot_path.end_up});
      SetModes(spot_path, MOTION_EASE_NONE, MOTION_POSITION_LINEAR, 0.3f);
    }
  }
  spot_path.now_tick = now;
  UDPATH_Evaluate(&spot_path);
  // The renderer relights the whole view when a light changes: only changes are handed on.
  static ColourValue last_colour;
  // The path runs at the height of the square or token; the lamp hangs 200 above it.
  const Vector3 position = spot_path.current_position + Vector3{0, 200, 0};
  // Only the sweep is held to the 6-tick steps; the glide and the chase pass on each new position.
  // The last test lets a step through if the clock has gone back behind the last one.
  const bool step_due = !sweeping || now - spot_lit_tick >= kSweepStepTicks || now < spot_lit_tick;
  if ((!(position == spot_lit_position) && step_due) || !spot_set) {
    LE_REND3D_SetLightPosition(kRenderer, kLightSpot, &position);
    spot_lit_position = position;
    spot_lit_tick = now;
  }
  int colour = mirror_game_state.seats[seat].colour;
  if (colour < 0 || colour > 5) colour = 0;
  const std::uint32_t rgb = player_colour_rgb[colour];
  // The player's colour at three quarters strength. 0x0080FF gives red 255, green 128 and blue 0,
  // so the target is 0.75, about 0.376 and 0.
  const float target[3] = {static_cast<float>(rgb & 0xFF) * 0.75f / 255.0f,
                           static_cast<float>((rgb >> 8) & 0xFF) * 0.75f / 255.0f,
                           static_cast<float>((rgb >> 16) & 0xFF) * 0.75f / 255.0f};
  float* channels[3] = {&spot_colour.r, &spot_colour.g, &spot_colour.b};
  for (std::uint32_t i = 0; i < elapsed; ++i)
    for (int c = 0; c < 3; ++c) {
      float& v = *channels[c];
      // Each channel moves 0.003 a tick, so a change from 0.75 to 0 takes about 250 ticks. Taking
      // the target once it is within one step stops the value from swinging around it for ever,
      // which would send a new colour each time.
      if (std::fabs(v - target[c]) <= 0.003f) v = target[c];
      else v += v < target[c] ? 0.003f : -0.003f;
    }
  const float rgba[4] = {spot_colour.r, spot_colour.g, spot_colour.b, 0};
  if (!spot_set || last_colour.r != rgba[0] || last_colour.g != rgba[1] || last_colour.b != rgba[2])
    LE_REND3D_SetLightColour(kRenderer, kLightSpot, rgba);
  last_colour = spot_colour;
  spot_set = true;
}

void UpdateLights(std::uint32_t elapsed) {
  // The directional lights do not wait for the mesh to be shown, as the spotlight does; the
  // setting and the effects option are enough.
  const bool lit = board_3d_enabled && option_effects;
  const float colour0[4] = {0.2625f, 0.301f, 0.2695f, 0}, colour1[4] = {0.28f, 0.28f, 0.28f, 0};
  UpdateDirectional(0, light0_on, colour0, {0, 1, 0}, lit);
  UpdateDirectional(1, light1_on, colour1, {0, -1, 0}, lit);
  UpdateSpotlight(elapsed);
  // True when the renderer holds the wrong level: plain ambient while the lights are on, or the
  // reduced one while they are off. The reduced level leaves room for what the lights add.
  if (lit == (ambient_is_plain != 0)) {
    const float level = lit ? kAmbientWithLights : kAmbientPlain;
    const float rgb[3] = {level, level, level};
    LE_REND3D_SetAmbientLight(kRenderer, rgb);
    ambient_is_plain = lit ? 0 : 1;
  }
}

// The wander: after a long idle time the camera steps through every preset.
void UpdateWander(std::uint32_t elapsed, std::int32_t now) {
  if (last_input_tick + kWanderIdleTicks < now && Board3DVisible()) {
    if (!camera_wandering) {
      wander_preset = wander_start_preset = current_camera_preset;
      wander_laps = 0;
      wander_timer = wander_interval;
      // Between 51 and 118 ticks: 600 / 1000 * 85 = 51 at the least, 1399 / 1000 * 85 cut to 118
      // at the most. Drawn once for a wander and used both as the wait between presets and as the
      // travel time, so the camera arrives as the next step falls due.
      wander_interval = static_cast<std::int32_t>((600 + GAME_PresentRandom() % 800) / 1000.0 * 85);
      SetModes(camera_path, MOTION_EASE_SINE, MOTION_POSITION_LINEAR, -1);
    }
    wander_timer += static_cast<std::int32_t>(elapsed);
    if (wander_timer >= wander_interval) {
      // The first step leaves from the start preset and already counts as lap 1, so lap 2 means
      // one full round. Resetting the idle time makes the next call take the branch below, which
      // ends the wander.
      if (wander_preset == wander_start_preset && ++wander_laps >= 2) last_input_tick = now;
      wander_timer = 0;
      wander_preset = (wander_preset + 1) % CAMERA_PRESET_COUNT;
      UDPATH_SetPoses(camera_path, CurrentPose(camera_path), UDPATH_PresetPose(wander_preset));
      SetTicks(camera_path, now, wander_interval);
    }
    camera_wandering = 1;
  } else if (camera_wandering) {
    // Reached on new input or after the full round. The idle time starts again, and the camera
    // travels back to the preset it had before the wander.
    last_input_tick = now;
    camera_wandering = 0;
    UDPATH_SetPoses(camera_path, CurrentPose(camera_path), UDPATH_PresetPose(wander_start_preset));
    SetModes(camera_path, MOTION_EASE_SINE, MOTION_POSITION_LINEAR, -1);
    SetTicks(camera_path, now, wander_interval);
  }
}

// Raises a steered eye that has sunk below the lowest height back onto it,
// at the same distance from the orbit centre.
Vector3 AboveTheBoard(const Vector3& eye) {
  Vector3 offset = eye - kOrbitCentre;
  // Measured from the orbit centre, not from the board: 20 - 10 gives a lowest offset of 10.
  const float lowest = kLowestEyeHeight - kOrbitCentre.y;
  if (offset.y >= lowest) return eye;
  const float length = offset.Magnitude();
  const float flat = std::hypot(offset.x, offset.z);
  // Raising the eye would lengthen the offset, so the flat part is shortened to match. At a
  // distance of 100 it becomes the root of 10000 - 100, about 99.5. The 0 covers an eye nearer
  // than the lowest height, where the root would have no value.
  const float wanted = std::sqrt(std::max(0.0f, length * length - lowest * lowest));
  offset.y = lowest;
  // An eye straight below the centre has no flat direction to scale, and dividing by its length
  // would fail.
  if (flat > 1e-6f) offset.x *= wanted / flat, offset.z *= wanted / flat;
  return kOrbitCentre + offset;
}

void AdoptPendingMove(std::int32_t now) {
  if (!camera_pending || !(PathAtEnd(camera_path) || camera_drifting)) return;
  // A fixed or steered camera does not take the move, unless a return was requested. The request
  // is used up in both cases, since camera_pending is cleared below.
  if ((!camera_fixed && !camera_user_control) || camera_return_requested) {
    // The time spent waiting is added to the end, so the travel keeps its full length. A 75-tick
    // move asked for at tick 1000 and adopted at 1040 ends at 1115, not 1075.
    const std::int32_t elapsed = now - camera_pending_path.start_tick;
    camera_return_requested = 0;
    camera_user_control = 0;
    const CameraPose at = CurrentPose(camera_path);
    // The waiting path was built from an older pose. Starting it from where the camera is now
    // prevents a jump.
    camera_pending_path.start_position = at.position;
    camera_pending_path.start_direction = at.direction;
    camera_pending_path.start_up = at.up;
    camera_pending_path.current_position = at.position;
    camera_pending_path.current_direction = at.direction;
    camera_pending_path.current_up = at.up;
    const std::int32_t end = camera_pending_path.end_tick + elapsed;
    camera_path = camera_pending_path;
    camera_path.start_tick = camera_path.now_tick = now;
    camera_path.end_tick = end;
    camera_drift_allowed = 1;
  }
  camera_drifting = 0;
  camera_pending = 0;
  // The first adoption after a cut is the move to the close view, the second the move away from
  // it.
  if (temp_view_state == 2) temp_view_state = 0;
  else if (temp_view_state == 1) temp_view_state = 2;
}

// One small Bezier loop away from the preset and back after an adopted move.
void StartExcursion(std::int32_t now) {
  // A move adopted just before in the same advance has its end still ahead, so the excursion waits
  // for the arrival. Preset 0 makes none.
  if (!PathAtEnd(camera_path) || camera_fixed || camera_wandering || camera_user_control || !Board3DVisible() ||
      current_camera_preset == 0 || !camera_drift_allowed || camera_drifting)
    return;
  camera_drift_allowed = 0;
  const float y = camera_presets[std::clamp(current_camera_preset, 0, CAMERA_PRESET_COUNT - 1)].eye.y;
  const bool hopping = scene_hop_current != -1;
  // The size follows the height of the preset's eye. At a height of 400 the spread is 32 and the
  // bound 32; during a hop they are 20 and 28, a smaller loop.
  const float bound = (hopping ? 0.07f : 0.08f) * y, spread = (hopping ? 0.05f : 0.08f) * y;
  MotionPath& p = camera_path;
  // Points back to where the camera came from. Subtracted below, it puts the first control point
  // further along the arrival, so the camera flows on instead of turning sharply. A move without
  // length has no direction to normalise and gives zero.
  const Vector3 previous = p.end_position == p.start_position
                               ? Vector3{}
                               : (p.start_position - p.end_position).Normalize() * (0.33f * spread);
  p.start_position = p.end_position;
  p.start_direction = p.end_direction;
  p.start_up = p.end_up;
  Vector3 d;
  // Drawn again until the three parts add up to the bound. Each can reach nearly the full spread,
  // so a sum of up to almost three spreads is possible and the loop can end. The centring comes
  // after the test.
  do {
    d = {static_cast<float>(GAME_PresentRandom() % 100) * spread / 100,
         static_cast<float>(GAME_PresentRandom() % 100) * spread / 100,
         static_cast<float>(GAME_PresentRandom() % 100) * spread / 100};
  } while (d.x + d.y + d.z < bound);
  d -= Vector3{spread / 2, spread / 2, spread / 2};
  const Vector3 start = p.start_position;
  p.segment_count = 0;
  // The curve begins and ends at the same point, because start_position was set to end_position
  // above; the two inner points alone give it its shape.
  UDPATH_SetSegment(&p, 0, start, start - previous, start + d, p.end_position, 0.0005f);
  camera_drift_offset = d;
  SetTicks(p, now, kExcursionTicks);
  SetModes(p, MOTION_EASE_SINE, MOTION_POSITION_BEZIER, -1);
  camera_drifting = 1;
}

}  // namespace

// ---------------------------------------------------------------- camera

void UDBOARD_StartCameraMove(int preset) {
  if (preset < 0 || preset >= CAMERA_PRESET_COUNT) return;
  const std::int32_t now = Now();
  const bool shown = Board3DVisible();
  // With the 3D board in view the move is only prepared here, and AdoptPendingMove begins it.
  // Otherwise there is nothing to travel through: the live path takes the new pose with no
  // duration and is applied at once, and any waiting move is dropped.
  MotionPath& p = shown ? camera_pending_path : camera_path;
  camera_pending = shown ? 1 : 0;
  UDPATH_SetPoses(p, CurrentPose(p), UDPATH_PresetPose(preset));
  SetModes(p, MOTION_EASE_SINE, MOTION_POSITION_LINEAR, -1);
  SetTicks(p, now, shown ? kMoveTicks : 0);
  if (!shown) {
    UDPATH_Evaluate(&camera_path);
    ApplyCamera();
  }
}

void UDBOARD_MoveToCameraPreset(int preset) {
  if (follow_camera_active) {
    // While the follow camera is active, requests are ignored for 1200 ticks from its start. The
    // first request after that ends it and is carried out.
    if (Now() - follow_camera_since < kFollowHoldTicks) return;
    follow_camera_active = 0;
  }
  // The 2D board has no camera to see, so the view's picture is drawn and becomes the background.
  // ApplyMode, which calls this, starts it afterwards.
  if (BoardModeShowsBoard(screen_mode) && !board_3d_enabled) {
    UDBOARD_SelectBoardView(current_camera_preset);
    board_background_element = screen_mode == SCREEN_BOARD ? board_view_slots[board_view_slot].bitmap : board_view_half;
  }
  UDBOARD_StartCameraMove(preset);
}

void UDBOARD_PropertyCameraCut(int square, int kind) {
  constexpr int kBuildingRemoved = 1;
  if (kind < 0 || square < 0 || square >= GAME_SQUARES) return;
  const bool showing = temp_view_state > 0;
  // Kinds above 1 do not open a close view of their own; they only move one that is already
  // showing to their square.
  if (kind > kBuildingRemoved && !showing) return;
  // A new cut may break into an excursion, but not into a move, a wander, a fixed camera or one
  // the player steers.
  const bool free = (PathAtEnd(camera_path) || camera_drifting) && !camera_fixed && !camera_wandering &&
                    !camera_user_control;
  if (!showing && !free) return;
  // Kept from the first cut of a series only. Later cuts would otherwise store a close view as the
  // one to return to. Each of them does restart the time limit.
  if (!showing) temp_view_return_preset = current_camera_preset;
  current_camera_preset = UDSCENE_GetCloseCamera(square);
  temp_view_preset = current_camera_preset;
  temp_view_state = 1;
  temp_view_since = Now();
}

void UDBOARD_SetCameraPreset(int preset) { current_camera_preset = preset; }
void UDBOARD_NoteInput() { last_input_tick = Now(); }

int UDBOARD_GetCameraPreset(int kind, int) {
  if (kind == 0) {
    int s = mirror_game_state.seats[CurrentSeat()].square;
    // A square outside the ring of 0 to 39 is viewed as square 10.
    if (s > 39 || s < 0) s = 10;
    // Three cameras a side from preset 27 on. Square 24 is on side 2 at place 4: (4 - 1) / 3 = 1,
    // so 27 + 6 + 1 = 34. A corner shares the first camera with the three squares after it.
    return 27 + 3 * (s / 10) + (s % 10 > 0 ? s % 10 - 1 : 0) / 3;
  }
  if (kind == 1) return 16;
  return current_camera_preset;
}

// ---------------------------------------------------------------- views and markers

LE_DATA_DataId UDBOARD_FullViewId(int view) {
  if (view < 0 || view >= CAMERA_PRESET_COUNT) return 0;
  if (display_board == -1) return custom_board_views[view];
  // The views of a board follow one another, and the boards follow in turn. View 5 of board 0 is
  // 0x60005; its half view lies 429 higher, at 0x601B2.
  return kViewBase + static_cast<LE_DATA_DataId>(view + CAMERA_PRESET_COUNT * BoardOfViews());
}

LE_DATA_DataId UDBOARD_HalfViewId(int view) {
  if (view < 0 || view >= CAMERA_PRESET_COUNT) return 0;
  return kViewBase + static_cast<LE_DATA_DataId>(kHalfViewOffset + view + CAMERA_PRESET_COUNT * BoardOfViews());
}

LE_DATA_DataId UDBOARD_MarkerId(int square, int owner, int mortgaged, int preset, int three_d) {
  if (square < 0 || square >= GAME_SQUARES) return 0;
  const int lot = ownable_lot_index[square];
  // 0 means no marker. That covers squares that cannot be owned, and an owner number that is not a
  // seat of the game.
  if (lot < 0 || owner < 0 || owner >= mirror_game_state.seat_count || owner >= GAME_MAX_SEATS) return 0;
  const int colour = mirror_game_state.seats[owner].colour;
  if (colour < 0 || colour > 5) return 0;
  // One model a colour serves all squares, as the caller places it. The 2D pictures are drawn for
  // one view and one lot, so they need the preset and the lot as well.
  if (three_d) return (mortgaged ? kMarker3DMortgaged : kMarker3D) + static_cast<LE_DATA_DataId>(colour);
  if (preset < 0 || preset >= CAMERA_PRESET_COUNT) return 0;
  // 6 colours a lot and 168 pictures a preset. Preset 2, lot 3, colour 1 lies 336 + 18 + 1 = 355
  // past the base.
  return (mortgaged ? kMarker2DMortgaged : kMarker2D) + static_cast<LE_DATA_DataId>(168 * preset + 6 * lot + colour);
}

// Draws according to the current screen mode: the half views share one bitmap and ignore the slot.
// In a mode without a board nothing is drawn.
void UDBOARD_ShowBoardView(int view, int slot) {
  if (HalfViewMode(screen_mode)) {
    DrawPicture(board_view_half, UDBOARD_HalfViewId(view));
  } else if (screen_mode == SCREEN_BOARD && slot >= 0 && slot < BOARD_VIEW_SLOTS) {
    DrawPicture(board_view_slots[slot].bitmap, UDBOARD_FullViewId(view));
  }
}

void UDBOARD_SelectBoardView(int view) {
  if (HalfViewMode(screen_mode)) {
    UDBOARD_ShowBoardView(view, 0);
    return;
  }
  if (screen_mode != SCREEN_BOARD) return;
  int chosen = -1;
  // The board is compared too, since the same view number shows another picture on another board.
  for (int i = 0; i < BOARD_VIEW_SLOTS && chosen < 0; ++i)
    if (board_view_slots[i].view == view && board_view_slots[i].board == display_board) chosen = i;
  if (chosen < 0) {
    chosen = 0;
    // A cleared slot has a last use of 0, so slots emptied by UDBOARD_ClearViewSlots are taken
    // before ones used later.
    for (int i = 1; i < BOARD_VIEW_SLOTS; ++i)
      if (board_view_slots[i].last_use < board_view_slots[chosen].last_use) chosen = i;
    UDBOARD_ShowBoardView(view, chosen);
    board_view_slots[chosen].view = view;
    board_view_slots[chosen].board = display_board;
  }
  board_view_slots[chosen].last_use = Now();
  board_view_slot = chosen;
}

void UDBOARD_ClearViewSlots() {
  // The bitmaps stay and are drawn into again; only the record of what they show is dropped. No
  // view has the number -1, so nothing matches.
  for (BoardViewSlot& s : board_view_slots) {
    s.view = -1;
    s.board = 0;
    s.last_use = 0;
  }
}

void UDUTILS_Load2DViews() {
  // The folder was checked when the board was chosen (no absolute names, no
  // climbing out); the files are the board's own, one a camera preset.
  constexpr std::uint16_t kExternalGroup = 16;
  for (int v = 0; v < CAMERA_PRESET_COUNT; ++v) {
    char name[32];
    // The files count from 1 and the presets from 0: preset 0 reads 2DVIEW01.BMP.
    std::snprintf(name, sizeof name, "2DBoards\\2DVIEW%02d.BMP", v + 1);
    const std::string path = std::string(custom_board_folder) + name;
    // The views of an earlier load give way to the new ones.
    if (custom_board_views[v] != LED_EI) LE_DATA_FreeItem(custom_board_views[v]);
    custom_board_views[v] = LE_DATA_CreateExternalFileItem(path.c_str(), LE_DATA_DataBMP, 0, kExternalGroup);
  }
  // Two custom boards both have the number -1, so a slot filled from the earlier one would still
  // match. Clearing makes the new pictures be drawn.
  UDBOARD_ClearViewSlots();
}

// ---------------------------------------------------------------- module hooks

void UDBOARD_Init() {
  const std::int32_t now = Now();
  screen_mode = SCREEN_FRONT_END;
  last_screen_mode = -1;
  board_view_layout = BOARD_VIEW_HIDDEN;
  board_clear_target = 1;  // as the renderer starts
  board_background_element = 0;
  board_3d_shown = 0;
  menu_tabs_available = 1;
  viewport_width = 0;
  // No display (a headless start), no 3D board.
  board_3d_enabled = pGlobalData && pGlobalData->device ? CurrentDeviceIsHardware() : 0;
  // The camera rests at the top view; the first update moves to the overview.
  const CameraPose top = UDPATH_PresetPose(0);
  camera_path = MotionPath{};
  camera_pending_path = MotionPath{};
  UDPATH_SetPoses(camera_path, top, top);
  SetModes(camera_path, MOTION_EASE_SINE, MOTION_POSITION_LINEAR, -1);
  SetTicks(camera_path, now, 0);
  UDPATH_Evaluate(&camera_path);
  current_camera_preset = 1;
  last_camera_preset = -1;
  camera_pending = camera_drifting = camera_drift_allowed = camera_wandering = 0;
  wander_preset = wander_start_preset = wander_interval = wander_timer = wander_laps = 0;
  camera_user_control = camera_user_since = 0;
  camera_fixed = camera_return_requested = camera_refresh_pending = camera_refresh_ready = 0;
  temp_view_state = 0;
  follow_camera_active = 0;
  last_input_tick = now;
  // Renderer 1 starts hidden, with the board's clip planes and light.
  const plat::Rect hidden{0, 0, 1, 1};
  LE_REND3D_SetViewport(kRenderer, &hidden);
  LE_REND3D_SetClipPlanes(kRenderer, kNearPlane, kFarPlane);
  LE_REND3D_SetClearTarget(kRenderer, board_clear_target);
  // UDBOARD_Shutdown deletes the same number of lights. Their on flags start at 0, so the first
  // advance that wants one sets it up in full.
  for (int i = 0; i < kLights; ++i) LE_REND3D_CreateLight(kRenderer, i);
  light0_on = light1_on = spot_on = 0;
  // The level sent and ambient_is_plain set below it have to agree, or UpdateLights would leave
  // the wrong one in place.
  const float ambient[3] = {kAmbientWithLights, kAmbientWithLights, kAmbientWithLights};
  LE_REND3D_SetAmbientLight(kRenderer, ambient);
  ambient_is_plain = 0;
  spot_sweep_x = spot_sweep_z = 1;
  spot_colour = {1, 1, 1, 0};
  spot_path = MotionPath{};
  for (LE_DATA_DataId& m : ownership_marker_elements) m = 0;
  for (LE_DATA_DataId& v : custom_board_views) v = 0;
  const plat::Rect& full = board_view_rects[0];
  const plat::Rect& half = board_view_rects[1];
  // Made where missing, so a second start uses the bitmaps of the first instead of creating more.
  for (BoardViewSlot& s : board_view_slots)
    if (!s.bitmap)
      s.bitmap = LE_GRAFIX_ObjectCreate(static_cast<std::int16_t>(full.right - full.left),
                                        static_cast<std::int16_t>(full.bottom - full.top), 1);
  if (!board_view_half)
    board_view_half = LE_GRAFIX_ObjectCreate(static_cast<std::int16_t>(half.right - half.left),
                                             static_cast<std::int16_t>(half.bottom - half.top), 1);
  UDBOARD_ClearViewSlots();
  board_view_slot = 0;
}

void UDBOARD_Shutdown() {
  for (int i = 0; i < kLights; ++i) LE_REND3D_DeleteLight(kRenderer, i);
  light0_on = light1_on = spot_on = 0;
}

void UDBOARD_Advance(std::uint32_t elapsed) {
  if (elapsed == 0) return;
  const std::int32_t now = Now();
  // When the idle time runs out on a 2D board it is started over. Without this, the wander would
  // begin the moment the 3D board came into view.
  if (!(last_input_tick + kWanderIdleTicks > now) && !Board3DVisible()) last_input_tick = now;
  // A fixed camera counts as constant input: it holds off both the wander and the idle sweep of
  // the spotlight.
  if (camera_fixed) last_input_tick = now;
  UpdateWander(elapsed, now);
  // Follows the clock but stops exactly on the end, as PathAtEnd requires.
  if (camera_path.now_tick != camera_path.end_tick)
    camera_path.now_tick = now - camera_path.end_tick < 0 ? now : camera_path.end_tick;
  UDPATH_Evaluate(&camera_path);
  ApplyCamera();
  // Comes after the pose was evaluated and applied, so an adopted move starts from what is on the
  // screen and is first seen at the next advance. The excursion is tested last, since adopting is
  // what allows it.
  AdoptPendingMove(now);
  StartExcursion(now);
  if (temp_view_state > 0 && temp_view_since + kTempViewTicks < now) {
    // Goes back only if the close view is still the wanted one; a preset chosen by someone else in
    // the meantime is kept. The camera moves at the next update.
    if (current_camera_preset == temp_view_preset) current_camera_preset = temp_view_return_preset;
    temp_view_state = 0;
  }
  UpdateLights(elapsed);
}

void UDBOARD_Update() {
  // Puts the fixed preset back over anything set since the last update. The very first update is
  // left alone.
  if (camera_fixed && last_camera_preset != -1) current_camera_preset = camera_fixed_preset;
  const bool mode_changed = screen_mode != last_screen_mode;
  // The last condition catches the 3D board being switched while the board screen stays up: the
  // layout's background and clearing have to change though mode and preset do not.
  if (mode_changed || current_camera_preset != last_camera_preset || (camera_refresh_pending && camera_refresh_ready) ||
      (screen_mode == SCREEN_BOARD && (board_3d_enabled != 0) != (board_3d_shown != 0)))
    ApplyMode(mode_changed);
  else if (viewport_width != grafix_render_width) ApplyViewport();
  // The mesh comes before the markers, because UpdateMarkers reads board_3d_shown to choose
  // between models and pictures.
  UpdateBoardMesh();
  UpdateMarkers();
  last_screen_mode = screen_mode;
  last_camera_preset = current_camera_preset;
}

void UDBOARD_HandleEvent(const LE_QUEUE_MessageRecord* message) {
  if (!message) return;
  const std::int32_t now = Now();
  // Pointer positions and the view rectangles are both layout units.
  const bool dragging = message->type == UIMSG_MOUSE_MOVE && mouse_button_down[0];
  bool drag = false;
  // Once the player steers, the drag goes on outside the board's rectangle too. Only its beginning
  // has to lie inside it.
  if (dragging && camera_user_control) {
    drag = true;
  } else if (dragging && Board3DVisible() && board_view_layout != BOARD_VIEW_HIDDEN) {
    const plat::Rect& r = board_view_rects[board_view_layout];
    const auto x = static_cast<std::int32_t>(message->a), y = static_cast<std::int32_t>(message->b);
    drag = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
  }
  // Steering cannot start in the middle of a camera move; those drags are ignored until it has
  // ended.
  if (drag && (PathAtEnd(camera_path) || camera_drifting || camera_user_control)) {
    last_input_tick = camera_user_since = now;
    camera_drifting = 0;
    MotionPath& p = camera_path;
    // The first drag makes a path from the present pose to itself, turning to face the centre over
    // 75 ticks. Later drags shift its end while it runs, so the camera glides after the mouse.
    if (!camera_user_control) {
      camera_user_control = 1;
      p.start_position = p.current_position;
      p.start_direction = p.current_direction.Normalize();
      p.start_up = p.current_up;
      p.look_at = kOrbitCentre;
      p.end_position = p.start_position;
      p.end_direction = (kOrbitCentre - p.current_position).Normalize();
      p.end_up = p.start_up;
      SetTicks(p, now, kMoveTicks);
      SetModes(p, MOTION_EASE_NONE, MOTION_POSITION_LINEAR, -1);
    }
    const auto dx = static_cast<float>(static_cast<std::int32_t>(message->c));
    const auto dy = static_cast<float>(static_cast<std::int32_t>(message->d));
    const Vector3 flat{p.end_position.x - kOrbitCentre.x, 0, p.end_position.z - kOrbitCentre.z};
    const float r = flat.Magnitude();
    // Straight over the centre there is no angle to turn from.
    if (r > 0.0000001f) {
      // 300 units of drag make half a turn, so 30 units give 18 degrees. Above 40 either way the
      // step is set to 50, or 30 degrees, which limits a sudden jerk of the mouse.
      const float step = dx > 40 ? 50.0f : dx < -40 ? -50.0f : dx;
      const float angle = std::atan2(flat.x, flat.z) + step / 300 * BOARD_PI;
      p.end_position.x = kOrbitCentre.x + std::sin(angle) * r;
      p.end_position.z = kOrbitCentre.z + std::cos(angle) * r;
    }
    // With the right button or Control held, up and down tilt the view; without them they change
    // the distance.
    if (mouse_button_down[1] || LE_KEYBRD_IsKeyDown(LE_KEYBRD_KEY_CONTROL)) {
      if (r > 1) {
        Vector3 offset = p.end_position - kOrbitCentre;
        const float length = offset.Magnitude();
        offset.y += std::clamp(dy, -50.0f, 50.0f) * length / 300;
        // The upper limit keeps the eye from standing right above the centre, where the turn would
        // lose its angle. The offset is then brought back to its old length, so a tilt does not
        // zoom.
        offset.y = std::clamp(offset.y, -50.0f, 0.98f * length);
        p.end_position = kOrbitCentre + offset.Normalize() * length;
      }
    } else {
      const Vector3 offset = p.end_position - kOrbitCentre;
      // One message changes the distance by at most 42 / 0.47, about 89 units, and the result
      // stays between 100 and 1200.
      const float distance = std::clamp(offset.Magnitude() + std::clamp(dy, -42.0f, 42.0f) / 0.47f, 100.0f, 1200.0f);
      p.end_position = kOrbitCentre + offset.Normalize() * distance;
    }
    p.end_position = AboveTheBoard(p.end_position);
  }
  if (camera_user_control && drag) {
    MotionPath& p = camera_path;
    // After the opening glide the view is aimed at the centre by the path's own mode. During it,
    // the position is evaluated for this tick first, so that the final direction is taken from
    // where the camera now is.
    if (PathAtEnd(p)) {
      p.orientation_mode = MOTION_ORIENT_LOOK_AT;
    } else {
      p.now_tick = now;
      UDPATH_Evaluate(&p);
      p.end_direction = (kOrbitCentre - p.current_position).Normalize();
    }
  }
  // After 1200 ticks without a drag the camera is given back: the two flags make the next update
  // reapply the mode, which asks for a move to the current preset. The time is checked as messages
  // come in.
  if (camera_user_control && !camera_fixed && now - camera_user_since > kUserControlTicks) {
    camera_user_control = 0;
    camera_refresh_pending = camera_refresh_ready = 1;
  }
}

int UDBOARD_SetScreenMode(int mode) {
  // A mode outside the known range leaves the screen as it is. The argument is returned either
  // way, so the result does not tell whether it was taken.
  if (mode >= SCREEN_INTRO && mode <= SCREEN_TRADE) screen_mode = mode;
  return mode;
}

// The flag is the reverse of the argument. While it is set, UDBOARD_Update holds the camera at
// camera_fixed_preset.
void UDBOARD_SetAutoCamera(int on) { camera_fixed = on ? 0 : 1; }

void UDBOARD_SetBoard3D(int on) {
  const std::int32_t wanted = on ? 1 : 0;
  if (board_3d_enabled == wanted) return;
  board_3d_enabled = wanted;
  LOG_Info("the 3D board is %s", wanted ? "on" : "off");
  // Marks the slots as empty, so the 2D views are drawn anew when they are next needed.
  for (BoardViewSlot& slot : board_view_slots) slot.view = -1;
  // Steering has no meaning on the 2D pictures, and left on it would turn away later camera moves.
  // The flags get the mode reapplied, which brings up the picture of the current preset.
  if (!wanted) {
    camera_user_control = 0;
    camera_refresh_pending = camera_refresh_ready = 1;
  }
}
