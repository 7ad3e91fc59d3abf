// A custom board from outside: its file's name and bytes. The first byte
// gives the name's length; the name, then the file's bytes, follow. A name
// taken gives a folder that a saved game or the host may name again and
// that stays in the boards' folder; a file read is usable only with this
// game's version, never past its bounds; the help texts decode whatever
// their bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/core/CustomBoard.h"
#include "game/screens/UDMENUHelp.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t name_size = std::min<std::size_t>(data[0], size - 1);
  const std::string_view name(reinterpret_cast<const char*>(data + 1), name_size);
  const std::uint8_t* file = data + 1 + name_size;
  const std::size_t file_size = size - 1 - name_size;

  std::string folder;
  if (GAME_CustomBoardFolderOf(name, &folder) == CUSTOM_BOARD_USABLE) {
    if (!GAME_IsCustomBoardFolder(folder) || folder.size() >= CUSTOM_BOARD_FOLDER_BYTES ||
        folder.rfind(CUSTOM_BOARDS_FOLDER, 0) != 0 || folder.find("..") != std::string::npos ||
        folder.find('/') != std::string::npos)
      std::abort();
  }
  if (GAME_IsCustomBoardFolder(name) && name.find("..") != std::string_view::npos) std::abort();

  CustomBoardHeader header;
  const CustomBoardCheck check = GAME_ReadCustomBoardHeader(file, file_size, &header);
  if (check == CUSTOM_BOARD_USABLE &&
      (file_size < CUSTOM_BOARD_HEADER_BYTES || header.data_version != CUSTOM_BOARD_DATA_VERSION ||
       static_cast<std::int32_t>(plat::GetLE32(file)) != CUSTOM_BOARD_DATA_VERSION))
    std::abort();

  // An empty line gains a blank: at most two characters a byte.
  const std::u16string text = UDMENU_DecodeHelpText(file, file_size);
  if (text.size() > 2 * file_size || text.find(u'\r') != std::u16string::npos) std::abort();
  return 0;
}
