// Frames of the board view at 800 x 600 as the game runs them: the board
// view's advance and update hooks, then the sequencer's frame through the
// software 3D renderer, with the classic board, two tokens and the lights.
// One frame is two engine ticks (32 ms). While the camera drifts or moves
// every frame redraws the whole view; at rest only what changed is drawn.
// The last benchmarks draw a 2D view into its slot from the built data set
// and read again the scene's items that leave the data cache once done with.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "bench/board_engine.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDDICE.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TokenMoves.h"

namespace {

// The display, the engine's systems and the board's items, made once.
bool SetUpBoard() {
  static bool ready = false, tried = false;
  if (tried) return ready;
  tried = true;
  datawriter::Bytes board;
  if (!boardengine::BoardMesh(3, &board)) return false;
  constexpr int kTokens[2] = {3, 7};
  std::vector<datawriter::Item> models(UDSCENE_TokenSequence(kTokens[1], SCENE_SEQ_RESTING) - 0x80000 + 1);
  models[3] = {16, board};
  for (int t = 0; t < 11; ++t) models[6 + t] = {16, meshwriter::TokenModel(t)};
  for (int t : kTokens)
    models[UDSCENE_TokenSequence(t, SCENE_SEQ_RESTING) - 0x80000] = {
        12, tokenmoves::TokenMoveSequence(t, SCENE_SEQ_RESTING)};
  for (int c = 0; c < 6; ++c) models[0xEF + c] = {16, meshwriter::OwnerMarkerModel(c, false)};
  if (!boardengine::Start("BoardViewBench", models)) return false;

  render_settings[0] = 0;
  render_settings[1] = UDUTILS_USE_3D_BOARD;
  option_effects = 1;
  mirror_game_state = GameState{};
  mirror_game_state.seat_count = 2;
  for (LotState& lot : mirror_game_state.lots) lot.owner = SEAT_NONE;
  for (int s = 0; s < 2; ++s) {
    mirror_game_state.seats[s].colour = s;
    mirror_game_state.seats[s].square = s ? 39 : 1;
    mirror_game_state.seats[s].token = kTokens[s];
  }
  mirror_game_state.lots[1].owner = 0;
  mirror_game_state.lots[3].owner = 1;
  GAME_SeedPresentRandom(5);
  timers_clock = 100;
  UDBOARD_Init();
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  UDSCENE_UseEngineSequencer();
  UDSCENE_Reset();
  UDSCENE_PlaceTokensForNewGame();
  ready = board_3d_enabled == 1;
  return ready;
}

void Frame() {
  timers_clock = timers_clock + 2;
  UDBOARD_Advance(2);
  UDBOARD_Update();
  UDSCENE_UpdateTokens();
  LE_SEQNCR_RunFrame(2);
}

// The camera always on its way: a move, its excursion, the next preset.
void BM_BoardViewCameraDrifting(benchmark::State& state) {
  if (!SetUpBoard()) {
    state.SkipWithError("the board could not be set up");
    return;
  }
  const int presets[] = {15, 27, 2, 33};
  int next = 0;
  for (auto _ : state) {
    if (camera_path.now_tick == camera_path.end_tick && !camera_pending) {
      current_camera_preset = presets[next];
      next = (next + 1) % 4;
    }
    Frame();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoardViewCameraDrifting)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The camera at rest: only the spotlight's glide and nothing else changes.
void BM_BoardViewCameraResting(benchmark::State& state) {
  if (!SetUpBoard()) {
    state.SkipWithError("the board could not be set up");
    return;
  }
  current_camera_preset = 15;
  for (int i = 0; i < 400; ++i) Frame();
  for (auto _ : state) {
    last_input_tick = static_cast<std::int32_t>(timers_clock);  // no idle sweep or wander
    Frame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoardViewCameraResting)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One of the built data set's files opened as the group.
bool OpenGameDataFile(const char* name, std::uint16_t group) {
  std::string path = std::string(ESTATORY_GAME_DIR "/Dat_Est/") + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return LE_DATA_InitDatafile(path.c_str(), group, 0, nullptr) != 0;
}

// The 2D board's view of a preset drawn into a view slot, as when the camera
// comes to a preset that no slot holds: the built data set's view read again
// from its data file (the game unloads a view once it is drawn; argument 0),
// or held in the data cache (argument 1).
void BM_TwoDViewDrawnIntoASlot(benchmark::State& state) {
  static const bool opened = SetUpBoard() && OpenGameDataFile("dat_bord.dat", 6);
  if (!opened) {
    state.SkipWithError("the board or its views could not be set up");
    return;
  }
  const bool cached = state.range(0) != 0;
  display_board = 0;
  if (cached)
    for (int v = 0; v < CAMERA_PRESET_COUNT; ++v) LE_DATA_UseAndLock(UDBOARD_FullViewId(v));
  int view = 0;
  for (auto _ : state) {
    UDBOARD_ShowBoardView(view, 0);
    view = (view + 1) % CAMERA_PRESET_COUNT;
  }
  if (cached)
    for (int v = 0; v < CAMERA_PRESET_COUNT; ++v) LE_DATA_Unlock(UDBOARD_FullViewId(v));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoDViewDrawnIntoASlot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The built data set's items that leave the data cache when their elements
// go, read again from the data file as each start does: a token's 99 move
// sequences (argument 0), the dice's 36 throws and 36 rests (1) and the two
// ambient sounds (2), one after another, each loaded and unloaded.
void BM_ItemReadAgain(benchmark::State& state) {
  constexpr std::uint16_t kGroup = 12;  // a group the board's items leave free
  static const bool opened = SetUpBoard() && OpenGameDataFile("dat_3d.dat", kGroup);
  if (!opened) {
    state.SkipWithError("the board or the scene's data file could not be set up");
    return;
  }
  const auto here = [](LE_DATA_DataId id) { return LE_DATA_IdFromGroupItem(kGroup, LE_DATA_ItemOf(id)); };
  std::vector<LE_DATA_DataId> items;
  if (state.range(0) == 0)
    for (int offset = 0; offset < SCENE_SEQUENCES_PER_TOKEN; ++offset)
      items.push_back(here(UDSCENE_TokenSequence(0, offset)));
  if (state.range(0) == 1)
    for (int d1 = 1; d1 <= 6; ++d1)
      for (int d2 = 1; d2 <= 6; ++d2) {
        items.push_back(here(UDDICE_ThrowId(d1, d2)));
        items.push_back(here(UDDICE_RestId(d1, d2)));
      }
  if (state.range(0) == 2) items = {here(UDSOUND_AMBIENT_SOUNDS[0]), here(UDSOUND_AMBIENT_SOUNDS[1])};
  std::size_t next = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const LE_DATA_DataId id = items[next];
    next = (next + 1) % items.size();
    if (!LE_DATA_Load(id)) {
      state.SkipWithError("an item could not be read");
      return;
    }
    bytes += LE_DATA_GetCurrentSize(id);
    LE_DATA_Unload(id);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ItemReadAgain)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
