// TCP: the host listens and accepts up to 30 peers (a few from one address),
// drops those that hold no seat and send no message it takes, makes the
// oldest of those give way when every slot is taken, reads each peer within
// a budget a second (what it relays for the peer included), and tells the
// ones it turns away why; a client connects to its host; bytes move without ever blocking,
// one receive per peer per poll.
#include <cstdio>

#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/net/NetTransport.h"
#include "platform/bytes.h"
#include "platform/timer.h"
#include "platform/wstr.h"
#include "platform/log.h"

TcpPeer tcp_peers[NET_TCP_SLOTS];
plat::Socket listen_socket = plat::kInvalidSocket;
std::uint16_t tcp_port = NET_DEFAULT_TCP_PORT;
int winsock_active = 0;
std::u16string tcp_address_text;
std::uint32_t tcp_bind_ip = 0;
std::uint32_t (*net_tcp_clock)() = plat::GetTickCount;
int net_tcp_per_address = NET_TCP_PER_ADDRESS;

namespace {

constexpr int kConnectTimeoutMs = 5000;
std::uint32_t keepalive_sent_at = 0;  // net_tcp_clock of the client's last keep-alive

void ClearSlot(int slot) {
  TcpPeer& p = tcp_peers[slot];
  plat::SockClose(p.socket);
  p.reader.Reset();
  p.out.clear();
  p.out_sent = 0;
  p.address = PeerAddress{};
}

// Drops the slot's peer and closes it, once.
void LoseSlot(int slot) {
  if (tcp_peers[slot].socket == plat::kInvalidSocket) return;
  PeerAddress address = tcp_peers[slot].address;
  NET_CloseTcpPeer(slot);
  NET_DropPeer(address);
}

void Fail(plat::Socket& client) {
  plat::SockClose(client);
  NET_StopWinsock();
}

// Says why before closing a connection the host does not take. The frame is
// small and the socket new: one send without waiting takes it whole.
void TurnAway(plat::Socket& s, int reason) {
  std::vector<std::uint8_t> frame;
  NET_EncodeMessage(GAME_Make(SEAT_HOST, SEAT_ALL, NotifyText{.text = NET_TEXT_REFUSED, .value1 = reason}), true,
                    &frame);
  plat::SockSend(s, frame.data(), static_cast<int>(frame.size()));
  plat::SockClose(s);
}

std::uint32_t RemoteIp(const PeerAddress& a) { return plat::SockAddressFromBytes(a.socket_address).ip; }

bool HoldsASeat(const PeerAddress& a) {
  for (int s = 0; s < SEAT_HOST; ++s)
    if (seat_addresses[s] == a) return true;
  return false;
}

// The host's connections without a seat that have been silent too long go.
void DropSilentPeers() {
  const std::uint32_t now = net_tcp_clock();
  for (int k = 0; k < NET_TCP_SLOTS && winsock_active; ++k) {
    const TcpPeer& p = tcp_peers[k];
    if (p.socket == plat::kInvalidSocket || HoldsASeat(p.address)) continue;
    if (now - p.heard_at < NET_TCP_SEATLESS_IDLE_SECONDS * 1000u) continue;
    LOG_Warning("a machine from %s took no seat and sent nothing for %u s; dropped",
                plat::SockFormatIp(RemoteIp(p.address)).c_str(), NET_TCP_SEATLESS_IDLE_SECONDS);
    LoseSlot(k);
  }
}

// The seconds passed since the peer's last payment pay off its debt.
void PayOff(TcpPeer& p) {
  const std::uint32_t seconds = (net_tcp_clock() - p.paid_at) / 1000u;
  if (seconds == 0) return;
  p.paid_at += seconds * 1000u;
  const std::uint64_t messages = std::uint64_t{seconds} * NET_TCP_PEER_MESSAGES_PER_SECOND;
  const std::uint64_t bytes = std::uint64_t{seconds} * NET_TCP_PEER_BYTES_PER_SECOND;
  p.owed_messages = p.owed_messages > messages ? p.owed_messages - messages : 0;
  p.owed_bytes = p.owed_bytes > bytes ? p.owed_bytes - bytes : 0;
}

// The host reads the next message of a peer that owes no more than a
// second's budget; a peer beyond it is read again once it is paid off.
bool MayRead(int slot) {
  TcpPeer& p = tcp_peers[slot];
  PayOff(p);
  if (p.owed_messages < NET_TCP_PEER_MESSAGES_PER_SECOND && p.owed_bytes < NET_TCP_PEER_BYTES_PER_SECOND) return true;
  if (!p.throttled) {
    p.throttled = true;
    LOG_Info("a machine from %s sends more than the host takes in a second; it is read more slowly",
             plat::SockFormatIp(RemoteIp(p.address)).c_str());
  }
  return false;
}

// With every slot taken, the connection without a seat that came first
// gives way; NET_TCP_SLOTS when every connection holds a seat.
int OldestSeatless() {
  int oldest = NET_TCP_SLOTS;
  const std::uint32_t now = net_tcp_clock();
  for (int k = 0; k < NET_TCP_SLOTS; ++k) {
    const TcpPeer& p = tcp_peers[k];
    if (p.socket == plat::kInvalidSocket || HoldsASeat(p.address)) continue;
    if (oldest == NET_TCP_SLOTS || now - p.connected_at > now - tcp_peers[oldest].connected_at) oldest = k;
  }
  return oldest;
}

// The address of a peer as the notices show it.
std::u16string Shown(const PeerAddress& a) {
  const plat::SockAddress remote = plat::SockAddressFromBytes(a.socket_address);
  return plat::Utf8ToWide(plat::SockFormatIp(remote.ip)) + u":" + plat::IntToWide(remote.port);
}

// The connection of a slot ended from the other side: the host says so when
// the machine held a seat.
void SlotEnded(int slot) {
  if (is_host && HoldsASeat(tcp_peers[slot].address)) {
    const std::u16string shown = Shown(tcp_peers[slot].address);
    NET_Notice(NET_TEXT_MACHINE_LEFT, 0, 0, shown.c_str());
  }
  LoseSlot(slot);
}

bool IsKeepAlive(const std::uint8_t* body, std::uint32_t length) {
  return length >= NET_BODY_FIXED_BYTES && body[0] == ACTION_TICK;
}

// A client with its host: a keep-alive now and then.
void SendKeepAlive() {
  const std::uint32_t now = net_tcp_clock();
  if (tcp_peers[0].socket == plat::kInvalidSocket || now - keepalive_sent_at < NET_TCP_KEEPALIVE_SECONDS * 1000u)
    return;
  keepalive_sent_at = now;
  std::vector<std::uint8_t> frame;
  NET_EncodeMessage(GAME_MakeMessage(ACTION_TICK, SEAT_ALL, SEAT_HOST), true, &frame);
  NET_SetTcpSendBuffer(frame.data(), static_cast<std::uint32_t>(frame.size()), 0);
}

// A client's host that says it turned this machine away; why goes to reason.
bool IsRefusal(const std::uint8_t* body, std::uint32_t length, std::int32_t* reason) {
  if (length < NET_BODY_FIXED_BYTES) return false;
  plat::ByteReader r(body, length);
  const std::uint8_t code = r.U8();
  const std::uint8_t from = r.U8();
  r.Skip(2);
  const std::uint32_t text = r.U32();
  *reason = r.I32();
  return r.ok() && code == NOTIFY_TEXT && from == SEAT_HOST && text == static_cast<std::uint32_t>(NET_TEXT_REFUSED);
}

// The host part of an address text (leading blanks skipped, up to a blank or
// ':', at most 78 characters); a ':' and a port after it sets tcp_port.
std::u16string HostPart(const std::u16string& text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == u' ') ++at;
  std::size_t end = at;
  while (end < text.size() && text[end] != u' ' && text[end] != u':' && end - at < 78) ++end;
  if (end < text.size() && text[end] == u':') NET_ReadPortAfter(text, end + 1, &tcp_port);
  return text.substr(at, end - at);
}

}  // namespace

PeerAddress NET_TcpAddress(int slot, const plat::SockAddress& remote) {
  PeerAddress a;
  a.kind = PEER_TCP;
  a.id = slot;
  plat::SockAddressBytes(remote, a.socket_address);
  return a;
}

bool NET_ReadPortAfter(const std::u16string& text, std::size_t at, std::uint16_t* port) {
  while (at < text.size() && text[at] == u' ') ++at;
  std::int32_t value = 0;
  std::size_t digits = 0;
  while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && digits < 10) {
    value = static_cast<std::int32_t>((static_cast<std::uint32_t>(value) * 10u + (text[at] - u'0')) & 0xFFFF);
    ++at;
    ++digits;
  }
  // Above 0 as a signed 16-bit number: 1-32767.
  auto as16 = static_cast<std::int16_t>(value);
  if (digits == 0 || as16 <= 0) return false;
  *port = static_cast<std::uint16_t>(as16);
  return true;
}

void NET_StartWinsock(const std::u16string& command_line) {
  if (command_line.find(u"-winsock") == std::u16string::npos || winsock_active) return;
  for (int k = 0; k < NET_TCP_SLOTS; ++k) ClearSlot(k);
  winsock_active = 1;
  if (std::size_t at = command_line.find(u"-tcpport"); at != std::u16string::npos)
    NET_ReadPortAfter(command_line, at + 8, &tcp_port);
  plat::Socket client = plat::kInvalidSocket;
  if (!is_host) {
    std::u16string text;
    if (std::size_t at = command_line.find(u"-ipaddress"); at != std::u16string::npos) {
      text = command_line.substr(at + 10);
    } else {
      if (!NET_GetOwnAddressText(&tcp_address_text, 80)) tcp_address_text.clear();
      NetDialogs* dialogs = NET_GetDialogs();
      if (!dialogs || !dialogs->AskAddress(&tcp_address_text)) return Fail(client);
      if (tcp_address_text.size() > 79) tcp_address_text.resize(79);
      text = tcp_address_text;
    }
    const std::u16string host = HostPart(text);
    client = plat::SockOpenTcp();
    std::uint32_t ip = 0;
    if (client == plat::kInvalidSocket || !plat::SockResolve(plat::WideToUtf8(host), &ip)) {
      // A name that resolves to nothing: not networked, without a word.
      return Fail(client);
    }
    plat::SockAddress remote{ip, tcp_port};
    if (!plat::SockConnect(client, remote, kConnectTimeoutMs) || !plat::SockSetNonBlocking(client)) {
      // Said, not just left as a game of one machine.
      const int error = plat::SockLastError();
      std::u16string shown = host + u":" + plat::IntToWide(tcp_port);
      NET_Notice(error == plat::SOCK_CONNREFUSED ? NET_TEXT_NOBODY_HOSTS : 552, error, tcp_port, shown.c_str());
      return Fail(client);
    }
    plat::SockSetKeepAlive(client);
    tcp_peers[0].socket = client;
    tcp_peers[0].address = NET_TcpAddress(0, remote);
    seat_addresses[SEAT_HOST] = tcp_peers[0].address;
    NET_AddPeer(tcp_peers[0].address);
    NET_MarkPeersAnnounced();
    keepalive_sent_at = net_tcp_clock();
    LOG_Info("joined the game at %s:%u", plat::WideToUtf8(host).c_str(), tcp_port);
    return;
  }
  // A host given an address listens on that address (and its port) alone.
  std::uint32_t bind_ip = tcp_bind_ip;
  if (std::size_t at = command_line.find(u"-ipaddress"); at != std::u16string::npos) {
    const std::u16string host = HostPart(command_line.substr(at + 10));
    if (!plat::SockResolve(plat::WideToUtf8(host), &bind_ip)) {
      NET_Notice(553, plat::SOCK_OTHER, tcp_port, nullptr);
      return Fail(client);
    }
  }
  listen_socket = plat::SockOpenTcp();
  if (listen_socket == plat::kInvalidSocket || !plat::SockBind(listen_socket, {bind_ip, tcp_port}) ||
      !plat::SockListen(listen_socket, 5) || !plat::SockSetNonBlocking(listen_socket)) {
    NET_Notice(553, plat::SockLastError(), tcp_port, nullptr);
    return Fail(client);
  }
  // Port 0 (tests only; no option sets it) listens on a free port.
  if (plat::SockAddress bound; tcp_port == 0 && plat::SockLocalAddress(listen_socket, &bound)) tcp_port = bound.port;
  if (bind_ip != tcp_bind_ip && bind_ip != 0) {
    tcp_address_text = plat::Utf8ToWide(plat::SockFormatIp(bind_ip)) + u":" + plat::IntToWide(tcp_port);
  } else if (!NET_GetOwnAddressText(&tcp_address_text, 80)) {
    tcp_address_text.assign(1, u'?');
  }
  // Said in the chat lines and the log; nothing waits for the person.
  NET_Notice(NET_TEXT_YOUR_ADDRESS, 0, tcp_port, tcp_address_text.c_str());
  LOG_Info("hosting on %s (TCP port %u)", plat::WideToUtf8(tcp_address_text).c_str(), tcp_port);
}

void NET_StopWinsock() {
  if (!winsock_active) return;
  // Cleared first: drops found while closing see TCP already stopped.
  winsock_active = 0;
  for (int k = 0; k < NET_TCP_SLOTS; ++k) LoseSlot(k);
  plat::SockClose(listen_socket);
}

int NET_CloseTcpPeer(int slot) {
  if (slot < 0 || slot >= NET_TCP_SLOTS) return 0;
  ClearSlot(slot);
  return 1;
}

void NET_AcceptTcpPeer() {
  for (int taken = 0; taken < NET_TCP_ACCEPTS_PER_POLL && listen_socket != plat::kInvalidSocket; ++taken) {
    plat::SockAddress remote;
    plat::Socket s = plat::SockAccept(listen_socket, &remote);
    if (s == plat::kInvalidSocket) {
      int error = plat::SockLastError();
      if (error == plat::SOCK_WOULDBLOCK) return;
      NET_Notice(551, error, 0, nullptr);
      plat::SockClose(listen_socket);
      return;
    }
    int slot = NET_TCP_SLOTS;
    int from_address = 0;
    for (int k = NET_TCP_SLOTS - 1; k >= 0; --k) {
      if (tcp_peers[k].socket == plat::kInvalidSocket) {
        slot = k;
      } else if (RemoteIp(tcp_peers[k].address) == remote.ip) {
        ++from_address;
      }
    }
    if (slot < NET_TCP_SLOTS && from_address >= net_tcp_per_address) {
      LOG_Warning("a machine from %s was turned away: %d connections from there already",
                  plat::SockFormatIp(remote.ip).c_str(), from_address);
      TurnAway(s, NET_REFUSED_ADDRESS);
      continue;
    }
    if (slot == NET_TCP_SLOTS) {
      slot = OldestSeatless();
      if (slot < NET_TCP_SLOTS) {
        LOG_Warning("a machine from %s that took no seat gave way to a new one",
                    plat::SockFormatIp(RemoteIp(tcp_peers[slot].address)).c_str());
        LoseSlot(slot);
      }
    }
    PeerAddress address = NET_TcpAddress(slot, remote);
    if (slot == NET_TCP_SLOTS || !NET_AddPeer(address)) {
      LOG_Warning("a machine from %s was turned away: no connection free", plat::SockFormatIp(remote.ip).c_str());
      TurnAway(s, NET_REFUSED_FULL);
      continue;
    }
    plat::SockSetKeepAlive(s);
    tcp_peers[slot].socket = s;
    tcp_peers[slot].address = address;
    tcp_peers[slot].heard_at = tcp_peers[slot].connected_at = tcp_peers[slot].paid_at = net_tcp_clock();
    tcp_peers[slot].owed_messages = tcp_peers[slot].owed_bytes = 0;
    tcp_peers[slot].throttled = false;
    LOG_Info("a machine joined from %s", plat::SockFormatIp(remote.ip).c_str());
  }
}

void NET_ReceiveTcp(int slot) {
  TcpPeer& p = tcp_peers[slot];
  if (p.socket == plat::kInvalidSocket || (is_host && !MayRead(slot))) return;
  std::uint8_t* at = nullptr;
  std::uint32_t wanted = 0;
  p.reader.Where(&at, &wanted);
  NetFrameReader::Event event = NetFrameReader::NEED_MORE;
  if (wanted == 0) {
    event = p.reader.Got(0);
  } else {
    int n = plat::SockRecv(p.socket, at, static_cast<int>(wanted));
    if (n < 0 && plat::SockLastError() == plat::SOCK_WOULDBLOCK) return;
    if (n <= 0) return SlotEnded(slot);
    event = p.reader.Got(static_cast<std::uint32_t>(n));
  }
  if (event == NetFrameReader::TOO_LONG) return LoseSlot(slot);
  if (event == NetFrameReader::BODY_READY) {
    PeerAddress sender = p.address;
    std::int32_t reason = 0;
    if (!is_host && IsRefusal(p.reader.body(), p.reader.body_length(), &reason)) {
      // Said plainly, then a game of this machine alone.
      const std::u16string host = plat::Utf8ToWide(plat::SockFormatIp(RemoteIp(p.address))) + u":" +
                                  plat::IntToWide(tcp_port);
      NET_Notice(NET_TEXT_REFUSED, reason, 0, host.c_str());
      NET_Disconnect();
      return;
    }
    if (is_host) {
      ++p.owed_messages;
      p.owed_bytes += NET_FRAME_HEADER_BYTES + p.reader.body_length();
    }
    if (is_host && IsKeepAlive(p.reader.body(), p.reader.body_length())) {
      p.heard_at = net_tcp_clock();
      return;
    }
    // Only whole messages the host takes count as hearing from the peer.
    if (NET_ReceiveBody(p.reader.body(), p.reader.body_length(), p.reader.TakeBlock(), sender))
      p.heard_at = net_tcp_clock();
  }
}

int NET_WaitWinsock(int timeout_ms) {
  if (!winsock_active) return 0;
  plat::Socket sockets[NET_TCP_SLOTS + 1];
  int n = 0;
  if (listen_socket != plat::kInvalidSocket) sockets[n++] = listen_socket;
  for (const TcpPeer& p : tcp_peers)
    if (p.socket != plat::kInvalidSocket) sockets[n++] = p.socket;
  if (n == 0) return 0;
  plat::SockWaitAnyReadable(sockets, n, timeout_ms);
  return 1;
}

void NET_PollWinsock() {
  if (!winsock_active) return;
  // A frame from each peer in turn, while the ring is under its limit.
  for (int k = 0; k < NET_TCP_SLOTS && winsock_active && NET_QueueCount() <= NET_RECEIVE_RING_LIMIT; ++k)
    NET_ReceiveTcp(k);
  if (winsock_active && is_host) DropSilentPeers();
  if (winsock_active && !is_host) SendKeepAlive();
  if (winsock_active) NET_AcceptTcpPeer();
  NET_FlushTcp();
}

int NET_SetTcpSendBuffer(const std::uint8_t* frame, std::uint32_t size, int slot) {
  if (slot < 0 || slot >= NET_TCP_SLOTS) return 0;
  TcpPeer& p = tcp_peers[slot];
  if (p.socket == plat::kInvalidSocket) return 0;
  if (p.out.size() - p.out_sent + size > NET_TCP_SEND_BOUND) {
    LOG_Warning("a peer stopped reading and is dropped");
    LoseSlot(slot);
    return 0;
  }
  if (p.out_sent > 0 && p.out_sent == p.out.size()) {
    p.out.clear();
    p.out_sent = 0;
  }
  p.out.insert(p.out.end(), frame, frame + size);
  return 1;
}

void NET_ChargeTcpRelay(const PeerAddress& sender, std::uint32_t bytes, std::uint8_t to) {
  if (!is_host || sender.kind != PEER_TCP || sender.id < 0 || sender.id >= NET_TCP_SLOTS) return;
  TcpPeer& p = tcp_peers[sender.id];
  if (p.socket == plat::kInvalidSocket || !(p.address == sender)) return;
  std::uint32_t receivers = 1;
  if (to == SEAT_ALL) {
    receivers = 0;
    for (int k = 0; k < NET_TCP_SLOTS; ++k) receivers += k != sender.id && tcp_peers[k].socket != plat::kInvalidSocket;
  }
  p.owed_messages += receivers;
  p.owed_bytes += std::uint64_t{receivers} * (NET_FRAME_HEADER_BYTES + bytes);
}

int NET_FlushTcp() {
  if (!winsock_active) return 0;
  int pending = 0;
  for (int k = 0; k < NET_TCP_SLOTS; ++k) {
    TcpPeer& p = tcp_peers[k];
    if (!winsock_active) return 0;
    if (p.socket == plat::kInvalidSocket || p.out_sent >= p.out.size()) continue;
    int n = plat::SockSend(p.socket, p.out.data() + p.out_sent, static_cast<int>(p.out.size() - p.out_sent));
    if (n < 0) {
      if (plat::SockLastError() != plat::SOCK_WOULDBLOCK) {
        SlotEnded(k);
        continue;
      }
      n = 0;
    }
    p.out_sent += static_cast<std::size_t>(n);
    if (p.out_sent == p.out.size()) {
      p.out.clear();
      p.out_sent = 0;
    } else {
      pending = 1;
    }
  }
  return pending;
}
