// The custom board that comes with the game: a board of our own design in
// the game folder's "custbrds/", as any custom board is made: the board
// file "<name>.brd" (its header) and the folder "<name>/" with its photos,
// its board pictures and its 39 views ("2DBoards/2DVIEWnn.BMP").
#pragma once
#include <string>
#include <vector>

#include "tools/datamaker/DataSet.h"
#include "tools/meshwriter/BoardModel.h"

namespace datawriter {

struct CustomBoardDesign {
  std::string name;
  meshwriter::BoardDescription board;
};

// custom_board.tsv over the classic board's squares and names.
bool LoadCustomBoardDesign(const std::string& content_dir, CustomBoardDesign* design, std::string* error);
// The board file's bytes: the header of this game's data version.
Bytes CustomBoardFile();
// The board file and the folder's photos and board pictures, named below
// the game folder ("custbrds/...").
bool BuildCustomBoardFiles(const CustomBoardDesign& design, std::vector<DataSetFile>* files);
// The folder of the board's files below the game folder ("custbrds/<name>/").
std::string CustomBoardFolder(const CustomBoardDesign& design);

}  // namespace datawriter
