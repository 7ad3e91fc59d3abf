// One machine of a network game's set-up over the loopback, for the
// house-rules test:
//   net_rules_peer host|client PORT HOME LOG GAME
// Each machine seats a person. The host starts the game and goes to the
// house-rules screen, the client follows the host there; the host clicks the
// starting-cash lamp of 2000 and the double-salary lamp, then accepts. Each
// machine logs the lamps it shows after every rules notification ("rules
// <start cash> <double salary> lamps <lit lamps>") and, once the game has
// started, every seat's cash ("cash <seat> <amount>") and the board it shows
// with the name of its first lot ("board <board> <name> | classic <name>");
// the host plays city board 4. The texts come from the language files of the
// game folder GAME.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Memory.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "game/rules/Rules.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDFRONT.h"
#include "game/shell/Game.h"
#include "peer_loop.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "platform/wstr.h"

namespace {

constexpr int kCashLamp2000 = 95, kDoubleSalaryLamp = 141;
constexpr int kHostBoard = 4;
std::FILE* out = nullptr;
int rules_notices = 0;
bool started = false;
bool lobby_listed = false;
int last_code = 0;

bool LampLit(int button) {
  const FrontEndButton& b = front_end_buttons[button];
  return b.wanted_item != 0 && (b.wanted_item == b.appear_item || b.wanted_item == b.normal_item);
}

void Deliver(GameMessage* m) {
  const int code = m->code;
  GAME_DeliverMessage(m);
  if (code == NOTIFY_SEAT_COUNT && last_code == NOTIFY_LOBBY) lobby_listed = true;
  last_code = code;
  if (code == NOTIFY_RULES && screen_mode == SCREEN_RULES_SETUP) {
    ++rules_notices;
    std::fprintf(out, "rules %d %d lamps", mirror_game_state.rules.start_cash, mirror_game_state.rules.double_salary);
    for (int b = RULES_FIRST_LAMP; b < RULES_LAST_LAMP; ++b)
      if (LampLit(b)) std::fprintf(out, " %d", b);
    std::fprintf(out, "\n");
  }
  if (code == NOTIFY_GAME_STARTED) {
    started = true;
    std::fprintf(out, "started %d %d\n", mirror_game_state.rules.start_cash, mirror_game_state.rules.double_salary);
  }
}

// One pass of the machine: what waits, and the front end's frame.
void Step(std::uint32_t* last_tick) {
  netpeer::Step(last_tick, Deliver);
  UDFRONT_Update();
}

void ClickButton(int button) {
  const FrontRect& r = front_end_buttons[button].hit;
  LE_QUEUE_MessageRecord m;
  m.type = UIMSG_LEFT_BUTTON_DOWN;
  m.a = static_cast<std::uint32_t>((r.left + r.right) / 2);
  m.b = static_cast<std::uint32_t>((r.top + r.bottom) / 2);
  UDFRONT_HandleEvent(&m);
  std::fprintf(out, "click %d\n", button);
}

bool AllSeated() {
  if (mirror_game_state.seat_count != 2) return false;
  for (int s = 0; s < 2; ++s)
    if (!mirror_game_state.seats[s].name[0]) return false;
  return seat_is_local[0] || seat_is_local[1];
}

bool OnRulesScreen() { return front_shown_screen == FRONT_HOUSE_RULES && screen_mode == SCREEN_RULES_SETUP; }

int Fail(const char* what) {
  std::fprintf(stderr, "net_rules_peer: %s\n", what);
  std::fclose(out);
  NET_Reset();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: net_rules_peer host|client PORT HOME LOG GAME\n");
    return 2;
  }
  const bool host = std::string(argv[1]) == "host";
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  plat::SetHomeFolder(argv[3]);
  out = std::fopen(argv[4], "w");
  if (!out) return 2;
  std::setvbuf(out, nullptr, _IOLBF, 0);
  if (!netpeer::LoadTexts("net_rules_peer", argv[5])) return 1;
  GAME_InstallShellLink();
  NET_InstallNetwork();
  NET_Reset();
  UDFRONT_InitButtons();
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
    // The board screen's choice of the host: a city board.
    front_board_choice = kHostBoard;
    display_board = kHostBoard;
    // The host starts the game; once it is accepted the rules are agreed on.
    front_start_requested = 1;
    NET_PostMessage(ACTION_START_GAME, static_cast<std::uint8_t>(GAME_FirstLocalSeat()), SEAT_HOST, 0, 0, 0, 0, nullptr,
                    0, nullptr);
    UDFRONT_SetScreen(FRONT_HOUSE_RULES);
    if (!netpeer::StepUntil(Step, &last_tick, give_up, [] { return OnRulesScreen() && rules_notices > 0; }))
      return Fail("the host never showed the house rules");
    // Let the lamps light, as a person would look before clicking.
    netpeer::StepFor(Step, &last_tick, 500);
    ClickButton(kCashLamp2000);
    ClickButton(kDoubleSalaryLamp);
    if (!netpeer::StepUntil(Step, &last_tick, give_up, [] {
          return mirror_game_state.rules.start_cash == 2000 && mirror_game_state.rules.double_salary == 1;
        }))
      return Fail("the host's rules never changed");
    // The client is given a moment on the rules screen before the start.
    netpeer::StepFor(Step, &last_tick, 1000);
    ClickButton(RULES_ACCEPT);
  } else {
    if (!netpeer::StepUntil(Step, &last_tick, give_up, OnRulesScreen))
      return Fail("the client never showed the house rules");
  }
  if (!netpeer::StepUntil(Step, &last_tick, give_up, [] { return started; })) return Fail("the game did not start");
  netpeer::StepFor(Step, &last_tick, 1500);
  for (int s = 0; s < mirror_game_state.seat_count && s < GAME_MAX_SEATS; ++s)
    std::fprintf(out, "cash %d %d\n", s, mirror_game_state.seats[s].cash);
  const char16_t* classic = LANG_GetText(LANG_TEXT_FIRST_LOT_NAME + 1);
  std::fprintf(out, "board %d %s | classic %s\n", static_cast<int>(display_board),
               plat::WideToUtf8(lot_info_table[1].name ? lot_info_table[1].name : u"").c_str(),
               plat::WideToUtf8(classic ? classic : u"").c_str());
  // The host serves until the client has left.
  if (host)
    while (netpeer::HasRemoteSeat() && plat::GetTickCount() < give_up) Step(&last_tick);
  std::fclose(out);
  NET_Reset();
  return 0;
}
