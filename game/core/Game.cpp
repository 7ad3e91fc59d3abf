// The game's start, tick and stop, as far as the engine needs them.
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Timers.h"
#include "platform/timer.h"

namespace {
std::uint32_t game_last_clock = 0;
}

int GAME_Init() {
  game_last_clock = timers_clock.load();
  return 1;
}

// Takes the waiting engine messages; sleeps when the clock has not moved.
int GAME_Tick() {
  LE_QUEUE_MessageRecord message;
  for (int i = 0; i < 49 && LE_QUEUE_GetUIMessage(&message); ++i) LE_QUEUE_FreeMessage(&message);
  std::uint32_t now = timers_clock.load();
  if (now == game_last_clock) {
    if (main_app_active) {
      LE_TIMERS_WaitTicks(1);
    } else {
      plat::Sleep(20);
    }
  }
  game_last_clock = now;
  return 1;
}

void GAME_Shutdown() {}
