// Sockets in the shape the network code expects of Windows Sockets 1.1, on
// POSIX sockets: handles, a last-error code per call, WOULDBLOCK as 10035,
// sends that never raise SIGPIPE. IPv4 only, as the game's peer addresses are.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

using Socket = int;
constexpr Socket kInvalidSocket = -1;
constexpr int kSocketError = -1;

// Error codes of the last failed call (SockLastError).
constexpr int SOCK_WOULDBLOCK = 10035;  // try again at the next poll
constexpr int SOCK_CONNREFUSED = 10061;
constexpr int SOCK_TIMEDOUT = 10060;
constexpr int SOCK_CONNRESET = 10054;
constexpr int SOCK_NOTCONN = 10057;
constexpr int SOCK_ADDRINUSE = 10048;
constexpr int SOCK_HOSTUNREACH = 10065;
constexpr int SOCK_OTHER = 10000;  // any other failure

// An IPv4 address and port, both in host order.
struct SockAddress {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  bool operator==(const SockAddress&) const = default;
};
constexpr std::uint32_t kLoopbackIp = 0x7F000001;
constexpr std::uint32_t kBroadcastIp = 0xFFFFFFFF;

// The 16 bytes of a sockaddr_in as the peer tables keep it: family 2 (two
// bytes, little-endian), port and address in network order, eight zeros.
void SockAddressBytes(const SockAddress& a, std::uint8_t out[16]);
SockAddress SockAddressFromBytes(const std::uint8_t in[16]);

int SockLastError();

// TCP.
Socket SockOpenTcp();
// Binds to the address (ip 0: every interface; port 0: any free port).
bool SockBind(Socket s, const SockAddress& local);
bool SockListen(Socket s, int backlog);
// One accept; kInvalidSocket with SOCK_WOULDBLOCK when nobody waits, and also
// for the transient failures (an aborted connection, no descriptor free).
Socket SockAccept(Socket listener, SockAddress* remote);
// Connects, waiting at most timeout_ms; the socket stays blocking.
bool SockConnect(Socket s, const SockAddress& remote, int timeout_ms);
// Bytes received; 0 when the other end closed; kSocketError otherwise.
int SockRecv(Socket s, void* buffer, int size);
int SockSend(Socket s, const void* data, int size);
// Closes and sets the handle to kInvalidSocket; nothing when already closed.
void SockClose(Socket& s);
bool SockSetNonBlocking(Socket s);
// Probes an idle connection so a vanished machine is noticed.
bool SockSetKeepAlive(Socket s);
bool SockLocalAddress(Socket s, SockAddress* out);

// UDP, for finding sessions on the local network.
Socket SockOpenUdp();
bool SockSetBroadcast(Socket s);
bool SockSetReuseAddress(Socket s);
int SockSendTo(Socket s, const void* data, int size, const SockAddress& to);
int SockRecvFrom(Socket s, void* buffer, int size, SockAddress* from);

// Waits at most timeout_ms for the socket to become readable.
bool SockWaitReadable(Socket s, int timeout_ms);
// Waits at most timeout_ms for any of the sockets to become readable (or
// closed, or failed); true when one did.
bool SockWaitAnyReadable(const Socket* sockets, int count, int timeout_ms);

// Names.
// A dotted address or a host name; IPv4 only.
bool SockResolve(const std::string& name, std::uint32_t* ip);
[[nodiscard]] bool SockParseDotted(const std::string& text, std::uint32_t* ip);
std::string SockFormatIp(std::uint32_t ip);
std::string SockHostName();
// The first IPv4 address of an interface that is up and not the loopback;
// false when there is none (a host name may resolve to a loopback alias, which
// is of no use to other machines).
bool SockOwnAddress(std::uint32_t* ip);
// The login name of the user, or empty.
std::string UserName();

}  // namespace plat
