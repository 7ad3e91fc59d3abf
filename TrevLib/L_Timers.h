// TIMERS: the 16 ms engine clock and the four countdown timers.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int LE_TIMERS_COUNTDOWNS = 4;
constexpr std::uint32_t LE_TIMERS_TICK_MS = 16;

extern std::atomic<std::uint32_t> timers_clock;
extern std::atomic<int> timers_suspended;
extern std::uint32_t timers_resolution;
extern std::atomic<std::uint32_t> timers_timer_id;
extern std::atomic<std::uint8_t> timers_stop;
// Written by the game from the main thread and stepped by the timer thread;
// a timer is set up by writing its count last.
extern std::atomic<std::uint16_t> timers_count[LE_TIMERS_COUNTDOWNS];
extern std::atomic<std::uint16_t> timers_reload[LE_TIMERS_COUNTDOWNS];
extern std::atomic<std::uint8_t> timers_tick_counter[LE_TIMERS_COUNTDOWNS];
extern std::atomic<std::uint8_t> timers_tick_reload[LE_TIMERS_COUNTDOWNS];
extern std::atomic<std::uint8_t> timers_post_flag[LE_TIMERS_COUNTDOWNS];

void LI_TIMERS_InitSystem();
void LI_TIMERS_RemoveSystem();
void LE_TIMERS_Suspend(int flag);
std::uint32_t LE_TIMERS_WaitTicks(std::uint32_t n);
void LE_TIMERS_Update();
void LI_TIMERS_TimerCallback(std::uint32_t timer_id, void* user);
void LI_TIMERS_UpdateCountdowns();
// The resolution chosen for the platform's minimum and maximum periods.
std::uint32_t LI_TIMERS_ChooseResolution(std::uint32_t min_period, std::uint32_t max_period);
