// The dice, buildings and token markers on the running sequencer with the
// builder's own items: rolls through notifications land on the rolled faces,
// the camera's dice view and the spoken total come at their ticks, buildings
// follow the lots' levels, markers follow the tokens, and the fullest board
// fits the sequencer's 3D records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PC3D/Rend3D.h"
#include "PC3D/board_fixture.h"
#include "PC3D/board_lights.h"
#include "PC3D/items_fixture.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDBUILDINGS.h"
#include "game/scene/UDDICE.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "restore.h"
#include "tests/golden.h"
#include "tools/datamaker/DataSet.h"
#include "tools/datawriter/DataWriter.h"
#include "tools/datamaker/DiceSequences.h"
#include "tools/meshwriter/Models.h"

void GAME_UpdateMirror(const GameMessage* m);

namespace {

constexpr LE_DATA_DataId Item8(std::uint32_t item) {
  return LE_DATA_IdFromGroupItem(8, static_cast<std::uint16_t>(item));
}
constexpr std::uint32_t kBoardMeshItem = 3, kTokenItem = 6, kShadowItem = 0xB4, kOwnerItem = 0xEF;

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The die model's faces: the die axis each face looks along.
struct FaceAxis {
  int face;
  float x, y, z;
};
constexpr FaceAxis kFaceAxes[6] = {{1, 0, 1, 0},  {6, 0, -1, 0}, {2, 1, 0, 0},
                                   {5, -1, 0, 0}, {3, 0, 0, 1},  {4, 0, 0, -1}};

// The 2D face of one die's value, which shows whatever the other die is.
LE_DATA_DataId IsDieFace(int value) { return value >= 1 && value <= 6 ? 0x20095u + value : 0u; }

// The face a die placed by the world matrix shows on top.
int TopFace(const LE_MATH_Matrix3D& m) {
  int best = 0;
  float best_y = -1e9f;
  for (const FaceAxis& f : kFaceAxes) {
    const float y = f.x * m.m[0][1] + f.y * m.m[1][1] + f.z * m.m[2][1];
    if (y > best_y) best_y = y, best = f.face;
  }
  return best;
}

std::vector<LE_DATA_DataId> voice_starts;
std::vector<std::string> reports;

class DiceScene : public MeshItemsTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The game's own data files: the scene's models and sequences, the faces.
    ASSERT_EQ(Start(), 1);
    meshtest::MeshTest::Reset();
    StartSequencerSystems();
    LI_REND3D_InitSystem();
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_3d.dat", 8, 0, nullptr));
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_main.dat", 2, 0, nullptr));

    screen_mode = SCREEN_BOARD;
    board_3d_enabled = 1;
    option_effects = option_animations = option_host_lines = 1;
    ibar_state = 0;
    busy_count = 0;
    timers_clock = 1000;
    mirror_game_state = GameState{};
    mirror_game_state.rules.hotel_level = 5;
    GAME_SeedPresentRandom(1);
    const CameraPose start = UDPATH_PresetPose(15);
    camera_path = MotionPath{};
    camera_path.end_position = start.position;
    camera_path.end_direction = start.direction * 2.0f;  // the dice view normalises it
    camera_path.end_up = start.up;
    camera_pending = camera_refresh_pending = camera_refresh_ready = 0;
    voice_starts.clear();
    reports.clear();
    held_voice_clip = {};
    voice_slots = {};
    udsound_sequencer = {
        [](LE_DATA_DataId id, std::uint16_t) {
          voice_starts.push_back(id);
          return 1;
        },
        [](LE_DATA_DataId, std::uint16_t) { return 1; },
        [](LE_DATA_DataId, std::uint16_t, std::uint8_t) { return 1; },
        [](LE_DATA_DataId, std::uint16_t, int) { return 1; },
        [](LE_DATA_DataId) { return static_cast<int>(UDSOUND_ELEMENT_GONE); },
        [](LE_DATA_DataId) -> void* { return &voice_starts; },
        [](LE_DATA_DataId) { return 1; },
    };
    uddice_report = [](const char* text) { reports.emplace_back(text); };
    UDDICE_Init();
    UDBUILDINGS_Init();
    // The resting tokens a test before this one moved are gone with its sequencer.
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      resting_token_elements[s] = 0;
      resting_token_poses[s] = token_pose_cache[s] = {};
    }
  }
  void TearDown() override {
    LI_REND3D_RemoveSystem();
    StopItems();
    DisplayTest::TearDown();
    UDSOUND_UseEngineSequencer();
    UDDICE_Init();
    UDBUILDINGS_Init();
  }

  // The notification as every machine receives it, and the control bar's
  // part of it: the game waits, the roll is stamped.
  void Roll(int d1, int d2) {
    GameMessage m;
    m.code = NOTIFY_DICE;
    m.i0 = d1, m.i1 = d2;
    GAME_UpdateMirror(&m);
    dice_roll_hold.Raise();
    dice_roll_shown = 1;
    dice_roll_tick = timers_clock;
  }
  // Ticks of the scene and the sequencer.
  static void Frames(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      ++timers_clock;
      sound_started_this_frame = 0;  // as the shell clears it before the update hooks
      UDSCENE_Update();
      LE_SEQNCR_RunFrame(1);
    }
  }
  static LE_SEQNCR_ElementRecord* Find(LE_DATA_DataId id, std::uint16_t label) {
    return LI_SEQNCR_FindElement(id, label, 0, nullptr);
  }
  // The world matrices of the die meshes under an element.
  static std::vector<LE_MATH_Matrix3D> Dice(LE_DATA_DataId id) {
    std::vector<const LE_SEQNCR_ElementRecord*> meshes;
    const LE_SEQNCR_ElementRecord* top = Find(id, UDDICE_3D_LABEL);
    for (const LE_SEQNCR_ElementRecord* c = top ? top->first_child : nullptr; c; c = c->next_sibling)
      if (c->type == LE_SEQNCR_TYPE_3DMESH && LE_SEQNCR_Position3D(c)) meshes.push_back(c);
    // In the sequence's order: die 0 first.
    std::sort(meshes.begin(), meshes.end(), [](auto* a, auto* b) { return a->chunk_offset < b->chunk_offset; });
    std::vector<LE_MATH_Matrix3D> out;
    for (const LE_SEQNCR_ElementRecord* m : meshes) out.push_back(LE_SEQNCR_Position3D(m)->world_matrix);
    return out;
  }

  // Renderer 1 over a small view at the top-left of the render target, lit
  // as the board view lights it, the camera looking from eye at target. The
  // board itself is left out, so the pictures show only what is tested.
  void StartRenderer(int width, int height, const LE_MATH_Vector3D& eye, const LE_MATH_Vector3D& target) {
    view_width = width, view_height = height;
    render = pGlobalData->renderTarget.Memory();
    primary = pGlobalData->primary.Memory();
    ASSERT_EQ(LE_REND3D_InitRenderer(1, 0, 0, width, height, &render, &primary, 2), 1);
    LightAsTheBoardView(1);
    LE_REND3D_SetClearTarget(1, 1);
    LE_MATH_Vector3D direction{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    direction = {direction.x / length, direction.y / length, direction.z / length};
    const LE_MATH_Vector3D up{0, 1, 0};
    LE_SEQNCR_SetCamera(&eye, &direction, &up, Bits(0.785398163f), Bits(10), Bits(1540), 1);
    LE_SEQNCR_SetDefaultRenderers(2);
  }
  plat::RgbaImage View() {
    LE_SEQNCR_RunFrame(1);
    const plat::RgbaImage all = pGlobalData->renderTarget.surface->ToRgba();
    plat::RgbaImage out;
    out.width = view_width, out.height = view_height;
    out.pixels.resize(static_cast<std::size_t>(view_width) * view_height * 4);
    for (int y = 0; y < view_height; ++y)
      std::memcpy(&out.pixels[static_cast<std::size_t>(y) * view_width * 4],
                  &all.pixels[static_cast<std::size_t>(y) * all.width * 4], static_cast<std::size_t>(view_width) * 4);
    return out;
  }

  plat::FrameBuffer render, primary;
  int view_width = 0, view_height = 0;
  Restore<std::int32_t> saved_mode{screen_mode}, saved_3d{board_3d_enabled}, saved_effects{option_effects},
      saved_animations{option_animations}, saved_host{option_host_lines}, saved_ibar{ibar_state},
      saved_busy{busy_count}, saved_shown{dice_roll_shown};
  Restore<GameState> saved_mirror{mirror_game_state};
  Restore<void (*)(const char*)> saved_report{uddice_report};
};

TEST_F(DiceScene, EveryRollLandsOnItsFacesAndTheRestingDiceKeepThem) {
  for (int d1 = 1; d1 <= 6; ++d1)
    for (int d2 = 1; d2 <= 6; ++d2) {
      SCOPED_TRACE(std::to_string(d1) + ", " + std::to_string(d2));
      const LE_DATA_DataId throw_id = 0x80537 + 12 * (d1 - 1) + 2 * (d2 - 1);
      const LE_DATA_DataId rest_id = 0x8057F + 12 * (d1 - 1) + 2 * (d2 - 1);
      Roll(d1, d2);
      Frames(36);
      EXPECT_EQ(dice_3d_element, throw_id);
      LE_SEQNCR_RunFrame(0);
      ASSERT_NE(Find(throw_id, UDDICE_3D_LABEL), nullptr);
      Frames(datawriter::kDiceThrowTicks + 2);
      // The throw has come to rest on the rolled faces, where the resting dice lie.
      const std::vector<LE_MATH_Matrix3D> landed = Dice(throw_id);
      ASSERT_EQ(landed.size(), 2u);
      for (int die = 0; die < 2; ++die) {
        EXPECT_EQ(TopFace(landed[die]), die == 0 ? d1 : d2) << "throw, die " << die;
        float rest[16];
        datawriter::DiceRestMatrix(d1, d2, die, rest);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(landed[die].m[i / 4][i % 4], rest[i], 1e-3f) << die << ": " << i;
      }
      Frames(static_cast<int>(UDDICE_ROLL_TICKS) + 1 - 36 - datawriter::kDiceThrowTicks - 2);
      EXPECT_EQ(dice_roll_shown, 0);
      EXPECT_EQ(dice_3d_element, rest_id);
      LE_SEQNCR_RunFrame(0);
      EXPECT_EQ(Find(throw_id, UDDICE_3D_LABEL), nullptr);
      const std::vector<LE_MATH_Matrix3D> resting = Dice(rest_id);
      ASSERT_EQ(resting.size(), 2u);
      EXPECT_EQ(TopFace(resting[0]), d1);
      EXPECT_EQ(TopFace(resting[1]), d2);
      // The dice lie on the board, apart.
      EXPECT_NEAR(resting[0].m[3][1], datawriter::kDieHalfSide, 1e-4f);
      const float dx = resting[0].m[3][0] - resting[1].m[3][0], dz = resting[0].m[3][2] - resting[1].m[3][2];
      EXPECT_GT(std::sqrt(dx * dx + dz * dz), 2 * datawriter::kDieHalfSide * 1.42f);
    }
  EXPECT_EQ(busy_count, 0);
  EXPECT_TRUE(reports.empty());
}

// Of the 72 throw and rest sequences a roll shows one of each: each leaves
// the data cache when its element goes, so a long game does not fill the
// cache with them. The die model, drawn by both, stays.
TEST_F(DiceScene, AThrowAndItsRestLeaveTheCacheWhenTheirElementsGoTheDieModelStays) {
  StartRenderer(64, 48, {243, 62, 200}, {243, 2, 243});  // the 3D renderer draws the dice with their model
  const LE_DATA_DataId die_model = Item8(datawriter::kDieModelItem);
  LE_DATA_DataId earlier_rest = 0;
  for (const auto& [d1, d2] : {std::pair{3, 5}, std::pair{6, 1}}) {
    SCOPED_TRACE(std::to_string(d1) + ", " + std::to_string(d2));
    const LE_DATA_DataId throw_id = UDDICE_ThrowId(d1, d2), rest_id = UDDICE_RestId(d1, d2);
    Roll(d1, d2);
    Frames(static_cast<int>(UDDICE_THROW_AFTER) + 2);
    ASSERT_NE(Find(throw_id, UDDICE_3D_LABEL), nullptr);
    EXPECT_NE(LE_DATA_GetPointer(throw_id), nullptr) << "the throw plays";
    if (earlier_rest) {
      EXPECT_EQ(LE_DATA_GetPointer(earlier_rest), nullptr) << "the last roll's rest went";
    }
    Frames(static_cast<int>(UDDICE_ROLL_TICKS));
    ASSERT_EQ(dice_3d_element, rest_id);
    LE_SEQNCR_RunFrame(0);
    EXPECT_EQ(LE_DATA_GetPointer(throw_id), nullptr) << "the rest took the throw's place";
    EXPECT_NE(LE_DATA_GetPointer(rest_id), nullptr);
    EXPECT_NE(LE_DATA_GetPointer(die_model), nullptr);
    earlier_rest = rest_id;
  }
  EXPECT_TRUE(reports.empty());
}

// A token's 99 move sequences are each played once in a while: a hop's item
// leaves the data cache when its element goes; the token's model stays.
TEST_F(DiceScene, ATokensHopsLeaveTheCacheWhenTheirElementsGoItsModelStays) {
  StartRenderer(64, 48, {500, 62, 450}, {450, 2, 450});  // and the token with its model
  UDSCENE_UseEngineSequencer();
  constexpr int kToken = 3;
  mirror_game_state.seat_count = 1;
  mirror_game_state.seats[0].token = kToken;
  mirror_game_state.seats[0].square = 0;
  UDSCENE_Reset();
  UDSCENE_PlaceTokensForNewGame();
  resting_token_elements[0] = 0;
  Frames(2);
  // Around the first corner: hops along a side and a corner's.
  mirror_game_state.seats[0].square = 12;
  UDSCENE_BuildMoveAnimation(0, NOTIFY_MOVE_FORWARD, 0, 12);
  std::set<LE_DATA_DataId> hops;
  for (int tick = 0; tick < 3000 && scene_hop_current != -1; ++tick) {
    Frames(1);
    if (scene_hop_element == 0) continue;
    const auto hop = static_cast<LE_DATA_DataId>(scene_hop_element);
    if (hops.insert(hop).second) {
      EXPECT_NE(LE_DATA_GetPointer(hop), nullptr) << std::hex << hop << " plays";
    }
  }
  ASSERT_EQ(scene_hop_current, -1) << "the move ended";
  ASSERT_GE(hops.size(), 2u);
  Frames(2);
  const auto resting = static_cast<LE_DATA_DataId>(resting_token_elements[0]);
  for (const LE_DATA_DataId hop : hops) {
    EXPECT_GE(hop, UDSCENE_TokenSequence(kToken, 0));
    EXPECT_LE(hop, UDSCENE_TokenSequence(kToken, SCENE_SEQUENCES_PER_TOKEN - 1));
    if (hop != resting) {
      EXPECT_EQ(LE_DATA_GetPointer(hop), nullptr) << std::hex << hop;
    }
  }
  EXPECT_NE(LE_DATA_GetPointer(Item8(kTokenItem + kToken)), nullptr);
  UDSCENE_Reset();
}

// The pump gave up on the roll: when it ends, the dice lower nothing of
// what a newer presentation raised since.
TEST_F(DiceScene, ARollEndingAfterThePumpsTimeOutLowersNoNewerRaise) {
  Roll(2, 4);
  Frames(10);
  busy_count = 0;  // the pump's time-out drops every raise
  ++busy_generation;
  GameBusyHold hops;
  hops.Raise();
  Frames(static_cast<int>(UDDICE_ROLL_TICKS) + 1);
  EXPECT_EQ(dice_roll_shown, 0);
  EXPECT_EQ(busy_count, 1) << "the hops still hold the game";
  hops.Release();
  EXPECT_EQ(busy_count, 0);
}

TEST_F(DiceScene, ARollsTimelineOnTheBoardScreens) {
  const struct {
    const char* name;
    int mode, board_3d, animations;
    bool shown;  // the throw is drawn and the roll lasts its 120 ticks
  } cases[] = {
      {"board", SCREEN_BOARD, 1, 1, true},         {"status panel", SCREEN_STATUS_PANEL, 1, 1, true},
      {"trade", SCREEN_TRADE, 1, 1, true},         {"2D board", SCREEN_BOARD, 0, 1, true},
      {"no animations", SCREEN_BOARD, 1, 0, true}, {"menu", SCREEN_GAME_MENU, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen_mode = c.mode;
    board_3d_enabled = c.board_3d;
    option_animations = c.animations;
    camera_pending = camera_refresh_pending = camera_refresh_ready = 0;
    voice_starts.clear();
    busy_count = 2;  // one for an earlier wait
    Roll(3, 5);
    const std::uint32_t rolled = timers_clock;
    Frames(1);
    EXPECT_EQ(camera_refresh_pending, 1);
    // The dice view is pending only with the 3D board: 75 ticks to near the
    // board's centre, looking at it.
    EXPECT_EQ(camera_pending, c.board_3d);
    if (c.board_3d) {
      EXPECT_EQ(camera_pending_path.start_tick, static_cast<std::int32_t>(rolled + 1));
      EXPECT_EQ(camera_pending_path.end_tick, static_cast<std::int32_t>(rolled + 76));
      EXPECT_FLOAT_EQ(camera_pending_path.progress_override, -1);
      EXPECT_NEAR(camera_pending_path.start_direction.Magnitude(), 1.0f, 1e-5f);
      const Vector3 from = camera_pending_path.start_position, to = camera_pending_path.end_position;
      const float k = (to.y - from.y) / (300 - from.y);
      EXPECT_GE(k, 0.3f - 1e-4f);
      EXPECT_LE(k, 0.43f + 1e-4f);
      EXPECT_NEAR(to.x, from.x * (1 - k) + 240 * k, 1e-3f);
      const Vector3 look = camera_pending_path.end_direction;
      const Vector3 centre = Vector3{243, -10, 243} - to;
      EXPECT_NEAR(look.x * centre.Magnitude(), centre.x, 1e-2f);
      EXPECT_NEAR(look.z * centre.Magnitude(), centre.z, 1e-2f);
    }
    if (!c.shown) {
      // Away from the board the roll ends at once: no throw, the wait lowered once.
      EXPECT_EQ(dice_roll_shown, 0);
      EXPECT_EQ(busy_count, 2);
      EXPECT_EQ(dice_3d_element, 0u);
      Frames(120);
      EXPECT_EQ(dice_3d_element, 0u);
      screen_mode = SCREEN_BOARD;
      Frames(1);  // the resting dice follow when the board returns
      EXPECT_EQ(dice_3d_element, 0x8059Fu);
      continue;
    }
    Frames(34);  // 35 ticks on: no throw yet
    EXPECT_EQ(dice_3d_element, 0u);
    Frames(1);
    EXPECT_EQ(dice_3d_element, 0x80557u);
    Frames(90 - 36);
    EXPECT_EQ(camera_refresh_ready, 0);
    EXPECT_TRUE(voice_starts.empty());
    Frames(1);  // 91 ticks on: the camera returns and the total is said
    EXPECT_EQ(camera_refresh_ready, 1);
    if (c.animations) {
      ASSERT_EQ(voice_starts.size(), 1u);
      const UDSOUND_ClipRun line = host_lines[28 + 8];
      EXPECT_GE(voice_starts[0], 0xA0000u + static_cast<LE_DATA_DataId>(line.first));
      EXPECT_LT(voice_starts[0], 0xA0000u + static_cast<LE_DATA_DataId>(line.first + line.count));
    } else {
      EXPECT_TRUE(voice_starts.empty());
    }
    Frames(29);
    EXPECT_EQ(dice_roll_shown, 1);
    EXPECT_EQ(busy_count, 3);
    Frames(1);  // 121 ticks on: over, the resting dice in its place
    EXPECT_EQ(dice_roll_shown, 0);
    EXPECT_EQ(busy_count, 2);
    EXPECT_EQ(dice_3d_element, 0x8059Fu);
    Frames(10);
    EXPECT_EQ(busy_count, 2);
    EXPECT_EQ(voice_starts.size(), c.animations ? 1u : 0u);
  }
}

TEST_F(DiceScene, DieFacesAndTheRollPrompt) {
  Roll(2, 6);
  Frames(1);
  EXPECT_NE(Find(0x20097, 256), nullptr);
  EXPECT_NE(Find(0x2009B, 257), nullptr);
  // The faces stand where the picture's offset puts them, beside the control bar.
  const LE_SEQNCR_ElementRecord* face = Find(0x20097, 256);
  ASSERT_NE(face, nullptr);
  ibar_state = IBAR_ROLL;
  Frames(1);
  EXPECT_EQ(Find(0x20097, 256), nullptr);
  EXPECT_EQ(Find(0x2009B, 257), nullptr);
  const LE_SEQNCR_ElementRecord* left = Find(UDDICE_PROMPT_DICE, 256);
  const LE_SEQNCR_ElementRecord* right = Find(UDDICE_PROMPT_DICE, 257);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->end_mode, LE_SEQNCR_END_LOOP);
  EXPECT_EQ(right->end_mode, LE_SEQNCR_END_LOOP);
  Frames(100);  // still rolling, past its loop
  EXPECT_NE(Find(UDDICE_PROMPT_DICE, 256), nullptr);
  ibar_state = 0;
  Frames(1);
  EXPECT_EQ(Find(UDDICE_PROMPT_DICE, 256), nullptr);
  EXPECT_EQ(Find(UDDICE_PROMPT_DICE, 257), nullptr);
  EXPECT_NE(Find(0x20097, 256), nullptr);
  // The overlay asked again restarts the first face only.
  const LE_SEQNCR_ElementRecord* second = Find(0x2009B, 257);
  dice_overlay_dirty = 1;
  Frames(1);
  EXPECT_EQ(dice_overlay_dirty, 0);
  EXPECT_EQ(Find(0x2009B, 257), second);
  screen_mode = SCREEN_GAME_MENU;
  Frames(1);
  EXPECT_EQ(Find(0x20097, 256), nullptr);
  EXPECT_EQ(Find(0x2009B, 257), nullptr);
}

TEST_F(DiceScene, DiceThatAreNotDiceShowNothingAndAreReportedOnce) {
  const struct { int d1, d2; } rolls[] = {{0, 3}, {7, 1}, {4, 0}, {255, 6}};
  for (const auto& r : rolls) {
    SCOPED_TRACE(std::to_string(r.d1) + ", " + std::to_string(r.d2));
    Roll(3, 3);
    Frames(130);
    ASSERT_EQ(dice_3d_element, 0x8059Bu);
    reports.clear();
    voice_starts.clear();
    Roll(r.d1, r.d2);
    Frames(130);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(dice_3d_element, 0u);
    EXPECT_EQ(dice_face_sprites[0], IsDieFace(r.d1));
    EXPECT_EQ(dice_face_sprites[1], IsDieFace(r.d2));
    EXPECT_TRUE(voice_starts.empty());
    EXPECT_EQ(dice_roll_shown, 0);
    LE_SEQNCR_RunFrame(0);
    for (LE_DATA_DataId id = 0x80537; id <= 0x805C6; ++id) EXPECT_EQ(Find(id, UDDICE_3D_LABEL), nullptr) << id;
  }
  EXPECT_EQ(busy_count, 0);
}

}  // namespace

namespace {

std::string Name(const char* stem, int n) { return std::string(stem) + std::to_string(n); }

TEST_F(DiceScene, RestingDiceShowEachFaceOnBothDice) {
  StartRenderer(128, 96, {243, 62, 200}, {243, 2, 243});
  for (int f = 1; f <= 6; ++f) {
    SCOPED_TRACE(f);
    mirror_game_state.dice[0] = mirror_game_state.dice[1] = static_cast<std::uint8_t>(f);
    Frames(1);
    EXPECT_TRUE(MatchesGolden(Name("dice_rest_", f), View()));
  }
}

}  // namespace

namespace {

constexpr LE_DATA_DataId kHotel = 0x80004, kHouse = 0x80005;

// The buildings standing on a square: houses by place, and the hotel.
struct Standing {
  int houses;  // houses 0..houses-1 stand, no others
  bool hotel;
};
Standing On(int square) {
  LE_SEQNCR_RunFrame(0);
  Standing s{0, LI_SEQNCR_FindElement(kHotel, static_cast<std::uint16_t>(55 + 4 * square), 0, nullptr) != nullptr};
  for (int k = 0; k < 4; ++k)
    if (LI_SEQNCR_FindElement(kHouse, static_cast<std::uint16_t>(55 + 4 * square + k), 0, nullptr)) s.houses = k + 1;
  int count = 0;
  for (int k = 0; k < 4; ++k)
    count += LI_SEQNCR_FindElement(kHouse, static_cast<std::uint16_t>(55 + 4 * square + k), 0, nullptr) != nullptr;
  EXPECT_EQ(count, s.houses) << "houses stand in their first places";
  return s;
}

TEST_F(DiceScene, BuildingsFollowTheLotsLevels) {
  const struct {
    int hotel_level, level;
    Standing standing;
  } cases[] = {
      {5, 0, {0, false}},
      {5, 1, {1, false}},
      {5, 3, {3, false}},
      {5, 4, {4, false}},
      {5, 5, {0, true}},
      {4, 3, {3, false}},
      {4, 4, {0, true}},
      {4, 2, {2, false}},
      {5, 4, {4, false}},  // from the hotel back to four
                           // houses in one frame
      {5, 0, {0, false}},
  };
  constexpr int kSquare = 37;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hotel_level) + " " + std::to_string(c.level));
    mirror_game_state.rules.hotel_level = static_cast<std::uint8_t>(c.hotel_level);
    mirror_game_state.lots[kSquare].level = static_cast<std::uint8_t>(c.level);
    Frames(1);
    const Standing s = On(kSquare);
    EXPECT_EQ(s.houses, c.standing.houses);
    EXPECT_EQ(s.hotel, c.standing.hotel);
    EXPECT_EQ(hotel_shown[kSquare], c.standing.hotel ? 1 : 0);
  }
  // Where they stand: the hotel's spot, each house's own.
  mirror_game_state.lots[kSquare].level = 2;
  mirror_game_state.lots[1].level = 5;
  Frames(1);
  LE_SEQNCR_RunFrame(0);
  const struct {
    LE_DATA_DataId id;
    int label;
    BoardSpot at;
  } spots[] = {{kHouse, 55 + 4 * kSquare, UDSCENE_GetHouseSpot(kSquare, 0)},
               {kHouse, 55 + 4 * kSquare + 1, UDSCENE_GetHouseSpot(kSquare, 1)},
               {kHotel, 55 + 4, UDSCENE_GetHotelSpot(1)}};
  for (const auto& s : spots) {
    const LE_SEQNCR_ElementRecord* e = Find(s.id, static_cast<std::uint16_t>(s.label));
    ASSERT_NE(e, nullptr) << s.label;
    const LE_MATH_Matrix3D& m = LE_SEQNCR_Position3D(e)->world_matrix;
    EXPECT_NEAR(m.m[3][0], s.at.x, 1e-3f);
    EXPECT_NEAR(m.m[3][2], s.at.z, 1e-3f);
    EXPECT_NEAR(std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][2] * m.m[0][2]), 0.1f, 1e-5f);  // scale 0.1
  }
  // Away from the board screens nothing stands; it all comes back.
  screen_mode = SCREEN_GAME_MENU;
  Frames(1);
  EXPECT_EQ(On(kSquare).houses, 0);
  EXPECT_FALSE(On(1).hotel);
  screen_mode = SCREEN_STATUS_PANEL;
  Frames(1);
  EXPECT_EQ(On(kSquare).houses, 2);
  EXPECT_TRUE(On(1).hotel);
  // Rules not yet known (hotel level 0) put no hotel on empty lots.
  mirror_game_state.rules.hotel_level = 0;
  Frames(1);
  EXPECT_FALSE(On(20).hotel);
}

TEST_F(DiceScene, MarkersFloatOverTheTokensTheyMayShow) {
  mirror_game_state.seat_count = 3;
  const int squares[3] = {6, 24, SQUARE_JAIL};
  for (int s = 0; s < 3; ++s) {
    mirror_game_state.seats[s].token = 2 * s + 1;
    mirror_game_state.seats[s].square = squares[s];
  }
  UDSCENE_PlaceTokensForNewGame();
  // The seat's marker, of whatever token, under its label.
  const auto shown = [](int seat) -> LE_SEQNCR_ElementRecord* {
    LE_SEQNCR_RunFrame(0);
    for (LE_DATA_DataId id = 0x805CD; id <= 0x805D8; ++id)
      if (LE_SEQNCR_ElementRecord* e = LI_SEQNCR_FindElement(id, static_cast<std::uint16_t>(100 + seat), 0, nullptr))
        return e;
    return nullptr;
  };
  Frames(2);  // the resting tokens are placed in the first
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    const LE_SEQNCR_ElementRecord* e = shown(s);
    ASSERT_NE(e, nullptr);
    const BoardSpot pose = UDSCENE_GetTokenPose(s);
    const LE_MATH_Matrix3D& m = LE_SEQNCR_Position3D(e)->world_matrix;
    EXPECT_NEAR(m.m[3][0], pose.x, 1e-3f);
    EXPECT_NEAR(m.m[3][1], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][2], pose.z, 1e-3f);
    EXPECT_NEAR(m.m[0][0], std::cos(pose.heading), 1e-5f);
    EXPECT_NEAR(m.m[0][2], -std::sin(pose.heading), 1e-5f);
  }
  // It follows the token to its new square.
  mirror_game_state.seats[0].square = 31;
  Frames(1);
  EXPECT_NEAR(LE_SEQNCR_Position3D(shown(0))->world_matrix.m[3][2], UDSCENE_GetTokenPose(0).z, 1e-3f);
  const struct {
    const char* name;
    void (*change)();
    bool seat0, seat1;
  } cases[] = {
      {"out of the game", [] { mirror_game_state.seats[0].square = SQUARE_OUT; }, false, true},
      {"back", [] { mirror_game_state.seats[0].square = 3; }, true, true},
      // The escort is still on its way back to the jail.
      {"carried to jail",
       [] {
         jail_walk_state = JAIL_WALK_DRIVE_BACK, jail_walk_seat = 1;
         jail_walk_path.end_tick = static_cast<std::int32_t>(timers_clock) + 1000;
       },
       true, false},
      {"walk over", [] { UDSCENE_EndJailWalk(); }, true, true},
      {"effects off", [] { option_effects = 0; }, false, false},
      {"effects on", [] { option_effects = 1; }, true, true},
      {"2D board", [] { board_3d_enabled = 0; }, false, false},
      {"3D board", [] { board_3d_enabled = 1; }, true, true},
      {"menu", [] { screen_mode = SCREEN_GAME_MENU; }, false, false},
      {"trade", [] { screen_mode = SCREEN_TRADE; }, true, true},
      {"no such token", [] { mirror_game_state.seats[1].token = 11; }, true, false},
      {"a token again", [] { mirror_game_state.seats[1].token = 3; }, true, true},
      {"one seat", [] { mirror_game_state.seat_count = 1; }, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Frames(1);
    EXPECT_EQ(shown(0) != nullptr, c.seat0);
    EXPECT_EQ(shown(1) != nullptr, c.seat1);
  }
}

}  // namespace

namespace {

TEST_F(DiceScene, LotsWithOneToFourHousesAndAHotel) {
  // From beyond side 2, over its first five lots.
  const BoardSpot first = UDSCENE_GetHotelSpot(21), last = UDSCENE_GetHotelSpot(27);
  const LE_MATH_Vector3D middle{(first.x + last.x) / 2, 0, (first.z + last.z) / 2};
  StartRenderer(256, 144, {middle.x + 270, 70, middle.z}, middle);
  const int lots[5] = {21, 23, 24, 26, 27};
  for (int i = 0; i < 5; ++i) mirror_game_state.lots[lots[i]].level = static_cast<std::uint8_t>(i + 1);
  Frames(1);
  EXPECT_TRUE(MatchesGolden("buildings_levels_1_to_hotel", View()));
}

TEST_F(DiceScene, MarkersOverTwoTokens) {
  mirror_game_state.seat_count = 2;
  const int squares[2] = {6, 8}, tokens[2] = {3, 8};
  for (int s = 0; s < 2; ++s) {
    mirror_game_state.seats[s].square = squares[s];
    mirror_game_state.seats[s].token = tokens[s];
  }
  // From beyond side 0, level with the markers, between the two tokens (each
  // alone in the first slot of its square).
  const BoardSpot a = UDSCENE_GetSlotSpot(squares[0], 0, tokens[0]);
  const BoardSpot b = UDSCENE_GetSlotSpot(squares[1], 0, tokens[1]);
  const LE_MATH_Vector3D middle{(a.x + b.x) / 2, 18, (a.z + b.z) / 2};
  StartRenderer(256, 144, {middle.x - 190, 40, middle.z}, middle);
  // The scene stands the resting tokens on their squares.
  UDSCENE_PlaceTokensForNewGame();
  Frames(1);
  EXPECT_TRUE(MatchesGolden("token_markers_over_two_tokens", View()));
}

}  // namespace

namespace {

// The fullest board the rules allow, as the scene and the board view start
// it: the board, every street lot built to the top (houses, or hotels), an
// owner's plaque on every lot, six tokens with their shadows and markers, and
// a throw of the dice. It all fits the sequencer's 3D records.
TEST_F(DiceScene, TheFullestBoardFitsTheSequencersRecords) {
  const struct {
    const char* name;
    int level;
    int buildings;
  } cases[] = {{"four houses on every street", 4, 88}, {"a hotel on every street", 5, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int free_before = LI_SEQNCR_Free3DPositionCount();
    ASSERT_EQ(free_before, LE_SEQNCR_3D_POOL_SIZE);
    LE_SEQNCR_Start3D(Item8(kBoardMeshItem), 90, 0, 0.1f, 0, 0);
    mirror_game_state.seat_count = GAME_MAX_SEATS;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      mirror_game_state.seats[s].token = s + 4;
      mirror_game_state.seats[s].square = 7 * s + 1;
      const BoardSpot at = UDSCENE_GetSlotSpot(7 * s + 1, 0, s + 4);
      LE_SEQNCR_Start3D(Item8(kShadowItem + s + 4), static_cast<std::uint16_t>(40 + s), at.heading, 0.1f, at.x, at.z);
    }
    UDSCENE_PlaceTokensForNewGame();  // the scene stands the resting tokens
    int streets = 0, plaques = 0;
    for (int q = 0; q < 40; ++q) {
      if (GAME_SquareLot(q) < 0) continue;
      const BoardSpot at = UDBOARD_GetMarkerSpot(q);
      LE_SEQNCR_Start3D(Item8(kOwnerItem + q % 6), static_cast<std::uint16_t>(12 + q), at.heading, 0.1f, at.x, at.z);
      ++plaques;
      const bool street = q != 5 && q != 15 && q != 25 && q != 35 && q != 12 && q != 28;
      if (street) {
        mirror_game_state.lots[q].level = static_cast<std::uint8_t>(c.level);
        ++streets;
      }
    }
    ASSERT_EQ(streets, 22);
    Roll(6, 6);
    Frames(40);  // the throw is on the board
    LE_SEQNCR_RunFrame(0);
    int buildings = 0;
    for (int q = 0; q < 40; ++q) {
      buildings += Find(kHotel, static_cast<std::uint16_t>(55 + 4 * q)) != nullptr;
      for (int k = 0; k < 4; ++k) buildings += Find(kHouse, static_cast<std::uint16_t>(55 + 4 * q + k)) != nullptr;
    }
    EXPECT_EQ(buildings, c.buildings);
    int markers = 0, others = 0;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      markers += Find(0x805CDu + static_cast<LE_DATA_DataId>(s + 4), static_cast<std::uint16_t>(100 + s)) != nullptr;
      others += resting_token_elements[s] && Find(static_cast<LE_DATA_DataId>(resting_token_elements[s]),
                                                  static_cast<std::uint16_t>(SCENE_RESTING_LABEL + s)) != nullptr;
      others += Find(Item8(kShadowItem + s + 4), static_cast<std::uint16_t>(40 + s)) != nullptr;
    }
    for (int q = 0; q < 40; ++q)
      if (GAME_SquareLot(q) >= 0)
        others += Find(Item8(kOwnerItem + q % 6), static_cast<std::uint16_t>(12 + q)) != nullptr;
    others += Find(Item8(kBoardMeshItem), 90) != nullptr;
    EXPECT_EQ(markers, GAME_MAX_SEATS);
    EXPECT_EQ(others, 2 * GAME_MAX_SEATS + plaques + 1);
    EXPECT_EQ(Dice(0x8057D).size(), 2u);
    // One record for each mesh; the dice's grouping and each resting token's
    // sequence take one more.
    const int used = LE_SEQNCR_3D_POOL_SIZE - LI_SEQNCR_Free3DPositionCount();
    EXPECT_EQ(used, c.buildings + plaques + 2 * GAME_MAX_SEATS + 2 * GAME_MAX_SEATS + 3 + 1);
    EXPECT_LE(used, LE_SEQNCR_3D_POOL_SIZE);
    // Leaving the board takes the dice, buildings and markers away again;
    // with the board's own elements stopped every record is free.
    screen_mode = SCREEN_GAME_MENU;
    Frames(1);
    LE_SEQNCR_Stop(Item8(kBoardMeshItem), 90);
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      LE_SEQNCR_Stop(Item8(kShadowItem + s + 4), static_cast<std::uint16_t>(40 + s));
    }
    for (int q = 0; q < 40; ++q)
      if (GAME_SquareLot(q) >= 0) LE_SEQNCR_Stop(Item8(kOwnerItem + q % 6), static_cast<std::uint16_t>(12 + q));
    LE_SEQNCR_RunFrame(1);
    EXPECT_EQ(LI_SEQNCR_Free3DPositionCount(), LE_SEQNCR_3D_POOL_SIZE);
    screen_mode = SCREEN_BOARD;
  }
}

}  // namespace

namespace {

// Past its last 3D record the sequencer starts nothing more, and says so once.
TEST_F(DiceScene, AnExhaustedPoolOfRecordsSaysSoOnce) {
  const int room = LI_SEQNCR_Free3DPositionCount();
  testing::internal::CaptureStderr();
  for (int i = 0; i < room + 5; ++i)
    LE_SEQNCR_Start3D(kHouse, static_cast<std::uint16_t>(1000 + i), 0, 0.1f, static_cast<float>(i), 0);
  LE_SEQNCR_RunFrame(1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(Find(kHouse, static_cast<std::uint16_t>(1000 + room - 1)), nullptr);
  EXPECT_EQ(Find(kHouse, static_cast<std::uint16_t>(1000 + room)), nullptr);
  EXPECT_EQ(LI_SEQNCR_Free3DPositionCount(), 0);
  std::size_t times = 0;
  for (std::size_t at = said.find("3D position records"); at != std::string::npos;
       at = said.find("3D position records", at + 1))
    ++times;
  EXPECT_EQ(times, 1u) << said;
  for (int i = 0; i < room + 5; ++i) LE_SEQNCR_Stop(kHouse, static_cast<std::uint16_t>(1000 + i));
  LE_SEQNCR_RunFrame(1);
}

}  // namespace

// The 2D die faces of the roll prompt and the bar show the pips of the 3D
// die's faces, and both are a die's: six is two columns of three.
TEST(DieFaces, TheFlatFacesHaveTheThreeDimensionalDiesPips) {
  // Each face's pips over its 3 x 3 grid, row by row.
  const char* const kDie[6] = {"....o....", "o.......o", "o...o...o", "o.o...o.o", "o.o.o.o.o", "o.oo.oo.o"};
  const meshwriter::Canvas die = meshwriter::DieFaces();
  for (int face = 1; face <= 6; ++face) {
    const datawriter::IndexedPicture flat = datawriter::DieFacePicture(face);
    const std::uint8_t body = flat.indices[static_cast<std::size_t>(11) * flat.width + 1];
    const int x0 = 64 * ((face - 1) % 2), y0 = 64 * ((face - 1) / 2);
    const std::uint32_t die_body = die.At(x0 + 5, y0 + 5);
    for (int k = 0; k < 9; ++k) {
      const bool pip = kDie[face - 1][k] == 'o';
      const int fx = 5 + static_cast<int>(5.5 * (k % 3)), fy = 5 + static_cast<int>(5.5 * (k / 3));
      EXPECT_EQ(flat.indices[static_cast<std::size_t>(fy) * flat.width + fx] != body, pip)
          << "2D face " << face << ", spot " << k;
      EXPECT_EQ(die.At(x0 + 14 + 18 * (k % 3), y0 + 14 + 18 * (k / 3)) != die_body, pip)
          << "3D face " << face << ", spot " << k;
    }
  }
}
