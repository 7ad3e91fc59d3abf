// One machine of a two-machine network game, for the loopback game test:
//   net_game_peer host|client tcp|session PORT SEED HOME LOG
// The host seats a computer player of its own, waits for the client's seat,
// starts a short game and plays it to its end; the client seats a computer
// player of its own and follows. After every notification to everybody each
// writes a line of its mirror of the game to LOG; at the end the host adds
// its own state, the client its mirror, which must be equal.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/ai/AI.h"
#include "game/core/Game.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "game/rules/Rules.h"
#include "platform/files.h"
#include "platform/timer.h"

namespace {

std::string Line(const GameState& g) {
  std::string s = "seats " + std::to_string(g.seat_count) + " current " + std::to_string(g.current_seat);
  for (int k = 0; k < g.seat_count && k < GAME_MAX_SEATS; ++k) {
    const SeatRecord& seat = g.seats[k];
    s += " | " + std::to_string(seat.cash) + " " + std::to_string(seat.square) + " t" + std::to_string(seat.token) +
         " k" + std::to_string(seat.kind) + " j" + std::to_string(seat.jail_turns);
  }
  s += " | lots";
  for (const LotState& lot : g.lots)
    s += " " + std::to_string(lot.owner) + "/" + std::to_string(lot.level) + "/" + std::to_string(lot.mortgaged);
  return s;
}

std::FILE* out = nullptr;
bool game_over = false;
int notifications = 0;

void Deliver(GameMessage* m) {
  const GameMessage copy = *m;
  GAME_DeliverMessage(m);
  if (copy.to != SEAT_ALL || copy.code < NOTIFY_TEXT) return;
  ++notifications;
  std::fprintf(out, "%d %d %d %d | %s\n", copy.code, copy.i0, copy.i1, copy.i2, Line(mirror_game_state).c_str());
  if (copy.code == NOTIFY_GAME_OVER) game_over = true;
}

// Delivers what waits; a host tick now and then; true while the game runs.
void Step(std::uint32_t* last_tick) {
  GameMessage m;
  if (NET_GetMessage(&m)) {
    Deliver(&m);
    return;
  }
  std::uint32_t now = plat::GetTickCount();
  if (now - *last_tick >= 20) {
    *last_tick = now;
    last_host_tick = now;
    GAME_DeliverTick();
  }
  plat::Sleep(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: net_game_peer host|client tcp|session PORT SEED HOME LOG\n");
    return 2;
  }
  const bool host = std::string(argv[1]) == "host";
  const bool tcp = std::string(argv[2]) == "tcp";
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[3]));
  const auto seed = static_cast<std::uint32_t>(std::atoi(argv[4]));
  plat::SetHomeFolder(argv[5]);
  out = std::fopen(argv[6], "w");
  if (!out) return 2;

  AI_InstallLink();
  NET_InstallNetwork();
  NET_Reset();
  GAME_SeedRandom(seed);
  tcp_bind_ip = plat::kLoopbackIp;
  plat::SessionSetDiscoveryPort(port);
  ScriptedNetDialogs dialogs(host ? "connection=Loopback" : "connection=Loopback;session=0");
  NET_SetDialogs(&dialogs);
  if (tcp) tcp_port = port;
  std::u16string line = std::u16string(u"x ") + (tcp ? u"-winsock " : u"-directplay ") + (host ? u"-server" : u"-client");
  if (!host && tcp) line += u" -ipaddress 127.0.0.1";
  if (host) RULE_ResetGame(nullptr);
  if (!NET_StartNetworkFrom(line.c_str())) {
    std::fprintf(stderr, "net_game_peer: no network\n");
    return 1;
  }

  std::uint32_t last_tick = plat::GetTickCount();
  const std::uint32_t give_up = last_tick + 120000;
  if (host) {
    // The client's seat first, then the host's own.
    while (host_game_state.seat_count < 1 && plat::GetTickCount() < give_up) Step(&last_tick);
    GAME_AddRosterPlayer(u"Host drone", 2, 2, 3, 0);
    while (host_game_state.seat_count < 2 && plat::GetTickCount() < give_up) Step(&last_tick);
    NET_PostMessage(ACTION_START_GAME, SEAT_HOST, SEAT_HOST, 0, 0, 0, 0, nullptr, 0, nullptr);
    HouseRules rules;
    OPTS_SetDefaultRules(&rules);
    rules.ai_pacing = 0;
    rules.start_cash = 300;  // a short game
    rules.time_limit = 60;
    GameMessage proposal = GAME_MakeMessage(ACTION_SET_RULES, 0, SEAT_HOST, 0, 0, 1, 1);
    OPTS_AttachRulesBlob(&rules, &proposal);
    NET_QueueMessage(&proposal);
  } else {
    // Seated once the host has announced this machine: the whole game comes first.
    while (notifications == 0 && plat::GetTickCount() < give_up) Step(&last_tick);
    GAME_AddRosterPlayer(u"Client drone", 1, 1, 3, 0);
  }
  while (!game_over && is_networked && plat::GetTickCount() < give_up) Step(&last_tick);
  // Let the last frames reach the client before the host closes.
  for (int k = 0; k < 200 && host; ++k) Step(&last_tick);
  std::fprintf(out, "final | %s\n", Line(host ? host_game_state : mirror_game_state).c_str());
  std::fclose(out);
  NET_Reset();
  if (!game_over) {
    std::fprintf(stderr, "net_game_peer: the game did not end\n");
    return 1;
  }
  return 0;
}
