// The serving loop the loopback peers share: one waiting message at a time,
// the host's tick every 20 ms while nothing waits.
#pragma once
#include <cstdint>

#include "game/core/GameNotify.h"
#include "game/core/Net.h"
#include "game/net/NetTransport.h"
#include "game/shell/Game.h"
#include "platform/timer.h"

namespace netpeer {

// True while a seat of the game is reached through another machine.
inline bool HasRemoteSeat() {
  for (std::uint8_t s = 0; s < GAME_MAX_SEATS; ++s) {
    PeerAddress a;
    NET_GetSeatAddress(s, &a);
    if (!a.IsEmpty()) return true;
  }
  return false;
}

// Hands a waiting message to deliver; with none, a host tick once 20 ms have
// passed since *last_tick, then a millisecond's sleep.
template <class Deliver>
void Step(std::uint32_t* last_tick, Deliver deliver) {
  GameMessage m;
  if (NET_GetMessage(&m)) {
    deliver(&m);
    return;
  }
  const std::uint32_t now = plat::GetTickCount();
  if (now - *last_tick >= 20) {
    *last_tick = now;
    last_host_tick = now;
    GAME_DeliverTick();
  }
  plat::Sleep(1);
}

}  // namespace netpeer
