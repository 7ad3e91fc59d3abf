// UDBENCH: the render benchmark. On a first run (no render settings) it draws
// the board from every camera preset, classic board then city boards, and
// steps the render quality down until the frame rate reaches the board
// kind's bar, switching the 3D board off when even the plainest quality is
// too slow. UDUTILS_BenchmarkRenderSettings (UDUTILS.h) runs it.
#pragma once
#include <cstdint>
#include <vector>

// Frames drawn at each camera preset of one measurement (3 in the game).
extern int udbench_frames_per_preset;
// The high-resolution clock the frames are timed by: its count and its
// counts a second (0 when there is none).
struct UDBENCH_Clock {
  std::int64_t (*counter)();
  std::int64_t (*frequency)();
};
extern UDBENCH_Clock udbench_clock;

// Frames a second the classic board must reach, and the city boards.
constexpr double UDBENCH_CLASSIC_BAR = 30.0;
constexpr double UDBENCH_CITY_BAR = 28.0;

// What each measurement of the last run found.
struct UDBENCH_Measurement {
  std::int32_t board;      // 0 the classic board, 1 the city boards
  std::uint16_t settings;  // the render bits measured (both bytes)
  double frames_per_second;
};
extern std::vector<UDBENCH_Measurement> udbench_measurements;

// The device steering when the 3D board ends off: Selected3DDevice becomes
// the running number of the selected driver's first device (devices are
// numbered on across the drivers of DirectX.ini). 1 when it was written.
int UDBENCH_SelectFirstDeviceOfDriver();
