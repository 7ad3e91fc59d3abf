// The account history reader over arbitrary bytes: it keeps only records of
// a seat 0-5 with a terminated text, never more than the whole records the
// bytes hold, each with its place among them (rising), and each record it
// keeps encodes back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/screens/UDIBAR.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::size_t> indices;
  const auto records = UDIBAR_ReadHistoryRecords(data, size, &indices);
  if (records.size() > size / ACCOUNT_HISTORY_RECORD_BYTES || indices.size() != records.size()) std::abort();
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= size / ACCOUNT_HISTORY_RECORD_BYTES || (i > 0 && indices[i] <= indices[i - 1])) std::abort();
  for (const AccountHistoryRecord& r : records) {
    if (r.player < 0 || r.player >= GAME_MAX_SEATS) std::abort();
    std::uint8_t bytes[ACCOUNT_HISTORY_RECORD_BYTES];
    UDIBAR_EncodeHistoryRecord(r, bytes);
    const auto again = UDIBAR_ReadHistoryRecords(bytes, sizeof bytes);
    if (again.size() != 1 || again[0].player != r.player || again[0].turn != r.turn) std::abort();
    std::size_t n = 0;
    while (r.text[n]) ++n;
    if (std::memcmp(again[0].text, r.text, 2 * (n + 1)) != 0) std::abort();
  }
  return 0;
}
