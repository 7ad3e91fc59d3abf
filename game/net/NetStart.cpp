// Network start-up: from the command line, asking in dialogs what it does
// not say.
#include <cstdio>
#include <cstdlib>

#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Lang.h"
#include "game/core/ShellLink.h"
#include "game/net/NetTransport.h"
#include "game/rules/MessageText.h"
#include "platform/wstr.h"
#include "platform/log.h"

std::u16string player_name;

namespace {

// Not owned, so the object must outlive its use here. While null, each question counts as
// cancelled.
NetDialogs* dialogs = nullptr;

// A plain search for the text, so an option is found anywhere in the line.
bool Has(const std::u16string& text, const char16_t* option) { return text.find(option) != std::u16string::npos; }

}  // namespace

void NET_Notice(int text, std::int32_t value1, std::int32_t value2, const char16_t* name) {
  GAME_ShellNetworkNotice(text, value1, value2, 0, name);
  GameMessage m = GAME_Make(SEAT_HOST, SEAT_ALL, NotifyText{.text = text, .value1 = value1, .value2 = value2});
  GAME_SetMessageText(&m, name);
  static char16_t expanded[GAME_EXPANDED_TEXT_CHARS];
  GAME_ExpandMessageText(&m, expanded);
  LOG_Info("%s", plat::WideToUtf8(expanded).c_str());
}

void NET_SetDialogs(NetDialogs* d) { dialogs = d; }
NetDialogs* NET_GetDialogs() { return dialogs; }

// Takes the name up to the next '-', a control character or 39 characters, without trailing
// blanks: "-playername Ann Lee -server" gives "Ann Lee". Returns 1 when the option is there, even
// if the name is empty.
int NET_ReadPlayerName(const std::u16string& command_line) {
  std::size_t at = command_line.find(u"-playername");
  if (at == std::u16string::npos) return 0;
  // Steps over "-playername", 11 characters.
  at += 11;
  while (at < command_line.size() && command_line[at] == u' ') ++at;
  std::u16string name;
  while (at < command_line.size() && command_line[at] >= 32 && command_line[at] != u'-' && name.size() < 39)
    name.push_back(command_line[at++]);
  while (!name.empty() && name.back() <= 32) name.pop_back();
  player_name = name;
  GAME_SetCommandLineName(name);
  return 1;
}

// The command line goes before the dialog, and -server before -client. Returns 0 only when the
// question is cancelled, leaving is_host as it was.
int NET_ChooseHostOrJoin(const std::u16string& command_line) {
  if (is_networked) return 1;
  if (Has(command_line, u"-server")) {
    is_host = 1;
    return 1;
  }
  if (Has(command_line, u"-client")) {
    is_host = 0;
    return 1;
  }
  int answer = dialogs ? dialogs->AskHostOrJoin() : -1;
  if (answer < 0) return 0;
  is_host = answer ? 1 : 0;
  return 1;
}

// Turns the answer into options on the command line, where the starters look for them: 1 adds
// -winsock, 2 adds -directplay and 3 adds both. A cancelled dialog leaves line and port unchanged.
int NET_ChooseNetworkSystem(std::u16string* command_line) {
  if (!Has(*command_line, u"-netchoose")) return 1;
  std::uint16_t port = tcp_port;
  int result = dialogs ? dialogs->ChooseNetworkSystem(is_host != 0, &port) : -1;
  if (result < 0) return 0;
  tcp_port = port;
  if (result & 1) *command_line += u" -winsock";
  if (result & 2) *command_line += u" -directplay";
  return 1;
}

int NET_GetOwnAddressText(std::u16string* out, std::size_t capacity) {
  *out = std::u16string(LANG_GetTrimmedText(550)).substr(0, capacity);
  // The address of an interface, not what the host name resolves to: that
  // is often a loopback alias, of no use to the machines that join.
  std::uint32_t ip = 0;
  if (!plat::SockOwnAddress(&ip)) return 0;
  std::u16string text = plat::Utf8ToWide(plat::SockFormatIp(ip));
  // Room for ':' , five digits of port and one more: with a capacity of 80 the address may have 72
  // characters. On failure out keeps the text set at the top.
  if (text.empty() || text.size() + 7 >= capacity) return 0;
  *out = text + u":" + plat::IntToWide(tcp_port);
  return 1;
}

int NET_StartNetworkFrom(const char16_t* command_line) {
  std::u16string line = command_line ? std::u16string(command_line).substr(0, 1000) : std::u16string();
  NET_StartFromLobby();
  if (!lobby_launched && !line.empty() &&
      (Has(line, u"-directplay") || Has(line, u"-winsock") || Has(line, u"-netchoose"))) {
    NET_ReadPlayerName(line);
    // The first question settles is_host, which the second passes on. Cancelling either starts
    // nothing.
    if (NET_ChooseHostOrJoin(line) && NET_ChooseNetworkSystem(&line)) {
      NET_StartDirectPlay(line);
      NET_StartWinsock(line);
    }
  }
  // Runs on every path, so that is_networked is brought up to date before it is returned.
  NET_UpdateNetworkFlags();
  return is_networked;
}
