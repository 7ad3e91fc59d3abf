// One machine of a two-machine network game, for the loopback load test:
//   net_load_peer host|client PORT SEED HOME LOG
// Each seats a computer player; the host starts a game and, once it may be
// saved, keeps the saved game and writes "saved | POSITION". The client then
// asks the host, through its menu, to load a game of its own: the host
// refuses a load from a machine that is not its own while a game is under
// way, and the client writes "refused" when the menu hears the answer. Once
// the host has seen the client's load, it loads the game it saved; each
// machine writes "loaded | POSITION" when the loaded game's board arrives.
// After every notification to everybody each writes a line of its mirror,
// which must agree.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/AI.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MemBlock.h"
#include "game/core/MessageCodes.h"
#include "game/core/Random.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSaveGame.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/Rules.h"
#include "game/screens/UDMENU.h"
#include "game/shell/Game.h"
#include "peer_loop.h"
#include "platform/files.h"
#include "platform/timer.h"

namespace {

// The position of a game: each seat's cash and square, each lot's owner,
// buildings and mortgage.
std::string Position(const GameState& g) {
  std::string s = "seats " + std::to_string(g.seat_count);
  for (int k = 0; k < g.seat_count && k < GAME_MAX_SEATS; ++k)
    s += " | " + std::to_string(g.seats[k].cash) + " " + std::to_string(g.seats[k].square);
  s += " | lots";
  for (const LotState& lot : g.lots)
    s += " " + std::to_string(lot.owner) + "/" + std::to_string(lot.level) + "/" + std::to_string(lot.mortgaged);
  return s;
}

std::FILE* out = nullptr;
int notifications = 0;
bool lobby_listed = false;
int last_code = 0;
bool client_load_seen = false;  // the host has handled the client's load
bool loaded = false;
// The client's own game, which its menu reads as the slot's.
std::vector<std::uint8_t> client_game(64, 0x5A);

void Deliver(GameMessage* m) {
  const GameMessage copy = *m;
  GAME_DeliverMessage(m);
  if (copy.code == ACTION_LOAD_GAME && copy.from < GAME_MAX_SEATS && !seat_is_local[copy.from]) client_load_seen = true;
  if (copy.to != SEAT_ALL || copy.code < NOTIFY_TEXT) return;
  ++notifications;
  if (copy.code == NOTIFY_SEAT_COUNT && last_code == NOTIFY_LOBBY) lobby_listed = true;
  last_code = copy.code;
  std::fprintf(out, "%d %d %d %d | %s\n", copy.code, copy.i0, copy.i1, copy.i2, Position(mirror_game_state).c_str());
  if (copy.code == NOTIFY_BOARD_SNAPSHOT) {
    BoardSnapshot snapshot;
    GAME_ReadBoardSnapshot(copy.text, &snapshot);
    if (snapshot.reason == BOARD_SNAPSHOT_LOADED) {
      loaded = true;
      std::fprintf(out, "loaded | %s\n", Position(mirror_game_state).c_str());
    }
  }
}

void Step(std::uint32_t* last_tick) { netpeer::Step(last_tick, Deliver); }

// The host would take a save now: no decision left to undo, nothing under way.
bool SaveAllowed() {
  const GameState& g = host_game_state;
  const std::int32_t type = RULE_TopPending().type;
  if (type == PENDING_SAVE || type == PENDING_TURN_START || type == PENDING_MOVE || type == PENDING_ACKNOWLEDGE ||
      type == PENDING_GAME_OVER || type <= PENDING_ORDER_ROLL || g.trade_open)
    return false;
  for (int k = 0; k < g.pending_depth; ++k) {
    if (g.pending[k].type == PENDING_AUCTION || g.pending[k].type == PENDING_BUILDING_AUCTION_OFFER) return false;
    if (host_snapshot_stack[k].snapshot_valid) return false;
  }
  return true;
}

bool ReadClientSlot(int, std::vector<std::uint8_t>* game, SaveSlotRecord* record) {
  *game = client_game;
  *record = SaveSlotRecord{};
  return true;
}

constexpr std::uint32_t kSeatsMs = 60000, kGameMs = 120000;
constexpr std::uint32_t kServeAfterLoadMs = 3000;
constexpr int kNotificationsBeforeSave = 120;

int Fail(const char* what) {
  std::fprintf(stderr, "net_load_peer: %s\n", what);
  std::fclose(out);
  NET_Reset();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: net_load_peer host|client PORT SEED HOME LOG\n");
    return 2;
  }
  const bool host = std::string(argv[1]) == "host";
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  const auto seed = static_cast<std::uint32_t>(std::atoi(argv[3]));
  plat::SetHomeFolder(argv[4]);
  out = std::fopen(argv[5], "w");
  if (!out) return 2;
  std::setvbuf(out, nullptr, _IOLBF, 0);

  AI_InstallLink();
  NET_InstallNetwork();
  NET_Reset();
  GAME_SeedRandom(seed);
  tcp_bind_ip = plat::kLoopbackIp;
  ScriptedNetDialogs dialogs("connection=Loopback");
  NET_SetDialogs(&dialogs);
  tcp_port = port;
  std::u16string line = std::u16string(u"x -winsock ") + (host ? u"-server" : u"-client -ipaddress 127.0.0.1");
  if (host) RULE_ResetGame(nullptr);
  if (!NET_StartNetworkFrom(line.c_str())) return Fail("no network");
  menu_slot_hooks.read_slot = ReadClientSlot;

  std::uint32_t last_tick = plat::GetTickCount();
  std::uint32_t give_up = last_tick + kSeatsMs;
  if (host) {
    while (mirror_game_state.seat_count < 1 && plat::GetTickCount() < give_up) Step(&last_tick);
    GAME_AddRosterPlayer(u"Host drone", 2, 2, 3, 0);
    while (host_game_state.seat_count < 2 && plat::GetTickCount() < give_up) Step(&last_tick);
    HouseRules& rules = host_game_state.rules;
    rules.ai_pacing = 0;
    rules.time_limit = 0;
    NET_PostMessage(ACTION_START_GAME, SEAT_HOST, SEAT_HOST, 0, 0, 0, 0, nullptr, 0, nullptr);
  } else {
    while (!lobby_listed && plat::GetTickCount() < give_up) Step(&last_tick);
    GAME_AddRosterPlayer(u"Client drone", 1, 1, 3, 0);
  }
  give_up = plat::GetTickCount() + kGameMs;
  auto running = [&] { return is_networked && plat::GetTickCount() < give_up; };

  if (host) {
    // A save once the game has gone a little way.
    std::vector<std::uint8_t> saved;
    while (saved.empty() && running()) {
      Step(&last_tick);
      if (notifications < kNotificationsBeforeSave || !SaveAllowed() || NET_QueueCount() > 0) continue;
      GameMessage m = GAME_MakeMessage(NOTIFY_SAVED_GAME, SEAT_HOST, 0);
      if (RULE_BuildSavedGame(&host_game_state, host_seat_blobs, &m) != 1) return Fail("no saved game");
      std::size_t size = 0;
      const std::uint8_t* bytes = GAME_MessageBlobBytes(&m, &size);
      saved.assign(bytes, bytes + size);
      NET_FreeMessageBlob(&m);
      std::fprintf(out, "saved | %s\n", Position(host_game_state).c_str());
    }
    while (!client_load_seen && running()) Step(&last_tick);
    if (!client_load_seen) return Fail("the client's load did not come");
    // The host machine's own seat loads the saved game.
    GameMessage load = GAME_MakeMessage(ACTION_LOAD_GAME, static_cast<std::uint8_t>(GAME_FirstLocalSeat()), SEAT_HOST,
                                        0, 1);
    load.blob = GAME_BlockAlloc(saved.size());
    std::memcpy(GAME_BlockLock(load.blob), saved.data(), saved.size());
    GAME_BlockUnlock(load.blob);
    load.blob_size = static_cast<std::uint32_t>(saved.size());
    NET_QueueMessage(&load);
  } else {
    while (running() && notifications < kNotificationsBeforeSave) Step(&last_tick);
    if (UDMENU_LoadGameFile(2) != 1) return Fail("the menu posted no load");
    std::fprintf(out, "asked\n");
    while (menu_load_pending_slot >= 0 && running()) Step(&last_tick);
    if (menu_load_pending_slot >= 0) return Fail("no answer to the load");
    std::fprintf(out, "refused\n");
  }
  while (running() && !loaded) Step(&last_tick);
  if (!loaded) return Fail("the loaded game did not arrive");
  // The host serves a while for the client to take the loaded game.
  const std::uint32_t serve_until = plat::GetTickCount() + (host ? kServeAfterLoadMs : 0);
  while (plat::GetTickCount() < serve_until) Step(&last_tick);
  std::fclose(out);
  NET_Reset();
  return 0;
}
