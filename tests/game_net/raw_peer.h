// A test's own TCP connection speaking the game's frames, and the frames.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/GameMessage.h"
#include "game/core/Net.h"
#include "game/net/NetWire.h"
#include "platform/socket.h"

// A socket of the test's own, speaking bytes.
struct Raw {
  plat::Socket s = plat::kInvalidSocket;
  ~Raw() { plat::SockClose(s); }
  // A nonzero from binds this end to that local address first, on any port, so that the host sees
  // the connection come from another address.
  bool Connect(std::uint16_t port, std::uint32_t from = 0) {
    s = plat::SockOpenTcp();
    if (from && !plat::SockBind(s, {from, 0})) return false;
    return plat::SockConnect(s, {plat::kLoopbackIp, port}, 2000);
  }
  void Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    // One send may take only part of the bytes, so the rest is offered again from where it
    // stopped.
    while (at < bytes.size()) {
      int n = plat::SockSend(s, bytes.data() + at, static_cast<int>(bytes.size() - at));
      ASSERT_GT(n, 0);
      at += static_cast<std::size_t>(n);
    }
  }
  // Whatever has arrived; closed set when the other end closed.
  std::vector<std::uint8_t> in;
  bool closed = false;
  // Takes what is there without waiting. A receive of 0 or less counts as closed, and later calls
  // then do nothing.
  void Read() {
    while (!closed && plat::SockWaitReadable(s, 0)) {
      std::uint8_t buffer[65536];
      int n = plat::SockRecv(s, buffer, sizeof buffer);
      if (n <= 0) {
        closed = true;
        break;
      }
      in.insert(in.end(), buffer, buffer + n);
    }
  }
  // The bodies of the whole frames read so far.
  std::vector<GameMessage> Messages() {
    // Parsing starts at the first byte on every call, so the result holds all frames since the
    // connection opened, not just new ones. A header is 12 bytes: 8 of magic, skipped unchecked,
    // and the body length.
    std::vector<GameMessage> out;
    std::size_t at = 0;
    while (in.size() - at >= 12) {
      std::uint32_t length = in[at + 8] | (in[at + 9] << 8) | (in[at + 10] << 16) | (in[at + 11] << 24);
      // A frame still arriving ends the walk; its bytes stay for a later call.
      if (in.size() - at - 12 < length) break;
      GameMessage m;
      NET_DecodeBody(in.data() + at + 12, length, nullptr, PeerAddress{}, &m);
      NET_FreeMessageBlob(&m);
      m.blob = nullptr;
      out.push_back(m);
      at += 12 + length;
    }
    return out;
  }
};

inline std::vector<std::uint8_t> RawFrame(const GameMessage& m) {
  std::vector<std::uint8_t> f;
  NET_EncodeMessage(m, true, &f);
  return f;
}

// The length goes low byte first, 300 as 2C 01 00 00, and need not match any body sent after it.
// The magic must have at least 8 characters.
inline std::vector<std::uint8_t> RawHeader(std::uint32_t length, const char* magic = "E2t4t6r8") {
  std::vector<std::uint8_t> h(magic, magic + 8);
  for (int k = 0; k < 4; ++k) h.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
  return h;
}
