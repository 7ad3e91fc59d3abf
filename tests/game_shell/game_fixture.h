// A clean game for each test of the shell: the clean game core of the rules
// tests, no intro, no engine tick taken, no tick action due, no loaded game
// waiting for its tokens to be placed, and a presentation left by no earlier
// test (no tokens on their way, no voice holding the host).
#pragma once
#include "game/shell/Game.h"
#include "game/shell/GameNotify.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "core_fixture.h"

inline void ResetShell() {
  intro_step = -1;
  intro_splash_item = LED_EI;
  intro_splash_since = 0;
  intro_video_item = LED_EI;
  game_tick_started = false;
  tokens_need_placing = 0;  // no loaded game waits for its tokens
  last_seat_count = -1;     // the front end has acted on no set-up yet
  UDSCENE_Reset();
  UDSOUND_Init();
}

class GameCore : public RulesCore {
 protected:
  void SetUp() override {
    RulesCore::SetUp();
    ResetShell();
    last_host_tick = kNow;  // no tick action is due
  }
};
