// Answers to the network dialogs given beforehand, for tests and for
// starting a network game with no one at the screen. A script is a list of
// "key=value" separated by ';': host=1|0, connection=<name or part of it>,
// address=<host[:port]>, session=<index>, system=<1 TCP, 2 session, 3 both>,
// port=<number>. A question without an answer is cancelled.
#pragma once
#include <map>
#include <string>

#include "game/net/NetTransport.h"

class ScriptedNetDialogs : public NetDialogs {
 public:
  explicit ScriptedNetDialogs(const std::string& script);

  int AskHostOrJoin() override;
  int ChooseConnection(const std::vector<std::string>& names) override;
  bool AskAddress(std::u16string* text) override;
  int ChooseSession(const std::function<std::vector<plat::SessionInfo>()>& refresh) override;
  int ChooseNetworkSystem(bool is_host, std::uint16_t* port) override;

  // What was asked, in order, by dialog number ("501", "503").
  std::vector<std::string> asked;
  // How many times ChooseSession looks again, 0.3 s apart, while the
  // session is not listed.
  int session_attempts = 30;

 private:
  bool Answer(const char* key, std::string* value) const;
  std::map<std::string, std::string> answers_;
};

// Installs the script of ESTATORY_NET_ANSWERS, when set.
void NET_InstallScriptedDialogsFromEnvironment();
