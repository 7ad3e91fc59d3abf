// Custom boards: "custbrds\<name>.brd" beside the program with the board's
// graphics in the folder "custbrds\<name>\". The board file starts with its
// header, the data version it was made for (int32, little-endian); the rest
// of the file is the board's own. Names, files and folders of a custom board
// come from outside the game and are checked before use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct GameMessage;

// The data version of this game's boards; a board made for another is refused.
constexpr std::int32_t CUSTOM_BOARD_DATA_VERSION = 1;
constexpr std::size_t CUSTOM_BOARD_HEADER_BYTES = 4;
// A board file larger than this is not one.
constexpr std::size_t CUSTOM_BOARD_FILE_MAX_BYTES = 64 * 1024;
// The folder of the boards, from the program's folder.
constexpr const char* CUSTOM_BOARDS_FOLDER = "custbrds\\";
constexpr const char* CUSTOM_BOARD_EXTENSION = ".brd";
// A board's folder ("custbrds\<name>\") fits this many bytes with its
// terminator, the size it has in a save slot's record.
constexpr std::size_t CUSTOM_BOARD_FOLDER_BYTES = 100;
// The boards listed at most.
constexpr int CUSTOM_BOARDS_MAX = 100;

enum CustomBoardCheck : std::int32_t {
  CUSTOM_BOARD_USABLE = 0,
  CUSTOM_BOARD_BAD_NAME = 1,       // not UTF-8, a separator, "..", a control character, no name
  CUSTOM_BOARD_NAME_TOO_LONG = 2,  // its folder would not fit the record
  CUSTOM_BOARD_UNOPENABLE = 3,     // the file or its folder cannot be had, or lies outside the boards' folder
  CUSTOM_BOARD_NOT_A_BOARD = 4,    // shorter than the header or larger than any board
  CUSTOM_BOARD_OTHER_VERSION = 5,  // made for another data version
};

struct CustomBoardHeader {
  std::int32_t data_version = 0;
};

// The board file's bytes: its header, checked against this game's version.
CustomBoardCheck GAME_ReadCustomBoardHeader(const std::uint8_t* bytes, std::size_t size, CustomBoardHeader* out);
// A listed file name ("<name>.brd"): checked, and the board's folder
// ("custbrds\<name>\") when it is usable.
CustomBoardCheck GAME_CustomBoardFolderOf(std::string_view file_name, std::string* folder);
// The whole check of a listed board: its name, its file (read through its
// header) and its folder, both inside the boards' folder. The folder when usable.
CustomBoardCheck GAME_CheckCustomBoard(std::string_view file_name, std::string* folder);
// A board folder from outside (a saved game, the host): exactly the folder
// of a board name that passes the name check.
bool GAME_IsCustomBoardFolder(std::string_view folder);

// The board of a game as the set-up carries it to every machine: the board
// (0 classic, 1-10 a city, -1 custom) and a custom board's folder.
struct GameBoardChoice {
  std::int32_t board = 0;
  std::string folder;
};
constexpr std::int32_t GAME_BOARD_CUSTOM = -1, GAME_BOARD_LAST_CITY = 10;
// A choice from outside: a board out of range is the classic board, and so
// is a custom board without a board's folder.
GameBoardChoice GAME_CheckBoardChoice(std::int32_t board, std::string_view folder);
// A custom board's folder into and out of a message's text field (bytes,
// terminated); the folder read is empty when the field holds no terminated
// folder of a board.
void GAME_WriteBoardFolder(GameMessage* m, std::string_view folder);
std::string GAME_ReadBoardFolder(const GameMessage& m);
