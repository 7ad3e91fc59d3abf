// The network transports of the game: TCP with its peer slots, the session
// layer (in the place DirectPlay held), the peer tables' add and drop, the
// sender that frames messages for other machines, and start-up from the
// command line and the network dialogs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Net.h"
#include "game/net/NetWire.h"
#include "platform/session.h"
#include "platform/socket.h"

constexpr int NET_TCP_SLOTS = 30;
// Connections the host keeps from one address at once; more are turned away.
constexpr int NET_TCP_PER_ADDRESS = 4;
// A connection that holds no seat and has sent no whole message the host
// takes for this long is dropped, so silent or trickling connections never
// keep the slots from machines that join.
constexpr std::uint32_t NET_TCP_SEATLESS_IDLE_SECONDS = 60;
// What the host takes from one connection in a second, what it relays for
// that connection to the others included; a connection that owes more is
// read again only once the seconds have paid it off, so its messages wait in
// the connection (the sender slows down) and none is lost.
constexpr std::uint32_t NET_TCP_PEER_MESSAGES_PER_SECOND = 120;
constexpr std::uint32_t NET_TCP_PEER_BYTES_PER_SECOND = 4 * NET_MAX_BODY_BYTES;
// Connections the host takes from the queue in one poll.
constexpr int NET_TCP_ACCEPTS_PER_POLL = 8;
// The text a host sends a connection it turns away, just before closing it:
// i1 is the reason (NET_REFUSED_*).
constexpr int NET_TEXT_REFUSED = 554;
// A client tells its host it is there this often (an ACTION_TICK, which the
// host's transport takes as a sign of life and passes on to nobody), so that
// a machine whose person is still on the set-up screens is not dropped.
constexpr std::uint32_t NET_TCP_KEEPALIVE_SECONDS = 20;
// Notices a machine shows on its own screen.
constexpr int NET_TEXT_HOST_LOST = 952;     // a client's connection to its host ended
constexpr int NET_TEXT_MACHINE_LEFT = 953;  // ^A: a machine holding a seat left the host
constexpr int NET_TEXT_LEFT_NETWORK = 954;  // this machine left its network game on purpose
constexpr int NET_TEXT_NOBODY_HOSTS = 955;  // ^A: nothing listens there
constexpr int NET_TEXT_YOUR_ADDRESS = 956;  // ^A: the address a host's players join
constexpr int NET_REFUSED_FULL = 0;
constexpr int NET_REFUSED_ADDRESS = 1;
constexpr std::uint16_t NET_DEFAULT_TCP_PORT = 19991;
// A peer whose unsent bytes would pass this is dropped: one machine that
// stops reading never holds up the others.
constexpr std::size_t NET_TCP_SEND_BOUND = 512 * 1024;
// Above this many queued messages the transports are not read, so that what
// this machine posts itself always finds room.
constexpr std::uint32_t NET_RECEIVE_RING_LIMIT = 100;
// Messages taken from the session layer in one poll.
constexpr int NET_SESSION_MESSAGES_PER_POLL = 64;

struct TcpPeer {
  plat::Socket socket = plat::kInvalidSocket;
  NetFrameReader reader;
  std::vector<std::uint8_t> out;  // frames not yet taken by the socket
  std::size_t out_sent = 0;
  PeerAddress address;
  std::uint32_t heard_at = 0;      // net_tcp_clock of the last message taken (or the connection)
  std::uint32_t connected_at = 0;  // net_tcp_clock of the connection
  // What the peer's messages and their relays cost and the budget has not
  // yet paid off; paid_at is the net_tcp_clock the payments count from.
  std::uint32_t paid_at = 0;
  std::uint64_t owed_messages = 0;
  std::uint64_t owed_bytes = 0;
  bool throttled = false;  // said in the log once
};

extern TcpPeer tcp_peers[NET_TCP_SLOTS];
extern plat::Socket listen_socket;
extern std::uint16_t tcp_port;
extern int winsock_active;
extern std::u16string tcp_address_text;  // at most 79 characters
extern std::u16string player_name;       // at most 39 characters
// Where the host listens: every interface, or the loopback alone (tests).
extern std::uint32_t tcp_bind_ip;
// The millisecond clock of the idle limit (tests set their own).
extern std::uint32_t (*net_tcp_clock)();
// The connections taken from one address: NET_TCP_PER_ADDRESS (tests that
// play many machines on the loopback raise it).
extern int net_tcp_per_address;

extern std::unique_ptr<plat::Session> direct_play;
extern std::uint32_t direct_play_player;
extern int direct_play_opened;
extern int direct_play_session;
extern int lobby_messages_supported;
extern int lobby_status_accepted;

// The game's application id for sessions.
extern const plat::Guid NET_APP_GUID;

// Installs these transports in the game core.
void NET_InstallNetwork();

// A network failure for the player: the language text in the chat lines
// and in the log, the values in ^1 and ^2, the name in ^A.
void NET_Notice(int text, std::int32_t value1, std::int32_t value2, const char16_t* name);

// Peer tables.
int NET_AddPeer(const PeerAddress& address);
void NET_DropPeer(const PeerAddress& address);
int NET_UpdateNetworkFlags();
void NET_CloseSession();

// TCP.
void NET_StartWinsock(const std::u16string& command_line);
void NET_StopWinsock();
int NET_CloseTcpPeer(int slot);
void NET_AcceptTcpPeer();
void NET_PollWinsock();
void NET_ReceiveTcp(int slot);
// Queues a frame for a slot; over the bound the peer is dropped (0).
int NET_SetTcpSendBuffer(const std::uint8_t* frame, std::uint32_t size, int slot);
int NET_FlushTcp();
// Charges the TCP peer at the address with what relaying BYTES to TO (a
// seat, or SEAT_ALL: every other connection) costs.
void NET_ChargeTcpRelay(const PeerAddress& sender, std::uint32_t bytes, std::uint8_t to);
PeerAddress NET_TcpAddress(int slot, const plat::SockAddress& remote);

// Sending and the poll.
int NET_SendNextMessage();
void NET_PollNetwork();
// Waits at most timeout_ms for bytes or a connection on the TCP sockets; 0
// when it cannot wait (no TCP network, or the session network is in use).
int NET_WaitNetwork(std::uint32_t timeout_ms);
int NET_WaitWinsock(int timeout_ms);

// The session transport.
int NET_StartFromLobby();
void NET_StartDirectPlay(const std::u16string& command_line);
int NET_OpenSession(const plat::Guid* instance);
int NET_CreateLocalPlayer(const std::u16string& name);
void NET_CloseDirectPlay();
void NET_SendDirectPlay(const std::uint8_t* data, std::uint32_t size, std::uint32_t player);
void NET_PollDirectPlay();
void NET_SendLobbyStatusRecord(const std::uint8_t* status);
void NET_SendLobbyGameEndedRecord();
// The lobby's property records, byte for byte.
std::vector<std::uint8_t> NET_LobbyGetPropertyRecord(std::uint32_t request_id, const plat::Guid& property);
std::vector<std::uint8_t> NET_LobbyGameStateRecord(std::uint32_t value);
std::vector<std::uint8_t> NET_LobbyStatusRecord(const std::uint8_t* status);

// Start-up.
int NET_StartNetworkFrom(const char16_t* command_line);
int NET_ReadPlayerName(const std::u16string& command_line);
int NET_ChooseHostOrJoin(const std::u16string& command_line);
int NET_ChooseNetworkSystem(std::u16string* command_line);
int NET_GetOwnAddressText(std::u16string* out, std::size_t capacity);
// The number after an option ("-tcpport 20000"): true with a value that is
// above 0 as a signed 16-bit number.
bool NET_ReadPortAfter(const std::u16string& text, std::size_t at, std::uint16_t* port);

// The questions network start-up asks, answered by dialogs or by a script.
class NetDialogs {
 public:
  virtual ~NetDialogs() = default;
  // 501: 1 host, 0 join, -1 cancelled.
  virtual int AskHostOrJoin() = 0;
  // 502: the index of the chosen connection, -1 cancelled.
  virtual int ChooseConnection(const std::vector<std::string>& names) = 0;
  // 503: the host's address; false cancelled.
  virtual bool AskAddress(std::u16string* text) = 0;
  // 504: refresh() gives the current list (called again every 3 s while the
  // dialog is open); the index chosen in the list refresh() gave last, -1
  // cancelled.
  virtual int ChooseSession(const std::function<std::vector<plat::SessionInfo>()>& refresh) = 0;
  // 506: result 1 TCP + 2 session transport, -1 cancelled; port in and out.
  virtual int ChooseNetworkSystem(bool is_host, std::uint16_t* port) = 0;
};
// The dialogs network start-up uses; null: none can be shown, every question
// is cancelled and addresses are written to the log.
void NET_SetDialogs(NetDialogs* dialogs);
NetDialogs* NET_GetDialogs();
