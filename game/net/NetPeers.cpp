// The peer tables' add and drop, the network flags, the sender of messages
// for other machines and the transports' entry in the game core.
#include <cstdio>

#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/net/NetTransport.h"
#include "game/rules/Rules.h"

namespace {

// Set while this machine leaves the network on purpose: the host's
// connection closing then is no loss to report.
int disconnecting = 0;
// Set while the transports are being closed, so a drop found during the
// close does not close them again.
int closing = 0;

void CloseAll() {
  if (closing) return;
  closing = 1;
  int was_disconnecting = disconnecting;
  disconnecting = 1;
  NET_CloseDirectPlay();
  NET_StopWinsock();
  disconnecting = was_disconnecting;
  closing = 0;
}

int StartNetwork(const char16_t* command_line) { return NET_StartNetworkFrom(command_line); }

void SendLobbyGameEnded() { NET_SendLobbyGameEndedRecord(); }

const NET_Transport network_transport = {NET_PollNetwork,
                                         NET_SendNextMessage,
                                         CloseAll,
                                         StartNetwork,
                                         [] {
                                           // A deliberate leave: no "host lost" for the closing connection.
                                           if (disconnecting) return;
                                           disconnecting = 1;
                                           CloseAll();
                                           for (auto& address : seat_addresses) address = PeerAddress{};
                                           NET_UpdateNetworkFlags();
                                           disconnecting = 0;
                                         },
                                         NET_SendLobbyStatusRecord,
                                         SendLobbyGameEnded,
                                         NET_WaitNetwork,
                                         NET_ChargeTcpRelay};

}  // namespace

void NET_InstallNetwork() { NET_InstallTransport(&network_transport); }

int NET_AddPeer(const PeerAddress& address) {
  if (address.kind == PEER_NONE) return 0;
  int free_entry = -1;
  for (int k = 0; k < NET_KNOWN_PEERS; ++k) {
    if (known_peers[k].address == address) {
      // A slot or player id used again: the old peer goes first.
      NET_DropPeer(address);
      if (!is_networked && !winsock_active && !direct_play_session) return 0;
      free_entry = -1;
      k = -1;
      continue;
    }
    if (known_peers[k].address.kind == PEER_NONE) free_entry = k;
  }
  if (free_entry < 0) return 0;
  known_peers[free_entry].address = address;
  known_peers[free_entry].announced = 0;
  peers_unannounced = 1;
  return 1;
}

void NET_DropPeer(const PeerAddress& dropped) {
  // A copy: the address may live in the tables cleared below.
  const PeerAddress address = dropped;
  // The empty address is this machine's own seats: never a peer to drop.
  if (address.IsEmpty()) return;
  bool seats[NET_SEAT_ADDRESSES] = {};
  for (int s = 0; s < NET_SEAT_ADDRESSES; ++s) seats[s] = seat_addresses[s] == address;
  for (KnownPeer& peer : known_peers)
    if (peer.address == address) peer = KnownPeer{};
  // The highest seat first: a lobby frees a seat by moving its last one into
  // the gap, which leaves the lower seats where they are.
  for (int s = NET_SEAT_ADDRESSES - 1; s >= 0; --s) {
    if (!seats[s]) continue;
    seat_addresses[s] = PeerAddress{};
    if (s < SEAT_HOST) {
      NET_Post(SEAT_HOST, SEAT_HOST, ActionDropSeat{.seat = s, .computer_level = 0, .reason = DROP_SEAT_MACHINE_LEFT});
    } else if (!disconnecting) {
      NET_Disconnect();
      NET_Post(SEAT_HOST, SEAT_ALL, NotifyText{.text = TEXT_SEAT_TO_COMPUTER, .value2 = SEAT_HOST});
      // Said on this machine's screen, which no longer has a game of the host's.
      NET_Notice(NET_TEXT_HOST_LOST, 0, 0, nullptr);
    }
  }
}

int NET_UpdateNetworkFlags() {
  is_networked = (direct_play_session || winsock_active) ? 1 : 0;
  if (!is_networked && !is_host) {
    is_host = 1;
    return RULE_StartDefaultGame();
  }
  return 0;
}

void NET_CloseSession() {
  NET_CloseDirectPlay();
  NET_UpdateNetworkFlags();
}

int NET_WaitNetwork(std::uint32_t timeout_ms) {
  if (direct_play) return 0;
  return NET_WaitWinsock(static_cast<int>(timeout_ms));
}

void NET_PollNetwork() {
  // A ring filling up with what others send stops being read, so the
  // machine's own steps always find room.
  if (NET_QueueCount() > NET_RECEIVE_RING_LIMIT) return;
  NET_PollDirectPlay();
  NET_PollWinsock();
}

int NET_SendNextMessage() {
  if (!is_networked || message_queue_newest < 0) return 0;
  int slot = message_queue_oldest;
  while (message_queue_state[slot] == NET_SEND_LOCAL) {
    if (slot == message_queue_newest) return 0;
    slot = slot + 1 == NET_QUEUE_SIZE ? 0 : slot + 1;
  }
  if (message_queue_state[slot] == NET_SEND_SENDING) {
    // Every peer has the frame in its own queue, in order: the message may
    // now be delivered here.
    NET_FlushTcp();
    message_queue_state[slot] = NET_SEND_LOCAL;
    return 0;
  }
  // Copy what is needed: dropping a peer below posts into the ring.
  GameMessage m = message_queue[slot];
  std::vector<std::uint8_t> frame;
  NET_EncodeMessage(m, true, &frame);
  const std::uint8_t* body = frame.data() + NET_FRAME_HEADER_BYTES;
  auto body_size = static_cast<std::uint32_t>(frame.size() - NET_FRAME_HEADER_BYTES);
  auto frame_size = static_cast<std::uint32_t>(frame.size());
  message_queue_state[slot] = NET_SEND_SENDING;
  if (m.to == SEAT_ALL) {
    if (!peers_unannounced) {
      NET_SendDirectPlay(body, body_size, 0);
      for (int k = 0; k < NET_TCP_SLOTS; ++k)
        if (tcp_peers[k].socket != plat::kInvalidSocket) NET_SetTcpSendBuffer(frame.data(), frame_size, k);
    } else {
      // Peers not yet announced get the whole state at the next tick.
      KnownPeer announced[NET_KNOWN_PEERS];
      int count = 0;
      for (const KnownPeer& peer : known_peers)
        if (peer.address.kind != PEER_NONE && peer.announced) announced[count++] = peer;
      for (int k = 0; k < count; ++k) {
        const PeerAddress& a = announced[k].address;
        if (a.kind == PEER_DIRECTPLAY) NET_SendDirectPlay(body, body_size, static_cast<std::uint32_t>(a.id));
        if (a.kind == PEER_TCP) NET_SetTcpSendBuffer(frame.data(), frame_size, a.id);
      }
    }
  } else {
    PeerAddress a;
    NET_GetSeatAddress(m.to, &a);
    if (a.kind == PEER_DIRECTPLAY) NET_SendDirectPlay(body, body_size, static_cast<std::uint32_t>(a.id));
    if (a.kind == PEER_TCP) NET_SetTcpSendBuffer(frame.data(), frame_size, a.id);
  }
  NET_FlushTcp();
  return 1;
}
