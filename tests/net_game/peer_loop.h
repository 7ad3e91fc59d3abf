// The serving loop the loopback peers share: one waiting message at a time,
// the host's tick every 20 ms while nothing waits.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Memory.h"
#include "game/core/Lang.h"

#include "game/core/GameNotify.h"
#include "game/core/Net.h"
#include "game/net/NetTransport.h"
#include "game/shell/Game.h"
#include "platform/timer.h"

namespace netpeer {

// The engine's memory and data systems and the language files of the game
// folder GAME; false, said on stderr in PEER's name, when it has no texts.
inline bool LoadTexts(const char* peer, const std::string& game) {
  LI_MEMORY_InitSystem();
  LI_DATA_InitSystem();
  if (LE_DIRINI_AddPath((game + "/").c_str(), &dirini_global_paths) && LANG_Init()) return true;
  std::fprintf(stderr, "%s: no texts in %s\n", peer, game.c_str());
  return false;
}

// The shell's link and the network installed, the ring empty, and TCP on
// the loopback at the port.
inline void UseLoopback(std::uint16_t port) {
  GAME_InstallShellLink();
  NET_InstallNetwork();
  NET_Reset();
  tcp_bind_ip = plat::kLoopbackIp;
  tcp_port = port;
}

// True while a seat of the game is reached through another machine.
inline bool HasRemoteSeat() {
  for (std::uint8_t s = 0; s < GAME_MAX_SEATS; ++s) {
    PeerAddress a;
    NET_GetSeatAddress(s, &a);
    if (!a.IsEmpty()) return true;
  }
  return false;
}

// A host tick once 20 ms have passed since *last_tick, whatever waits (as
// the game's pump ticks: the game clock and its time limit go on under any
// traffic); else a waiting message handed to deliver; with none, a
// millisecond's sleep.
template <class Deliver>
void Step(std::uint32_t* last_tick, Deliver deliver) {
  const std::uint32_t now = plat::GetTickCount();
  if (now - *last_tick >= 20) {
    *last_tick = now;
    last_host_tick = now;
    GAME_DeliverTick();
    return;
  }
  GameMessage m;
  if (NET_GetMessage(&m)) {
    deliver(&m);
    return;
  }
  plat::Sleep(1);
}

// A peer's own round of the loop: Step, then whatever screens it updates.
using PeerStep = void (*)(std::uint32_t* last_tick);

// Runs STEP until UNTIL holds or the tick count reaches GIVE_UP; whether UNTIL holds.
template <class Until>
bool StepUntil(PeerStep step, std::uint32_t* last_tick, std::uint32_t give_up, Until until) {
  while (!until() && plat::GetTickCount() < give_up) step(last_tick);
  return until();
}

// Runs STEP for MS milliseconds.
inline void StepFor(PeerStep step, std::uint32_t* last_tick, std::uint32_t ms) {
  StepUntil(step, last_tick, plat::GetTickCount() + ms, [] { return false; });
}

}  // namespace netpeer
