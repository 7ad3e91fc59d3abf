// The game core of one machine with the network transports installed and
// every transport closed before and after each test.
#pragma once
#include "game_shell/game_fixture.h"
#include "game/net/NetTransport.h"

class NetCore : public GameCore {
 protected:
  void SetUp() override {
    NET_InstallNetwork();
    GameCore::SetUp();
    tcp_port = 0;  // a free port
    tcp_bind_ip = plat::kLoopbackIp;
    player_name.clear();
    NET_SetDialogs(nullptr);
  }
  void TearDown() override {
    GameCore::TearDown();
    NET_SetDialogs(nullptr);
    tcp_port = NET_DEFAULT_TCP_PORT;
    tcp_bind_ip = 0;
    NET_InstallTransport(nullptr);
  }

  // A TCP peer address as the tables keep it.
  static PeerAddress TcpPeerAddress(int slot, std::uint16_t port) {
    return NET_TcpAddress(slot, {plat::kLoopbackIp, port});
  }
};
