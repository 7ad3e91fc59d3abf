// The session layer's frames, bodies and datagrams, read through the checked reader.
#include "platform/session_wire.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace plat {
namespace {

// Turns the session layer's byte stream into frames, turns frame bodies into structs, and builds
// the same bytes for sending. A receiver calls SessionNextFrame until it stops giving FRAME and
// passes each body to the reader for its type; a sender fills a body with an append function and
// wraps it with SessionAppendFrame. Search datagrams have no frame header and are told apart by a
// four-byte magic and the app's guid. Nothing is kept between calls, and SessionFrame and
// SessionData point into the caller's buffer, which must stay in place while they are used.
constexpr std::uint8_t kQueryMagic[4] = {'E', 'S', 'Q', '1'};
constexpr std::uint8_t kReplyMagic[4] = {'E', 'S', 'R', '1'};
constexpr std::size_t kGuidBytes = sizeof(Guid::bytes);

bool ReadGuid(ByteReader& in, Guid* out) { return in.Read(out->bytes, kGuidBytes); }
void AppendGuid(std::vector<std::uint8_t>& out, const Guid& g) { out.insert(out.end(), g.bytes, g.bytes + kGuidBytes); }

// The bytes are the magic and then the app's guid.
bool ReadMagicAndApp(ByteReader& in, const std::uint8_t (&magic)[4], const Guid& app) {
  // Both pointers are fetched first and tested for null, which is what a datagram too short gives,
  // before memcmp may touch them.
  const std::uint8_t* m = in.Bytes(sizeof magic);
  const std::uint8_t* a = in.Bytes(kGuidBytes);
  return m && a && std::memcmp(m, magic, sizeof magic) == 0 && std::memcmp(a, app.bytes, kGuidBytes) == 0;
}

bool ReadName(ByteReader& in, std::u16string* name) {
  const std::size_t n = in.U16();
  // The count is in 16-bit characters, so a count of 3 needs 6 more bytes. A count over the limit
  // is refused before the characters are asked for, and name keeps its old value.
  if (!in.ok() || n > kSessionNameChars) return false;
  const std::uint8_t* chars = in.Bytes(2 * n);
  if (!chars) return false;
  name->clear();
  for (std::size_t k = 0; k < n; ++k) name->push_back(static_cast<char16_t>(GetLE16(chars + 2 * k)));
  return true;
}

}  // namespace

SessionSplit SessionNextFrame(const std::uint8_t* bytes, std::size_t size, std::size_t* at, SessionFrame* out) {
  if (*at > size) return SessionSplit::MORE;
  ByteReader in(bytes + *at, size - *at);
  const std::uint32_t type = in.U32();
  const std::uint32_t length = in.U32();
  if (!in.ok()) return SessionSplit::MORE;
  // Tested ahead of the body, so an overlong length is reported as soon as the header is in;
  // otherwise the answer would be MORE and the caller would go on buffering.
  if (length > kSessionMaxFrame) return SessionSplit::TOO_LONG;
  const std::uint8_t* body = in.Bytes(length);
  // Neither *at nor *out has changed yet, so the caller can add bytes and call again with the same
  // offset. For a body of 5 bytes at offset 0, 12 bytes give MORE, and 13 give FRAME with *at
  // moved to 13.
  if (!body) return SessionSplit::MORE;
  *out = SessionFrame{type, body, length};
  *at += in.position();
  return SessionSplit::FRAME;
}

void SessionAppendFrame(std::vector<std::uint8_t>& out, std::uint32_t type, const std::vector<std::uint8_t>& body) {
  AppendLE32(out, type);
  AppendLE32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

bool SessionReadHello(const std::uint8_t* p, std::size_t size, SessionHello* out) {
  ByteReader in(p, size);
  ReadGuid(in, &out->app);
  ReadGuid(in, &out->instance);
  out->version = in.U32();
  // One ok() answers for all three reads, so a false result can leave out partly filled.
  return in.ok();
}

bool SessionReadWord(const std::uint8_t* p, std::size_t size, std::uint32_t* out) {
  ByteReader in(p, size);
  *out = in.U32();
  return in.ok();
}

bool SessionReadCreate(const std::uint8_t* p, std::size_t size, std::u16string* name) {
  ByteReader in(p, size);
  in.U32();  // the flags: a client's player is never the server
  return ReadName(in, name);
}

bool SessionReadData(const std::uint8_t* p, std::size_t size, SessionData* out) {
  ByteReader in(p, size);
  out->from = in.U32();
  out->to = in.U32();
  if (!in.ok()) return false;
  // The payload has no length of its own: it is whatever follows the two ids. A body of 20 bytes
  // gives a size of 12, and one of exactly 8 gives 0 and still succeeds.
  out->size = in.remaining();
  out->bytes = in.Bytes(out->size);
  return true;
}

bool SessionReadPlayers(const std::uint8_t* p, std::size_t size, std::vector<SessionPlayerEntry>* out) {
  ByteReader in(p, size);
  const std::uint32_t count = in.U32();
  if (!in.ok()) return false;
  out->clear();
  // The count comes from the other machine, so it only bounds the loop and is not used to reserve
  // memory.
  for (std::uint32_t k = 0; k < count && k < kSessionMaxPlayers; ++k) {
    SessionPlayerEntry player;
    player.id = in.U32();
    player.flags = in.U32();
    if (!in.ok() || !ReadName(in, &player.name)) break;
    out->push_back(std::move(player));
  }
  return true;
}

void SessionAppendName(std::vector<std::uint8_t>& out, const std::u16string& name) {
  // Cut to the same limit that ReadName enforces, since a longer name would be refused there: 300
  // characters go out as the first 255.
  const std::size_t n = std::min(name.size(), kSessionNameChars);
  AppendLE16(out, static_cast<std::uint16_t>(n));
  for (std::size_t k = 0; k < n; ++k) AppendLE16(out, name[k]);
}

void SessionAppendHello(std::vector<std::uint8_t>& out, const SessionHello& hello) {
  AppendGuid(out, hello.app);
  AppendGuid(out, hello.instance);
  AppendLE32(out, hello.version);
}

void SessionAppendPlayers(std::vector<std::uint8_t>& out, const std::vector<SessionPlayerEntry>& players) {
  AppendLE32(out, static_cast<std::uint32_t>(players.size()));
  for (const SessionPlayerEntry& p : players) {
    AppendLE32(out, p.id);
    AppendLE32(out, p.flags);
    SessionAppendName(out, p.name);
  }
}

void SessionAppendQuery(std::vector<std::uint8_t>& out, const Guid& app) {
  out.insert(out.end(), kQueryMagic, kQueryMagic + sizeof kQueryMagic);
  AppendGuid(out, app);
}

bool SessionReadQuery(const std::uint8_t* p, std::size_t size, const Guid& app) {
  ByteReader in(p, size);
  return ReadMagicAndApp(in, kQueryMagic, app);
}

void SessionAppendReply(std::vector<std::uint8_t>& out, const Guid& app, const SessionReply& reply) {
  out.insert(out.end(), kReplyMagic, kReplyMagic + sizeof kReplyMagic);
  AppendGuid(out, app);
  AppendGuid(out, reply.instance);
  AppendLE16(out, reply.port);
  AppendLE32(out, reply.players);
  AppendLE32(out, reply.max_players);
  // The room is measured from the whole of out, so out should be empty on entry. With 16-byte
  // guids the fields so far take 46 bytes and the name length 2, which leaves 464 for the name.
  const std::size_t room = kSessionReplyMax - (out.size() + 2);
  const std::size_t n = std::min(reply.name.size(), room);
  AppendLE16(out, static_cast<std::uint16_t>(n));
  out.insert(out.end(), reply.name.begin(), reply.name.begin() + static_cast<std::ptrdiff_t>(n));
}

bool SessionReadReply(const std::uint8_t* p, std::size_t size, const Guid& app, SessionReply* out) {
  ByteReader in(p, size);
  if (!ReadMagicAndApp(in, kReplyMagic, app)) return false;
  ReadGuid(in, &out->instance);
  out->port = in.U16();
  out->players = in.U32();
  out->max_players = in.U32();
  const std::size_t length = in.U16();
  const std::uint8_t* name = in.Bytes(length);
  // A full session is refused along with a cut-off datagram: 4 players of 4 fails, and so does 0
  // of 0. The other fields of out are already written by then, so use them only on true.
  if (!name || out->players >= out->max_players) return false;
  out->name.assign(reinterpret_cast<const char*>(name), length);
  return true;
}

bool SessionReadSystemMessage(const std::uint8_t* p, std::size_t size, SessionSystemMessage* out) {
  ByteReader in(p, size);
  *out = SessionSystemMessage{};
  out->type = in.U32();
  if (!in.ok()) return false;
  if (out->type == SESSION_SYS_CREATEPLAYER || out->type == SESSION_SYS_DESTROYPLAYER) {
    const std::uint32_t kind = in.U32();
    const std::uint32_t id = in.U32();
    // A missing or different kind is not an error: the call still returns true with the type, and
    // player stays 0.
    out->names_player = in.ok() && kind == SESSION_PLAYER_TYPE;
    if (out->names_player) out->player = id;
  }
  return true;
}

}  // namespace plat
