/*
 * Steps a 32-bit state by multiply and add, returning bits 16 to 30.
 */
#include "game/core/Random.h"

std::uint32_t random_state = 1;

void GAME_SeedRandom(std::uint32_t seed) { random_state = seed; }

int GAME_Random() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int>((random_state >> 16) & 0x7FFF);
}
