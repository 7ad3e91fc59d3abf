// The texture files of the board meshes, for the game folder: each city's
// photos and board pictures, the classic board's pictures and the pictures
// common to all boards, named and placed as the board-texture loader looks
// for them ("Cities/CityNN/Photos", "Cities/CityNN/High", ".../Medium",
// "Cities/Common/High", "Cities/Common/Medium"). 8-bit bitmap files of 256
// or 128 texels a side, drawn from board.tsv and each board's own names; the
// "256" board files, which carry the names, of 2048 x 512.
#pragma once
#include <string>
#include <vector>

#include "tools/datamaker/DataSet.h"
#include "tools/meshwriter/BoardModel.h"

namespace datawriter {

constexpr int kCityBoards = 10;

// The files' paths below the game folder, '/'-separated, in a fixed order.
std::vector<std::string> BoardTextureFileNames();

// A city board's own files (photos, the high and medium meshes' board
// pictures) drawn from its description, below folder ('/'-separated, ends
// in '/'), as the game looks for them in a board's folder.
bool BuildCityBoardTextures(const meshwriter::BoardDescription& board, const std::string& folder,
                            std::vector<DataSetFile>* files);

// Every file of BoardTextureFileNames, in that order.
bool BuildBoardTextures(const std::string& content_dir, std::vector<DataSetFile>* files, std::string* error);

}  // namespace datawriter
