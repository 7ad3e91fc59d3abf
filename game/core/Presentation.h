// What the board scene and the screens share below the shell: the busy count
// that holds the game's messages while a presentation runs, the menu's
// presentation options, and the presentation's own random generator, so that
// what a machine shows never draws from the game's generator.
#pragma once
#include <cstdint>

constexpr std::uint32_t GAME_BUSY_TIMEOUT_TICKS = 900;

extern std::int32_t busy_count;
extern std::uint32_t busy_since;

int GAME_BeginBusy();
int GAME_EndBusy();

// The menu's presentation options (1 on).
extern std::int32_t option_token_voices;
extern std::int32_t option_host_lines;
extern std::int32_t option_animations;
extern std::int32_t option_auto_camera;
extern std::int32_t option_effects;

extern std::uint32_t present_random_state;

void GAME_SeedPresentRandom(std::uint32_t seed);
// The next presentation number, 0-32767.
int GAME_PresentRandom();

// The in-game menu's page on show (2 the credits, whose music the sound
// module plays).
extern std::int32_t menu_page;
