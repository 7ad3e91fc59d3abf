// Actions from hostile machines into a host: a lobby of three seats (seat 0
// on the host machine, seat 1 on machine 1, seat 2 the host's computer
// player) takes a stream of message bodies, each from the machine its first
// byte picks (the host machine, machine 1 or a stranger), let in as the host
// lets in remote actions; what the rules post is pumped a bounded number of
// times. Undefined behaviour on anything a peer may send ends the run.
#include <cstddef>
#include <cstdint>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Random.h"
#include "game/net/NetWire.h"
#include "game/rules/RulePending.h"
#include "game/rules/Rules.h"

namespace {

constexpr int kMachines = 3;
constexpr int kPumpedPerMessage = 256;

PeerAddress Machine(int n) {
  PeerAddress a;
  if (n == 0) return a;
  a.kind = PEER_TCP;
  a.id = n;
  a.socket_address[4] = static_cast<std::uint8_t>(n);
  return a;
}

void Pump() {
  GameMessage m;
  for (int n = 0; n < kPumpedPerMessage && NET_QueuePop(&m); ++n) {
    if (m.to == SEAT_HOST || m.to == SEAT_ALL) RULE_HandleAction(&m);
    NET_FreeMessageBlob(&m);
  }
}

void Join(int machine, std::int32_t kind, std::int32_t token, const char16_t* name) {
  GameMessage m = GAME_MakeMessage(ACTION_SET_SEAT, SEAT_UNSEATED, SEAT_HOST, SEAT_ALL, kind, token, token);
  GAME_SetMessageText(&m, name);
  m.sender = Machine(machine);
  RULE_HandleAction(&m);
  Pump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NET_Reset();
  is_host = 1;
  is_networked = 1;
  GAME_SeedRandom(1);
  RULE_ResetGame(nullptr);
  Pump();
  Join(0, 0, 0, u"Ann");
  Join(1, 0, 1, u"Bob");
  Join(0, 1, 2, u"Cy");
  std::size_t at = 0;
  while (at + 3 <= size) {
    const int machine = data[at] % kMachines;
    std::size_t n = data[at + 1] | (std::size_t{data[at + 2]} << 8);
    at += 3;
    if (n > size - at) n = size - at;
    GameMessage m;
    NET_DecodeBody(data + at, static_cast<std::uint32_t>(n), nullptr, Machine(machine), &m);
    at += n;
    if (machine == 0 || NET_AcceptRemote(&m)) RULE_HandleAction(&m);
    NET_FreeMessageBlob(&m);
    Pump();
  }
  NET_Reset();
  return 0;
}
