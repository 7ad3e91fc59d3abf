// One machine of a two-machine game for the loopback trade test:
//   net_trade_input_peer host|client PORT HOME LOG
// Each machine seats a person. Once the game runs the host deals each person
// two lots; the person whose turn it is proposes on the trade screen, by
// presses alone, one of its lots for one of the other's with cash from the
// keypad; the other person accepts on the control bar. Each machine writes
// "proposed", "closed OUTCOME" and at its end "final | ..." with its copy of
// the game; the host adds "host | ..." with the rules' state.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/Rules.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTRADE.h"
#include "game/screens/UDTRADEInput.h"
#include "game/shell/Game.h"
#include "peer_loop.h"
#include "platform/files.h"
#include "platform/timer.h"

namespace {

std::FILE* out = nullptr;
bool started = false, closed = false;
// The lobby has listed its seats (a seat count right after the lobby notice).
bool lobby_listed = false;
int last_code = 0;
int outcome = 99;

std::string Line(const GameState& g) {
  std::string s;
  for (int k = 0; k < g.seat_count && k < GAME_MAX_SEATS; ++k) s += " " + std::to_string(g.seats[k].cash);
  s += " | lots";
  for (const LotState& lot : g.lots) s += " " + std::to_string(lot.owner);
  return s;
}

void Deliver(GameMessage* m) {
  const int code = m->code;
  const int i0 = m->i0, i1 = m->i1;
  GAME_DeliverMessage(m);
  if (code == NOTIFY_SEAT_COUNT && last_code == NOTIFY_LOBBY) lobby_listed = true;
  last_code = code;
  if (code == NOTIFY_TURN_START) started = true;
  // The persons here agree to the rules.
  if (code == NOTIFY_RULES)
    for (int seat = 0; seat < GAME_MAX_SEATS; ++seat)
      if ((i1 >> seat & 1) && local_human_seats[seat])
        NET_PostMessage(ACTION_SET_RULES, static_cast<std::uint8_t>(seat), SEAT_HOST, 0, 0, 1, 0, nullptr, 0, nullptr);
  if (code == NOTIFY_TRADE_CLOSED) {
    closed = true;
    outcome = i0;
    std::fprintf(out, "closed %d\n", i0);
  }
}

void Step(std::uint32_t* last_tick) {
  netpeer::Step(last_tick, Deliver);
  timers_clock = plat::GetTickCount();
  UDIBAR_Update();
  UDTRADE_Update();
}

void Press(int x, int y) {
  LE_QUEUE_MessageRecord m{};
  m.type = UIMSG_LEFT_BUTTON_DOWN;
  m.a = static_cast<std::uint32_t>(x);
  m.b = static_cast<std::uint32_t>(y);
  UDIBAR_HandleEvent(&m);
  UDTRADE_HandleEvent(&m);
}
void PressRect(const TradeRect& r) { Press((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

bool PressDeed(int area, int square) {
  const int ox = trade_area_origin[area][0], oy = trade_area_origin[area][1];
  for (int y = oy; y < oy + TRADE_AREA_H; ++y)
    for (int x = ox; x < ox + TRADE_AREA_W; ++x)
      if (UDTRADE_HitTestDeedStacks(x, y) == area * 100 + square) {
        Press(x, y);
        return true;
      }
  return false;
}

int LocalPerson() {
  for (int s = 0; s < GAME_MAX_SEATS; ++s)
    if (local_human_seats[s]) return s;
  return -1;
}

int Fail(const char* what) {
  std::fprintf(stderr, "net_trade_input_peer: %s\n", what);
  std::fclose(out);
  NET_Reset();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: net_trade_input_peer host|client PORT HOME LOG\n");
    return 2;
  }
  const bool host = std::string(argv[1]) == "host";
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  plat::SetHomeFolder(argv[3]);
  out = std::fopen(argv[4], "w");
  if (!out) return 2;
  std::setvbuf(out, nullptr, _IOLBF, 0);
  LI_MEMORY_InitSystem();
  GAME_InstallShellLink();
  NET_InstallNetwork();
  NET_Reset();
  UDIBAR_Init();
  UDTRADE_Init();
  tcp_bind_ip = plat::kLoopbackIp;
  tcp_port = port;
  ScriptedNetDialogs dialogs(host ? "connection=Loopback" : "connection=Loopback;session=0");
  NET_SetDialogs(&dialogs);
  const std::u16string line = host ? u"x -winsock -server" : u"x -winsock -client -ipaddress 127.0.0.1";
  if (host) RULE_ResetGame(nullptr);
  if (!NET_StartNetworkFrom(line.c_str())) return Fail("no network");
  if (host)
    if (std::FILE* ready = std::fopen((std::string(argv[4]) + ".ready").c_str(), "w")) std::fclose(ready);

  std::uint32_t last_tick = plat::GetTickCount();
  const std::uint32_t give_up = last_tick + 90000;
  // The client's seat first; the host's once it has seen the client's listed.
  if (!netpeer::StepUntil(Step, &last_tick, give_up,
                          [&] { return host ? mirror_game_state.seat_count >= 1 : lobby_listed; }))
    return Fail("no lobby");
  GAME_AddRosterPlayer(host ? u"Hana" : u"Cleo", host ? 0 : 1, host ? 0 : 1, SEAT_KIND_HUMAN, 0);
  if (!netpeer::StepUntil(Step, &last_tick, give_up, [] {
        return mirror_game_state.seat_count == 2 && mirror_game_state.seats[0].name[0] &&
               mirror_game_state.seats[1].name[0] && LocalPerson() >= 0;
      }))
    return Fail("the seats were not listed");
  if (host) {
    NET_PostMessage(ACTION_START_GAME, SEAT_HOST, SEAT_HOST, 0, 0, 0, 0, nullptr, 0, nullptr);
    HouseRules rules;
    OPTS_SetDefaultRules(&rules);
    rules.time_limit = 3600;
    GameMessage proposal = GAME_MakeMessage(ACTION_SET_RULES, static_cast<std::uint8_t>(LocalPerson()), SEAT_HOST, 0, 0,
                                            1, 1);
    OPTS_AttachRulesBlob(&rules, &proposal);
    NET_QueueMessage(&proposal);
  }
  game_running = 1;
  if (!netpeer::StepUntil(Step, &last_tick, give_up, [] { return started; })) return Fail("the game did not start");
  const int me = LocalPerson(), other = 1 - me;
  if (host) {
    // Two lots for each person: 1 and 3 to seat 0, 6 and 8 to seat 1.
    for (int q : {1, 3}) host_game_state.lots[q].owner = 0;
    for (int q : {6, 8}) host_game_state.lots[q].owner = 1;
    RULE_SendBoardSnapshot(SEAT_ALL, 0);
  }
  if (!netpeer::StepUntil(Step, &last_tick, give_up, [] { return mirror_game_state.lots[6].owner != SEAT_NONE; }))
    return Fail("no lots were dealt");
  netpeer::StepFor(Step, &last_tick, 500);
  const bool proposes = mirror_game_state.current_seat == me;
  if (proposes) {
    ibar_player = me;
    UDBOARD_SetScreenMode(SCREEN_TRADE);
    Step(&last_tick);
    if (trade_partner != other) return Fail("the partner was not set");
    if (!PressDeed(TRADE_AREA_PROPOSER_HOLDS, me == 0 ? 1 : 6)) return Fail("no own deed");
    netpeer::StepFor(Step, &last_tick, 200);
    if (!PressDeed(TRADE_AREA_PARTNER_HOLDS, me == 0 ? 8 : 3)) return Fail("no partner's deed");
    netpeer::StepFor(Step, &last_tick, 200);
    PressRect(trade_hot_spots[TRADE_SPOT_CASH_PROPOSER][0]);
    for (int key : {TRADE_KEY_50, TRADE_KEY_20, TRADE_KEY_ACCEPT}) {
      const TradeRect& r = trade_keypad_rects[key];
      Press(trade_keypad_x + (r.left + r.right) / 2, trade_keypad_y + (r.top + r.bottom) / 2);
    }
    netpeer::StepFor(Step, &last_tick, 700);
    if (trade_keypad_open) return Fail("the keypad stayed open");
    PressRect(trade_hot_spots[TRADE_SPOT_PROPOSE][0]);
    std::fprintf(out, "proposed %d\n", trade_item_count);
  }
  // The partner accepts on the bar when asked.
  bool answered = false;
  if (!netpeer::StepUntil(Step, &last_tick, give_up, [&] {
        if (!proposes && !answered && ibar_state == IBAR_TRADE_REVIEW && !ibar_inactive) {
          const plat::Rect& r = UDIBAR_ButtonRects(ibar_state)[IBAR_BUTTON_MORTGAGE];
          Press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          answered = true;
          std::fprintf(out, "accepted\n");
        }
        return closed;
      }))
    return Fail("the trade did not close");
  netpeer::StepFor(Step, &last_tick, 1000);
  std::fprintf(out, "final |%s\n", Line(mirror_game_state).c_str());
  if (host) {
    std::fprintf(out, "host |%s\n", Line(host_game_state).c_str());
    while (netpeer::HasRemoteSeat() && plat::GetTickCount() < give_up) Step(&last_tick);
  }
  std::fclose(out);
  NET_Reset();
  return outcome == TRADE_OUTCOME_ACCEPTED ? 0 : 1;
}
