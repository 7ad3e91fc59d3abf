// POSIX sockets behind the Winsock-shaped calls.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {
namespace {

// Wraps POSIX IPv4 sockets in calls that take host-order addresses and report failures by Winsock
// numbers. Failing calls that go through Fail turn errno into a code kept in last_error, which
// SockLastError reads back. The code is per thread, so it must be read on the thread that made the
// call, and success does not clear it, so it means something only right after a failure. The
// option setters, the address and name lookups and the wait functions return just false or an
// empty string and leave it alone.
thread_local int last_error = 0;

int MapErrno(int e) {
  switch (e) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, because a switch cannot hold the same case twice.
    case EWOULDBLOCK:
#endif
    // An interrupted call did no work, so it is reported like a socket that is not ready and the
    // caller simply tries again.
    case EINTR:
    case EINPROGRESS:
      return SOCK_WOULDBLOCK;
    case ECONNREFUSED:
      return SOCK_CONNREFUSED;
    case ETIMEDOUT:
      return SOCK_TIMEDOUT;
    case ECONNRESET:
    // EPIPE is what a send to a closed connection gives once SIGPIPE is held off, so senders see
    // it as a reset.
    case EPIPE:
      return SOCK_CONNRESET;
    case ENOTCONN:
      return SOCK_NOTCONN;
    case EADDRINUSE:
      return SOCK_ADDRINUSE;
    case EHOSTUNREACH:
    case ENETUNREACH:
      return SOCK_HOSTUNREACH;
    default:
      return SOCK_OTHER;
  }
}

int Fail() {
  // Must run before another system call can overwrite errno. The -1 returned serves as
  // kInvalidSocket too, and callers that return bool write Fail() == 0 to record the code and give
  // false in one step.
  last_error = MapErrno(errno);
  return kSocketError;
}

sockaddr_in ToNative(const SockAddress& a) {
  sockaddr_in s;
  std::memset(&s, 0, sizeof s);
  s.sin_family = AF_INET;
  s.sin_port = htons(a.port);
  s.sin_addr.s_addr = htonl(a.ip);
  return s;
}

SockAddress FromNative(const sockaddr_in& s) { return {ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)}; }

}  // namespace

void SockAddressBytes(const SockAddress& a, std::uint8_t out[16]) {
  std::memset(out, 0, 16);
  out[0] = 2;
  out[2] = static_cast<std::uint8_t>(a.port >> 8);
  out[3] = static_cast<std::uint8_t>(a.port);
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<std::uint8_t>(a.ip >> (24 - 8 * k));
}

SockAddress SockAddressFromBytes(const std::uint8_t in[16]) {
  SockAddress a;
  a.port = static_cast<std::uint16_t>((in[2] << 8) | in[3]);
  // Each high byte is widened to unsigned first: as a plain int, a first byte of 128 or more
  // shifted by 24 would run into the sign bit. The family bytes are not looked at.
  a.ip = (static_cast<std::uint32_t>(in[4]) << 24) | (static_cast<std::uint32_t>(in[5]) << 16) |
         (static_cast<std::uint32_t>(in[6]) << 8) | in[7];
  return a;
}

int SockLastError() { return last_error; }

Socket SockOpenTcp() {
  Socket s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Fail();
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

bool SockBind(Socket s, const SockAddress& local) {
  // Lets a restarted host bind its port again while old connections on it are still in TIME_WAIT.
  int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = ToNative(local);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fail() == 0;
  return true;
}

bool SockListen(Socket s, int backlog) {
  if (::listen(s, backlog) != 0) return Fail() == 0;
  return true;
}

Socket SockAccept(Socket listener, SockAddress* remote) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  Socket s = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
  if (s < 0) {
    int e = errno;
    // A connection that went away before it was taken, or a shortage of
    // descriptors, passes: the next poll tries again.
    if (e == ECONNABORTED || e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM || e == EPERM || e == EPROTO) {
      last_error = SOCK_WOULDBLOCK;
      return kInvalidSocket;
    }
    return Fail();
  }
  // accept4 does not pass the listener's non-blocking mode on.
  if (::fcntl(listener, F_GETFL) & O_NONBLOCK) SockSetNonBlocking(s);
  // Options are set here as in SockOpenTcp, so small messages leave at once from both ends of a
  // connection.
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (remote) *remote = FromNative(a);
  return s;
}

bool SockConnect(Socket s, const SockAddress& remote, int timeout_ms) {
  // The mode is saved and put back on every path below; the socket is non-blocking only so that
  // the wait can have a time limit.
  int flags = ::fcntl(s, F_GETFL);
  ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
  sockaddr_in a = ToNative(remote);
  int r = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  bool ok = r == 0;
  if (!ok && errno == EINPROGRESS) {
    pollfd p{s, POLLOUT, 0};
    int n;
    do n = ::poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    // The socket turns writable whether the connection succeeded or failed, so SO_ERROR has to
    // tell which.
    if (n == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err == 0) {
        ok = true;
      } else {
        // The result came through getsockopt and not errno, so it is copied there for Fail to map.
        errno = err;
        Fail();
      }
    } else {
      last_error = SOCK_TIMEDOUT;
    }
  } else if (!ok) {
    Fail();
  }
  ::fcntl(s, F_SETFL, flags);
  return ok;
}

int SockRecv(Socket s, void* buffer, int size) {
  // A size of 0 or less gives the same 0 as a closed connection, so a caller that takes 0 for the
  // end must ask for at least one byte.
  if (size <= 0) return 0;
  ssize_t n = ::recv(s, buffer, static_cast<size_t>(size), 0);
  if (n < 0) return Fail();
  return static_cast<int>(n);
}

int SockSend(Socket s, const void* data, int size) {
  if (size <= 0) return 0;
  // May take fewer bytes than asked, above all on a non-blocking socket; the caller must send the
  // rest from the returned count on.
  ssize_t n = ::send(s, data, static_cast<size_t>(size), MSG_NOSIGNAL);
  if (n < 0) return Fail();
  return static_cast<int>(n);
}

void SockClose(Socket& s) {
  if (s == kInvalidSocket) return;
  ::close(s);
  // The system reuses descriptor numbers, so a stale handle closed twice could close somebody
  // else's socket.
  s = kInvalidSocket;
}

bool SockSetNonBlocking(Socket s) {
  int flags = ::fcntl(s, F_GETFL);
  return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool SockSetKeepAlive(Socket s) {
  int one = 1;
  return ::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) == 0;
}

bool SockLocalAddress(Socket s, SockAddress* out) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  // After a bind to port 0 this is how to learn which port was picked.
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
  *out = FromNative(a);
  return true;
}

Socket SockOpenUdp() {
  Socket s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Fail();
  return s;
}

bool SockSetBroadcast(Socket s) {
  int one = 1;
  return ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) == 0;
}

bool SockSetReuseAddress(Socket s) {
  int one = 1;
  return ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
}

int SockSendTo(Socket s, const void* data, int size, const SockAddress& to) {
  sockaddr_in a = ToNative(to);
  // Sending to kBroadcastIp needs SockSetBroadcast on the socket first, or the system refuses it.
  ssize_t n = ::sendto(s, data, static_cast<size_t>(size), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (n < 0) return Fail();
  return static_cast<int>(n);
}

int SockRecvFrom(Socket s, void* buffer, int size, SockAddress* from) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  socklen_t len = sizeof a;
  // MSG_DONTWAIT keeps this from blocking even on a blocking socket: with nothing queued it fails
  // with SOCK_WOULDBLOCK. A result of 0 is an empty datagram, not a close, and a datagram longer
  // than size loses its tail.
  ssize_t n = ::recvfrom(s, buffer, static_cast<size_t>(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &len);
  if (n < 0) return Fail();
  if (from) *from = FromNative(a);
  return static_cast<int>(n);
}

bool SockWaitReadable(Socket s, int timeout_ms) {
  pollfd p{s, POLLIN, 0};
  int n;
  do n = ::poll(&p, 1, timeout_ms);
  while (n < 0 && errno == EINTR);
  // Also true when the socket failed or hung up; the next receive tells which. A time-out and a
  // failed poll both give false.
  return n == 1;
}

bool SockWaitAnyReadable(const Socket* sockets, int count, int timeout_ms) {
  // With no sockets this returns at once and does not sleep for timeout_ms, so a loop around it
  // needs its own pause.
  if (count <= 0) return false;
  std::vector<pollfd> p;
  p.reserve(static_cast<std::size_t>(count));
  // poll skips negative descriptors, so kInvalidSocket entries may stay in the array.
  for (int i = 0; i < count; ++i) p.push_back(pollfd{sockets[i], POLLIN, 0});
  int n;
  do n = ::poll(p.data(), p.size(), timeout_ms);
  while (n < 0 && errno == EINTR);
  return n > 0;
}

bool SockParseDotted(const std::string& text, std::uint32_t* ip) {
  in_addr a;
  // Takes only the full four-part form, so "10.1" is refused; *ip is written only on success.
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  *ip = ntohl(a.s_addr);
  return true;
}

bool SockResolve(const std::string& name, std::uint32_t* ip) {
  if (name.empty()) return false;
  // Tried first so that a dotted address needs no name lookup.
  if (SockParseDotted(name, ip)) return true;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. The first
  // address found is used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  *ip = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return true;
}

std::string SockFormatIp(std::uint32_t ip) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a;
  a.s_addr = htonl(ip);
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::string SockHostName() {
  char name[256] = {};
  // One byte is held back so that a name cut to fit still ends in a zero.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool SockOwnAddress(std::uint32_t* ip) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before its family is
    // read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    std::uint32_t a = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    if ((a >> 24) == 127) continue;
    *ip = a;
    found = true;
  }
  ::freeifaddrs(list);
  return found;
}

std::string UserName() {
  // The account database comes before the environment, which the user can change. The name sits in
  // storage that getpwuid reuses, and returning a std::string copies it out.
  if (passwd* p = ::getpwuid(::getuid()); p && p->pw_name && *p->pw_name) return p->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return {};
}

}  // namespace plat
