#pragma once
#include <string>
#include <vector>

extern std::vector<std::string> fake_game_calls;
extern int fake_game_init_result;
extern int fake_game_tick_result;

// Hands the engine the recording entry points, with no calls recorded yet,
// a game that starts, and a tick that ends the main loop.
void InstallFakeGame();
