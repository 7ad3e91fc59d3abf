// The player records over an arbitrary settings file: every record reads
// with wins and worth of at least 0 and a name of at most 39 characters, and
// each name read is stored and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/screens/UDFRONT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<PlayerRecord> records = UDFRONT_PlayerRecordsOfText(text);
  if (records.size() != UDFRONT_PLAYER_RECORDS) std::abort();
  for (const PlayerRecord& r : records) {
    if (r.wins < 0 || r.worth < 0 || r.name.size() > GAME_NAME_CHARS - 1) std::abort();
    const std::string stored = UDFRONT_EncodeRecordName(r.name);
    if (stored.find_first_of("\r\n\"'") != std::string::npos) std::abort();
    if (UDFRONT_DecodeRecordName(stored) != r.name) std::abort();
  }
  // The name encoding alone, over the raw bytes as a name.
  const std::u16string name = UDFRONT_DecodeRecordName(text);
  if (UDFRONT_DecodeRecordName(UDFRONT_EncodeRecordName(name)) != name) std::abort();
  return 0;
}
