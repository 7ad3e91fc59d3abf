// Notifications from a hostile host into a client: each piece of the input is
// one message body as the wire brings it (length-prefixed), let in as a
// client lets in its host's messages, then applied to the game's copy and
// handed to this machine's two computer players, whose answers are dropped.
// Undefined behaviour on any value a host may send ends the run.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/ai/AI.h"
#include "game/ai/AIStrategy.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/net/NetWire.h"
#include "platform/msgbox.h"

namespace {

constexpr int kComputerSeats = 2;
std::uint32_t fake_ms = 0;

void Ready() {
  static const bool once = [] {
    AI_InstallLink();
    plat::SetBoxPresenter([](const plat::BoxRequest&) { return 0; });
    AI_SetClock([] { return fake_ms; });
    return true;
  }();
  (void)once;
}

void PlainStrategy(AIStrategy& st) {
  st = AIStrategy{};
  st.minimum_cash_on_hand = 100;
  for (float& f : st.property_factors) f = 1.0f;
  for (float& f : st.cash_cow_factors) f = 1.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Ready();
  NET_Reset();
  is_host = 0;
  is_networked = 1;
  PeerAddress host_peer;
  host_peer.kind = PEER_TCP;
  host_peer.socket_address[4] = 1;
  seat_addresses[SEAT_HOST] = host_peer;
  fake_ms = 1000000;
  GAME_SeedRandom(1);
  AI_Reset();
  mirror_game_state = GameState{};
  OPTS_SetDefaultRules(&mirror_game_state.rules);
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    const bool mine = s < kComputerSeats;
    seat_is_local[s] = computer_seats[s] = mine ? 1 : 0;
    local_human_seats[s] = 0;
    if (mine) PlainStrategy(ai_strategies[s]);
  }
  std::size_t at = 0;
  while (at + 2 <= size) {
    std::size_t n = data[at] | (std::size_t{data[at + 1]} << 8);
    at += 2;
    if (n > size - at) n = size - at;
    GameMessage m;
    NET_DecodeBody(data + at, static_cast<std::uint32_t>(n), nullptr, host_peer, &m);
    at += n;
    if (NET_AcceptRemote(&m)) {
      GAME_UpdateMirror(&m);
      if (m.to == SEAT_ALL || (m.to < GAME_MAX_SEATS && seat_is_local[m.to])) AI_HandleNotification(&m);
    }
    NET_FreeMessageBlob(&m);
    fake_ms += 250;
    GameMessage tick = GAME_MakeMessage(ACTION_TICK, SEAT_HOST, SEAT_ALL);
    AI_HandleNotification(&tick);
    // What the computer players answered goes to the host: not here.
    GameMessage out;
    while (NET_QueuePop(&out)) NET_FreeMessageBlob(&out);
  }
  NET_Reset();
  AI_Reset();
  for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = computer_seats[s] = 0;
  return 0;
}
