// The account history file: fixed records appended one at a time, emptied
// by the first turn start of a game, read back record by record for the
// status panel.
#include <climits>
#include <cstdio>

#include "game/screens/UDIBAR.h"
#include "platform/bytes.h"
#include "platform/files.h"

// Appends one line of text for a player as a fixed-size little-endian record at the end of a file,
// and reads ranges of records back. An append stamps the line with this turn counter, encodes it
// and opens the file just for that write. A load seeks to a record number, collects whole records
// and hands the bytes to the decoder, which drops malformed ones. Lines appended while the counter
// is still 0 are lost, because the first turn step empties the file.
std::int32_t account_history_turns = 0;
std::int32_t account_history_last_seat = -1;
std::uint16_t account_history_count = 0;
std::uint32_t account_history_resets = 0;

namespace {

// Player and turn take four bytes each, so the text starts at byte 8 for both the encoder and the
// reader.
constexpr std::size_t kTextOffset = 8;

void EmptyHistoryFile() {
  ++account_history_resets;
  if (std::FILE* f = plat::OpenFile(UDIBAR_ACCOUNT_HISTORY_FILE, "wb")) std::fclose(f);
}

}  // namespace

void UDIBAR_EncodeHistoryRecord(const AccountHistoryRecord& record, std::uint8_t* out) {
  plat::PutLE32(out, static_cast<std::uint32_t>(record.player));
  plat::PutLE32(out + 4, static_cast<std::uint32_t>(record.turn));
  for (int i = 0; i < ACCOUNT_HISTORY_TEXT_CHARS; ++i)
    plat::PutLE16(out + kTextOffset + 2 * i, static_cast<std::uint16_t>(record.text[i]));
}

std::vector<AccountHistoryRecord> UDIBAR_ReadHistoryRecords(const std::uint8_t* bytes, std::size_t size,
                                                            std::vector<std::size_t>* indices) {
  std::vector<AccountHistoryRecord> records;
  if (indices) indices->clear();
  if (!bytes) return records;
  plat::ByteReader file(bytes, size);
  // A tail shorter than one record ends the loop and is ignored.
  while (file.remaining() >= ACCOUNT_HISTORY_RECORD_BYTES) {
    const std::size_t at = file.position();
    plat::ByteReader in(file.Bytes(ACCOUNT_HISTORY_RECORD_BYTES), ACCOUNT_HISTORY_RECORD_BYTES);
    AccountHistoryRecord r;
    r.player = in.I32();
    r.turn = in.I32();
    // The outer reader has already passed the whole record, so continue resumes at the next one.
    if (r.player < 0 || r.player >= GAME_MAX_SEATS) continue;
    in.Seek(kTextOffset);
    bool terminated = false;
    for (int i = 0; i < ACCOUNT_HISTORY_TEXT_CHARS && !terminated; ++i) {
      r.text[i] = static_cast<char16_t>(in.U16());
      // A zero that comes from a failed read does not count as the terminator.
      terminated = in.ok() && r.text[i] == 0;
    }
    if (!terminated) continue;
    records.push_back(r);
    if (indices) indices->push_back(at / ACCOUNT_HISTORY_RECORD_BYTES);
  }
  return records;
}

std::vector<AccountHistoryRecord> UDIBAR_LoadAccountHistory(std::size_t first, std::size_t count,
                                                            std::vector<std::size_t>* indices, std::size_t* consumed) {
  if (indices) indices->clear();
  if (consumed) *consumed = 0;
  std::FILE* f = plat::OpenFile(UDIBAR_ACCOUNT_HISTORY_FILE, "rb", plat::Trust::Untrusted);
  if (!f) return {};
  std::vector<std::uint8_t> bytes;
  // The division keeps the byte offset within a long, which fseek takes.
  const bool placed = first <= static_cast<std::size_t>(LONG_MAX) / ACCOUNT_HISTORY_RECORD_BYTES &&
                      std::fseek(f, static_cast<long>(first * ACCOUNT_HISTORY_RECORD_BYTES), SEEK_SET) == 0;
  if (placed && count > 0) {
    std::uint8_t record[ACCOUNT_HISTORY_RECORD_BYTES];
    for (std::size_t i = 0; i < count && std::fread(record, 1, sizeof record, f) == sizeof record; ++i)
      bytes.insert(bytes.end(), record, record + sizeof record);
  }
  std::fclose(f);
  // Counts rejected records too, so a caller can advance by it. With first 10 and two records
  // read, the first of them malformed, consumed is 2 and the one index returned is 11.
  if (consumed) *consumed = bytes.size() / ACCOUNT_HISTORY_RECORD_BYTES;
  std::vector<AccountHistoryRecord> records = UDIBAR_ReadHistoryRecords(bytes.data(), bytes.size(), indices);
  if (indices)
    for (std::size_t& i : *indices) i += first;
  return records;
}

void UDIBAR_AppendHistoryLine(int player, const char16_t* text) {
  if (player < 0 || player >= GAME_MAX_SEATS) return;
  AccountHistoryRecord record;
  record.player = player;
  record.turn = account_history_turns;
  for (int i = 0; text && text[i] && i + 1 < ACCOUNT_HISTORY_LINE_CHARS; ++i) record.text[i] = text[i];
  std::uint8_t bytes[ACCOUNT_HISTORY_RECORD_BYTES];
  UDIBAR_EncodeHistoryRecord(record, bytes);
  account_history_last_seat = player;
  // Counted before the file is opened, so a line that could not be written is included.
  ++account_history_count;
  std::FILE* f = plat::OpenFile(UDIBAR_ACCOUNT_HISTORY_FILE, "ab");
  if (!f) return;
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
}

void UDIBAR_HistoryTurnStep() {
  // The counter rises after the emptying, so lines of the first turn carry turn 1.
  if (account_history_turns == 0) EmptyHistoryFile();
  ++account_history_turns;
}
