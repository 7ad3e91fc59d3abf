// The board view without a display: screen modes and their layouts, the
// camera over a scripted clock (moves, the excursion, the wander, the
// temporary view, the mouse), the lights' switches and the spotlight, the
// marker and view items, the 2D view slots.
#include <gtest/gtest.h>

#include <cmath>

#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDUTILS.h"
#include "restore.h"

namespace {

const Vector3 kCentre{243, 10, 243};

class BoardView : public ::testing::Test {
 protected:
  void SetUp() override {
    timers_clock = 1000;
    mirror_game_state = GameState{};
    mirror_game_state.seat_count = 2;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) mirror_game_state.seats[s].colour = s;
    mirror_game_state.lots[5].owner = SEAT_NONE;
    for (LotState& lot : mirror_game_state.lots) lot.owner = SEAT_NONE;
    option_effects = 1;
    scene_hop_current = -1;
    display_board = 0;
    render_settings[1] = 0;  // no board mesh to load without a display
    mouse_button_down[0] = mouse_button_down[1] = mouse_button_down[2] = 0;
    GAME_SeedPresentRandom(7);
    UDBOARD_Init();
    board_3d_enabled = 1;
  }
  void TearDown() override {
    mouse_button_down[0] = mouse_button_down[1] = 0;
    board_3d_enabled = 0;
    board_3d_shown = 0;
    screen_mode = SCREEN_INTRO;
    follow_camera_active = 0;
    mirror_game_state = GameState{};
  }
  // Runs the advance hook one tick at a time up to `tick`.
  static void AdvanceTo(std::uint32_t tick) {
    while (timers_clock.load() < tick) {
      timers_clock = timers_clock.load() + 1;
      UDBOARD_Advance(1);
    }
  }
  // The board mode with the mesh shown and the camera resting at a preset.
  static void RestAt(int preset) {
    screen_mode = SCREEN_BOARD;
    board_3d_shown = 1;
    board_view_layout = 0;
    const CameraPose p = UDPATH_PresetPose(preset);
    camera_path.start_position = camera_path.end_position = camera_path.current_position = p.position;
    camera_path.start_direction = camera_path.end_direction = camera_path.current_direction = p.direction;
    camera_path.start_up = camera_path.end_up = camera_path.current_up = p.up;
    camera_path.position_mode = MOTION_POSITION_LINEAR;
    camera_path.orientation_mode = MOTION_ORIENT_LERP;
    camera_path.progress_override = -1;
    camera_path.start_tick = camera_path.now_tick = camera_path.end_tick = static_cast<std::int32_t>(timers_clock);
    current_camera_preset = last_camera_preset = preset;
    camera_drift_allowed = camera_drifting = camera_pending = 0;
    last_input_tick = static_cast<std::int32_t>(timers_clock);
  }
  static void Drag(int x, int y, int dx, int dy) {
    LE_QUEUE_MessageRecord m;
    m.type = UIMSG_MOUSE_MOVE;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    m.c = static_cast<std::uint32_t>(dx);
    m.d = static_cast<std::uint32_t>(dy);
    UDBOARD_HandleEvent(&m);
  }
  static float HorizontalAngle(const Vector3& p) { return std::atan2(p.x - kCentre.x, p.z - kCentre.z); }

  Restore<std::uint8_t[2]> settings{render_settings};
  Restore<std::int32_t> effects{option_effects};
};

TEST_F(BoardView, PresetOfTheCurrentSeatsSquare) {
  const struct {
    int square, preset;
  } cases[] = {{0, 27}, {3, 27}, {4, 28}, {9, 29}, {10, 30}, {39, 38}, {40, 30}, {41, 30}};
  for (const auto& c : cases) {
    mirror_game_state.current_seat = 1;
    mirror_game_state.seats[1].square = c.square;
    EXPECT_EQ(UDBOARD_GetCameraPreset(0, 0), c.preset) << c.square;
  }
  EXPECT_EQ(UDBOARD_GetCameraPreset(1, 1), 16);
  current_camera_preset = 9;
  EXPECT_EQ(UDBOARD_GetCameraPreset(2, 2), 9);
}

TEST_F(BoardView, ModesTakeEffectAtTheNextUpdate) {
  const struct {
    int mode, layout;
    LE_DATA_DataId background;
    int tabs;
  } cases[] = {{SCREEN_BOARD, 0, 0, 0},           {SCREEN_STATUS_PANEL, 1, 0, 0},  {SCREEN_TRADE, 2, 0, 0},
               {SCREEN_GAME_MENU, 3, 0x30002, 1}, {SCREEN_AUCTION, 3, 0x30000, 0}, {SCREEN_RULES_SETUP, 3, 0x30002, 0},
               {SCREEN_FRONT_END, 3, 0x50003, 1}, {SCREEN_INTRO, 3, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const int before = board_view_layout;
    EXPECT_EQ(UDBOARD_SetScreenMode(c.mode), c.mode);
    EXPECT_EQ(board_view_layout, before);  // nothing happens at the call
    UDBOARD_Update();
    EXPECT_EQ(board_view_layout, c.layout);
    EXPECT_EQ(board_background_element, c.background);
    EXPECT_EQ(menu_tabs_available, c.tabs);
    EXPECT_EQ(last_screen_mode, c.mode);
    EXPECT_EQ(board_3d_shown, c.mode == SCREEN_BOARD || c.mode == SCREEN_STATUS_PANEL || c.mode == SCREEN_TRADE);
  }
}

TEST_F(BoardView, AChangeDuringAMoveWaitsAndKeepsItsFullLength) {
  RestAt(1);
  timers_clock = 0;
  RestAt(1);
  UDBOARD_StartCameraMove(15);
  EXPECT_EQ(camera_pending, 1);
  UDBOARD_Advance(1);  // adopted at once: the camera rests
  EXPECT_EQ(camera_pending, 0);
  EXPECT_EQ(camera_path.end_tick, 75);
  AdvanceTo(40);
  UDBOARD_StartCameraMove(4);
  AdvanceTo(74);
  EXPECT_EQ(camera_pending, 1);
  AdvanceTo(75);
  EXPECT_EQ(camera_pending, 0);
  EXPECT_EQ(camera_path.start_tick, 75);
  EXPECT_EQ(camera_path.end_tick, 150);
  const CameraPose corner = UDPATH_PresetPose(15), close = UDPATH_PresetPose(4);
  EXPECT_FLOAT_EQ(camera_path.start_position.x, corner.position.x);
  AdvanceTo(150);
  EXPECT_FLOAT_EQ(camera_path.current_position.x, close.position.x);
  EXPECT_FLOAT_EQ(camera_path.current_position.z, close.position.z);
}

TEST_F(BoardView, AFixedCameraDropsMovesUnlessAskedBack) {
  for (int asked : {0, 1}) {
    SCOPED_TRACE(asked);
    RestAt(15);
    camera_fixed = 1;
    camera_return_requested = asked;
    UDBOARD_StartCameraMove(30);
    AdvanceTo(timers_clock + 1);
    EXPECT_EQ(camera_pending, 0);
    EXPECT_EQ(camera_return_requested, 0);
    AdvanceTo(timers_clock + 80);
    EXPECT_EQ(camera_path.current_position == UDPATH_PresetPose(asked ? 30 : 15).position, 1);
    camera_fixed = 0;
  }
}

TEST_F(BoardView, WithoutThe3DBoardAMoveEndsAtOnce) {
  RestAt(15);
  board_3d_shown = 0;
  UDBOARD_StartCameraMove(27);
  EXPECT_EQ(camera_pending, 0);
  EXPECT_EQ(camera_path.current_position == UDPATH_PresetPose(27).position, 1);
  // Presets outside the table are refused.
  UDBOARD_StartCameraMove(39);
  UDBOARD_StartCameraMove(-1);
  EXPECT_EQ(camera_path.current_position == UDPATH_PresetPose(27).position, 1);
}

TEST_F(BoardView, AnAdoptedMoveEndsInOneExcursionBackToItsPreset) {
  RestAt(1);
  current_camera_preset = 15;
  UDBOARD_StartCameraMove(15);
  const std::uint32_t t0 = timers_clock;
  AdvanceTo(t0 + 1);
  AdvanceTo(t0 + 76);
  ASSERT_EQ(camera_drifting, 1);
  EXPECT_EQ(camera_drift_allowed, 0);
  EXPECT_EQ(camera_path.position_mode, MOTION_POSITION_BEZIER);
  EXPECT_EQ(camera_path.end_tick - camera_path.start_tick, 100);
  const float b = 0.08f * 143;  // the preset's eye height
  for (float v : {camera_drift_offset.x, camera_drift_offset.y, camera_drift_offset.z}) {
    EXPECT_GE(v, -b / 2);
    EXPECT_LE(v, b / 2);
  }
  EXPECT_GE(camera_drift_offset.x + camera_drift_offset.y + camera_drift_offset.z + 1.5f * b, b - 0.001f);
  AdvanceTo(camera_path.end_tick);
  const Vector3 rest = UDPATH_PresetPose(15).position;
  EXPECT_NEAR(camera_path.current_position.x, rest.x, 1e-3);
  EXPECT_NEAR(camera_path.current_position.z, rest.z, 1e-3);
  AdvanceTo(timers_clock + 300);
  EXPECT_EQ(camera_path.end_tick, camera_path.now_tick);  // one excursion, then rest
  EXPECT_EQ(camera_drifting, 1);
}

TEST_F(BoardView, TheWanderWaitsForIdleTimeOnTheShown3DBoard) {
  const struct {
    const char* name;
    int shown, fixed, starts;
  } cases[] = {{"shown", 1, 0, 1}, {"hidden", 0, 0, 0}, {"fixed", 1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestAt(15);
    board_3d_shown = c.shown;
    camera_fixed = c.fixed;
    camera_wandering = 0;
    const std::int32_t idle_from = last_input_tick;
    AdvanceTo(static_cast<std::uint32_t>(idle_from + 5400));
    EXPECT_EQ(camera_wandering, 0);
    AdvanceTo(static_cast<std::uint32_t>(idle_from + 5401));
    EXPECT_EQ(camera_wandering, c.starts);
    camera_fixed = 0;
    camera_wandering = 0;
  }
}

TEST_F(BoardView, TheWanderStepsThroughEveryPresetAndReturns) {
  RestAt(15);
  const std::int32_t idle_from = last_input_tick;
  AdvanceTo(static_cast<std::uint32_t>(idle_from + 5401));
  ASSERT_EQ(camera_wandering, 1);
  EXPECT_EQ(wander_start_preset, 15);
  EXPECT_GE(wander_interval, 51);
  EXPECT_LE(wander_interval, 118);
  // Input ends it with a move back to the preset it started from.
  AdvanceTo(timers_clock + 3 * static_cast<std::uint32_t>(wander_interval));
  EXPECT_NE(wander_preset, 15);
  last_input_tick = static_cast<std::int32_t>(timers_clock);
  AdvanceTo(timers_clock + 1);
  EXPECT_EQ(camera_wandering, 0);
  AdvanceTo(timers_clock + static_cast<std::uint32_t>(wander_interval));
  EXPECT_EQ(camera_path.current_position == UDPATH_PresetPose(15).position, 1);
  // Left alone, one full cycle and a step, then it stops by itself.
  RestAt(15);
  AdvanceTo(timers_clock + 5401);
  ASSERT_EQ(camera_wandering, 1);
  AdvanceTo(timers_clock + 40 * 118 + 200);
  EXPECT_EQ(camera_wandering, 0);
}

// Left alone, the wander visits every preset once round and one step more,
// from any preset it starts at, and comes back to it.
TEST_F(BoardView, TheWanderVisitsEveryPresetOnceRoundFromAnyStart) {
  for (int start : {15, 38, 0}) {
    SCOPED_TRACE(start);
    RestAt(start);
    AdvanceTo(timers_clock + 5401);
    ASSERT_EQ(camera_wandering, 1);
    // The first step may come in the tick the wander starts.
    std::vector<int> visited;
    if (wander_preset != start) visited.push_back(wander_preset);
    int last = wander_preset;
    for (int t = 0; t < 41 * 118 + 200 && camera_wandering; ++t) {
      AdvanceTo(timers_clock + 1);
      if (camera_wandering && wander_preset != last) visited.push_back(last = wander_preset);
    }
    EXPECT_EQ(camera_wandering, 0);
    ASSERT_EQ(visited.size(), static_cast<std::size_t>(CAMERA_PRESET_COUNT + 1)) << "one cycle and a step";
    for (std::size_t i = 0; i < visited.size(); ++i)
      EXPECT_EQ(visited[i], static_cast<int>((start + 1 + i) % CAMERA_PRESET_COUNT)) << i;
    AdvanceTo(timers_clock + 120);
    EXPECT_EQ(camera_path.current_position == UDPATH_PresetPose(start).position, 1) << "back where it started";
  }
}

// A move to a preset ends in an excursion, but never at the top view.
TEST_F(BoardView, NoExcursionAtTheTopView) {
  for (int preset : {0, 1}) {
    SCOPED_TRACE(preset);
    RestAt(2);
    current_camera_preset = preset;
    UDBOARD_StartCameraMove(preset);
    AdvanceTo(timers_clock + 80);
    EXPECT_EQ(camera_drifting, preset != 0);
  }
}

TEST_F(BoardView, TheWanderIntervalIsInItsRange) {
  int low = 1000, high = 0;
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    GAME_SeedPresentRandom(seed);
    RestAt(15);
    wander_interval = 0;
    camera_wandering = 0;
    last_input_tick -= 5401;
    UDBOARD_Advance(1);
    low = std::min(low, static_cast<int>(wander_interval));
    high = std::max(high, static_cast<int>(wander_interval));
    camera_wandering = 0;
  }
  EXPECT_GE(low, 51);
  EXPECT_LE(high, 118);
  EXPECT_LT(low, 60);
  EXPECT_GT(high, 110);
}

TEST_F(BoardView, ATemporaryViewReturnsAfterItsTicksUnlessThePresetChanged) {
  for (int changed : {0, 1}) {
    SCOPED_TRACE(changed);
    RestAt(7);
    temp_view_state = 2;
    temp_view_preset = 7;
    temp_view_return_preset = 15;
    temp_view_since = static_cast<std::int32_t>(timers_clock);
    if (changed) current_camera_preset = 9;
    AdvanceTo(static_cast<std::uint32_t>(temp_view_since + 300));
    EXPECT_EQ(temp_view_state, 2);
    AdvanceTo(static_cast<std::uint32_t>(temp_view_since + 301));
    EXPECT_EQ(temp_view_state, 0);
    EXPECT_EQ(current_camera_preset, changed ? 9 : 15);
  }
}

// A house or hotel built or sold cuts to the square's close view when the
// camera is free for it; a mortgage only follows a close view already shown.
TEST_F(BoardView, PropertyEventsCutToTheSquaresCloseView) {
  enum Busy { kNone, kMoving, kDrifting, kFixed, kWandering, kSteered };
  const struct {
    const char* name;
    int kind;
    bool showing;  // a close view already shows
    Busy busy;
    bool cut;
  } cases[] = {
      {"house built", 0, false, kNone, true},
      {"house sold", 1, false, kNone, true},
      {"mortgaged", 2, false, kNone, false},
      {"paid off", 3, false, kNone, false},
      {"mortgaged after a house", 2, true, kNone, true},
      {"during a move", 0, false, kMoving, false},
      {"while drifting", 0, false, kDrifting, true},
      {"camera fixed", 0, false, kFixed, false},
      {"wandering", 1, false, kWandering, false},
      {"steered", 0, false, kSteered, false},
      {"a view shows, moving", 0, true, kMoving, true},
  };
  constexpr int kSquare = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestAt(15);
    temp_view_state = c.showing ? 2 : 0;
    temp_view_return_preset = c.showing ? 27 : 0;
    if (c.busy == kMoving) camera_path.end_tick = camera_path.now_tick + 40;
    camera_drifting = c.busy == kDrifting;
    camera_fixed = c.busy == kFixed;
    camera_wandering = c.busy == kWandering;
    camera_user_control = c.busy == kSteered;
    UDBOARD_PropertyCameraCut(kSquare, c.kind);
    EXPECT_EQ(current_camera_preset, c.cut ? UDSCENE_GetCloseCamera(kSquare) : 15);
    if (c.cut) {
      EXPECT_EQ(temp_view_state, 1);
      EXPECT_EQ(temp_view_preset, UDSCENE_GetCloseCamera(kSquare));
      EXPECT_EQ(temp_view_since, static_cast<std::int32_t>(timers_clock));
      EXPECT_EQ(temp_view_return_preset, c.showing ? 27 : 15) << "back to where it was before the first cut";
    }
    camera_fixed = camera_wandering = camera_user_control = camera_drifting = 0;
    temp_view_state = 0;
  }
}

TEST_F(BoardView, TheFollowCameraHoldsThePresetForItsTime) {
  RestAt(15);
  board_3d_shown = 0;
  follow_camera_active = 1;
  follow_camera_since = static_cast<std::int32_t>(timers_clock) - 1199;
  UDBOARD_MoveToCameraPreset(30);
  EXPECT_EQ(camera_path.current_position == UDPATH_PresetPose(15).position, 1);
  follow_camera_since -= 1;
  UDBOARD_MoveToCameraPreset(30);
  EXPECT_EQ(follow_camera_active, 0);
  EXPECT_EQ(camera_path.current_position == UDPATH_PresetPose(30).position, 1);
}

TEST_F(BoardView, DragsOrbitZoomAndTiltWithinTheirClamps) {
  const float third = 1.0f / 300 * BOARD_PI;
  const struct {
    const char* name;
    int dx, dy, tilt;
    float turn;  // expected change of the horizontal angle
  } orbit[] = {{"step 40", 40, 0, 0, 40 * third},
               {"step 45 as 50", 45, 0, 0, 50 * third},
               {"step 50", 50, 0, 0, 50 * third},
               {"step -45 as -50", -45, 0, 0, -50 * third},
               {"step 7", 7, 0, 0, 7 * third}};
  for (const auto& c : orbit) {
    SCOPED_TRACE(c.name);
    RestAt(1);
    const float before = HorizontalAngle(camera_path.end_position);
    mouse_button_down[0] = 1;
    Drag(400, 200, c.dx, c.dy);
    EXPECT_EQ(camera_user_control, 1);
    EXPECT_NEAR(std::remainder(HorizontalAngle(camera_path.end_position) - before, 2 * BOARD_PI), c.turn, 1e-4);
    camera_user_control = 0;
  }
  // Zoom: the distance from the centre stops at 100 and 1200.
  for (int dy : {-42, 42}) {
    RestAt(1);
    mouse_button_down[0] = 1;
    for (int i = 0; i < 200; ++i) Drag(400, 200, 0, dy);
    const float distance = (camera_path.end_position - kCentre).Magnitude();
    EXPECT_NEAR(distance, dy < 0 ? 100.0f : 1200.0f, 0.01f) << dy;
    camera_user_control = 0;
  }
  // Tilt: the height over the centre stays below 0.98 of the distance, and
  // the eye stays 20 over the board's surface (the centre is 10 over it).
  for (int dy : {-50, 50}) {
    RestAt(1);
    mouse_button_down[0] = mouse_button_down[1] = 1;
    const float length = (camera_path.end_position - kCentre).Magnitude();
    for (int i = 0; i < 200; ++i) Drag(400, 200, 0, dy);
    const Vector3 offset = camera_path.end_position - kCentre;
    EXPECT_NEAR(offset.Magnitude(), length, 0.05f);
    EXPECT_LE(offset.y, 0.98f * length + 0.05f);
    EXPECT_NEAR(offset.y, dy < 0 ? 10.0f : 0.98f * length, 0.5f) << dy;
    mouse_button_down[1] = 0;
    camera_user_control = 0;
  }
  // Tilted to the lowest at the nearest zoom, then zoomed all the way out and
  // in again: the eye never goes under the board.
  RestAt(1);
  mouse_button_down[0] = 1;
  for (int i = 0; i < 200; ++i) Drag(400, 200, 0, -42);
  mouse_button_down[1] = 1;
  for (int i = 0; i < 200; ++i) Drag(400, 200, 0, -50);
  mouse_button_down[1] = 0;
  float lowest = camera_path.end_position.y;
  for (int dy : {42, -42})
    for (int i = 0; i < 100; ++i) {
      Drag(400, 200, 0, dy);
      lowest = std::min(lowest, camera_path.end_position.y);
    }
  EXPECT_GE(lowest, 20.0f - 0.01f);
  EXPECT_NEAR((camera_path.end_position - kCentre).Magnitude(), 100.0f, 0.05f);
  camera_user_control = 0;
}

TEST_F(BoardView, DragsAreTakenInsideTheViewInLayoutUnits) {
  const struct {
    int layout, x, y, taken;
  } cases[] = {{0, 0, 0, 1},     {0, 800, 450, 1}, {0, 801, 200, 0}, {0, 400, 451, 0}, {1, 400, 225, 1},
               {1, 401, 100, 0}, {2, 199, 100, 0}, {2, 600, 0, 1},   {3, 0, 0, 0}};
  const Restore<int> wide(grafix_render_width, 1600);  // a larger surface changes nothing
  for (const auto& c : cases) {
    RestAt(1);
    board_view_layout = c.layout;
    mouse_button_down[0] = 1;
    Drag(c.x, c.y, 10, 0);
    EXPECT_EQ(camera_user_control, c.taken) << c.layout << " " << c.x << "," << c.y;
    camera_user_control = 0;
  }
  // Without the button, with the 3D board hidden, or while a move runs: no drag.
  RestAt(1);
  mouse_button_down[0] = 0;
  Drag(400, 200, 10, 0);
  EXPECT_EQ(camera_user_control, 0);
  mouse_button_down[0] = 1;
  board_3d_shown = 0;
  Drag(400, 200, 10, 0);
  EXPECT_EQ(camera_user_control, 0);
  RestAt(1);
  camera_path.end_tick += 75;
  Drag(400, 200, 10, 0);
  EXPECT_EQ(camera_user_control, 0);
}

TEST_F(BoardView, TheUsersControlLapsesAfterItsTicks) {
  RestAt(1);
  mouse_button_down[0] = 1;
  Drag(400, 200, 10, 0);
  ASSERT_EQ(camera_user_control, 1);
  mouse_button_down[0] = 0;
  LE_QUEUE_MessageRecord timer;
  timer.type = UIMSG_TIMER;
  timers_clock = timers_clock + 1200;
  UDBOARD_HandleEvent(&timer);
  EXPECT_EQ(camera_user_control, 1);
  timers_clock = timers_clock + 1;
  UDBOARD_HandleEvent(&timer);
  EXPECT_EQ(camera_user_control, 0);
  EXPECT_EQ(camera_refresh_pending, 1);
  EXPECT_EQ(camera_refresh_ready, 1);
  // The next update goes back to the preset and clears the request.
  UDBOARD_Update();
  EXPECT_EQ(camera_refresh_pending, 0);
  EXPECT_EQ(camera_pending, 1);
}

TEST_F(BoardView, EffectsSwitchTheLightsAndTheAmbientLevel) {
  RestAt(15);
  for (int effects_on : {1, 0, 1}) {
    option_effects = effects_on;
    AdvanceTo(timers_clock + 1);
    EXPECT_EQ(light0_on, effects_on);
    EXPECT_EQ(light1_on, effects_on);
    EXPECT_EQ(spot_on, effects_on);
    EXPECT_EQ(ambient_is_plain, 1 - effects_on);
  }
  // Without the 3D board the lights go out and the plain level is set.
  board_3d_enabled = 0;
  AdvanceTo(timers_clock + 1);
  EXPECT_EQ(light0_on + light1_on + spot_on, 0);
  EXPECT_EQ(ambient_is_plain, 1);
}

TEST_F(BoardView, TheIdleSpotlightSweepsWithinTheBoard) {
  RestAt(15);
  AdvanceTo(timers_clock + 1);
  last_input_tick -= 1501;
  float low_x = 1000, high_x = -1000;
  Vector3 before = spot_path.end_position;
  for (int i = 0; i < 400; ++i) {
    timers_clock = timers_clock + 1;
    UDBOARD_Advance(1);
    const Vector3& p = spot_path.end_position;
    EXPECT_LE(std::fabs(p.x - before.x), 3.0f);
    EXPECT_LE(std::fabs(p.z - before.z), 3.0f);
    EXPECT_NE(p.x, before.x);
    before = p;
    ASSERT_GE(p.x, 0.0f);
    ASSERT_LE(p.x, 420.0f);
    ASSERT_GE(p.z, 0.0f);
    ASSERT_LE(p.z, 420.0f);
    low_x = std::min(low_x, p.x);
    high_x = std::max(high_x, p.x);
  }
  EXPECT_EQ(high_x, 420.0f);
  EXPECT_LT(low_x, 3.0f);
}

// The sweep moves the light, not the geometry: the board is relit a step at
// a time, each step where the sweep is then, and the first input after it
// lights the spot where it stands at once.
TEST_F(BoardView, TheIdleSweepRelightsTheBoardInStepsThatFollowIt) {
  RestAt(15);
  AdvanceTo(timers_clock + 1);
  last_input_tick -= 1501;
  AdvanceTo(timers_clock + 12);  // the sweep under way
  int relit = 0;
  std::int32_t last_lit = spot_lit_tick;
  for (int i = 0; i < 240; ++i) {
    timers_clock = timers_clock + 1;
    UDBOARD_Advance(1);
    if (spot_lit_tick != last_lit) {
      ++relit;
      EXPECT_GE(spot_lit_tick - last_lit, 6) << "relit at tick " << spot_lit_tick;
      last_lit = spot_lit_tick;
    }
    // Never further from the sweep than its steps go.
    const Vector3 at = spot_path.current_position + Vector3{0, 200, 0};
    EXPECT_LE(std::fabs(spot_lit_position.x - at.x), 6 * 3.0f + 1e-3f);
    EXPECT_LE(std::fabs(spot_lit_position.z - at.z), 6 * 3.0f + 1e-3f);
  }
  EXPECT_GE(relit, 240 / 6 - 1);
  EXPECT_LE(relit, 240 / 6);
  // An input ends the sweep; the glide back is lit where it is every tick.
  last_input_tick = static_cast<std::int32_t>(timers_clock);
  mirror_game_state.current_seat = 0;
  mirror_game_state.seats[0].square = 25;
  for (int i = 0; i < 20; ++i) {
    timers_clock = timers_clock + 1;
    UDBOARD_Advance(1);
    const Vector3 at = spot_path.current_position + Vector3{0, 200, 0};
    EXPECT_TRUE(spot_lit_position == at) << "tick " << i;
  }
}

TEST_F(BoardView, TheSpotlightGlidesToTheSeatAndFadesToItsColour) {
  RestAt(15);
  mirror_game_state.current_seat = 0;
  mirror_game_state.seats[0].square = 25;
  AdvanceTo(timers_clock + 400);
  const BoardSpot edge = UDSCENE_GetSquareEdgePoint(25);
  EXPECT_NEAR(spot_path.current_position.x, edge.x, 1e-3);
  EXPECT_NEAR(spot_path.current_position.z, edge.z, 1e-3);
  EXPECT_FLOAT_EQ(spot_colour.r, 0.75f);
  EXPECT_FLOAT_EQ(spot_colour.b, 0.0f);
  // The turn passes to blue: red fades out and blue in over about 250 ticks.
  mirror_game_state.current_seat = 1;
  int ticks = 0;
  while (!(spot_colour.r == 0 && spot_colour.b == 0.75f) && ticks < 1000) {
    timers_clock = timers_clock + 1;
    last_input_tick = static_cast<std::int32_t>(timers_clock);
    UDBOARD_Advance(1);
    ++ticks;
  }
  EXPECT_GE(ticks, 245);
  EXPECT_LE(ticks, 255);
}

TEST_F(BoardView, MarkerItems) {
  mirror_game_state.seats[1].colour = 2;
  const struct {
    const char* name;
    int square, owner, mortgaged, preset, three_d;
    LE_DATA_DataId id;
  } cases[] = {
      {"2D", 5, 1, 0, 15, 0, 0x6035A + 2520 + 12 + 2},
      {"2D mortgaged", 5, 1, 1, 15, 0, 0x70000 + 2534},
      {"3D", 5, 1, 0, 15, 1, 0x800F1},
      {"3D mortgaged", 5, 1, 1, 15, 1, 0x800EB},
      {"last lot, last preset", 39, 1, 0, 38, 0, 0x6035A + 168 * 38 + 6 * 27 + 2},
      {"a corner", 0, 1, 0, 15, 1, 0},
      {"the jail cell", 40, 1, 0, 15, 1, 0},
      {"off the board", 41, 1, 0, 15, 1, 0},
      {"nobody", 5, SEAT_NONE, 0, 15, 1, 0},
      {"the bank", 5, SEAT_HOST, 0, 15, 1, 0},
      {"a seat outside the game", 5, 4, 0, 15, 1, 0},
      {"a preset outside the table", 5, 1, 0, 39, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UDBOARD_MarkerId(c.square, c.owner, c.mortgaged, c.preset, c.three_d), c.id) << c.name;
  mirror_game_state.seats[1].colour = 6;
  EXPECT_EQ(UDBOARD_MarkerId(5, 1, 0, 15, 1), 0u);
}

TEST_F(BoardView, MarkersFollowTheModeAnd3DState) {
  mirror_game_state.lots[5].owner = 1;
  const struct {
    int mode, enabled;
    LE_DATA_DataId id;
  } cases[] = {{SCREEN_BOARD, 1, 0x800F0},
               {SCREEN_STATUS_PANEL, 0, 0x800F0},
               {SCREEN_TRADE, 0, 0x800F0},
               {SCREEN_GAME_MENU, 1, 0},
               {SCREEN_AUCTION, 1, 0}};
  for (const auto& c : cases) {
    board_3d_enabled = c.enabled;
    UDBOARD_SetScreenMode(c.mode);
    UDBOARD_Update();
    EXPECT_EQ(ownership_marker_elements[5], c.id) << c.mode;
    EXPECT_EQ(ownership_marker_elements[6], 0u);
  }
  // Mortgaged: the item changes; sold: it goes.
  board_3d_enabled = 1;
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  mirror_game_state.lots[5].mortgaged = 1;
  UDBOARD_Update();
  EXPECT_EQ(ownership_marker_elements[5], 0x800EAu);
  mirror_game_state.lots[5].owner = SEAT_NONE;
  UDBOARD_Update();
  EXPECT_EQ(ownership_marker_elements[5], 0u);
}

TEST_F(BoardView, ViewItems) {
  display_board = 3;
  EXPECT_EQ(UDBOARD_FullViewId(5), 0x60000u + 122);
  EXPECT_EQ(UDBOARD_HalfViewId(5), 0x60000u + 429 + 122);
  display_board = 0;
  EXPECT_EQ(UDBOARD_FullViewId(38), 0x60026u);
  EXPECT_EQ(UDBOARD_FullViewId(39), 0u);
  // A custom board: its own full-size views, board 0's half-size ones.
  display_board = -1;
  custom_board_views[5] = 0x100007;
  EXPECT_EQ(UDBOARD_FullViewId(5), 0x100007u);
  EXPECT_EQ(UDBOARD_HalfViewId(5), 0x60000u + 429 + 5);
  display_board = 0;
}

TEST_F(BoardView, ViewSlotsAreReusedByLeastRecentUse) {
  screen_mode = SCREEN_BOARD;
  const int views[] = {3, 8, 15, 27, 30};
  for (int v : views) {
    timers_clock = timers_clock + 10;
    UDBOARD_SelectBoardView(v);
  }
  // The fifth view took the oldest slot, the first view's.
  EXPECT_EQ(board_view_slots[0].view, 30);
  EXPECT_EQ(board_view_slot, 0);
  // Going back to one of the last four reuses its slot as it is.
  timers_clock = timers_clock + 10;
  UDBOARD_SelectBoardView(15);
  EXPECT_EQ(board_view_slot, 2);
  EXPECT_EQ(board_view_slots[2].last_use, static_cast<std::int32_t>(timers_clock));
  // The first view again redraws into the now oldest slot (8's).
  timers_clock = timers_clock + 10;
  UDBOARD_SelectBoardView(3);
  EXPECT_EQ(board_view_slot, 1);
  EXPECT_EQ(board_view_slots[1].view, 3);
  const int held[BOARD_VIEW_SLOTS] = {30, 3, 15, 27};
  for (int i = 0; i < BOARD_VIEW_SLOTS; ++i) EXPECT_EQ(board_view_slots[i].view, held[i]) << i;
  UDSCENE_Reset();
  for (const BoardViewSlot& s : board_view_slots) EXPECT_EQ(s.view, -1);
}

// A slot holds a view of one board: the same view on another board is drawn
// afresh, and the first board's slot is found again when it comes back.
TEST_F(BoardView, ViewSlotsAreKeptByBoard) {
  screen_mode = SCREEN_BOARD;
  display_board = 0;
  timers_clock = timers_clock + 10;
  UDBOARD_SelectBoardView(15);
  const int first = board_view_slot;
  display_board = 3;
  timers_clock = timers_clock + 10;
  UDBOARD_SelectBoardView(15);
  EXPECT_NE(board_view_slot, first) << "the other board's view is not the old picture";
  EXPECT_EQ(board_view_slots[board_view_slot].board, 3);
  display_board = 0;
  timers_clock = timers_clock + 10;
  UDBOARD_SelectBoardView(15);
  EXPECT_EQ(board_view_slot, first);
}

TEST_F(BoardView, WithThe3DBoardOffThePresetsViewIsTheBackground) {
  board_3d_enabled = 0;
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  current_camera_preset = 15;
  UDBOARD_Update();
  EXPECT_EQ(board_3d_shown, 0);
  EXPECT_EQ(board_view_slots[board_view_slot].view, 15);
  EXPECT_EQ(board_background_element, board_view_slots[board_view_slot].bitmap);
  current_camera_preset = 27;
  UDBOARD_Update();
  EXPECT_EQ(board_view_slots[board_view_slot].view, 27);
  UDBOARD_SetScreenMode(SCREEN_STATUS_PANEL);
  UDBOARD_Update();
  EXPECT_EQ(board_background_element, board_view_half);
}

}  // namespace
