// One machine of a network game over the loopback, for the trade test:
//   net_trade_peer host|client PORT HOME LOG GAME
// Each machine seats a person. The host starts the game and accepts the
// house rules, then hands each person a lot (lot 1 to the host's person, lot
// 3 to the client's) through the board snapshot. The host's person opens the
// trade screen, puts lot 1 and 40 in cash against lot 3 into the offer with
// the screen's own calls and proposes it. The client's person sees the offer
// on its trade screen ("offer <square> <party>" for each deed shown in an
// offer, "cash <party> <amount>") and accepts it on the control bar. Both
// machines log the owners of lots 1 and 3 and every seat's cash once the
// trade is done ("owners <lot 1> <lot 3>", "cash <seat> <amount>"). The
// texts come from the language files of the game folder GAME.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Presentation.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RuleState.h"
#include "game/rules/Rules.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTRADE.h"
#include "game/shell/Game.h"
#include "peer_loop.h"
#include "platform/files.h"
#include "platform/timer.h"

namespace {

constexpr int kHostLot = 1, kClientLot = 3, kCash = 40;
std::FILE* out = nullptr;
bool started = false;
bool lobby_listed = false;
bool closed = false;
int last_code = 0;

void Deliver(GameMessage* m) {
  const int code = m->code;
  GAME_DeliverMessage(m);
  if (code == NOTIFY_SEAT_COUNT && last_code == NOTIFY_LOBBY) lobby_listed = true;
  if (code == NOTIFY_GAME_STARTED) started = true;
  if (code == NOTIFY_TRADE_CLOSED) {
    closed = true;
    std::fprintf(out, "closed %d\n", m->i0);
  }
  last_code = code;
}

// One pass of the machine: what waits, and the frames of the screens it shows.
void Step(std::uint32_t* last_tick) {
  netpeer::Step(last_tick, Deliver);
  timers_clock = plat::GetTickCount();
  if (screen_mode == SCREEN_FRONT_END || screen_mode == SCREEN_RULES_SETUP) {
    UDFRONT_Update();
  } else {
    UDIBAR_Update();
    UDTRADE_Update();
  }
}

void Click(int x, int y, void (*handler)(const LE_QUEUE_MessageRecord*)) {
  LE_QUEUE_MessageRecord m;
  m.type = UIMSG_LEFT_BUTTON_DOWN;
  m.a = static_cast<std::uint32_t>(x);
  m.b = static_cast<std::uint32_t>(y);
  handler(&m);
}

bool AllSeated() {
  if (mirror_game_state.seat_count != 2) return false;
  for (int s = 0; s < 2; ++s)
    if (!mirror_game_state.seats[s].name[0]) return false;
  return seat_is_local[0] || seat_is_local[1];
}

bool OnRulesScreen() { return front_shown_screen == FRONT_HOUSE_RULES && screen_mode == SCREEN_RULES_SETUP; }

int Fail(const char* what) {
  std::fprintf(stderr, "net_trade_peer: %s\n", what);
  std::fclose(out);
  NET_Reset();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: net_trade_peer host|client PORT HOME LOG GAME\n");
    return 2;
  }
  const bool host = std::string(argv[1]) == "host";
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  plat::SetHomeFolder(argv[3]);
  out = std::fopen(argv[4], "w");
  if (!out) return 2;
  std::setvbuf(out, nullptr, _IOLBF, 0);
  if (!netpeer::LoadTexts("net_trade_peer", argv[5])) return 1;
  GAME_InstallShellLink();
  NET_InstallNetwork();
  NET_Reset();
  UDFRONT_InitButtons();
  option_host_lines = option_token_voices = 0;
  screen_mode = SCREEN_FRONT_END;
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
  const std::uint32_t give_up = last_tick + 60000;
  if (!netpeer::StepUntil(Step, &last_tick, give_up,
                          [&] { return host ? mirror_game_state.seat_count >= 1 : lobby_listed; }))
    return Fail("no lobby");
  GAME_AddRosterPlayer(host ? u"Hana" : u"Cleo", host ? 0 : 1, host ? 0 : 1, SEAT_KIND_HUMAN, 0);
  if (!netpeer::StepUntil(Step, &last_tick, give_up, AllSeated)) return Fail("the seats were not listed");

  if (host) {
    front_start_requested = 1;
    NET_PostMessage(ACTION_START_GAME, static_cast<std::uint8_t>(GAME_FirstLocalSeat()), SEAT_HOST, 0, 0, 0, 0, nullptr,
                    0, nullptr);
    UDFRONT_SetScreen(FRONT_HOUSE_RULES);
    if (!netpeer::StepUntil(Step, &last_tick, give_up, OnRulesScreen))
      return Fail("the host never showed the house rules");
    netpeer::StepFor(Step, &last_tick, 1000);
    const FrontRect& r = front_end_buttons[RULES_ACCEPT].hit;
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2, UDFRONT_HandleEvent);
  }
  if (!netpeer::StepUntil(Step, &last_tick, give_up, [] { return started; })) return Fail("the game did not start");
  UDIBAR_Init();
  UDTRADE_Init();
  screen_mode = SCREEN_BOARD;
  const int me = GAME_FirstLocalSeat();
  const int other = 1 - me;
  // The seats of the host's person and of the client's.
  const int host_seat = host ? me : other, client_seat = host ? other : me;
  if (host) {
    // Each person is handed a lot; the snapshot brings both machines along.
    netpeer::StepFor(Step, &last_tick, 1000);
    host_game_state.lots[kHostLot].owner = static_cast<std::uint8_t>(host_seat);
    host_game_state.lots[kClientLot].owner = static_cast<std::uint8_t>(client_seat);
    RULE_SendBoardSnapshot(SEAT_ALL, 0);
  }
  if (!netpeer::StepUntil(Step, &last_tick, give_up, [&] {
        return mirror_game_state.lots[kHostLot].owner == host_seat &&
               mirror_game_state.lots[kClientLot].owner == client_seat;
      }))
    return Fail("the lots were never handed out");
  if (host) {
    // The host's person opens the trade screen: with two seats the other is the partner.
    UDBOARD_SetScreenMode(SCREEN_TRADE);
    ibar_player = me;
    Step(&last_tick);
    if (trade_partner != other) return Fail("the trade screen named no partner");
    const auto from = static_cast<std::uint8_t>(me);
    for (GameMessage item :
         {GAME_MakeMessage(ACTION_SET_TRADE_ITEM, from, SEAT_HOST, me, other, TRADE_ITEM_LOT, kHostLot),
          GAME_MakeMessage(ACTION_SET_TRADE_ITEM, from, SEAT_HOST, other, me, TRADE_ITEM_LOT, kClientLot),
          GAME_MakeMessage(ACTION_SET_TRADE_ITEM, from, SEAT_HOST, me, other, TRADE_ITEM_CASH, kCash)})
      UDTRADE_StoreTradeItem(&item);
    UDTRADE_Redraw();
    std::fprintf(out, "proposed %d items\n", trade_item_count);
    UDTRADE_Propose();
  } else {
    // The client's person sees the offer on the trade screen and accepts it on the bar.
    if (!netpeer::StepUntil(Step, &last_tick, give_up, [&] {
          return screen_mode == SCREEN_TRADE && ibar_state == IBAR_TRADE_REVIEW && ibar_player == me &&
                 trade_view.offers[0] != 0 && trade_view.offers[1] != 0;
        }))
      return Fail("the client never saw the offer");
    UDTRADE_Redraw();
    for (int party = 0; party < 2; ++party) {
      for (int q = 0; q < GAME_SQUARES; ++q)
        if (trade_stacks[TRADE_AREA_PROPOSER_OFFERS + party].picture[q]) std::fprintf(out, "offer %d %d\n", q, party);
      std::fprintf(out, "cash %d %d\n", party, trade_cash_values[TRADE_CASH_PROPOSER_OFFERS + party]);
    }
    const plat::Rect& r = UDIBAR_ButtonRects(ibar_state)[IBAR_BUTTON_MORTGAGE];
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2, UDIBAR_HandleEvent);
    std::fprintf(out, "accepted\n");
  }
  if (!netpeer::StepUntil(Step, &last_tick, give_up, [&] {
        return closed && mirror_game_state.lots[kHostLot].owner == client_seat &&
               mirror_game_state.lots[kClientLot].owner == host_seat;
      }))
    return Fail("the lots never changed hands");
  netpeer::StepFor(Step, &last_tick, 500);
  std::fprintf(out, "owners %d %d\n", mirror_game_state.lots[kHostLot].owner, mirror_game_state.lots[kClientLot].owner);
  for (int s = 0; s < 2; ++s) std::fprintf(out, "seat cash %d %d\n", s, mirror_game_state.seats[s].cash);
  if (host)
    while (netpeer::HasRemoteSeat() && plat::GetTickCount() < give_up) Step(&last_tick);
  std::fclose(out);
  NET_Reset();
  return 0;
}
