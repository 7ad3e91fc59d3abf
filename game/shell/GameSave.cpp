/*
 * Saves and reloads games as single slot files, each holding the game's bytes, the slot record and
 * an eight-byte trailer. A save runs in two halves: GAME_AskSavedGame notes the seat, slot and
 * title and posts the request, then GAME_ReceiveSavedGame matches the host's answer against that
 * note and hands it to GAME_WriteSaveFiles. GAME_ReadSlot takes such a file apart again, working
 * back from its end. The halves share save_slot and save_slot_records, so save_slot must name the
 * target slot before anything is written.
 */
#include "game/shell/GameSave.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "TrevLib/L_DirIni.h"
#include "game/core/CustomBoard.h"
#include "game/core/MessageViews.h"
#include "game/shell/Game.h"
#include "game/shell/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "game/core/Lang.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "platform/log.h"
#include "platform/riff.h"

plat::ReplaceStepHook save_write_step = nullptr;
void* save_write_step_user = nullptr;

namespace {

// Byte offsets in the stored record: 100 title characters of two bytes end at 200, board and
// currency take four bytes each, the rents start at 208 and the folder's 100 bytes at 376 end the
// record at 476. The gap from 208 to 376 has room for 42 four-byte rents. Moving any of these
// makes existing slot files unreadable or misread.
constexpr std::size_t kTitleChars = 100;
constexpr std::size_t kFolderBytes = 100;
constexpr std::size_t kBoardAt = 200;
constexpr std::size_t kCurrencyAt = 204;
constexpr std::size_t kRentsAt = 208;
constexpr std::size_t kFolderAt = 376;

// The trailer is the game's size followed by the tag. It stands last, so a reader finds it from
// the file's length alone.
constexpr std::size_t kTrailerBytes = 8;
constexpr std::uint32_t kSlotTag = plat::FourCC("SLOT");

bool ValidSlot(int slot) { return slot >= 0 && slot < UDMENU_SAVE_SLOTS; }

// This machine's request for a saved game: the asking seat (SEAT_NONE: none),
// the slot it chose and the slot's record (its title) at the time.
std::uint8_t save_request_seat = SEAT_NONE;
// The slot and record mean something only while save_request_seat is not SEAT_NONE.
int save_request_slot = 0;
SaveSlotRecord save_request_record;

// "game<n>.esv" or "game<n>.sgd" with the six characters a file replacement
// adds to the file it writes first.
bool IsStaleSaveFile(const std::string& name) {
  // For example "game2.esv." plus six characters gives a name of 16 characters and matches, while
  // the slot file "game2.esv" is too short to match, so a finished save is not deleted.
  for (int slot = 0; slot < UDMENU_SAVE_SLOTS; ++slot) {
    const std::string n = std::to_string(slot + 1);
    for (const char* type : {".esv.", ".sgd."}) {
      const std::string stem = "game" + n + type;
      if (name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0) return true;
    }
  }
  return false;
}

// Copies a folder into a slot record's field; a folder too long for it is
// left out rather than cut, which would name another folder.
void CopyFolder(char* to, const char* from) {
  // Clearing the whole field first leaves nothing of an earlier folder behind. A folder of 99
  // characters still fits with its ending zero; one of 100 leaves the field empty, as null does.
  std::memset(to, 0, kFolderBytes);
  const std::size_t n = from ? std::strlen(from) : 0;
  if (n < kFolderBytes && n) std::memcpy(to, from, n);
}

// A save that was not written: the error sound, a line in the log with the
// system's reason, and the reason in words for the person.
void TellSaveFailed(const char* what) {
  UDSOUND_PlayErrorSound();
  // This reads the state of the latest file replacement, so the function has to run straight after
  // the one that failed.
  const plat::WriteFailure failure = plat::LastReplaceFailure();
  LOG_Warning("%s was not saved in slot %d (\"%s\"): %s", what, save_slot + 1, GAME_SaveFileName(save_slot).c_str(),
              plat::LastReplaceFailureText().c_str());
  const int text = failure == plat::WriteFailure::DiskFull      ? GAME_TEXT_SAVE_DISK_FULL
                   : failure == plat::WriteFailure::NotWritable ? GAME_TEXT_SAVE_FOLDER_LOCKED
                                                                : GAME_TEXT_SAVE_FAILED;
  if (const char16_t* words = LANG_GetText(text)) UDCHAT_AddLine(words, 0, SEAT_HOST, SEAT_ALL);
}

}  // namespace

// The game's home folder is its program's folder.
std::string GAME_SaveFolder() { return "savegame\\"; }

std::string GAME_SaveFileName(int slot) { return GAME_SaveFolder() + "game" + std::to_string(slot + 1) + ".esv"; }

void GAME_WriteSlotRecord(const SaveSlotRecord& r, std::uint8_t out[SAVE_SLOT_RECORD_BYTES]) {
  // Zeroing first gives the title and folder their ending zeros and makes unused bytes the same in
  // every file. The loops stop one short of each field for that reason.
  std::memset(out, 0, SAVE_SLOT_RECORD_BYTES);
  for (std::size_t c = 0; c + 1 < kTitleChars && r.title[c]; ++c) plat::PutLE16(out + 2 * c, r.title[c]);
  plat::PutLE32(out + kBoardAt, static_cast<std::uint32_t>(r.board));
  plat::PutLE32(out + kCurrencyAt, static_cast<std::uint32_t>(r.currency));
  for (int q = 0; q < GAME_SQUARES; ++q)
    plat::PutLE32(out + kRentsAt + 4 * q, static_cast<std::uint32_t>(r.rent_collected[q]));
  for (std::size_t c = 0; c + 1 < kFolderBytes && r.custom_folder[c]; ++c)
    out[kFolderAt + c] = static_cast<std::uint8_t>(r.custom_folder[c]);
}

bool GAME_ReadSlotRecord(const std::uint8_t* bytes, std::size_t size, SaveSlotRecord* out) {
  if (!bytes || !out || size != SAVE_SLOT_RECORD_BYTES) return false;
  // Filled in a local record, so the caller's record is untouched when the bytes run out.
  SaveSlotRecord r;
  plat::ByteReader in(bytes, size);
  for (std::size_t c = 0; c + 1 < kTitleChars; ++c) r.title[c] = in.U16();
  // Only 99 characters were read, up to byte 198; the seek steps over the last one to the board at
  // 200.
  in.Seek(kBoardAt);
  r.board = in.I32();
  in.Seek(kCurrencyAt);
  r.currency = in.I32();
  in.Seek(kRentsAt);
  for (int q = 0; q < GAME_SQUARES; ++q) r.rent_collected[q] = in.I32();
  in.Seek(kFolderAt);
  for (std::size_t c = 0; c + 1 < kFolderBytes; ++c) r.custom_folder[c] = static_cast<char>(in.U8());
  if (!in.ok()) return false;
  *out = r;
  return true;
}

bool GAME_ReadSlot(int slot, std::vector<std::uint8_t>* game, SaveSlotRecord* record) {
  if (!ValidSlot(slot) || !game || !record) return false;
  // The caller's vector is emptied even when the read fails later.
  game->clear();
  std::FILE* f = plat::OpenFile(GAME_SaveFileName(slot), "rb");
  if (!f) return false;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  std::size_t n;
  bool read = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // A file larger than any saved game is not one.
    if (bytes.size() + n > SAVE_SLOT_FILE_MAX_BYTES) {
      read = false;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
  read = read && std::ferror(f) == 0;
  std::fclose(f);
  const std::size_t size = bytes.size();
  // The smallest file accepted is 8 + 476 + 1 = 485 bytes. This check also keeps the subtractions
  // below from wrapping under zero.
  if (!read || size < kTrailerBytes + SAVE_SLOT_RECORD_BYTES + 1) return false;
  const std::uint8_t* trailer = bytes.data() + size - kTrailerBytes;
  const std::size_t game_size = plat::GetLE32(trailer);
  // The stored size must account for the file exactly: one of 10484 bytes has to say 10000. A file
  // cut short or with bytes added fails here.
  if (plat::GetLE32(trailer + 4) != kSlotTag || game_size != size - kTrailerBytes - SAVE_SLOT_RECORD_BYTES)
    return false;
  if (!GAME_ReadSlotRecord(bytes.data() + game_size, SAVE_SLOT_RECORD_BYTES, record)) return false;
  // Cutting the vector to the game's size drops the record and trailer, and the rest is moved out
  // without a copy.
  bytes.resize(game_size);
  *game = std::move(bytes);
  return true;
}

void GAME_RemoveStaleSaveFiles() {
  const std::optional<std::string> folder = plat::ResolvePath(GAME_SaveFolder());
  if (!folder) return;
  std::error_code error;
  // The error-code forms are used so that a folder that cannot be read ends the loop without an
  // exception. A file that cannot be deleted does not end it, because increment sets error afresh
  // before it is tested.
  for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
    // The link itself is examined, not its target, so links and folders are passed over whatever
    // their names.
    if (it->symlink_status(error).type() != std::filesystem::file_type::regular) continue;
    if (IsStaleSaveFile(it->path().filename().string())) std::filesystem::remove(it->path(), error);
  }
}

int GAME_WriteSaveFiles(const GameMessage* m) {
  if (!m || (m->code != NOTIFY_SAVED_GAME && m->code != NOTIFY_RULES_BLOB) || !ValidSlot(save_slot)) return 0;
  std::size_t size = 0;
  const std::uint8_t* block = GAME_MessageBlobBytes(m, &size);
  if (!block || size == 0) return 0;
  // The trailer holds the size in 32 bits, so the whole file has to stay within that range.
  if (size > UINT32_MAX - kTrailerBytes - SAVE_SLOT_RECORD_BYTES) return 0;
  plat::CreateFolder(GAME_SaveFolder());
  // Starting from the slot's present record keeps its title; board, currency, folder and rents are
  // then taken from the running game.
  SaveSlotRecord record = save_slot_records[save_slot];
  record.board = display_board;
  record.currency = display_system;
  // A display_board of -1 marks a custom board; for a built-in one the folder is left empty.
  CopyFolder(record.custom_folder, display_board == -1 ? custom_board_folder : nullptr);
  for (int q = 0; q < GAME_SQUARES; ++q) record.rent_collected[q] = mirror_game_state.lots[q].rent_collected;
  // One file for the pair: a stopped save leaves the old pair or the new one.
  std::vector<std::uint8_t> file(block, block + size);
  file.resize(size + SAVE_SLOT_RECORD_BYTES + kTrailerBytes);
  // With a game of 10000 bytes the record starts at 10000, the size at 10476 and the tag at 10480,
  // and the file ends at 10484.
  GAME_WriteSlotRecord(record, file.data() + size);
  plat::PutLE32(file.data() + size + SAVE_SLOT_RECORD_BYTES, static_cast<std::uint32_t>(size));
  plat::PutLE32(file.data() + size + SAVE_SLOT_RECORD_BYTES + 4, kSlotTag);
  if (!plat::ReplaceFile(GAME_SaveFileName(save_slot), file.data(), file.size(), plat::Trust::Trusted, save_write_step,
                         save_write_step_user)) {
    TellSaveFailed(m->code == NOTIFY_SAVED_GAME ? "the game" : "the house rules");
    return 0;
  }
  // The record in memory changes only after the file has, so a failed save leaves both describing
  // the old game.
  save_slot_records[save_slot] = record;
  if (m->code == NOTIFY_SAVED_GAME)
    LOG_Info("saved the game in slot %d: %s", save_slot + 1, GAME_DescribePosition().c_str());
  return 1;
}

int GAME_AskSavedGame(std::uint8_t seat, int slot) {
  if (seat >= GAME_MAX_SEATS || !ValidSlot(slot)) return 0;
  // The request is noted before it is posted, so an answer is matched even if it is delivered
  // during the post.
  save_request_seat = seat;
  save_request_slot = slot;
  save_request_record = save_slot_records[slot];
  return NET_Post(ACTION_SAVE_GAME, seat, SEAT_HOST);
}

int GAME_ReceiveSavedGame(const GameMessage* m) {
  if (!m || m->code != NOTIFY_SAVED_GAME || save_request_seat == SEAT_NONE || m->to != save_request_seat) return 0;
  const std::uint8_t seat = save_request_seat;
  // Cleared before writing: one request accepts one answer, and a second copy of the message is
  // ignored.
  save_request_seat = SEAT_NONE;
  // GAME_WriteSaveFiles takes its target from save_slot, which may have changed since the request.
  save_slot = save_request_slot;
  // A list opened meanwhile read the records again: the title asked for holds.
  save_slot_records[save_slot] = save_request_record;
  const int written = GAME_WriteSaveFiles(m);
  UDIBAR_RecordSave(seat, save_slot + 1, written != 0);
  return written;
}

void GAME_ForgetSaveRequest(std::uint8_t seat) {
  if (seat == save_request_seat) save_request_seat = SEAT_NONE;
}

std::string GAME_DescribePosition() {
  const GameState& g = mirror_game_state;
  // The result reads like "seats 0@5$1500 1@10$1200; lots 3:0/2 6:1/0m": seat 0 on square 5 with
  // 1500, and lot 6 owned by seat 1, without buildings and mortgaged.
  std::string text = "seats";
  char part[48];
  for (int s = 0; s < g.seat_count && s < GAME_MAX_SEATS; ++s) {
    std::snprintf(part, sizeof part, " %d@%d$%d", s, g.seats[s].square, g.seats[s].cash);
    text += part;
  }
  text += "; lots";
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const LotState& lot = g.lots[q];
    // An owner outside the seat range means that no seat holds the lot.
    if (lot.owner >= GAME_MAX_SEATS) continue;
    std::snprintf(part, sizeof part, " %d:%d/%d%s", q, lot.owner, lot.level, lot.mortgaged ? "m" : "");
    text += part;
  }
  return text;
}

void GAME_StartLoadedGame() {
  game_running = 1;
  // An invalid save_slot falls back to the first slot's record rather than indexing outside the
  // array.
  const SaveSlotRecord& record = save_slot_records[ValidSlot(save_slot) ? save_slot : 0];
  // One byte longer than the record's field, so the text ends in a zero even if all 100 bytes are
  // used.
  char folder[kFolderBytes + 1] = {};
  std::memcpy(folder, record.custom_folder, kFolderBytes);
  // A slot record is data: a board in range, a custom board's own folder.
  const GameBoardChoice board = GAME_CheckBoardChoice(record.board, folder);
  if (board.board >= 0) {
    display_board = board.board;
    GAME_SetCustomBoardFolder(nullptr);
  } else {
    display_board = -1;
    const std::string view = board.folder + "2dboards\\2dview01.bmp";
    std::string found;
    // A custom board is taken only when its first board view can be found. Otherwise the game goes
    // on with built-in board 0, and the custom folder is cleared to agree with it.
    if (plat::ResolvePath(view, plat::Trust::Untrusted) &&
        LE_DIRINI_FindFile(view.c_str(), &found, dirini_global_paths)) {
      // The board view gives a custom board a city mesh when it shows; the
      // mesh it holds now is its to unlock.
      GAME_SetCustomBoardFolder(board.folder.c_str());
      front_board_choice = -1;
      UDUTILS_Load2DViews();
    } else {
      display_board = 0;
      GAME_SetCustomBoardFolder(nullptr);
    }
  }
  display_system = 13;
  GAME_UpdateVoiceCapture();
  UDFRONT_RegisterPlayerRecords();
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  ibar_follows_game = 1;
  GAME_ResetClientGame();
  UDSCENE_Reset();
  slot_shuffle_player = -1;
  // The double remainder brings a negative number into range: -1 becomes the last seat, where a
  // single % would give index -1.
  ibar_player_remote = seat_is_local[((ibar_requested_player % GAME_MAX_SEATS) + GAME_MAX_SEATS) % GAME_MAX_SEATS] == 0;
  UDIBAR_SetIbarState(0, 0);
  tokens_need_placing = 1;
}
