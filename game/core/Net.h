// The game-message ring of this machine, the posting functions, and the
// network side that takes messages out of the ring.
//
// Ownership: a message's block belongs to whoever holds the message. Posting
// hands it to the ring whether or not the post succeeds; taking a message out
// hands it to the taker, who frees it after delivery (NET_FreeMessageBlob).
#pragma once
#include <cstdint>

#include "game/core/GameMessage.h"

constexpr int NET_QUEUE_SIZE = 144;
constexpr int NET_KNOWN_PEERS = 60;
constexpr int NET_SEAT_ADDRESSES = 7;  // seats 0-5 and the host

// Send state of a ring slot.
enum : std::uint8_t { NET_SEND_LOCAL = 0, NET_SEND_PENDING = 1, NET_SEND_SENDING = 2 };

struct KnownPeer {
  PeerAddress address;
  std::int32_t announced = 0;
};

extern GameMessage message_queue[NET_QUEUE_SIZE];
extern std::uint8_t message_queue_state[NET_QUEUE_SIZE];
extern std::int32_t message_queue_newest;  // -1: empty
extern std::int32_t message_queue_oldest;
extern std::int32_t peers_unannounced;
extern KnownPeer known_peers[NET_KNOWN_PEERS];
extern PeerAddress seat_addresses[NET_SEAT_ADDRESSES];
extern int is_host;
extern int is_networked;
extern int lobby_launched;

// text may be null; text_length 0 means text is a wide string (at most 79
// characters are kept), else that many bytes (at most 160) are copied as they are.
int NET_PostMessage(int code, std::uint8_t from, std::uint8_t to, std::int32_t i0, std::int32_t i1, std::int32_t i2,
                    std::int32_t i3, const void* text, std::uint32_t text_length, MemBlock blob);
int NET_PostMessageEx(int code, std::uint8_t from, std::uint8_t to, std::int32_t i0, std::int32_t i1, std::int32_t i2,
                      std::int32_t i3, std::int32_t i4, const void* text, std::uint32_t text_length, MemBlock blob);
// Queues a whole record; its block moves to the ring.
int NET_QueueMessage(GameMessage* message);
// Copies a record into the ring; 0 when the ring is full (the block is freed).
int NET_QueueInsert(GameMessage* message);
std::uint32_t NET_QueueCount();
// Takes the oldest message; its block is locked for the taker. 0 when empty.
int NET_QueuePop(GameMessage* out);
// Takes the first voice message (ACTION_VOICE, NOTIFY_VOICE) out of order.
int NET_GetVoiceMessage(GameMessage* out);
void NET_FreeMessageBlob(GameMessage* message);
int NET_MarkPeersAnnounced();

// The transport: polls and sends, then takes the oldest message.
int NET_GetMessage(GameMessage* out);
// Sends the next message marked for other machines; 1 while sending.
int NET_SendNext();
// Empties the ring and leaves this machine a stand-alone host.
int NET_Reset();
// Starts networking as the command line asks; returns is_networked.
int NET_StartNetwork(const char16_t* command_line);
void NET_SetSeatAddress(std::uint8_t seat, const PeerAddress& address);
void NET_GetSeatAddress(std::uint8_t seat, PeerAddress* out);
// The first seat 0-6 with the address, else 7.
std::uint8_t NET_FindSeatByAddress(const PeerAddress& address);
// Whether a message from the address comes from a connection still open:
// this machine's own (the empty address), or a peer not yet dropped.
bool NET_PeerConnected(const PeerAddress& address);
// The host relays what the address sent to TO (a seat, or SEAT_ALL): the
// transport counts what that costs against the sender's budget.
void NET_ChargeRelay(const PeerAddress& sender, std::uint32_t bytes, std::uint8_t to);
// n 0: the empty address of this machine; n 1-60: the n-th announced known
// peer. 0 when not networked or there is no such peer.
int NET_GetPeerAddress(int n, PeerAddress* out);
// Leaves the network game (closing every transport) as a stand-alone host.
void NET_Disconnect();
// Pulls what the transports hold into the ring.
void NET_PollTransports();

constexpr std::uint32_t NET_LOBBY_STATUS_BYTES = 716;
// Tell a lobby that launched the game how it stands, and that it ended;
// nothing without a lobby.
void NET_SendLobbyStatus(const std::uint8_t status[NET_LOBBY_STATUS_BYTES]);
void NET_SendLobbyGameEnded();

// The transports, installed by the program; without them this machine is
// always a stand-alone host, nothing is sent and nothing arrives.
struct NET_Transport {
  void (*poll)();
  int (*send_next)();
  void (*close_all)();
  int (*start_network)(const char16_t* command_line);
  void (*disconnect)();
  void (*send_lobby_status)(const std::uint8_t* status);
  void (*send_lobby_game_ended)();
  // Waits at most the milliseconds for traffic; 0 when it cannot wait.
  int (*wait)(std::uint32_t timeout_ms);
  // Charges the sender's budget with what a relay of BYTES to TO costs.
  void (*charge_relay)(const PeerAddress& sender, std::uint32_t bytes, std::uint8_t to);
};
void NET_InstallTransport(const NET_Transport* transport);
// Waits at most timeout_ms for the network's traffic, returning early when
// some comes; 0 at once when no transport can wait (the caller sleeps).
int NET_WaitForTraffic(std::uint32_t timeout_ms);
