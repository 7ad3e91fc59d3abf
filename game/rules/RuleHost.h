// The host's sense of time and its housekeeping: the tick (game clock, new
// peers, idle seats, auction pace, time-outs), saving and loading, relays
// between seats, pause, and the test actions of the debug rule.
#pragma once
#include <cstdint>

// The milliseconds the tick reads (the system tick counter; tests set their own).
extern std::uint32_t (*rule_tick_source)();
// The tick count up to which whole seconds have gone into the game clock.
extern std::uint32_t game_clock_tick;
// Starts the game clock's count from now.
void RULE_StartClock();
// The seats whose decision the top entry waits for.
std::uint8_t RULE_SeatsDueMask();
