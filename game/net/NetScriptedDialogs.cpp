/*
 * Answers the questions of network start-up from a script, so that no person is needed. The
 * constructor splits the script into a map, and each question method records its dialog number in
 * asked, then looks its key up through Answer. A missing key gives the cancel result, -1 or false.
 * The script has to be installed before start-up asks, since questions go to the dialogs
 * NET_SetDialogs last stored.
 */
#include "game/net/NetScriptedDialogs.h"

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/wstr.h"

ScriptedNetDialogs::ScriptedNetDialogs(const std::string& script) {
  std::size_t at = 0;
  while (at <= script.size()) {
    std::size_t end = script.find(';', at);
    if (end == std::string::npos) end = script.size();
    std::string item = script.substr(at, end - at);
    // The first '=' divides, so a value may hold more of them; an item without one is skipped, and
    // a repeated key keeps its last value.
    if (std::size_t eq = item.find('='); eq != std::string::npos) answers_[item.substr(0, eq)] = item.substr(eq + 1);
    at = end + 1;
  }
}

bool ScriptedNetDialogs::Answer(const char* key, std::string* value) const {
  auto it = answers_.find(key);
  if (it == answers_.end()) return false;
  *value = it->second;
  return true;
}

int ScriptedNetDialogs::AskHostOrJoin() {
  asked.push_back("501");
  std::string v;
  if (!Answer("host", &v)) return -1;
  return v == "1" ? 1 : 0;
}

int ScriptedNetDialogs::ChooseConnection(const std::vector<std::string>& names) {
  asked.push_back("502");
  std::string v;
  if (!Answer("connection", &v)) return -1;
  // Part of a name is enough and the first match wins.
  for (std::size_t k = 0; k < names.size(); ++k)
    if (names[k].find(v) != std::string::npos) return static_cast<int>(k);
  return -1;
}

bool ScriptedNetDialogs::AskAddress(std::u16string* text) {
  asked.push_back("503");
  std::string v;
  if (!Answer("address", &v)) return false;
  *text = plat::Utf8ToWide(v);
  return true;
}

int ScriptedNetDialogs::ChooseSession(const std::function<std::vector<plat::SessionInfo>()>& refresh) {
  asked.push_back("504");
  std::string v;
  if (!Answer("session", &v)) return -1;
  int index = std::atoi(v.c_str());
  // As a person would: wait for the refreshes until the session is listed.
  for (int attempt = 0; attempt < session_attempts; ++attempt) {
    const std::vector<plat::SessionInfo> sessions = refresh();
    if (index >= 0 && index < static_cast<int>(sessions.size())) return index;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return -1;
}


int ScriptedNetDialogs::ChooseNetworkSystem(bool, std::uint16_t* port) {
  asked.push_back("506");
  std::string v;
  // Without a port answer the caller's value stays; a missing system is what cancels.
  if (Answer("port", &v)) *port = static_cast<std::uint16_t>(std::strtoul(v.c_str(), nullptr, 10));
  if (!Answer("system", &v)) return -1;
  return std::atoi(v.c_str());
}

void NET_InstallScriptedDialogsFromEnvironment() {
  const char* script = std::getenv("ESTATORY_NET_ANSWERS");
  if (!script) return;
  // Static, because NET_SetDialogs keeps the pointer and not a copy.
  static ScriptedNetDialogs dialogs{script};
  NET_SetDialogs(&dialogs);
}
