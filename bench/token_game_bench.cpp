// Frames of a six-token game watched at 800 x 600 on one core: the board
// view, the dice thrown, the token of the seat to play sliding out of its
// slot and hopping the thrown squares, the other five resting in their
// slots, through the scene's hooks, the sequencer and the software 3D
// renderer, with the data builder's board, tokens, moves and dice, at the
// render settings of a machine that meets the render measurement's bars.
// The first benchmark draws frames back to back (two engine ticks each);
// the second follows the wall clock as the game's loop does, waiting for
// the next engine tick when a frame is done early, with the turns' camera
// moves and the computer players' paced actions between them, and reports
// the share of the one core it takes. The resting board's benchmarks do the same while
// the board waits for the person, with and without the idle sweep.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PC3D/MeshItems.h"
#include "PC3D/Rend3D.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/ai/AIStrategy.h"
#include "game/board/BoardSquares.h"
#include "bench/board_engine.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/scene/UDDICE.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "tests/game_scene/token_items.h"
#include "tools/datamaker/DiceSequences.h"
#include "tools/meshwriter/Models.h"

namespace {

constexpr int kSeats = 6;
constexpr double kTicksPerSecond = 60;

bool SetUpGame() {
  static bool ready = false, tried = false;
  if (tried) return ready;
  tried = true;
  // One core: the process is held to the core it starts on.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);

  datawriter::Bytes board, high;
  if (!boardengine::BoardMesh(3, &board) || !boardengine::BoardMesh(2, &high)) return false;
  std::vector<datawriter::Item> items = TokenSceneItems({0, 1, 2, 3, 4, 5});
  items[2] = {16, high};
  items[3] = {16, board};
  items[datawriter::kDieModelItem] = {16, meshwriter::DieModel()};
  for (int d1 = 1; d1 <= 6; ++d1)
    for (int d2 = 1; d2 <= 6; ++d2) {
      items[UDDICE_ThrowId(d1, d2) - 0x80000] = {12, datawriter::DiceThrowSequence(d1, d2)};
      items[UDDICE_RestId(d1, d2) - 0x80000] = {12, datawriter::DiceRestSequence(d1, d2)};
    }
  for (int c = 0; c < 6; ++c) items[0xEF + c] = {16, meshwriter::OwnerMarkerModel(c, false)};
  std::string folder;
  if (!boardengine::Start("TokenGameBench", items, &folder)) return false;
  // The board's texture files, as the game folder holds them.
  std::error_code copied;
  std::filesystem::copy(ESTATORY_GAME_DIR "/Cities", folder + "Cities", std::filesystem::copy_options::recursive,
                        copied);
  if (copied) return false;

  // The render measurement's choice on a machine that meets its bars: the
  // classic board's high mesh and texture files, dithered and filtered.
  render_settings[0] = 0x0F;
  render_settings[1] = UDUTILS_USE_3D_BOARD;
  option_effects = 1;
  option_animations = 1;
  option_host_lines = option_token_voices = 0;  // no voice clips in this data file
  mirror_game_state = GameState{};
  mirror_game_state.seat_count = kSeats;
  for (LotState& lot : mirror_game_state.lots) lot.owner = SEAT_NONE;
  for (int s = 0; s < kSeats; ++s) {
    mirror_game_state.seats[s].colour = static_cast<std::uint8_t>(s);
    mirror_game_state.seats[s].square = 0;
    mirror_game_state.seats[s].token = static_cast<std::uint8_t>(s);
  }
  for (int lot : {1, 3, 6, 8, 9, 11, 13, 14})
    mirror_game_state.lots[lot].owner = static_cast<std::uint8_t>(lot % kSeats);
  GAME_SeedPresentRandom(5);
  timers_clock = 100;
  UDBOARD_Init();
  UDDICE_Init();
  UDSOUND_Init();
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  UDSCENE_UseEngineSequencer();
  UDSCENE_Reset();
  UDSCENE_PlaceTokensForNewGame();
  // The board shown has its texture files.
  UDBOARD_Update();
  bool sharp = false;
  Mesh* mesh = PC3DMeshOfItem(LE_DATA_Use(board_mesh_element));
  for (std::size_t i = 0; mesh && i < mesh->PartCount(); ++i)
    sharp = sharp || (mesh->GetPart(i)->Texture() && mesh->GetPart(i)->Texture()->width == 2048);
  ready = board_3d_enabled == 1 && sharp;
  return ready;
}

// The turns: the next seat slides out of its slot, throws the dice and
// hops the squares thrown once the dice lie still.
class Turns {
 public:
  void Step() {
    const std::uint32_t now = timers_clock;
    switch (stage_) {
      case 0:
        mirror_game_state.current_seat = static_cast<std::uint8_t>(seat_);
        UDSCENE_StartSlotShuffle();
        stage_ = 1;
        break;
      case 1:
        if (slot_shuffle_state != 0) break;
        mirror_game_state.dice[0] = static_cast<std::uint8_t>(1 + die_(random_));
        mirror_game_state.dice[1] = static_cast<std::uint8_t>(1 + die_(random_));
        GAME_BeginBusy();
        dice_roll_tick = now;
        dice_roll_shown = 1;
        stage_ = 2;
        break;
      case 2:
        if (now - dice_roll_tick < UDDICE_TOTAL_AFTER) break;
        {
          SeatRecord& s = mirror_game_state.seats[seat_];
          const int from = s.square, to = (from + mirror_game_state.dice[0] + mirror_game_state.dice[1]) % 40;
          s.square = static_cast<std::uint8_t>(to);
          UDSCENE_BuildMoveAnimation(seat_, NOTIFY_MOVE_FORWARD, from, to);
        }
        stage_ = 3;
        break;
      default:
        if (scene_hop_current != -1 || dice_roll_shown) break;
        ++moves_;
        seat_ = (seat_ + 1) % kSeats;
        stage_ = 0;
        break;
    }
  }
  int moves() const { return moves_; }

 private:
  int seat_ = 0, stage_ = 0, moves_ = 0;
  std::minstd_rand random_{7};
  std::uniform_int_distribution<int> die_{0, 5};
};

// The turns of the watched game as the computer players play them with the
// house rule's pacing: the turn starts with the camera on the seat's square
// and the slot shuffle, the roll is asked with the camera on the seat's side
// and thrown after the seat's pause, the token hops, a lot nobody owns is
// bought after a pause, and after another pause a double is thrown again or
// the turn is ended. A pause is a count of the host's ticks (one a
// second), drawn between the seat's strategy's MINIMUM and MAXIMUM PAUSE
// FOR ACTION as the computer players draw it, with the benchmark's own
// generator; the action goes at the host tick that ends the count.
class PacedTurns {
 public:
  static constexpr std::uint32_t kHostTickTicks = 60;  // engine ticks between host ticks
  // Seat `s` is seated with token s at `level`, its strategy read from the
  // token's strategy file; false when a file cannot be read.
  bool Seat(int level) {
    for (int s = 0; s < kSeats; ++s) {
      const std::string path = std::string(ESTATORY_CONTENT_DIR "/ai/") + ai_strategy_files[s];
      const std::u16string wide(path.begin(), path.end());
      if (!AI_ReadStrategyFile(wide.c_str(), s, level)) return false;
      minimum_[s] = ai_strategies[s].minimum_pause;
      maximum_[s] = std::max(ai_strategies[s].maximum_pause, minimum_[s]);
    }
    return true;
  }
  void Step() {
    const std::uint32_t now = timers_clock;
    const bool host_tick = now / kHostTickTicks != last_host_tick_;
    last_host_tick_ = now / kHostTickTicks;
    if (host_tick && pause_ > 0) --pause_;
    switch (stage_) {
      case kTurnStart:
        mirror_game_state.current_seat = static_cast<std::uint8_t>(seat_);
        UDBOARD_SetCameraPreset(UDSCENE_GetCloseCamera(mirror_game_state.seats[seat_].square));
        UDSCENE_StartSlotShuffle();
        stage_ = kShuffling;
        break;
      case kShuffling:
        if (slot_shuffle_state != 0) break;
        UDBOARD_SetCameraPreset(UDBOARD_GetCameraPreset(0, 0));
        Pause();
        stage_ = kRollPause;
        break;
      case kRollPause:
        if (pause_ > 0) break;
        mirror_game_state.dice[0] = static_cast<std::uint8_t>(1 + die_(random_));
        mirror_game_state.dice[1] = static_cast<std::uint8_t>(1 + die_(random_));
        GAME_BeginBusy();
        dice_roll_tick = now;
        dice_roll_shown = 1;
        stage_ = kDice;
        break;
      case kDice:
        if (now - dice_roll_tick < UDDICE_TOTAL_AFTER) break;
        {
          SeatRecord& s = mirror_game_state.seats[seat_];
          const int from = s.square, to = (from + mirror_game_state.dice[0] + mirror_game_state.dice[1]) % 40;
          s.square = static_cast<std::uint8_t>(to);
          UDSCENE_BuildMoveAnimation(seat_, NOTIFY_MOVE_FORWARD, from, to);
        }
        stage_ = kHopping;
        break;
      case kHopping:
        if (scene_hop_current != -1 || dice_roll_shown) break;
        Pause();
        stage_ = GAME_SquareLot(mirror_game_state.seats[seat_].square) >= 0 &&
                         mirror_game_state.lots[mirror_game_state.seats[seat_].square].owner == SEAT_NONE
                     ? kBuyPause
                     : kEndPause;
        break;
      case kBuyPause:
        if (pause_ > 0) break;
        mirror_game_state.lots[mirror_game_state.seats[seat_].square].owner = static_cast<std::uint8_t>(seat_);
        Pause();
        stage_ = kEndPause;
        break;
      default:
        if (pause_ > 0) break;
        ++moves_;
        if (mirror_game_state.dice[0] == mirror_game_state.dice[1] && ++doubles_ < kMostThrows) {
          // A double throws again.
          UDBOARD_SetCameraPreset(UDBOARD_GetCameraPreset(0, 0));
          Pause();
          stage_ = kRollPause;
          break;
        }
        doubles_ = 0;
        seat_ = (seat_ + 1) % kSeats;
        stage_ = kTurnStart;
        break;
    }
  }
  int moves() const { return moves_; }

 private:
  enum Stage { kTurnStart, kShuffling, kRollPause, kDice, kHopping, kBuyPause, kEndPause };
  void Pause() {
    std::uniform_int_distribution<int> pause(minimum_[seat_], maximum_[seat_]);
    pause_ = pause(random_);
  }
  static constexpr int kMostThrows = 3;  // a third double is played as any throw here
  int seat_ = 0, stage_ = kTurnStart, moves_ = 0, pause_ = 0, doubles_ = 0;
  std::uint32_t last_host_tick_ = 0;
  int minimum_[kSeats] = {}, maximum_[kSeats] = {};
  std::minstd_rand random_{7};
  std::uniform_int_distribution<int> die_{0, 5};
};

// A pass of the game's loop: the modules advance with the sequencer's
// commands held, and the clock's frame follows the release. Each of the
// game's notices counts as input, and a turn's come seconds apart: the idle
// sweep and the wander do not start.
template <typename TurnsT>
void Frame(int ticks, TurnsT* turns) {
  timers_clock = timers_clock + static_cast<std::uint32_t>(ticks);
  turns->Step();
  last_input_tick = static_cast<std::int32_t>(timers_clock);
  LE_SEQNCR_HoldCommands();
  UDBOARD_Advance(static_cast<std::uint32_t>(ticks));
  UDBOARD_Update();
  UDSCENE_Update();
  LE_SEQNCR_ReleaseCommands();
  LE_SEQNCR_UpdateClock();
}

double ProcessSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Report(benchmark::State& state, int moves, double cpu, double wall, std::int64_t ticks, std::uint32_t presents) {
  state.SetItemsProcessed(state.iterations());
  state.counters["presents_per_tick"] = ticks > 0 ? static_cast<double>(presents) / static_cast<double>(ticks) : 0;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
  state.counters["moves"] = moves;
  state.counters["ticks_per_frame"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
}

// Frames back to back, two engine ticks each.
void BM_SixTokenGameFlatOut(benchmark::State& state) {
  if (!SetUpGame()) {
    state.SkipWithError("the game could not be set up");
    return;
  }
  Turns turns;
  const std::uint32_t presents0 = grafix_present_count;
  const double cpu0 = ProcessSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  for (auto _ : state) Frame(2, &turns);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  Report(state, turns.moves(), ProcessSeconds() - cpu0, wall, 2 * static_cast<std::int64_t>(state.iterations()),
         grafix_present_count - presents0);
}
BENCHMARK(BM_SixTokenGameFlatOut)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

// Runs `frame` (given the ticks due) as the game's loop does: each frame
// covers the engine ticks gone by on the wall clock, and a frame done within
// its tick waits for the next.
template <typename FrameFn, typename TurnsT>
void Watch(benchmark::State& state, FrameFn frame, const TurnsT* turns) {
  using Clock = std::chrono::steady_clock;
  const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / kTicksPerSecond));
  const std::uint32_t presents0 = grafix_present_count;
  const double cpu0 = ProcessSeconds();
  const auto wall0 = Clock::now();
  std::int64_t ticks_done = 0;
  for (auto _ : state) {
    std::int64_t due = (Clock::now() - wall0) / tick;
    if (due <= ticks_done) {
      std::this_thread::sleep_until(wall0 + (ticks_done + 1) * tick);
      due = ticks_done + 1;
    }
    frame(static_cast<int>(due - ticks_done));
    ticks_done = due;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  Report(state, turns ? turns->moves() : 0, ProcessSeconds() - cpu0, wall, ticks_done,
         grafix_present_count - presents0);
}

void BM_SixTokenGameWatched(benchmark::State& state) {
  if (!SetUpGame()) {
    state.SkipWithError("the game could not be set up");
    return;
  }
  PacedTurns turns;
  if (!turns.Seat(static_cast<int>(state.range(0)))) {
    state.SkipWithError("a strategy file could not be read");
    return;
  }
  // The game starts with no lot owned; the other benchmarks keep theirs.
  const GameState before = mirror_game_state;
  for (LotState& lot : mirror_game_state.lots) lot.owner = SEAT_NONE;
  Watch(
      state, [&turns](int ticks) { Frame(ticks, &turns); }, &turns);
  state.counters["lots_owned"] = static_cast<double>(
      std::count_if(std::begin(mirror_game_state.lots), std::end(mirror_game_state.lots),
                    [](const LotState& lot) { return lot.owner != SEAT_NONE; }));
  for (std::size_t i = 0; i < std::size(mirror_game_state.lots); ++i)
    mirror_game_state.lots[i].owner = before.lots[i].owner;
}
// The watched game's computer players, six of a level (its argument).
BENCHMARK(BM_SixTokenGameWatched)
    ->ArgName("level")
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(120.0)
    ->UseRealTime();

// Resident bytes of the process.
double ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Thirty minutes of the watched game on the engine's clock, two ticks a
// frame, as fast as it draws: resident memory and the data cache's bytes
// after two minutes and after thirty.
void BM_SixTokenGameLongWatch(benchmark::State& state) {
  if (!SetUpGame()) {
    state.SkipWithError("the game could not be set up");
    return;
  }
  constexpr int kTicksPerFrame = 2;
  constexpr std::int64_t kEarly = 2 * 60 * 60, kLate = 30 * 60 * 60;  // ticks
  for (auto _ : state) {
    Turns turns;
    double rss_early = 0, cache_early = 0;
    for (std::int64_t tick = 0; tick < kLate; tick += kTicksPerFrame) {
      Frame(kTicksPerFrame, &turns);
      if (tick + kTicksPerFrame >= kEarly && rss_early == 0) {
        rss_early = ResidentBytes();
        cache_early = LE_MEMORY_DataBytesUsed();
      }
    }
    const double rss_late = ResidentBytes();
    state.counters["rss_2min_mb"] = rss_early / 1e6;
    state.counters["rss_30min_mb"] = rss_late / 1e6;
    state.counters["rss_growth_mb"] = (rss_late - rss_early) / 1e6;
    state.counters["cache_2min_mb"] = cache_early / 1e6;
    state.counters["cache_30min_mb"] = LE_MEMORY_DataBytesUsed() / 1e6;
    state.counters["moves"] = turns.moves();
  }
}
BENCHMARK(BM_SixTokenGameLongWatch)->Unit(benchmark::kSecond)->Iterations(1);

// Idle ticks past the spotlight's idle sweep and short of the camera's wander.
constexpr std::int32_t kSweepIdleTicks = 1600;

// A pass of the game's loop while the board waits for the person: nothing
// moves but the owners' spinning markers and, `idle_ticks` after the last
// input, the spotlight's sweep.
void RestingFrame(int ticks, std::int32_t idle_ticks) {
  timers_clock = timers_clock + static_cast<std::uint32_t>(ticks);
  last_input_tick = static_cast<std::int32_t>(timers_clock) - idle_ticks;
  LE_SEQNCR_HoldCommands();
  UDBOARD_Advance(static_cast<std::uint32_t>(ticks));
  UDBOARD_Update();
  UDSCENE_Update();
  LE_SEQNCR_ReleaseCommands();
  LE_SEQNCR_UpdateClock();
}

// A move or throw left by an earlier benchmark ends, and the first frames
// draw the whole view; the benchmark measures the rest.
void SettleBoard(std::int32_t idle_ticks) {
  for (int i = 0; i < 3000 && (scene_hop_current != -1 || dice_roll_shown || slot_shuffle_state != 0); ++i)
    RestingFrame(1, idle_ticks);
  for (int i = 0; i < 30; ++i) RestingFrame(1, idle_ticks);
}

// The game set up and settled at the benchmark's idle ticks (its argument),
// or -1 when it could not be set up.
std::int32_t SetUpRestingBoard(benchmark::State& state) {
  if (!SetUpGame()) {
    state.SkipWithError("the game could not be set up");
    return -1;
  }
  const auto idle = static_cast<std::int32_t>(state.range(0));
  SettleBoard(idle);
  return idle;
}

// The board at rest at 60 ticks a second: the share of a core it takes.
void BM_RestingBoardWatched(benchmark::State& state) {
  const std::int32_t idle = SetUpRestingBoard(state);
  if (idle < 0) return;
  Watch(
      state, [idle](int ticks) { RestingFrame(ticks, idle); }, static_cast<const Turns*>(nullptr));
}
BENCHMARK(BM_RestingBoardWatched)
    ->ArgName("idle_ticks")
    ->Arg(0)
    ->Arg(kSweepIdleTicks)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0)
    ->UseRealTime();

// The same ticks back to back, one each: the cost of a resting tick.
void BM_RestingBoardFlatOut(benchmark::State& state) {
  const std::int32_t idle = SetUpRestingBoard(state);
  if (idle < 0) return;
  const std::uint32_t presents0 = grafix_present_count;
  plat::D3DDevice& device = *rend3d_renderers[1].device;
  device.ResetStats();
  for (auto _ : state) RestingFrame(1, idle);
  const auto per_tick = [&state](double n) { return n / static_cast<double>(state.iterations()); };
  state.counters["presents_per_tick"] = per_tick(grafix_present_count - presents0);
  state.counters["triangles_submitted"] = per_tick(static_cast<double>(device.Stats().submitted));
  state.counters["triangles_drawn"] = per_tick(static_cast<double>(device.Stats().drawn));
}
BENCHMARK(BM_RestingBoardFlatOut)
    ->ArgName("idle_ticks")
    ->Arg(0)
    ->Arg(kSweepIdleTicks)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
