/*
 * Decides whether a board name or folder from outside may be used, refusing a bad one rather than
 * repairing it. A listed file name passes the name check, then the location checks, then the
 * header check on its bytes, and the first failure is the result. A folder from a save or a
 * message goes the other way: prefix and last separator come off and the rest meets the same name
 * check. A caller's folder string is written only for a usable board.
 */
#include "game/core/CustomBoard.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/core/GameMessage.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/wstr.h"

namespace {

std::size_t FolderPrefixBytes() { return std::char_traits<char>::length(CUSTOM_BOARDS_FOLDER); }
std::size_t ExtensionBytes() { return std::char_traits<char>::length(CUSTOM_BOARD_EXTENSION); }

// A board's name: UTF-8 text without separators, control characters, a
// drive's colon or a climb, and not only dots.
CustomBoardCheck CheckStem(std::string_view stem) {
  if (stem.empty() || stem.find_first_not_of('.') == std::string_view::npos) return CUSTOM_BOARD_BAD_NAME;
  // This also refuses dots inside a name, such as "a..b".
  if (stem.find("..") != std::string_view::npos) return CUSTOM_BOARD_BAD_NAME;
  for (const char c : stem) {
    // Where char is signed, UTF-8 bytes from 128 up are negative and would count as control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ':') return CUSTOM_BOARD_BAD_NAME;
  }
  // Only the validity of the UTF-8 matters; the converted text is dropped.
  std::u16string wide;
  if (!plat::Utf8ToWideChecked(stem, &wide)) return CUSTOM_BOARD_BAD_NAME;
  // The folder's name with its separator and terminator fits the record.
  if (FolderPrefixBytes() + stem.size() + 1 >= CUSTOM_BOARD_FOLDER_BYTES) return CUSTOM_BOARD_NAME_TOO_LONG;
  // The stem is at most 89 bytes here: the 9 of "custbrds\", 89 and the closing separator make 99,
  // which leaves one for the terminator.
  return CUSTOM_BOARD_USABLE;
}

}  // namespace

CustomBoardCheck GAME_ReadCustomBoardHeader(const std::uint8_t* bytes, std::size_t size, CustomBoardHeader* out) {
  if (!bytes || size < CUSTOM_BOARD_HEADER_BYTES || size > CUSTOM_BOARD_FILE_MAX_BYTES) return CUSTOM_BOARD_NOT_A_BOARD;
  plat::ByteReader reader(bytes, size);
  CustomBoardHeader header;
  header.data_version = reader.I32();
  if (!reader.ok()) return CUSTOM_BOARD_NOT_A_BOARD;
  // The header is handed out even when the version differs, so a caller can see which version the
  // board has.
  if (out) *out = header;
  return header.data_version == CUSTOM_BOARD_DATA_VERSION ? CUSTOM_BOARD_USABLE : CUSTOM_BOARD_OTHER_VERSION;
}

CustomBoardCheck GAME_CustomBoardFolderOf(std::string_view file_name, std::string* folder) {
  const std::size_t ext = ExtensionBytes();
  // The length test comes first so that the subtraction cannot wrap; it also refuses a bare
  // ".brd", which names no board.
  if (file_name.size() <= ext ||
      !plat::EqualNoCaseAscii(file_name.substr(file_name.size() - ext), CUSTOM_BOARD_EXTENSION))
    return CUSTOM_BOARD_BAD_NAME;
  const std::string_view stem = file_name.substr(0, file_name.size() - ext);
  const CustomBoardCheck check = CheckStem(stem);
  if (check != CUSTOM_BOARD_USABLE) return check;
  if (folder) *folder = std::string(CUSTOM_BOARDS_FOLDER) + std::string(stem) + "\\";
  return CUSTOM_BOARD_USABLE;
}

CustomBoardCheck GAME_CheckCustomBoard(std::string_view file_name, std::string* folder) {
  // Kept apart from the caller's string until the file has passed too.
  std::string board_folder;
  const CustomBoardCheck named = GAME_CustomBoardFolderOf(file_name, &board_folder);
  if (named != CUSTOM_BOARD_USABLE) return named;
  const std::string file = std::string(CUSTOM_BOARDS_FOLDER) + std::string(file_name);
  // Links may not lead the board's file or folder out of the boards' folder.
  if (!plat::StaysInside(file, CUSTOM_BOARDS_FOLDER) || !plat::DirectoryExists(board_folder) ||
      !plat::StaysInside(board_folder, CUSTOM_BOARDS_FOLDER))
    return CUSTOM_BOARD_UNOPENABLE;
  std::FILE* f = plat::OpenFile(file, "rb", plat::Trust::Untrusted);
  if (!f) return CUSTOM_BOARD_UNOPENABLE;
  // Read no more than the largest board and one byte to know it is larger.
  std::vector<std::uint8_t> bytes(CUSTOM_BOARD_FILE_MAX_BYTES + 1);
  const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  // The error flag has to be read before the stream is closed; a short read alone is no failure,
  // as boards are usually smaller than the buffer.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return CUSTOM_BOARD_UNOPENABLE;
  // A file over 65,536 bytes gives n = 65,537 and is refused as no board, like one under 4 bytes.
  const CustomBoardCheck read = GAME_ReadCustomBoardHeader(bytes.data(), n, nullptr);
  if (read != CUSTOM_BOARD_USABLE) return read;
  if (folder) *folder = board_folder;
  return CUSTOM_BOARD_USABLE;
}

bool GAME_IsCustomBoardFolder(std::string_view folder) {
  const std::size_t prefix = FolderPrefixBytes();
  // The shortest folder accepted has 11 bytes, "custbrds\x\"; the prefix must match in case as
  // well.
  if (folder.size() <= prefix + 1 || folder.compare(0, prefix, CUSTOM_BOARDS_FOLDER) != 0 || folder.back() != '\\')
    return false;
  return CheckStem(folder.substr(prefix, folder.size() - prefix - 1)) == CUSTOM_BOARD_USABLE;
}

GameBoardChoice GAME_CheckBoardChoice(std::int32_t board, std::string_view folder) {
  // Starts as board 0 with no folder, which is what a refused choice returns; a folder sent along
  // with a city is ignored.
  GameBoardChoice choice;
  if (board >= 0 && board <= GAME_BOARD_LAST_CITY) {
    choice.board = board;
  } else if (board == GAME_BOARD_CUSTOM && GAME_IsCustomBoardFolder(folder)) {
    choice.board = GAME_BOARD_CUSTOM;
    choice.folder = std::string(folder);
  }
  return choice;
}

void GAME_WriteBoardFolder(GameMessage* m, std::string_view folder) {
  if (!m) return;
  // Zeroing the whole field supplies the terminator for the copy below.
  std::memset(m->text, 0, sizeof m->text);
  // A folder that is too long leaves the field empty instead of cut, since a cut path could name
  // another board.
  if (folder.size() < CUSTOM_BOARD_FOLDER_BYTES) std::memcpy(m->text, folder.data(), folder.size());
}

std::string GAME_ReadBoardFolder(const GameMessage& m) {
  // The terminator must lie within the first 100 bytes, which also bounds the string built from
  // the field below.
  const void* end = std::memchr(m.text, 0, CUSTOM_BOARD_FOLDER_BYTES);
  if (!end) return {};
  const std::string folder(reinterpret_cast<const char*>(m.text));
  return GAME_IsCustomBoardFolder(folder) ? folder : std::string();
}
