// One machine of a three-machine chat over the loopback, for the chat test:
//   net_chat_peer host|client PORT NAME NEXT HOME LOG GAME
// Each machine seats a person NAME. Once the three seats are listed it sends
// a line to everyone, a private line to the person NEXT and a canned phrase
// to everyone, then keeps serving; when it has shown the lines it expects
// (or the time is up) it writes the chat log to LOG, one line each. The
// texts come from the language files of the game folder GAME.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Memory.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/Net.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "game/rules/Rules.h"
#include "game/screens/UDCHAT.h"
#include "game/shell/Game.h"
#include "peer_loop.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "platform/wstr.h"

namespace {

bool lobby_listed = false;
int last_code = 0;

void Step(std::uint32_t* last_tick) {
  netpeer::Step(last_tick, [](GameMessage* m) {
    const int code = m->code;
    GAME_DeliverMessage(m);
    if (code == NOTIFY_SEAT_COUNT && last_code == NOTIFY_LOBBY) lobby_listed = true;
    last_code = code;
  });
}

int SeatNamed(const std::u16string& name) {
  for (int s = 0; s < mirror_game_state.seat_count && s < GAME_MAX_SEATS; ++s)
    if (name == mirror_game_state.seats[s].name) return s;
  return -1;
}

bool AllSeated() {
  if (mirror_game_state.seat_count != 3) return false;
  for (int s = 0; s < 3; ++s)
    if (!mirror_game_state.seats[s].name[0]) return false;
  for (int s = 0; s < 3; ++s)
    if (seat_is_local[s]) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: net_chat_peer host|client PORT NAME NEXT HOME LOG GAME\n");
    return 2;
  }
  const bool host = std::string(argv[1]) == "host";
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  const std::u16string name = plat::Utf8ToWide(argv[3]), next = plat::Utf8ToWide(argv[4]);
  plat::SetHomeFolder(argv[5]);
  if (!netpeer::LoadTexts("net_chat_peer", argv[7])) return 1;

  netpeer::UseLoopback(port);
  UDCHAT_Create();
  ScriptedNetDialogs dialogs(host ? "connection=Loopback" : "connection=Loopback;session=0");
  NET_SetDialogs(&dialogs);
  const std::u16string line = host ? u"x -winsock -server" : u"x -winsock -client -ipaddress 127.0.0.1";
  if (host) RULE_ResetGame(nullptr);
  if (!NET_StartNetworkFrom(line.c_str())) {
    std::fprintf(stderr, "net_chat_peer: no network\n");
    return 1;
  }
  // The host says it listens: LOG.ready.
  if (host)
    if (std::FILE* ready = std::fopen((std::string(argv[6]) + ".ready").c_str(), "w")) std::fclose(ready);
  const int me = host ? 0 : name == u"Bea" ? 1 : 2;
  std::uint32_t last_tick = plat::GetTickCount();
  const std::uint32_t give_up = last_tick + 60000;
  // A client once the host has listed the lobby; the host once a client's
  // seat is listed (seat counts sent before would clear a roster entry).
  while (!(host ? mirror_game_state.seat_count >= 1 : lobby_listed) && plat::GetTickCount() < give_up) Step(&last_tick);
  GAME_AddRosterPlayer(name.c_str(), me, me, SEAT_KIND_HUMAN, 0);
  while (!AllSeated() && plat::GetTickCount() < give_up) Step(&last_tick);
  if (!AllSeated()) {
    std::fprintf(stderr, "net_chat_peer: the seats were not listed (%d seats, local %d %d %d)\n",
                 mirror_game_state.seat_count, seat_is_local[0], seat_is_local[1], seat_is_local[2]);
    return 1;
  }
  // To everyone, then privately to the next person, then a phrase.
  UDCHAT_Send(u"everyone, from " + name + u" \u00E0 \u20AC \U0001F600", 0);
  for (int s = 0; s < GAME_MAX_SEATS; ++s) chat_targets[s] = s == SeatNamed(next) ? 1 : 0;
  UDCHAT_Send(u"only for " + next, 0);
  UDCHAT_ResetTargets();
  UDCHAT_Send(u"", 3 + me);
  // Three lines and three phrases for everyone, its own private echo and
  // the private line from the person before; then a while longer, for a
  // line that should not come.
  while (UDCHAT_LineCount() < 8 && plat::GetTickCount() < give_up) Step(&last_tick);
  const std::uint32_t settle = plat::GetTickCount() + 1500;
  while (plat::GetTickCount() < settle) Step(&last_tick);
  std::FILE* out = std::fopen(argv[6], "w");
  if (!out) return 2;
  for (int i = 0; i < UDCHAT_LineCount(); ++i) std::fprintf(out, "%s\n", plat::WideToUtf8(UDCHAT_GetLine(i)).c_str());
  std::fclose(out);
  // The host serves until the clients have left.
  if (host)
    while (netpeer::HasRemoteSeat() && plat::GetTickCount() < give_up) Step(&last_tick);
  NET_Reset();
  return 0;
}
