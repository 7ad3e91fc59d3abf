// The one random generator of the game: every die, shuffle, deal and random
// choice of the rules engine and the computer players draws from it.
#pragma once
#include <cstdint>

extern std::uint32_t random_state;

void GAME_SeedRandom(std::uint32_t seed);
// The next number, 0-32767.
int GAME_Random();
