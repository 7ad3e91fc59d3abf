// The network dialogs 501-504 and 506 on the platform's modal dialog kit,
// with their language texts. Without a display each answers its default:
// cancelled.
#pragma once
#include "game/net/NetTransport.h"

class KitNetDialogs : public NetDialogs {
 public:
  int AskHostOrJoin() override;
  int ChooseConnection(const std::vector<std::string>& names) override;
  bool AskAddress(std::u16string* text) override;
  int ChooseSession(const std::function<std::vector<plat::SessionInfo>()>& refresh) override;
  int ChooseNetworkSystem(bool is_host, std::uint16_t* port) override;
};

// Installs the kit's dialogs unless a script answers them.
void NET_InstallKitDialogs();
