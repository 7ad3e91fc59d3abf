// What the network dialogs do with their controls, apart from drawing them:
// the transport check boxes and port of dialog 506, and the session list of
// dialog 504 that keeps its selection across refreshes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/session.h"

// Dialog 506.
class NetSystemChoice {
 public:
  static constexpr int kWinsockBox = 1009, kSessionBox = 1008;
  NetSystemChoice(bool hosting, std::uint16_t port) : is_host_(hosting), port_(port) {}
  // A click on a check box; on a client the two exclude each other.
  void Click(int box);
  bool Checked(int box) const { return box == kWinsockBox ? winsock_ : session_; }
  // OK: the port edit's text (digits only) and the result, 1 TCP + 2 session.
  // A number outside 1-65535 keeps the port it had.
  int Ok(const std::string& port_text);
  std::uint16_t port() const { return port_; }

 private:
  bool is_host_;
  bool winsock_ = false;
  bool session_ = true;  // checked when the dialog opens
  std::uint16_t port_;
};

// Dialog 504.
class NetSessionList {
 public:
  // A refresh: the selection stays on the same session, else the first.
  void Refresh(const std::vector<plat::SessionInfo>& sessions);
  void Select(int index);
  int selected() const { return selected_; }
  bool ok_enabled() const { return !sessions_.empty(); }
  const std::vector<plat::SessionInfo>& sessions() const { return sessions_; }

 private:
  std::vector<plat::SessionInfo> sessions_;
  int selected_ = -1;
};
