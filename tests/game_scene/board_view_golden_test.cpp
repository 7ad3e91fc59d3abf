// The board view drawn through the running sequencer and the real renderers
// at 800 x 600: the screen modes, camera presets, markers, the spotlight in
// the players' colours and the 2D board view with its markers.
#include <fstream>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PC3D/Rend3D.h"
#include "PC3D/board_fixture.h"
#include "PC3D/items_fixture.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/scene/UDBUILDINGS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDUTILS.h"
#include "restore.h"
#include "tests/golden.h"
#include "tools/datawriter/DataWriter.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TokenMoves.h"

namespace {

constexpr std::uint16_t kMarkerLot = 2;  // square 5
constexpr int kPreset2D = 15;
constexpr int kTokens[2] = {3, 7};  // of seats 0 and 1
const datawriter::Bytes red = datawriter::Bmp24(40, 20, 0xFF0000);

// A display with the board, tokens and 3D markers as items of group 8, a 2D
// view of preset 15 and two 2D markers on it in groups 6 and 7, renderers 0
// and 2 (2D) and 1 (3D) as the game sets them up, and a game of two seats.
class BoardViewPictures : public MeshItemsTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    static const std::vector<std::uint8_t> board = meshtest::Board(3);
    std::vector<datawriter::Item> models(UDSCENE_TokenSequence(kTokens[1], SCENE_SEQ_RESTING) - 0x80000 + 1);
    models[3] = {16, board};
    models[4] = {16, meshwriter::HotelModel()};
    models[5] = {16, meshwriter::HouseModel()};
    for (int t = 0; t < 11; ++t) models[6 + t] = {16, meshwriter::TokenModel(t)};
    for (int t : kTokens)
      models[UDSCENE_TokenSequence(t, SCENE_SEQ_RESTING) - 0x80000] = {
          12, tokenmoves::TokenMoveSequence(t, SCENE_SEQ_RESTING)};
    for (int c = 0; c < 6; ++c) {
      models[0xE9 + c] = {16, meshwriter::OwnerMarkerModel(c, true)};
      models[0xEF + c] = {16, meshwriter::OwnerMarkerModel(c, false)};
    }
    // The engine's graphics over the 3D layer's display, as the game starts them.
    meshtest::MeshTest::Reset();
    StartSequencerSystems();
    main_window = window;
    grafix_window_rect = plat::Rect{0, 0, 800, 600};
    PC3DInstallEngineHooks();
    ASSERT_EQ(LE_GRAFIX_InitSystem(800, 600, 1, 0, 2, 28, 0, 0), 1);
    LI_REND3D_InitSystem();
    OpenGroup("m.dat", models, 8);
    // The 2D view: bands across a plain ground; markers with signed offsets.
    std::vector<datawriter::Item> views(0x35A + 168 * kPreset2D + 6 * kMarkerLot + 6);
    views[kPreset2D] = {3, datawriter::UapPicture(datawriter::PatternPicture(800, 450))};
    const std::uint32_t marker_item = 0x35A + 168 * kPreset2D + 6 * kMarkerLot;
    views[marker_item + 0] = {3, datawriter::Uap(24, 16, 0xFF2020, 120, 300)};
    std::vector<datawriter::Item> mortgaged(168 * kPreset2D + 6 * 27 + 6);
    mortgaged[168 * kPreset2D + 6 * 27 + 1] = {3, datawriter::Uap(24, 16, 0x2020FF, -6, 420)};
    OpenGroup("v.dat", views, 6);
    OpenGroup("w.dat", mortgaged, 7);

    LI_REND2D_InitSystem();
    for (int n : {0, 2})
      ASSERT_EQ(LE_REND2D_InitRenderer(n, 400, 300, 0.0f, 1.0f, 0, 0, 800, 600, 1000, 1, &grafix_render_surface,
                                       &grafix_primary_surface, 7),
                1);
    ASSERT_EQ(LE_REND3D_InitRenderer(1, 0, 0, 800, 450, &grafix_render_surface, &grafix_primary_surface, 7), 1);
    LE_SEQNCR_SetDefaultRenderers(14);

    render_settings[0] = 0;
    render_settings[1] = UDUTILS_USE_3D_BOARD;
    display_board = 0;
    option_effects = 1;
    scene_hop_current = -1;
    mirror_game_state = GameState{};
    mirror_game_state.seat_count = 2;
    for (LotState& lot : mirror_game_state.lots) lot.owner = SEAT_NONE;
    const int squares[2] = {5, 39};
    for (int s = 0; s < 2; ++s) {
      mirror_game_state.seats[s].colour = s;
      mirror_game_state.seats[s].square = squares[s];
      mirror_game_state.seats[s].token = kTokens[s];
    }
    mirror_game_state.lots[5].owner = 0;   // owned
    mirror_game_state.lots[39].owner = 1;  // mortgaged
    mirror_game_state.lots[39].mortgaged = 1;
    mirror_game_state.current_seat = 0;
    GAME_SeedPresentRandom(3);
    timers_clock = 100;
    UDBOARD_Init();
    ASSERT_EQ(board_3d_enabled, 1);
    // The scene's resting tokens, each alone on its square.
    UDSCENE_UseEngineSequencer();
    UDSCENE_Reset();
    UDSCENE_PlaceTokensForNewGame();
    ForgetRestingTokens();
  }
  // What tests before this one left is not in this sequencer.
  static void ForgetRestingTokens() {
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      resting_token_elements[s] = 0;
      resting_token_poses[s] = token_pose_cache[s] = {};
    }
  }
  void TearDown() override {
    UDBOARD_SetScreenMode(SCREEN_INTRO);
    UDBOARD_Update();
    UDSCENE_UpdateTokens();
    UDSCENE_Reset();
    ForgetRestingTokens();
    UDBOARD_Shutdown();
    if (board_mesh_element) LE_DATA_Unlock(board_mesh_element);
    board_mesh_element = 0;
    board_3d_shown = 0;
    board_3d_enabled = 0;
    for (BoardViewSlot& s : board_view_slots) s.bitmap = 0;
    board_view_half = 0;
    mirror_game_state = GameState{};
    LI_REND2D_RemoveSystem();
    LI_GRAFIX_RemoveSystem();
    LE_GRAFIX_InstallDisplayHooks(LE_GRAFIX_DisplayHooks{});
    main_window = nullptr;
    StopItems();
    DisplayTest::TearDown();
  }
  void OpenGroup(const char* name, const std::vector<datawriter::Item>& items, std::uint16_t group) {
    const datawriter::Bytes file = datawriter::BuildDataFile(items);
    temp.Write(name, std::string(file.begin(), file.end()));
    ASSERT_TRUE(LE_DATA_InitDatafile((temp.game_path() + name).c_str(), group, 0, nullptr));
  }
  // The game's frames over `ticks` ticks: the advance hooks, the updates,
  // the sequencer's frame.
  static void Play(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      timers_clock = timers_clock + 1;
      UDBOARD_Advance(1);
      UDBOARD_Update();
      UDSCENE_UpdateTokens();
      if (i % 8 == 7 || i == ticks - 1) LE_SEQNCR_RunFrame(1);
    }
  }
  // Shows a mode at a preset, with the camera resting there at the end.
  void Show(int mode, int preset) {
    UDBOARD_SetScreenMode(mode);
    current_camera_preset = preset;
    Play(400);
  }
  static plat::RgbaImage Picture() { return pGlobalData->renderTarget.surface->ToRgba(); }

  Restore<std::uint8_t[2]> settings{render_settings};
  Restore<std::int32_t> effects{option_effects};
};

TEST_F(BoardViewPictures, EachModeLaysOutTheBoard) {
  const struct {
    const char* name;
    int mode;
    plat::Rect view;  // renderer 1's rectangle in pixels of the 800 x 600 surface
  } cases[] = {{"board_view_mode_board", SCREEN_BOARD, {0, 0, 800, 450}},
               {"board_view_mode_status", SCREEN_STATUS_PANEL, {0, 0, 400, 225}},
               {"board_view_mode_trade", SCREEN_TRADE, {200, 0, 600, 225}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.mode, 15);
    EXPECT_TRUE(MatchesGolden(c.name, Picture()));
    const plat::Rect& r = rend3d_renderers[1].screenRect;
    EXPECT_EQ(r.left, c.view.left);
    EXPECT_EQ(r.top, c.view.top);
    EXPECT_EQ(r.right, c.view.right);
    EXPECT_EQ(r.bottom, c.view.bottom);
  }
  // On a wider surface the layout is scaled for the renderer, not in place.
  {
    const Restore<int> wide(grafix_render_width, 1000);
    UDBOARD_Update();
    const plat::Rect& r = rend3d_renderers[1].screenRect;
    LE_SEQNCR_RunFrame(0);
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.right, 750);
    EXPECT_EQ(r.bottom, 281);
    EXPECT_EQ(board_view_rects[2].right, 600);
  }
  UDBOARD_Update();
  LE_SEQNCR_RunFrame(0);
  EXPECT_EQ(rend3d_renderers[1].screenRect.right, 600);
}

TEST_F(BoardViewPictures, CloseHalfSideAndWidePresets) {
  for (int preset : {4, 20, 28}) {
    SCOPED_TRACE(preset);
    Show(SCREEN_BOARD, preset);
    EXPECT_TRUE(MatchesGolden("board_view_preset_" + std::to_string(preset), Picture()));
  }
}

TEST_F(BoardViewPictures, TheSpotlightTakesTheCurrentPlayersColour) {
  for (int seat : {0, 1}) {
    SCOPED_TRACE(seat);
    mirror_game_state.current_seat = static_cast<std::uint8_t>(seat);
    Show(SCREEN_BOARD, 2);
    Play(300);  // the colour has faded in
    EXPECT_TRUE(MatchesGolden("board_view_spot_seat_" + std::to_string(seat), Picture()));
  }
}

// A house built on the owned lot: the camera cuts to the lot's close view
// and rests there, the house by the lot's marker.
TEST_F(BoardViewPictures, AHouseBuiltIsShownClose) {
  constexpr int kLot = 6;
  mirror_game_state.lots[kLot].owner = 0;
  Show(SCREEN_BOARD, CAMERA_PRESET_DEFAULT);
  UDBUILDINGS_Init();
  mirror_game_state.lots[kLot].level = 1;
  UDBUILDINGS_Update();
  UDBOARD_PropertyCameraCut(kLot, 0);
  Play(220);  // the move and its excursion are over; the view has not yet returned
  EXPECT_EQ(current_camera_preset, UDSCENE_GetCloseCamera(kLot));
  EXPECT_EQ(temp_view_state, 2);
  EXPECT_TRUE(MatchesGolden("board_view_house_built_close", Picture()));
  mirror_game_state.lots[kLot].level = 0;
  UDBUILDINGS_Update();
  Play(100);
  EXPECT_EQ(current_camera_preset, CAMERA_PRESET_DEFAULT) << "back where it was";
}

// The user zooms in all the way and tilts the camera as low as it goes: the
// eye stays over the board and sees its surface.
TEST_F(BoardViewPictures, TheLowestTiltAtTheNearestZoomSeesTheBoard) {
  Show(SCREEN_BOARD, CAMERA_PRESET_DEFAULT);
  const auto drag = [](int dy) {
    LE_QUEUE_MessageRecord m;
    m.type = UIMSG_MOUSE_MOVE;
    m.a = 400, m.b = 200, m.c = 0;
    m.d = static_cast<std::uint32_t>(dy);
    UDBOARD_HandleEvent(&m);
  };
  const Restore<std::uint8_t> left(mouse_button_down[0], 1);
  for (int i = 0; i < 200; ++i) drag(-42);
  {
    const Restore<std::uint8_t> right(mouse_button_down[1], 1);
    for (int i = 0; i < 200; ++i) drag(-50);
  }
  Play(100);
  EXPECT_EQ(camera_user_control, 1);
  EXPECT_GE(camera_path.current_position.y, 20.0f - 0.01f);
  EXPECT_TRUE(MatchesGolden("board_view_lowest_tilt_nearest", Picture()));
}

TEST_F(BoardViewPictures, Without3DTheViewPictureCarriesThe2DMarkers) {
  board_3d_enabled = 0;
  mirror_game_state.lots[39].owner = SEAT_NONE;
  Show(SCREEN_BOARD, kPreset2D);
  EXPECT_EQ(ownership_marker_elements[5], 0x6035Au + 168 * kPreset2D + 6 * kMarkerLot);
  const plat::RgbaImage with_owned = Picture();
  // A mortgaged lot's marker: another group, the place its header gives.
  mirror_game_state.lots[39].owner = 1;
  Play(2);
  EXPECT_EQ(ownership_marker_elements[39], 0x70000u + 168 * kPreset2D + 6 * 27 + 1);
  EXPECT_TRUE(MatchesGolden("board_view_2d_markers", Picture()));
  EXPECT_NE(Picture().pixels, with_owned.pixels);
}

// A 2D view leaves the data cache once drawn into its slot, and a marker
// when its element goes; a view drawn again from its data file is the same
// picture. The slots, locked objects, stay.
TEST_F(BoardViewPictures, Without3DViewsAndMarkersLeaveTheCacheOnceDoneWith) {
  board_3d_enabled = 0;
  mirror_game_state.lots[39].owner = SEAT_NONE;
  Show(SCREEN_BOARD, kPreset2D);
  const LE_DATA_DataId view = UDBOARD_FullViewId(kPreset2D), marker = ownership_marker_elements[5];
  ASSERT_NE(marker, 0u);
  EXPECT_EQ(LE_DATA_GetPointer(view), nullptr) << "the slot holds the view's pixels";
  EXPECT_NE(LE_DATA_GetPointer(marker), nullptr) << "the marker is shown";
  // The slot's bitmap object, header and pixels.
  const auto slot_bytes = [] {
    const LE_DATA_DataId bitmap = board_view_slots[board_view_slot].bitmap;
    const auto* bytes = static_cast<const std::uint8_t*>(LE_DATA_GetPointer(bitmap));
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + LE_DATA_GetCurrentSize(bitmap))
                 : std::vector<std::uint8_t>{};
  };
  const int first_slot = board_view_slot;
  const std::vector<std::uint8_t> first = slot_bytes();
  ASSERT_FALSE(first.empty()) << "the slots stay";
  // The slots forgotten: the view comes back from its item, read again.
  UDBOARD_ClearViewSlots();
  Show(SCREEN_BOARD, kPreset2D + 1);
  Show(SCREEN_BOARD, kPreset2D);
  EXPECT_NE(board_view_slot, first_slot) << "drawn afresh in another slot";
  EXPECT_EQ(LE_DATA_GetPointer(view), nullptr);
  EXPECT_EQ(slot_bytes(), first);
  // The lot sold back: its marker goes, and its item with it.
  mirror_game_state.lots[5].owner = SEAT_NONE;
  Play(2);
  EXPECT_EQ(ownership_marker_elements[5], 0u);
  EXPECT_EQ(LE_DATA_GetPointer(marker), nullptr);
}

TEST_F(BoardViewPictures, ACustomBoardShowsItsOwnViewFiles) {
  // The view of preset 15 is file 16; the others are missing and stay empty.
  temp.Write("custom/2DBoards/2DVIEW16.BMP", std::string(reinterpret_cast<const char*>(red.data()), red.size()));
  ASSERT_EQ(GAME_SetCustomBoardFolder("CD:\\custom\\"), 1);
  UDUTILS_Load2DViews();
  EXPECT_NE(custom_board_views[kPreset2D], 0u);
  EXPECT_EQ(custom_board_views[kPreset2D + 1], 0u);
  display_board = -1;
  board_3d_enabled = 0;
  Show(SCREEN_BOARD, kPreset2D);
  const plat::RgbaImage picture = Picture();
  const auto at = [&](int x, int y) { return &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4]; };
  EXPECT_GE(at(10, 10)[0], 240);
  EXPECT_EQ(at(10, 10)[1], 0);
  EXPECT_EQ(at(10, 10)[2], 0);
  // Past the small picture the slot keeps its opaque black.
  EXPECT_EQ(at(100, 100)[0], 0);
  GAME_SetCustomBoardFolder(nullptr);
  display_board = 0;
}

TEST_F(BoardViewPictures, ACustomBoardLoadedAgainKeepsOneItemAView) {
  temp.Write("custom/2DBoards/2DVIEW16.BMP", std::string(reinterpret_cast<const char*>(red.data()), red.size()));
  temp.Write("custom/2DBoards/2DVIEW01.BMP", std::string(reinterpret_cast<const char*>(red.data()), red.size()));
  ASSERT_EQ(GAME_SetCustomBoardFolder("CD:\\custom\\"), 1);
  ASSERT_NE(data_external_file_source, nullptr);
  const std::int32_t before = data_external_file_source->attached_items;
  UDUTILS_Load2DViews();
  const std::int32_t loaded = data_external_file_source->attached_items;
  EXPECT_EQ(loaded, before + 2);
  for (int load = 0; load < 3; ++load) UDUTILS_Load2DViews();
  EXPECT_EQ(data_external_file_source->attached_items, loaded);
  // The views of the last load are the ones shown.
  display_board = -1;
  board_3d_enabled = 0;
  Show(SCREEN_BOARD, kPreset2D);
  EXPECT_GE(Picture().pixels[(10 * 800 + 10) * 4], 240);
  GAME_SetCustomBoardFolder(nullptr);
  display_board = 0;
}

TEST_F(BoardViewPictures, TheBuiltCustomBoardShowsItsOwnViews) {
  // The built board's view of preset 15, from a folder named as the board
  // list names it.
  std::ifstream in(ESTATORY_GAME_DIR "/custbrds/Harbourside/2DBoards/2DVIEW16.BMP", std::ios::binary);
  const std::string view((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(view.size(), 800u * 450u);
  temp.Write("custbrds/Harbourside/2DBoards/2DVIEW16.BMP", view);
  ASSERT_EQ(GAME_SetCustomBoardFolder("custbrds\\Harbourside\\"), 1);
  UDUTILS_Load2DViews();
  EXPECT_NE(custom_board_views[kPreset2D], 0u);
  display_board = -1;
  board_3d_enabled = 0;
  Show(SCREEN_BOARD, kPreset2D);
  EXPECT_TRUE(MatchesGolden("board_view_2d_custom", Picture()));
  GAME_SetCustomBoardFolder(nullptr);
  display_board = 0;
}

}  // namespace
