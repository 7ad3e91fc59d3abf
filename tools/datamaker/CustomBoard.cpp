/*
 * Makes the board file and folder contents of the custom board. LoadCustomBoardDesign starts from
 * the classic board's description and lets the lines of custom_board.tsv replace its name, photo
 * set and group colours. BuildCustomBoardFiles then turns the design into files named below
 * "custbrds/", the folder's pictures first and the board file last.
 */
#include "tools/datamaker/CustomBoard.h"

#include <charconv>

#include "game/core/CustomBoard.h"
#include "platform/bytes.h"
#include "tools/datamaker/BoardTextures.h"

namespace datawriter {
namespace {

bool Number(std::string_view s, int base, int low, int high, int* value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value, base);
  // from_chars stops at the first character that is no digit, so the end is compared to refuse
  // "12x". *value may be changed even when the answer is false.
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && *value >= low && *value <= high;
}

}  // namespace

bool LoadCustomBoardDesign(const std::string& content_dir, CustomBoardDesign* design, std::string* error) {
  std::string table;
  TextTable texts;
  if (!ReadTextFile(content_dir + "/texts_en.tsv", &table) || !ParseTextTable(table, &texts, error)) {
    if (error->empty()) *error = "cannot read texts_en.tsv";
    return false;
  }
  if (!LoadBoardDescription(content_dir, texts, 0, &design->board, error)) return false;
  std::string text;
  if (!ReadTextFile(content_dir + "/custom_board.tsv", &text)) {
    *error = "cannot read custom_board.tsv";
    return false;
  }
  design->name.clear();
  for (const std::string_view line : SplitLines(text)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> f = SplitTabs(line);
    int n = 0, colour = 0;
    if (f.size() == 2 && f[0] == "name") {
      design->name = std::string(f[1]);
    } else if (f.size() == 2 && f[0] == "photos" && Number(f[1], 10, 11, 1000, &n)) {
      design->board.city = n;
    } else if (f.size() == 3 && f[0] == "group" && Number(f[1], 10, 0, 7, &n) &&
               Number(f[2], 16, 0, 0xFFFFFF, &colour)) {
      design->board.group_colour[static_cast<std::size_t>(n)] = static_cast<std::uint32_t>(colour);
    } else {
      *error = "custom_board.tsv: a line is not understood: " + std::string(line);
      return false;
    }
  }
  // The game takes only names that fit its checks.
  std::string folder;
  // Checked after the loop because the name line may stand anywhere and a later one replaces an
  // earlier one.
  if (GAME_CustomBoardFolderOf(design->name + CUSTOM_BOARD_EXTENSION, &folder) != CUSTOM_BOARD_USABLE) {
    *error = "custom_board.tsv: the name \"" + design->name + "\" is not a board's name";
    return false;
  }
  return true;
}

Bytes CustomBoardFile() {
  Bytes bytes;
  plat::AppendLE32(bytes, static_cast<std::uint32_t>(CUSTOM_BOARD_DATA_VERSION));
  return bytes;
}

std::string CustomBoardFolder(const CustomBoardDesign& design) { return "custbrds/" + design.name + "/"; }

bool BuildCustomBoardFiles(const CustomBoardDesign& design, std::vector<DataSetFile>* files) {
  if (!BuildCityBoardTextures(design.board, CustomBoardFolder(design), files)) return false;
  // Group 0 marks a file outside the data-file groups, which ParseManifest holds to 1-15.
  files->push_back({0, "custbrds/" + design.name + CUSTOM_BOARD_EXTENSION, CustomBoardFile()});
  return true;
}

}  // namespace datawriter
