// The session layer's stream frames and bodies, and its discovery datagrams,
// over arbitrary bytes: every frame split off lies inside the bytes, every
// body read back from what the writers build is the body read, and a reply
// taken names a session with room and a name inside the datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/session_wire.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void ReadBodies(const std::uint8_t* p, std::size_t size) {
  plat::SessionHello hello;
  if (plat::SessionReadHello(p, size, &hello)) {
    std::vector<std::uint8_t> again;
    plat::SessionAppendHello(again, hello);
    Check(again.size() <= size && std::memcmp(again.data(), p, again.size()) == 0);
  }
  std::uint32_t word = 0;
  if (plat::SessionReadWord(p, size, &word)) Check(size >= 4);
  std::u16string name;
  if (plat::SessionReadCreate(p, size, &name)) Check(name.size() <= plat::kSessionNameChars);
  plat::SessionData data;
  if (plat::SessionReadData(p, size, &data)) Check(data.size + 8 == size && (data.size == 0 || data.bytes == p + 8));
  std::vector<plat::SessionPlayerEntry> players;
  if (plat::SessionReadPlayers(p, size, &players)) {
    Check(players.size() <= plat::kSessionMaxPlayers);
    std::vector<std::uint8_t> again;
    plat::SessionAppendPlayers(again, players);
    std::vector<plat::SessionPlayerEntry> back;
    Check(plat::SessionReadPlayers(again.data(), again.size(), &back) && back.size() == players.size());
    for (std::size_t k = 0; k < back.size(); ++k)
      Check(back[k].id == players[k].id && back[k].flags == players[k].flags && back[k].name == players[k].name);
  }
  plat::SessionSystemMessage system;
  if (plat::SessionReadSystemMessage(p, size, &system)) Check(system.names_player || system.player == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A stream of frames, as a host or a client reads it.
  std::size_t at = 0;
  for (;;) {
    plat::SessionFrame frame;
    const std::size_t before = at;
    const plat::SessionSplit split = plat::SessionNextFrame(data, size, &at, &frame);
    if (split != plat::SessionSplit::FRAME) {
      Check(at == before);
      break;
    }
    Check(frame.size <= plat::kSessionMaxFrame && at == before + plat::kSessionFrameHeader + frame.size && at <= size);
    Check(frame.size == 0 || (frame.body >= data && frame.body + frame.size <= data + size));
    ReadBodies(frame.body, frame.size);
  }
  ReadBodies(data, size);

  // A datagram, for the app its own bytes name where a query and a reply put it.
  plat::Guid app;
  if (size >= 20) std::memcpy(app.bytes, data + 4, sizeof app.bytes);
  plat::SessionReadQuery(data, size, app);
  plat::SessionReply reply;
  if (plat::SessionReadReply(data, size, app, &reply)) {
    Check(reply.players < reply.max_players && reply.name.size() + 48 <= size);
    std::vector<std::uint8_t> again;
    plat::SessionAppendReply(again, app, reply);
    plat::SessionReply back;
    Check(plat::SessionReadReply(again.data(), again.size(), app, &back));
    Check(back.instance == reply.instance && back.port == reply.port && back.players == reply.players &&
          back.max_players == reply.max_players && (back.name == reply.name || again.size() == plat::kSessionReplyMax));
  }
  return 0;
}
