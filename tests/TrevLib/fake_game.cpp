// The game's entry points for the engine's tests: they record their calls.
#include "fake_game.h"

#include "TrevLib/L_Main.h"

std::vector<std::string> fake_game_calls;
int fake_game_init_result = 1;
int fake_game_tick_result = 0;

int GAME_Init() {
  fake_game_calls.push_back("GAME_Init");
  return fake_game_init_result;
}
int GAME_Tick() {
  fake_game_calls.push_back("GAME_Tick");
  return fake_game_tick_result;
}
void GAME_Shutdown() { fake_game_calls.push_back("GAME_Shutdown"); }
