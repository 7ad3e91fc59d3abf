/*
 * Builds each network dialog from language texts, runs it modally and turns the pressed button
 * into the caller's answer. Cancel gives -1, or false for the address. The session and transport
 * dialogs keep their state in the models of NetDialogModels, and the controls are brought in line
 * with them.
 */
#include "game/net/NetKitDialogs.h"

#include "game/core/Lang.h"
#include "game/net/NetDialogModels.h"
#include "platform/dialog.h"
#include "platform/wstr.h"

namespace {

// kSession and kWinsock must equal NetSystemChoice's box numbers: the ids go straight to its Click
// and Checked.
constexpr int kOk = 1, kCancel = 2, kStatic = 1000, kHost = 1001, kJoin = 1002, kConnections = 1003, kAddress = 1004,
              kSessions = 1005, kSession = 1008, kWinsock = 1009, kPort = 1010, kPortLabel = 1011, kRefresh = 1012;

std::string Text(int number, std::size_t limit = 2002) {
  return plat::WideToUtf8(LANG_GetTrimmedText(number)).substr(0, limit);
}

plat::Dialog Make(int title, int width, int height) {
  plat::Dialog d;
  d.title = Text(title);
  d.width = width;
  d.height = height;
  // Cancel is the default, so a dialog that nobody answers changes nothing.
  d.default_id = kCancel;
  return d;
}

void Add(plat::Dialog& d, int id, plat::DialogControlKind kind, std::string text = {}) {
  d.controls.push_back(plat::DialogControl::Of(id, kind, std::move(text)));
}

// Every dialog that asks has a way back: Cancel, as closing the window.
constexpr int kCancelText = 951;
void AddCancel(plat::Dialog& d) { Add(d, kCancel, plat::DialogControlKind::Button, Text(kCancelText)); }

int Run(plat::Dialog& d) {
  plat::ShowCursor(true);
  int r = plat::RunDialog(nullptr, d);
  plat::ShowCursor(false);
  return r;
}

}  // namespace

int KitNetDialogs::AskHostOrJoin() {
  plat::Dialog d = Make(934, 372, 184);
  Add(d, kStatic, plat::DialogControlKind::Label, Text(935));
  Add(d, kHost, plat::DialogControlKind::Button, Text(936));
  Add(d, kJoin, plat::DialogControlKind::Button, Text(937));
  AddCancel(d);
  int r = Run(d);
  // Anything but the two buttons counts as cancelled, so 0 means join and not failure.
  return r == kHost ? 1 : r == kJoin ? 0 : -1;
}

int KitNetDialogs::ChooseConnection(const std::vector<std::string>& names) {
  plat::Dialog d = Make(940, 362, 238);
  Add(d, kConnections, plat::DialogControlKind::List);
  d.Find(kConnections)->items = names;
  Add(d, kOk, plat::DialogControlKind::Button, Text(933));
  AddCancel(d);
  // OK on an empty list is a cancel too, as there is no connection to point at.
  if (Run(d) != kOk || names.empty()) return -1;
  return d.Find(kConnections)->selection;
}

bool KitNetDialogs::AskAddress(std::u16string* text) {
  plat::Dialog d = Make(942, 372, 184);
  Add(d, kStatic, plat::DialogControlKind::Label, Text(943));
  Add(d, kAddress, plat::DialogControlKind::Text);
  // The caller's text fills the edit at first and is replaced only after OK.
  d.Find(kAddress)->value = plat::WideToUtf8(*text);
  Add(d, kOk, plat::DialogControlKind::Button, Text(933));
  AddCancel(d);
  if (Run(d) != kOk) return false;
  *text = plat::Utf8ToWide(d.Find(kAddress)->value.substr(0, 2002)).substr(0, 79);
  return true;
}

int KitNetDialogs::ChooseSession(const std::function<std::vector<plat::SessionInfo>()>& refresh) {
  // The kit has no timer: the list is refreshed on opening and by a button,
  // keeping the chosen session.
  NetSessionList list;
  auto fill = [&](plat::Dialog& d) {
    list.Refresh(refresh());
    std::vector<std::string> names;
    for (const plat::SessionInfo& s : list.sessions()) names.push_back(s.name);
    d.Find(kSessions)->items = names;
    // The model has -1 for an empty list, but the control gets 0; OK on an empty list is caught
    // after the run.
    d.Find(kSessions)->selection = std::max(list.selected(), 0);
  };
  plat::Dialog d = Make(941, 362, 238);
  Add(d, kSessions, plat::DialogControlKind::List);
  Add(d, kRefresh, plat::DialogControlKind::Button, "Refresh");
  Add(d, kOk, plat::DialogControlKind::Button, Text(933));
  AddCancel(d);
  fill(d);
  for (;;) {
    int r = Run(d);
    if (r == kRefresh) {
      // The model has not seen the user's pick yet. It must be told before the refresh, which
      // would otherwise restore the older selection.
      list.Select(d.Find(kSessions)->selection);
      fill(d);
      continue;
    }
    if (r != kOk || !list.ok_enabled()) return -1;
    // Read from the control, since the model learns of a pick only on a refresh. The index counts
    // into the list that the last refresh returned.
    return d.Find(kSessions)->selection;
  }
}

int KitNetDialogs::ChooseNetworkSystem(bool hosting, std::uint16_t* port) {
  NetSystemChoice choice(hosting, *port);
  plat::Dialog d = Make(946, 378, 260);
  Add(d, kStatic, plat::DialogControlKind::Label, Text(947));
  Add(d, kWinsock, plat::DialogControlKind::Check, Text(949));
  Add(d, kSession, plat::DialogControlKind::Check, Text(948));
  Add(d, kPortLabel, plat::DialogControlKind::Label, Text(950));
  Add(d, kPort, plat::DialogControlKind::Text);
  Add(d, kOk, plat::DialogControlKind::Button, Text(933));
  AddCancel(d);
  // Matches the model's starting state, in which the session box is checked.
  d.Find(kSession)->checked = true;
  d.Find(kPort)->value = std::to_string(*port);
  d.on_change = [&choice](plat::Dialog& dlg, int id) {
    // Typing in the port edit needs no action here; its text is read after OK.
    if (id != kWinsock && id != kSession) return;
    // The kit has flipped the box; the choice decides both.
    if (dlg.Find(id)->checked != choice.Checked(id)) choice.Click(id);
    // Both boxes are written back because on a client one click can change the two of them.
    dlg.Find(kWinsock)->checked = choice.Checked(kWinsock);
    dlg.Find(kSession)->checked = choice.Checked(kSession);
  };
  if (Run(d) != kOk) return -1;
  // The boxes as they stand (a presenter may set them without a change call).
  if (d.Find(kWinsock)->checked != choice.Checked(kWinsock)) choice.Click(kWinsock);
  // The session box is settled last, so on a client with both boxes set the session wins: its
  // click clears the other and the result is 2.
  if (d.Find(kSession)->checked != choice.Checked(kSession)) choice.Click(kSession);
  // Bit 1 is TCP and bit 2 the session, so 0 means OK with neither box set. A port text that does
  // not pass leaves the old port and does not stop the dialog.
  int result = choice.Ok(d.Find(kPort)->value);
  *port = choice.port();
  return result;
}

void NET_InstallKitDialogs() {
  // Dialogs set earlier stay, so a script has to be installed before this call.
  if (NET_GetDialogs()) return;
  // Static because its address is handed over and has to outlive this function.
  static KitNetDialogs dialogs;
  NET_SetDialogs(&dialogs);
}
