/*
 * Keeps the choices of two network dialogs as plain values, so the dialog code only copies them to
 * and from its controls.
 */
#include "game/net/NetDialogModels.h"

void NetSystemChoice::Click(int box) {
  bool& clicked = box == kWinsockBox ? winsock_ : session_;
  clicked = !clicked;
  // Only switching a box on clears the other, so a client can end with neither set and Ok then
  // returns 0.
  if (!is_host_ && clicked) (box == kWinsockBox ? session_ : winsock_) = false;
}

int NetSystemChoice::Ok(const std::string& port_text) {
  std::uint32_t value = 0;
  // Five digits at most keep an accepted value from overflowing; "00080" gives 80.
  bool valid = !port_text.empty() && port_text.size() <= 5;
  for (char c : port_text) {
    if (c < '0' || c > '9') valid = false;
    else value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (valid && value >= 1 && value <= 65535) port_ = static_cast<std::uint16_t>(value);
  return (winsock_ ? 1 : 0) + (session_ ? 2 : 0);
}

void NetSessionList::Refresh(const std::vector<plat::SessionInfo>& sessions) {
  plat::Guid kept;
  bool had = selected_ >= 0 && selected_ < static_cast<int>(sessions_.size());
  // Copied before the list is replaced, since the index may mean another session afterwards.
  if (had) kept = sessions_[static_cast<std::size_t>(selected_)].instance;
  sessions_ = sessions;
  selected_ = sessions_.empty() ? -1 : 0;
  if (!had) return;
  for (std::size_t k = 0; k < sessions_.size(); ++k)
    if (sessions_[k].instance == kept) selected_ = static_cast<int>(k);
}

void NetSessionList::Select(int index) {
  if (index >= 0 && index < static_cast<int>(sessions_.size())) selected_ = index;
}
