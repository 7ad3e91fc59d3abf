// The session layer's bytes: the stream frames between a host and its
// clients and the bodies of each, and the datagrams that find sessions.
// Every reader takes bytes from another machine and checks each read
// against their end; the writers build what the readers take.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/session.h"

namespace plat {

// Stream frames: u32 type, u32 payload length, then the payload.
enum SessionFrameType : std::uint32_t {
  SESSION_FRAME_HELLO = 1,    // client: app guid, instance guid, u32 version
  SESSION_FRAME_WELCOME = 2,  // host: u32 result
  SESSION_FRAME_CREATE = 3,   // client: u32 flags, name
  SESSION_FRAME_CREATED = 4,  // host: u32 id (0: refused)
  SESSION_FRAME_PLAYERS = 5,  // host: u32 count, then per player u32 id, u32 flags, name
  SESSION_FRAME_DATA = 6,     // u32 from, u32 to, bytes
  SESSION_FRAME_PING = 7,
  SESSION_FRAME_DESTROY = 8,  // client: u32 id
};
constexpr std::uint32_t kSessionFrameHeader = 8;
constexpr std::uint32_t kSessionMaxFrame = kSessionMaxMessage + 16;
constexpr std::uint32_t kSessionProtocolVersion = 1;
constexpr std::size_t kSessionNameChars = 255;  // a player's name: u16 length, then 16-bit characters

// A whole frame at the front of a stream; body points into the stream.
struct SessionFrame {
  std::uint32_t type = 0;
  const std::uint8_t* body = nullptr;
  std::uint32_t size = 0;
};
enum class SessionSplit { FRAME, MORE, TOO_LONG };
// The frame at offset *at of size bytes, *at moved past it: MORE when its
// bytes have not all come, TOO_LONG when its length passes kSessionMaxFrame.
SessionSplit SessionNextFrame(const std::uint8_t* bytes, std::size_t size, std::size_t* at, SessionFrame* out);
void SessionAppendFrame(std::vector<std::uint8_t>& out, std::uint32_t type, const std::vector<std::uint8_t>& body);

struct SessionHello {
  Guid app, instance;
  std::uint32_t version = 0;
};
struct SessionPlayerEntry {
  std::uint32_t id = 0;
  std::uint32_t flags = 0;
  std::u16string name;
};
struct SessionData {
  std::uint32_t from = 0, to = 0;
  const std::uint8_t* bytes = nullptr;  // into the frame's body
  std::size_t size = 0;
};

// Bodies read whole, or false; bytes after what a body holds are left alone.
bool SessionReadHello(const std::uint8_t* p, std::size_t size, SessionHello* out);
// WELCOME, CREATED and DESTROY: the first word.
bool SessionReadWord(const std::uint8_t* p, std::size_t size, std::uint32_t* out);
bool SessionReadCreate(const std::uint8_t* p, std::size_t size, std::u16string* name);
bool SessionReadData(const std::uint8_t* p, std::size_t size, SessionData* out);
// The players up to the first that does not fit (at most kSessionMaxPlayers);
// false only when the count itself is missing.
bool SessionReadPlayers(const std::uint8_t* p, std::size_t size, std::vector<SessionPlayerEntry>* out);

void SessionAppendName(std::vector<std::uint8_t>& out, const std::u16string& name);
void SessionAppendHello(std::vector<std::uint8_t>& out, const SessionHello& hello);
void SessionAppendPlayers(std::vector<std::uint8_t>& out, const std::vector<SessionPlayerEntry>& players);

// Finding sessions. A query: magic, app guid. A reply: magic, app guid,
// instance guid, u16 port, u32 players, u32 most players, u16 name length,
// the name's bytes.
constexpr std::size_t kSessionReplyMax = 512;  // a reply read whole, its name cut to fit
struct SessionReply {
  Guid instance;
  std::uint16_t port = 0;
  std::uint32_t players = 0, max_players = 0;
  std::string name;
};
void SessionAppendQuery(std::vector<std::uint8_t>& out, const Guid& app);
bool SessionReadQuery(const std::uint8_t* p, std::size_t size, const Guid& app);
void SessionAppendReply(std::vector<std::uint8_t>& out, const Guid& app, const SessionReply& reply);
// A reply for the app of a session that has room; false for anything else.
bool SessionReadReply(const std::uint8_t* p, std::size_t size, const Guid& app, SessionReply* out);

// The session's own messages (sender id 0) as a client of the layer reads
// them: the type, and for a player created or destroyed the player's id.
struct SessionSystemMessage {
  std::uint32_t type = 0;
  bool names_player = false;  // CREATEPLAYER or DESTROYPLAYER of a player of SESSION_PLAYER_TYPE
  std::uint32_t player = 0;
};
bool SessionReadSystemMessage(const std::uint8_t* p, std::size_t size, SessionSystemMessage* out);

}  // namespace plat
