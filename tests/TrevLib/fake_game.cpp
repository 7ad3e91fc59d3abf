// The game's entry points for the engine's tests: they record their calls.
#include "fake_game.h"

#include "TrevLib/L_Main.h"

std::vector<std::string> fake_game_calls;
int fake_game_init_result = 1;
int fake_game_tick_result = 0;

namespace {

int FakeInit() {
  fake_game_calls.push_back("GAME_Init");
  return fake_game_init_result;
}
int FakeTick() {
  fake_game_calls.push_back("GAME_Tick");
  return fake_game_tick_result;
}
void FakeShutdown() { fake_game_calls.push_back("GAME_Shutdown"); }

}  // namespace

void InstallFakeGame() {
  fake_game_calls.clear();
  fake_game_init_result = 1;
  fake_game_tick_result = 0;
  LE_MAIN_SetGameHooks({FakeInit, FakeTick, FakeShutdown});
}
