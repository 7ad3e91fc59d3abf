// One machine of a two-machine network game, for the loopback game test:
//   net_game_peer host|client|joiner|rejoiner tcp|session PORT SEED HOME LOG [fresh]
// The host seats a computer player of its own, waits for the client's seat,
// starts a short game and plays it to its end; the client seats a computer
// player of its own and follows. After every notification to everybody each
// writes a line of its mirror of the game to LOG; at the game's end the host
// adds its own state, the client its mirror, which must be equal.
// With "fresh" the host then starts a fresh game, writes "lobby" once it is
// in its lobby, "joined NAME" once a machine has taken a seat there and
// "left seats N" once that machine has gone. A joiner takes a seat in the
// lobby it finds, writes "seated NAME" once it sees its seat and leaves. A
// rejoiner comes into the running game in place of a client that was killed:
// it asks for the client's seat by its name, writes "asked", then "local
// after N turns" once the seat is played here (N turn starts after asking)
// and "rolled" once this machine's computer player has rolled for it, and
// leaves.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/ai/AI.h"
#include "game/shell/Game.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "game/rules/RulePending.h"
#include "game/rules/Rules.h"
#include "game/screens/UDSTATUS.h"
#include "platform/files.h"
#include "peer_loop.h"
#include "platform/timer.h"

namespace {

// The seats and lots of a game; after each notification also whose turn it
// is (at the end the host's state has no current seat, the mirrors keep it).
std::string Line(const GameState& g, bool current = true) {
  std::string s = "seats " + std::to_string(g.seat_count);
  if (current) s += " current " + std::to_string(g.current_seat);
  for (int k = 0; k < g.seat_count && k < GAME_MAX_SEATS; ++k) {
    const SeatRecord& seat = g.seats[k];
    s += " | " + std::to_string(seat.cash) + " " + std::to_string(seat.square) + " t" + std::to_string(seat.token) +
         " k" + std::to_string(seat.kind);
  }
  s += " | lots";
  for (const LotState& lot : g.lots)
    s += " " + std::to_string(lot.owner) + "/" + std::to_string(lot.level) + "/" + std::to_string(lot.mortgaged);
  s += " | rents";
  for (const LotState& lot : g.lots) s += " " + std::to_string(lot.rent_collected);
  return s;
}

// What this machine's status panel lists on its rent-collected page: the
// squares in their order with their amounts.
std::string CollectedPage() {
  UDSTATUS_SortLotsByCollected();
  std::string s = "collected page |";
  for (const StatusLotEntry& e : lot_display_order)
    if (e.square >= 0 && lot_value_labels[e.square].has_value)
      s += " " + std::to_string(e.square) + ":" + std::to_string(mirror_game_state.lots[e.square].rent_collected);
  return s;
}

std::FILE* out = nullptr;
bool game_over = false;
int notifications = 0;
// Set once the lobby has listed its seats (a seat count right after the
// lobby notice): seat counts sent before it would clear a roster entry.
bool lobby_listed = false;
int last_code = 0;
// The rejoiner's counts: turn starts, and the seat of the last dice.
bool rejoiner = false;
int turn_starts = 0;
int rolled_for = -1;

void Deliver(GameMessage* m) {
  const GameMessage copy = *m;
  GAME_DeliverMessage(m);
  if (copy.code == NOTIFY_TURN_START) ++turn_starts;
  if (copy.code == NOTIFY_DICE) rolled_for = GAME_Read<NotifyDice>(copy).seat;
  if (rejoiner) return;
  if (copy.to != SEAT_ALL || copy.code < NOTIFY_TEXT || game_over) return;
  ++notifications;
  if (copy.code == NOTIFY_SEAT_COUNT && last_code == NOTIFY_LOBBY) lobby_listed = true;
  last_code = copy.code;
  std::fprintf(out, "%d %d %d %d | %s\n", copy.code, copy.i0, copy.i1, copy.i2, Line(mirror_game_state).c_str());
  if (copy.code == NOTIFY_GAME_OVER) {
    game_over = true;
    std::fprintf(out, "%s\n", CollectedPage().c_str());
    // What the game ended with: the host's own state, the client's mirror.
    std::fprintf(out, "final | %s\n", Line(is_host ? host_game_state : mirror_game_state, false).c_str());
  }
}

// Delivers what waits; a host tick now and then.
void Step(std::uint32_t* last_tick) { netpeer::Step(last_tick, Deliver); }

constexpr char16_t kJoinerName[] = u"Joiner drone";
// The game's time limit: it ends at the first end of a turn after it.
constexpr std::uint16_t kTimeLimitSeconds = 60;
// How long a peer waits for the seats of the game (a joiner for its seat),
// then, from its seat on, for the game to end (a loaded machine has two
// minutes past the time limit for the rules agreement and the last turn),
// and the host for its fresh game's lobby to be joined and left.
constexpr std::uint32_t kSeatsMs = 60000;
constexpr std::uint32_t kGameMs = kTimeLimitSeconds * 1000u + 120000u;
constexpr std::uint32_t kFreshGameMs = 60000;

// The game has a seat of the name.
bool HasSeat(const GameState& g, const std::u16string& name) {
  for (int s = 0; s < g.seat_count && s < GAME_MAX_SEATS; ++s)
    if (name == g.seats[s].name) return true;
  return false;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The host's fresh game after the first: its lobby, a machine that takes a
// seat there, and that machine's leaving. False when a step did not come.
// The rejoiner: the seat of the killed client's name, once the host's state
// shows it played by a computer player on the board, asked for by that name;
// 0 once this machine plays it and has rolled for it.
int Rejoin(std::uint32_t* last_tick, std::uint32_t give_up, const std::u16string& name) {
  auto seat_of_name = [&] {
    for (int s = 0; s < mirror_game_state.seat_count && s < GAME_MAX_SEATS; ++s) {
      const SeatRecord& seat = mirror_game_state.seats[s];
      if (name == seat.name && seat.kind != SEAT_KIND_HUMAN && seat.square <= SQUARE_JAIL) return s;
    }
    return -1;
  };
  while (seat_of_name() < 0 && is_networked && plat::GetTickCount() < give_up) Step(last_tick);
  const int seat = seat_of_name();
  if (seat < 0) return 1;
  GAME_AddRosterPlayer(name.c_str(), mirror_game_state.seats[seat].token, mirror_game_state.seats[seat].colour, 3, 1);
  std::fprintf(out, "asked\n");
  turn_starts = 0;
  while (!seat_is_local[seat] && is_networked && plat::GetTickCount() < give_up) Step(last_tick);
  if (!seat_is_local[seat]) return 1;
  std::fprintf(out, "local after %d turns\n", turn_starts);
  rolled_for = -1;
  while (rolled_for != seat && is_networked && !game_over && plat::GetTickCount() < give_up) Step(last_tick);
  if (rolled_for != seat) return 1;
  std::fprintf(out, "rolled\n");
  return 0;
}

bool HostFreshGame(std::uint32_t* last_tick, std::uint32_t give_up) {
  NET_PostMessage(ACTION_RESET_GAME, SEAT_HOST, SEAT_HOST, 0, 0, 0, 0, nullptr, 0, nullptr);
  while (!(host_game_state.seat_count == 0 && RULE_TopPending().type == PENDING_LOBBY) &&
         plat::GetTickCount() < give_up)
    Step(last_tick);
  if (plat::GetTickCount() >= give_up) return false;
  std::fprintf(out, "lobby\n");
  while (!netpeer::HasRemoteSeat() && plat::GetTickCount() < give_up) Step(last_tick);
  if (!netpeer::HasRemoteSeat()) return false;
  std::fprintf(out, "joined %s\n", Narrow(host_game_state.seats[0].name).c_str());
  // Its seat is freed with the machine: nothing is left of it in the lobby.
  while ((netpeer::HasRemoteSeat() || host_game_state.seat_count > 0) && plat::GetTickCount() < give_up)
    Step(last_tick);
  std::fprintf(out, "left seats %d\n", host_game_state.seat_count);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && !(argc == 8 && std::string(argv[7]) == "fresh")) {
    std::fprintf(stderr, "usage: net_game_peer host|client|joiner|rejoiner tcp|session PORT SEED HOME LOG [fresh]\n");
    return 2;
  }
  const bool host = std::string(argv[1]) == "host";
  const bool joiner = std::string(argv[1]) == "joiner";
  rejoiner = std::string(argv[1]) == "rejoiner";
  const bool fresh = argc == 8;
  const bool tcp = std::string(argv[2]) == "tcp";
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[3]));
  const auto seed = static_cast<std::uint32_t>(std::atoi(argv[4]));
  plat::SetHomeFolder(argv[5]);
  out = std::fopen(argv[6], "w");
  if (!out) return 2;
  std::setvbuf(out, nullptr, _IOLBF, 0);

  AI_InstallLink();
  NET_InstallNetwork();
  NET_Reset();
  GAME_SeedRandom(seed);
  tcp_bind_ip = plat::kLoopbackIp;
  // The rude connections of the test come from the loopback with the client.
  net_tcp_per_address = NET_TCP_SLOTS;
  plat::SessionSetDiscoveryPort(port);
  ScriptedNetDialogs dialogs(host ? "connection=Loopback" : "connection=Loopback;session=0");
  NET_SetDialogs(&dialogs);
  if (tcp) tcp_port = port;
  std::u16string line = std::u16string(u"x ") + (tcp ? u"-winsock " : u"-directplay ") +
                        (host ? u"-server" : u"-client");
  if (!host && tcp) line += u" -ipaddress 127.0.0.1";
  if (host) RULE_ResetGame(nullptr);
  if (!NET_StartNetworkFrom(line.c_str())) {
    std::fprintf(stderr, "net_game_peer: no network\n");
    return 1;
  }

  std::uint32_t last_tick = plat::GetTickCount();
  std::uint32_t give_up = last_tick + kSeatsMs;
  if (rejoiner) {
    const int rejoined = Rejoin(&last_tick, plat::GetTickCount() + kSeatsMs, u"Client drone");
    std::fclose(out);
    NET_Reset();
    return rejoined;
  }
  if (host) {
    // The client's seat first, then the host's own once this machine has
    // seen the client's seat listed.
    while (mirror_game_state.seat_count < 1 && plat::GetTickCount() < give_up) Step(&last_tick);
    GAME_AddRosterPlayer(u"Host drone", 2, 2, 3, 0);
    while (host_game_state.seat_count < 2 && plat::GetTickCount() < give_up) Step(&last_tick);
    // Computer seats agree to any rules at once, so the host's rules are
    // the game's: a short game without pauses.
    HouseRules& rules = host_game_state.rules;
    rules.ai_pacing = 0;
    rules.start_cash = 100;
    rules.time_limit = kTimeLimitSeconds;
    NET_PostMessage(ACTION_START_GAME, SEAT_HOST, SEAT_HOST, 0, 0, 0, 0, nullptr, 0, nullptr);
  } else {
    // Seated once the host has announced this machine and listed the lobby.
    while (!lobby_listed && plat::GetTickCount() < give_up) Step(&last_tick);
    GAME_AddRosterPlayer(joiner ? kJoinerName : u"Client drone", 1, 1, 3, 0);
  }
  if (joiner) {
    while (!HasSeat(mirror_game_state, kJoinerName) && is_networked && plat::GetTickCount() < give_up) Step(&last_tick);
    const bool seated = HasSeat(mirror_game_state, kJoinerName);
    if (seated) std::fprintf(out, "seated %s\n", Narrow(kJoinerName).c_str());
    std::fclose(out);
    NET_Reset();
    return seated ? 0 : 1;
  }
  give_up = plat::GetTickCount() + kGameMs;
  while (!game_over && is_networked && plat::GetTickCount() < give_up) Step(&last_tick);
  // The host serves until the client has left with the last frames.
  while (host && game_over && netpeer::HasRemoteSeat() && plat::GetTickCount() < give_up) Step(&last_tick);
  const bool fresh_game = !(host && fresh && game_over) ||
                          HostFreshGame(&last_tick, plat::GetTickCount() + kFreshGameMs);
  std::fclose(out);
  NET_Reset();
  if (!game_over) {
    std::fprintf(stderr, "net_game_peer: the game did not end\n");
    return 1;
  }
  if (!fresh_game) {
    std::fprintf(stderr, "net_game_peer: no machine took a seat in the fresh game's lobby\n");
    return 1;
  }
  return 0;
}
